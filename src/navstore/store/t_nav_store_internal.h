// The navigation store's tables and the helpers its modules share. Only the
// store's own modules (and its tests) include this; everyone else reaches
// the tables through t_nav_store.h.
#pragma once

#include "navstore/store/nav_records.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <type_traits>

// The store's state, static for the life of the program.
struct NAV_STORE_STATE {
    NAV_SLOT s_Waypoint[NAV_WAYPOINT_TABLES][NAV_MAX_WAYPOINTS];
    S32 s_nMaxUsedWaypointIndex[NAV_WAYPOINT_TABLES];
    S16 s_nWaypointsUsed[NAV_WAYPOINT_TABLES];
    U16 s_WaypointHashTable[NAV_MAX_WAYPOINTS];
    S16 s_nNumberSharedWaypoints;
    S16 s_nNumberLockedWaypoints;

    ROUTE s_Route[NAV_MAX_ROUTES];
    ROUTE s_RouteBackup[NAV_MAX_ROUTES];
    U16 s_RouteHashTable[NAV_MAX_ROUTES];
    S16 s_nRoutesUsed;
    S16 s_nNumberLockedRoutes;

    TRACK_HEADER s_TrackHeader[NAV_MAX_TRACKS];
    LORPATH s_Lorpath[NAV_MAX_LORPATHS];
    S32 s_nMaxUsedLorpathIndex;
    S16 s_nLorpathsUsed;

    // Share/lock partition of table 0 and of the routes.
    S32 s_nMaxShareWaypointIndex;
    S32 s_nMinLockWaypointIndex;
    S32 s_nSeperateWaypointIndex;
    S16 s_nMaxShareRouteIndex;
    S16 s_nMinLockRouteIndex;
    S16 s_nSeperateRouteIndex;
    BOOLEAN s_bDisableShareLockSeperator;

    BOOLEAN s_bWaypointDuplicateTable[NAV_FULL_WAYPOINT_IDS];
    U32 s_nWaypointDuplicateTable[NAV_FULL_WAYPOINT_IDS];
    S32 s_bDeclutterWaypoints[NAV_FULL_WAYPOINT_IDS];
    S32 s_bDeclutterWaypointsLeft[NAV_FULL_WAYPOINT_IDS];

    BOOLEAN s_bMultiWaypointAddDelete;
    S32 s_bTemporarilyDisableScanForDuplicates;
    S32 s_bTemporarilyDisableDeclutterScan;
    S32 s_bTemporarilyEnableCLWCUpdateForAllModels;
    BOOLEAN s_bIsFlashHashCorrect;

    // Route statistics: own waypoints replaced by copies that may be deleted
    // once no route names them.
    U16 s_nCheckWptDelete[500];
    int s_nCheckWptDelCount;

    // Distance sort: cache by full waypoint id (nautical miles, -1 unknown).
    double s_dDistanceCache[NAV_FULL_WAYPOINT_IDS];
    POINT s_ptSortBoat;
    double s_dSortBoatLat, s_dSortBoatLon;
};

extern NAV_STORE_STATE g_nav;

// The slot of a table (no check: callers pass valid numbers).
inline WAYPOINT* nav_slot(S32 table, S32 slot) {
    return &g_nav.s_Waypoint[table][slot].wp;
}
inline WAYPOINT* nav_own(S32 slot) {
    return nav_slot(0, slot);
}
// The slot of a full waypoint id (table << 12 | slot), null when none.
WAYPOINT* nav_waypoint_of_id(U16 id);

// Sets every entry of a table to one value. The tables by full waypoint id
// are set whole at every start and reload, 16384 entries each: the filled
// part is copied onto the rest, doubling it, a few block copies instead of
// a store per entry.
template <typename T, size_t N> void nav_fill(T (&table)[N], T value) {
    static_assert(std::is_trivially_copyable_v<T> && N > 0);
    table[0] = value;
    for (size_t done = 1; done < N; done *= 2)
        memcpy(table + done, table, std::min(done, N - done) * sizeof(T));
}

// --- RES_NAV_DATA --------------------------------------------------------------
// The store's recursive lock. Lock order: RES_TNW_VXIMAGE (104) before
// RES_NAV_DATA, and RES_NAV_DATA before RES_STATIC_TRACK (38). In a debug
// build every outermost hold records where it was taken, and taking
// RES_NAV_DATA while holding RES_STATIC_TRACK is logged as an order fault.
void nav_lock_at(const char* file, int line);
void nav_unlock(void);
#define NAV_LOCK() nav_lock_at(__FILE_NAME__, __LINE__)

class NavLockGuard {
  public:
    NavLockGuard(const char* file, int line) { nav_lock_at(file, line); }
    ~NavLockGuard() { nav_unlock(); }
    NavLockGuard(const NavLockGuard&) = delete;
    NavLockGuard& operator=(const NavLockGuard&) = delete;
};
#define NAV_GUARD() NavLockGuard nav_guard_(__FILE_NAME__, __LINE__)

// Where the current outermost hold of RES_NAV_DATA was taken ("" when free
// or in a release build).
const char* nav_lock_owner_site(void);

// --- Shared helpers ---------------------------------------------------------------
// IDTM, 0 when missing or invalid.
U32 nav_now(void);
// The link has room for another shared waypoint.
bool nav_link_has_waypoint_room(void);
// Copies at most n characters of a name; the last place of the
// destination always ends it.
void nav_copy_name(char* dst, size_t dstSize, const char* src);
// x difference wrapped into +-20038300.
S32 nav_wrap_dx(S64 dx);

// Deletion bookkeeping without the final release (the lock stays with the
// caller) and the two declutter rebuilds.
void nav_waypoint_deleted(S32 nIndex);
void nav_rebuild_declutter_both(void);
// Renames every group link to oldId (a waypoint or route that moved).
void nav_group_rename_links(U16 oldId, U16 newId);
// The slot search of a waypoint add and the partition update after it.
U16 nav_find_waypoint_slot(BOOLEAN bNotShared, U8 kind);
// Whether a free slot of the own table can ever take a waypoint: slot 0
// and the root's locked chain never do, nor does the gap the partition
// keeps around its separator.
bool nav_slot_takes_waypoint(S32 slot);
void nav_waypoint_placed(S32 slot, const WAYPOINT* p);
// The name of a waypoint added without one (the namer's calls); NULL while
// no namer is handed in.
const char* nav_default_waypoint_name(void);
// The export folder on a card (the card task's calls); NULL without a card
// or a card task.
char* nav_make_card_folder(const char* const* ppcFolders);
// Waits until the card's own message (a refusal of the card) has gone.
void nav_await_card_message(void);
