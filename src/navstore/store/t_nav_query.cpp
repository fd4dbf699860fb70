// The read side of the store: accessors, counts and flags, comparisons and
// the appearance of recorded paths.
#include "core/runtime/h_database.h"
#include "core/runtime/u_convert.h"
#include "nav/maths/nv_navig.h"
#include "navstore/store/t_nav_store_internal.h"
#include "navstore/store/t_nav_store.h"

#include <cstring>

namespace {

bool used(const WAYPOINT* w) {
    return WP_KIND(w) != WP_KIND_FREE;
}

bool route_used(const ROUTE* r) {
    return !RT_IS_FREE(r);
}

bool route_has(const ROUTE* r, U16 id) {
    for (U32 k = 0; k < RT_POINTS(r); ++k)
        if (r->anWaypoint[k] == id) return true;
    return false;
}

} // namespace

// --- Accessors -----------------------------------------------------------------------

WAYPOINT* T_NAV_pGetWaypoint(U16 id) {
    return nav_waypoint_of_id(id);
}

WAYPOINT* T_NAV_TWR_pGetNetworkWaypoint(U16 slot, S32 table) {
    if (table < 0 || table >= NAV_WAYPOINT_TABLES || slot >= NAV_MAX_WAYPOINTS) return nullptr;
    return nav_slot(table, slot);
}

BOOLEAN T_NAV_TWR_bIsLocalWaypoint(U16 id) {
    return NAV_ID_TABLE(id) == 0 ? TRUE : FALSE;
}

GROUP_SLOT* T_NAV_pGetGroupSlot(U16 id) {
    const S32 slot = NAV_GROUP_SLOT(id);
    if (slot < 0 || !WP_IS_GROUP_KIND(WP_KIND(nav_own(slot)))) return nullptr;
    return &g_nav.s_Waypoint[0][slot].grp;
}

ROUTE* T_NAV_pGetRoute(U16 index) {
    return index < NAV_MAX_ROUTES ? &g_nav.s_Route[index] : nullptr;
}

ROUTE* T_NAV_pGetOldRoute(U16 index) {
    return index < NAV_MAX_ROUTES ? &g_nav.s_RouteBackup[index] : nullptr;
}

BOOLEAN T_NAV_bStoreOldRoute(U16 index) {
    return index < NAV_MAX_ROUTES ? TRUE : FALSE;
}

TRACK_HEADER* T_NAV_pGetTrackHeader(U16 index) {
    return index < NAV_MAX_TRACKS ? &g_nav.s_TrackHeader[index] : nullptr;
}

LORPATH* T_NAV_pGetLorpath(U16 index) {
    return index < NAV_MAX_LORPATHS ? &g_nav.s_Lorpath[index] : nullptr;
}

LORPATH_HEADER* T_NAV_pGetLorpathHeader(U16 index) {
    return index < NAV_MAX_LORPATHS ? &g_nav.s_Lorpath[index].tHeader : nullptr;
}

S32 T_NAV_TWR_nGetMaxUsedWaypointIndex(S32 table) {
    if (table < 0 || table >= NAV_WAYPOINT_TABLES) return 0;
    return g_nav.s_nMaxUsedWaypointIndex[table];
}

U16 T_NAV_TWR_u16GetMaxUsedWaypoint(void) {
    const S32 n = g_nav.s_nMaxUsedWaypointIndex[0];
    return n > 0 ? static_cast<U16>(n) : 0;
}

U16 T_NAV_TWR_u16GetMaxUsedRoute(void) {
    for (S32 i = NAV_MAX_ROUTES - 1; i >= 0; --i)
        if (RT_COUNT(&g_nav.s_Route[i]) != 0) return static_cast<U16>(i + 1);
    return 0;
}

U16 T_NAV_TWR_u16GetMaxUsedLorpath(void) {
    for (S32 i = NAV_MAX_LORPATHS - 1; i >= 0; --i)
        if (g_nav.s_Lorpath[i].tHeader.nCount != 0) return static_cast<U16>(i + 1);
    return 0;
}

U16 T_NAV_TWR_u16GetLorpathCount(void) {
    return static_cast<U16>(g_nav.s_nLorpathsUsed);
}

U16 T_NAV_u16FindAvailableLorpath(void) {
    for (S32 i = 0; i < NAV_MAX_LORPATHS; ++i)
        if (g_nav.s_Lorpath[i].tHeader.nCount == 0) return static_cast<U16>(i);
    return NAV_NO_ID;
}

