// The navigation task, task 16: start-up, the wait list, mail dispatch,
// run-system, the set-up on the first fix and the autopilot's path commands.
// It owns the current track, the current route and the simulated boat, and
// runs the once-a-second navigation step.
#include "nav/engine/t_nav_internal.h"
#include "nav/engine/t_nav_items.h"

#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"
#include "host/devices/host_dev.h"
#include "core/runtime/system_state.h"
#include "graphics/icons.h"
#include "lang/accessory.h"
#include "lang/chart.h"
#include "lang/gps.h"
#include "lang/nav.h"
#include "lang/readouts.h"
#include "lang/system.h"
#include "lang/wpmanager.h"
#include "nav/engine/t_nav_alarm.h"
#include "nav/engine/t_nav_contour.h"
#include "nav/engine/t_nav_manager_calls.h"
#include "nav/engine/t_nav_netshare.h"
#include "navstore/store/t_nav_init.h"
#include "navstore/store/t_nav_nvram.h"
#include "navstore/store/t_nav_store.h"
#include "ui/client/u_keyboard.h"
#include "ui/client/u_menu.h"
#include "nav/note/t_nav_note.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace navengine {
TIMER_INFO* s_clkAutoZoom = nullptr;
std::atomic<BOOLEAN> s_bUpdateHideStatus{TRUE};
std::atomic<BOOLEAN> s_b_GPSDetected{FALSE};
BOOLEAN s_bNavAndChartTabsRegistered = FALSE;
BOOLEAN s_bCurrentActiveRouteMenuCreated = FALSE;
} // namespace navengine

using namespace navengine;

namespace {

TIMER_INFO* s_pUpdateHideStatusTimer = nullptr;
TIMER_INFO* s_pNavTimer = nullptr;

void fatal(int line, const char* text) {
    ERROR_error(__FILE_NAME__, static_cast<U32>(line), text);
    U_RESET_vReset(FALSE, FALSE);
}

void register_for(const char* key, BOOLEAN bEveryUpdate = FALSE) {
    H_DATABASE_bRegisterForDataWithConditions(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]),
                                              M_NAV, TRUE, TRUE, bEveryUpdate);
}

BOOLEAN demo_state(void) {
    const U32 st = db_valid_u32(FCID("CCST"), 0);
    return st == STATE_POINT_OF_SALE || st == STATE_SIMULATION;
}

void rebuild_current_track(void) {
    NavDataLock lock;
    T_NAV_NVRAM_vScanCurrentTrack(&s_CurrentTrack);
    NAV_LOG("current track holds %u points",
            static_cast<unsigned>(s_CurrentTrack.sHeader.u16Count));
}

void handle_reset_pos(void) {
    T_NAV_vSetDefaultSettings(TRUE);
    if (!demo_state()) return;
    {
        NavDataLock lock;
        U_NAV_vClearTrack(&s_CurrentTrack.sHeader);
        T_NAV_vInitTracksWaypointsRoutes();
    }
    T_NAV_vInitSimulation();
    s_bSimulatingSquare = TRUE;
    s_u32IndexInAimpointList = 0;
}

void handle_run_system(void) {
    register_info_menus();
    if (demo_state()) T_NAV_vInitSimulation();
    rebuild_current_track();
    host_control_add_dump("track", current_track_text);
    T_NAV_CONF_vDumpStart();
    T_NAV_TWR_vInitialScan();
    L_TIMER_Start(s_pUpdateHideStatusTimer, 500, 5000, SEMA_TIMER_WAYPOINT_TIMER);
}

// --- Recorded-path navigation of the autopilot ----------------------------------------

typedef struct {
    LORPATH* pLorpath;
    BOOLEAN bToStart;
    U16 u16wpt;
    U32 u32ClosestTP;
    LORPATH_TYPE eLpthType;
    BOOLEAN bValidBoatPos;
    POINT ptBoatAtFTCSegStart;
} ST_NAV_LORPATH_DATA;

// The start record of sub-commands 0, 1 and 6.
using LorpathStart = LPTH_NAV_START_MSG;

constexpr U32 kRecordingColour = 17;
constexpr U32 kContourColour = 19;
constexpr U32 kWideLine = 1;

ST_NAV_LORPATH_DATA s_tNavLpthData = {nullptr, FALSE, NAV_NO_ID, 0xFFFF, LORPATH_TYPE_REGULAR,
                                      FALSE,   {0, 0}};

