// The sonar-sharing server: which units take which of this unit's sonar
// sources, what each can take, the multicast of every shared ping, the
// messages the ping task answers on the sonar service, and what happens
// when a client goes away. Everything here runs in the ping task, except
// the queries at the end, which other tasks call.
#include "sonar/tasks/t_n_ping_internal.h"
#include "sonar/wire/t_n_ping_share.h"
#include "sonar/wire/u_ping_image.h"

#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/log_limit.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_networkdest.h"
#include "core/runtime/u_server_monitor.h"
#include "core/runtime/net_address.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr FOURCHARID kECPM = FCID("ECPM"), kSSTS = FCID("SSTS");
constexpr U32 kServerSilenceMs = 60000;
// A client is dropped at its twelfth failed send in a row: the count was
// already above this.
constexpr U32 kMaxFailures = 10;
constexpr U32 kAnyWord = 0xFFFFFFFFu;
constexpr U16 kMonitoredSources = 2;
// Metres: a client's depth range is never shallower.
constexpr F32 kShallowestRange = 10.0f;
const char kMonitorName[] = "T_N_PING";

// What the server knows of each client entry: the most samples per ping it
// takes and its failed sends in a row (its own count, so that one dead
// client never gets a healthy one dropped).
typedef struct {
    U32 u32MaximumSampleCount;
    U32 u32SendConsecutiveErrorCount;
} perClientDataType;

PingNetSendFn s_pfSend = nullptr;
void* networkDestinations = nullptr;
// The record of each table slot.
perClientDataType s_aClient[NETWORKDEST_SLOTS] = {};
// Each registration is an entry of its own (a client of two sources holds
// two), told apart by the word the table keeps with it.
U32 s_u32LastWord = 0;
BOOLEAN s_bNetworkSetUp = FALSE;
BOOLEAN s_bRegisterFailureLogged = FALSE;
constexpr U32 kAddressLookMs = 1000;
BOOLEAN s_bAddressLooked = FALSE;
U32 s_u32AddressLookedAt = 0;
// The multicast groups of sources 0 and 1 (network order).
U32 s_au32MulticastGroup[kMonitoredSources] = {};

const G_DATA_TYPE* type_of(GMSG_ID_TYPE id) {
    switch (id) {
    case GMSG_ID_SONAR_REQUEST_DATA:
        return &DT_SONAR_REQUEST_DATA;
    case GMSG_ID_SONAR_RECEIVE_DATA:
        return &DT_PING_DESCRIPTOR;
    case GMSG_ID_SONAR_CONTROL_CHANGE:
        return &DT_CONTROL_CHANGE;
    case GMSG_ID_SONAR_PING_DEPTH_DATA:
        return &DT_SONAR_PING_DEPTH;
    case GMSG_ID_SONAR_TRANSDUCER_CHANGE:
        return &DT_SONAR_TRANSDUCER_CHANGE;
    default:
        return &DT_GMSG_STATUS;
    }
}

BOOLEAN send_gmsg(const GMSG_ADDRESS* to, GMSG_ID_TYPE id, void* data, U32 u32Length) {
    if (id == GMSG_ID_SONAR_RECEIVE_DATA) {
        const GMSG_ALT_TRANSPORT alt = {TRUE, u32Length, 1};
        return U_GMSG_bSendMsgNoReplyAlt(M_PING, to, id, &DT_PING_DESCRIPTOR, data, 0, &alt);
    }
    return U_GMSG_bSendMsgNoWaitAsync(M_PING, to, id, type_of(id), data, 0, PING_SEND_TIMEOUT_MS);
}

// A line about a client; through `limit` when the client decides how often.
void log_ip(const char* what, U32 ip, LOG_LIMIT* limit = nullptr) {
    char text[96];
    snprintf(text, sizeof text, "T_N_PING: %s %u.%u.%u.%u", what, ip & 0xFF, (ip >> 8) & 0xFF,
             (ip >> 16) & 0xFF, ip >> 24);
    if (limit != nullptr)
        log_limited(limit, "%s", text);
    else
        log_me("%s\n", text);
}

// The table slot of an entry, or -1.
int slot_of(const GMSG_ADDRESS* a, U32 word) {
    U32 index = 0, w = 0;
    while (GMSG_ADDRESS* d = U_NETWORKDEST_gapNext(networkDestinations, &index, &w))
        if (GMSG_bAddressEqual(d, a) && w == word) return static_cast<int>(index) - 1;
    return -1;
}