U16 T_NAV_u16FindLorpathByUid(U64 uid) {
    for (S32 i = 0; i < NAV_MAX_LORPATHS; ++i)
        if (g_nav.s_Lorpath[i].tHeader.nCount != 0 && g_nav.s_Lorpath[i].tHeader.u64UID == uid)
            return static_cast<U16>(i);
    return NAV_NO_ID;
}

S16 T_NAV_s16GetMaxShareWaypointIndex(void) {
    return static_cast<S16>(g_nav.s_nMaxShareWaypointIndex);
}
S16 T_NAV_s16GetMinLockWaypointIndex(void) {
    return static_cast<S16>(g_nav.s_nMinLockWaypointIndex);
}
S16 T_NAV_s16GetMaxShareRouteIndex(void) {
    return g_nav.s_nMaxShareRouteIndex;
}
S16 T_NAV_s16GetMinLockRouteIndex(void) {
    return g_nav.s_nMinLockRouteIndex;
}

BOOLEAN T_NAV_TWR_bDisableShareLockSeperator(BOOLEAN bFlag) {
    g_nav.s_bDisableShareLockSeperator = bFlag ? TRUE : FALSE;
    return TRUE;
}

U16* T_NAV_TWR_pu16GetWaypointsHash(void) {
    return g_nav.s_WaypointHashTable;
}

U16 T_NAV_TWR_u16FindWaypointHash(U16 hash) {
    for (S32 i = 0; i < g_nav.s_nMaxUsedWaypointIndex[0] && i < NAV_MAX_WAYPOINTS; ++i)
        if (g_nav.s_WaypointHashTable[i] == hash) return static_cast<U16>(i);
    return NAV_NO_ID;
}

U16 T_NAV_TWR_u16FindRouteHash(U16 hash) {
    for (S32 i = 0; i < NAV_MAX_ROUTES; ++i)
        if (g_nav.s_RouteHashTable[i] == hash) return static_cast<U16>(i);
    return NAV_NO_ID;
}

BOOLEAN T_NAV_TWR_bIsDuplicateWaypoint(U16 id) {
    return id < NAV_FULL_WAYPOINT_IDS ? g_nav.s_bWaypointDuplicateTable[id] : FALSE;
}

S32 T_NAV_TWR_nGetDuplicateWaypointIndex(U16 id) {
    return id < NAV_FULL_WAYPOINT_IDS ? static_cast<S32>(g_nav.s_nWaypointDuplicateTable[id]) : 0;
}

S32* T_NAV_TWR_pGetDeclutterWaypointTable(BOOLEAN bLeftPane) {
    return bLeftPane ? g_nav.s_bDeclutterWaypointsLeft : g_nav.s_bDeclutterWaypoints;
}

BOOLEAN T_NAV_TWR_bIsFlashHashCorrect(void) {
    return g_nav.s_bIsFlashHashCorrect;
}
void T_NAV_TWR_vSetFlashHashCorrectFlag(BOOLEAN bFlag) {
    g_nav.s_bIsFlashHashCorrect = bFlag;
}
BOOLEAN T_NAV_TWR_bGetMultiWaypointFlag(void) {
    return g_nav.s_bMultiWaypointAddDelete;
}
void T_NAV_TWR_vTemporarilyDisableScanForDuplicates(S32 bFlag) {
    g_nav.s_bTemporarilyDisableScanForDuplicates = bFlag;
}
void T_NAV_TWR_vTemporarilyDisableDeclutterWaypointsScan(S32 bFlag) {
    g_nav.s_bTemporarilyDisableDeclutterScan = bFlag;
}
void T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels(S32 bFlag) {
    g_nav.s_bTemporarilyEnableCLWCUpdateForAllModels = bFlag;
}
void T_NAV_TWR_vTemporarilyDisableCLWCUpdate(S32 bFlag) {
    (void)bFlag;
}

BOOLEAN T_NAV_TWR_bIsWaypointShared(U16 id) {
    const WAYPOINT* w = nav_waypoint_of_id(id);
    return w && !WP_IS_LOCKED(w) ? TRUE : FALSE;
}

BOOLEAN T_NAV_TWR_bIsRouteShared(U16 index) {
    return index < NAV_MAX_ROUTES && !RT_IS_LOCKED(&g_nav.s_Route[index]) ? TRUE : FALSE;
}

