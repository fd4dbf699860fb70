// Route travel: a stored route becomes the current route point by point
// (the boat as origin), forward or in reverse, from its start or from a
// chosen point, and back towards the start when the user reverses.
#include "nav/engine/t_nav_internal.h"

#include "autopilot/client/u_quillon.h"
#include "lang/nav.h"
#include "nav/note/t_nav_note.h"
#include "nav/engine/t_nav_items.h"
#include "navstore/store/t_nav_store.h"
#include "unitlink/client/u_peerweave.h"

#include <cstdio>
#include <cstring>

namespace navengine {
BOOLEAN s_bStartedRouteInMiddle = FALSE;
S32 s_s32MiddleWPIndex = -1;
BOOLEAN s_bInitialTravelBackwards = FALSE;
S16 s_s16RouteWPCount = 0;
BOOLEAN s_bReverse = FALSE;
BOOLEAN s_bShortenedRoute = FALSE;
} // namespace navengine

using namespace navengine;

namespace {

void end_before_build(void) {
    s_pEndNavigationComplete = nullptr;
    T_NAV_vEndNavigationNow();
    restart_autozoom_timer();
    T_NAV_vUnregister_Current_Traveling_Route_Menu();
}

void note_travel(const char* name, BOOLEAN bReverse) {
    char text[sizeof(ROUTE::sName) + 1] = {};
    memcpy(text, name, sizeof(ROUTE::sName));
    T_NAV_vSetNavUINote(bReverse ? &lang::Traveling_Route_In_Reverse : &lang::Traveling_Route, text,
                        FALSE);
}

FOURCHARID slot_key(U32 slot) {
    char key[8];
    snprintf(key, sizeof key, "%s%u", "IRT", static_cast<unsigned>(slot % 10));
    return MAKE_FOURCHARID(key[0], key[1], key[2], key[3]);
}

void travel_slot(U32 slot, BOOLEAN bReverse) {
    const FOURCHARID key = slot_key(slot);
    S32 route = -1;
    if (!db_read_valid_s32(key, &route)) return;
    NAV_LOG("(%c%c%c%c) travel route %d %s", 'I', 'R', 'T', static_cast<char>('0' + slot),
            static_cast<int>(route), bReverse ? "reverse" : "forward");
    if (route < 0) return;
    T_NAV_vTravelSavedRoute(static_cast<U32>(route), 0, bReverse);
    U_PEERWEAVE_u16SendTravelRoute(static_cast<U16>(route), bReverse);
}

} // namespace

void T_NAV_vTravelSavedRoute(U32 nIndex, U32 u32StartAt, BOOLEAN bReverse) {
    end_before_build();
    NavDataLock lock;
    const ROUTE* r = nIndex < NAV_MAX_ROUTES ? T_NAV_pGetRoute(static_cast<U16>(nIndex)) : nullptr;
    if (!r || RT_IS_FREE(r)) {
        click(FALSE);
        return;
    }
    if (db_flag(FCID("IPNE"))) {
        if (RT_COUNT(r) == 0) {
            click(FALSE);
            return;
        }
        U_QUILLON_vFollowRouteFromPt(nIndex, u32StartAt, bReverse);
        put_s32(FCID("CCRT"), static_cast<S32>(nIndex));
        click(TRUE);
        return;
    }
    if (!T_NAV_vTravelMemoryRoute(r, u32StartAt, bReverse)) {
        put_s32(FCID("CCRT"), static_cast<S32>(nIndex));
        click(TRUE);
    } else {
        click(FALSE);
    }
}

void T_NAV_vTravelSelectedRoute(U32 nIndex, U32 u32StartAt, BOOLEAN bReverse) {
    T_NAV_vTravelSavedRoute(nIndex, u32StartAt, bReverse);
    U_PEERWEAVE_u16SendTravelRoute(static_cast<U16>(nIndex), bReverse);
}

