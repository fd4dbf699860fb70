// The ping task as a network sonar client: a source switched to another
// unit's sonar, the first sign of life from the server it registered with,
// the server's messages (a ping sent as a message, a transducer change),
// leaving a server, and the loss of one (its connection dropped or its
// monitor expired), after which the source waits for a new choice and the
// stream of the lost server is no longer received.
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/u_networkdest.h"
#include "sonar/client/t_n_network.h"
#include "sonar/tasks/t_n_ping_internal.h"
#include "sonar/wire/t_n_ping_share.h"
#include "sonar/tasks/t_n_process.h"
#include "sonar/tasks/t_net_ping_receive.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr FOURCHARID kELPM = FCID("ELPM"), kENPM = FCID("ENPM");
// The 2D server hears the client's depth range on the first ping and then
// on every twelfth.
constexpr U32 kDepthEvery = 11;
constexpr U32 kMissingMac = 0xFFFFFFFFu;

U32 s_u32DepthCounter = kDepthEvery;

U32 ip_of(const GMSG_ADDRESS& a) {
    return a.uAddr.Socket.u32Address;
}

GMSG_ADDRESS server_of(U16 source) {
    GMSG_ADDRESS a = {};
    U_PING_vGetServerAddress(&a, source);
    return a;
}

void mail_connect(U16 source, const GMSG_ADDRESS& server) {
    auto* m = static_cast<NETWORK_SERVER_CONNECT_MESSAGE*>(
        H_MEMORY_pvMallocNoWait(sizeof(NETWORK_SERVER_CONNECT_MESSAGE)));
    if (m == nullptr) return;
    std::memset(m, 0, sizeof *m);
    m->header.Cmd = CMD_ID_NETWORK_SERVER_CONNECT_MESSAGE;
    m->sServerAddress = server;
    m->eService = static_cast<SERVICE_SEL>(source);
    net_ping_mail_slp(&m->header);
}

// Stops the reception of the lost server's stream. The stop names the
// group and port the stream was joined with: a stop that named another
// stream would leave this one running, or end the stream of another
// source that shares the port.
void stop_stream(U16 source) {
    const char* group = net_ping_stream_group(source);
    if (group[0] == '\0') return;
    auto* m =
        static_cast<MSG_SUDP_IN_REGISTER*>(H_MEMORY_pvMallocNoWait(sizeof(MSG_SUDP_IN_REGISTER)));
    if (m == nullptr) return;
    std::memset(m, 0, sizeof *m);
    m->header.Cmd = CMD_ID_SUDP_IN_REGISTER;
    m->doRegister = 0;
    m->port = net_ping_stream_port(source);
    m->mailBox = M_NETPING;
    m->isRaw = 1;
    m->isMultiPacket = 1;
    std::memcpy(m->mcastAddress, group, std::min<size_t>(std::strlen(group), 15));
    if (L_MBOX_Send(M_SUDPIN, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0) != 0) H_MEMORY_vFree(m);
    net_ping_set_stream_group(source, "");
}

// A copy of a ping the server sent as a message, into the pool and on to
// processing.
void take_in(const PING_DESCRIPTOR* r) {
    PING_DESCRIPTOR* d = nullptr;
    if (L_QUEUE_Get(Q_PING, &d) != 0 || d == nullptr) {
        log_me("T_N_PING_bHandleDataRecieve: Failed to get ping buffer!\n");
        return;
    }
    U8* const raw = d->pu8RawSonarData;
    U8* const tvgd = d->pu8TvgdData;
    const FISH_TARGET_LIST fish = d->SimulatedFishList;
    *d = *r;
    d->pu8RawSonarData = raw;
    d->pu8TvgdData = tvgd;
    d->SimulatedFishList = fish;
    // Pings from another unit are never this unit's own: the processing
    // task keeps showing them while this unit's sonar is off.
    d->bIsLocal = FALSE;
    const U32 n =
        r->pu8RawSonarData != nullptr ? std::min(r->u32NumberOfSamples, PING_MAX_SAMPLES) : 0;
    if (n > 0) std::memcpy(d->pu8RawSonarData, r->pu8RawSonarData, n);
    d->u32NumberOfSamples = n;
    ping_post_to_processing(d);
}

} // namespace

