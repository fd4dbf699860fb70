// Water temperatures shared between units (GMSG port 50624): a unit on a
// network serves its local sensors' readings to the units that subscribe,
// and takes the temperatures its four network slots (4 to 7) show from the
// units chosen as their sources, watching each server for silence. Runs in
// the water-temperature task: the GMSG layer mails every message to it.
#include "sonar/tasks/t_temp.h"

#include "sonar/tasks/t_temp_internal.h"

#include "core/runtime/gmsg.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/log_limit.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_networkdest.h"
#include "core/runtime/u_server_monitor.h"
#include "core/runtime/net_address.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr U16 kTempServicePort = SERVICE_PORT_VX_TEMP_BASE;
constexpr U32 kSendTimeoutMs = 500;
constexpr U32 kServerSilenceMs = 60000;
// A subscriber is dropped at its twelfth failed send in a row.
constexpr U32 kMaxFailures = 10;
constexpr U32 kAnyWord = 0xFFFFFFFFu;
constexpr U32 kNetworkSlots = 4;
const char* const kMonitorNames[kNetworkSlots] = {"T_Temp-1", "T_Temp-2", "T_Temp-3", "T_Temp-4"};

TempNetSendFn s_pfSend = nullptr;
void* networkDestinations = nullptr;
// Consecutive failed sends of each destination slot: one dead subscriber
// never has a healthy one dropped.
U32 s_au32Failures[NETWORKDEST_SLOTS] = {};
BOOLEAN s_bNetworkSetUp = FALSE;
BOOLEAN usingNetworkServer[kNetworkSlots] = {};
GMSG_ADDRESS ServerAddress[kNetworkSlots] = {};
SERVER_MOINITOR_HANDLE_TYPE s_s32ServerMonitorHandle[kNetworkSlots] = {
    SERVER_MONITOR_NO_HANDLE, SERVER_MONITOR_NO_HANDLE, SERVER_MONITOR_NO_HANDLE,
    SERVER_MONITOR_NO_HANDLE};

BOOLEAN send_gmsg(const GMSG_ADDRESS* to, GMSG_ID_TYPE id, void* data, BOOLEAN bWait) {
    const G_DATA_TYPE* type =
        id == GMSG_ID_TEMP_REQUEST_DATA ? &DT_TEMP_REQUEST_DATA : &DT_TEMP_NETWORK_DATA;
    return bWait ? U_GMSG_bSendMsgNoWait(M_WTEMP, to, id, type, data, 0, kSendTimeoutMs)
                 : U_GMSG_bSendMsgNoReply(M_WTEMP, to, id, type, data, 0);
}

BOOLEAN send(const GMSG_ADDRESS* to, GMSG_ID_TYPE id, void* data, BOOLEAN bWait) {
    return (s_pfSend != nullptr ? s_pfSend : send_gmsg)(to, id, data, bWait);
}

// A line about a peer; through `limit` when the peer decides how often.
void log_address(const char* what, const GMSG_ADDRESS* a, LOG_LIMIT* limit = nullptr) {
    const U32 ip = a->uAddr.Socket.u32Address; // first octet lowest
    char text[96];
    snprintf(text, sizeof text, "T_TEMP: %s %u.%u.%u.%u:%u", what, ip & 0xFF, (ip >> 8) & 0xFF,
             (ip >> 16) & 0xFF, ip >> 24, static_cast<unsigned>(a->uAddr.Socket.u32Port));
    if (limit != nullptr)
        log_limited(limit, "%s", text);
    else
        log_me("%s\n", text);
}

void mail_slp(GENERIC_MESSAGE* m) {
    if (L_MBOX_Send(M_SLPCLIENT, &m->msghdr, MSG_PRIORITY_NORMAL, 0) != 0) H_MEMORY_vFree(m);
}

void mail_connected(U32 k) {
    auto* m = static_cast<NETWORK_SERVER_CONNECT_MESSAGE*>(
        H_MEMORY_pvMallocNoWait(sizeof(NETWORK_SERVER_CONNECT_MESSAGE)));
    if (m == nullptr) return;
    std::memset(m, 0, sizeof *m);
    m->header.Cmd = CMD_ID_NETWORK_SERVER_CONNECT_MESSAGE;
    m->sServerAddress = ServerAddress[k];
    m->eService = static_cast<SERVICE_SEL>(SERVICE_SEL_TEMP1 + k);
    mail_slp(&m->header);
}

