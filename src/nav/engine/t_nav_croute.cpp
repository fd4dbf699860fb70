// The current route: every kind of navigation is one ROUTE whose point 0 is
// the origin and whose further points are the destinations, with INIP naming
// the present target. Built from a waypoint and an origin, appended to,
// pruned of deleted waypoints, skipped along and saved as a stored route.
#include "nav/engine/t_nav_internal.h"

#include "autopilot/client/u_quillon.h"
#include "core/runtime/system_state.h"
#include "core/runtime/u_convert.h"
#include "lang/nav.h"
#include "nav/maths/nv_navig.h"
#include "nav/note/t_nav_note.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_store.h"
#include "ui/client/u_menu.h"
#include "unitlink/client/u_peerweave.h"
#include "wpmanager/names/t_nav_group_names.h"

#include <cmath>
#include <cstring>

namespace navengine {

ROUTE s_CurrentRoute = {RT_NOT_SHARED, 0, {}, {}};
const ROUTE* s_pCurrentRoute = nullptr;
BOOLEAN s_bCurrentRouteHasChanged = FALSE;
BOOLEAN s_bCurrentRouteIsInReverse = FALSE;
U16 s_s16UnifiedRouteSave = NAV_NO_ID;
BOOLEAN s_bUnifiedTempRoute = FALSE;
POINT s_ptRoutePoint[NAV_MAX_ROUTE_POINTS];
S32 s_nRoutePointUsed = 0;
S32 s_nRoutePointTarget = 1;
BOOLEAN s_bRecalculate = FALSE;
POINT s_ptRecalculateOrigin = {0, 0};
POINT s_ptOWT = {0, 0};
U32 s_u32TimeOWT = 0;
U32 s_u32NavStartTime = 0;
F32 s_fDistTraveled = -1.0f;
WAYPOINT s_RouteStartWaypoint = {};
S16 s_s16RouteStartWPIndex = -1;

void set_route_count(U32 n) {
    RT_SET_COUNT(&s_CurrentRoute, n);
}

void polyline_append(const POINT& p) {
    if (s_nRoutePointUsed >= NAV_MAX_ROUTE_POINTS) return;
    s_ptRoutePoint[s_nRoutePointUsed++] = p;
}

void polyline_advance_target(void) {
    if (s_nRoutePointTarget >= NAV_MAX_ROUTE_POINTS) return;
    s_ptRoutePoint[s_nRoutePointTarget] = s_ptRecalculateOrigin;
    ++s_nRoutePointTarget;
}

void recalculate_leg(void) {
    U32 inip = 0;
    POINT boat;
    if (!db_read_valid_u32(FCID("INIP"), &inip) || inip == 0 || !boat_position(&boat)) return;
    s_ptRecalculateOrigin = boat;
    s_bRecalculate = TRUE;
    POINT dest;
    if (inip < RT_POINTS(&s_CurrentRoute) &&
        waypoint_position(s_CurrentRoute.anWaypoint[inip], &dest)) {
        double b = 0;
        nv_RouteAngle(&boat, &dest, &b);
        put_float(FCID("ITRK"), static_cast<F32>(b), D_HEADING);
    }
}

double rhumb_metres(const POINT& a, const POINT& b) {
    double bearing = 0;
    nv_RouteAngle(&a, &b, &bearing);
    return rhumb_metres_along(a, b, bearing);
}

double rhumb_metres_along(const POINT& a, const POINT& b, double bearing) {
    POSITION pa, pb;
    nv_MeterToDegr(&a, &pa);
    nv_MeterToDegr(&b, &pb);
    double nm = 0;
    nv_CalcDistance(&pa, &pb, bearing, &nm);
    return dConvertToInternal(nm, D_DISTANCE, U_NAUT_MILES);
}

} // namespace navengine

using namespace navengine;

namespace {

void name_of(U16 id, char* out, size_t size) {
    out[0] = 0;
    T_NAV_vCopyWaypointName(id, out, size);
}

void note_with_name(LANG_TEXT* text, U16 id) {
    char name[16];
    name_of(id, name, sizeof name);
    T_NAV_vSetNavUINote(text, name, TRUE);
}

WAYPOINT temporary_at(const POINT& pt, const char* name) {
    WAYPOINT w = {};
    w.u8Status = WP_KIND_TEMPORARY;
    w.pt = pt;
    w.u16Depth = depth_cm();
    strncpy(w.sName, name, 11);
    return w;
}

// Removes point k (k >= 1) of the current route; later ids move down.
void remove_point(U32 k) {
    const U32 n = RT_POINTS(&s_CurrentRoute);
    if (k == 0 || k >= n) return;
    memmove(&s_CurrentRoute.anWaypoint[k], &s_CurrentRoute.anWaypoint[k + 1],
            (n - k - 1) * sizeof(U16));
    set_route_count(n - 1);
}

} // namespace