BOOLEAN T_NAV_vTravelMemoryRoute(const ROUTE* pRoute, U32 u32StartAt, BOOLEAN bReverse) {
    NAV_LOG("start from waypoint %u in list, s_s32MiddleWPIndex = %d, s_bReverse = %d, "
            "bReverse = %d, initial travel backwards = %d",
            static_cast<unsigned>(u32StartAt), static_cast<int>(s_s32MiddleWPIndex), s_bReverse,
            bReverse, s_bInitialTravelBackwards);
    // The stored route may be the one the end of navigation deletes: copy it.
    ROUTE route = {};
    if (pRoute) route = *pRoute;
    end_before_build();
    if (s_bShortenedRoute && !s_bInitialTravelBackwards) {
        NAV_LOG("shortened route, increment start");
        ++u32StartAt;
        s_bShortenedRoute = FALSE;
    }
    const U32 n = RT_POINTS(&route);
    if (!pRoute || n == 0) {
        s_bReverse = FALSE;
        s_bCurrentRouteHasChanged = FALSE;
        return TRUE;
    }
    s_CurrentRoute = route;
    set_route_count(0);
    s_s16UnifiedRouteSave = NAV_NO_ID;
    s_bCurrentRouteIsInReverse = bReverse;
    s_nRoutePointTarget = 1;
    s_nRoutePointUsed = 0;
    s_pCurrentRoute = pRoute;

    BOOLEAN failed = FALSE;
    auto enter = [&](U16 id) {
        if (failed) return;
        NAV_LOG("add WP %d to route", static_cast<int>(id));
        if (!T_NAV_bWaypointToCurrentRoute(id)) failed = TRUE;
    };
    const S32 middle = s_s32MiddleWPIndex;
    if (!bReverse) {
        if (middle >= 0 && s_bReverse && s_bInitialTravelBackwards) {
            for (S32 i = 0; i <= middle && i < static_cast<S32>(n); ++i)
                enter(route.anWaypoint[i]);
            enter(static_cast<U16>(s_s16RouteStartWPIndex));
        } else {
            for (U32 i = 0; i < n; ++i)
                enter(route.anWaypoint[i]);
        }
    } else {
        if (middle != -1 && s_bReverse && !s_bInitialTravelBackwards) {
            for (S32 i = static_cast<S32>(n) - 1; i >= middle && i >= 0; --i)
                enter(route.anWaypoint[i]);
            enter(static_cast<U16>(s_s16RouteStartWPIndex));
        } else {
            for (S32 i = static_cast<S32>(n) - 1; i >= 0; --i)
                enter(route.anWaypoint[i]);
        }
    }
    note_travel(route.sName, bReverse);
    if (u32StartAt != 0) {
        if (static_cast<S32>(RT_COUNT(&s_CurrentRoute)) < s_s16RouteWPCount) {
            NAV_LOG("shortened route = TRUE");
            s_bShortenedRoute = TRUE;
        }
        const U32 target = bReverse ? n - u32StartAt : u32StartAt + 1;
        // A build that stopped early has no point there: the target stays on
        // the first point rather than name a stale entry of the list.
        if (target >= 1 && target < RT_POINTS(&s_CurrentRoute)) {
            s_nRoutePointTarget = static_cast<S32>(target);
            NAV_LOG("start at %u, count = %u, point to target = %u, actual WP in route = %d",
                    static_cast<unsigned>(u32StartAt), static_cast<unsigned>(n),
                    static_cast<unsigned>(target), s_CurrentRoute.anWaypoint[target]);
            put_u32(FCID("INIP"), target);
            put_u32(FCID("IDWP"), s_CurrentRoute.anWaypoint[target], D_WAYPOINT);
            recalculate_leg();
        } else {
            failed = TRUE;
        }
    }
    s_bReverse = FALSE;
    s_bCurrentRouteHasChanged = FALSE;
    return failed;
}

void T_NAV_vTravelRoute(const ROUTE* pRoute, U16 u16RouteNdx, U16 u16StartNdx, BOOLEAN bReverse,
                        const POINT* ptStart) {
    if (!pRoute) return;
    const ROUTE route = *pRoute;
    s_pEndNavigationComplete = nullptr;
    T_NAV_vEndNavigationNow();
    restart_autozoom_timer();
    s_CurrentRoute = route;
    set_route_count(0);
    s_bCurrentRouteIsInReverse = bReverse;
    s_s16UnifiedRouteSave = NAV_NO_ID;
    if (u16RouteNdx == NAV_NO_ID) {
        s_pCurrentRoute = nullptr;
    } else {
        s_pCurrentRoute = T_NAV_pGetRoute(u16RouteNdx);
        put_s32(FCID("CCRT"), u16RouteNdx);
    }
    s_nRoutePointUsed = 0;
    s_nRoutePointTarget = 1;
    const BOOLEAN useStart = ptStart && ptStart->x != 0 && ptStart->y != 0;
    const S32 n = static_cast<S32>(RT_POINTS(&route));
    S32 first, last, step;
    if (!bReverse) {
        first = u16StartNdx == 0 ? 0 : u16StartNdx - 1;
        last = n - 1;
        step = 1;
    } else {
        first = u16StartNdx <= 1 ? n - 1 : u16StartNdx - 1;
        last = 0;
        step = -1;
    }
    if (first >= n) first = n - 1;
    for (S32 i = first; n > 0 && (step > 0 ? i <= last : i >= last); i += step) {
        const U16 id = route.anWaypoint[i];
        const BOOLEAN ok = (i == first && useStart) ? T_NAV_bStartRouteWithWayptOrigin(id, ptStart)
                                                    : T_NAV_bWaypointToCurrentRoute(id);
        if (!ok) break;
    }
    note_travel(route.sName, bReverse);
    s_bCurrentRouteHasChanged = FALSE;
}

void T_NAV_vTravelForward(void) {
    S32 route = -1;
    if (!db_read_valid_s32(FCID("CLRT"), &route) || route < 0) return;
    T_NAV_vTravelSavedRoute(static_cast<U32>(route), 0, FALSE);
    U_PEERWEAVE_u16SendTravelRoute(static_cast<U16>(route), FALSE);
}

