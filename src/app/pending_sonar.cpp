// What of the sonar is not built yet: switching to another unit's sonar.
#include "sonar/t_n_ping.h"
#include "sonar/t_n_ping_internal.h"

// Switching a sonar to another unit's stream is not built yet.
void T_N_PING_vSwitchToNetworkSonar(U16, U32, U32) {}

// The client side of the sonar sharing is not built yet: no source is ever
// served from another unit, so a lost peer can only be a client.
void T_N_PING_vSetConnected(U16) {}
BOOLEAN T_N_PING_bHandleDataRecieve(MBOX, GMSG_INFO*, void*, void*) {
    return TRUE;
}
BOOLEAN T_N_PING_bHandleTransducerChange(MBOX, GMSG_INFO*, void*, void*) {
    return TRUE;
}
BOOLEAN T_N_PING_bHandlePeerDisconnect(const MSG_GMSG_DISCONNECT* pMsg, BOOLEAN bTimeout) {
    if (!bTimeout) T_N_PING_vServerPeerDisconnect(pMsg);
    return TRUE;
}
BOOLEAN T_N_PING_vUnregisterForNetworkData(U32, U32, U32) {
    return TRUE;
}
BOOLEAN T_NET_PING_RECEIVE_bHandleServerConnection(NETWORK_REGISTER_4DATA_MESSAGE*) {
    return TRUE;
}
