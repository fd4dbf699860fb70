// Client calls of the autopilot link: each runs in its caller's thread,
// packs one command mail and posts it to the link task without waiting.
// When a mail cannot be had nothing is posted, and a block that would have
// gone with it is released.
#include "autopilot/client/u_quillon.h"
#include "autopilot/client/u_quillon_client.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/lsvc.h"

#include <cstring>

namespace {

// The remote's model code for a software update.
constexpr U32 kRemoteModel = 347;

void post_list_pair(QUILLON_CMD eCmd, U16 nWaypoints, U16* pWaypoints, U16 nLorpaths,
                    U16* pLorpaths) {
    auto* d = static_cast<QL_MULTIPOINT_DATA*>(
        H_MEMORY_pvMallocNoWait(static_cast<U32>(sizeof(QL_MULTIPOINT_DATA))));
    if (d == nullptr) {
        H_MEMORY_vFree(pWaypoints);
        H_MEMORY_vFree(pLorpaths);
        return;
    }
    *d = QL_MULTIPOINT_DATA{nWaypoints, 0, pWaypoints, nLorpaths, 0, pLorpaths};
    u_quillon_post(eCmd, 0, 0, 0, d);
}

} // namespace

void u_quillon_post(QUILLON_CMD eCmd, U32 u32flags, U32 u32ItemIndex, U32 u32SubIndex,
                    void* pMsgData) {
    auto* m = static_cast<QUILLON_DATA_MSG*>(
        H_MEMORY_pvMallocNoWait(static_cast<U32>(sizeof(QUILLON_DATA_MSG))));
    if (m == nullptr) {
        u_quillon_free_data(eCmd, pMsgData);
        return;
    }
    std::memset(static_cast<void*>(m), 0, sizeof *m);
    m->msg.Cmd = CMD_ID_QUILLON;
    m->eQuillonCmd = eCmd;
    m->u32flags = u32flags;
    m->u32ItemIndex = u32ItemIndex;
    m->u32SubIndex = u32SubIndex;
    m->pMsgData = pMsgData;
    if (L_MBOX_Send(M_QUILLON, &m->msg.msghdr, MSG_PRIORITY_NORMAL, 0) != 0) {
        u_quillon_free_data(eCmd, pMsgData);
        H_MEMORY_vFree(m);
    }
}

void u_quillon_free_data(QUILLON_CMD eCmd, void* pMsgData) {
    if (pMsgData == nullptr) return;
    if (eCmd == QL_CMD_PRESET_DATA || eCmd == QL_CMD_DELETE_DATA) {
        auto* d = static_cast<QL_MULTIPOINT_DATA*>(pMsgData);
        H_MEMORY_vFree(d->paWayptList);
        H_MEMORY_vFree(d->paLpthList);
    }
    H_MEMORY_vFree(pMsgData);
}

void* u_quillon_copy(const void* pSource, size_t size) {
    if (pSource == nullptr) return nullptr;
    void* p = H_MEMORY_pvMallocNoWait(static_cast<U32>(size));
    if (p != nullptr) std::memcpy(p, pSource, size);
    return p;
}