BOOLEAN T_NAV_bIsNotSharedLink(U16 id) {
    if (const WAYPOINT* w = nav_waypoint_of_id(id)) return WP_IS_LOCKED(w) ? TRUE : FALSE;
    const S32 g = NAV_GROUP_SLOT(id);
    if (g >= 0) return WP_IS_LOCKED(nav_own(g)) ? TRUE : FALSE;
    if (NAV_IS_ROUTE_ID(id))
        return RT_IS_LOCKED(&g_nav.s_Route[NAV_ROUTE_INDEX(id)]) ? TRUE : FALSE;
    return FALSE;
}

BOOLEAN T_NAV_TWR_bIsWaypointInSharedRoute(U16 id) {
    NAV_GUARD();
    for (const ROUTE& r : g_nav.s_Route)
        if (!RT_IS_LOCKED(&r) && RT_COUNT(&r) != 0 && route_has(&r, id)) return TRUE;
    return FALSE;
}

BOOLEAN T_NAV_bWaypointUsedInRoute(U16 id, const ROUTE* pRoute) {
    return pRoute && route_has(pRoute, id) ? TRUE : FALSE;
}

BOOLEAN T_NAV_bWaypointUsedInSavedRoute(U16 id) {
    NAV_GUARD();
    for (const ROUTE& r : g_nav.s_Route)
        if (RT_COUNT(&r) != 0 && route_has(&r, id)) return TRUE;
    return FALSE;
}

void T_NAV_vGetRoutesUsingWaypoint(U16 id, S32 anRoutes[5]) {
    for (int i = 0; i < 5; ++i)
        anRoutes[i] = -1;
    NAV_GUARD();
    for (S32 r = 0; r < NAV_MAX_ROUTES; ++r) {
        const ROUTE* rt = &g_nav.s_Route[r];
        if (RT_COUNT(rt) == 0 || !route_has(rt, id)) continue;
        // Newest first; a route as new as a listed one goes after it.
        int at = 0;
        while (at < 5 && anRoutes[at] >= 0 &&
               g_nav.s_Route[anRoutes[at]].u32DateTime >= rt->u32DateTime)
            ++at;
        if (at == 5) continue;
        for (int k = 4; k > at; --k)
            anRoutes[k] = anRoutes[k - 1];
        anRoutes[at] = r;
    }
}

S32 T_NAV_TWR_s32GetIndexOfLastRouteStartingAt(U16 id) {
    if (id == NAV_NO_ID) return -1;
    NAV_GUARD();
    S32 best = -1;
    for (S32 r = 0; r < NAV_MAX_ROUTES; ++r) {
        const ROUTE* rt = &g_nav.s_Route[r];
        if ((rt->u32Word & RT_HIDE) || RT_COUNT(rt) == 0 || rt->anWaypoint[0] != id) continue;
        if (best < 0 || rt->u32DateTime > g_nav.s_Route[best].u32DateTime) best = r;
    }
    return best;
}

BOOLEAN T_NAV_TWR_bGetNameOfLastRouteStartingAt(U16 id, char* pName) {
    const S32 r = T_NAV_TWR_s32GetIndexOfLastRouteStartingAt(id);
    if (r < 0 || !pName) return FALSE;
    memcpy(pName, g_nav.s_Route[r].sName, 20);
    pName[20] = '\0';
    return TRUE;
}

void T_NAV_vGetWaypointStatus(S32* pnShared, S32* pnLocked, S32* pnAvailable) {
    NAV_GUARD();
    S32 shared = 0, locked = 0, avail = 0;
    for (S32 i = 0; i < NAV_MAX_WAYPOINTS; ++i) {
        const WAYPOINT* w = nav_own(i);
        const U8 kind = WP_KIND(w);
        // Free slots the store never fills are no room: counted, a full
        // store would still say it can take waypoints.
        if (kind == WP_KIND_FREE)
            avail += nav_slot_takes_waypoint(i) ? 1 : 0;
        else if (WP_IS_WAYPOINT_KIND(kind))
            ++(WP_IS_LOCKED(w) ? locked : shared);
    }
    if (pnShared) *pnShared = shared;
    if (pnLocked) *pnLocked = locked;
    if (pnAvailable) *pnAvailable = avail;
}

