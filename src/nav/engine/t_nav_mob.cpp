// Man overboard: the boat's position becomes a waypoint and the unit
// navigates back to it at once, ending whatever navigation ran; the linked
// unit may start and end it too.
#include "nav/engine/t_nav_internal.h"
#include "nav/engine/t_nav_items.h"

#include "autopilot/client/u_quillon.h"
#include "core/runtime/system_state.h"
#include "core/runtime/u_convert.h"
#include "graphics/icons.h"
#include "lang/nav.h"
#include "nav/maths/nv_navig.h"
#include "nav/note/t_nav_note.h"
#include "nav/engine/t_nav_manager_calls.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_store.h"
#include "navstore/store/t_nav_store_calls.h"
#include "ui/framework/t_info.h"
#include "ui/framework/t_view.h"
#include "unitlink/client/u_peerweave.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace navengine {
std::atomic<U16> s_u16MOBWaypoint{NAV_NO_ID};
} // namespace navengine

using namespace navengine;

namespace {

constexpr U8 kMobIcon = 30;

// "MOB" and, with a valid clock, month, day, hour and minute of local time.
void mob_name(char* out, size_t size) {
    U32 now = 0;
    if (!db_read_valid_u32(FCID("IDTM"), &now)) {
        snprintf(out, size, "%s", lang::MOB[nCurrentLanguage]);
        return;
    }
    S32 tz = 0;
    BOOLEAN dst = FALSE;
    DB_DATA_TYPE v;
    time_t t = static_cast<time_t>(now);
    if (H_DATABASE_bFetch(FCID("SLTZ"), &v, nullptr, nullptr)) {
        tz = v.s32Val;
        if (H_DATABASE_bFetch(FCID("SDST"), &v, nullptr, nullptr)) {
            dst = v.u32Val & 0xFF;
            t += static_cast<time_t>(tz) * 60 + (dst ? 3600 : 0);
        }
    }
    struct tm tmv;
    gmtime_r(&t, &tmv);
    snprintf(out, size, "%s%02d%02d%02d%02d", lang::MOB[nCurrentLanguage], tmv.tm_mon + 1,
             tmv.tm_mday, tmv.tm_hour, tmv.tm_min);
}

void write_mob_position(const POINT& pt) {
    POSITION pos;
    nv_MeterToDegr(&pt, &pos);
    put_float(FCID("MOBX"), static_cast<F32>(pos.lat), D_POSITION_LAT);
    put_float(FCID("MOBY"), static_cast<F32>(pos.lon), D_POSITION_LON);
}

void target_the_mob(U16 id) {
    put_u32(FCID("ITWP"), id, D_WAYPOINT);
    register_hot_everywhere(&lang::Remove_Target, MENU_REMOVE_TARGET, T_NAV_vRemoveTarget, FALSE,
                            &RemoveTarg_icon);
}

// The grid goes; otherwise the good click.
void drop_grid(void) {
    U32 grid = NAV_NO_ID;
    if (db_read_valid_u32(FCID("IGWP"), &grid) && grid != NAV_NO_ID)
        put_u32(FCID("IGWP"), NAV_NO_ID, D_WAYPOINT);
    else
        click(TRUE);
}

void end_for_mob(void) {
    s_pEndNavigationComplete = nullptr;
    T_NAV_vEndNavigationNow();
    restart_autozoom_timer();
}

void untarget(void) {
    put_u32(FCID("ITWP"), NAV_NO_ID, D_WAYPOINT);
    remove_hot_everywhere(&lang::Remove_Target);
    s_u16MOBWaypoint = NAV_NO_ID;
}

} // namespace