ROUTE* T_NAV_pGetCurrentRoute(void) {
    return &s_CurrentRoute;
}

ROUTE* T_NAV_vGetCurrentRoute(void) {
    return &s_CurrentRoute;
}

void T_NAV_vSetRouteHasChanged(void) {
    s_bCurrentRouteHasChanged = TRUE;
}

F32 T_NAV_fDistanceBetweenPoints(const POINT* pFrom, const POINT* pTo) {
    return static_cast<F32>(rhumb_metres(*pFrom, *pTo));
}

BOOLEAN T_NAV_bStartRouteWithWayptOrigin(U32 nIndex, const POINT* ptOrigin) {
    BOOLEAN sars = FALSE;
    put_bool(FCID("IAZR"), db_read_valid_bool(FCID("SARS"), &sars) ? !sars : TRUE);
    U32 now = 0;
    s_CurrentRoute.u32DateTime = db_read_valid_u32(FCID("IDTM"), &now) ? now : 0;

    U16 origin = T_NAV_nFindWaypointAtPosition(ptOrigin->x, ptOrigin->y, FALSE);
    if (origin == NAV_NO_ID) {
        WAYPOINT start = temporary_at(*ptOrigin, lang::START_UC[nCurrentLanguage]);
        origin = T_NAV_nAddWaypoint(&start, FALSE);
    }
    if (s_s16RouteStartWPIndex == -1) {
        s_RouteStartWaypoint.u8Status =
            static_cast<U8>((s_RouteStartWaypoint.u8Status & ~WP_KIND_MASK) | WP_KIND_TEMPORARY);
        s_RouteStartWaypoint.pt = *ptOrigin;
        s_RouteStartWaypoint.u16Depth = depth_cm();
        memset(s_RouteStartWaypoint.sName, 0, sizeof s_RouteStartWaypoint.sName);
        strncpy(s_RouteStartWaypoint.sName, "BEGIN", sizeof s_RouteStartWaypoint.sName);
        s_RouteStartWaypoint.u8Icon = 23;
        s_s16RouteStartWPIndex = static_cast<S16>(origin);
    }
    const U16 dest =
        origin == NAV_NO_ID ? NAV_NO_ID : T_NAV_TWR_u16MakeLocal(static_cast<U16>(nIndex & 0xFFFF));
    if (dest == NAV_NO_ID) {
        T_NAV_vSetNavUIError(&lang::No_Waypoints);
        return FALSE;
    }
    POINT destPt = {0, 0}, originPt = *ptOrigin;
    if (waypoint_position(dest, &destPt)) note_with_name(&lang::Navigation_Started, dest);

    set_route_count(1);
    s_CurrentRoute.anWaypoint[0] = origin;
    s_nRoutePointTarget = 1;
    s_nRoutePointUsed = 0;
    waypoint_position(origin, &originPt);
    polyline_append(originPt);
    set_route_count(2);
    s_CurrentRoute.anWaypoint[1] = dest;
    polyline_append(destPt);

    put_u32(FCID("INIP"), 1);
    put_bool(FCID("IARO"), FALSE);
    put_bool(FCID("IARA"), TRUE);
    put_u32(FCID("IOWP"), origin, D_WAYPOINT);
    POINT p;
    if (waypoint_position(origin, &p)) s_ptOWT = p;
    s_u32NavStartTime = s_u32TimeOWT = s_CurrentRoute.u32DateTime;
    s_fDistTraveled = -1.0f;
    put_u32(FCID("IDWP"), dest, D_WAYPOINT);
    double b = 0;
    nv_RouteAngle(ptOrigin, &destPt, &b);
    put_float(FCID("ITRK"), static_cast<F32>(b), D_HEADING);

    if (!s_bTrackEnable) {
        remove_hot_everywhere(&lang::Clear_Current_Track);
        remove_hot_everywhere(&lang::Save_Current_Track);
    }
    if (!db_flag(FCID("IPNE")))
        register_hot_full(&lang::Cancel_Navigation, MENU_CANCEL_NAV, T_NAV_vCancelNavigation, TRUE);
    register_hot_full(&lang::Reset_XTE, MENU_RESET_XTE, T_NAV_vResetXTE, FALSE);
    return TRUE;
}