S32 T_NAV_vGetRouteStatus(S32* pnShared, S32* pnLocked, S32* pnAvailable) {
    NAV_GUARD();
    S32 shared = 0, locked = 0, avail = 0;
    for (const ROUTE& r : g_nav.s_Route) {
        if (!route_used(&r))
            ++avail;
        else
            ++(RT_IS_LOCKED(&r) ? locked : shared);
    }
    if (pnShared) *pnShared = shared;
    if (pnLocked) *pnLocked = locked;
    if (pnAvailable) *pnAvailable = avail;
    return locked;
}

S32 T_NAV_TWR_nGetWaypointCount(void) {
    NAV_GUARD();
    S32 n = 0;
    for (S32 t = 0; t < NAV_WAYPOINT_TABLES; ++t)
        for (S32 i = 0; i < NAV_MAX_WAYPOINTS; ++i) {
            const U8 kind = WP_KIND(nav_slot(t, i));
            if (kind == WP_KIND_WAYPOINT || kind == WP_KIND_MOB) ++n;
        }
    return n;
}

S32 T_NAV_TWR_nGetGroupTotalCount(void) {
    NAV_GUARD();
    S32 n = 0;
    for (S32 i = 0; i < NAV_MAX_WAYPOINTS; ++i) {
        const U8 kind = WP_KIND(nav_own(i));
        if (kind == WP_KIND_GROUP_HEADER || kind == WP_KIND_GROUP_BODY) ++n;
    }
    return n;
}

S32 T_NAV_TWR_nGetGroupVisibleCount(void) {
    NAV_GUARD();
    S32 n = 0;
    for (S32 i = 0; i < NAV_MAX_WAYPOINTS; ++i)
        if (WP_KIND(nav_own(i)) == WP_KIND_GROUP_HEADER) ++n;
    return n;
}

BOOLEAN T_NAV_bWaypointsExist(void) {
    NAV_GUARD();
    for (S32 t = 0; t < NAV_WAYPOINT_TABLES; ++t)
        for (S32 i = 0; i < NAV_MAX_WAYPOINTS; ++i)
            if (WP_IS_WAYPOINT_KIND(WP_KIND(nav_slot(t, i)))) return TRUE;
    return FALSE;
}

BOOLEAN T_NAV_TWR_bLorpathExist(void) {
    NAV_GUARD();
    for (const LORPATH& p : g_nav.s_Lorpath)
        if (p.tHeader.nCount != 0 && p.tHeader.u32DateTime != 0) return TRUE;
    return FALSE;
}

U16 T_NAV_nFindWaypointAtPosition(S32 x, S32 y, BOOLEAN bAllTables) {
    NAV_GUARD();
    const S32 tables = bAllTables ? NAV_WAYPOINT_TABLES : 1;
    for (S32 t = 0; t < tables; ++t)
        for (S32 i = 0; i < g_nav.s_nMaxUsedWaypointIndex[t] && i < NAV_MAX_WAYPOINTS; ++i) {
            const WAYPOINT* w = nav_slot(t, i);
            if (used(w) && w->pt.x == x && w->pt.y == y) return static_cast<U16>(t << 12 | i);
        }
    return NAV_NO_ID;
}

void T_NAV_vCopyWaypoint(U16 id, WAYPOINT* pWaypoint) {
    NAV_GUARD();
    const WAYPOINT* w = nav_waypoint_of_id(id);
    if (w && pWaypoint) *pWaypoint = *w;
}

void T_NAV_vCopyWaypointPoint(U16 id, POINT* pPoint) {
    NAV_GUARD();
    const WAYPOINT* w = nav_waypoint_of_id(id);
    if (w && pPoint) *pPoint = w->pt;
}

U8 T_NAV_u8GetWaypointIcon(U16 id) {
    NAV_GUARD();
    const WAYPOINT* w = nav_waypoint_of_id(id);
    return w ? w->u8Icon : 0;
}

void T_NAV_vCopyWaypointName(U16 id, char* pBuffer, size_t limit) {
    if (!pBuffer || limit == 0) return;
    NAV_GUARD();
    const WAYPOINT* w = nav_waypoint_of_id(id);
    pBuffer[0] = '\0';
    if (!w) return;
    size_t n = 0;
    while (n + 1 < limit && n < sizeof w->sName && w->sName[n]) {
        pBuffer[n] = w->sName[n];
        ++n;
    }
    pBuffer[n] = '\0';
}

void T_NAV_vCopyRoute(U16 index, ROUTE* pRoute) {
    if (index >= NAV_MAX_ROUTES || !pRoute) return;
    NAV_GUARD();
    *pRoute = g_nav.s_Route[index];
}

