// The navigation task's settings: their defaults at task start (stored
// values kept) and at a factory reset (written over), and the reactions to
// the items the task registered for.
#include "nav/engine/t_nav_internal.h"

#include "core/runtime/l_sema.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/model_features.h"
#include "core/runtime/system_state.h"
#include "core/runtime/u_convert.h"
#include "lang/accessory.h"
#include "lang/chart.h"
#include "lang/dialogs.h"
#include "lang/menus.h"
#include "lang/nav.h"
#include "lang/views.h"
#include "chart/views/chart_rows.h"
#include "nav/engine/nav_rows.h"
#include "nav/engine/t_nav_alarm.h"
#include "nav/engine/t_nav_contour.h"
#include "nav/engine/t_nav_items.h"
#include "graphics/icons.h"
#include "nav/engine/t_nav_manager_calls.h"
#include "navstore/store/t_nav_nvram.h"
#include "navstore/store/t_nav_store.h"
#include "platform/services/u_movinand.h"
#include "ui/client/u_menu.h"
#include "wpmanager/window/t_nav_edit.h"
#include "wpmanager/window/t_nav_group.h"
#include "nav/note/t_nav_note.h"

#include <iterator>

namespace navengine {
BOOLEAN s_bHeadingLine = FALSE;
U32 s_u32LocalPingMask = 0;
U32 s_u32NetworkPingMask = 0;
} // namespace navengine

using namespace navengine;