void drop_approach_waypoint(void) {
    const U16 id = s_tNavLpthData.u16wpt;
    if (id != NAV_NO_ID) {
        const WAYPOINT* w = T_NAV_pGetWaypoint(id);
        if (w && WP_KIND(w) == WP_KIND_TEMPORARY) T_NAV_bDeleteWaypoint(id, FALSE);
    }
    s_tNavLpthData.u16wpt = NAV_NO_ID;
    s_tNavLpthData.bValidBoatPos = FALSE;
}

void free_path(void) {
    H_MEMORY_vFree(s_tNavLpthData.pLorpath);
    s_tNavLpthData.pLorpath = nullptr;
}

void forget_path(LANG_TEXT* why) {
    T_NAV_vSetNavUIError(why);
    s_tNavLpthData.pLorpath = nullptr;
    s_tNavLpthData.u16wpt = NAV_NO_ID;
}

// The approach waypoint at `p` (the path's origin) or, when it is (0, 0),
// at the boat; FALSE with the path forgotten when there is none.
BOOLEAN make_approach(POINT p) {
    if (p.x == 0 || p.y == 0) {
        if (!boat_position(&p)) {
            forget_path(&lang::Fix_Required);
            return FALSE;
        }
    }
    const U16 id = T_NAV_QUILLON_u16GetOrCreateWaypointIdAtPos(&p);
    if (id == NAV_NO_ID) {
        forget_path(&lang::No_Waypoints);
        return FALSE;
    }
    s_tNavLpthData.u16wpt = id;
    return TRUE;
}

void need_box(LORPATH* p) {
    if (p->tHeader.ptLowerLeft.x == 0 || p->tHeader.ptUpperRight.y == 0)
        T_NAV_QUILLON_vCalculateLLURPoints(p);
}

} // namespace

