// Recorded paths made while under way: on the autopilot when it is ready to
// record, else by the unit itself from its own position; the question
// whether to keep a recording and the action that waits behind it; the
// back-track request; and the autopilot's own follow and recording
// messages.
//
// Everything of a recording runs in the link task's thread: the menu
// actions and the answers to the question (which the navigation task's
// box calls in its own thread) come here as command mails, so the
// recording's state needs no lock of its own.
#include "autopilot/task/t_quillon_internal.h"
#include "autopilot/task/t_quillon_nav_internal.h"
#include "autopilot/link/u_crcst.h"
#include "autopilot/navquery/u_nav_quillon.h"
#include "autopilot/client/u_nav_quillon_mail.h"
#include "autopilot/client/u_quillon_client.h"
#include "autopilot/common/u_quillon_common.h"
#include "autopilot/link/u_unicode.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_convert.h"
#include "lang/autopilot.h"
#include "nav/engine/t_nav.h"
#include "nav/engine/t_nav_alarm.h"
#include "nav/engine/t_nav_contour.h"
#include "nav/engine/t_nav_items.h"
#include "navstore/store/t_nav_store.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

using namespace quillon;

// A local recording takes a point once the boat is this far from the last.
constexpr float kRecordStepMetres = 10.0f;
constexpr float kBackTrackSpacingMetres = 10.0f;
constexpr double kMetresPerFoot = 0.3048;
// A follow's flags from the autopilot.
constexpr U32 kToStart = 0x0001;
constexpr U32 kResumed = 0x4000;
constexpr U32 kRecordingSoFar = 0x5000;

RecordState s_record;

NavState& st() {
    return nav_state();
}

bool boat_position(POINT* pt) {
    S32 x = 0, y = 0;
    BOOLEAN vx = FALSE, vy = FALSE;
    if (!H_DATABASE_bFetchS32(FCID("ILON"), &x, &vx, nullptr) ||
        !H_DATABASE_bFetchS32(FCID("ILAT"), &y, &vy, nullptr) || !vx || !vy)
        return false;
    *pt = {x, y};
    return true;
}

U32 now_idtm() {
    U32 t = 0;
    H_DATABASE_bFetchU32(FCID("IDTM"), &t, nullptr, nullptr);
    return t;
}

S32 stored_siid() {
    S32 v = 1;
    BOOLEAN valid = FALSE;
    if (!H_DATABASE_bFetchS32(FCID("SIID"), &v, &valid, nullptr) || !valid) v = 1;
    return v;
}

std::string active_name() {
    std::lock_guard<std::mutex> lock(st().mutex);
    return std::string(st().acActiveNameStr, strnlen(st().acActiveNameStr, kActiveNameBytes));
}

void forget_contour_copy() {
    if (s_record.pConfirmContour != nullptr) H_MEMORY_vFree(s_record.pConfirmContour);
    s_record.pConfirmContour = nullptr;
}

// The navigation task's path of the local recording, kept in the store
// with its length, name, identity and points hash.
void save_local_recording() {
    LORPATH* p = new_lorpath();
    if (p == nullptr) {
        log_me("T_QUILLON: no room to save the recording");
        return;
    }
    bool have = false;
    {
        MutexHold hold(RES_NAV_DATA);
        const LORPATH* recorded = T_NAV_QUILLON_vGetRecordedLpth();
        if (recorded != nullptr && recorded->tHeader.nCount > 0) {
            std::memcpy(static_cast<void*>(p), recorded, sizeof *p);
            have = true;
        }
    }
    if (have) {
        LORPATH_HEADER& h = p->tHeader;
        h.u32DateTime = h.u32DateTimeLastUsed = now_idtm();
        h.u32Visible = 1;
        h.u32Style = 1;
        h.u32TotalLengthFt = s_record.u32DistTraveled;
        h.u32Color = 17;
        const std::string name = active_name();
        std::memset(h.sName, 0, sizeof h.sName);
        std::memcpy(h.sName, name.data(), std::min(name.size(), sizeof h.sName - 1));
        H_DATABASE_bUpdateValueS32(FCID("SIID"), stored_siid() + 1, P_NORMAL);
        U_QUILLON_COMMON_vGenerateLorpathUID(p);
        GMSG_QUILN_U_LORPATH rec{};
        if (T_QUILLON_bLorpathToGmsg(&rec, p, TRUE, TRUE) && rec.daPoints.pData != nullptr) {
            h.u32PointsHash = U_CRCST_u32Calc(
                0xFFFFFFFFu, static_cast<const U32*>(rec.daPoints.pData), rec.daPoints.nMembers);
            H_MEMORY_vFree(rec.daPoints.pData);
        }
        if (T_NAV_u16SaveLorpathFromQuillon(p) == kNone)
            log_me("T_QUILLON: the recording %s found no free path slot", name.c_str());
    }
    H_MEMORY_vFree(p);
}

