// The share/lock partition of waypoint table 0 and of the routes, the slot
// allocators that respect it, the moves and the repacking statistics, and
// the per-record and whole-store hashes.
//
// Two linked units keep their shared items identical slot for slot, so the
// shared items sit at the bottom of each table and the locked ones at the
// top, with a separator between them that no allocation takes.
#include "core/runtime/h_database.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/u_crc16.h"
#include "core/runtime/byte_cursor.h"
#include "navstore/codec/nav_codec.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_store_internal.h"
#include "navstore/store/t_nav_nvram.h"
#include "navstore/store/t_nav_store.h"

#include <cstring>
#include <vector>
#include <zlib.h>

namespace {

constexpr S32 kWaypointMargin = 6; // slots kept free on each side of the separator
constexpr S32 kLastWaypointSlot = NAV_MAX_WAYPOINTS - 2; // 2999 is the root's locked chain
constexpr int kWaypointRing = 100;
constexpr int kRouteRing = 12;

bool partition_on() {
    return !g_nav.s_bDisableShareLockSeperator;
}

bool slot_free(S32 i) {
    return WP_KIND(nav_own(i)) == WP_KIND_FREE;
}

bool group_kind(U8 kind) {
    return kind == WP_KIND_GROUP_HEADER || kind == WP_KIND_GROUP_BODY;
}

void recompute_waypoint_separator() {
    g_nav.s_nSeperateWaypointIndex =
        (g_nav.s_nMinLockWaypointIndex + g_nav.s_nMaxShareWaypointIndex) / 2;
}

void recompute_route_separator() {
    g_nav.s_nSeperateRouteIndex =
        static_cast<S16>((g_nav.s_nMinLockRouteIndex + g_nav.s_nMaxShareRouteIndex) / 2);
}

bool route_counted(const ROUTE* r) {
    const U32 n = RT_COUNT(r);
    return (n != 0 && n <= NAV_MAX_ROUTE_POINTS) || (n == 0 && r->u32DateTime != 0);
}

// Exact bounds of table 0: highest used shared slot (-1) and lowest used
// locked slot (2999 when none).
void waypoint_bounds(S32* pShareMax, S32* pLockMin) {
    S32 shareMax = -1, lockMin = -1;
    for (S32 i = 0; i < NAV_MAX_WAYPOINTS; ++i) {
        const WAYPOINT* w = nav_own(i);
        if (WP_KIND(w) == WP_KIND_FREE) continue;
        if (WP_IS_LOCKED(w)) {
            if (lockMin < 0) lockMin = i;
        } else {
            shareMax = i;
        }
    }
    *pShareMax = shareMax;
    *pLockMin = lockMin < 0 ? NAV_MAX_WAYPOINTS - 1 : lockMin;
}

void route_bounds(S32* pShareMax, S32* pLockMin) {
    S32 shareMax = -1, lockMin = -1;
    for (S32 i = 0; i < NAV_MAX_ROUTES; ++i) {
        const ROUTE* r = &g_nav.s_Route[i];
        if (!route_counted(r)) continue;
        if (RT_IS_LOCKED(r)) {
            if (lockMin < 0) lockMin = i;
        } else {
            shareMax = i;
        }
    }
    *pShareMax = shareMax;
    *pLockMin = lockMin < 0 ? NAV_MAX_ROUTES - 1 : lockMin;
}

void report(S32 line) {
    T_NAV_GROUP_DATA_vDisplayGroupNavDataError("t_nav_share.cpp", line);
}

constexpr U16 kWaypointRingEmpty = NAV_NO_ID;

// The gap between the sides after which both take a waypoint again: the
// search's margin each side of the separator, the separator itself and a
// slot on each side beyond the margins.
constexpr S32 kWaypointRepackGap = 2 * (kWaypointMargin + 2);

S32 highest_free_waypoint_slot() {
    for (S32 i = kLastWaypointSlot; i >= 1; --i)
        if (slot_free(i)) return i;
    return -1;
}

S32 lowest_free_waypoint_slot() {
    for (S32 i = 2; i <= kLastWaypointSlot; ++i)
        if (slot_free(i)) return i;
    return NAV_MAX_WAYPOINTS;
}

// One waypoint repacking pass; false when it had to give up at once.
// The locked side moves up into free slots above it, else the shared side
// down into free slots below it. A move that would land between the sides
// narrows the gap it is meant to widen: a store with no such room is full,
// and the pass ends quietly.
bool repack_waypoints(const std::vector<S32>& locked, const U16 ring[kWaypointRing], int wpos,
                      U16 moved[NAV_MAX_WAYPOINTS]) {
    size_t li = 0;
    int rp = wpos;
    for (;;) {
        S32 shareMax, lockMin;
        waypoint_bounds(&shareMax, &lockMin);
        g_nav.s_nMaxShareWaypointIndex = shareMax;
        g_nav.s_nMinLockWaypointIndex = lockMin;
        if (shareMax == -1 || lockMin - shareMax >= kWaypointRepackGap) return true;
        if (li >= locked.size() || locked[li] < 0) return true;
        if (highest_free_waypoint_slot() > locked[li]) {
            const U16 n = T_NAV_u16MoveWaypoint(static_cast<U16>(locked[li]));
            if (n != NAV_NO_ID) {
                moved[locked[li]] = n;
                ++li;
                continue;
            }
        }
        rp = rp == 0 ? kWaypointRing - 1 : rp - 1;
        if (rp == wpos) {
            report(__LINE__);
            return false;
        }
        if (ring[rp] == kWaypointRingEmpty) {
            report(__LINE__);
            return true;
        }
        if (lowest_free_waypoint_slot() > ring[rp]) return true;
        const U16 m = T_NAV_u16MoveWaypoint(ring[rp]);
        if (m == NAV_NO_ID) {
            report(__LINE__);
            return false;
        }
        moved[ring[rp]] = m;
    }
}

bool repack_routes(const std::vector<S32>& locked, const S32 ring[kRouteRing], int wpos) {
    size_t li = 0;
    int rp = wpos;
    for (;;) {
        S32 shareMax, lockMin;
        route_bounds(&shareMax, &lockMin);
        g_nav.s_nMaxShareRouteIndex = static_cast<S16>(shareMax);
        g_nav.s_nMinLockRouteIndex = static_cast<S16>(lockMin);
        if (!(shareMax + 2 >= lockMin && shareMax != -1)) return true;
        if (li >= locked.size()) return true;
        if (T_NAV_u16MoveRoute(static_cast<U16>(locked[li])) != NAV_NO_ID) {
            ++li;
            continue;
        }
        rp = rp == 0 ? kRouteRing - 1 : rp - 1;
        // Given up only once the whole ring was tried, as for waypoints:
        // stopping at its second entry would leave shared routes unmoved.
        if (rp == wpos) {
            report(__LINE__);
            return false;
        }
        if (ring[rp] < 0) {
            report(__LINE__);
            return true;
        }
        if (T_NAV_u16MoveRoute(static_cast<U16>(ring[rp])) == NAV_NO_ID) {
            report(__LINE__);
            return false;
        }
    }
}

// The 12-byte big-endian header of the shared-data buffer: hash, counts,
// two reserved words.
constexpr size_t SHARED_HEADER_BYTES = 12;

void put_shared_header(U8* p, U32 crc, U16 nW, U16 nR) {
    ByteWriter w(p, SHARED_HEADER_BYTES);
    w.u32be(crc);
    w.u16be(nW);
    w.u16be(nR);
    w.u16be(0);
    w.u16be(0);
}

struct SharedCounts {
    U32 crc, nW, nR;
};

SharedCounts get_shared_header(const U8* p) {
    ByteReader r(p, SHARED_HEADER_BYTES);
    SharedCounts c;
    c.crc = r.u32be();
    c.nW = r.u16be();
    c.nR = r.u16be();
    return c;
}

} // namespace