// The first slot of a client's IPv4 address, or -1.
int slot_of_ip(U32 ip) {
    U32 index = 0, w = 0;
    while (GMSG_ADDRESS* d = U_NETWORKDEST_gapNext(networkDestinations, &index, &w))
        if (d->uAddr.Socket.u32Address == ip) return static_cast<int>(index) - 1;
    return -1;
}

// Removes every entry of a client's IPv4 address.
void remove_ip(U32 ip) {
    U32 index = 0, w = 0;
    while (GMSG_ADDRESS* d = U_NETWORKDEST_gapNext(networkDestinations, &index, &w)) {
        if (d->uAddr.Socket.u32Address != ip) continue;
        const GMSG_ADDRESS gone = *d;
        s_aClient[index - 1] = perClientDataType{};
        U_NETWORKDEST_bRegisterNetworkDestination(networkDestinations, &gone, FALSE, w);
    }
}

void set_client_mask_bit(U16 source, bool on) {
    const U32 bit = 1u << source;
    const U32 next = on ? (g_ping.u32ClientPingMask | bit) : (g_ping.u32ClientPingMask & ~bit);
    if (next == g_ping.u32ClientPingMask) return;
    g_ping.u32ClientPingMask = next;
    H_DATABASE_bUpdateValueU32(kECPM, next, P_NORMAL);
}

bool list_has(U16 source, U32 ip) {
    for (const sonarRegisteredClientNode* n = sonarSourcesArray[source]; n != nullptr; n = n->next)
        if (n->u32ClientAddress == ip) return true;
    return false;
}

// Deletes a client from a source's list (when the list has any) and lets
// the source go when nobody is left.
void leave_list(U16 source, U32 ip) {
    if (sonarSourcesArray[source] == nullptr) return;
    U_PING_vDeleteClientNode(&sonarSourcesArray[source], ip);
    T_N_PING_vHandleClients(source);
}

// One ping of a source, cut to the first client's limit, to the source's
// multicast group. The descriptor keeps the cut count, so this unit's own
// display shows what the clients see.
BOOLEAN send_ping(NET_SOURCE_TYPE source, PING_DESCRIPTOR* d, perClientDataType* first) {
    const U32 n = std::min({d->u32NumberOfSamples, first->u32MaximumSampleCount, PING_MAX_SAMPLES});
    d->u32NumberOfSamples = n;
    const U32 bytes = PING_IMAGE_BYTES + n;
    auto* buffer = static_cast<U8*>(H_MEMORY_pvMallocNoWait(bytes));
    if (buffer == nullptr) {
        log_me("T_N_PING_myPDSerializer malloc failed!! %d bytes\n", static_cast<int>(bytes));
        return FALSE;
    }
    U_PING_vEncodeImage(d, n, buffer);
    GMSG_ADDRESS to;
    const U32 group = source < kMonitoredSources ? s_au32MulticastGroup[source] : 0;
    GMSG_vMakeSocketAddress(&to, group, PING_MULTICAST_PORT[source]);
    // The segmented-UDP sender owns the buffer once it is handed over.
    if ((s_pfSend != nullptr ? s_pfSend : send_gmsg)(&to, GMSG_ID_SONAR_RECEIVE_DATA, buffer,
                                                     bytes)) {
        first->u32SendConsecutiveErrorCount = 0;
        return TRUE;
    }
    log_me("T_N_PING_bSendToNetworkDestinations: U_GMSG_bSendMsgNoReplyAlt failed!!!\n");
    H_MEMORY_vFree(buffer);
    return FALSE;
}

BOOLEAN T_N_PING_bHandleNiceMessageAboutSomethingInThePast(MBOX, GMSG_INFO* pMsgInfo, void*,
                                                           void*) {
    const auto* s = static_cast<const GMSG_STATUS*>(pMsgInfo->pStructMsg);
    if (s != nullptr)
        log_me("T_N_PING_bHandleNiceMessageAboutSomethingInThePast: MsgStatus->u32MsgId = %u "
               "MsgStatus->u32MsgStatus = %u MsgStatus->u64Token = %lu\n",
               static_cast<unsigned>(s->u32MsgId), static_cast<unsigned>(s->u32MsgStatus),
               static_cast<unsigned long>(s->u64Token));
    return TRUE;
}

