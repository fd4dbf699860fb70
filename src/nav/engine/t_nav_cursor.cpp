// The chart cursor's navigation meaning: whether it is active, where it
// stands in map metres and degrees, its distance and bearing from the boat,
// the waypoint under it with its hot menu, the map offset, and the delete
// and edit actions of the cursor waypoint and the last created waypoint.
// Everything lives in settings items, so the chart, radar and sonar cursors
// and the readouts read it without calling here; every call runs in the
// caller's task.
#include "nav/engine/t_nav_internal.h"

#include "autopilot/client/u_quillon.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_convert.h"
#include "lang/menus.h"
#include "lang/wpmanager.h"
#include "lang/nav.h"
#include "nav/maths/datum.h"
#include "chart/views/chart_rows.h"
#include "nav/maths/nv_navig.h"
#include "nav/note/t_nav_note.h"
#include "nav/engine/t_nav_manager_calls.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_store.h"
#include "navstore/store/t_nav_store_calls.h"
#include "sonar/tasks/t_n_history.h"
#include "ui/client/u_keyboard.h"
#include "ui/client/u_menu.h"
#include "chart/views/t_chart_nav.h"
#include "platform/services/t_mmc_snapshot.h"
#include "chart/client/chart_client.h"
#include "chart/pool/t_chart_pool.h"
#include "nav/engine/t_nav_items.h"

#include <cmath>

using namespace navengine;

namespace {

// The icon of a position-hold waypoint: never offered position hold again.
constexpr U8 kStayvorIcon = WP_ICON_POSITION_HOLD;

struct ViewPair {
    LAYER_ID view;
    SPLIT_WINDOW_TYPE split;
};

// The full chart view has one pane; every other view the active split.
ViewPair current_pair(void) {
    const LAYER_ID v = U_VIEW_eCurrentView();
    return {v, v == CHART_VIEW_PRIORITY ? SPLIT_FULL_WINDOW : U_VIEW_eCurrentSplit()};
}

// The screenshot taken at the cursor waypoint, shown beside it; null when
// none is. Set in the navigation and menu tasks, read by the keys.
std::atomic<THUMBNAIL_HEADER_TYPE*> s_pSnapshotThumbnailPreview{nullptr};

void forget_preview(void) {
    if (!s_pSnapshotThumbnailPreview.exchange(nullptr)) return;
    nav_chart().pfSetSnapshotThumbnailPreview(nullptr);
}

// The preview of waypoint `id`: the one shown stays when it was taken at
// the waypoint's place; otherwise the card's list is asked. The lookup
// reloads the one record the chart may be drawing, so it runs under the
// lock the chart's drawing takes.
void preview_for(U16 id) {
    NavDataLock lock;
    if (const THUMBNAIL_HEADER_TYPE* shown = s_pSnapshotThumbnailPreview) {
        POINT p{};
        if (shown->snapshot && waypoint_position(id, &p) && p.x == shown->snapshot->x &&
            p.y == shown->snapshot->y)
            return;
        forget_preview();
    }
    THUMBNAIL_HEADER_TYPE* found = T_MMC_pFindThumbNailInListByLocation(id);
    s_pSnapshotThumbnailPreview = found;
    nav_chart().pfSetSnapshotThumbnailPreview(found);
}

// The boat's course for the cursor: the compass heading when there is one.
BOOLEAN boat_heading(F32* h) {
    if (db_read_valid_f32(FCID("IHDC"), h)) return TRUE;
    return db_read_valid_f32(FCID("IHDG"), h);
}

} // namespace

