// Changes of the current route that the autopilot link and the unit link
// make from their own tasks: a new point list, an edited stored route, a
// reversal, the next point reached under the autopilot, a new go-to
// destination, the peer's edited copy, and the remaining route sent back.
// Each is one short change under RES_NAV_DATA.
#include "nav/engine/t_nav_internal.h"

#include "core/runtime/h_memory.h"
#include "nav/maths/nv_navig.h"
#include "navstore/store/t_nav_store.h"
#include "unitlink/client/u_peerweave.h"

#include <cstring>

using namespace navengine;

namespace {

BOOLEAN navigating(U32* inip) {
    return db_read_valid_u32(FCID("INIP"), inip) && *inip != 0;
}

// Copies at most a route's worth of ids into the current route and sets its
// count (flag bits kept); the count never names more ids than were copied.
void take_ids(const U16* ids, U32 count) {
    if (count > NAV_MAX_ROUTE_POINTS) count = NAV_MAX_ROUTE_POINTS;
    memcpy(s_CurrentRoute.anWaypoint, ids, count * sizeof(U16));
    set_route_count(count);
}

void append_position(U16 id) {
    POINT p;
    if (waypoint_position(id, &p)) polyline_append(p);
}

// A target index the route holds, else FALSE (and nothing is changed).
BOOLEAN target_in_route(U32 target, U32 count) {
    const U32 n = count > NAV_MAX_ROUTE_POINTS ? NAV_MAX_ROUTE_POINTS : count;
    return target >= 1 && target < n;
}

void set_target(U32 target) {
    put_u32(FCID("INIP"), target);
    put_u32(FCID("IDWP"), s_CurrentRoute.anWaypoint[target], D_WAYPOINT);
    recalculate_leg();
}

} // namespace

BOOLEAN T_NAV_bReLoadCurrentRoute(U16* pNewIndexArray, U16 NewIndex, U32 nNewCnt) {
    U32 inip = 0;
    if (!pNewIndexArray || !navigating(&inip) || !target_in_route(NewIndex, nNewCnt + 1)) {
        H_MEMORY_vFree(pNewIndexArray);
        return FALSE;
    }
    NavDataLock lock;
    s_nRoutePointTarget = 1;
    s_nRoutePointUsed = 1;
    const U32 total = nNewCnt + 1 > NAV_MAX_ROUTE_POINTS ? NAV_MAX_ROUTE_POINTS : nNewCnt + 1;
    for (U32 i = 1; i < total; ++i)
        append_position(pNewIndexArray[i]);
    s_nRoutePointTarget = NewIndex;
    take_ids(pNewIndexArray, total);
    set_target(NewIndex);
    H_MEMORY_vFree(pNewIndexArray);
    return TRUE;
}

BOOLEAN T_NAV_bUpdateCurrentRoute(const ROUTE* pUpdatedRoute, U16 NewIndex, BOOLEAN bReversed) {
    U32 inip = 0;
    if (!pUpdatedRoute || !navigating(&inip)) return FALSE;
    s_nRoutePointTarget = 1;
    s_nRoutePointUsed = 0;
    const U32 n = RT_POINTS(pUpdatedRoute);
    U16 list[NAV_MAX_ROUTE_POINTS + 1];
    NavDataLock lock;
    list[0] = s_CurrentRoute.anWaypoint[0];
    s_nRoutePointUsed = 1;
    // At most 49 points of the updated route fit behind the origin.
    const U32 take = n > NAV_MAX_ROUTE_POINTS - 1 ? NAV_MAX_ROUTE_POINTS - 1 : n;
    U32 target = 0;
    if (bReversed) {
        for (U32 k = 1; k <= take; ++k) {
            const U32 src = n - k;
            list[k] = pUpdatedRoute->anWaypoint[src];
            append_position(list[k]);
            if (src == NewIndex) target = k;
        }
    } else {
        for (U32 i = 0; i < take; ++i) {
            list[i + 1] = pUpdatedRoute->anWaypoint[i];
            append_position(list[i + 1]);
        }
        target = NewIndex;
    }
    if (!target_in_route(target, take + 1)) return FALSE;
    s_nRoutePointTarget = static_cast<S32>(target);
    s_bCurrentRouteIsInReverse = bReversed;
    take_ids(list, take + 1);
    set_target(target);
    s_bCurrentRouteHasChanged = TRUE;
    return TRUE;
}