void T_NAV_vCopyTrackInfo(U16 index, char* pName, size_t limit, U16* pCount, U32* pDateTime) {
    if (index >= NAV_MAX_TRACKS) return;
    NAV_GUARD();
    const TRACK_HEADER& h = g_nav.s_TrackHeader[index];
    if (pName && limit > 0) {
        size_t n = 0;
        while (n + 1 < limit && n < sizeof h.sName && h.sName[n]) {
            pName[n] = h.sName[n];
            ++n;
        }
        pName[n] = '\0';
    }
    if (pCount) *pCount = h.u16Count;
    if (pDateTime) *pDateTime = h.u32DateTime;
}

void T_NAV_vCopyLorpathHeader(U16 index, LORPATH_HEADER* pHeader) {
    if (index >= NAV_MAX_LORPATHS || !pHeader) return;
    NAV_GUARD();
    *pHeader = g_nav.s_Lorpath[index].tHeader;
}

void T_NAV_TWR_vInitWaypointTable(S32 table) {
    if (table < 1 || table >= NAV_WAYPOINT_TABLES) return;
    NAV_GUARD();
    for (S32 i = 0; i < NAV_MAX_WAYPOINTS; ++i)
        WP_SET_KIND(nav_slot(table, i), WP_KIND_FREE);
    g_nav.s_nMaxUsedWaypointIndex[table] = 0;
    g_nav.s_nWaypointsUsed[table] = 0;
}

BOOLEAN T_NAV_bScanWaypoints(U16* pState, WAYPOINT** ppSlot, BOOLEAN bRemoteOnly) {
    if (!pState) return FALSE;
    S32 table = NAV_ID_TABLE(*pState);
    S32 slot = NAV_ID_SLOT(*pState);
    if (slot >= NAV_MAX_WAYPOINTS) {
        table = bRemoteOnly ? 1 : 0;
        slot = 0;
    } else {
        ++slot;
    }
    while (table < NAV_WAYPOINT_TABLES && slot >= g_nav.s_nMaxUsedWaypointIndex[table]) {
        ++table;
        slot = 0;
    }
    if (table >= NAV_WAYPOINT_TABLES) return FALSE;
    *pState = static_cast<U16>(table << 12 | slot);
    if (ppSlot) *ppSlot = nav_slot(table, slot);
    return TRUE;
}

BOOLEAN T_NAV_bScanRoutes(S32* pState, ROUTE** ppRoute) {
    if (!pState) return FALSE;
    ++*pState;
    if (*pState < 0 || *pState >= NAV_MAX_ROUTES) return FALSE;
    if (ppRoute) *ppRoute = &g_nav.s_Route[*pState];
    return TRUE;
}

BOOLEAN T_NAV_vRoomForWptOrGroup(BOOLEAN bLocked) {
    const bool on = !g_nav.s_bDisableShareLockSeperator;
    constexpr S32 R = 6;
    auto room = [&] {
        const S32 sep = g_nav.s_nSeperateWaypointIndex;
        S32 found;
        if (!bLocked) {
            const S32 limit = on ? sep - R : NAV_MAX_WAYPOINTS - 2;
            for (found = 0; found <= limit && found <= NAV_MAX_WAYPOINTS - 2; ++found)
                if (WP_KIND(nav_own(found)) == WP_KIND_FREE) break;
        } else {
            const S32 limit = on ? sep + R : 0;
            for (found = NAV_MAX_WAYPOINTS - 2; found >= limit && found >= 0; --found)
                if (WP_KIND(nav_own(found)) == WP_KIND_FREE) break;
        }
        return !on || (found != sep && found != sep - R && found != sep + R);
    };
    if (room()) return TRUE;
    // The add would repack before it gives up: the answer is the one after
    // that repack, or the user is told the store is full when it is not.
    T_NAV_TWR_vStatisticWaypointStore(FALSE);
    return room() ? TRUE : FALSE;
}

