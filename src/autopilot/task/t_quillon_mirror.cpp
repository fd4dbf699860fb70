// The autopilot's progress and mode changes mirrored into the unit: the
// settings items the display reads, the unit's own navigation display,
// which shows the autopilot's navigation as the unit's, and the quick-menu
// entries that follow the autopilot's state.
#include "autopilot/task/t_quillon_internal.h"
#include "autopilot/task/t_quillon_nav_internal.h"
#include "autopilot/navquery/u_nav_quillon.h"
#include "autopilot/client/u_nav_quillon_mail.h"
#include "autopilot/client/u_quillon.h"
#include "core/runtime/h_database.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/u_convert.h"
#include "lang/autopilot.h"
#include "nav/maths/nv_navig.h"
#include "nav/engine/t_nav.h"
#include "nav/engine/t_nav_alarm.h"
#include "nav/engine/t_nav_contour.h"
#include "ui/framework/menu_priority.h"
#include "ui/client/u_menu.h"

#include <cmath>
#include <cstring>

namespace {

using namespace quillon;

constexpr FOURCHARID kIPMD = FCID("IPMD");
constexpr FOURCHARID kIPAH = FCID("IPAH");

NavState& st() {
    return nav_state();
}

void put_u32(FOURCHARID k, U32 v) {
    H_DATABASE_bUpdateValueU32(k, v, P_NORMAL);
}
void put_bool(FOURCHARID k, bool v) {
    H_DATABASE_bUpdateValueBoolean(k, v ? TRUE : FALSE, P_NORMAL);
}

void alarms_off() {
    T_NAV_vUpdateQuillonAlarms(FALSE, FALSE);
}
void stop() {
    T_NAV_vStopNavigating(FALSE, nullptr);
}
// The active name keeps at most 11 characters and its NUL; the caller
// holds the state's mutex.
void set_name_locked(const char* name) {
    std::memset(st().acActiveNameStr, 0, sizeof st().acActiveNameStr);
    if (name != nullptr)
        std::memcpy(st().acActiveNameStr, name, strnlen(name, sizeof st().acActiveNameStr - 1));
}
void name_clear() {
    set_active_name_here(nullptr);
}
void cancel_entry(bool on) {
    T_QUILLON_vRegister_Cancel_Nav(on ? TRUE : FALSE);
}

// A recorded path followed is followed no more.
void end_playback() {
    if (!st().bPlayBackActive) return;
    st().bPlayBackActive = false;
    U_NAV_QUILLON_vLpthNavEnded();
}

void start_nav_over_unit_nav() {
    if (st().bNavigationActive) {
        alarms_off();
        stop();
    }
}

void set_mode(U32 mode) {
    put_u32(kIPMD, mode);
}

// A navigation of any kind ends on the unit.
void end_everything(U32 s) {
    name_clear();
    set_mode(QUILLON_MANUAL_MODE);
    T_QUILLON_vCancelNavigationPause();
    if (st().bRouteActive) {
        t_quillon_end_route_display();
        alarms_off();
        cancel_entry(false);
    }
    if (st().bNavigationActive) {
        st().bNavigationActive = false;
        alarms_off();
        stop();
    }
    end_playback();
    if (st().bFTContourActive) {
        U_NAV_QUILLON_vOnFTCEnded();
        T_QUILLON_vRegister_FTContour_Zipmenu(TRUE, FALSE);
        st().bFTContourActive = false;
        st().bFTCinitiator = false;
    }
    // The unit's own recording goes on without the autopilot.
    if (st().bRecordActive && !record_state().bFFrecord) {
        st().bRecordActive = false;
        put_bool(FCID("IPRA"), false);
        U_NAV_QUILLON_vLpthRecordingEnded();
        T_QUILLON_vRegister_StopRecord_Zipmenu(TRUE);
        if (s == QUILLON_STATUS_DISCONNECTED)
            T_QUILLON_vRegister_Record_Menu(TRUE, FALSE);
        else
            T_QUILLON_vRegister_Record_Menu(FALSE, TRUE);
    }
    if (st().bAutoPilotActive) {
        st().bAutoPilotActive = false;
        put_u32(kIPAH, 0);
    }
    if (s == QUILLON_STATUS_DISCONNECTED && st().bCruiseControlActive) {
        st().bCruiseControlActive = false;
        put_bool(FCID("IPCA"), false);
    }
}

// The row of one status change; p may be replaced for the stored parameter.
void apply_row(U32 s, U16& p) {
    NavState& n = st();
    switch (s) {
    case QUILLON_STATUS_GOWAYPT:
    case QUILLON_STATUS_GOSTAYVOR: {
        start_nav_over_unit_nav();
        const POINT origin = get_point(&NavState::tNavOriginPt);
        T_NAV_bStartRouteWithWayptOrigin(p, &origin);
        n.bPlayBackActive = false;
        n.bNavigationActive = true;
        cancel_entry(true);
        set_mode(s == QUILLON_STATUS_GOWAYPT ? QUILLON_GOTO_WAYPT_MODE : QUILLON_GOTO_STYVR_MODE);
        break;
    }
    case QUILLON_STATUS_GOWAYPT_CANCEL:
        set_point(&NavState::tNavOriginPt, POINT{0, 0});
        n.bNavigationActive = false;
        alarms_off();
        stop();
        cancel_entry(false);
        break;
    case QUILLON_STATUS_STAYVOR:
        if (n.bNavigationActive) {
            if (n.bRouteActive) {
                n.bRouteActive = false;
            } else {
                stop();
            }
            n.bNavigationActive = false;
            end_playback();
            alarms_off();
        }
        if (p == 0xFFFD) p = n.u16LastSavedWaypt;
        n.bStayvorActive = true;
        n.bNavigationActive = true;
        T_QUILLON_vRegister_StayvorNow_Zipmenu(TRUE);
        cancel_entry(true);
        set_mode(QUILLON_STAYVOR_MODE);
        break;
    case QUILLON_STATUS_STAYVOR_SAVE:
        T_QUILLON_vSaveTempWaypoint();
        T_QUILLON_vRegister_SaveStayvor_Zipmenu(TRUE);
        break;
    case QUILLON_STATUS_STAYVOR_CANCEL:
        T_QUILLON_vCancelNavigationPause();
        n.bNavigationActive = false;
        stop();
        cancel_entry(false);
        break;
    case QUILLON_STATUS_LORPATH_TO_START:
    case QUILLON_STATUS_LORPATH_TO_END: {
        start_nav_over_unit_nav();
        n.bPlayBackActive = true;
        n.bNavigationActive = true;
        T_QUILLON_vRegister_ReverseNav_Zipmenu(FALSE);
        cancel_entry(true);
        const bool toStart = s == QUILLON_STATUS_LORPATH_TO_START;
        set_point(&NavState::tLorpathEndPt,
                  get_point(toStart ? &NavState::tLorpathFirstPt : &NavState::tLorpathLastPt));
        set_mode(toStart ? QUILLON_LORPATH_REV_MODE : QUILLON_LORPATH_FWD_MODE);
        break;
    }
    case QUILLON_STATUS_LORPATH_CANCEL:
        n.bNavigationActive = false;
        n.bPlayBackActive = false;
        T_QUILLON_vCancelNavigationPause();
        alarms_off();
        stop();
        cancel_entry(false);
        T_QUILLON_vRegister_ReverseNav_Zipmenu(TRUE);
        U_NAV_QUILLON_vLpthNavEnded();
        break;
    case QUILLON_STATUS_LORPATH_REVERSE: {
        const bool toStart = db_stored_u32(kIPMD, 0) == QUILLON_LORPATH_FWD_MODE;
        set_point(&NavState::tLorpathEndPt,
                  get_point(toStart ? &NavState::tLorpathFirstPt : &NavState::tLorpathLastPt));
        set_mode(toStart ? QUILLON_LORPATH_REV_MODE : QUILLON_LORPATH_FWD_MODE);
        U_NAV_QUILLON_vLpthNavReversed(toStart ? TRUE : FALSE, p);
        break;
    }
    case QUILLON_STATUS_ROUTE_TO_START:
    case QUILLON_STATUS_ROUTE_TO_END:
        // A route the autopilot starts from a go-to it extends keeps the
        // unit's display of that go-to.
        if (p == 0) start_nav_over_unit_nav();
        n.bRouteActive = true;
        n.bNavigationActive = true;
        cancel_entry(true);
        T_QUILLON_vRegister_ReverseNav_Zipmenu(TRUE);
        set_mode(s == QUILLON_STATUS_ROUTE_TO_START ? QUILLON_ROUTE_REV_MODE
                                                    : QUILLON_ROUTE_FWD_MODE);
        break;
    case QUILLON_STATUS_ROUTE_REVERSE:
        set_mode(db_stored_u32(kIPMD, 0) == QUILLON_ROUTE_FWD_MODE ? QUILLON_ROUTE_REV_MODE
                                                                   : QUILLON_ROUTE_FWD_MODE);
        T_NAV_bReverseCurrentRoute();
        break;
    case QUILLON_STATUS_ROUTEPT_ARRIVAL:
        T_NAV_vOnArrival(nullptr);
        break;
    case QUILLON_STATUS_SKIP_ROUTEPT:
        T_NAV_vSkipCurrentRouteWaypoint();
        break;
    case QUILLON_STATUS_ROUTE_CANCEL:
        t_quillon_end_route_display();
        T_QUILLON_vCancelNavigationPause();
        alarms_off();
        cancel_entry(false);
        break;
    case QUILLON_STATUS_FTCONTOUR:
        start_nav_over_unit_nav();
        n.bFTContourActive = true;
        n.bNavigationActive = true;
        T_QUILLON_vRegister_FTContour_Zipmenu(FALSE, TRUE);
        set_mode(QUILLON_CONTOUR_MODE);
        break;
    case QUILLON_STATUS_FTCONTOUR_EXTEND:
        if (n.bFTCinitiator && !n.bExtendInProgress) {
            U_NAV_QUILLON_vExtendFTC();
            n.bExtendInProgress = true;
        }
        break;
    case QUILLON_STATUS_FTCONTOUR_REVERSE:
        set_mode(QUILLON_CONTOUR_MODE);
        break;
    case QUILLON_STATUS_FTCONTOUR_CANCEL:
        alarms_off();
        T_QUILLON_vCancelNavigationPause();
        stop();
        U_NAV_QUILLON_vOnFTCEnded();
        T_QUILLON_vRegister_FTContour_Zipmenu(TRUE, FALSE);
        if (db_stored_u32(FCID("CTRE"), 0) != 0) T_QUILLON_vRegister_BackTrack_Zipmenu(FALSE);
        n.bFTContourActive = false;
        n.bFTCinitiator = false;
        n.bNavigationActive = false;
        break;
    case QUILLON_STATUS_RECORDING:
        n.bRecordActive = (p & 0xFF) != 0;
        if (!n.bRecordActive) {
            T_QUILLON_vCancelNavigationPause();
            U_NAV_QUILLON_vLpthRecordingEnded();
            T_QUILLON_vRegister_Record_Menu(FALSE, TRUE);
            T_QUILLON_vRegister_StopRecord_Zipmenu(TRUE);
        } else {
            if (n.bNavigationActive) {
                stop();
                alarms_off();
                n.bNavigationActive = false;
            }
            T_QUILLON_vRegister_Record_Menu(FALSE, FALSE);
            T_QUILLON_vRegister_StopRecord_Zipmenu(FALSE);
        }
        put_bool(FCID("IPRA"), n.bRecordActive);
        break;
    case QUILLON_STATUS_AUTOPILOT:
        if (!s_bNavAllowed) {
            n.bAutoPilotActive = false;
            p = 0;
        } else {
            n.bAutoPilotActive = p != 0;
            if (n.bAutoPilotActive && n.bNavigationActive) {
                name_clear();
                set_mode(QUILLON_MANUAL_MODE);
                T_QUILLON_vCancelNavigationPause();
                if (n.bRouteActive) t_quillon_end_route_display();
                if (n.bNavigationActive) {
                    stop();
                    n.bNavigationActive = false;
                }
                end_playback();
                alarms_off();
                cancel_entry(false);
            }
        }
        put_u32(kIPAH, p);
        if (n.bAutoPilotActive) put_u32(FCID("IPAO"), static_cast<U32>(p) - 1u);
        T_QUILLON_vRegister_AutoPilot_Zipmenu(FALSE, n.bAutoPilotActive ? TRUE : FALSE);
        break;
    case QUILLON_STATUS_AUTOPILOT_RECORD:
        n.bAutoPilotActive = true;
        n.bRecordActive = true;
        alarms_off();
        stop();
        T_QUILLON_vRegister_StopRecord_Zipmenu(FALSE);
        T_QUILLON_vRegister_AutoPilot_Zipmenu(FALSE, TRUE);
        set_mode(QUILLON_RECORD_MODE);
        break;
    case QUILLON_STATUS_CRUISECONTROL:
        n.bCruiseControlActive = (p & 0xFF) != 0;
        put_u32(FCID("IPCA"), p & 0xFF);
        break;
    case QUILLON_STATUS_DISCONNECTED:
    case QUILLON_STATUS_NAVIGATION_CANCELLED:
        end_everything(s);
        break;
    case QUILLON_STATUS_STAYVOR_RESUME:
        if (p == 0) {
            T_QUILLON_vCancelNavigationPause();
            if (n.bAutoPilotActive) put_u32(kIPAH, n.u32ResumeHeading);
        } else {
            if (p == 0xFFFD) p = n.u16LastSavedWaypt;
            if (n.bAutoPilotActive) {
                n.u32ResumeHeading = db_stored_u32(kIPAH, 0);
                put_u32(kIPAH, 0);
            }
            T_QUILLON_vRegister_StayvorNow_Zipmenu(TRUE);
            T_QUILLON_vRegister_ResumeNav_Zipmenu(FALSE);
            n.bNavigationPaused = true;
            n.bStayvorActive = true;
        }
        break;
    case QUILLON_STATUS_PROP_LOCKOUT:
        if (((p & 0xFF) != 0) != s_bInPropLockout) {
            s_bInPropLockout = (p & 0xFF) != 0;
            put_bool(FCID("IPPL"), s_bInPropLockout);
            T_QUILLON_bCheckNavAllowed();
        }
        break;
    case QUILLON_STATUS_COMMAND_LOCKOUT:
        if (((p & 0xFF) != 0) != s_bInCmdLockout) {
            s_bInCmdLockout = (p & 0xFF) != 0;
            put_bool(FCID("IPPL"), s_bInCmdLockout || s_bInPropLockout);
            T_QUILLON_bCheckNavAllowed();
        }
        break;
    case QUILLON_STATUS_MOTOR_STATE:
        put_u32(FCID("IPMS"), p);
        break;
    case QUILLON_STATUS_TWR_ERASED:
        // The autopilot's data are gone: the export's first item.
        if (export_active()) T_QUILLON_vPresetData();
        break;
    default:
        // 22, 25, 29, 30 and unknown values.
        break;
    }
}

void common_tail(bool bWasActive, U16 p) {
    NavState& n = st();
    const bool active = n.bNavigationActive;
    put_bool(FCID("IPNO"), active);
    // While the autopilot navigates, only a running recording is offered
    // (to stop it); otherwise recording can be started again.
    if (n.bRecordActive)
        T_QUILLON_vRegister_Record_Menu(FALSE, FALSE);
    else
        T_QUILLON_vRegister_Record_Menu(active ? TRUE : FALSE, TRUE);
    if (active) {
        if (!bWasActive) {
            n.u32ActiveStartTime = db_stored_u32(FCID("IDTM"), 0);
            H_DATABASE_bUpdateValueS32(FCID("IETM"), 0, P_NORMAL);
            H_DATABASE_bUpdateValueFloat(FCID("IDST"), 0.0f, P_NORMAL);
        }
    } else {
        set_mode(QUILLON_MANUAL_MODE);
        if (bWasActive) {
            // The navigation has ended: the next one starts with no target,
            // so its first leg runs from the boat, not from this one's last
            // point.
            set_point(&NavState::tLorpathTargetPt, POINT{0, 0});
            set_point(&NavState::tLorpathCurrentPt, POINT{0, 0});
        }
    }
    n.u16StatusParam = p;
}

F32 feet_internal(U32 feet) {
    return static_cast<F32>(dConvertToInternal(feet, D_DISTANCE, U_FEET));
}

F32 bearing_internal(U32 degrees) {
    return static_cast<F32>(dConvertToInternal(degrees, D_HEADING, U_DEG_TRUE));
}

void put_track(const POINT& from, const POINT& to) {
    double angle = 0;
    nv_RouteAngle(&from, &to, &angle);
    H_DATABASE_bUpdateValueFloat(FCID("ITRK"), static_cast<F32>(angle), P_NORMAL);
}

void put_distance_item(FOURCHARID k, F32 v) {
    H_DATABASE_bUpdateEverythingFloat(k, v, P_NORMAL, D_DISTANCE, nullptr, DB_NO_TIMEOUT);
}

// The cross-track error while a contour is followed: the distance from
// the autopilot to its target, across the leg's course.
void put_cross_track(U32 bearingDeg) {
    F32 track = 0;
    H_DATABASE_bFetchFloat(FCID("ITRK"), &track, nullptr, nullptr);
    const POINT cur = get_point(&NavState::tLorpathCurrentPt);
    const POINT tgt = get_point(&NavState::tLorpathTargetPt);
    const double nm = U_QUILLON_dCrossTrackNm(&cur, &tgt, track, bearingDeg);
    put_distance_item(FCID("IXTE"),
                      static_cast<F32>(dConvertToInternal(nm, D_DISTANCE, U_NAUT_MILES)));
}

void op_status(const GMSG_QUILLON_OPSTATUS* o) {
    NavState& n = st();
    POINT pt{};
    T_QUILLON_bConvertLL2MM(&pt, o->s32Lat, o->s32Lon);
    n.u32DistTraveled = o->u32Distance1 / 10;
    n.u32Bearing = o->u32Bearing / 10;
    H_DATABASE_bUpdateValueFloat(FCID("IDST"), feet_internal(n.u32DistTraveled), P_NORMAL);
    const F32 brg = bearing_internal(n.u32Bearing);
    switch (o->u32Command) {
    case QL_CMD_UPDATE_PLAYBACK:
        n.u32DistRemaining = o->u32Distance2 / 10;
        H_DATABASE_bUpdateValueFloat(FCID("IBRG"), brg, P_NORMAL);
        if (o->bNewTarget != 0) {
            // The previous target is the leg's origin; before the first
            // there is none, and the leg starts where the autopilot is.
            POINT origin = get_point(&NavState::tLorpathTargetPt);
            if (origin.x == 0 && origin.y == 0)
                origin = origin_or_boat(get_point(&NavState::tLorpathCurrentPt));
            set_point(&NavState::tNavOriginPt, origin);
            n.u16LorpathTargetIndex = static_cast<U16>(o->bNewTarget);
            set_point(&NavState::tLorpathTargetPt, pt);
            if (!n.bRouteActive) {
                put_track(origin, pt);
                T_NAV_vUpdateQuillonOWT(&pt, FALSE);
            }
        } else {
            set_point(&NavState::tLorpathCurrentPt, pt);
        }
        if (n.bFTContourActive) put_cross_track(n.u32Bearing);
        break;
    case QL_CMD_REVERSE_NAV: {
        set_point(&NavState::tLorpathTargetPt, pt);
        n.u16LorpathTargetIndex = static_cast<U16>(o->bNewTarget);
        const POINT cur = get_point(&NavState::tLorpathCurrentPt);
        set_point(&NavState::tNavOriginPt, cur);
        set_point(&NavState::tLorpathStartPt, cur);
        H_DATABASE_bUpdateValueFloat(FCID("IBRG"), brg, P_NORMAL);
        n.u32DistRemaining = o->u32Distance2 / 10;
        put_distance_item(FCID("IDTG"), feet_internal(n.u32DistRemaining));
        if (!n.bRouteActive) {
            put_track(cur, pt);
            T_NAV_vUpdateQuillonOWT(&cur, FALSE);
        }
        const U32 s = n.bFTContourActive ? QUILLON_STATUS_FTCONTOUR_REVERSE
                      : n.bRouteActive   ? QUILLON_STATUS_ROUTE_REVERSE
                                         : QUILLON_STATUS_LORPATH_REVERSE;
        T_QUILLON_vStatusChange(s, static_cast<U16>(o->bNewTarget & 0xFFFF));
        break;
    }
    case QL_CMD_UPDATE_RECORD:
        U_NAV_QUILLON_vLpthRecordPoint(&pt);
        break;
    case QL_CMD_UPDATE_WAYPOINT:
    case QL_CMD_UPDATE_AUTOPILOT:
    case QL_CMD_UPDATE_STAYVOR:
        H_DATABASE_bUpdateValueFloat(FCID("IBRG"), brg, P_NORMAL);
        break;
    default:
        break;
    }
}

} // namespace

