// Arrival and the end of navigation: the next leg when a route point is
// reached, and every way navigation ends (at once, after the save question,
// cancelled, on the link's or the autopilot's request, with its stored
// route deleted), with the temporary waypoints and hot items it leaves.
#include "nav/engine/t_nav_internal.h"

#include "autopilot/client/u_quillon.h"
#include "core/runtime/system_state.h"
#include "core/runtime/u_convert.h"
#include "lang/nav.h"
#include "nav/maths/nv_navig.h"
#include "nav/engine/t_nav_alarm.h"
#include "nav/engine/t_nav_items.h"
#include "navstore/store/t_nav_store.h"
#include "ui/client/u_menu.h"
#include "unitlink/client/u_peerweave.h"

#include <cstring>

namespace navengine {
void (*s_pEndNavigationComplete)(void) = nullptr;
} // namespace navengine

using namespace navengine;

namespace {

void write_leg_track(U32 inip) {
    POINT from, to;
    if (inip == 0 || inip >= RT_POINTS(&s_CurrentRoute)) return;
    if (!waypoint_position(s_CurrentRoute.anWaypoint[inip - 1], &from) ||
        !waypoint_position(s_CurrentRoute.anWaypoint[inip], &to))
        return;
    double b = 0;
    nv_RouteAngle(&from, &to, &b);
    put_float(FCID("ITRK"), static_cast<F32>(b), D_HEADING);
}

// The save question rule shared by every end variant.
void end_with_question(BOOLEAN bQuestion, NAV_COMPLETE_FP pComplete) {
    s_pEndNavigationComplete = pComplete;
    U32 state = 0;
    if (bQuestion && RT_COUNT(&s_CurrentRoute) >= 3 && db_read_valid_u32(FCID("CCST"), &state) &&
        state != STATE_POINT_OF_SALE)
        T_NAV_CONF_vSetup(&lang::Save_Current_Route, T_NAV_vSaveRouteAndEndNavigation,
                          T_NAV_vEndNavigationOnly);
    else
        T_NAV_vEndNavigationNow();
}

void delete_start_waypoint(void) {
    if (s_s16RouteStartWPIndex >= 0)
        T_NAV_bDeleteTemporaryWaypoint(static_cast<U16>(s_s16RouteStartWPIndex));
    s_s16RouteStartWPIndex = -1;
}

} // namespace

void T_NAV_vOnArrival(NAV_COMPLETE_FP pComplete) {
    NavDataLock lock;
    U32 inip = 0;
    const BOOLEAN bInip = db_read_valid_u32(FCID("INIP"), &inip);
    const U32 n = RT_POINTS(&s_CurrentRoute);
    if (bInip && inip != 0 && inip + 1 < n) {
        ++inip;
        ++s_nRoutePointTarget;
        put_u32(FCID("INIP"), inip);
        put_u32(FCID("IOWP"), s_CurrentRoute.anWaypoint[inip - 1], D_WAYPOINT);
        boat_position(&s_ptOWT);
        s_u32TimeOWT = db_valid_u32(FCID("IDTM"), 0);
        put_u32(FCID("IDWP"), s_CurrentRoute.anWaypoint[inip], D_WAYPOINT);
        write_leg_track(inip);
        if (pComplete) pComplete();
        put_bool(FCID("IARO"), FALSE);
    } else if (db_flag(FCID("IPNO"))) {
        // The autopilot decides what follows the last point.
        if (bInip && inip != 0) write_leg_track(inip);
    } else {
        end_with_question(TRUE, pComplete);
        restart_autozoom_timer();
    }
    s_bStartedRouteInMiddle = FALSE;
    s_bRecalculate = FALSE;
}