void mail_lost(U32 k, CONNECTION_LOST_REASON eReason) {
    auto* m = static_cast<NETWORK_SERVER_CONNECTION_LOST_MESSAGE*>(
        H_MEMORY_pvMallocNoWait(sizeof(NETWORK_SERVER_CONNECTION_LOST_MESSAGE)));
    if (m == nullptr) return;
    std::memset(m, 0, sizeof *m);
    m->header.Cmd = CMD_ID_NETWORK_SERVER_CONNECTION_LOST_MESSAGE;
    m->u32SourceEnum = DIA_TEMP1_SOURCE_LOST + k;
    m->sServerAddress = ServerAddress[k];
    m->eConnectionLostReason = eReason;
    mail_slp(&m->header);
}

BOOLEAN send_request(U32 k, U32 u32Register, U32 u32UserData, BOOLEAN bWait) {
    tempRequestDataType r = {u32Register, u32UserData};
    return send(&ServerAddress[k], GMSG_ID_TEMP_REQUEST_DATA, &r, bWait);
}

// Tells slot k's server to stop; the slot is free when that went out.
void unregister_slot(U32 k, U32 u32UserData) {
    if (send_request(k, 0, u32UserData, TRUE)) usingNetworkServer[k] = FALSE;
    U_SERVER_MONITOR_vSetActive(s_s32ServerMonitorHandle[k], FALSE);
}

// The table slot of an (address, word) entry, or -1.
int slot_of(const GMSG_ADDRESS* a, U32 word) {
    U32 index = 0, w = 0;
    while (GMSG_ADDRESS* d = U_NETWORKDEST_gapNext(networkDestinations, &index, &w))
        if (GMSG_bAddressEqual(d, a) && w == word) return static_cast<int>(index) - 1;
    return -1;
}

BOOLEAN T_TEMP_bHandleNewDataRequest(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
    const auto* r = static_cast<const tempRequestDataType*>(pMsgInfo->pStructMsg);
    if (r == nullptr) return TRUE;
    const GMSG_ADDRESS from = pMsgInfo->pMsgHeader->SrcAddress;
    // Any peer may send these as fast as it likes: each kind has its own
    // limit, so an end of a subscription never hides the next one.
    static LOG_LIMIT s_requestLog[2] = {{"T_TEMP: subscriptions ended", 0, 0, 0},
                                        {"T_TEMP: subscriptions", 0, 0, 0}};
    static LOG_LIMIT s_refusedLog = {"T_TEMP: subscriptions refused", 0, 0, 0};
    log_limited(&s_requestLog[r->registerFlag != 0 ? 1 : 0],
                "T_TEMP_bHandleNewDataRequest: registerFlag = %u u32UserData = %08X",
                static_cast<unsigned>(r->registerFlag), static_cast<unsigned>(r->u32UserData));
    const bool known = slot_of(&from, r->u32UserData) >= 0;
    if (!U_NETWORKDEST_bRegisterNetworkDestination(
            networkDestinations, &from, r->registerFlag != 0 ? TRUE : FALSE, r->u32UserData))
        log_address(r->registerFlag != 0 ? "no room for the subscriber" : "no such subscriber",
                    &from, &s_refusedLog);
    // A new subscriber starts with a clean count.
    const int slot = slot_of(&from, r->u32UserData);
    if (!known && slot >= 0) s_au32Failures[slot] = 0;
    return TRUE;
}

BOOLEAN T_TEMP_bHandleDataRecieve(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
    const auto* d = static_cast<const tempNetworkDataType*>(pMsgInfo->pStructMsg);
    if (d == nullptr) return TRUE;
    U32 k = 0;
    const TempReadingVerdict verdict = temp_net_reading_verdict(d, &k);
    if (verdict == TempReadingVerdict::NoSlot) return TRUE;
    U_SERVER_MONITOR_vReceivedMessage(s_s32ServerMonitorHandle[k]);
    if (verdict == TempReadingVerdict::NoNumber) return TRUE;
    temp_network_reading(static_cast<TEMP_SENSOR_INDEX>(SENSOR_TEMP1 + k), d->fTempCelsius);
    return TRUE;
}