namespace navengine {
THUMBNAIL_HEADER_TYPE* cursor_snapshot(void) {
    return s_pSnapshotThumbnailPreview;
}

void write_cursor_degrees(const POINT& p) {
    POSITION pos{};
    nv_MeterToDegr(&p, &pos);
    double lat = pos.lat, lon = pos.lon;
    U32 datum = 0;
    if (db_read_valid_u32(FCID("SDTM"), &datum))
        WGS84_2_Datum(pos.lat, pos.lon, &lat, &lon, static_cast<DATUM_PLANE>(datum));
    put_float(FCID("ICTD"), static_cast<F32>(lat), D_POSITION_LAT);
    put_float(FCID("ICND"), static_cast<F32>(lon), D_POSITION_LON);
}
} // namespace navengine

namespace {

void edit_waypoint(U16 id) {
    if (!nav_manager().pfVerifyAndEditSpecifiedWaypoint(id)) return;
    // The form takes the keys and the middle of the screen: the menu that
    // chose it, its choices still spread out, would stand over it.
    U_MENU_vClearMenus();
    click(TRUE);
}

void register_own_menu(const ViewPair& pair, BOOLEAN bHold) {
    static LANG_TEXT* const kChoices[] = {&lang::Waypoint_Edit, &lang::Waypoint_Delete,
                                          &lang::Waypoint_Target, &lang::Waypoint_Grid,
                                          &lang::Stayvor};
    static const MENU_ACTION_FP kActions[] = {
        T_NAV_vEditCursorWaypoint, T_NAV_vDeleteCursorWaypoint, T_NAV_vTargetCursorWaypoint,
        T_NAV_vGridCursorWaypoint, T_NAV_vStayvorCursorWaypoint};
    static const BOOLEAN kConfirm[] = {FALSE, TRUE, FALSE, FALSE, FALSE};
    U_MENU_bRegisterHotActionListMenu(&lang::Cursor_Waypoint_Title, nullptr, MENU_MARK, kChoices,
                                      kActions, bHold ? 5 : 4, M_BASIC, pair.view, pair.split,
                                      FCID("ICWP"), kConfirm);
}

void register_network_menu(const ViewPair& pair, BOOLEAN bHold) {
    static LANG_TEXT* const kChoices[] = {&lang::Waypoint_Target, &lang::Waypoint_Grid,
                                          &lang::Stayvor};
    static const MENU_ACTION_FP kActions[] = {
        T_NAV_vTargetCursorWaypoint, T_NAV_vGridCursorWaypoint, T_NAV_vStayvorCursorWaypoint};
    static const BOOLEAN kConfirm[] = {FALSE, FALSE, FALSE};
    U_MENU_bRegisterHotActionListMenu(&lang::Cursor_Waypoint_Title, nullptr, MENU_MARK, kChoices,
                                      kActions, bHold ? 3 : 2, M_BASIC, pair.view, pair.split,
                                      FCID("ICWP"), kConfirm);
}

const MENU_ROW& kSetMapOffset = chart_rows::row(&lang::Set_Map_Offset);
const MENU_ROW& kClearMapOffset = chart_rows::row(&lang::Clear_Map_Offset);

// "Set Map Offset" while no offset is set, else "Clear Map Offset".
void map_offset_toggle(void) {
    S32 lat = 0, lon = 0;
    if (db_read_valid_s32(FCID("SCOT"), &lat) && db_read_valid_s32(FCID("SCON"), &lon) &&
        (lat != 0 || lon != 0)) {
        unregister_menu_row(kSetMapOffset);
        register_menu_action_row(kClearMapOffset, T_NAV_vClearMapOffset);
    } else {
        unregister_menu_row(kClearMapOffset);
        register_menu_action_row(kSetMapOffset, T_NAV_vSetMapOffset);
    }
}

} // namespace

namespace navengine {
void register_map_offset_menu(void) {
    map_offset_toggle();
}
} // namespace navengine

U16 T_NAV_nCursorWaypoint(void) {
    U32 id = NAV_NO_ID;
    if (!H_DATABASE_bFetchU32(FCID("ICWP"), &id, nullptr, nullptr)) return NAV_NO_ID;
    return static_cast<U16>(id);
}