void T_NAV_vTravelReverse(void) {
    S32 route = -1;
    if (!db_read_valid_s32(FCID("CLRT"), &route) || route < 0) return;
    T_NAV_vTravelSavedRoute(static_cast<U32>(route), 0, TRUE);
    U_PEERWEAVE_u16SendTravelRoute(static_cast<U16>(route), TRUE);
}

void T_NAV_vDeleteLastSavedRoute(void) {
    S32 route = -1;
    if (!db_read_valid_s32(FCID("CLRT"), &route)) return;
    NAV_LOG("index last route saved = %d", static_cast<int>(route));
    if (route >= 0) T_NAV_bDeleteRoute(static_cast<U16>(route), FALSE);
}

void T_NAV_vTravelCursoredRouteFromPoint(U32 u32Index, BOOLEAN bReverse) {
    const U16 cursor = static_cast<U16>(db_valid_u32(FCID("ICWP"), NAV_NO_ID));
    S32 route = -1;
    if (!db_read_valid_s32(slot_key(u32Index), &route)) return;
    NAV_LOG("(%c%c%c%c) travel route %d (partial) %s", 'I', 'R', 'T',
            static_cast<char>('0' + u32Index % 10), static_cast<int>(route),
            bReverse ? "reverse" : "forward");
    if (route < 0 || route >= NAV_MAX_ROUTES) return;
    ROUTE r;
    {
        NavDataLock lock;
        const ROUTE* p = T_NAV_pGetRoute(static_cast<U16>(route));
        if (!p || RT_POINTS(p) == 0) return;
        r = *p;
    }
    const U32 n = RT_POINTS(&r);
    U32 k = 0;
    while (k < n && r.anWaypoint[k] != cursor)
        ++k;
    if (k == n) return;
    NAV_LOG("cursored waypoint is %u of %u", static_cast<unsigned>(k + 1),
            static_cast<unsigned>(n));
    s_bStartedRouteInMiddle = TRUE;
    s_s16RouteWPCount = static_cast<S16>(n + 1);
    if (bReverse) s_bInitialTravelBackwards = TRUE;
    s_s32MiddleWPIndex = static_cast<S32>(k);
    T_NAV_vTravelSavedRoute(static_cast<U32>(route), k, bReverse);
    U_PEERWEAVE_u16SendTravelRoute(static_cast<U16>(route), bReverse);
}

void T_NAV_vReverseRoute(void) {
    if (db_flag(FCID("IPNE"))) {
        U_QUILLON_vReverseRoute();
        return;
    }
    S32 ccrt = -1;
    if (!db_read_valid_s32(FCID("CCRT"), &ccrt) || ccrt < 0) return;
    const U32 inip = db_valid_u32(FCID("INIP"), 0);
    WAYPOINT start = s_RouteStartWaypoint;
    s_s16RouteStartWPIndex = static_cast<S16>(T_NAV_nAddWaypoint(&start, FALSE));
    s_bReverse = TRUE;
    NAV_LOG("current stop = %u, start WP index = %d, WP name = %.12s", static_cast<unsigned>(inip),
            static_cast<int>(s_s16RouteStartWPIndex), s_RouteStartWaypoint.sName);
    if (inip < 2) {
        T_NAV_vEndNavigation(FALSE, nullptr);
        s_bRecalculate = FALSE;
        return;
    }
    const U32 n = RT_POINTS(&s_CurrentRoute);
    NAV_LOG("currently going reverse, forward to wp index = %u, total WP = %u",
            static_cast<unsigned>(inip), static_cast<unsigned>(n));
    if (!s_bCurrentRouteIsInReverse) {
        T_NAV_vTravelSavedRoute(static_cast<U32>(ccrt), inip - 2, TRUE);
        U_PEERWEAVE_u16SendTravelRoute(static_cast<U16>(ccrt), TRUE);
    } else {
        T_NAV_vTravelSavedRoute(static_cast<U32>(ccrt), n - inip, FALSE);
        U_PEERWEAVE_u16SendTravelRoute(static_cast<U16>(ccrt), FALSE);
    }
}

#define KORVID_ROUTE_SLOT(N)                                                                       \
    void T_NAV_vForwardFromPoint##N(void) {                                                        \
        T_NAV_vTravelCursoredRouteFromPoint(N, FALSE);                                             \
    }                                                                                              \
    void T_NAV_vReverseFromPoint##N(void) {                                                        \
        T_NAV_vTravelCursoredRouteFromPoint(N, TRUE);                                              \
    }                                                                                              \
    void T_NAV_vTravelForwardRoute##N(void) {                                                      \
        travel_slot(N, FALSE);                                                                     \
    }                                                                                              \
    void T_NAV_vTravelReverseRoute##N(void) {                                                      \
        travel_slot(N, TRUE);                                                                      \
    }
KORVID_ROUTE_SLOT(0)
KORVID_ROUTE_SLOT(1)
KORVID_ROUTE_SLOT(2)
KORVID_ROUTE_SLOT(3)
KORVID_ROUTE_SLOT(4)