namespace navengine {

const LORPATH* current_lorpath(void) {
    return s_tNavLpthData.pLorpath;
}

NavLorpathState nav_lorpath_state(void) {
    const ST_NAV_LORPATH_DATA& d = s_tNavLpthData;
    return NavLorpathState{d.pLorpath,           d.bToStart,  d.u16wpt,
                           d.u32ClosestTP,       d.eLpthType, d.bValidBoatPos,
                           d.ptBoatAtFTCSegStart};
}

void drop_nav_lorpath(const LORPATH* pKeep) {
    NavDataLock lock;
    // A report that hands back the record already held keeps it.
    if (s_tNavLpthData.pLorpath != pKeep) free_path();
    drop_approach_waypoint();
}

void mark_contour_segment_start(LORPATH* p) {
    NavDataLock lock;
    POINT boat;
    if (boat_position(&boat)) {
        s_tNavLpthData.ptBoatAtFTCSegStart = boat;
        s_tNavLpthData.bValidBoatPos = TRUE;
    }
    p->tHeader.u32ClosestTP = 0;
    s_tNavLpthData.u32ClosestTP = 0;
}

void take_contour_nav_lorpath(LORPATH* p) {
    NavDataLock lock;
    T_NAV_QUILLON_vCalculateLLURPoints(p);
    if (p->tHeader.u32DateTime == 0) p->tHeader.u32DateTime = db_valid_u32(FCID("IDTM"), 0);
    s_tNavLpthData.pLorpath = p;
    s_tNavLpthData.eLpthType = LORPATH_TYPE_FTC;
    p->tHeader.u32Style = kWideLine;
    p->tHeader.u32Color = kContourColour;
}

const LORPATH* followed_regular_lorpath(void) {
    return s_tNavLpthData.eLpthType == LORPATH_TYPE_REGULAR ? s_tNavLpthData.pLorpath : nullptr;
}

void lorpath_command(int sub, void* pData) {
    NavDataLock lock;
    auto* start = static_cast<LorpathStart*>(pData);
    switch (sub) {
    case 0:
        if (!start || !start->pLorpath) break;
        free_path();
        drop_approach_waypoint();
        need_box(start->pLorpath);
        s_tNavLpthData.pLorpath = start->pLorpath;
        s_tNavLpthData.eLpthType = static_cast<LORPATH_TYPE>(start->eLpthType);
        if (start->eLpthType == LORPATH_TYPE_REGULAR) {
            POINT origin = start->pLorpath->tHeader.ptOriginPt;
            if (make_approach(origin)) {
                s_tNavLpthData.bToStart = start->bToStart;
                s_tNavLpthData.u32ClosestTP = start->nClosestTP;
            }
        } else if (start->eLpthType == LORPATH_TYPE_FTC) {
            start->pLorpath->tHeader.u32Style = kWideLine;
            start->pLorpath->tHeader.u32Color = kContourColour;
        }
        break;
    case 1:
        if (!start || !s_tNavLpthData.pLorpath) break;
        drop_approach_waypoint();
        make_approach(POINT{0, 0});
        break;
    case 2:
        free_path();
        drop_approach_waypoint();
        return;
    case 3: {
        free_path();
        drop_approach_waypoint();
        auto* p = static_cast<LORPATH*>(H_MEMORY_pvMallocNoWait(sizeof(LORPATH)));
        if (p) {
            memset(p, 0, sizeof *p);
            const POINT pt = pData ? *static_cast<const POINT*>(pData) : POINT{0, 0};
            s_tNavLpthData.u32ClosestTP = 0xFFFF;
            s_tNavLpthData.eLpthType = LORPATH_TYPE_RECORDING;
            p->tHeader.nCount = 1;
            p->aTrackPoints[0] = pt;
            p->tHeader.ptLowerLeft = p->tHeader.ptUpperRight = pt;
            p->tHeader.u32DateTime = db_valid_u32(FCID("IDTM"), 0);
            p->tHeader.u32Color = kRecordingColour;
            p->tHeader.u32Style = kWideLine;
        }
        s_tNavLpthData.pLorpath = p;
        H_MEMORY_vFree(pData);
        return;
    }
    case 4: {
        LORPATH* p = s_tNavLpthData.pLorpath;
        if (p && pData && s_tNavLpthData.eLpthType == LORPATH_TYPE_RECORDING &&
            p->tHeader.nCount < NAV_MAX_LORPATH_POINTS) {
            const POINT pt = *static_cast<const POINT*>(pData);
            p->aTrackPoints[p->tHeader.nCount++] = pt;
            POINT& ll = p->tHeader.ptLowerLeft;
            POINT& ur = p->tHeader.ptUpperRight;
            ll.x = pt.x < ll.x ? pt.x : ll.x;
            ll.y = pt.y < ll.y ? pt.y : ll.y;
            ur.x = pt.x > ur.x ? pt.x : ur.x;
            ur.y = pt.y > ur.y ? pt.y : ur.y;
        }
        H_MEMORY_vFree(pData);
        return;
    }
    case 5:
        if (s_tNavLpthData.pLorpath) T_NAV_QUILLON_vClearNavLorpathInfo();
        return;
    case 6:
        if (!start || !start->pLorpath) break;
        T_NAV_QUILLON_vClearNavLorpathInfo();
        need_box(start->pLorpath);
        s_tNavLpthData.pLorpath = start->pLorpath;
        s_tNavLpthData.eLpthType = static_cast<LORPATH_TYPE>(start->eLpthType);
        s_tNavLpthData.u32ClosestTP = 0xFFFF;
        start->pLorpath->tHeader.u32Style = kWideLine;
        start->pLorpath->tHeader.u32Color = kRecordingColour;
        break;
    default:
        return;
    }
    H_MEMORY_vFree(start);
}

} // namespace navengine

void T_NAV_QUILLON_vClearNavLorpathInfo(void) {
    NavDataLock lock;
    free_path();
    drop_approach_waypoint();
}