BOOLEAN T_NAV_bStartCurrentRouteWithWaypt(U32 nIndex) {
    POINT boat;
    if (!boat_position(&boat)) {
        T_NAV_vSetNavUIError(&lang::Fix_Required);
        return FALSE;
    }
    return T_NAV_bStartRouteWithWayptOrigin(nIndex, &boat);
}

BOOLEAN T_NAV_bWaypointToCurrentRoute(U32 nIndex) {
    U32 state = 0;
    if (db_read_valid_u32(FCID("CCST"), &state) && state == STATE_PLAYBACK) return FALSE;
    NavDataLock lock;
    POINT pt;
    if (nIndex > 0xFFFF || !waypoint_position(static_cast<U16>(nIndex), &pt)) return FALSE;
    const U32 n = RT_COUNT(&s_CurrentRoute);
    if (n == 0) {
        POINT boat;
        if (boat_position(&boat)) return T_NAV_bStartRouteWithWayptOrigin(nIndex, &boat);
        T_NAV_vSetNavUIError(&lang::Fix_Required);
        return FALSE;
    }
    if (n == 2)
        for (const NavWindow& w : s_aNavViews) {
            U_MENU_bRegisterHotActionMenu(&lang::Skip_Next_Waypoint, nullptr, MENU_SKIP_NEXT_WPT,
                                          T_NAV_vSkipNextWaypoint, TRUE, M_BASIC, w.view, w.split);
            U_MENU_bRegisterHotActionMenu(&lang::Save_Current_Route, nullptr, MENU_SAVE_CROUTE,
                                          T_NAV_vSaveCurrentRoute, TRUE, M_BASIC, w.view, w.split);
        }
    if (n <= NAV_MAX_ROUTE_POINTS && nIndex == s_CurrentRoute.anWaypoint[n - 1]) {
        note_with_name(&lang::Waypoint_Already_In_Route, static_cast<U16>(nIndex));
        return TRUE;
    }
    if (n >= NAV_MAX_ROUTE_POINTS) {
        T_NAV_vSetNavUIError(&lang::Max_Waypoints_in_Route);
        return FALSE;
    }
    const U16 local = T_NAV_TWR_u16MakeLocal(static_cast<U16>(nIndex));
    if (local == NAV_NO_ID) {
        T_NAV_vSetNavUIError(&lang::No_Waypoints);
        return FALSE;
    }
    s_CurrentRoute.anWaypoint[n] = local;
    set_route_count(n + 1);
    if (waypoint_position(local, &pt)) polyline_append(pt);
    note_with_name(&lang::Waypoint_Added, local);
    s_bCurrentRouteHasChanged = TRUE;
    return TRUE;
}

void T_NAV_vUpdateCurrentRouteArray(U16 uCheckWptIndex) {
    NavDataLock lock;
    const U32 n = RT_POINTS(&s_CurrentRoute);
    for (U32 k = 1; k < n; ++k)
        if (s_CurrentRoute.anWaypoint[k] == uCheckWptIndex) {
            remove_point(k);
            return;
        }
}

void T_NAV_vResetXTE(void) {
    {
        NavDataLock lock;
        recalculate_leg();
        if (s_nRoutePointUsed < NAV_MAX_ROUTE_POINTS) {
            const S32 t =
                s_nRoutePointTarget < s_nRoutePointUsed ? s_nRoutePointTarget : s_nRoutePointUsed;
            memmove(&s_ptRoutePoint[t + 1], &s_ptRoutePoint[t],
                    static_cast<size_t>(s_nRoutePointUsed - t) * sizeof(POINT));
            s_ptRoutePoint[t] = s_ptRecalculateOrigin;
            ++s_nRoutePointUsed;
            if (s_nRoutePointTarget < NAV_MAX_ROUTE_POINTS) ++s_nRoutePointTarget;
        }
    }
    click(TRUE);
}