void T_NAV_vStartMOB(void) {
    const BOOLEAN ipne = db_flag(FCID("IPNE"));
    {
        NavDataLock lock;
        nav_manager().pfEditResetState();
        end_for_mob();
        if (ipne) U_QUILLON_vStopGoto();

        WAYPOINT w = {};
        w.u8Status = WP_KIND_MOB;
        w.u8Icon = kMobIcon;
        DB_DATA_TYPE v;
        if (H_DATABASE_bFetch(FCID("ILAT"), &v, nullptr, nullptr)) w.pt.y = v.s32Val;
        if (H_DATABASE_bFetch(FCID("ILON"), &v, nullptr, nullptr)) w.pt.x = v.s32Val;
        w.u16Depth = depth_cm();
        char name[24];
        mob_name(name, sizeof name);
        memcpy(w.sName, name, strnlen(name, sizeof w.sName));
        T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels(TRUE);
        const U16 id = T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
        T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels(FALSE);
        s_u16MOBWaypoint = id;
        if (id == NAV_NO_ID) {
            // A full table leaves nothing to steer to: say so and stay idle.
            T_NAV_vSetNavUIError(&lang::No_Waypoints);
            click(FALSE);
            return;
        }
        T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetRootGroup(), id);
        U_PEERWEAVE_u16SendStorageUpdate();
        target_the_mob(id);
        drop_grid();
        write_mob_position(w.pt);
        s_bUpdateHideStatus = TRUE;
        U_PEERWEAVE_u16SendMOBStart(id);
        T_NAV_vStartMOBNavigation();
    }
    if (!nav_manager().pfWindowExist())
        T_VIEW_vSetBackgroundLayer(CHART_VIEW_PRIORITY);
    else
        store_manager().pfRefreshDirectory();
    T_NAV_vSetNavUINote(&lang::MOB_navigation_started, nullptr, FALSE);
}

void T_NAV_vStartMOBNavigation(void) {
    U32 state = 0;
    if (db_read_valid_u32(FCID("CCST"), &state) && state == STATE_PLAYBACK) return;
    NavDataLock lock;
    const U16 id = s_u16MOBWaypoint;
    U32 now = 0;
    s_CurrentRoute.u32DateTime = db_read_valid_u32(FCID("IDTM"), &now) ? now : 0;
    POINT pt = {0, 0};
    const BOOLEAN exists = waypoint_position(id, &pt);
    set_route_count(1);
    s_CurrentRoute.anWaypoint[0] = id;
    s_nRoutePointTarget = 1;
    s_nRoutePointUsed = 0;
    polyline_append(pt);
    set_route_count(2);
    s_CurrentRoute.anWaypoint[1] = id;
    polyline_append(pt);
    put_u32(FCID("INIP"), 1);
    put_u32(FCID("IOWP"), id, D_WAYPOINT);
    if (exists) s_ptOWT = pt;
    s_u32NavStartTime = s_u32TimeOWT = s_CurrentRoute.u32DateTime;
    s_fDistTraveled = -1.0f;
    put_u32(FCID("IDWP"), id, D_WAYPOINT);
    put_float(FCID("ITRK"), 0.0f, D_HEADING);
    if (!s_bTrackEnable) {
        remove_hot_everywhere(&lang::Clear_Current_Track);
        remove_hot_everywhere(&lang::Save_Current_Track);
    }
    register_hot_full(&lang::Cancel_MOB, MENU_CANCEL_NAV, T_NAV_vCancelMOB, TRUE);
}

void T_NAV_vInitiateMOB(U16 u16MOBIndex) {
    {
        NavDataLock lock;
        end_for_mob();
        s_u16MOBWaypoint = u16MOBIndex;
        target_the_mob(u16MOBIndex);
        drop_grid();
        const WAYPOINT* w = T_NAV_pGetWaypoint(u16MOBIndex);
        if (w && WP_IS_WAYPOINT_KIND(WP_KIND(w))) {
            const POINT pt = w->pt;
            const U32 when = w->u32DateTime;
            write_mob_position(pt);
            T_NAV_vStartMOBNavigation();
            // The elapsed time counts from the linked unit's event.
            if (when < s_u32TimeOWT) {
                s_u32TimeOWT = s_u32NavStartTime = when;
                s_fDistTraveled = -1.0f;
            }
        } else {
            T_NAV_vStartMOBNavigation();
        }
    }
    T_VIEW_vSetBackgroundLayer(CHART_VIEW_PRIORITY);
    T_NAV_vSetNavUINote(&lang::MOB_navigation_started, nullptr, FALSE);
}

void T_NAV_vStopMOB(void) {
    NavDataLock lock;
    end_for_mob();
    untarget();
}

void T_NAV_vCancelMOB(void) {
    const BOOLEAN ipne = db_flag(FCID("IPNE"));
    const U32 inip = db_valid_u32(FCID("INIP"), 0);
    put_u32(FCID("INIP"), 0);
    if (inip != 0 || ipne) remove_hot_full(&lang::Cancel_MOB);
    {
        NavDataLock lock;
        end_for_mob();
        untarget();
    }
    click(TRUE);
    U_PEERWEAVE_u16SendMOBCancel();
}

BOOLEAN T_NAV_bIsMOBInProgress(void) {
    return s_u16MOBWaypoint != NAV_NO_ID;
}

U16 T_NAV_u16GetMOBWaypoint(void) {
    return s_u16MOBWaypoint;
}