const GMSG_MAP_INFO s_PING_MsgMapInfo[] = {
    {GMSG_ID_SONAR_REQUEST_DATA, T_N_PING_bHandleNewDataRequest, &DT_SONAR_REQUEST_DATA, nullptr,
     nullptr},
    {GMSG_ID_SONAR_RECEIVE_DATA, T_N_PING_bHandleDataRecieve, &DT_PING_DESCRIPTOR, nullptr,
     nullptr},
    {GMSG_ID_SONAR_CONTROL_CHANGE, T_N_PING_bHandleControlChangeRecieve, &DT_CONTROL_CHANGE,
     nullptr, nullptr},
    {GMSG_ID_SONAR_PING_DEPTH_DATA, T_N_PING_bHandleReceivePingDepth, &DT_SONAR_PING_DEPTH, nullptr,
     nullptr},
    {GMSG_ID_SONAR_TRANSDUCER_CHANGE, T_N_PING_bHandleTransducerChange, &DT_SONAR_TRANSDUCER_CHANGE,
     nullptr, nullptr},
    {GMSG_ID_STATUS, T_N_PING_bHandleNiceMessageAboutSomethingInThePast, &DT_GMSG_STATUS, nullptr,
     nullptr},
    {0, nullptr, nullptr, nullptr, nullptr},
};

} // namespace

void T_N_PING_SetupNetworkInterface(void) {
    if (s_bNetworkSetUp) return;
    // The loop comes here on every ping; the address is looked at once a
    // second.
    const U32 now = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
    if (s_bAddressLooked && now - s_u32AddressLookedAt < kAddressLookMs) return;
    s_bAddressLooked = TRUE;
    s_u32AddressLookedAt = now;
    if (!T_ETHERNET_bIsAddressReady()) return;
    if (!U_GMSG_bRegisterMailbox(M_PING, RES_PING, SEMA_GMSG_PING, s_PING_MsgMapInfo,
                                 PING_SERVICE_PORT)) {
        // Tried again on the next event; said once.
        if (!s_bRegisterFailureLogged)
            log_me("T_N_PING: the mailbox could not be registered on port %u\n",
                   static_cast<unsigned>(PING_SERVICE_PORT));
        s_bRegisterFailureLogged = TRUE;
        return;
    }
    s_bNetworkSetUp = TRUE;
    ping_net_start();
    for (U16 s = 0; s < kMonitoredSources; ++s) {
        const SERVER_MOINITOR_HANDLE_TYPE h = U_SERVER_MONITOR_u32Allocate();
        U_SERVER_MONITOR_vSetUserName(h, kMonitorName);
        U_SERVER_MONITOR_vSetMailbox(h, M_PING);
        U_SERVER_MONITOR_vSetTimeoutInterval(h, kServerSilenceMs);
        L_MUTEX_LockWait(RES_SONAR_SHARE);
        U_PING_vSetServerMonitorHandle(static_cast<S32>(h), s);
        L_MUTEX_Unlock(RES_SONAR_SHARE);
    }
    T_ETHERNET_vGetMulticastIpAddress(SONAR_SOURCE_2D, &s_au32MulticastGroup[0]);
    T_ETHERNET_vGetMulticastIpAddress(SONAR_SOURCE_KV, &s_au32MulticastGroup[1]);
    log_ip("sonar pings of source 0 go to", s_au32MulticastGroup[0]);
}

void ping_net_start(void) {
    L_MUTEX_LockWait(RES_SONAR_SHARE);
    U_NETWORKDEST_pvFree(networkDestinations);
    networkDestinations = U_NETWORKDEST_pvNew();
    std::memset(s_aClient, 0, sizeof s_aClient);
    L_MUTEX_Unlock(RES_SONAR_SHARE);
}

BOOLEAN ping_net_has_clients(void) {
    U32 index = 0, w = 0;
    return U_NETWORKDEST_gapNext(networkDestinations, &index, &w) != nullptr ? TRUE : FALSE;
}