void T_QUILLON_vStatusChange(U32 eStatusEnum, U16 u16StatusParam) {
    const bool wasActive = st().bNavigationActive;
    U16 p = u16StatusParam;
    if (eStatusEnum == QUILLON_STATUS_none) {
        if (p == st().u16StatusParam) return;
    } else {
        apply_row(eStatusEnum, p);
    }
    common_tail(wasActive, p);
}

BOOLEAN T_QUILLON_bGmsgStatusChange(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
    const auto* v = static_cast<const U32*>(pMsgInfo->pStructMsg);
    U32 status = 0;
    if (v != nullptr) {
        status = *v >> 16;
        T_QUILLON_vStatusChange(status, static_cast<U16>(*v & 0xFFFF));
    }
    answer_u32(pMsgInfo,
               status == QUILLON_STATUS_START_UPLOAD ? GMSG_ID_QUILLON_START_UPLOAD_ACK
                                                     : GMSG_ID_QUILLON_ACK,
               QL_STATUS_SUCCESS);
    return TRUE;
}

BOOLEAN T_QUILLON_bGmsgOpStatus(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
    const auto* o = static_cast<const GMSG_QUILLON_OPSTATUS*>(pMsgInfo->pStructMsg);
    const NavState& n = st();
    if (o != nullptr && (n.bNavigationActive || n.bRecordActive || n.bAutoPilotActive))
        op_status(o);
    answer_u32(pMsgInfo, GMSG_ID_QUILLON_ACK, QL_STATUS_SUCCESS);
    return TRUE;
}

