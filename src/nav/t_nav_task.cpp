// The navigation task, task 16: start-up, the wait list, mail dispatch,
// run-system, the set-up on the first fix and the autopilot's path commands.
// It owns the current track, the current route and the simulated boat, and
// runs the once-a-second navigation step.
#include "nav/t_nav_internal.h"

#include "core/h_memory.h"
#include "core/l_mbox.h"
#include "core/l_sema.h"
#include "core/l_utils.h"
#include "core/lsvc.h"
#include "core/system_state.h"
#include "lang.h"
#include "nav/t_nav_alarm.h"
#include "navstore/t_nav_init.h"
#include "navstore/t_nav_nvram.h"
#include "navstore/t_nav_store.h"
#include "ui/u_keyboard.h"

#include <cstring>

namespace navengine {
TIMER_INFO* s_clkAutoZoom = nullptr;
std::atomic<BOOLEAN> s_bUpdateHideStatus{TRUE};
std::atomic<BOOLEAN> s_b_GPSDetected{FALSE};
BOOLEAN s_bCurrentActiveRouteMenuCreated = FALSE;
} // namespace navengine

using namespace navengine;

namespace {

TIMER_INFO* s_pUpdateHideStatusTimer = nullptr;
TIMER_INFO* s_pNavTimer = nullptr;
BOOLEAN s_bLastWaypointMenuCreated = FALSE;
BOOLEAN s_bCursorToWaypointMenuCreated = FALSE;
BOOLEAN s_bLastRouteMenuCreated = FALSE;

void fatal(int line, const char* text) {
    ERROR_error(__FILE_NAME__, static_cast<U32>(line), text);
    U_RESET_vReset(FALSE, FALSE);
}

void register_for(const char* key, BOOLEAN bEveryUpdate = FALSE) {
    H_DATABASE_bRegisterForDataWithConditions(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]),
                                              M_NAV, TRUE, TRUE, bEveryUpdate);
}

BOOLEAN demo_state(void) {
    const U32 st = u32_or(FCID("CCST"), 0);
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
    if (demo_state()) T_NAV_vInitSimulation();
    rebuild_current_track();
    T_NAV_TWR_vInitialScan();
    L_TIMER_Start(s_pUpdateHideStatusTimer, 500, 5000, SEMA_TIMER_WAYPOINT_TIMER);
}

// Recorded-path commands of the autopilot: only the stop and clear forms
// need no path code; the others are logged and their records freed.
void handle_quillon(const GENERIC_MESSAGE* m) {
    struct NAV_QUILLON_DATA_MSG {
        GENERIC_MESSAGE header;
        int eQlCmd;
        int eQlSubCmd;
        void* pData;
    };
    const auto* q = reinterpret_cast<const NAV_QUILLON_DATA_MSG*>(m);
    NAV_LOG("autopilot command %d.%d", q->eQlCmd, q->eQlSubCmd);
    if (q->eQlCmd == 2 && q->eQlSubCmd != 2 && q->eQlSubCmd != 5) H_MEMORY_vFree(q->pData);
}

void handle_key(const MSG_KEY_CHANGE* k) {
    if (T_NAV_CONF_bHandleKeys(k)) return;
}

void dispatch(GENERIC_MESSAGE* m) {
    switch (m->Cmd) {
    case CMD_ID_SHUTDOWN:
        break;
    case CMD_ID_NEW_DATA:
        T_NAV_vHandleNewData(reinterpret_cast<const MESSAGE_NEW_DATA*>(m));
        break;
    case CMD_ID_RESET_POS:
        handle_reset_pos();
        break;
    case CMD_ID_KEY_CHANGE:
        handle_key(reinterpret_cast<const MSG_KEY_CHANGE*>(m));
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
    s_clkAutoZoom = L_TIMER_Allocate();
    db_publish_task_mailbox(FCID("TNAV"), M_NAV, "Nav Task Mailbox");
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
    put_s32(FCID("ITAW"), 0, D_TIME);
    put_float(FCID("IXTE"), 0.0f, D_DISTANCE);
    put_float(FCID("IBRG"), 0.0f, D_HEADING);
    put_float(FCID("IVMG"), 0.0f, D_SPEED);
    put_s32(FCID("ITTG"), -1, D_TIME);
    H_DATABASE_bUpdateEverythingU32(FCID("BHDG"), FCID("IHDG"), P_NORMAL, D_FCID, nullptr,
                                    DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingU32(FCID("BTAW"), FCID("ITAW"), P_NORMAL, D_FCID, nullptr,
                                    DB_NO_TIMEOUT);
    for (const char* k : {"BTTG", "QTTG"})
        H_DATABASE_bUpdateEverythingU32(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]), FCID("ITTG"),
                                        P_NORMAL, D_FCID, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingU32(FCID("BBRG"), FCID("IBRG"), P_NORMAL, D_FCID, nullptr,
                                    DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingU32(FCID("BXTE"), FCID("IXTE"), P_NORMAL, D_FCID, nullptr,
                                    DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingU32(FCID("BDTG"), FCID("IDTG"), P_NORMAL, D_FCID, nullptr,
                                    DB_NO_TIMEOUT);
    L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
    U_KEYBOARD_bRegisterKeys(M_NAV, KEY_MASK_MARK | KEY_MASK_GOTO, KEY_DOWN, FALSE, FALSE,
                             NOT_CURSOR_KEY, REGISTER_EXCLUSIVE);
    if (s_pNavTimer && L_TIMER_GetRemaining(s_pNavTimer) == 0)
        L_TIMER_Start(s_pNavTimer, 1000, 1000, SEMA_TIMER_NAV);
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
        switch (L_SEMA_WaitMultiple(waits)) {
        case SEMA_MBOX_NAV:
            while (MSGHEADER* h = L_MBOX_Receive(M_NAV)) {
                dispatch(reinterpret_cast<GENERIC_MESSAGE*>(h));
                H_MEMORY_vDumpMail(h);
            }
            break;
        case SEMA_TIMER_NAV:
            T_NAV_vHandleUpdateTimer();
            break;
        case SEMA_TIMER_WAYPOINT_TIMER:
            s_bUpdateHideStatus = FALSE;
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
    s_clkAutoZoom = nullptr;
    reset_track_state();
    reset_alarms_for_test();
    reset_sim_for_test();
    reset_update_for_test();
    T_NAV_CONF_vReset();
}
} // namespace navengine