// --- Allocation ----------------------------------------------------------------------

U16 T_NAV_u16FindAvailableRoute(BOOLEAN bNotShared) {
    NAV_GUARD();
    const S32 sep = g_nav.s_nSeperateRouteIndex;
    S32 found = -1;
    if (!partition_on()) {
        if (!bNotShared) {
            for (S32 i = 0; i < NAV_MAX_ROUTES && found < 0; ++i)
                if (RT_IS_FREE(&g_nav.s_Route[i])) found = i;
        } else {
            for (S32 i = NAV_MAX_ROUTES - 1; i >= 0 && found < 0; --i)
                if (RT_IS_FREE(&g_nav.s_Route[i])) found = i;
        }
        return found < 0 ? NAV_NO_ID : static_cast<U16>(found);
    }
    if (!bNotShared) {
        for (S32 i = 0; i < NAV_MAX_ROUTES && i != sep && found < 0; ++i)
            if (RT_IS_FREE(&g_nav.s_Route[i])) found = i;
    } else {
        for (S32 i = NAV_MAX_ROUTES - 1; i >= 0 && i != sep && found < 0; --i)
            if (RT_IS_FREE(&g_nav.s_Route[i])) found = i;
    }
    if (found < 0) return NAV_NO_ID;
    if (!bNotShared) {
        if (found > g_nav.s_nMaxShareRouteIndex)
            g_nav.s_nMaxShareRouteIndex = static_cast<S16>(found);
    } else if (found < g_nav.s_nMinLockRouteIndex) {
        g_nav.s_nMinLockRouteIndex = static_cast<S16>(found);
    }
    if (g_nav.s_nMaxShareRouteIndex < g_nav.s_nMinLockRouteIndex) recompute_route_separator();
    return static_cast<U16>(found);
}