BOOLEAN T_TEMP_bHandleNiceMessageAboutSomethingInThePast(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
    const auto* s = static_cast<const GMSG_STATUS*>(pMsgInfo->pStructMsg);
    if (s != nullptr)
        log_me("T_TEMP: status %08X of message %08X\n", static_cast<unsigned>(s->u32MsgStatus),
               static_cast<unsigned>(s->u32MsgId));
    return TRUE;
}

const GMSG_MAP_INFO s_TEMP_MsgMapInfo[] = {
    {GMSG_ID_TEMP_REQUEST_DATA, T_TEMP_bHandleNewDataRequest, &DT_TEMP_REQUEST_DATA, nullptr,
     nullptr},
    {GMSG_ID_TEMP_RECEIVE_DATA, T_TEMP_bHandleDataRecieve, &DT_TEMP_NETWORK_DATA, nullptr, nullptr},
    {GMSG_ID_STATUS, T_TEMP_bHandleNiceMessageAboutSomethingInThePast, &DT_GMSG_STATUS, nullptr,
     nullptr},
    {0, nullptr, nullptr, nullptr, nullptr},
};

void register_4data(const NETWORK_REGISTER_4DATA_MESSAGE* r) {
    const U32 k = r->userData >> 6;
    if (k >= kNetworkSlots) return;
    if (!r->bRegister) {
        if (usingNetworkServer[k]) unregister_slot(k, r->userData);
        return;
    }
    if (usingNetworkServer[k]) unregister_slot(k, r->userData);
    GMSG_vMakeSocketAddress(&ServerAddress[k], r->ip, r->port);
    if (send_request(k, 1, r->userData, FALSE)) {
        usingNetworkServer[k] = TRUE;
        U_SERVER_MONITOR_vSetServerAddress(s_s32ServerMonitorHandle[k], &ServerAddress[k]);
        U_SERVER_MONITOR_vSetActive(s_s32ServerMonitorHandle[k], TRUE);
        log_address("temperatures asked of", &ServerAddress[k]);
        mail_connected(k);
    } else {
        U_SERVER_MONITOR_vSetActive(s_s32ServerMonitorHandle[k], FALSE);
        log_address("no answer to the temperature request of", &ServerAddress[k]);
        mail_lost(k, CONNECTION_LOST_REG_FAILED);
    }
}

// A server gone silent (bServer) or a peer's connection lost.
void peer_disconnect(const GMSG_ADDRESS& peer, BOOLEAN bServer) {
    for (U32 k = 0; k < kNetworkSlots; ++k) {
        if (!usingNetworkServer[k] || !GMSG_bAddressEqual(&peer, &ServerAddress[k])) continue;
        usingNetworkServer[k] = FALSE;
        U_SERVER_MONITOR_vSetActive(s_s32ServerMonitorHandle[k], FALSE);
        mail_lost(k, bServer ? CONNECTION_LOST_TIMEOUT : CONNECTION_LOST_DISCONNECT);
    }
    if (bServer) {
        U_GMSG_bDisconnect(M_WTEMP, &peer);
        return;
    }
    // Every subscription of the peer (one per slot it shows) goes. Only a
    // client's loss is worth a line: any peer can open and drop connections
    // at will.
    bool client = false;
    for (U32 n = 0; n < kNetworkSlots; ++n)
        client = U_NETWORKDEST_bRegisterNetworkDestination(networkDestinations, &peer, FALSE,
                                                           kAnyWord) ||
                 client;
    if (client) log_me("T_TEMP_bHandlePeerDisconnect: Client connection lost!\n");
    U_ALARM_bRemovePeer(&peer);
}

} // namespace

void T_TEMP_SetupNetworkInterface(void) {
    if (s_bNetworkSetUp || !T_ETHERNET_bIsAddressReady()) return;
    s_bNetworkSetUp = TRUE;
    if (!U_GMSG_bRegisterMailbox(M_WTEMP, RES_TEMP, SEMA_GMSG_TEMP, s_TEMP_MsgMapInfo,
                                 kTempServicePort))
        log_me("T_TEMP: the mailbox could not be registered on port %u\n",
               static_cast<unsigned>(kTempServicePort));
    temp_net_start();
}