namespace {

// A box that shows the value of another item, published as that item's key.
void put_key(FOURCHARID key, FOURCHARID shown, LANG_TEXT* label) {
    H_DATABASE_bUpdateEverythingU32(key, shown, P_NORMAL, D_FCID, label ? *label : nullptr,
                                    DB_NO_TIMEOUT);
}

void handle_quillon(const GENERIC_MESSAGE* m) {
    const auto* q = reinterpret_cast<const NAV_QUILLON_DATA_MSG*>(m);
    if (q->eQlCmd == NAV_QL_CMD_FTC) {
        T_NAV_QUILLON_vExecuteFTCCmd(const_cast<NAV_QUILLON_DATA_MSG*>(q));
    } else if (q->eQlCmd == NAV_QL_CMD_LPTH) {
        lorpath_command(q->eQlSubCmd, q->pData);
    } else if (q->eQlCmd == NAV_QL_CMD_HEADING && q->eQlSubCmd == 0) {
        show_new_heading_menu();
    } else {
        NAV_LOG("autopilot command %d.%d not handled", q->eQlCmd, q->eQlSubCmd);
    }
}

void dispatch(GENERIC_MESSAGE* m) {
    if (nav_share_handle_mail(m)) return;
    switch (m->Cmd) {
    case CMD_ID_SHUTDOWN:
        T_NAV_vUnregisterForAllNetworkData();
        nav_manager().pfShutdown();
        break;
    case CMD_ID_NEW_DATA:
        T_NAV_vHandleNewData(reinterpret_cast<const MESSAGE_NEW_DATA*>(m));
        break;
    case CMD_ID_RESET_POS:
        handle_reset_pos();
        break;
    case CMD_ID_KEY_CHANGE:
        T_NAV_vHandleKeys(reinterpret_cast<const MSG_KEY_CHANGE*>(m));
        break;
    case CMD_ID_RUN_SYSTEM:
        handle_run_system();
        break;
    case CMD_ID_NAV_QUILLON:
        handle_quillon(m);
        break;
    default:
        break;
    }
}

void start_task(void) {
    // First of all: the chart panes may draw dashed map borders with the
    // pattern as soon as a card is open, and a picture cached before it is
    // registered would keep solid ones.
    T_NAV_vInitOverlayBitmaps();
    s_clkAutoZoom = L_TIMER_Allocate();
    db_publish_task_mailbox(FCID("TNAV"), M_NAV, "Nav Task Mailbox");
    nav_manager().pfGroupDumpStart();
    nav_manager().pfEditDumpStart();
    s_fDistTraveled = -1.0f;
    s_u32NavStartTime = 0;
    s_bUpdateHideStatus = TRUE;
    s_pUpdateHideStatusTimer = L_TIMER_Allocate();
    if (!s_pUpdateHideStatusTimer)
        fatal(__LINE__, "Could allocate waypoint management hide status timer");
    s_pNavTimer = L_TIMER_Allocate();
    put_float(FCID("IDST"), 0.0f, D_DISTANCE);
    put_s32(FCID("IETM"), 0, D_TIME);
    register_for("IPNE");
    register_for("SCLO");
    H_DATABASE_bUpdateEverythingFloat(FCID("IPOT"), 0.0f, P_NORMAL, D_DISTANCE, nullptr, 1);
    contour_reset();
    put_float(FCID("IPID"), 0.0f, D_FLOAT);
    put_float(FCID("IPIO"), 0.0f, D_DISTANCE);

    T_NAV_vSetDefaultSettings(FALSE);
    T_NAV_ALARM_vInit();
    register_for("IERD");
    for (const char* k : {"CVEW", "CNDA", "CVAS", "SCCP", "SNTN", "CCST", "IPEN", "IPPB", "SPCO"})
        register_for(k);
    put_bool(FCID("CCNC"), FALSE);
    put_bool(FCID("SCTV"), TRUE);
    put_bool(FCID("IARO"), FALSE);
    put_bool(FCID("IARA"), TRUE);
    put_bool(FCID("IAZR"), TRUE);
    put_bool(FCID("KZHD"), FALSE);
    register_for("SNLF");
    register_for("SNHL");
    {
        NavDataLock lock;
        U_NAV_vClearTrack(&s_CurrentTrack.sHeader);
        memset(&s_CurrentRoute, 0, sizeof s_CurrentRoute);
        s_CurrentRoute.u32Word = RT_NOT_SHARED;
        T_NAV_vInitTracksWaypointsRoutes();
    }
    s_bLastWaypointMenuCreated = s_bCursorToWaypointMenuCreated = FALSE;
    s_bLastRouteMenuCreated = s_bCurrentActiveRouteMenuCreated = FALSE;
    register_for("CLWC", TRUE);
    register_for("CLRT", TRUE);
    put_s32(FCID("CCRT"), -1);
    register_for("CCRT", TRUE);
    for (const char* k : {"IRT0", "IRT1", "IRT2", "IRT3", "IRT4"})
        register_for(k, TRUE);
    register_for("CVAS");
    U_MENU_bRegisterMainActionMenu(&lang::Format_Nav_Directories, &lang::Setup, MENU_WIPE_NAV_ALL,
                                   T_NAV_vWipeNav, FALSE, M_ADVANCED);
}

} // namespace

