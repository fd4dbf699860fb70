// Network destination tables and alarm peers.
#include "core/runtime/u_networkdest.h"

#include "core/runtime/gmsg.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/lsvc.h"

#include <cstring>

namespace {

bool is_free(const GMSG_ADDRESS& a) {
    static const GMSG_ADDRESS kNull = {};
    return std::memcmp(&a, &kNull, sizeof a) == 0;
}

NetworkDestinationsType* table(void* p) {
    return static_cast<NetworkDestinationsType*>(p);
}

BOOLEAN send_peer(const GMSG_ADDRESS* peer, BOOLEAN bAdd) {
    auto* m = static_cast<ALARM_NETWORK_PEER_ADD_MSG*>(
        H_MEMORY_pvMallocNoWait(sizeof(ALARM_NETWORK_PEER_ADD_MSG)));
    if (m == nullptr) return FALSE;
    std::memset(m, 0, sizeof(*m));
    m->header.Cmd = CMD_ID_ALARM_ADD_PEER;
    m->bAdd = bAdd;
    if (peer != nullptr) m->gmsgAddress = *peer;
    if (L_MBOX_Send(M_ALARM, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0) != 0) H_MEMORY_vFree(m);
    return TRUE;
}

} // namespace

void* U_NETWORKDEST_pvNew(void) {
    return H_MEMORY_pvCalloc(1, sizeof(NetworkDestinationsType));
}

void U_NETWORKDEST_pvFree(void* pvTable) {
    H_MEMORY_vFree(pvTable);
}

BOOLEAN U_NETWORKDEST_bRegisterNetworkDestination(void* pvTable, const GMSG_ADDRESS* pMsgAddress,
                                                  BOOLEAN bRegister, U32 u32UserData) {
    NetworkDestinationsType* t = table(pvTable);
    if (t == nullptr || pMsgAddress == nullptr) return FALSE;
    if (bRegister) {
        for (int i = 0; i < NETWORKDEST_SLOTS; ++i)
            if (!is_free(t->slot[i]) && GMSG_bAddressEqual(&t->slot[i], pMsgAddress) &&
                t->userData[i] == u32UserData)
                return TRUE;
        for (int i = 0; i < NETWORKDEST_SLOTS; ++i) {
            if (!is_free(t->slot[i])) continue;
            t->slot[i] = *pMsgAddress;
            t->userData[i] = u32UserData;
            return TRUE;
        }
        return FALSE;
    }
    for (int i = 0; i < NETWORKDEST_SLOTS; ++i) {
        if (is_free(t->slot[i]) || !GMSG_bAddressEqual(&t->slot[i], pMsgAddress)) continue;
        if (u32UserData != 0xFFFFFFFFu && t->userData[i] != u32UserData) continue;
        std::memset(&t->slot[i], 0, sizeof(t->slot[i]));
        return TRUE;
    }
    return FALSE;
}

GMSG_ADDRESS* U_NETWORKDEST_gapNext(void* pvTable, U32* index, U32* pu32UserData) {
    NetworkDestinationsType* t = table(pvTable);
    if (t == nullptr || index == nullptr) return nullptr;
    while (*index < static_cast<U32>(NETWORKDEST_SLOTS)) {
        const U32 i = (*index)++;
        if (is_free(t->slot[i])) continue;
        if (pu32UserData != nullptr) *pu32UserData = t->userData[i];
        return &t->slot[i];
    }
    return nullptr;
}

void U_NETWORKDEST_vFindUserData(void* pvTable, U32 u32ClientIP, U32* pu32UserData) {
    NetworkDestinationsType* t = table(pvTable);
    if (t == nullptr || pu32UserData == nullptr) return;
    for (int i = 0; i < NETWORKDEST_SLOTS; ++i) {
        if (!is_free(t->slot[i]) && t->slot[i].uAddr.Socket.u32Address == u32ClientIP) {
            *pu32UserData = t->userData[i];
            return;
        }
    }
}

BOOLEAN U_ALARM_bAddPeer(const GMSG_ADDRESS* PeerAddress) {
    return send_peer(PeerAddress, TRUE);
}

BOOLEAN U_ALARM_bRemovePeer(const GMSG_ADDRESS* PeerAddress) {
    return send_peer(PeerAddress, FALSE);
}