void U_QUILLON_vGotoWaypoint(U32 u32Waypoint, BOOLEAN bStayvor) {
    u_quillon_post(QL_CMD_GOTO_WAYPOINT, bStayvor ? QL_GOTO_HOLD_AT_TARGET : 0, u32Waypoint, 0,
                   nullptr);
}
void U_QUILLON_vFollowRoute(U32 u32Route, BOOLEAN bToStart) {
    u_quillon_post(QL_CMD_GOTO_ROUTE, bToStart ? 1 : 0, u32Route, 0, nullptr);
}
void U_QUILLON_vFollowRouteFromPt(U32 u32Route, U32 u32Point, BOOLEAN bToStart) {
    u_quillon_post(QL_CMD_GOTO_ROUTE, bToStart ? 1 : 0, u32Route, u32Point, nullptr);
}
void U_QUILLON_vReverseRoute(void) {
    u_quillon_post(QL_CMD_REVERSE_NAV, 0, 0, 0, nullptr);
}
void U_QUILLON_vSkipNextRoutePt(void) {
    u_quillon_post(QL_CMD_SKIP_NEXT_ROUTEPT, 0, 0, 0, nullptr);
}
void U_QUILLON_vStopStayvor(void) {
    u_quillon_post(QL_CMD_STOP_STAYVOR, 0, 0, 0, nullptr);
}
void U_QUILLON_vAdjustAutoPilot(U32 u32Heading) {
    u_quillon_post(QL_CMD_ADJUST_AUTOPILOT, 0, u32Heading, 0, nullptr);
}
void U_QUILLON_vFollowLorpath(U32 u32Lorpath, BOOLEAN bToStart) {
    u_quillon_post(QL_CMD_GOTO_LORPATH, bToStart ? 1 : 0, u32Lorpath, 0, nullptr);
}
void U_QUILLON_vFollowBackTrack(U32 index) {
    u_quillon_post(QL_CMD_GOTO_BACKTRACK, 0, index, 0, nullptr);
}
void U_QUILLON_vDeleteLorpath(const LORPATH* pLorpath) {
    void* copy = u_quillon_copy(pLorpath, sizeof(LORPATH));
    if (copy != nullptr) u_quillon_post(QL_CMD_DELETE_LORPATH, 0, 0, 0, copy);
}
void U_QUILLON_vDeleteWaypoint(const WAYPOINT* pWaypoint) {
    void* copy = u_quillon_copy(pWaypoint, sizeof(WAYPOINT));
    if (copy != nullptr) u_quillon_post(QL_CMD_DELETE_WAYPOINT, 0, 0, 0, copy);
}
void U_QUILLON_vDeleteWptsLpths(U16 nWaypoints, U16* pWaypoints, U16 nLorpaths, U16* pLorpaths) {
    post_list_pair(QL_CMD_DELETE_DATA, nWaypoints, pWaypoints, nLorpaths, pLorpaths);
}
void U_QUILLON_vExportToQuillon(U16 nWaypoints, U16* pWaypoints, U16 nLorpaths, U16* pLorpaths) {
    post_list_pair(QL_CMD_PRESET_DATA, nWaypoints, pWaypoints, nLorpaths, pLorpaths);
}
void U_QUILLON_vDeleteAllTWR(void) {
    u_quillon_post(QL_CMD_ERASE_TWR, 0, 0, 0, nullptr);
}
void U_QUILLON_vStowMotor(void) {
    u_quillon_post(QL_CMD_STOW_MOTOR, 0, 0, 0, nullptr);
}
void U_QUILLON_vDeployMotor(void) {
    u_quillon_post(QL_CMD_DEPLOY_MOTOR, 0, 0, 0, nullptr);
}
void U_QUILLON_vPauseMotor(void) {
    u_quillon_post(QL_CMD_PAUSE_STOWDEPLOY, 0, 0, 0, nullptr);
}
void U_QUILLON_vQuerySoftwareVersions(BOOLEAN bController, BOOLEAN bRemote) {
    u_quillon_post(QL_CMD_QUERY_SW, (bController ? 1u : 0u) | (bRemote ? 2u : 0u), 0, 0, nullptr);
}
BOOLEAN U_QUILLON_bRequestSwUpdate(U32 u32Model, U16 u16Port) {
    u_quillon_post(QL_CMD_UPDATE_SW, u16Port, u32Model, 0, nullptr);
    return TRUE;
}
void U_QUILLON_vSendCommandOneParam(U32 u32Command, U32 u32Param) {
    u_quillon_post(QL_CMD_SEND_CMD_ONEPARAM, u32Param, u32Command, 0, nullptr);
}
void U_QUILLON_vSendCommandNoParam(U32 u32Command) {
    u_quillon_post(QL_CMD_SEND_CMD_NOPARAM, 0, u32Command, 0, nullptr);
}
// The remote's hold key: the command goes through the link task like every
// other client command (the remote task is not the link's).
void T_QUILLON_vBluetoothRemoteStayvor(void) {
    U_QUILLON_vSendCommandNoParam(T_QUILLON_bIsStayvorActive() ? QL_CMD_STOP_STAYVOR
                                                               : QL_CMD_START_STAYVOR);
    L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}
void U_QUILLON_vRecord(BOOLEAN bStart) {
    u_quillon_post(QL_CMD_START_RECORD, bStart ? 1 : 0, 0, 0, nullptr);
}

bool u_quillon_is_remote_model(U32 u32Model) {
    return u32Model == kRemoteModel;
}
