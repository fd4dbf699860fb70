// Shared sonar state.
#include "sonar/tasks/u_ping.h"

#include "core/runtime/l_utils.h"
#include "core/runtime/log_limit.h"

#include <cstdlib>
#include <cstring>

namespace {

SYSTEM_STATE s_eSystemState = static_cast<SYSTEM_STATE>(0);
NETWORK_CLIENT_STATE s_eNetworkClientState[SONAR_SOURCE_COUNT] = {
    NETWORK_CLIENT_STATE_INIT, NETWORK_CLIENT_STATE_INIT, NETWORK_CLIENT_STATE_INIT,
    NETWORK_CLIENT_STATE_INIT};
BOOLEAN s_bPlayback = FALSE;
BOOLEAN s_bDeepWaterMode = FALSE;
U32 s_u32DepthKnownCnt = 0;
BEAM s_BeamSelected = 1;
S32 s_CurrentView = -2;
GMSG_ADDRESS ServerAddress[SONAR_SOURCE_COUNT] = {};
S32 s_s32ServerMonitorHandle[SONAR_SOURCE_COUNT] = {};
F32 s_fCurrentDepth = 0.0f;

U16 index_of(U16 u16Index) {
    return u16Index < SONAR_SOURCE_COUNT ? u16Index : 0;
}

} // namespace

NETWORK_CLIENT_STATE U_PING_eGetNetworkClientState(U16 u16Index) {
    return s_eNetworkClientState[index_of(u16Index)];
}
void U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE eState, U16 u16Index) {
    if (u16Index < SONAR_SOURCE_COUNT) s_eNetworkClientState[u16Index] = eState;
}
SYSTEM_STATE U_PING_eGetSystemState(void) {
    return s_eSystemState;
}
void U_PING_vSetSystemState(SYSTEM_STATE eState) {
    s_eSystemState = eState;
}
BOOLEAN U_PING_bGetPlayback(void) {
    return s_bPlayback;
}
void U_PING_vSetPlayback(BOOLEAN bPlayback) {
    s_bPlayback = bPlayback;
}
BOOLEAN U_PING_bGetDeepWaterMode(void) {
    return s_bDeepWaterMode;
}
void U_PING_vSetDeepWaterMode(BOOLEAN bDeepWaterMode) {
    s_bDeepWaterMode = bDeepWaterMode;
}
U32 U_PING_u32GetDepthKnownCnt(void) {
    return s_u32DepthKnownCnt;
}
void U_PING_vSetDepthKnownCnt(U32 u32Count) {
    s_u32DepthKnownCnt = u32Count;
}
void U_PING_vIncrementDepthKnownCnt(U32 u32Increment) {
    s_u32DepthKnownCnt += u32Increment;
}
S32 U_PING_s32GetServerMonitorHandle(U16 u16Index) {
    return s_s32ServerMonitorHandle[index_of(u16Index)];
}
void U_PING_vSetServerMonitorHandle(S32 s32Handle, U16 u16Index) {
    if (u16Index < SONAR_SOURCE_COUNT) s_s32ServerMonitorHandle[u16Index] = s32Handle;
}
F32 U_PING_fGetCurrentDepth(void) {
    return s_fCurrentDepth;
}
void U_PING_vSetCurrentDepth(F32 fDepth) {
    s_fCurrentDepth = fDepth;
}
BEAM U_PING_beamGetBeamSelected(void) {
    return s_BeamSelected;
}
void U_PING_vSetBeamSelected(BEAM Beam) {
    s_BeamSelected = Beam;
}
S32 U_PING_layeridGetCurrentView(void) {
    return s_CurrentView;
}
void U_PING_vSetCurrentView(S32 s32View) {
    s_CurrentView = s32View;
}
void U_PING_vGetServerAddress(GMSG_ADDRESS* pDestination, U16 u16Index) {
    if (pDestination) *pDestination = ServerAddress[index_of(u16Index)];
}
void U_PING_vSetServerAddress(GMSG_ADDRESS Address, U16 u16Index) {
    if (u16Index < SONAR_SOURCE_COUNT) ServerAddress[u16Index] = Address;
}
void U_PING_vInitServerAddress(void) {
    memset(ServerAddress, 0, sizeof ServerAddress);
}
S32 U_PING_s32GetSonarIndexFromServerMonitorHandle(S32 s32Handle) {
    for (U16 i = 0; i < SONAR_SOURCE_COUNT; ++i)
        if (s_s32ServerMonitorHandle[i] == s32Handle) return i;
    return -1;
}

namespace {
// Clients join and leave the lists as fast as their requests come: a peer
// that floods them writes a line a period of each kind, not one a request.
LOG_LIMIT s_addLog = {"u_ping: client list additions", 0, 0, 0};
LOG_LIMIT s_deleteLog = {"u_ping: client list deletions", 0, 0, 0};
} // namespace

void U_PING_vAddClientNode(sonarRegisteredClientNode** ppHead, U32 u32Address) {
    if (!ppHead) return;
    sonarRegisteredClientNode** tail = ppHead;
    for (sonarRegisteredClientNode* n = *ppHead; n; n = n->next) {
        if (n->u32ClientAddress == u32Address) {
            log_limited(&s_addLog, "[%d]: u_ping - client at %08X already registered\n", __LINE__,
                        u32Address);
            return;
        }
        tail = &n->next;
    }
    auto* node = static_cast<sonarRegisteredClientNode*>(malloc(sizeof(sonarRegisteredClientNode)));
    if (!node) {
        ERROR_error(__FILE_NAME__, __LINE__, "Cannot allocate memory");
        U_RESET_vReset(FALSE, FALSE);
    }
    node->u32ClientAddress = u32Address;
    node->next = nullptr;
    const bool was_empty = *ppHead == nullptr;
    *tail = node;
    if (was_empty) return;
    for (sonarRegisteredClientNode* n = *ppHead; n; n = n->next)
        log_limited(&s_addLog, "[%d]: u_ping - (add node) whole list %08X\n", __LINE__,
                    n->u32ClientAddress);
}

void U_PING_vDeleteClientNode(sonarRegisteredClientNode** ppHead, U32 u32Address) {
    if (!ppHead) return;
    sonarRegisteredClientNode* head = *ppHead;
    if (!head) {
        log_limited(&s_deleteLog,
                    "[%d]: u_ping - empty list for sonar source, cannot delete address %08X\n",
                    __LINE__, u32Address);
        return;
    }
    if (head->u32ClientAddress == u32Address) {
        *ppHead = head->next;
        if (*ppHead)
            log_limited(
                &s_deleteLog,
                "[%d]: u_ping - deleted address %08X (first member in list) for sonar source\n",
                __LINE__, u32Address);
        else
            log_limited(
                &s_deleteLog,
                "[%d]: u_ping - deleted address %08X (only member in list) for sonar source\n",
                __LINE__, u32Address);
        free(head);
        return;
    }
    for (sonarRegisteredClientNode* prev = head; prev->next; prev = prev->next) {
        sonarRegisteredClientNode* n = prev->next;
        if (n->u32ClientAddress != u32Address) continue;
        prev->next = n->next;
        free(n);
        log_limited(&s_deleteLog, "[%d]: u_ping - deleted address %08X for sonar source\n",
                    __LINE__, u32Address);
        return;
    }
}

void U_PING_vAllDeleteClientNodes(sonarRegisteredClientNode** ppHead) {
    if (!ppHead) return;
    sonarRegisteredClientNode* n = *ppHead;
    while (n) {
        sonarRegisteredClientNode* next = n->next;
        free(n);
        n = next;
    }
    *ppHead = nullptr;
}