bool nav_slot_takes_waypoint(S32 slot) {
    if (slot < 1 || slot > kLastWaypointSlot) return false;
    if (!partition_on()) return true;
    // A side refuses the slot at its margin, and the separator follows the
    // sides as they fill: a gap of one more slot each way can stay unfilled.
    const S32 sep = g_nav.s_nSeperateWaypointIndex;
    return sep < 0 || slot < sep - kWaypointMargin - 1 || slot > sep + kWaypointMargin + 1;
}

namespace {

U16 search_waypoint_slot(BOOLEAN bNotShared, S32 R) {
    const bool on = partition_on();
    const S32 sep = g_nav.s_nSeperateWaypointIndex;
    if (on && sep != 0 && g_nav.s_nMinLockWaypointIndex != 0 &&
        (g_nav.s_nMaxShareWaypointIndex >= sep - R || sep + R >= g_nav.s_nMinLockWaypointIndex))
        return NAV_NO_ID;
    S32 found = NAV_MAX_WAYPOINTS;
    if (bNotShared) {
        const S32 low = on ? sep + R : 0;
        for (S32 i = kLastWaypointSlot; i >= low && i >= 0; --i)
            if (slot_free(i)) {
                found = i;
                break;
            }
    } else {
        // Slot 0 holds the root group header: the search starts above it.
        const S32 from = 1;
        const S32 high = on ? sep - R : kLastWaypointSlot;
        for (S32 i = from; i <= high && i <= kLastWaypointSlot; ++i)
            if (slot_free(i)) {
                found = i;
                break;
            }
    }
    if (found == NAV_MAX_WAYPOINTS) return NAV_NO_ID;
    if (on && (found == sep || found == sep - R || found == sep + R)) return NAV_NO_ID;
    if (!on && (found < 1 || found > kLastWaypointSlot || !slot_free(found))) return NAV_NO_ID;
    return static_cast<U16>(found);
}

} // namespace

U16 nav_find_waypoint_slot(BOOLEAN bNotShared, U8 kind) {
    const S32 R = kind == WP_KIND_MOB ? 0 : kWaypointMargin;
    const U16 found = search_waypoint_slot(bNotShared, R);
    if (found != NAV_NO_ID || !partition_on()) return found;
    // A side at or inside its margin, wherever it stands: the sides may have
    // met where free slots lie beyond them (locked waypoints low in a store
    // rebuilt from a flat one). Repack, then look once more.
    T_NAV_TWR_vStatisticWaypointStore(FALSE);
    return search_waypoint_slot(bNotShared, R);
}

void nav_waypoint_placed(S32 slot, const WAYPOINT* p) {
    if (!partition_on()) return;
    const U8 kind = WP_KIND(p);
    if (WP_IS_LOCKED(p)) {
        if (slot < g_nav.s_nMinLockWaypointIndex) g_nav.s_nMinLockWaypointIndex = slot;
        ++g_nav.s_nNumberLockedWaypoints;
    } else if (kind == WP_KIND_WAYPOINT || kind == WP_KIND_MOB) {
        if (slot > g_nav.s_nMaxShareWaypointIndex) g_nav.s_nMaxShareWaypointIndex = slot;
        ++g_nav.s_nNumberSharedWaypoints;
    } else {
        return;
    }
    recompute_waypoint_separator();
}