namespace {

enum class Kind { U32v, S32v, Float, Bool, Dist };

struct Default {
    FOURCHARID key;
    Kind kind;
    double value; // metres for Dist on units for other markets
    double feet;  // Dist on domestic units
    DATA_TYPE type;
};

// In the order they are written.
constexpr Default kFirst[] = {
    {FCID("SUHD"), Kind::U32v, 30, 0, D_UNITS},
    {FCID("SCOR"), Kind::U32v, 0, 0, D_UNKNOWN},
    {FCID("SNTI"), Kind::S32v, 1, 0, D_TIME},
    {FCID("SNTN"), Kind::Dist, 20, 50, D_DEPTH},
    {FCID("SNTD"), Kind::Dist, 5, 16, D_DISTANCE},
    {FCID("SNCR"), Kind::Float, 0, 0, D_DISTANCE},
    {FCID("SNWP"), Kind::Bool, 0, 0, D_UNKNOWN},
    {FCID("SNWD"), Kind::Bool, 1, 0, D_UNKNOWN},
    {FCID("SSCW"), Kind::U32v, 266, 0, D_UNKNOWN},
    {FCID("SSDW"), Kind::U32v, 266, 0, D_UNKNOWN},
    {FCID("SNAO"), Kind::Dist, 100, 300, D_DISTANCE},
    {FCID("SNAA"), Kind::Dist, 50, 150, D_DISTANCE},
    {FCID("CNDA"), Kind::Float, 0, 0, D_DISTANCE},
    {FCID("SDTM"), Kind::U32v, 0, 0, D_UNKNOWN},
    {FCID("SCCP"), Kind::U32v, 1, 0, D_UNKNOWN},
    {FCID("SPVO"), Kind::Bool, 1, 0, D_UNKNOWN},
    {FCID("SNGA"), Kind::Float, 0, 0, D_FLOAT},
    {FCID("ITWP"), Kind::U32v, 0xFFFF, 0, D_WAYPOINT},
    {FCID("IGWP"), Kind::U32v, 0xFFFF, 0, D_WAYPOINT},
    {FCID("SNCM"), Kind::Bool, 0, 0, D_UNKNOWN},
    {FCID("SNUP"), Kind::Bool, 0, 0, D_UNKNOWN},
};

constexpr Default kTime[] = {
    {FCID("SDST"), Kind::Bool, 0, 0, D_UNKNOWN},  {FCID("SLTZ"), Kind::S32v, -300, 0, D_UNKNOWN},
    {FCID("SIDF"), Kind::U32v, 0, 0, D_UNKNOWN},  {FCID("SITF"), Kind::U32v, 3, 0, D_UNKNOWN},
    {FCID("SIPF"), Kind::U32v, 6, 0, D_UNKNOWN},  {FCID("SNBS"), Kind::S32v, 18, 0, D_UNKNOWN},
    {FCID("SNCS"), Kind::S32v, 17, 0, D_UNKNOWN}, {FCID("SNCL"), Kind::S32v, 17, 0, D_UNKNOWN},
    {FCID("SNCW"), Kind::S32v, 17, 0, D_UNKNOWN},
};

constexpr Default kLater[] = {
    {FCID("SNTV"), Kind::U32v, 0xFFFFFFFFu, 0, D_UNKNOWN},
    {FCID("SNV2"), Kind::U32v, 0xFFFFFFFFu, 0, D_UNKNOWN},
    {FCID("SNS1"), Kind::U32v, 0, 0, D_UNKNOWN},
    {FCID("SNS2"), Kind::U32v, 0, 0, D_UNKNOWN},
    {FCID("SNS3"), Kind::U32v, 0, 0, D_UNKNOWN},
    {FCID("SNS4"), Kind::U32v, 0, 0, D_UNKNOWN},
    {FCID("SNS5"), Kind::U32v, 0, 0, D_UNKNOWN},
    {FCID("SNS6"), Kind::U32v, 0, 0, D_UNKNOWN},
    {FCID("SNS7"), Kind::U32v, 0, 0, D_UNKNOWN},
    {FCID("SNS8"), Kind::U32v, 0, 0, D_UNKNOWN},
    {FCID("SNC1"), Kind::U32v, 0, 0, D_UNKNOWN},
    {FCID("SNC2"), Kind::U32v, 0, 0, D_UNKNOWN},
    {FCID("SNC3"), Kind::U32v, 0, 0, D_UNKNOWN},
    {FCID("SNC4"), Kind::U32v, 0, 0, D_UNKNOWN},
    {FCID("SNC5"), Kind::U32v, 0, 0, D_UNKNOWN},
    {FCID("SNC6"), Kind::U32v, 0, 0, D_UNKNOWN},
    {FCID("SNC7"), Kind::U32v, 0, 0, D_UNKNOWN},
    {FCID("SNC8"), Kind::U32v, 0, 0, D_UNKNOWN},
    {FCID("SNRC"), Kind::U32v, 0, 0, D_UNKNOWN},
    {FCID("SNDC"), Kind::U32v, 0, 0, D_UNKNOWN},
    {FCID("SNDS"), Kind::U32v, 0, 0, D_UNKNOWN},
    {FCID("SNDV"), Kind::U32v, 0xFFFFFFFFu, 0, D_UNKNOWN},
    {FCID("SNCC"), Kind::U32v, 7, 0, D_UNKNOWN},
    {FCID("SNCP"), Kind::U32v, 3, 0, D_UNKNOWN},
    {FCID("SPOT"), Kind::U32v, 60, 0, D_UNKNOWN},
    {FCID("SPVT"), Kind::U32v, 1, 0, D_UNKNOWN},
    {FCID("SPCO"), Kind::U32v, 0, 0, D_UNKNOWN},
    {FCID("SP3E"), Kind::Bool, 1, 0, D_UNKNOWN},
    {FCID("SP23"), Kind::Bool, 0, 0, D_UNKNOWN},
    {FCID("SP3O"), Kind::Bool, 1, 0, D_UNKNOWN},
    {FCID("SPNI"), Kind::Bool, 0, 0, D_UNKNOWN},
    {FCID("SPRG"), Kind::Bool, 0, 0, D_UNKNOWN},
    {FCID("SPRB"), Kind::Bool, 0, 0, D_UNKNOWN},
};

// The view switches carry their view's title, under which the Views tab
// lists them; the split positions are percent.
struct ViewSwitch {
    FOURCHARID key;
    U32 value;
    LANG_TEXT* title;
};
const ViewSwitch kViews[] = {
    {FCID("SVNA"), TRUE, &lang::Chart_View},
    {FCID("SVHI"), TRUE, &lang::Birds_Eye_View},
    {FCID("SVCH"), FALSE, &lang::Chart_Pilot_Book_Combo_View},
    {FCID("SZCH"), 50, nullptr},
    {FCID("SVCB"), TRUE, &lang::Chart_Birds_Eye_Combo_View},
    {FCID("SZCB"), 50, nullptr},
    {FCID("SVCC"), TRUE, &lang::Chart_Chart_Combo_View},
    {FCID("SZCC"), 50, nullptr},
    {FCID("SVCO"), TRUE, &lang::Chart_Sonar_Combo_View},
    {FCID("SZCO"), 40, nullptr},
};

void write_views(U32 prio) {
    for (const ViewSwitch& v : kViews) {
        DB_DATA_TYPE value;
        value.u32Val = v.value;
        H_DATABASE_bUpdateEverything(v.key, value, prio, D_UNKNOWN, v.title ? *v.title : nullptr,
                                     DB_NO_TIMEOUT);
    }
}

void write_default(const Default& d, U32 prio) {
    DB_DATA_TYPE v;
    v.u32Val = 0;
    switch (d.kind) {
    case Kind::U32v:
        v.u32Val = static_cast<U32>(d.value);
        break;
    case Kind::S32v:
        v.s32Val = static_cast<S32>(d.value);
        break;
    case Kind::Float:
        v.fVal = static_cast<F32>(d.value);
        break;
    case Kind::Bool:
        v.u32Val = d.value != 0 ? TRUE : FALSE;
        break;
    case Kind::Dist:
        v.fVal = MODEL_bDomesticModel()
                     ? static_cast<F32>(dConvertToInternal(d.feet, d.type, U_FEET))
                     : static_cast<F32>(dConvertToInternal(d.value, d.type, U_METRES));
        break;
    }
    H_DATABASE_bUpdateEverything(d.key, v, prio, d.type, nullptr, DB_NO_TIMEOUT);
}

template <size_t N> void write_all(const Default (&table)[N], U32 prio) {
    for (const Default& d : table)
        write_default(d, prio);
}

void write_simulation_start(BOOLEAN bFactory) {
    S32 lat = 6532084, lon = -117220;
    if (MODEL_bDomesticModel()) {
        if (U_MOVINAND_eGetMovinandState(0) == MOVINAND_STATE_SHOALMARK) {
            lat = 4030779;
            lon = -9350309;
        } else {
            lat = 2944465;
            lon = -8930670;
        }
    }
    // A demonstration unit keeps its start position over a factory reset.
    const U32 prio = bFactory && db_valid_u32(FCID("CCST"), 0) != STATE_POINT_OF_SALE
                         ? P_NORMAL
                         : P_DEFAULT_SETTING;
    H_DATABASE_bUpdateEverythingS32(FCID("SNLT"), lat, prio, D_POSITION_LAT_MM, nullptr,
                                    DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingS32(FCID("SNLN"), lon, prio, D_POSITION_LON_MM, nullptr,
                                    DB_NO_TIMEOUT);
}

SYSTEM_STATE s_eLastState = STATE_STARTUP;

void on_state(U32 state) {
    if (state == STATE_SIMULATION || state == STATE_POINT_OF_SALE) T_NAV_vInitSimulation();
    if (state == STATE_PLAYBACK) {
        T_NAV_vEndNavigation(FALSE, nullptr);
        put_u32(FCID("IPFI"), 2);
        if (s_eLastState != STATE_PLAYBACK) {
            NavDataLock lock;
            U_NAV_vClearTrack(&s_CurrentTrack.sHeader);
        }
    } else if (s_eLastState == STATE_PLAYBACK) {
        NavDataLock lock;
        T_NAV_NVRAM_vScanCurrentTrack(&s_CurrentTrack);
    }
    s_eLastState = static_cast<SYSTEM_STATE>(state);
}

LANG_TEXT* const kLastWaypointChoices[] = {&lang::Waypoint_Edit, &lang::Waypoint_Delete,
                                           &lang::GoTo_,         &lang::Waypoint_Target,
                                           &lang::Waypoint_Grid, &lang::Stayvor};
const MENU_ACTION_FP kLastWaypointActions[] = {T_NAV_vEditLastWaypoint, T_NAV_vDeleteLastWaypoint,
                                               T_NAV_vGoToLastWaypoint, T_NAV_vTargetLastWaypoint,
                                               T_NAV_vGridLastWaypoint, T_NAV_vStayvorLastWaypoint};
constexpr BOOLEAN kLastWaypointConfirm[] = {FALSE, TRUE, FALSE, FALSE, FALSE, FALSE};

// The hot menu of the waypoint made last, in every navigation view. Position
// hold is offered while the autopilot navigates, and never to a waypoint
// that already holds a position.
void last_waypoint_menu(U16 id) {
    const BOOLEAN hold =
        db_flag(FCID("IPNE")) && T_NAV_u8GetWaypointIcon(id) != WP_ICON_POSITION_HOLD;
    for (const NavWindow& w : s_aNavViews)
        U_MENU_bRegisterHotActionListMenu(&lang::Waypoint_MRC, nullptr, MENU_LAST_CREATED_WYPT,
                                          kLastWaypointChoices, kLastWaypointActions, hold ? 6 : 5,
                                          M_BASIC, w.view, w.split, FCID("CLWC"),
                                          kLastWaypointConfirm);
    s_bLastWaypointMenuCreated = TRUE;
}

LANG_TEXT* const kLastRouteChoices[] = {&lang::Travel_Forward, &lang::Travel_Reverse,
                                        &lang::Edit_Choice, &lang::Delete_Choice};
const MENU_ACTION_FP kLastRouteActions[] = {T_NAV_vTravelForward, T_NAV_vTravelReverse,
                                            T_NAV_vEditLastSavedRoute, T_NAV_vDeleteLastSavedRoute};
constexpr BOOLEAN kLastRouteConfirm[] = {FALSE, FALSE, FALSE, TRUE};

// The hot menu of the last saved route, once, then the routes under the
// cursor again, since the new route may pass through the cursor waypoint.
void last_saved_route_menu(void) {
    if (!s_bLastRouteMenuCreated) {
        for (const NavWindow& w : s_aNavViews)
            U_MENU_bRegisterHotActionListMenu(&lang::Route, &route_icon, MENU_LAST_SAVED_ROUTE,
                                              kLastRouteChoices, kLastRouteActions, 4, M_BASIC,
                                              w.view, w.split, FCID("CLRT"), kLastRouteConfirm);
        s_bLastRouteMenuCreated = TRUE;
    }
    U32 cursor = NAV_NO_ID;
    if (!db_read_valid_u32(FCID("ICWP"), &cursor) || cursor == NAV_NO_ID) return;
    const NavWindow w = current_view_pair();
    T_NAV_vUnregister_Routes_Under_Cursor_Menu(w.view, w.split, -1);
    S32 routes[5];
    T_NAV_vGetRoutesUsingWaypoint(static_cast<U16>(cursor), routes);
    for (S32 i = 0; i < 5; ++i)
        if (routes[i] >= 0) T_NAV_vRegister_Routes_Under_Cursor_Menu(w.view, w.split, i, routes[i]);
}

constexpr MENU_LIMITS kOverlayTransparency[] = {{U_NONE, 0, 100, 10}};
constexpr MENU_LIMITS kExaggeration[] = {{U_NONE, 1, 8, 1}};

// The photo and 3D settings follow the chart card: the overlay's
// transparency is offered in the chart panes while a photo overlay is
// shown, and with photos on the card its tab and the bird's-eye panes'
// exaggeration.
void follow_photo_card(void) {
    const bool photos = db_flag(FCID("IPEN"));
    const bool overlay = photos && db_valid_u32(FCID("SPCO"), 0) != 0;
    for (const NavWindow& w : s_aChartViews) {
        if (overlay)
            U_MENU_bRegisterHotSliderMenu(&lang::Overlay_Transparency, nullptr,
                                          MENU_PREMIER_OVERLAY_TRANSPARENCY, FCID("SPOT"),
                                          kOverlayTransparency, nullptr, nullptr, nullptr, M_BASIC,
                                          w.view, w.split);
        else
            U_MENU_bUnregisterHotMenuItem(&lang::Overlay_Transparency, w.view, w.split);
    }
    if (photos) {
        U_MENU_bRegisterTab(&lang::Premier, PREMIER_TAB_PRIORITY, &PremierTab_icon, M_BASIC);
        for (const MENU_ROW& row : nav_rows::kPremierRows)
            register_menu_row(row);
        for (const NavWindow& w : s_a3DChartViews)
            U_MENU_bRegisterHotSliderMenu(
                &lang::Exaggeration, nullptr, MENU_PREMIER_VERTICAL_EXAGGERATION, FCID("SPVT"),
                kExaggeration, nullptr, nullptr, nullptr, M_BASIC, w.view, w.split);
    } else {
        for (const MENU_ROW& row : nav_rows::kPremierRows)
            unregister_menu_row(row);
        for (const NavWindow& w : s_a3DChartViews)
            U_MENU_bUnregisterHotMenuItem(&lang::Exaggeration, w.view, w.split);
        U_MENU_bUnregisterTab(&lang::Premier);
    }
}

// The default of a first fix's row. A factory reset writes it; a start
// keeps a valid value, a speed written again with its data type.
void write_first_fix_row_default(const MENU_ROW& row, BOOLEAN bForceFactoryDefaults) {
    if (bForceFactoryDefaults) {
        write_menu_row_default(row, P_NORMAL);
        return;
    }
    U32 v = 0;
    BOOLEAN b = FALSE;
    switch (row.startsKind) {
    case MENU_ROW_DEFAULT::SPEED: {
        const F32 speed = db_valid_f32(row.key, static_cast<F32>(row.starts));
        H_DATABASE_bUpdateEverythingFloat(row.key, speed, P_DEFAULT_SETTING, D_SPEED, nullptr,
                                          DB_NO_TIMEOUT);
        break;
    }
    case MENU_ROW_DEFAULT::U32:
        if (!db_read_valid_u32(row.key, &v)) write_menu_row_default(row, P_NORMAL);
        break;
    case MENU_ROW_DEFAULT::BOOL:
        if (!db_read_valid_bool(row.key, &b)) write_menu_row_default(row, P_NORMAL);
        break;
    case MENU_ROW_DEFAULT::NONE:
    case MENU_ROW_DEFAULT::DEPTH:
        break;
    }
}

// The defaults of the first fix's rows, the Chart tab's among them.
void write_first_fix_row_defaults(BOOLEAN bForceFactoryDefaults) {
    for (const nav_rows::NAV_ROW& r : nav_rows::kRows)
        write_first_fix_row_default(r.row, bForceFactoryDefaults);
    for (const chart_rows::CHART_ROW& r : chart_rows::kRows)
        if (chart_rows::first_fix_row(r.shown))
            write_first_fix_row_default(r.row, bForceFactoryDefaults);
}

} // namespace

void T_NAV_vSetDefaultSettings(BOOLEAN bForceFactoryDefaults) {
    const U32 prio = bForceFactoryDefaults ? P_NORMAL : P_DEFAULT_SETTING;
    nav_manager().pfReset();
    nav_manager().pfEditReset(prio);
    if (bForceFactoryDefaults) {
        put_u32(FCID("SWDI"), 0);
        put_bool(FCID("STOS"), FALSE);
    }
    write_all(kFirst, prio);
    write_first_fix_row_defaults(bForceFactoryDefaults);
    write_all(kTime, prio);
    H_DATABASE_bUpdateEverythingS32(FCID("INCN"), 16, P_DEFAULT_SETTING, D_UNKNOWN, nullptr,
                                    DB_NO_TIMEOUT);
    write_simulation_start(bForceFactoryDefaults);
    write_all(kLater, prio);
    H_DATABASE_bUpdateEverythingBoolean(FCID("IPEN"), FALSE, P_DEFAULT_SETTING, D_UNKNOWN, nullptr,
                                        DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingBoolean(FCID("IPPB"), FALSE, P_DEFAULT_SETTING, D_UNKNOWN, nullptr,
                                        DB_NO_TIMEOUT);
    T_NAV_CONF_vReset();

    s_pEndNavigationComplete = nullptr;
    T_NAV_vEndNavigationNow();
    if (s_clkAutoZoom && L_TIMER_GetRemaining(s_clkAutoZoom) == 0)
        L_TIMER_Start(s_clkAutoZoom, 5000, 0, SEMA_NAVI_AUTOZOOM_RESTORE);

    s_u16MOBWaypoint = NAV_NO_ID;
    put_u32(FCID("IGWP"), NAV_NO_ID, D_WAYPOINT);
    remove_hot_everywhere(&lang::Remove_Grid);
    put_u32(FCID("ITWP"), NAV_NO_ID, D_WAYPOINT);
    remove_hot_everywhere(&lang::Remove_Target);

    write_views(prio);
    for (const char* k : {"OSXS", "OSYS", "OSXL", "OSYL", "KSMC", "KSLC"})
        put_float(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]), 0.0f);
    for (const char* k : {"KZMC", "KZLC", "KTMC", "KTLC"})
        put_s32(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]), 0);

    if (s_bTrackEnable)
        put_bool(FCID("CTRE"), TRUE);
    else
        T_NAV_vStartTrack();
}

