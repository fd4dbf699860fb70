// The records of the navigation store and the 16-bit item ids.
//
// In memory the records are plain structures; every byte layout that leaves
// the process (flash files, the big-endian stream form, hashes) is produced
// by the codecs of nav_codec.h field by field. Status bits and the route's
// first word are read and written through the masks below, never through
// bit-fields, so the layouts do not depend on the compiler.
#pragma once

#include "core/runtime/types.h"
#include "nav/maths/nav_types.h"
#include "nav/maths/u_nav_track.h"

// --- Table sizes -------------------------------------------------------------
constexpr S32 NAV_WAYPOINT_TABLES = 4;  // table 0 own, 1-3 networked units
constexpr S32 NAV_MAX_WAYPOINTS = 3000; // slots per table
constexpr S32 NAV_MAX_ROUTES = 50;
constexpr S32 NAV_MAX_ROUTE_POINTS = 50;
constexpr S32 NAV_MAX_TRACKS = 50;
constexpr S32 NAV_MAX_LORPATHS = 50;
constexpr S32 NAV_MAX_LORPATH_POINTS = 352;
constexpr S32 NAV_FULL_WAYPOINT_IDS = 16384; // table << 12 | slot
constexpr U16 NAV_NO_ID = 0xFFFF;

// --- Waypoint slot: byte 0 ---------------------------------------------------
constexpr U8 WP_KIND_MASK = 0x3F;
constexpr U8 WP_HIDE = 0x40;
constexpr U8 WP_NOT_SHARED = 0x80; // locked: not shared over the unit link

constexpr U8 WP_KIND_FREE = 0;
constexpr U8 WP_KIND_WAYPOINT = 1;
constexpr U8 WP_KIND_TEMPORARY = 2;
constexpr U8 WP_KIND_MOB = 3;
constexpr U8 WP_KIND_GROUP_HEADER = 0x10;
constexpr U8 WP_KIND_GROUP_BODY = 0x11;
constexpr U8 WP_KIND_GROUP_RESERVED = 0x3F;

constexpr U8 WP_ICON_POSITION_HOLD = 0x47; // 'G'

typedef struct {
    U8 u8Status; // kind in bits 0-5, WP_HIDE, WP_NOT_SHARED
    U8 u8Icon;
    U16 u16Depth;
    U32 u32DateTime;
    POINT pt;
    char sName[12]; // no NUL when 12 characters long
} WAYPOINT;
typedef WAYPOINT WAYPOINT_V2;
typedef WAYPOINT WAYPOINT_V1;

typedef struct {
    U8 u8Status;
    U8 u8Icon;
    U16 u16Depth;
    U32 u32DateTime;
    U16 u16ParentIndex; // parent group id, 0xFFFF for the root
    U16 u16Reserved1;
    U16 u16FirstBodyIndex; // first body slot id, 0xFFFF when none
    U16 u16Reserved2;
    char sName[12];
} GROUP_HEADER_V1;

typedef struct {
    U8 u8Status;
    U8 u8Icon;
    U16 u16NextIndex; // next body slot id, 0xFFFF at the end
    U16 u16Item[12];  // member ids, 0xFFFF for an empty place
} GROUP_BODY_V1;

typedef union {
    GROUP_HEADER_V1 header;
    GROUP_BODY_V1 body;
} GROUP_SLOT;

// One slot of a waypoint table: a waypoint or a group slot, told apart by
// the kind in byte 0, which all three share.
typedef union {
    WAYPOINT wp;
    GROUP_SLOT grp;
} NAV_SLOT;

static_assert(sizeof(WAYPOINT) == 28, "waypoint slot is 28 bytes");
static_assert(sizeof(NAV_SLOT) == 28, "table slot is 28 bytes");
static_assert(sizeof(GROUP_HEADER_V1) == 28 && sizeof(GROUP_BODY_V1) == 28, "group slot");
static_assert(sizeof(GROUP_SLOT) == 28, "group slot is 28 bytes");