U16 T_NAV_nAllocGroupSlot(BOOLEAN bNotShared) {
    const bool on = partition_on();
    if (on && (g_nav.s_nSeperateWaypointIndex == g_nav.s_nMaxShareWaypointIndex ||
               g_nav.s_nSeperateWaypointIndex == g_nav.s_nMinLockWaypointIndex)) {
        T_NAV_TWR_vStatisticWaypointStore(FALSE);
        const S32 sep = g_nav.s_nSeperateWaypointIndex;
        if (sep != 0 && g_nav.s_nMinLockWaypointIndex != 0 &&
            (sep == g_nav.s_nMaxShareWaypointIndex || sep == g_nav.s_nMinLockWaypointIndex))
            return NAV_NO_ID;
    }
    const S32 sep = g_nav.s_nSeperateWaypointIndex;
    S32 found = -1;
    if (!bNotShared) {
        const S32 high = on ? sep : NAV_MAX_WAYPOINTS - 1;
        for (S32 i = 0; i <= high && i < NAV_MAX_WAYPOINTS; ++i)
            if (slot_free(i)) {
                found = i;
                break;
            }
    } else {
        const S32 low = on ? (sep < 0 ? 0 : sep) : 0;
        for (S32 i = NAV_MAX_WAYPOINTS - 1; i >= low; --i)
            if (slot_free(i)) {
                found = i;
                break;
            }
    }
    if (found < 0 || (on && found == sep)) return NAV_NO_ID;
    if (!on && (found < 1 || found > kLastWaypointSlot)) return NAV_NO_ID;
    WAYPOINT* w = nav_own(found);
    memset(w, 0, sizeof *w);
    w->u8Status = WP_KIND_GROUP_RESERVED;
    g_nav.s_WaypointHashTable[found] = 0;
    if (bNotShared) {
        if (g_nav.s_nMinLockWaypointIndex == 0 || g_nav.s_nMinLockWaypointIndex >= found)
            g_nav.s_nMinLockWaypointIndex = found;
    } else {
        if (g_nav.s_nMaxUsedWaypointIndex[0] < found) g_nav.s_nMaxUsedWaypointIndex[0] = found;
        if (g_nav.s_nMaxShareWaypointIndex < found) g_nav.s_nMaxShareWaypointIndex = found;
        ++g_nav.s_nWaypointsUsed[0];
    }
    if (on) {
        if (g_nav.s_nSeperateWaypointIndex != 0 && g_nav.s_nMinLockWaypointIndex != 0)
            recompute_waypoint_separator();
        else
            g_nav.s_nSeperateWaypointIndex = g_nav.s_nMaxShareWaypointIndex;
    }
    return static_cast<U16>(NAV_ID_GROUP_BASE | found);
}

U16 T_NAV_u16MoveWaypoint(U16 nOldIndex) {
    if (nOldIndex >= NAV_MAX_WAYPOINTS) return NAV_NO_ID;
    NAV_GUARD();
    WAYPOINT* old = nav_own(nOldIndex);
    S32 to = -1;
    if (!WP_IS_LOCKED(old)) {
        for (S32 i = 2; i < g_nav.s_nMinLockWaypointIndex; ++i)
            if (slot_free(i)) {
                to = i;
                break;
            }
        if (to < 0 || to == g_nav.s_nMinLockWaypointIndex - 1) return NAV_NO_ID;
    } else {
        for (S32 i = kLastWaypointSlot; i > g_nav.s_nMaxShareWaypointIndex; --i)
            if (slot_free(i)) {
                to = i;
                break;
            }
        if (to < 0 || to == g_nav.s_nMaxShareWaypointIndex + 1) return NAV_NO_ID;
    }
    WAYPOINT* w = nav_own(to);
    *w = *old;
    if (w->u32DateTime == 0) w->u32DateTime = nav_now();
    if (g_nav.s_nMaxUsedWaypointIndex[0] < to + 1) g_nav.s_nMaxUsedWaypointIndex[0] = to + 1;
    ++g_nav.s_nWaypointsUsed[0];
    const U8 kind = WP_KIND(w);
    // A waypoint kept outside every group stays so at its new slot.
    nav_nvram_set_unfiled(static_cast<U16>(to), nav_nvram_unfiled(nOldIndex));
    if (kind == WP_KIND_WAYPOINT || kind == WP_KIND_MOB) {
        T_NAV_NVRAM_vSaveWaypoint(w, static_cast<U16>(to), FALSE);
        if (g_nav.s_bTemporarilyEnableCLWCUpdateForAllModels)
            H_DATABASE_bUpdateValueU32(FCID("CLWC"), static_cast<U32>(to), P_NORMAL);
    }
    g_nav.s_WaypointHashTable[to] = T_NAV_TWR_u16HashWaypoint(w);
    T_NAV_TWR_vDeclutterWaypointsAdd(to);
    if (kind == WP_KIND_WAYPOINT || kind == WP_KIND_MOB)
        T_NAV_NVRAM_vDeleteWaypoint(nOldIndex, FALSE);
    g_nav.s_WaypointHashTable[nOldIndex] = 0;
    T_NAV_vProcessWaypointDeletion(nOldIndex, FALSE);
    // Group links follow the move, or the next collection would find the
    // old slot free and delete the waypoint at its new one.
    nav_group_rename_links(nOldIndex, static_cast<U16>(to));
    return static_cast<U16>(to);
}