void T_NAV_vEndNavigationNow(void) {
    T_NAV_CONF_vRemoveAllMatching(&lang::Save_Current_Route);
    const BOOLEAN ipne = db_flag(FCID("IPNE"));
    const U32 inip = db_valid_u32(FCID("INIP"), 0);
    put_u32(FCID("INIP"), 0);
    put_s32(FCID("CCRT"), -1);
    // A route still shown counts as navigation even when INIP was cleared
    // first (the autopilot's route end does, and its link may be gone by
    // then): its hot items and temporary points go with it.
    BOOLEAN shown = FALSE;
    {
        NavDataLock lock;
        shown = RT_COUNT(&s_CurrentRoute) != 0;
    }

    if (inip != 0 || shown || ipne) {
        if ((inip != 0 || shown) && !ipne) remove_hot_full(&lang::Cancel_Navigation);
        remove_hot_full(&lang::Reset_XTE);
        if (s_u16MOBWaypoint == NAV_NO_ID) {
            remove_hot_everywhere(&lang::Skip_Next_Waypoint);
            remove_hot_everywhere(&lang::Save_Current_Route);
        }
        if (s_bTrackEnable) register_track_hot_everywhere();
        const U16 cursor = static_cast<U16>(db_valid_u32(FCID("ICWP"), NAV_NO_ID));
        const U16 target = static_cast<U16>(db_valid_u32(FCID("ITWP"), NAV_NO_ID));
        const U16 grid = static_cast<U16>(db_valid_u32(FCID("IGWP"), NAV_NO_ID));
        NavDataLock lock;
        const U32 n = RT_POINTS(&s_CurrentRoute);
        for (U32 k = 0; k < n; ++k) {
            const U16 id = s_CurrentRoute.anWaypoint[k];
            if (id == NAV_NO_ID || !T_NAV_bDeleteTemporaryWaypoint(id)) continue;
            if (id == cursor) T_NAV_vUpdateCursorWaypoint(NAV_NO_ID);
            if (id == target) {
                put_u32(FCID("ITWP"), NAV_NO_ID, D_WAYPOINT);
                remove_hot_everywhere(&lang::Remove_Target);
            }
            if (id == grid) {
                put_u32(FCID("IGWP"), NAV_NO_ID, D_WAYPOINT);
                remove_hot_everywhere(&lang::Remove_Grid);
            }
        }
    }
    NavDataLock lock;
    set_route_count(0);
    s_nRoutePointUsed = 0;
    s_nRoutePointTarget = 1;
    memset(s_CurrentRoute.sName, 0, sizeof s_CurrentRoute.sName);
    s_CurrentRoute.u32DateTime = 0;
    if (s_pEndNavigationComplete) {
        NAV_COMPLETE_FP fn = s_pEndNavigationComplete;
        fn();
        s_bInitialTravelBackwards = FALSE;
        s_bShortenedRoute = FALSE;
        s_s32MiddleWPIndex = -1;
        delete_start_waypoint();
    }
    memset(&s_CurrentRoute, 0, sizeof s_CurrentRoute);
    s_CurrentRoute.u32Word = RT_NOT_SHARED;
    s_pCurrentRoute = nullptr;
    s_bCurrentRouteIsInReverse = FALSE;
    T_NAV_vUnregister_Current_Traveling_Route_Menu();
    put_bool(FCID("CCNC"), FALSE);
    if (s_s16UnifiedRouteSave != NAV_NO_ID) {
        if (s_bUnifiedTempRoute) {
            ROUTE copy;
            T_NAV_vCopyRoute(s_s16UnifiedRouteSave, &copy);
            for (U32 i = 0; i < RT_POINTS(&copy); ++i)
                T_NAV_bDeleteTemporaryWaypoint(copy.anWaypoint[i]);
            T_NAV_bDeleteRoute(s_s16UnifiedRouteSave, TRUE);
        }
        s_s16UnifiedRouteSave = NAV_NO_ID;
    }
}

void T_NAV_vStopNavigating(BOOLEAN bStopNavConfirm, NAV_COMPLETE_FP pComplete) {
    end_with_question(bStopNavConfirm, pComplete);
    restart_autozoom_timer();
}

void T_NAV_vSaveChangedRouteAndEndNav(BOOLEAN bConfirm, NAV_COMPLETE_FP pComplete, U16 u16SaveIndex,
                                      BOOLEAN bTempRoute) {
    s_bUnifiedTempRoute = bTempRoute;
    s_s16UnifiedRouteSave = u16SaveIndex;
    end_with_question(bConfirm && s_bCurrentRouteHasChanged, pComplete);
    restart_autozoom_timer();
}

void T_NAV_vEndNavigation(BOOLEAN bEndNavConfirm, NAV_COMPLETE_FP pComplete) {
    end_with_question(bEndNavConfirm, pComplete);
    restart_autozoom_timer();
    U_PEERWEAVE_u16SendStopNavigation();
}

void T_NAV_vCancelNavigation(void) {
    end_with_question(TRUE, nullptr);
    restart_autozoom_timer();
    U_PEERWEAVE_u16SendStopNavigation();
    s_bInitialTravelBackwards = FALSE;
    s_bRecalculate = FALSE;
    s_bShortenedRoute = FALSE;
    s_s32MiddleWPIndex = -1;
    delete_start_waypoint();
    click(TRUE);
}

void T_NAV_vEndNavigationOnly(void) {
    if (db_flag(FCID("IPNE"))) U_QUILLON_vSendCommandOneParam(QL_CMD_CLR_ROUTE_CONFIRM, 0);
    T_NAV_vEndNavigationNow();
    click(TRUE);
}

void T_NAV_vSaveRouteAndEndNavigation(void) {
    if (db_flag(FCID("IPNE"))) U_QUILLON_vSendCommandOneParam(QL_CMD_CLR_ROUTE_CONFIRM, 0x80000);
    T_NAV_vSaveCurrentRoute();
    T_NAV_vEndNavigationNow();
    click(TRUE);
}

void T_NAV_vDeleteRouteMenuInZipmenuMenu(const ROUTE* pRoute) {
    if (!pRoute) return;
    NavDataLock lock;
    if (T_NAV_bCompareRoutes1(pRoute, &s_CurrentRoute) == 1) T_NAV_vEndNavigationNow();
}