U16 T_NAV_nCursorLorpath(void) {
    U32 id = NAV_NO_ID;
    if (!H_DATABASE_bFetchU32(FCID("ICIT"), &id, nullptr, nullptr)) return NAV_NO_ID;
    return static_cast<U16>(id);
}

void T_NAV_vMakeCursorActive(void) {
    BOOLEAN active = FALSE;
    if (H_DATABASE_bFetchBoolean(FCID("ICAC"), &active, nullptr, nullptr) && active) return;
    put_bool(FCID("ICAC"), TRUE);
    // EXIT ends cursor mode in the navigation key handling.
    U_KEYBOARD_bRegisterKeys(M_NAV, KEY_MASK_EXIT, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                             REGISTER_VIEW);
}

void T_NAV_vMakeCursorInactive(void) {
    put_bool(FCID("ICAC"), FALSE);
    U_KEYBOARD_bUnregisterKeys(M_NAV, KEY_MASK_EXIT);
    T_NAV_vUpdateCursorWaypoint(NAV_NO_ID);
    T_NAV_vUpdateCursorLorpath(NAV_NO_ID);
}

void T_NAV_vMoveCursorToWaypoint(const POINT* pPoint) {
    POINT boat{};
    F32 hdg = 0;
    if (!pPoint || !boat_position(&boat) || !db_read_valid_f32(FCID("IHDG"), &hdg)) {
        click(FALSE);
        return;
    }
    boat_heading(&hdg);
    forget_preview();
    BOOLEAN active = FALSE;
    if (!H_DATABASE_bFetchBoolean(FCID("ICAC"), &active, nullptr, nullptr) || !active)
        T_NAV_vMakeCursorActive();
    db_put_position_mm(FCID("ICLT"), FCID("ICLN"), pPoint->y, pPoint->x);
    put_float(FCID("ICHD"), hdg, D_HEADING);
    write_cursor_degrees(*pPoint);
    T_NAV_vUpdateCursorDistAndBearing(&boat, pPoint);
    click(TRUE);
}

void T_NAV_vCursorToWaypoint(U16 id) {
    POINT p{};
    {
        NavDataLock lock;
        if (!waypoint_position(id, &p)) {
            click(FALSE);
            return;
        }
    }
    T_NAV_vMoveCursorToWaypoint(&p);
    T_NAV_vUpdateCursorWaypoint(id);
}

void T_NAV_vCursorToTWRPoint(const ST_POINT_TYPE_INDEX* pEntry) {
    if (!pEntry) {
        click(FALSE);
        return;
    }
    const U16 index = TWR_INDEX(pEntry);
    POINT p{};
    switch (TWR_TYPE(pEntry)) {
    case TWR_TYPE_WAYPOINT: {
        {
            NavDataLock lock;
            if (!waypoint_position(index, &p)) {
                click(FALSE);
                return;
            }
        }
        T_NAV_vUpdateCursorWaypoint(index);
        break;
    }
    case TWR_TYPE_LORPATH: {
        // The path's first point, whichever end the list entry names.
        {
            NavDataLock lock;
            const LORPATH* lp = T_NAV_pGetLorpath(index);
            if (!lp || lp->tHeader.nCount == 0) {
                click(FALSE);
                return;
            }
            p = lp->aTrackPoints[0];
        }
        T_NAV_vUpdateCursorLorpath(index);
        break;
    }
    default:
        click(FALSE);
        return;
    }
    T_NAV_vMoveCursorToWaypoint(&p);
}

void T_NAV_vRegisterLakeList(void) {
    const MENU_ROW& kLakeList = chart_rows::row(&lang::Lake_List);
    if (nav_chart_card().pfLakeListGetNumberOfRecords() > 0)
        register_menu_action_row(kLakeList, T_NAV_vSelectLakeListToCursorTo);
    else
        unregister_menu_row(kLakeList);
}