void temp_net_start(void) {
    U_NETWORKDEST_pvFree(networkDestinations);
    networkDestinations = U_NETWORKDEST_pvNew();
    std::memset(s_au32Failures, 0, sizeof s_au32Failures);
    for (U32 k = 0; k < kNetworkSlots; ++k) {
        usingNetworkServer[k] = FALSE;
        if (s_s32ServerMonitorHandle[k] == SERVER_MONITOR_NO_HANDLE)
            s_s32ServerMonitorHandle[k] = U_SERVER_MONITOR_u32Allocate();
        U_SERVER_MONITOR_vSetUserName(s_s32ServerMonitorHandle[k], kMonitorNames[k]);
        U_SERVER_MONITOR_vSetMailbox(s_s32ServerMonitorHandle[k], M_WTEMP);
        U_SERVER_MONITOR_vSetTimeoutInterval(s_s32ServerMonitorHandle[k], kServerSilenceMs);
        U_SERVER_MONITOR_vSetActive(s_s32ServerMonitorHandle[k], FALSE);
    }
}

BOOLEAN T_TEMP_bSendToNetworkDestinations(U32 u32Sensor) {
    if (networkDestinations == nullptr) return FALSE;
    BOOLEAN any = FALSE;
    U32 index = 0, word = 0;
    while (GMSG_ADDRESS* a = U_NETWORKDEST_gapNext(networkDestinations, &index, &word)) {
        if ((word & 1u) != u32Sensor) continue;
        any = TRUE;
        const U32 slot = index - 1;
        tempNetworkDataType d = {word, temp_local_celsius(u32Sensor)};
        if (send(a, GMSG_ID_TEMP_RECEIVE_DATA, &d, TRUE)) {
            s_au32Failures[slot] = 0;
            continue;
        }
        if (s_au32Failures[slot]++ <= kMaxFailures) continue;
        log_me("T_TEMP_bSendToNetworkDestinations: calling U_GMSG_bDisconnect.\n");
        const GMSG_ADDRESS dead = *a;
        s_au32Failures[slot] = 0;
        U_GMSG_bDisconnect(M_WTEMP, &dead);
        U_NETWORKDEST_bRegisterNetworkDestination(networkDestinations, &dead, FALSE, word);
    }
    return any;
}

BOOLEAN temp_net_handle_mail(GENERIC_MESSAGE* m) {
    switch (m->Cmd) {
    case CMD_ID_GMSG_RECEIVE:
        U_GMSG_bHandleReceive(reinterpret_cast<MSG_GMSG_RECEIVE*>(m));
        return TRUE;
    case CMD_ID_NETWORK_REGISTER_4DATA:
        register_4data(reinterpret_cast<const NETWORK_REGISTER_4DATA_MESSAGE*>(m));
        return TRUE;
    case CMD_ID_GMSG_DISCONNECT:
    case CMD_ID_CLIENT_MONITOR_TIMEOUT:
        peer_disconnect(reinterpret_cast<const MSG_GMSG_DISCONNECT*>(m)->Address, FALSE);
        return TRUE;
    case CMD_ID_SERVER_MONITOR_TIMEOUT:
        peer_disconnect(reinterpret_cast<const MSG_GMSG_DISCONNECT*>(m)->Address, TRUE);
        return TRUE;
    default:
        return FALSE;
    }
}

void temp_net_shutdown(void) {
    for (U32 k = 0; k < kNetworkSlots; ++k)
        if (usingNetworkServer[k]) unregister_slot(k, k * 64);
}

void temp_net_set_sender(TempNetSendFn pfSend) {
    s_pfSend = pfSend;
}

BOOLEAN temp_net_slot_registered(U32 k) {
    return k < kNetworkSlots ? usingNetworkServer[k] : FALSE;
}

U32 temp_net_destinations(void) {
    U32 n = 0, index = 0, word = 0;
    while (U_NETWORKDEST_gapNext(networkDestinations, &index, &word) != nullptr)
        ++n;
    return n;
}

BOOLEAN temp_net_handle(GMSG_ID_TYPE id, const GMSG_ADDRESS* from, void* payload) {
    GMSG_HEADER header = {};
    header.SrcAddress = *from;
    GMSG_INFO info = {};
    info.pMsgHeader = &header;
    info.pStructMsg = payload;
    for (const GMSG_MAP_INFO& row : s_TEMP_MsgMapInfo)
        if (row.MsgIdType == id && row.pfHandler != nullptr)
            return row.pfHandler(M_WTEMP, &info, nullptr, nullptr);
    return FALSE;
}