BOOLEAN T_N_PING_bRegisterNetworkDestination(void* pvTable, const GMSG_ADDRESS* destAddr,
                                             BOOLEAN bRegister, U32 userData) {
    if (pvTable == nullptr || destAddr == nullptr) return FALSE;
    if (bRegister) {
        if (++s_u32LastWord == kAnyWord) s_u32LastWord = 1;
        if (!U_NETWORKDEST_bRegisterNetworkDestination(pvTable, destAddr, TRUE, s_u32LastWord)) {
            static LOG_LIMIT s_fullLog = {"T_N_PING: clients refused", 0, 0, 0};
            log_ip("no room in the client table for", destAddr->uAddr.Socket.u32Address,
                   &s_fullLog);
            return FALSE;
        }
        const int slot = slot_of(destAddr, s_u32LastWord);
        if (slot >= 0) s_aClient[slot] = perClientDataType{userData, 0};
        return TRUE;
    }
    BOOLEAN removed = FALSE;
    U32 index = 0, w = 0;
    while (GMSG_ADDRESS* d = U_NETWORKDEST_gapNext(pvTable, &index, &w)) {
        if (!GMSG_bAddressEqual(d, destAddr)) continue;
        s_aClient[index - 1] = perClientDataType{};
        U_NETWORKDEST_bRegisterNetworkDestination(pvTable, destAddr, FALSE, w);
        removed = TRUE;
        // A lost client takes every entry it held with it.
        if (!g_ping.bLostClient) break;
    }
    g_ping.bLostClient = FALSE;
    return removed;
}

void T_N_PING_vHandleClients(U16 u16Source) {
    if (u16Source >= SONAR_SOURCE_COUNT) return;
    if (sonarSourcesArray[u16Source] == nullptr) {
        set_client_mask_bit(u16Source, false);
        return;
    }
    for (const sonarRegisteredClientNode* n = sonarSourcesArray[u16Source]; n != nullptr;
         n = n->next)
        log_ip("still served:", n->u32ClientAddress);
}

BOOLEAN T_N_PING_bHandleNewDataRequest(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
    const auto* r = static_cast<const sonarRequestDataType*>(pMsgInfo->pStructMsg);
    if (r == nullptr) return TRUE;
    const GMSG_ADDRESS from = pMsgInfo->pMsgHeader->SrcAddress;
    const U32 ip = from.uAddr.Socket.u32Address;
    const U32 source = r->u32SonarSource;
    // Any peer may send these as fast as it likes: each kind has its own
    // limit, so an end of a subscription never hides the next one.
    static LOG_LIMIT s_requestLog[2] = {{"T_N_PING: subscriptions ended", 0, 0, 0},
                                        {"T_N_PING: subscriptions", 0, 0, 0}};
    static LOG_LIMIT s_noSourceLog = {"T_N_PING: requests for no source", 0, 0, 0};
    log_limited(&s_requestLog[r->registerFlag != 0 ? 1 : 0],
                "T_N_PING_bHandleNewDataRequest: registerFlag = %u pingArrayLimit = %u "
                "source = %u",
                static_cast<unsigned>(r->registerFlag), static_cast<unsigned>(r->pingArrayLimit),
                static_cast<unsigned>(source));
    if (source >= SONAR_SOURCE_COUNT) {
        log_ip("a request for no sonar source, ignored, from", ip, &s_noSourceLog);
        return TRUE;
    }
    if (r->registerFlag != 0) {
        T_N_PING_bRegisterNetworkDestination(networkDestinations, &from, TRUE, r->pingArrayLimit);
        U_ALARM_bAddPeer(&from);
        if (source == SONAR_SOURCE_2D) {
            T_N_PING_bSynchronizeNewClientControls(&from, source);
            U_PING_vAddClientNode(&sonarSourcesArray[0], ip);
            if (sonarSourcesArray[0] != nullptr) set_client_mask_bit(0, true);
        } else if (source == SONAR_SOURCE_KV || source == SONAR_SOURCE_FV) {
            // The two side-looking sources are one stream: a client of either
            // is on both lists.
            T_N_PING_bSynchronizeNewClientControls(&from, source);
            U_PING_vAddClientNode(&sonarSourcesArray[2], ip);
            U_PING_vAddClientNode(&sonarSourcesArray[1], ip);
            if (sonarSourcesArray[1] != nullptr)
                set_client_mask_bit(static_cast<U16>(source), true);
        }
        return TRUE;
    }
    if (T_N_PING_bRegisterNetworkDestination(networkDestinations, &from, FALSE, kAnyWord))
        U_ALARM_bRemovePeer(&from);
    if (source == SONAR_SOURCE_2D) {
        leave_list(0, ip);
    } else if (source == SONAR_SOURCE_KV || source == SONAR_SOURCE_FV) {
        leave_list(2, ip);
        leave_list(1, ip);
    }
    return TRUE;
}