void T_NAV_vSkipCurrentRouteWaypoint(void) {
    U32 inip = 0;
    if (!db_read_valid_u32(FCID("INIP"), &inip) || inip == 0) return;
    NavDataLock lock;
    const U32 n = RT_POINTS(&s_CurrentRoute);
    if (n == inip + 1) {
        T_NAV_vStopNavigating(TRUE, nullptr);
        s_bRecalculate = FALSE;
        return;
    }
    if (inip >= n) return;
    const U16 target = s_CurrentRoute.anWaypoint[inip];
    if (T_NAV_bDeleteTemporaryWaypoint(target) && T_NAV_nCursorWaypoint() == target)
        T_NAV_vUpdateCursorWaypoint(NAV_NO_ID);
    remove_point(inip);
    put_u32(FCID("IDWP"), s_CurrentRoute.anWaypoint[inip], D_WAYPOINT);
    recalculate_leg();
    polyline_advance_target();
}

void T_NAV_vSkipNextWaypoint(void) {
    U32 inip = 0;
    if (!db_read_valid_u32(FCID("INIP"), &inip) || inip == 0) {
        click(FALSE);
        return;
    }
    if (db_flag(FCID("IPNE"))) {
        U_QUILLON_vSkipNextRoutePt();
    } else {
        T_NAV_vSkipCurrentRouteWaypoint();
        U_PEERWEAVE_u16SendSkipWaypoint();
    }
    click(TRUE);
}

void T_NAV_vSaveCurrentRoute(void) {
    if (RT_COUNT(&s_CurrentRoute) == 0) {
        click(TRUE);
        return;
    }
    NavDataLock lock;
    ROUTE r = {};
    if (s_s16UnifiedRouteSave == NAV_NO_ID) {
        const char* name = T_NAV_GROUP_pGetDefaultRouteName();
        if (!name) {
            T_NAV_vSetNavUIError(&lang::No_Routes);
            click(FALSE);
            return;
        }
        memcpy(r.sName, name, strnlen(name, sizeof r.sName));
        memcpy(s_CurrentRoute.sName, r.sName, sizeof r.sName);
    } else {
        memcpy(r.sName, s_CurrentRoute.sName, sizeof r.sName);
        r.u32DateTime = s_CurrentRoute.u32DateTime;
    }
    const U32 n = RT_POINTS(&s_CurrentRoute);
    RT_SET_COUNT(&r, n - 1);
    for (U32 i = 0; i + 1 < n; ++i) {
        U16 id = s_CurrentRoute.anWaypoint[i + 1];
        if (T_NAV_TWR_bIsLocalWaypoint(id)) T_NAV_vMakeWaypointPermanent(id);
        id = T_NAV_TWR_u16MakeLocal(id);
        if (id == NAV_NO_ID) {
            T_NAV_vSetNavUIError(&lang::No_Waypoints);
            click(FALSE);
            return;
        }
        r.anWaypoint[i] = id;
    }
    const U16 index = T_NAV_nAddRoute(&r);
    s_bUpdateHideStatus = TRUE;
    if (index == NAV_NO_ID) {
        T_NAV_vSetNavUIError(&lang::No_Routes);
        click(FALSE);
        return;
    }
    T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetDefaultGroup(),
                              static_cast<U16>(NAV_ID_ROUTE_BASE + index));
    char name[sizeof r.sName + 1] = {};
    if (const ROUTE* saved = T_NAV_pGetRoute(index)) memcpy(name, saved->sName, sizeof r.sName);
    T_NAV_vSetNavUINote(&lang::Route_Saved, name, FALSE);
    click(TRUE);
    if (s_s16UnifiedRouteSave != NAV_NO_ID) T_NAV_bDeleteRoute(s_s16UnifiedRouteSave, FALSE);
    s_s16UnifiedRouteSave = NAV_NO_ID;
}

BOOLEAN T_NAV_bIsRouteActive(U32 u32RteId) {
    NavDataLock lock;
    const ROUTE* r =
        u32RteId < NAV_MAX_ROUTES ? T_NAV_pGetRoute(static_cast<U16>(u32RteId)) : nullptr;
    if (!r || RT_IS_FREE(r)) return FALSE;
    for (U32 i = 0; i < RT_POINTS(r); ++i)
        if (T_NAV_bWaypointUsedInRoute(r->anWaypoint[i], &s_CurrentRoute)) return TRUE;
    return FALSE;
}