BOOLEAN T_NAV_bGPSDetected(void) {
    return s_b_GPSDetected;
}

void T_NAV_vActivateUpdateHideStatus(void) {
    s_bUpdateHideStatus = TRUE;
}

// The first fix: the info boxes and navigation values, the MARK and GOTO
// keys, and the once-a-second step.
void T_NAV_vHandleGPSDetected(void) {
    s_b_GPSDetected = TRUE;
    for (const char* k : {"ISEN", "YST1", "YST2", "YST3"})
        register_for(k);
    for (const char* k : {"YST4", "ELPM", "ENPM"})
        register_for(k, TRUE);
    for (const NavWindow& w : s_aNavViews) {
        U_MENU_bRegisterZipmenuMenu(w.view, w.split);
        if (s_bTrackEnable) register_track_hot_items(w);
        // The bird's-eye picture draws no chart detail to take away.
        const bool birds_eye =
            std::any_of(std::begin(s_a3DChartViews), std::end(s_a3DChartViews),
                        [&](const NavWindow& b) { return b.view == w.view && b.split == w.split; });
        if (!birds_eye)
            U_MENU_bRegisterHotActionMenu(&lang::Chart_Declutter, &ChartDeClutter_icon,
                                          MENU_CHART_DECLUTTER, nav_chart_card().pfChartDeclutter,
                                          FALSE, M_ADVANCED, w.view, w.split);
    }
    // The store was loaded before the views had their menus: waypoints it
    // already held would get their cursor-to item only at the next change.
    T_NAV_vUpdateCursorToWaypointMenuRegistration();
    // The titles name the boxes in the readout choices; a write without one
    // would take away a title another task gave ("Timer", the info task's).
    put_key(FCID("BHDG"), FCID("IHDG"), &lang::Course);
    // The boxes the chart draws: position, time and date, time, cross-track
    // error over distance to go, time to go over speed.
    nav_chart().pfRegisterBoxes();
    put_s32(FCID("ITAW"), 0, D_TIME);
    put_key(FCID("BTAW"), FCID("ITAW"), &lang::Timer);
    put_float(FCID("IXTE"), 0.0f, D_DISTANCE);
    put_float(FCID("IBRG"), 0.0f, D_HEADING);
    put_float(FCID("IVMG"), 0.0f, D_SPEED);
    put_s32(FCID("ITTG"), -1, D_TIME);
    put_key(FCID("BTTG"), FCID("ITTG"), &lang::TTG);
    put_key(FCID("QTTG"), FCID("ITTG"), &lang::TTG);
    put_key(FCID("BBRG"), FCID("IBRG"), nullptr);
    // The time to go's box once more, now without its title: it is not
    // among the readout choices (the chart's column shows it while the
    // unit navigates).
    put_key(FCID("BTTG"), FCID("ITTG"), nullptr);
    put_key(FCID("BXTE"), FCID("IXTE"), nullptr);
    put_key(FCID("BDTG"), FCID("IDTG"), nullptr);
    L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
    if (!s_bNavAndChartTabsRegistered) {
        U_MENU_bRegisterTab(&lang::Nav, NAV_TAB_PRIORITY, &NavTab_icon, M_BASIC);
        U_MENU_bRegisterTab(&lang::Chart, CHART_TAB_PRIORITY, &ChartTab_icon, M_BASIC);
        // The chart set-up offered its selection before the tab existed.
        nav_chart().pfRegisterChartSelectMenuItem();
    }
    register_main_menu_items();
    register_chart_card_menu_items();
    U_MENU_bRegisterMainActionMenu(&lang::Waypoints_Routes_Tracks, &lang::Nav,
                                   MENU_WAYPOINTS_ROUTES_TRACKS, nav_manager().pfSetup, FALSE,
                                   M_BASIC);
    U_MENU_bRegisterMainActionMenu(&lang::Waypoint_Settings, &lang::Nav, MENU_WAYPOINT_SETTINGS,
                                   nav_manager().pfWaypointSettingsSetup, FALSE, M_BASIC);
    T_NAV_vRegisterCurrentTrackMenu(s_bTrackEnable);
    U_MENU_bRegisterMainActionMenu(&lang::Saved_Tracks_Defaults, &lang::Nav, MENU_TRACKS,
                                   T_NAV_vTrackDefaults, FALSE, M_BASIC);
    T_NAV_vRegisterChartViews();
    U_KEYBOARD_bRegisterKeys(M_NAV, KEY_MASK_MARK | KEY_MASK_GOTO, KEY_DOWN, FALSE, FALSE,
                             NOT_CURSOR_KEY, REGISTER_EXCLUSIVE);
    if (s_pNavTimer && L_TIMER_GetRemaining(s_pNavTimer) == 0)
        L_TIMER_Start(s_pNavTimer, 1000, 1000, SEMA_TIMER_NAV);
    s_bNavAndChartTabsRegistered = TRUE;
}