// Asks "Save Current Lorpath?" with the action to run after the answer;
// an autopilot's recording is told to stop first when asked.
void ask(RECORD_CONFIRM_OPTIONS eOption, bool bStopRecord) {
    s_record.eRecordConfirmation = eOption;
    T_NAV_CONF_vSetup(&lang::Save_Current_Lorpath, T_QUILLON_vSaveRecording,
                      T_QUILLON_vDiscardRecording);
    if (bStopRecord && !s_record.bFFrecord) T_QUILLON_vSendGmsgCmdNoParam(QL_CMD_STOP_RECORD);
}

void start_local_recording() {
    POINT here{};
    if (!boat_position(&here)) {
        log_me("T_QUILLON: no position to record a path from");
        return;
    }
    char name[16];
    std::snprintf(name, sizeof name, "LP%04d", static_cast<int>(stored_siid() + 1));
    set_active_name_here(name);
    set_point(&NavState::tNavOriginPt, here);
    set_point(&NavState::tLorpathStartPt, here);
    set_point(&NavState::tLorpathCurrentPt, here);
    set_point(&NavState::tLorpathLastPt, here);
    U_NAV_QUILLON_vLpthRecordingStarted(&here);
    T_QUILLON_vStatusChange(QUILLON_STATUS_RECORDING, 1);
    s_record.u32LorpathRecordCount = 1;
    s_record.u32DistTraveled = 0;
    s_record.bFFrecord = true;
    st().bRecordActive = true;
}

} // namespace

RecordState& quillon::record_state(void) {
    return s_record;
}

void T_QUILLON_vRecord(U32 u32Flag) {
    if (u32Flag == 0) {
        if (st().bRecordActive) ask(POSTREC_JUST_CONFIRM, true);
        return;
    }
    // A second start would throw away the points of the running one.
    if (st().bRecordActive) return;
    if (s_bUnitFound && s_bNavEnabled && !s_bInCmdLockout) {
        T_QUILLON_vSendGmsgCmdNoParam(QL_CMD_START_RECORD);
        return;
    }
    start_local_recording();
}

void quillon::record_tick(void) {
    if (!st().bRecordActive || !s_record.bFFrecord) return;
    if (s_record.u32LorpathRecordCount >= NAV_MAX_LORPATH_POINTS) {
        st().bRecordActive = false;
        ask(POSTREC_JUST_CONFIRM, false);
        return;
    }
    POINT now{};
    if (!boat_position(&now)) return;
    set_point(&NavState::tLorpathCurrentPt, now);
    const POINT last = get_point(&NavState::tLorpathLastPt);
    const float metres = static_cast<float>(
        dConvertFromInternal(T_NAV_fDistanceBetweenPoints(&last, &now), D_DISTANCE, U_METRES));
    if (!(metres >= kRecordStepMetres)) return;
    set_point(&NavState::tLorpathLastPt, now);
    s_record.u32DistTraveled += static_cast<U32>(metres / kMetresPerFoot);
    U_NAV_QUILLON_vLpthRecordPoint(&now);
    ++s_record.u32LorpathRecordCount;
}

void T_QUILLON_vRecordConfirmation(RECORD_CONFIRM_OPTIONS ePostConfirm, BOOLEAN bStopRecord) {
    ask(ePostConfirm, bStopRecord != FALSE);
}

// The box's answers run in the navigation task's thread: they go to the
// link task, which owns the recording.
void T_QUILLON_vSaveRecording(void) {
    u_quillon_post(QL_CMD_SAVE_RECORD, 1, 0, 0, nullptr);
}

void T_QUILLON_vDiscardRecording(void) {
    u_quillon_post(QL_CMD_SAVE_RECORD, 0, 0, 0, nullptr);
}