void T_N_PING_vSwitchToNetworkSonar(U16 u16Source, U32 u32Transducer, U32 u32ServerMac) {
    if (u16Source >= SONAR_SOURCE_COUNT) return;
    net_ping_mask_bit(kELPM, &g_ping.u32LocalPingMask, u16Source, false);
    U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_DISCONNECTED, u16Source);
    T_N_PING_vUpdateSonarSource(u32ServerMac, u16Source);
    T_NET_PING_RECEIVE_vUpdateSonarSource(u32ServerMac, u16Source);
    net_ping_write_transducer(u16Source, u32Transducer);
}

void T_N_PING_vSetConnected(U16 u16Source) {
    if (u16Source >= SONAR_SOURCE_COUNT) return;
    const GMSG_ADDRESS server = server_of(u16Source);
    if (ip_of(server) == 0) return;
    net_ping_write_transducer(u16Source,
                              sonar_network().pfGetTransducerFromServerIP(
                                  ip_of(server), server.uAddr.Socket.u32Port, u16Source));
    const SERVER_MOINITOR_HANDLE_TYPE monitor = net_ping_monitor(u16Source);
    U_SERVER_MONITOR_vSetServerAddress(monitor, &server);
    U_SERVER_MONITOR_vSetActive(monitor, TRUE);
    mail_connect(u16Source, server);
    U_ALARM_bAddPeer(&server);
    U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_CONNECTED, u16Source);
    net_ping_mask_bit(kENPM, &g_ping.u32NetworkPingMask, u16Source, true);
    net_ping_mask_bit(kELPM, &g_ping.u32LocalPingMask, u16Source, false);
}

void T_N_PING_vSendDepthToPingToServer(void) {
    F32 listen = 0.0f;
    const F32 depth = fLocalFindDepthToPing(&listen);
    for (U16 s = 0; s < SONAR_SOURCE_COUNT; ++s) {
        GMSG_ADDRESS server = server_of(s);
        if (ip_of(server) == 0) continue;
        sonarPingDepthType p = {listen, depth};
        net_ping_send(&server, GMSG_ID_SONAR_PING_DEPTH_DATA, &p, FALSE);
    }
}

BOOLEAN T_N_PING_bHandleDataRecieve(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
    const auto* r = static_cast<const PING_DESCRIPTOR*>(pMsgInfo->pStructMsg);
    if (r == nullptr) return TRUE;
    L_MUTEX_LockWait(RES_SONAR_SHARE);
    const U16 source = static_cast<U16>(T_N_PING_eGetNetSourceType(r->Beam));
    if (U_PING_eGetNetworkClientState(source) == NETWORK_CLIENT_STATE_REGISTER)
        T_N_PING_vSetConnected(source);
    if (U_PING_eGetNetworkClientState(source) == NETWORK_CLIENT_STATE_CONNECTED) {
        U_SERVER_MONITOR_vReceivedMessage(net_ping_monitor(source));
        if (s_u32DepthCounter >= kDepthEvery) {
            s_u32DepthCounter = 0;
            T_N_PING_vSendDepthToPingToServer();
        } else {
            ++s_u32DepthCounter;
        }
        if (U_PING_eGetSystemState() != STATE_PLAYBACK) take_in(r);
    }
    L_MUTEX_Unlock(RES_SONAR_SHARE);
    return TRUE;
}

BOOLEAN T_N_PING_bHandleTransducerChange(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
    const auto* t = static_cast<const sonarTransducerChangeType*>(pMsgInfo->pStructMsg);
    if (t == nullptr) return TRUE;
    const U32 from = ip_of(pMsgInfo->pMsgHeader->SrcAddress);
    L_MUTEX_LockWait(RES_SONAR_SHARE);
    const U32 network = db_stored_u32(kENPM, 0);
    // The 360-degree source takes no transducer change.
    for (U16 s = 0; network != 0 && s < SONAR_SOURCE_360; ++s) {
        if (!((network >> s) & 1) || from == 0 || ip_of(server_of(s)) != from) continue;
        if (U_PING_eGetNetworkClientState(s) == NETWORK_CLIENT_STATE_REGISTER)
            T_N_PING_vSetConnected(s);
        net_ping_write_transducer(s, t->u32TransducerId);
    }
    L_MUTEX_Unlock(RES_SONAR_SHARE);
    return TRUE;
}