U16 T_NAV_u16MoveRoute(U16 nOldIndex) {
    if (nOldIndex >= NAV_MAX_ROUTES) return NAV_NO_ID;
    NAV_GUARD();
    const ROUTE* r = &g_nav.s_Route[nOldIndex];
    S32 to = -1;
    if (RT_IS_LOCKED(r)) {
        for (S32 i = NAV_MAX_ROUTES - 1; i > g_nav.s_nMaxShareRouteIndex; --i)
            if (RT_IS_FREE(&g_nav.s_Route[i])) {
                to = i;
                break;
            }
    } else {
        for (S32 i = 0; i < g_nav.s_nMinLockRouteIndex; ++i)
            if (RT_IS_FREE(&g_nav.s_Route[i])) {
                to = i;
                break;
            }
    }
    if (to < 0) return NAV_NO_ID;
    T_NAV_bProcessRouteWaypoints(nOldIndex, static_cast<U16>(to));
    T_NAV_NVRAM_vDeleteRoute(nOldIndex, FALSE);
    memset(&g_nav.s_Route[nOldIndex], 0, sizeof(ROUTE));
    memset(&g_nav.s_RouteBackup[nOldIndex], 0, sizeof(ROUTE));
    g_nav.s_RouteHashTable[nOldIndex] = 0;
    nav_group_rename_links(static_cast<U16>(NAV_ID_ROUTE_BASE | nOldIndex),
                           static_cast<U16>(NAV_ID_ROUTE_BASE | to));
    return static_cast<U16>(to);
}

BOOLEAN T_NAV_bThereIsMoreRoomForWP(BOOLEAN bWpNotShared) {
    const S32 sep = g_nav.s_nSeperateWaypointIndex;
    if (bWpNotShared) {
        for (S32 i = kLastWaypointSlot; i >= 0; --i)
            if (slot_free(i)) return i != sep;
    } else {
        for (S32 i = 1; i <= kLastWaypointSlot; ++i)
            if (slot_free(i)) return i != sep;
    }
    return FALSE;
}

BOOLEAN T_NAV_bThereIsMoreRoomForGroup(BOOLEAN bNotShared) {
    const S32 sep = g_nav.s_nSeperateWaypointIndex;
    if (bNotShared) {
        for (S32 i = NAV_MAX_WAYPOINTS - 1; i >= 0; --i)
            if (slot_free(i)) return i != sep;
    } else {
        for (S32 i = 0; i < NAV_MAX_WAYPOINTS; ++i)
            if (slot_free(i)) return i != sep;
    }
    return FALSE;
}

// --- Statistics and repacking ------------------------------------------------------------

void T_NAV_TWR_vStatisticWaypointStore(BOOLEAN bOnlyStatistic) {
    g_nav.s_nMaxShareWaypointIndex = -1;
    g_nav.s_nSeperateWaypointIndex = -1;
    g_nav.s_nMinLockWaypointIndex = -1;
    NAV_LOCK();
    U16 ring[kWaypointRing];
    for (U16& e : ring)
        e = kWaypointRingEmpty;
    int wpos = 0;
    std::vector<S32> locked;
    S32 shareMax = -1, lockMin = -1;
    for (S32 i = 0; i < NAV_MAX_WAYPOINTS; ++i) {
        const WAYPOINT* w = nav_own(i);
        const U8 kind = WP_KIND(w);
        if (kind == WP_KIND_FREE) continue;
        if (!WP_IS_LOCKED(w)) {
            shareMax = i;
            if (!group_kind(kind)) {
                ring[wpos] = static_cast<U16>(i);
                wpos = (wpos + 1) % kWaypointRing;
            }
        } else {
            if (lockMin < 0) {
                lockMin = i;
                // The lowest locked slot is a group slot, which cannot move:
                // its empty entry ends any repacking at once.
                if (group_kind(kind)) locked.push_back(-1);
            }
            if (!group_kind(kind)) locked.push_back(i);
        }
    }
    g_nav.s_nMaxShareWaypointIndex = shareMax;
    g_nav.s_nMinLockWaypointIndex = lockMin < 0 ? NAV_MAX_WAYPOINTS - 1 : lockMin;
    if (!bOnlyStatistic) {
        static U16 moved[NAV_MAX_WAYPOINTS];
        nav_fill(moved, NAV_NO_ID);
        if (!repack_waypoints(locked, ring, wpos, moved)) {
            nav_unlock();
            return;
        }
        for (ROUTE& r : g_nav.s_Route) {
            if (RT_COUNT(&r) == 0 || r.u32DateTime == 0) continue;
            for (U32 k = 0; k < RT_POINTS(&r); ++k) {
                const U16 id = r.anWaypoint[k];
                if (NAV_IS_OWN_WAYPOINT_ID(id) && moved[id] != NAV_NO_ID)
                    r.anWaypoint[k] = moved[id];
            }
        }
    }
    if (g_nav.s_nMinLockWaypointIndex >= g_nav.s_nMaxShareWaypointIndex)
        recompute_waypoint_separator();
    nav_unlock();
    T_NAV_TWR_vHashWaypoints();
}