void T_NAV_vSelectLakeListToCursorTo(void) {
    if (nav_manager().pfSelectLakeListSetup(T_NAV_vCursorToLakeList, nullptr,
                                            &lang::Select_Lake_Cursor)) {
        click(TRUE);
        return;
    }
    T_NAV_vSetNavUIError(&lang::Lake_List_Empty);
    click(FALSE);
}

void T_NAV_vCopyLakeListPoint(S32 nLake, POINT* pPoint, S32* pScale) {
    if (!nav_chart_card().pfLakeListIsRecordValid(nLake)) return;
    MutexHold data(RES_NAV_DATA);
    POSITION deg{nav_chart_card().pfLakeListGetLatitude(nLake),
                 nav_chart_card().pfLakeListGetLongitude(nLake)};
    if (pPoint) nv_DegrToMeter(&deg, pPoint);
    if (pScale) *pScale = nav_chart_card().pfLakeListGetChartScale(nLake);
}

void T_NAV_vCursorToLakeList(S32 nLake) {
    U_MENU_vClearMenus();
    POINT p{};
    S32 scale = 0;
    T_NAV_vCopyLakeListPoint(nLake, &p, &scale);
    // The chart is drawn shifted by the map offset; the lake's point is not.
    S32 dx = 0, dy = 0;
    if (db_read_valid_s32(FCID("SCON"), &dx)) {
        if (!db_read_valid_s32(FCID("SCOT"), &dy)) dy = 0;
        p.x -= dx;
        p.y -= dy;
    }
    POINT boat{};
    F32 hdg = 0;
    if (!boat_position(&boat) || !db_read_valid_f32(FCID("IHDG"), &hdg)) {
        click(FALSE);
        return;
    }
    T_NAV_vMoveCursorToWaypoint(&p);
    if (scale > 0)
        put_u32(T_NAV_bIsMyChartPlusChartLeftView(UNKNOWN_VIEW, UNKNOWN_SPLIT) ? FCID("SNCL")
                                                                               : FCID("SNCS"),
                static_cast<U32>(scale));
}

void T_NAV_vUpdateCursorDistAndBearing(const POINT* pBoat, const POINT* pCursor) {
    if (!pBoat || !pCursor) return;
    double bearing = 0;
    nv_RouteAngle(pBoat, pCursor, &bearing);
    put_float(FCID("ICBH"), static_cast<F32>(bearing), D_HEADING);
    put_float(FCID("ICBD"), static_cast<F32>(rhumb_metres_along(*pBoat, *pCursor, bearing)),
              D_DISTANCE);
}

F32 T_NAV_fRadarDistanceBetweenPoints(const POINT* pFrom, const POINT* pTo) {
    return T_NAV_fDistanceBetweenPoints(pFrom, pTo);
}

void T_NAV_vSetMapOffset(void) {
    if (!db_flag(FCID("ICAC"))) {
        T_NAV_vSetNavUINote(&lang::Set_Map_Offset_Note, nullptr, FALSE);
        click(FALSE);
        return;
    }
    S32 clat = 0, clon = 0;
    if (!db_read_valid_position_mm(FCID("ICLT"), FCID("ICLN"), &clat, &clon)) {
        // A menu action never resets the unit: refuse and keep the offset.
        NAV_LOG("cursor position unknown, map offset not set");
        click(FALSE);
        return;
    }
    POINT boat{};
    if (!boat_position(&boat)) {
        T_NAV_vSetNavUIError(&lang::Fix_Required);
        click(FALSE);
        return;
    }
    S64 d = static_cast<S64>(clon) - boat.x;
    if (d > NV_MAX_X)
        d -= NV_WORLD_WIDTH;
    else if (d < -NV_MAX_X)
        d += NV_WORLD_WIDTH;
    put_s32(FCID("SCOT"), static_cast<S32>(static_cast<S64>(clat) - boat.y));
    put_s32(FCID("SCON"), static_cast<S32>(d));
    T_NAV_vMakeCursorInactive();
    map_offset_toggle();
    nav_chart_card().pfReRenderAll();
    click(TRUE);
}

