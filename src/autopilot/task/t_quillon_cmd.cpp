// The command mails other tasks post to the link task: in the order of the
// checks, recording (always), the software and motor commands (with an
// autopilot connected), and the navigation commands (only while navigation
// through the autopilot is allowed). A mail's block is released at the end
// unless its command keeps it.
#include "autopilot/task/t_quillon_internal.h"
#include "autopilot/task/t_quillon_nav_internal.h"
#include "autopilot/client/u_quillon_client.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"
#include "navstore/store/t_nav_store.h"

namespace {

using namespace quillon;

// A path sent to be followed as a back-track.
constexpr U32 kFollowBackTrack = 8;

void send_swupd(U8 u8SubCmd, U8 u8FileId, U16 u16Version) {
    GMSG_QUILLON_SWUPD s = {u8SubCmd, u8FileId, u16Version};
    send_to_autopilot(GMSG_ID_QUILLON_SWUPDATE, &DT_QUILLON_SWUPD, &s);
}

// Commands served whenever an autopilot is connected; FALSE for any other.
bool connected_command(const QUILLON_DATA_MSG* m) {
    switch (m->eQuillonCmd) {
    case QL_CMD_UPDATE_SW:
        send_swupd(QUILLON_SWUPD_LOAD_FILE, u_quillon_is_remote_model(m->u32ItemIndex) ? 'R' : 'C',
                   static_cast<U16>(m->u32flags & 0xFFFF));
        return true;
    case QL_CMD_QUERY_SW:
        if (m->u32flags & 2) send_swupd(QUILLON_SWUPD_HAVE_VERSION, 'R', 0xFFFF);
        if (m->u32flags & 1) send_swupd(QUILLON_SWUPD_HAVE_VERSION, 'C', 0xFFFF);
        return true;
    case QL_CMD_STOW_MOTOR:
    case QL_CMD_DEPLOY_MOTOR:
    case QL_CMD_PAUSE_STOWDEPLOY:
        T_QUILLON_vSendGmsgCmdNoParam(m->eQuillonCmd);
        return true;
    default:
        return false;
    }
}

void delete_waypoint_on_autopilot(const WAYPOINT* w) {
    GMSG_QUILN_U_WAYPOINT rec{};
    if (w == nullptr || !U_QUILLON_bWaypointToGmsg(w, &rec, t_quillon_language())) return;
    send_to_autopilot(GMSG_ID_QUILN_U_DELETE_WAYPOINT, &DT_QUILN_U_WAYPOINT, &rec);
}

// A request to go somewhere while a path is recorded waits behind the
// question whether to keep the recording.
bool deferred(QUILLON_DATA_MSG* m, RECORD_CONFIRM_OPTIONS eOption) {
    LORPATH* contour = eOption == POSTREC_START_FTC ? static_cast<LORPATH*>(m->pMsgData) : nullptr;
    if (!defer_while_recording(eOption, m->u32ItemIndex, m->u32SubIndex, m->u32flags, contour))
        return false;
    if (contour != nullptr) m->pMsgData = nullptr;
    return true;
}

void navigation_command(QUILLON_DATA_MSG* m) {
    switch (m->eQuillonCmd) {
    case QL_CMD_GOTO_WAYPOINT:
        if (!deferred(m, POSTREC_GOTO_WAYPOINT))
            T_QUILLON_vGotoWaypointIndex(m->u32ItemIndex, m->u32flags);
        break;
    case QL_CMD_GOTO_ROUTE:
        if (!deferred(m, POSTREC_TRAVEL_ROUTE))
            T_QUILLON_vGotoRouteIndex(m->u32ItemIndex, m->u32flags, m->u32SubIndex);
        break;
    case QL_CMD_SKIP_NEXT_ROUTEPT:
    case QL_CMD_REVERSE_NAV:
    case QL_CMD_STOP_GOTO:
    case QL_CMD_ERASE_TWR:
        T_QUILLON_vSendGmsgCmdNoParam(m->eQuillonCmd);
        break;
    case QL_CMD_ADJUST_AUTOPILOT:
        T_QUILLON_vSendGmsgCmdOneParam(QL_CMD_ADJUST_AUTOPILOT, m->u32ItemIndex);
        break;
    case QL_CMD_DELETE_WAYPOINT:
        delete_waypoint_on_autopilot(static_cast<const WAYPOINT*>(m->pMsgData));
        break;
    case QL_CMD_SEND_CMD_NOPARAM:
        T_QUILLON_vSendGmsgCmdNoParam(m->u32ItemIndex);
        break;
    case QL_CMD_SEND_CMD_ONEPARAM:
        T_QUILLON_vSendGmsgCmdOneParam(m->u32ItemIndex, m->u32flags);
        // The unit saved the route: its temporary point is kept as it is.
        if (m->u32ItemIndex == QL_CMD_CLR_ROUTE_CONFIRM && (m->u32flags & 0x80000)) {
            nav_state().u16TempWaypt = kNone;
            nav_state().u8StayvorStatusRestore = 0;
        }
        break;
    case QL_CMD_GOTO_LORPATH:
        if (!deferred(m, POSTREC_GOTO_LORPATH))
            T_QUILLON_vGotoLorpathIndex(m->u32ItemIndex, m->u32flags);
        break;
    case QL_CMD_DELETE_LORPATH:
        if (m->pMsgData != nullptr)
            send_lorpath(GMSG_ID_QUILN_U_DELETE_LORPATH, static_cast<const LORPATH*>(m->pMsgData),
                         0);
        break;
    case QL_CMD_GOTO_BACKTRACK:
        // No index: the user's request, which builds the path first.
        if (m->u32ItemIndex == kNone)
            back_track_request();
        else
            follow_stored_lorpath(m->u32ItemIndex, kFollowBackTrack);
        break;
    case QL_CMD_START_FTC:
        if (!deferred(m, POSTREC_START_FTC))
            T_QUILLON_vStartFollowContourData(static_cast<LORPATH*>(m->pMsgData));
        break;
    case QL_CMD_EXTEND_FTC:
        T_QUILLON_vUpdateFollowContour(static_cast<LORPATH*>(m->pMsgData), 0x20);
        break;
    case QL_CMD_OFFSET_FTC:
        T_QUILLON_vUpdateFollowContour(static_cast<LORPATH*>(m->pMsgData), 0x40);
        break;
    case QL_CMD_PRESET_DATA:
    case QL_CMD_DELETE_DATA:
        if (m->pMsgData == nullptr) break;
        if (m->eQuillonCmd == QL_CMD_PRESET_DATA)
            start_export(static_cast<::QL_MULTIPOINT_DATA*>(m->pMsgData));
        else
            start_multi_delete(static_cast<::QL_MULTIPOINT_DATA*>(m->pMsgData));
        m->pMsgData = nullptr;
        break;
    default:
        break;
    }
}

} // namespace

void T_QUILLON_vHandleCommandMail(QUILLON_DATA_MSG* pMsg) {
    // A recording and the answer to its question are the unit's own
    // business, with or without an autopilot.
    if (pMsg->eQuillonCmd == QL_CMD_START_RECORD) {
        T_QUILLON_vRecord(pMsg->u32flags);
    } else if (pMsg->eQuillonCmd == QL_CMD_SAVE_RECORD) {
        record_answer(pMsg->u32flags != 0);
    } else if (s_bUnitFound && !connected_command(pMsg) && s_bNavAllowed) {
        navigation_command(pMsg);
    }
    u_quillon_free_data(pMsg->eQuillonCmd, pMsg->pMsgData);
    pMsg->pMsgData = nullptr;
}