U32 T_NAV_u32BoatPosToWayptinFt(U16 id) {
    NAV_GUARD();
    const WAYPOINT* w = nav_waypoint_of_id(id);
    if (!w) return 0;
    S32 x = 0, y = 0;
    POINT boat{0, 0};
    if (H_DATABASE_bFetchS32(FCID("ILAT"), &y, nullptr, nullptr) &&
        H_DATABASE_bFetchS32(FCID("ILON"), &x, nullptr, nullptr))
        boat = POINT{x, y};
    double brg = 0.0, nm = 0.0;
    POSITION a{}, b{};
    if (nv_Failed(nv_RouteAngle(&boat, &w->pt, &brg)) || nv_Failed(nv_MeterToDegr(&boat, &a)) ||
        nv_Failed(nv_MeterToDegr(&w->pt, &b)) || nv_Failed(nv_CalcDistance(&a, &b, brg, &nm)))
        return 0;
    const double ft = dGenericConvert(nm, U_NAUT_MILES, U_FEET);
    return ft >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<U32>(ft);
}

// --- Recorded-path appearance -------------------------------------------------------------

BOOLEAN T_NAV_bGetLorpathVisibility(U16 index) {
    return index < NAV_MAX_LORPATHS && g_nav.s_Lorpath[index].tHeader.u32Visible ? TRUE : FALSE;
}
void T_NAV_vSetLorpathVisibility(U16 index, BOOLEAN bVisible) {
    if (index < NAV_MAX_LORPATHS) g_nav.s_Lorpath[index].tHeader.u32Visible = bVisible ? 1 : 0;
}
S32 T_NAV_nGetLorpathStyle(U16 index) {
    return index < NAV_MAX_LORPATHS && g_nav.s_Lorpath[index].tHeader.u32Style == 1 ? 1 : 0;
}
BOOLEAN T_NAV_bSetLorpathStyle(U16 index, S32 style) {
    if (index >= NAV_MAX_LORPATHS) return FALSE;
    g_nav.s_Lorpath[index].tHeader.u32Style = style ? 1 : 0;
    return TRUE;
}
S32 T_NAV_nGetLorpathColor(U16 index) {
    return index < NAV_MAX_LORPATHS ? static_cast<S32>(g_nav.s_Lorpath[index].tHeader.u32Color) : 0;
}
BOOLEAN T_NAV_bSetLorpathColor(U16 index, S32 colour) {
    if (index >= NAV_MAX_LORPATHS) return FALSE;
    g_nav.s_Lorpath[index].tHeader.u32Color = static_cast<U32>(colour);
    return TRUE;
}
void T_NAV_vRenameLorpath(U16 index, const char* sName) {
    if (index >= NAV_MAX_LORPATHS || !sName) return;
    char* dst = g_nav.s_Lorpath[index].tHeader.sName;
    size_t n = 0;
    for (; n < 12 && sName[n]; ++n)
        dst[n] = sName[n];
    for (; n < 12; ++n)
        dst[n] = '\0';
}

void T_NAV_QUILLON_vCalculateLLURPoints(LORPATH* pLorpath) {
    if (!pLorpath) return;
    LORPATH_HEADER& h = pLorpath->tHeader;
    const U32 n = h.nCount > NAV_MAX_LORPATH_POINTS ? NAV_MAX_LORPATH_POINTS : h.nCount;
    if (n == 0) {
        h.ptLowerLeft = h.ptUpperRight = POINT{0, 0};
        return;
    }
    h.ptLowerLeft = h.ptUpperRight = pLorpath->aTrackPoints[0];
    for (U32 i = 1; i < n; ++i) {
        const POINT& p = pLorpath->aTrackPoints[i];
        if (p.x < h.ptLowerLeft.x) h.ptLowerLeft.x = p.x;
        if (p.y < h.ptLowerLeft.y) h.ptLowerLeft.y = p.y;
        if (p.x > h.ptUpperRight.x) h.ptUpperRight.x = p.x;
        if (p.y > h.ptUpperRight.y) h.ptUpperRight.y = p.y;
    }
}

// --- Comparisons -----------------------------------------------------------------------

BOOLEAN T_NAV_bWaypointCompare(const WAYPOINT* a, const WAYPOINT* b) {
    if (!a || !b) return FALSE;
    return a->u8Icon == b->u8Icon && a->u16Depth == b->u16Depth &&
                   a->u32DateTime == b->u32DateTime && a->pt.x == b->pt.x && a->pt.y == b->pt.y &&
                   memcmp(a->sName, b->sName, sizeof a->sName) == 0
               ? TRUE
               : FALSE;
}

BOOLEAN T_NAV_bGroupCompare(const GROUP_HEADER_V1* a, const GROUP_HEADER_V1* b) {
    if (!a || !b) return FALSE;
    return a->u8Status == b->u8Status && a->u8Icon == b->u8Icon && a->u16Depth == b->u16Depth &&
                   a->u32DateTime == b->u32DateTime &&
                   memcmp(a->sName, b->sName, sizeof a->sName) == 0
               ? TRUE
               : FALSE;
}