BOOLEAN T_NAV_bReverseCurrentRoute(void) {
    U32 inip = 0;
    if (!navigating(&inip)) return FALSE;
    if (inip == 1) {
        T_NAV_vStopNavigating(TRUE, nullptr);
        s_bRecalculate = FALSE;
        return FALSE;
    }
    NavDataLock lock;
    const U32 n = RT_POINTS(&s_CurrentRoute);
    if (inip >= n) return FALSE;
    U16 list[NAV_MAX_ROUTE_POINTS];
    list[0] = s_CurrentRoute.anWaypoint[0];
    for (U32 k = 1; k < n; ++k)
        list[k] = s_CurrentRoute.anWaypoint[n - k];
    POINT boat;
    const U16 origin = s_CurrentRoute.anWaypoint[0];
    if (const WAYPOINT* w = T_NAV_pGetWaypoint(origin); w && boat_position(&boat)) {
        WAYPOINT moved = *w;
        moved.pt = boat;
        T_NAV_vSaveWaypoint(origin, &moved, TRUE, FALSE);
    }
    take_ids(list, n);
    s_bCurrentRouteIsInReverse = !s_bCurrentRouteIsInReverse;
    const U32 target = (n - inip) + 1;
    if (target < n) set_target(target);
    polyline_advance_target();
    return TRUE;
}

void T_NAV_vUnifiedNextRouteWaypoint(U16 u16RteNdx) {
    U32 inip = 0;
    if (!navigating(&inip)) return;
    NavDataLock lock;
    const U32 n = RT_POINTS(&s_CurrentRoute);
    if (inip + 1 == n) {
        POINT boat = {0, 0};
        DB_DATA_TYPE v;
        if (H_DATABASE_bFetch(FCID("ILAT"), &v, nullptr, nullptr)) boat.y = v.s32Val;
        if (H_DATABASE_bFetch(FCID("ILON"), &v, nullptr, nullptr)) boat.x = v.s32Val;
        const ROUTE* stored = u16RteNdx < NAV_MAX_ROUTES ? T_NAV_pGetRoute(u16RteNdx) : nullptr;
        if (!stored) return;
        const ROUTE copy = *stored;
        if (s_bCurrentRouteIsInReverse)
            T_NAV_vTravelRoute(&copy, u16RteNdx, 2, FALSE, &boat);
        else
            T_NAV_vTravelRoute(&copy, u16RteNdx, static_cast<U16>(RT_POINTS(&copy) - 1), TRUE,
                               &boat);
        return;
    }
    if (inip >= n) return;
    memmove(&s_CurrentRoute.anWaypoint[inip], &s_CurrentRoute.anWaypoint[inip + 1],
            (n - inip - 1) * sizeof(U16));
    set_route_count(n - 1);
    put_u32(FCID("IDWP"), s_CurrentRoute.anWaypoint[inip], D_WAYPOINT);
    recalculate_leg();
    polyline_advance_target();
}

BOOLEAN T_NAV_bUpdateCurrentGoToWayPt(const WAYPOINT* pWaypt, U16 WayptIndex) {
    U32 inip = 0;
    if (!pWaypt || !db_read_valid_u32(FCID("INIP"), &inip) || inip != 1) return FALSE;
    NavDataLock lock;
    if (RT_POINTS(&s_CurrentRoute) < 2) return FALSE;
    s_CurrentRoute.anWaypoint[1] = WayptIndex;
    s_ptRoutePoint[1] = pWaypt->pt;
    POINT origin;
    if (waypoint_position(s_CurrentRoute.anWaypoint[0], &origin)) {
        double b = 0;
        nv_RouteAngle(&origin, &pWaypt->pt, &b);
        put_float(FCID("ITRK"), static_cast<F32>(b), D_HEADING);
    }
    return TRUE;
}

void T_NAV_vUpdateCurrentRoute(const ROUTE* pRoute) {
    if (!pRoute) return;
    NavDataLock lock;
    const U32 n = RT_POINTS(&s_CurrentRoute);
    if (n != RT_POINTS(pRoute) + 1 || n == 0) return;
    s_CurrentRoute.u32DateTime = pRoute->u32DateTime;
    for (U32 i = 1; i < n; ++i) {
        T_NAV_bClearTemporaryWaypoint(s_CurrentRoute.anWaypoint[i]);
        s_CurrentRoute.anWaypoint[i] = pRoute->anWaypoint[i - 1];
    }
}

void T_NAV_vSendRemainingCurrentRoute(void) {
    NavDataLock lock;
    U32 inip = 0;
    if (!navigating(&inip)) return;
    const U32 n = RT_POINTS(&s_CurrentRoute);
    if (inip >= n) return;
    ROUTE r = s_CurrentRoute;
    RT_SET_COUNT(&r, n - inip);
    for (U32 k = 0; k < n - inip; ++k)
        r.anWaypoint[k] = s_bCurrentRouteIsInReverse ? s_CurrentRoute.anWaypoint[n - 1 - k]
                                                     : s_CurrentRoute.anWaypoint[inip + k];
    U_PEERWEAVE_u16SendCurrentRoute(&r, s_bCurrentRouteIsInReverse);
}