BOOLEAN T_N_PING_bHandleReceivePingDepth(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
    const auto* r = static_cast<const sonarPingDepthType*>(pMsgInfo->pStructMsg);
    if (r == nullptr || g_ping.u32ClientPingMask == 0) return TRUE;
    const U32 ip = pMsgInfo->pMsgHeader->SrcAddress.uAddr.Socket.u32Address;
    const F32 listen = r->fActualDepthToListen, ping = r->fActualDepthToPing;
    if (!std::isfinite(listen) || !std::isfinite(ping)) {
        log_ip("a depth range that is no number, dropped, from", ip);
        return TRUE;
    }
    for (U16 s = 0; s < SONAR_SOURCE_COUNT; ++s) {
        if (!(g_ping.u32ClientPingMask & (1u << s)) || !list_has(s, ip)) continue;
        g_ping.fNetworkActualDepthToListen = std::max(listen, kShallowestRange);
        g_ping.fNetworkActualDepthToPing = std::max(ping, kShallowestRange);
        break;
    }
    return TRUE;
}

BOOLEAN ping_net_send(const GMSG_ADDRESS* to, GMSG_ID_TYPE id, void* pPayload) {
    return (s_pfSend != nullptr ? s_pfSend : send_gmsg)(to, id, pPayload, 0);
}

BOOLEAN ping_net_send_to_client(U32 u32ClientIp, GMSG_ID_TYPE id, void* pPayload) {
    GMSG_ADDRESS to;
    GMSG_vMakeSocketAddress(&to, u32ClientIp, PING_SERVICE_PORT);
    const BOOLEAN ok = ping_net_send(&to, id, pPayload);
    const int slot = slot_of_ip(u32ClientIp);
    if (slot < 0) return ok;
    perClientDataType& c = s_aClient[slot];
    if (ok) {
        c.u32SendConsecutiveErrorCount = 0;
    } else if (c.u32SendConsecutiveErrorCount++ > kMaxFailures) {
        log_ip("twelve sends in a row failed, disconnecting", u32ClientIp);
        U_GMSG_bDisconnect(M_PING, &to);
        remove_ip(u32ClientIp);
    }
    return ok;
}

void T_N_PING_vSendTransducerChange(void) {
    L_MUTEX_LockWait(RES_SONAR_SHARE);
    const U32 t = db_stored_u32(kSSTS, 0);
    sonarTransducerChangeType c = {S_TRANSDUCER_u32GetBeamsForTransducer(static_cast<U8>(t)), t};
    // A client on several lists hears it once.
    U32 sent[NETWORKDEST_SLOTS * SONAR_SOURCE_COUNT];
    size_t count = 0;
    for (U16 s = 0; s < SONAR_SOURCE_COUNT; ++s) {
        for (const sonarRegisteredClientNode* n = sonarSourcesArray[s]; n != nullptr; n = n->next) {
            const U32 ip = n->u32ClientAddress;
            if (std::find(sent, sent + count, ip) != sent + count) continue;
            if (count < std::size(sent)) sent[count++] = ip;
            ping_net_send_to_client(ip, GMSG_ID_SONAR_TRANSDUCER_CHANGE, &c);
        }
    }
    L_MUTEX_Unlock(RES_SONAR_SHARE);
}

void T_N_PING_vServerPeerDisconnect(const MSG_GMSG_DISCONNECT* pMsg) {
    if (pMsg == nullptr) return;
    L_MUTEX_LockWait(RES_SONAR_SHARE);
    const U32 ip = pMsg->Address.uAddr.Socket.u32Address;
    bool client = false;
    for (U16 s = 0; s < SONAR_SOURCE_COUNT && !client; ++s)
        client = (g_ping.u32ClientPingMask & (1u << s)) && list_has(s, ip);
    if (client) {
        log_ip("a client's connection is gone:", ip);
        leave_list(2, ip);
        leave_list(1, ip);
        leave_list(0, ip);
        T_N_PING_bRegisterNetworkDestination(networkDestinations, &pMsg->Address, FALSE, kAnyWord);
        U_ALARM_bRemovePeer(&pMsg->Address);
    } else if (slot_of_ip(ip) >= 0) {
        // A client on no list (of a source that keeps none) would otherwise
        // stay in the table for ever and keep the sonar pinging for it.
        log_ip("a client of no list is gone:", ip);
        remove_ip(ip);
        U_ALARM_bRemovePeer(&pMsg->Address);
    }
    // The loss is handled: the next unregistration is an ordinary one.
    g_ping.bLostClient = FALSE;
    L_MUTEX_Unlock(RES_SONAR_SHARE);
}