BOOLEAN T_NAV_bCompareRoutes(const ROUTE* a, const ROUTE* b) {
    if (!a || !b) return FALSE;
    return RT_COUNT(a) == RT_COUNT(b) && RT_IS_LOCKED(a) == RT_IS_LOCKED(b) &&
                   a->u32DateTime == b->u32DateTime &&
                   memcmp(a->anWaypoint, b->anWaypoint, RT_POINTS(a) * sizeof(U16)) == 0 &&
                   memcmp(a->sName, b->sName, sizeof a->sName) == 0
               ? TRUE
               : FALSE;
}

BOOLEAN T_NAV_bCompareRoutes1(const ROUTE* a, const ROUTE* b) {
    if (!a || !b || RT_POINTS(a) < 1 || RT_POINTS(a) - 1 < RT_POINTS(b)) return FALSE;
    return memcmp(a->anWaypoint + 1, b->anWaypoint, RT_POINTS(b) * sizeof(U16)) == 0 &&
                   memcmp(a->sName, b->sName, sizeof a->sName) == 0
               ? TRUE
               : FALSE;
}

U16 T_NAV_u16FindRouteByPts(const ROUTE* pRoute) {
    if (!pRoute) return NAV_NO_ID;
    NAV_GUARD();
    for (S32 i = 0; i < NAV_MAX_ROUTES; ++i) {
        const ROUTE* r = &g_nav.s_Route[i];
        if (RT_COUNT(r) == RT_COUNT(pRoute) &&
            memcmp(r->anWaypoint, pRoute->anWaypoint, RT_POINTS(r) * sizeof(U16)) == 0)
            return static_cast<U16>(i);
    }
    return NAV_NO_ID;
}

BOOLEAN T_NAV_bCompareLorpaths(const LORPATH* a, const LORPATH* b) {
    if (!a || !b) return FALSE;
    const LORPATH_HEADER &ha = a->tHeader, &hb = b->tHeader;
    if (ha.nCount != hb.nCount || ha.u32DateTime != hb.u32DateTime ||
        memcmp(ha.sName, hb.sName, sizeof ha.sName) != 0 || ha.nCount > NAV_MAX_LORPATH_POINTS)
        return FALSE;
    for (U32 i = 0; i < ha.nCount; ++i)
        if (a->aTrackPoints[i].x != b->aTrackPoints[i].x ||
            a->aTrackPoints[i].y != b->aTrackPoints[i].y)
            return FALSE;
    return TRUE;
}

U16 T_NAV_u16FindLorpathTrackPoints(const LORPATH* pLorpath) {
    if (!pLorpath || pLorpath->tHeader.nCount == 0 ||
        pLorpath->tHeader.nCount > NAV_MAX_LORPATH_POINTS)
        return NAV_NO_ID;
    NAV_GUARD();
    const U16 bound = T_NAV_TWR_u16GetMaxUsedLorpath();
    for (U16 i = 0; i < bound; ++i) {
        const LORPATH* p = &g_nav.s_Lorpath[i];
        if (p->tHeader.nCount != pLorpath->tHeader.nCount) continue;
        bool same = true;
        for (U32 k = 0; k < p->tHeader.nCount && same; ++k)
            same = p->aTrackPoints[k].x == pLorpath->aTrackPoints[k].x &&
                   p->aTrackPoints[k].y == pLorpath->aTrackPoints[k].y;
        if (same) return i;
    }
    return NAV_NO_ID;
}

BOOLEAN T_NAV_bHasSameContentLinkInTargetRoute(U16 routeId, U16 waypointId) {
    if (!NAV_IS_ROUTE_ID(routeId) || !NAV_IS_OWN_WAYPOINT_ID(waypointId)) return FALSE;
    NAV_GUARD();
    const ROUTE* r = &g_nav.s_Route[NAV_ROUTE_INDEX(routeId)];
    if (RT_POINTS(r) == 0) return FALSE;
    const U16 last = r->anWaypoint[RT_POINTS(r) - 1];
    if (!NAV_IS_OWN_WAYPOINT_ID(last)) return FALSE;
    return T_NAV_bWaypointCompare(nav_own(last), nav_own(waypointId));
}