void T_NAV_vHandleNewData(const MESSAGE_NEW_DATA* m) {
    if (!m) return;
    const FOURCHARID k = m->FourCharId;
    if (k == FCID("ELPM")) {
        s_u32LocalPingMask = m->dbValue.u32Val;
    } else if (k == FCID("ENPM")) {
        s_u32NetworkPingMask = m->dbValue.u32Val;
    } else if (k == FCID("YST1") || k == FCID("YST2") || k == FCID("YST3") || k == FCID("ISEN")) {
        T_NAV_vFollowSonarViews(k, m->bValid ? m->dbValue.u32Val : 0);
    } else if (k == FCID("IPPB")) {
        nav_chart().pfFollowPilotBook(m->bValid && m->dbValue.u32Val != 0 ? TRUE : FALSE);
    } else if (k == FCID("CNDA")) {
        // Setting the drift alarm anchors it; turning it off (0, as a
        // factory reset does) asks for no fix.
        if (!m->bValid || !(m->dbValue.fVal > 0.0f)) return;
        POINT boat;
        if (boat_position(&boat)) {
            put_s32(FCID("IDLT"), boat.y, D_POSITION_LAT_MM);
            put_s32(FCID("IDLN"), boat.x, D_POSITION_LON_MM);
        } else {
            T_NAV_vSetNavUIError(&lang::Fix_Required);
        }
    } else if (k == FCID("SPCO") || k == FCID("IPEN")) {
        follow_photo_card();
    } else if (k == FCID("SNHL")) {
        s_bHeadingLine = m->bValid && m->dbValue.u32Val != 0;
    } else if (k == FCID("CCST")) {
        if (m->bValid) on_state(m->dbValue.u32Val);
    } else if (k == FCID("CVAS")) {
        if (m->bValid) T_NAV_vCheckKeyRegistration(UNKNOWN_VIEW, m->dbValue.s32Val);
    } else if (k == FCID("IPNE")) {
        // The cursor-to item changes its title with the setting, and the
        // cursor path's menu its choices.
        if (T_NAV_bCursorToWaypointMenuCreated()) T_NAV_vUnregister_CursorTo_Waypoint_Menu();
        T_NAV_vUpdateCursorToWaypointMenuRegistration();
        // The last waypoint's choices change with the setting too; a
        // waypoint deleted since keeps its menu away.
        T_NAV_vUnregister_Last_Waypoint_Menu();
        POINT p{};
        const U16 last = static_cast<U16>(db_valid_u32(FCID("CLWC"), NAV_NO_ID));
        BOOLEAN exists = FALSE;
        {
            NavDataLock lock;
            exists = waypoint_position(last, &p);
        }
        if (exists) last_waypoint_menu(last);
        const U16 path = static_cast<U16>(db_valid_u32(FCID("ICIT"), NAV_NO_ID));
        if (path != NAV_NO_ID) {
            T_NAV_vUpdateCursorLorpath(NAV_NO_ID);
            T_NAV_vUpdateCursorLorpath(path);
        }
    } else if (k == FCID("SNLF")) {
        T_NAV_vRegisterWaypointAndRouteMenuItems();
    } else if (k == FCID("CLRT")) {
        if (m->bValid) last_saved_route_menu();
        nav_manager().pfHandleNewData(k);
    } else if (k == FCID("CVEW")) {
        if (m->bValid) T_NAV_vCheckKeyRegistration(m->dbValue.s32Val, UNKNOWN_SPLIT);
        // A new view starts without the zoom and offset state of the last.
        for (const char* z : {"KZMC", "KZLC", "KTMC", "KTLC", "OMCC", "OLCC"})
            put_s32(MAKE_FOURCHARID(z[0], z[1], z[2], z[3]), 0);
        for (const char* z : {"KSMC", "KSLC", "OLPC", "OMPC"})
            put_float(MAKE_FOURCHARID(z[0], z[1], z[2], z[3]), 0.0f);
        put_float(FCID("OMLC"), -380.0f);
        put_float(FCID("OLLC"), -380.0f);
    } else if (k == FCID("IPOT") || k == FCID("IPFO")) {
        contour_offset_new_data(m);
    } else if (k == FCID("SCLO")) {
        contour_lake_level();
    } else if (k == FCID("SNTN")) {
        request_redraw();
    } else if (k == FCID("IPID") || k == FCID("IPIO")) {
        T_NAV_vUpdateMoveCopyLorpath();
    } else if (k == FCID("CCRT")) {
        if (!s_bCurrentActiveRouteMenuCreated && m->bValid && m->dbValue.s32Val >= 0) {
            register_hot_everywhere(&lang::Reverse, MENU_CURRENT_ACTIVE_ROUTE, T_NAV_vReverseRoute,
                                    FALSE);
            s_bCurrentActiveRouteMenuCreated = TRUE;
        }
    } else if (k == FCID("CLWC")) {
        if (!s_bLastWaypointMenuCreated && m->bValid)
            last_waypoint_menu(static_cast<U16>(m->dbValue.u32Val));
        T_NAV_vUpdateCursorToWaypointMenuRegistration();
        // A new waypoint: the open manager lists it, highlighted.
        nav_manager().pfHandleNewData(k);
    }
}