void T_NAV_vClearMapOffset(void) {
    put_s32(FCID("SCOT"), 0);
    put_s32(FCID("SCON"), 0);
    map_offset_toggle();
    nav_chart_card().pfReRenderAll();
    click(TRUE);
}

int T_NAV_iProximitySortBoat(const void* a, const void* b) {
    const F32 x = static_cast<const WP_NODE*>(a)->fDistToBoat;
    const F32 y = static_cast<const WP_NODE*>(b)->fDistToBoat;
    return x == y ? 0 : (x > y ? 1 : -1);
}

int T_NAV_iProximitySortCenter(const void* a, const void* b) {
    const F32 x = static_cast<const WP_NODE*>(a)->fDistToCenter;
    const F32 y = static_cast<const WP_NODE*>(b)->fDistToCenter;
    return x == y ? 0 : (x > y ? 1 : -1);
}

void T_NAV_vUpdateCursorWaypoint(U16 id) {
    put_u32(FCID("ICWP"), id);
    const ViewPair pair = current_pair();
    if (id == NAV_NO_ID) {
        forget_preview();
        U_MENU_bUnregisterHotMenuItem(&lang::Cursor_Waypoint_Title, pair.view, pair.split);
        T_NAV_vUnregister_Routes_Under_Cursor_Menu(pair.view, pair.split, -1);
        return;
    }
    T_NAV_vUnregister_Routes_Under_Cursor_Menu(pair.view, pair.split, -1);
    const BOOLEAN bHold = db_flag(FCID("IPNE")) && T_NAV_u8GetWaypointIcon(id) != kStayvorIcon;
    if (T_NAV_TWR_bIsLocalWaypoint(id)) {
        register_own_menu(pair, bHold);
        S32 routes[5] = {-1, -1, -1, -1, -1};
        T_NAV_vGetRoutesUsingWaypoint(id, routes);
        for (S32 slot = 0; slot < 5; ++slot)
            if (routes[slot] >= 0)
                T_NAV_vRegister_Routes_Under_Cursor_Menu(pair.view, pair.split, slot, routes[slot]);
    } else {
        register_network_menu(pair, bHold);
    }
    preview_for(id);
}

void T_NAV_vDeleteSelectedWaypoint(U16 id) {
    NavDataLock lock;
    if (id != NAV_NO_ID &&
        (T_NAV_bWaypointUsedInRoute(id, &s_CurrentRoute) || T_NAV_bWaypointUsedInSavedRoute(id))) {
        T_NAV_vSetNavUIError(&lang::Waypoint_Used_In_Route);
        click(FALSE);
        return;
    }
    if (id != NAV_NO_ID) {
        // The autopilot finds its copy by the record as it was: name and position.
        const WAYPOINT* w = T_NAV_pGetWaypoint(id);
        const WAYPOINT before = w ? *w : WAYPOINT{};
        store_manager().pfDeleteAllInstancesFromGroup(T_NAV_GROUP_DATA_nGetRootGroup(), id);
        T_NAV_bDeleteWaypoint(id, FALSE);
        if (w) U_QUILLON_vDeleteWaypoint(&before);
    }
    click(TRUE);
}

void T_NAV_vDeleteCursorWaypoint(void) {
    T_NAV_vDeleteSelectedWaypoint(T_NAV_nCursorWaypoint());
}

void T_NAV_vDeleteLastWaypoint(void) {
    T_NAV_vDeleteSelectedWaypoint(static_cast<U16>(db_valid_u32(FCID("CLWC"), NAV_NO_ID)));
}

void T_NAV_vEditCursorWaypoint(void) {
    edit_waypoint(T_NAV_nCursorWaypoint());
}

void T_NAV_vEditLastWaypoint(void) {
    edit_waypoint(static_cast<U16>(db_valid_u32(FCID("CLWC"), NAV_NO_ID)));
}

U16 T_NAV_u16GetDepth(void) {
    return depth_cm();
}