void quillon::set_active_name_here(const char* pacNewStr) {
    std::lock_guard<std::mutex> lock(st().mutex);
    set_name_locked(pacNewStr);
}

void T_QUILLON_vSetActiveStr(const char* pacNewStr) {
    GMSG_QUILN_U_NAME_CHANGE rec{};
    {
        std::lock_guard<std::mutex> lock(st().mutex);
        set_name_locked(pacNewStr);
        U_UNICODE_vFromVX(rec.uName, st().acActiveNameStr, QUILLON_NAME_UNITS,
                          t_quillon_language());
    }
    rec.u32Command = QL_CMD_UPDATE_LORPATH_NAME;
    send_to_autopilot(GMSG_ID_QUILN_U_NAME_CHANGE, &DT_QUILN_U_NAME_CHANGE, &rec);
}

BOOLEAN T_QUILLON_bGmsgNameChange(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
    const auto* c = static_cast<const GMSG_QUILN_U_NAME_CHANGE*>(pMsgInfo->pStructMsg);
    if (c != nullptr) {
        char name[QUILLON_NAME_UNITS + 1] = {};
        U_UNICODE_vToVX(name, c->uName, QUILLON_NAME_UNITS, t_quillon_language());
        std::lock_guard<std::mutex> lock(st().mutex);
        set_name_locked(name);
    }
    answer_u32(pMsgInfo, GMSG_ID_QUILLON_ACK, QL_STATUS_SUCCESS);
    return TRUE;
}