void T_NAV_TWR_vStatisticRouteStore(BOOLEAN bOnlyStatistic) {
    NAV_GUARD();
    g_nav.s_nMaxShareRouteIndex = -1;
    g_nav.s_nSeperateRouteIndex = -1;
    S32 ring[kRouteRing];
    for (S32& e : ring)
        e = -1;
    int wpos = 0;
    std::vector<S32> locked;
    if (!bOnlyStatistic) g_nav.s_nCheckWptDelCount = 0;
    S32 shareMax = -1, lockMin = -1;
    for (S32 i = 0; i < NAV_MAX_ROUTES; ++i) {
        const ROUTE* r = &g_nav.s_Route[i];
        if (!route_counted(r)) continue;
        if (RT_IS_LOCKED(r)) {
            if (lockMin < 0) lockMin = i;
            locked.push_back(i);
        } else {
            shareMax = i;
            ring[wpos] = i;
            wpos = (wpos + 1) % kRouteRing;
        }
    }
    g_nav.s_nMaxShareRouteIndex = static_cast<S16>(shareMax);
    g_nav.s_nMinLockRouteIndex = static_cast<S16>(lockMin < 0 ? NAV_MAX_ROUTES - 1 : lockMin);
    if (!bOnlyStatistic) {
        if (!repack_routes(locked, ring, wpos)) return;
        const S32 from = g_nav.s_nMaxShareRouteIndex < 0 ? 0 : g_nav.s_nMaxShareRouteIndex;
        for (S32 i = from; i < NAV_MAX_ROUTES; ++i)
            T_NAV_bProcessRouteWaypoints(static_cast<U16>(i), NAV_NO_ID);
        for (int k = 0; k < g_nav.s_nCheckWptDelCount; ++k) {
            const U16 id = g_nav.s_nCheckWptDelete[k];
            if (T_NAV_bWaypointUsedInSavedRoute(id)) continue;
            T_NAV_NVRAM_vDeleteWaypoint(id, FALSE);
            memset(nav_own(id), 0, sizeof(WAYPOINT));
            g_nav.s_WaypointHashTable[id] = 0;
        }
        g_nav.s_nCheckWptDelCount = 0;
        T_NAV_TWR_vHashWaypoints();
    }
    if (g_nav.s_nMinLockRouteIndex >= g_nav.s_nMaxShareRouteIndex) recompute_route_separator();
    T_NAV_TWR_vHashRoutes();
}

void T_NAV_TWR_vHashWaypoints(void) {
    NAV_GUARD();
    g_nav.s_nMaxUsedWaypointIndex[0] = 0;
    g_nav.s_nWaypointsUsed[0] = 0;
    g_nav.s_nNumberSharedWaypoints = 0;
    g_nav.s_nNumberLockedWaypoints = 0;
    S32 highest = -1;
    // Free and group slots hash to 0; of thousands of slots most are free.
    memset(g_nav.s_WaypointHashTable, 0, sizeof g_nav.s_WaypointHashTable);
    for (S32 i = 0; i < NAV_MAX_WAYPOINTS; ++i) {
        const WAYPOINT* w = nav_own(i);
        const U8 kind = WP_KIND(w);
        if (kind == WP_KIND_FREE || group_kind(kind)) continue;
        ++g_nav.s_nWaypointsUsed[0];
        highest = i;
        if (WP_IS_LOCKED(w))
            ++g_nav.s_nNumberLockedWaypoints;
        else if (kind != WP_KIND_TEMPORARY)
            ++g_nav.s_nNumberSharedWaypoints;
        g_nav.s_WaypointHashTable[i] = T_NAV_TWR_u16HashWaypoint(w);
    }
    g_nav.s_nMaxUsedWaypointIndex[0] = highest + 1 > 0 ? highest + 1 : 1;
}

void T_NAV_TWR_vHashRoutes(void) {
    NAV_GUARD();
    g_nav.s_nRoutesUsed = 0;
    g_nav.s_nNumberLockedRoutes = 0;
    for (S32 i = 0; i < NAV_MAX_ROUTES; ++i) {
        const ROUTE* r = &g_nav.s_Route[i];
        if (RT_IS_FREE(r)) {
            g_nav.s_RouteHashTable[i] = 0;
            continue;
        }
        ++g_nav.s_nRoutesUsed;
        if (RT_IS_LOCKED(r)) ++g_nav.s_nNumberLockedRoutes;
        g_nav.s_RouteHashTable[i] = T_NAV_TWR_u16HashRoute(r);
    }
}

// --- Hashes ---------------------------------------------------------------------------

U16 T_NAV_TWR_u16HashWaypoint(const WAYPOINT* pWaypoint) {
    U8 raw[NAV_WAYPOINT_BYTES];
    nav_put_slot(pWaypoint, raw, NavOrder::Little);
    U16 crc = 0;
    U_CRC16_vCrc16(&crc, raw, sizeof raw, TRUE);
    return crc;
}