inline U8 WP_KIND(const WAYPOINT* p) {
    return p->u8Status & WP_KIND_MASK;
}
inline bool WP_IS_WAYPOINT_KIND(U8 kind) {
    return kind == WP_KIND_WAYPOINT || kind == WP_KIND_TEMPORARY || kind == WP_KIND_MOB;
}
inline bool WP_IS_GROUP_KIND(U8 kind) {
    return kind == WP_KIND_GROUP_HEADER || kind == WP_KIND_GROUP_BODY ||
           kind == WP_KIND_GROUP_RESERVED;
}
inline bool WP_IS_LOCKED(const WAYPOINT* p) {
    return (p->u8Status & WP_NOT_SHARED) != 0;
}
inline void WP_SET_KIND(WAYPOINT* p, U8 kind) {
    p->u8Status = static_cast<U8>((p->u8Status & ~WP_KIND_MASK) | (kind & WP_KIND_MASK));
}

// --- Routes ------------------------------------------------------------------
constexpr U32 RT_COUNT_MASK = 0x3FFFFFFF;
constexpr U32 RT_HIDE = 0x40000000;
constexpr U32 RT_NOT_SHARED = 0x80000000;

typedef struct {
    U32 u32Word; // nCount in bits 0-29, RT_HIDE, RT_NOT_SHARED
    U32 u32DateTime;
    char sName[20];
    U16 anWaypoint[NAV_MAX_ROUTE_POINTS]; // ids in travel order
} ROUTE;
typedef ROUTE ROUTE_V3;
static_assert(sizeof(ROUTE) == 128, "route is 128 bytes");

// The 68-byte first route format, only ever an input.
typedef struct {
    U32 u32Word;
    U32 u32DateTime;
    U16 anWaypoint[20];
    char sName[20];
} ROUTE_V1;
static_assert(sizeof(ROUTE_V1) == 68, "first route format is 68 bytes");

inline U32 RT_COUNT(const ROUTE* p) {
    return p->u32Word & RT_COUNT_MASK;
}
inline void RT_SET_COUNT(ROUTE* p, U32 n) {
    p->u32Word = (p->u32Word & ~RT_COUNT_MASK) | (n & RT_COUNT_MASK);
}
inline bool RT_IS_LOCKED(const ROUTE* p) {
    return (p->u32Word & RT_NOT_SHARED) != 0;
}
// A slot is free when it has neither points nor a date-time.
inline bool RT_IS_FREE(const ROUTE* p) {
    return RT_COUNT(p) == 0 && p->u32DateTime == 0;
}
// Points a loop may visit: never more than the array holds.
inline U32 RT_POINTS(const ROUTE* p) {
    const U32 n = RT_COUNT(p);
    return n > NAV_MAX_ROUTE_POINTS ? NAV_MAX_ROUTE_POINTS : n;
}

// --- Recorded paths ----------------------------------------------------------
typedef struct {
    U32 nCount; // points, 0 = slot free, at most 352
    U32 u32DateTime;
    char sName[12];
    U32 pad1;
    U32 u32Flags;
    U32 u32TotalLengthFt;
    U32 u32DateTimeLastUsed;
    U32 u32Visible;
    U32 u32Style; // 0 thin, 1 wide
    U32 u32Color;
    POINT ptLowerLeft;
    POINT ptUpperRight;
    U64 u64UID;
    U32 u32LastModifiedTimeNDate;
    U32 u32DisplayedOnChart;
    U32 u32ClosestTP;
    U32 u32ClosestDTG;
    U32 u32ClosestBRG;
    U32 u32MMCToLorpathId;
    POINT ptOriginPt;
    U32 u32PointsHash;
    U8 pad[148];
} LORPATH_HEADER;
typedef LORPATH_HEADER LORPATH_HEADER_V1;

