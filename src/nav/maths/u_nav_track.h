// Track point encoding: a first point followed by a ring of 16-bit map-metre
// steps, each with a depth.
//
// The current-track recorder appends one point per update and cuts the track
// back during reverse playback; the journal copies the steps an append
// produced; the chart overlays and the exchange code read tracks point by
// point with U_NAV_eScanTrack. The caller owns the track and its locking
// (RES_NAV_DATA for the shared current track).
#pragma once

#include "core/runtime/types.h"
#include "nav/maths/nav_types.h"

constexpr U16 TRACK_MAX_DELTAS = 21835;
constexpr U16 TRACK_MAX_POINTS = TRACK_MAX_DELTAS + 1;

// One step of the ring. A gap marker is the step pair (32767, 32767),
// (-32768, -32768); a real step is never -32768 in either coordinate.
typedef struct {
    S16 x;
    S16 y;
    U16 u16Depth;
} TRACK_DELTA_DEPTH_TRIPLE;

typedef struct {
    U16 u16Count;      // number of points; 0 = empty (slot free)
    U16 u16FirstDelta; // ring index of the oldest step
    U32 u32DateTime;
    POINT ptFirst; // oldest point
    POINT ptLast;  // newest point
    POINT ptLowerLeft;
    POINT ptUpperRight;
    char sName[20];
} TRACK_HEADER_V3;

typedef struct {
    TRACK_HEADER_V3 sHeader;
    TRACK_DELTA_DEPTH_TRIPLE aDelta[TRACK_MAX_DELTAS];
    U16 u16Reserved;
} TRACK_V3;
typedef TRACK_V3 TRACK;
typedef TRACK_HEADER_V3 TRACK_HEADER;

static_assert(sizeof(TRACK_DELTA_DEPTH_TRIPLE) == 6, "step triple is 6 bytes");
static_assert(sizeof(TRACK_HEADER_V3) == 60, "track header is 60 bytes");
static_assert(sizeof(TRACK_V3) == 131072, "track record is 131072 bytes");

typedef enum {
    TRACKPOINT_INVALID = 0, // the end of the track (or a damaged step)
    TRACKPOINT_NORMAL = 1,
    TRACKPOINT_GAP = 2, // the track was interrupted before this point
} TRACKPOINT_TYPE;

void U_NAV_vClearTrack(TRACK_HEADER_V3* pHeader);

// Appends a point: long jumps are split into steps that fit 16 bits, a gap
// point is preceded by the gap marker, the oldest points are dropped when the
// ring is full.
void U_NAV_vAddTrackPoint(TRACK_V3* pTrack, S32 x, S32 y, U16 u16Depth, BOOLEAN bGapPoint);

// TRUE when the step at nDeltaIndex (ring index) and the next one form the gap
// marker and at least one more step of the track follows them.
BOOLEAN U_NAV_bTrackDeltaIsGapPoint(const TRACK_V3* pTrack, S32 nDeltaIndex);

// The next point of a track. Start with *pu16Iterator = 0; pass back the
// previous point in *ppt. Returns TRACKPOINT_INVALID at the end, and also at
// the first damaged step (a lone half of a gap marker, a marker with nothing
// after it, a count or ring index beyond the ring), so a damaged record is
// read up to its last good point and no further.
TRACKPOINT_TYPE U_NAV_eScanTrack(const TRACK_V3* pTrack, U16* pu16Iterator, POINT* ppt,
                                 U16* pu16Depth);

// Cuts the track back to the segment that holds (x, y): that segment's end
// and every later point are removed. Non-zero when something was removed.
BOOLEAN U_NAV_bRemoveTrackPoint(TRACK_V3* pTrack, S32 x, S32 y);