void T_NAV_vUpdateWaypointHashTableItem(U16 index) {
    if (index >= NAV_MAX_WAYPOINTS) return;
    const U8 kind = WP_KIND(nav_own(index));
    g_nav.s_WaypointHashTable[index] =
        kind == WP_KIND_FREE || group_kind(kind) ? 0 : T_NAV_TWR_u16HashWaypoint(nav_own(index));
}

U16 T_NAV_TWR_u16HashRoute(const ROUTE* pRoute) {
    U16 crc = 0;
    U16 w = static_cast<U16>((pRoute->u32Word >> 16) & 0x3FFF);
    U_CRC16_vCrcU16HighLow(&crc, &w, TRUE);
    w = static_cast<U16>(pRoute->u32Word & 0xFFFF);
    U_CRC16_vCrcU16HighLow(&crc, &w, FALSE);
    w = static_cast<U16>(pRoute->u32DateTime >> 16);
    U_CRC16_vCrcU16HighLow(&crc, &w, FALSE);
    w = static_cast<U16>(pRoute->u32DateTime & 0xFFFF);
    U_CRC16_vCrcU16HighLow(&crc, &w, FALSE);
    // The name as ten big-endian words.
    ByteReader name(pRoute->sName, sizeof pRoute->sName);
    for (int j = 0; j < 10; ++j) {
        w = name.u16be();
        U_CRC16_vCrcU16HighLow(&crc, &w, FALSE);
    }
    for (U32 k = 0; k < RT_POINTS(pRoute); ++k)
        U_CRC16_vCrcU16HighLow(&crc, &pRoute->anWaypoint[k], FALSE);
    return crc;
}

void T_NAV_vUpdateRouteHashTableItem(U16 index) {
    if (index >= NAV_MAX_ROUTES) return;
    g_nav.s_RouteHashTable[index] = T_NAV_TWR_u16HashRoute(&g_nav.s_Route[index]);
}

U32 T_NAV_u32HashAllNavData(void) {
    NAV_GUARD();
    uLong crc = crc32(0L, Z_NULL, 0);
    U8 raw[NAV_ROUTE_BYTES];
    for (S32 i = 0; i < NAV_MAX_WAYPOINTS; ++i) {
        nav_put_slot(nav_own(i), raw, NavOrder::Big);
        crc = crc32(crc, raw, NAV_WAYPOINT_BYTES);
    }
    for (const ROUTE& r : g_nav.s_Route) {
        nav_put_route(&r, raw, NavOrder::Big);
        crc = crc32(crc, raw, NAV_ROUTE_BYTES);
    }
    return static_cast<U32>(crc);
}

U8* T_NAV_pGetGroupNavData(U8* p) {
    NAV_GUARD();
    const S32 nW = g_nav.s_nMaxShareWaypointIndex + 1 > 0 ? g_nav.s_nMaxShareWaypointIndex + 1 : 0;
    const S32 nR = g_nav.s_nMaxShareRouteIndex + 1 > 0 ? g_nav.s_nMaxShareRouteIndex + 1 : 0;
    U8* q = p + SHARED_HEADER_BYTES;
    for (S32 i = 0; i < nW && i < NAV_MAX_WAYPOINTS; ++i, q += NAV_WAYPOINT_BYTES)
        nav_put_slot(nav_own(i), q, NavOrder::Big);
    for (S32 i = 0; i < nR && i < NAV_MAX_ROUTES; ++i, q += NAV_ROUTE_BYTES)
        nav_put_route(&g_nav.s_Route[i], q, NavOrder::Big);
    const U32 crc = static_cast<U32>(
        crc32(0L, p + SHARED_HEADER_BYTES, static_cast<uInt>(q - (p + SHARED_HEADER_BYTES))));
    put_shared_header(p, crc, static_cast<U16>(nW), static_cast<U16>(nR));
    return q;
}

U8* T_NAV_pBufferSendSyncedGroupNavDataToPeerweave(U8* p) {
    return T_NAV_pGetGroupNavData(p);
}

U8* T_NAV_pBufferSendSyncedGroupNavDataBack(U8* p) {
    return T_NAV_pGetGroupNavData(p);
}

U32 T_NAV_u32HashAllSharedNavData(void) {
    std::vector<U8> buf(NAV_SHARED_BUFFER_MAX);
    T_NAV_pGetGroupNavData(buf.data());
    return get_shared_header(buf.data()).crc;
}

U32 T_NAV_u32HashAllSharedNavDataInBuffer(const U8* pu8NavData) {
    const SharedCounts c = get_shared_header(pu8NavData);
    const U32 nW = c.nW > NAV_MAX_WAYPOINTS ? NAV_MAX_WAYPOINTS : c.nW;
    const U32 nR = c.nR > NAV_MAX_ROUTES ? NAV_MAX_ROUTES : c.nR;
    const uInt bytes = static_cast<uInt>(nW * NAV_WAYPOINT_BYTES + nR * NAV_ROUTE_BYTES);
    return static_cast<U32>(crc32(0L, pu8NavData + SHARED_HEADER_BYTES, bytes));
}