void T_NAV_vMain(void) {
    const SEMA waits[] = {SEMA_MBOX_NAV,
                          SEMA_TIMER_NAV,
                          SEMA_TIMER_WAYPOINT_TIMER,
                          SEMA_KEYBOARD_LONG_GOTO,
                          SEMA_GPS_DETECTED,
                          SEMA_NAVI_AUTOZOOM_RESTORE,
                          0};
    start_task();
    for (;;) {
        nav_share_register();
        switch (L_SEMA_WaitMultiple(waits)) {
        case SEMA_MBOX_NAV:
            while (MSGHEADER* h = L_MBOX_Receive(M_NAV)) {
                dispatch(reinterpret_cast<GENERIC_MESSAGE*>(h));
                H_MEMORY_vDumpMail(h);
            }
            break;
        case SEMA_TIMER_NAV:
            nav_manager().pfHandleUpdateNAVUITimer();
            T_NAV_vHandleUpdateTimer();
            contour_offset_tick();
            break;
        case SEMA_TIMER_WAYPOINT_TIMER:
            // The overlays draw only waypoints of visible groups: recompute
            // which those are after a change (and once after the start).
            if (s_bUpdateHideStatus.exchange(FALSE)) nav_manager().pfCheckWaypointInVisibleGroup();
            break;
        case SEMA_KEYBOARD_LONG_GOTO:
            if (s_u16MOBWaypoint == NAV_NO_ID) T_NAV_vStartMOB();
            break;
        case SEMA_GPS_DETECTED:
            T_NAV_vHandleGPSDetected();
            break;
        case SEMA_NAVI_AUTOZOOM_RESTORE:
            put_bool(FCID("IAZR"), TRUE);
            break;
        default:
            break;
        }
    }
}

namespace navengine {
void reset_alarms_for_test(void);
void reset_sim_for_test(void);
void reset_update_for_test(void);
void reset_keys_for_test(void);
void reset_goto_for_test(void);

void reset_all_for_test(void) {
    memset(&s_CurrentRoute, 0, sizeof s_CurrentRoute);
    s_CurrentRoute.u32Word = RT_NOT_SHARED;
    U_NAV_vClearTrack(&s_CurrentTrack.sHeader);
    s_pCurrentRoute = nullptr;
    s_bCurrentRouteHasChanged = s_bCurrentRouteIsInReverse = FALSE;
    s_s16UnifiedRouteSave = NAV_NO_ID;
    s_bUnifiedTempRoute = FALSE;
    s_nRoutePointUsed = 0;
    s_nRoutePointTarget = 1;
    s_bRecalculate = FALSE;
    s_u32TimeOWT = s_u32NavStartTime = 0;
    s_ptOWT = POINT{0, 0};
    s_fDistTraveled = -1.0f;
    s_RouteStartWaypoint = WAYPOINT{};
    s_s16RouteStartWPIndex = -1;
    s_bStartedRouteInMiddle = s_bInitialTravelBackwards = s_bReverse = s_bShortenedRoute = FALSE;
    s_s32MiddleWPIndex = -1;
    s_s16RouteWPCount = 0;
    s_pEndNavigationComplete = nullptr;
    s_u16MOBWaypoint = NAV_NO_ID;
    s_bCurrentActiveRouteMenuCreated = FALSE;
    s_bNavAndChartTabsRegistered = FALSE;
    s_clkAutoZoom = nullptr;
    lorpath_command(2, nullptr);
    contour_reset();
    reset_track_state();
    reset_alarms_for_test();
    reset_sim_for_test();
    reset_update_for_test();
    reset_keys_for_test();
    reset_goto_for_test();
    T_NAV_CONF_vReset();
    reset_items_for_test();
}
} // namespace navengine
