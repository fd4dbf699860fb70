// The navigation records of the autopilot link and the unit's store, and
// the merge of an edited route into the one travelled: plain data in and
// out, no task, no lock, no settings.
#pragma once

#include "autopilot/link/u_quillon_msg.h"
#include "navstore/store/nav_records.h"

#include <functional>

namespace quillon {

constexpr U32 kFlagGotoFromUnit = 0x8000;  // to the autopilot: a go-to started here
constexpr U32 kFlagHoldAtTarget = 0x0100;  // to the autopilot: hold on arrival
constexpr U32 kFlagRepeat = 0x4000;        // from it: repeats navigation that may run
constexpr U32 kFlagHoldPausesNav = 0x0200; // from it: the hold pauses a navigation
constexpr U32 kRouteToStart = 0x00001;
constexpr U32 kRouteUnified = 0x20000;
constexpr U32 kRouteTemporary = 0x40000;
// A point of a route built on the autopilot that has no name of its own.
constexpr const char* kUnnamedPoint = "Point";

} // namespace quillon

// Link coordinates (1/6,000,000 degree) to map metres; FALSE (the point as
// the conversion leaves it) when the latitude lies beyond 80 degrees or
// the longitude beyond 180.
BOOLEAN T_QUILLON_bConvertLL2MM(POINT* pPt, S32 s32Lat, S32 s32Lon);
// Map metres to link coordinates, truncated toward zero; FALSE outside the
// map-metre range.
BOOLEAN U_QUILLON_bConvertMM2LL(const POINT* pPt, S32* ps32Lat, S32* ps32Lon);

// A store record as the link carries it: name in UTF-16 of u32Language,
// kind only in the status, every field not named 0.
BOOLEAN U_QUILLON_bWaypointToGmsg(const WAYPOINT* pWaypoint, GMSG_QUILN_U_WAYPOINT* pRecord,
                                  U32 u32Language);
// A link record as a store record (cleared first: hide and lock bits 0),
// and its origin in map metres when pOrigin is set.
BOOLEAN U_QUILLON_bGmsgToWaypoint(const GMSG_QUILN_U_WAYPOINT* pRecord, WAYPOINT* pWaypoint,
                                  POINT* pOrigin, U32 u32Language);
// A received path whose counts can be used: an even member count of at
// most two per point a path holds; to follow, at least one point and a
// target below the point count. A refused one is logged.
namespace quillon {
bool lorpath_record_ok(const GMSG_QUILN_U_LORPATH* rec, bool bFollow);
} // namespace quillon
// A link record as a store path, names in u32Language: cleared first, at
// most the points a path holds (whole points only), in map metres, with
// their bounding box and the hash of the received words; FALSE only for a
// null output.
BOOLEAN U_QUILLON_bGmsgToLorpath(const GMSG_QUILN_U_LORPATH* pGmsgLorpath, LORPATH* pLorpath,
                                 U32 u32Language);
// The hash of a path's points in link form (nWords S32 words).
U32 U_QUILLON_u32PointsHash(const S32* pWords, U32 nWords);

// TRUE when the store name (12 characters, maybe without NUL) is "Point".
bool u_quillon_is_unnamed(const char* sName);

// The cross-track error, nautical miles, of a boat at `current` steering
// the true bearing `bearingDeg` to `target` on a leg of course `trackDeg`:
// the rhumb distance to the target times the sine of the angle between.
double U_QUILLON_dCrossTrackNm(const POINT* current, const POINT* target, double trackDeg,
                               double bearingDeg);

// How an edited route is taken into the travelled one.
struct QL_ROUTE_MERGE_OPS {
    // Stores received point i as a new waypoint, taking the place of
    // `replaced` (0xFFFF when it takes none); its index, 0xFFFF when full.
    std::function<U16(U32 i, U16 replaced)> store;
    // A point the edit removed from the route.
    std::function<void(U16 index)> removed;
};

// Merges the received list U (n entries, 0xFFFF for a point not in the
// store) into the active list A (f entries) as the three edits go: points
// changed in place (n = f), one removed (n < f), one inserted (n > f).
// A has room for nCapacity entries. FALSE, with nothing touched, when n
// exceeds the room; FALSE when a new point cannot be stored.
BOOLEAN U_QUILLON_bMergeRoute(U16* A, U32 f, U16* U, U32 n, U32 nCapacity,
                              const QL_ROUTE_MERGE_OPS& ops);