BOOLEAN T_NAV_bReplaceSharedNavDataSpace(const U8* pSrcNavData, size_t srcBytes) {
    if (srcBytes < SHARED_HEADER_BYTES) return FALSE;
    const SharedCounts c = get_shared_header(pSrcNavData);
    const U32 nW = c.nW;
    const U32 nR = c.nR;
    if (nW > NAV_MAX_WAYPOINTS || nR > NAV_MAX_ROUTES ||
        SHARED_HEADER_BYTES + nW * NAV_WAYPOINT_BYTES + nR * NAV_ROUTE_BYTES > srcBytes) {
        log_me("[%d]%s: shared data of %u waypoints and %u routes does not fit %u bytes", __LINE__,
               "T_NAV_bReplaceSharedNavDataSpace", static_cast<unsigned>(nW),
               static_cast<unsigned>(nR), static_cast<unsigned>(srcBytes));
        return FALSE;
    }
    NAV_GUARD();
    if (nW == 0 || static_cast<S32>(nW) >= g_nav.s_nMinLockWaypointIndex ||
        static_cast<S32>(nR) >= g_nav.s_nMinLockRouteIndex)
        return FALSE;
    const U8* q = pSrcNavData + SHARED_HEADER_BYTES;
    for (U32 i = 0; i < nW; ++i, q += NAV_WAYPOINT_BYTES) {
        nav_get_slot(q, nav_own(i), NavOrder::Big);
        if (WP_KIND(nav_own(i)) != WP_KIND_FREE)
            T_NAV_NVRAM_vSaveWaypoint(nav_own(i), static_cast<U16>(i), FALSE);
    }
    g_nav.s_nMaxShareWaypointIndex = static_cast<S32>(nW) - 1;
    for (U32 i = 0; i < nR; ++i, q += NAV_ROUTE_BYTES) {
        ROUTE r;
        nav_get_route(q, &r, NavOrder::Big);
        if (!T_NAV_NVRAM_bRouteUsable(&r)) memset(&r, 0, sizeof r);
        g_nav.s_Route[i] = r;
        if (!RT_IS_FREE(&r)) {
            T_NAV_NVRAM_vSaveRoute(&r, static_cast<U16>(i), FALSE);
            g_nav.s_RouteBackup[i] = r;
        }
    }
    g_nav.s_nMaxShareRouteIndex = static_cast<S16>(nR == 0 ? 0 : nR - 1);
    return TRUE;
}

void T_NAV_vStoreAllSyncedGroupNavDataReceived(const U8* pNetworkWaypoints, S32 nTotalSyncedWpts,
                                               const U8* pNetworkRoutes, S32 nTotalsyncedRoutes) {
    if (nTotalSyncedWpts < 0 || nTotalSyncedWpts > NAV_MAX_WAYPOINTS || nTotalsyncedRoutes < 0 ||
        nTotalsyncedRoutes > NAV_MAX_ROUTES)
        return;
    NAV_GUARD();
    for (S32 i = 0; i < nTotalSyncedWpts; ++i) {
        nav_get_slot(pNetworkWaypoints + i * NAV_WAYPOINT_BYTES, nav_own(i), NavOrder::Big);
        T_NAV_NVRAM_vSaveWaypoint(nav_own(i), static_cast<U16>(i), FALSE);
    }
    for (S32 i = nTotalSyncedWpts; i <= g_nav.s_nMaxShareWaypointIndex && i < NAV_MAX_WAYPOINTS;
         ++i) {
        memset(nav_own(i), 0, sizeof(WAYPOINT));
        T_NAV_NVRAM_vDeleteWaypoint(static_cast<U16>(i), FALSE);
    }
    for (S32 i = 0; i < nTotalsyncedRoutes; ++i) {
        ROUTE r;
        nav_get_route(pNetworkRoutes + i * NAV_ROUTE_BYTES, &r, NavOrder::Big);
        if (!T_NAV_NVRAM_bRouteUsable(&r)) memset(&r, 0, sizeof r);
        g_nav.s_Route[i] = r;
        g_nav.s_RouteBackup[i] = r;
        T_NAV_NVRAM_vSaveRoute(&r, static_cast<U16>(i), FALSE);
    }
    for (S32 i = nTotalsyncedRoutes; i <= g_nav.s_nMaxShareRouteIndex && i < NAV_MAX_ROUTES; ++i) {
        memset(&g_nav.s_Route[i], 0, sizeof(ROUTE));
        memset(&g_nav.s_RouteBackup[i], 0, sizeof(ROUTE));
        T_NAV_NVRAM_vDeleteRoute(static_cast<U16>(i), FALSE);
    }
}