BOOLEAN T_N_PING_vUnregisterForNetworkData(U32 u32ServerIp, U32 u32ServerPort, U32 u32Source) {
    if (u32ServerIp == 0 || u32Source >= SONAR_SOURCE_COUNT) return TRUE;
    const U16 s = static_cast<U16>(u32Source);
    GMSG_ADDRESS to;
    GMSG_vMakeSocketAddress(&to, u32ServerIp, u32ServerPort);
    sonarRequestDataType r = {0, 0, u32Source};
    if (!net_ping_send(&to, GMSG_ID_SONAR_REQUEST_DATA, &r, TRUE))
        log_me("T_N_PING_vUnregisterForNetworkData: the server of source %u did not take the "
               "request to leave\n",
               static_cast<unsigned>(s));
    L_MUTEX_LockWait(RES_SONAR_SHARE);
    GMSG_ADDRESS stored = server_of(s);
    if (ip_of(stored) == u32ServerIp) {
        U_ALARM_bRemovePeer(&stored);
        U_SERVER_MONITOR_vSetActive(net_ping_monitor(s), FALSE);
        stored.uAddr.Socket.u32Address = 0;
        stored.uAddr.Socket.u32Port = 0;
        U_PING_vSetServerAddress(stored, s);
        U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_DISCONNECTED, s);
    }
    L_MUTEX_Unlock(RES_SONAR_SHARE);
    return TRUE;
}

BOOLEAN T_N_PING_bHandlePeerDisconnect(const MSG_GMSG_DISCONNECT* m,
                                       BOOLEAN bCauseServerMonitorTimeout) {
    const GMSG_ADDRESS peer = m->Address;
    bool matched = false;
    L_MUTEX_LockWait(RES_SONAR_SHARE);
    const U32 network = db_stored_u32(kENPM, 0);
    for (U16 s = 0; network != 0 && s < SONAR_SOURCE_COUNT; ++s) {
        const GMSG_ADDRESS server = server_of(s);
        const NETWORK_CLIENT_STATE state = U_PING_eGetNetworkClientState(s);
        if (!((network >> s) & 1) || ip_of(peer) == 0 || ip_of(server) != ip_of(peer) ||
            (state != NETWORK_CLIENT_STATE_CONNECTED && state != NETWORK_CLIENT_STATE_REGISTER))
            continue;
        matched = true;
        log_me("T_N_PING_bHandlePeerDisconnect: the server of sonar source %u is lost (%s)\n",
               static_cast<unsigned>(s),
               bCauseServerMonitorTimeout ? "silent" : "connection dropped");
        net_ping_mail_lost(s, peer,
                           bCauseServerMonitorTimeout ? CONNECTION_LOST_TIMEOUT
                                                      : CONNECTION_LOST_DISCONNECT);
        // The request to leave goes to the service the source registered
        // with, whatever port the lost connection had.
        T_N_PING_vUnregisterForNetworkData(ip_of(server), server.uAddr.Socket.u32Port, s);
        stop_stream(s);
        T_N_PING_vUpdateSonarSource(kMissingMac, s);
        net_ping_mask_bit(kENPM, &g_ping.u32NetworkPingMask, s, false);
        net_ping_write_transducer(s, 0);
    }
    if (matched && bCauseServerMonitorTimeout) {
        U_GMSG_bDisconnect(M_PING, &peer);
        L_MUTEX_Unlock(RES_SONAR_SHARE);
        return TRUE;
    }
    L_MUTEX_Unlock(RES_SONAR_SHARE);
    if (!bCauseServerMonitorTimeout) T_N_PING_vServerPeerDisconnect(m);
    return TRUE;
}