typedef struct {
    LORPATH_HEADER tHeader;
    POINT aTrackPoints[NAV_MAX_LORPATH_POINTS];
} LORPATH;
typedef LORPATH LORPATH_V1;
static_assert(sizeof(LORPATH_HEADER) == 256, "path header is 256 bytes");
static_assert(sizeof(LORPATH) == 3072, "path is 3072 bytes");

// --- Byte sizes of the external layouts -----------------------------------------
constexpr size_t NAV_WAYPOINT_BYTES = 28;
constexpr size_t NAV_ROUTE_BYTES = 128;
constexpr size_t NAV_ROUTE_V1_BYTES = 68;
constexpr size_t NAV_TRACK_HEADER_BYTES = 60;
constexpr size_t NAV_TRACK_BYTES = 131072;
constexpr size_t NAV_LORPATH_HEADER_BYTES = 256;
constexpr size_t NAV_LORPATH_BYTES = 3072;

// --- Item ids ----------------------------------------------------------------
constexpr U16 NAV_ID_GROUP_BASE = 0xC000;
constexpr U16 NAV_ID_ROOT_LOCKED_CHAIN = 0xCFFF; // group slot 2999
constexpr U16 NAV_ID_ROUTE_BASE = 0x8800;
constexpr U16 NAV_ID_TRACK_BASE = 0x8000;
constexpr U16 NAV_ID_TRACK_UNIT_MASK = 0x17C0;
constexpr U16 NAV_ID_LORPATH_BASE = 0x4C00;

inline U16 NAV_ID_TABLE(U16 id) {
    return (id >> 12) & 3;
}
inline U16 NAV_ID_SLOT(U16 id) {
    return id & 0x0FFF;
}
inline bool NAV_IS_WAYPOINT_ID(U16 id) {
    return (id & 0xC000) == 0 && NAV_ID_SLOT(id) < NAV_MAX_WAYPOINTS;
}
inline bool NAV_IS_OWN_WAYPOINT_ID(U16 id) {
    return NAV_IS_WAYPOINT_ID(id) && NAV_ID_TABLE(id) == 0;
}
inline bool NAV_IS_GROUP_ID(U16 id) {
    return (id & 0xC000) == 0xC000 && (id & 0x0FFF) < NAV_MAX_WAYPOINTS &&
           (id & 0x3FFF) <= NAV_MAX_WAYPOINTS;
}
// The slot of a group id (0xCFFF names slot 2999); -1 when it is none.
inline S32 NAV_GROUP_SLOT(U16 id) {
    if (id == NAV_ID_ROOT_LOCKED_CHAIN) return NAV_MAX_WAYPOINTS - 1;
    return NAV_IS_GROUP_ID(id) ? (id & 0x0FFF) : -1;
}
inline bool NAV_IS_ROUTE_ID(U16 id) {
    return (id & 0xC800) == 0x8800 && (id & 0x07FF) < NAV_MAX_ROUTES;
}
// The route an id names. Bits 12-13 are not part of the route test, so the
// index is taken from bits 0-10 only.
inline U16 NAV_ROUTE_INDEX(U16 id) {
    return id & 0x07FF;
}
// A saved track of any unit (this unit's or another's).
inline bool NAV_IS_ANY_TRACK_ID(U16 id) {
    return (id & 0xC800) == 0x8000 && (id & 0x3F) < NAV_MAX_TRACKS;
}
inline U16 NAV_TRACK_INDEX(U16 id) {
    return id & 0x3F;
}
inline bool NAV_IS_TRACK_ID(U16 id, U16 unitBits) {
    return (id & 0xC800) == 0x8000 && (id & 0x3F) < NAV_MAX_TRACKS &&
           (id & NAV_ID_TRACK_UNIT_MASK) == (unitBits & NAV_ID_TRACK_UNIT_MASK);
}
inline bool NAV_IS_LORPATH_ID(U16 id) {
    return (id & 0xCE00) == 0x4C00 && (id & 0x01FF) < NAV_MAX_LORPATHS;
}
inline U16 NAV_LORPATH_INDEX(U16 id) {
    return id & 0x3F;
}