void ping_net_share(NET_SOURCE_TYPE eNetSourceType, networkSonarProcessType processType,
                    PING_DESCRIPTOR* pDescriptor) {
    if (networkDestinations == nullptr || !g_ping.bSonarEnabled) return;
    U32 index = 0, w = 0;
    const GMSG_ADDRESS* first = U_NETWORKDEST_gapNext(networkDestinations, &index, &w);
    if (processType != NETWORK_SONAR_PROCESS) {
        log_me("X_pingDataDirector: only single pings are shared (type %u)\n",
               static_cast<unsigned>(processType));
        return;
    }
    if (eNetSourceType >= SONAR_SOURCE_COUNT || sonarSourcesArray[eNetSourceType] == nullptr ||
        first == nullptr)
        return;
    send_ping(eNetSourceType, pDescriptor, &s_aClient[index - 1]);
}

BOOLEAN ping_net_handle_mail(GENERIC_MESSAGE* m) {
    switch (m->Cmd) {
    case CMD_ID_GMSG_RECEIVE:
        U_GMSG_bHandleReceive(reinterpret_cast<MSG_GMSG_RECEIVE*>(m));
        return TRUE;
    case CMD_ID_GMSG_DISCONNECT:
    case CMD_ID_CLIENT_MONITOR_TIMEOUT:
        T_N_PING_vSetClientLost(TRUE);
        T_N_PING_bHandlePeerDisconnect(reinterpret_cast<MSG_GMSG_DISCONNECT*>(m), FALSE);
        return TRUE;
    case CMD_ID_NETWORK_REGISTER_4DATA:
        T_NET_PING_RECEIVE_bHandleServerConnection(
            reinterpret_cast<NETWORK_REGISTER_4DATA_MESSAGE*>(m));
        return TRUE;
    case CMD_ID_SERVER_MONITOR_TIMEOUT:
        T_N_PING_bHandlePeerDisconnect(reinterpret_cast<MSG_GMSG_DISCONNECT*>(m), TRUE);
        return TRUE;
    default:
        return FALSE;
    }
}

void ping_net_leave_servers(void) {
    L_MUTEX_LockWait(RES_SONAR_SHARE);
    for (U16 s = 0; s < SONAR_SOURCE_COUNT; ++s) {
        GMSG_ADDRESS server;
        U_PING_vGetServerAddress(&server, s);
        T_N_PING_vUnregisterForNetworkData(server.uAddr.Socket.u32Address,
                                           server.uAddr.Socket.u32Port, s);
    }
    L_MUTEX_Unlock(RES_SONAR_SHARE);
}

void ping_net_forget_clients(void) {
    L_MUTEX_LockWait(RES_SONAR_SHARE);
    for (U16 s = 0; s < SONAR_SOURCE_COUNT; ++s)
        U_PING_vAllDeleteClientNodes(&sonarSourcesArray[s]);
    L_MUTEX_Unlock(RES_SONAR_SHARE);
}

void ping_net_set_sender(PingNetSendFn pfSend) {
    s_pfSend = pfSend;
}

U32 ping_net_destinations(void) {
    U32 n = 0, index = 0, w = 0;
    while (U_NETWORKDEST_gapNext(networkDestinations, &index, &w) != nullptr)
        ++n;
    return n;
}

U32 ping_net_failures(U32 u32ClientIp) {
    const int slot = slot_of_ip(u32ClientIp);
    return slot >= 0 ? s_aClient[slot].u32SendConsecutiveErrorCount : 0;
}

BOOLEAN ping_net_handle(GMSG_ID_TYPE id, const GMSG_ADDRESS* from, void* payload) {
    for (const GMSG_MAP_INFO& row : s_PING_MsgMapInfo) {
        if (row.MsgIdType != id || row.pfHandler == nullptr) continue;
        // Through the wire form and back, as a received message comes.
        GMSG_INFO info;
        if (!GMSG_bCompose(&info, from, nullptr, id, row.pDataType, payload, 0, GMSG_NO_TOKEN, 0,
                           FALSE, 0))
            return FALSE;
        info.bReceived = TRUE;
        const BOOLEAN parsed = GMSG_bParse(&info, row.pDataType);
        BOOLEAN handled = FALSE;
        if (parsed) handled = row.pfHandler(M_PING, &info, row.pvParam1, row.pvParam2);
        GMSG_bFree(&info);
        return parsed && handled;
    }
    return FALSE;
}