void quillon::record_answer(bool bSave) {
    if (s_record.bFFrecord) {
        if (bSave) save_local_recording();
        T_QUILLON_vStatusChange(QUILLON_STATUS_RECORDING, 0);
        s_record.bFFrecord = false;
    } else {
        T_QUILLON_vSendGmsgCmdOneParam(QL_CMD_SAVE_RECORD, bSave ? 1 : 0);
    }
    T_QUILLON_vPostRecordConfirm();
}

void T_QUILLON_vPostRecordConfirm(void) {
    const RECORD_CONFIRM_OPTIONS e = s_record.eRecordConfirmation;
    s_record.eRecordConfirmation = POSTREC_JUST_CONFIRM;
    switch (e) {
    case POSTREC_START_BACKTRACK:
        T_NAV_TWR_vCreateBackTrackLpth(kBackTrackSpacingMetres);
        break;
    case POSTREC_GOTO_WAYPOINT:
        T_QUILLON_vGotoWaypointIndex(s_record.u32ConfirmIndex, s_record.u32ConfirmFlags);
        break;
    case POSTREC_GOTO_LORPATH:
        T_QUILLON_vGotoLorpathIndex(s_record.u32ConfirmIndex, s_record.u32ConfirmFlags);
        break;
    case POSTREC_TRAVEL_ROUTE:
        T_QUILLON_vGotoRouteIndex(s_record.u32ConfirmIndex, s_record.u32ConfirmFlags,
                                  s_record.u32ConfirmSubIndex);
        break;
    case POSTREC_START_FTC:
        T_QUILLON_vStartFollowContourData(s_record.pConfirmContour);
        forget_contour_copy();
        break;
    default:
        break;
    }
}

bool quillon::defer_while_recording(RECORD_CONFIRM_OPTIONS eOption, U32 u32Index, U32 u32SubIndex,
                                    U32 u32Flags, LORPATH* pContour) {
    if (!st().bRecordActive) return false;
    forget_contour_copy();
    s_record.u32ConfirmIndex = u32Index;
    s_record.u32ConfirmSubIndex = u32SubIndex;
    s_record.u32ConfirmFlags = u32Flags;
    s_record.pConfirmContour = pContour;
    ask(eOption, true);
    return true;
}

void quillon::back_track_request(void) {
    if (st().bRecordActive)
        ask(POSTREC_START_BACKTRACK, true);
    else
        T_NAV_TWR_vCreateBackTrackLpth(kBackTrackSpacingMetres);
}

// ---------------------------------------------------------------------------
// The autopilot's follow and recording messages
// ---------------------------------------------------------------------------

BOOLEAN T_QUILLON_bGmsgFollowLorpath(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
    const auto* rec = static_cast<const GMSG_QUILN_U_LORPATH*>(pMsgInfo->pStructMsg);
    NavState& n = st();
    if (!s_bNavAllowed) {
        answer_path(pMsgInfo, GMSG_ID_QUILN_U_FOLLOW_LORPATH_ACK, QL_STATUS_SUCCESS);
        return TRUE;
    }
    const U32 flags = rec != nullptr ? rec->u32commFlags : 0;
    const bool soFar = (flags & kRecordingSoFar) == kRecordingSoFar;
    LORPATH* p = rec != nullptr ? new_lorpath() : nullptr;
    const bool refused = p == nullptr ||
                         ((flags & kResumed) && (n.bPlayBackActive || n.bRecordActive)) ||
                         !lorpath_record_ok(rec, !soFar) || !T_QUILLON_bGmsgToLorpath(rec, p);
    if (refused) {
        if (p != nullptr) H_MEMORY_vFree(p);
        answer_path(pMsgInfo, GMSG_ID_QUILN_U_FOLLOW_LORPATH_ACK, QL_STATUS_FAIL);
        return TRUE;
    }
    char name[kActiveNameBytes] = {};
    std::memcpy(name, p->tHeader.sName, kActiveNameBytes - 1);
    set_active_name_here(name);
    if (soFar) {
        U_NAV_QUILLON_vLpthRecordingSync(p);
        T_QUILLON_vStatusChange(QUILLON_STATUS_RECORDING, 1);
        answer_path(pMsgInfo, GMSG_ID_QUILN_U_FOLLOW_LORPATH_ACK, QL_STATUS_SUCCESS);
        return TRUE;
    }
    // A path the unit does not have yet is kept, once.
    if (T_NAV_u16FindLorpathByUid(p->tHeader.u64UID) == kNone &&
        T_NAV_u16FindLorpathTrackPoints(p) == kNone) {
        LORPATH* copy = new_lorpath();
        if (copy != nullptr) {
            std::memcpy(static_cast<void*>(copy), p, sizeof *copy);
            T_NAV_u16SaveLorpathFromQuillon(copy);
            H_MEMORY_vFree(copy);
        }
    }
    POINT origin{};
    T_QUILLON_bConvertLL2MM(&origin, rec->s32OriginPtY, rec->s32OriginPtX);
    if (rec->s32OriginPtY == 0 && rec->s32OriginPtX == 0) origin = origin_or_boat(POINT{0, 0});
    p->tHeader.ptOriginPt = origin;
    const U16 target = static_cast<U16>(p->tHeader.u32ClosestTP);
    const POINT targetPt = p->aTrackPoints[target];
    const POINT start = (flags & kResumed) && target > 0 ? p->aTrackPoints[target - 1] : origin;
    set_point(&NavState::tNavOriginPt, origin);
    set_point(&NavState::tLorpathFirstPt, p->aTrackPoints[0]);
    set_point(&NavState::tLorpathLastPt, p->aTrackPoints[p->tHeader.nCount - 1]);
    set_point(&NavState::tLorpathTargetPt, targetPt);
    set_point(&NavState::tLorpathStartPt, start);
    set_point(&NavState::tLorpathCurrentPt, start);
    n.u16LorpathTargetIndex = target;
    n.u32DistRemaining = p->tHeader.u32TotalLengthFt;
    H_DATABASE_bUpdateEverythingFloat(
        FCID("IDTG"),
        static_cast<F32>(dConvertToInternal(p->tHeader.u32TotalLengthFt, D_DISTANCE, U_FEET)),
        P_NORMAL, D_DISTANCE, nullptr, DB_NO_TIMEOUT);
    const F32 bearing =
        static_cast<F32>(dConvertToInternal(p->tHeader.u32ClosestBRG, D_HEADING, U_DEG_TRUE));
    H_DATABASE_bUpdateValueFloat(FCID("IBRG"), bearing, P_NORMAL);
    H_DATABASE_bUpdateValueFloat(FCID("ITRK"), bearing, P_NORMAL);
    H_DATABASE_bUpdateEverythingFloat(FCID("IXTE"), 0.0f, P_NORMAL, D_DISTANCE, nullptr,
                                      DB_NO_TIMEOUT);
    T_NAV_vUpdateQuillonOWT(&start, TRUE);
    const bool toStart = (flags & kToStart) != 0;
    U_NAV_QUILLON_vLpthNavStarted(p, toStart ? TRUE : FALSE, target, LORPATH_TYPE_REGULAR);
    T_QUILLON_vStatusChange(
        toStart ? QUILLON_STATUS_LORPATH_TO_START : QUILLON_STATUS_LORPATH_TO_END, 0);
    answer_path(pMsgInfo, GMSG_ID_QUILN_U_FOLLOW_LORPATH_ACK, QL_STATUS_SUCCESS);
    return TRUE;
}

BOOLEAN T_QUILLON_bGmsgRecordLorpath(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
    const auto* h = static_cast<const GMSG_QUILN_U_LORPATH_HDR*>(pMsgInfo->pStructMsg);
    if (s_bNavEnabled && h != nullptr) {
        POINT at{};
        T_QUILLON_bConvertLL2MM(&at, h->s32Lat, h->s32Lon);
        char name[QUILLON_NAME_UNITS + 1] = {};
        U_UNICODE_vToVX(name, h->uName, QUILLON_NAME_UNITS, t_quillon_language());
        name[kActiveNameBytes - 1] = '\0';
        set_active_name_here(name);
        U_NAV_QUILLON_vLpthRecordingStarted(&at);
        T_QUILLON_vStatusChange(QUILLON_STATUS_RECORDING, 1);
    }
    answer_u32(pMsgInfo, GMSG_ID_QUILLON_ACK, QL_STATUS_SUCCESS);
    return TRUE;
}
