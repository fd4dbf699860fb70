// GPS sharing between units: every unit serves its GPS sentences to the
// units that register for them (up to 20 clients), and uses at most one
// other unit's GPS as its network source, watched for silence.
#include "nmea/task/t_nmea.h"

#include "nmea/task/nmea_rows.h"
#include "nmea/task/t_nmea_internal.h"
#include "nmea/net_wire/t_nmea_net_wire.h"

#include "core/runtime/gmsg.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/log_limit.h"
#include "core/runtime/u_networkdest.h"
#include "core/runtime/u_server_monitor.h"
#include "core/runtime/net_address.h"

#include <cstring>

namespace {

constexpr U16 kNmeaServicePort = 50560;
constexpr U32 kServerSilenceMs = 10000;
constexpr U32 kSendTimeoutMs = 250;
// A client is dropped at its twelfth failed send in a row.
constexpr U32 kMaxFailures = 10;
constexpr S32 kViewDiagnostic = 153, kViewInlineTest = 331;

// The client records; a table slot's user word is the record's index + 1.
NMEA_CLIENT_DATA_TYPE s_aClients[NETWORKDEST_SLOTS];
bool s_aClientUsed[NETWORKDEST_SLOTS];

void* s_pvNetworkDestinations = nullptr;
BOOLEAN s_bNetworkSetUp = FALSE;
BOOLEAN s_bUsingNetworkServer = FALSE;
GMSG_ADDRESS s_sServerAddress = {};
SERVER_MOINITOR_HANDLE_TYPE s_s32ServerMonitorHandle = SERVER_MONITOR_NO_HANDLE;

U32 new_client(U32 eSource) {
    for (U32 i = 0; i < NETWORKDEST_SLOTS; ++i) {
        if (s_aClientUsed[i]) continue;
        s_aClientUsed[i] = true;
        s_aClients[i] = NMEA_CLIENT_DATA_TYPE{static_cast<GPS_SOURCE_ID>(eSource), FALSE, 0};
        return i + 1;
    }
    return 0;
}

NMEA_CLIENT_DATA_TYPE* client(U32 u32Word) {
    if (u32Word == 0 || u32Word > NETWORKDEST_SLOTS || !s_aClientUsed[u32Word - 1]) return nullptr;
    return &s_aClients[u32Word - 1];
}

void free_client(U32 u32Word) {
    if (client(u32Word) != nullptr) s_aClientUsed[u32Word - 1] = false;
}

// The table is walked at every request for the service, which a peer may
// send at will: the entries are said at most once a period.
LOG_LIMIT s_entryLog = {"NMEA: client table entries", 0, 0, 0};

void log_entry(const GMSG_ADDRESS* pClient, U32 u32Word, const GMSG_ADDRESS* pWanted) {
    const NMEA_CLIENT_DATA_TYPE* c = client(u32Word);
    log_limited(&s_entryLog,
                "pClientData = (%d,%d)  pClientAddress->uAddr.Socket.u32Address = %08X  "
                "pClientAddress->uAddr.Socket.u32Port = %d   "
                "pDestinationAddress->uAddr.Socket.u32Address = %08X "
                "pDestinationAddress->uAddr.Socket.u32Port = %d\n",
                c ? static_cast<int>(c->gpsSourceID) : -1, c ? static_cast<int>(c->bDiagMode) : -1,
                pClient->uAddr.Socket.u32Address, static_cast<int>(pClient->uAddr.Socket.u32Port),
                pWanted->uAddr.Socket.u32Address, static_cast<int>(pWanted->uAddr.Socket.u32Port));
}

// The user word of the first table entry of the address (logging each
// entry on the way); 0 when there is none.
U32 find_client(const GMSG_ADDRESS* pAddress, bool bLog) {
    U32 index = 0, word = 0;
    while (GMSG_ADDRESS* a = U_NETWORKDEST_gapNext(s_pvNetworkDestinations, &index, &word)) {
        if (bLog) log_entry(a, word, pAddress);
        if (GMSG_bAddressEqual(a, pAddress)) return word;
    }
    return 0;
}

// Removes the address's first entry and frees its record; without an entry
// the address is removed anyway.
void remove_client(const GMSG_ADDRESS* pAddress, U32 u32Word) {
    U_NETWORKDEST_bRegisterNetworkDestination(s_pvNetworkDestinations, pAddress, FALSE,
                                              u32Word != 0 ? u32Word : 0xFFFFFFFFu);
    free_client(u32Word);
}

void mail_slp(GENERIC_MESSAGE* m) {
    if (L_MBOX_Send(M_SLPCLIENT, &m->msghdr, MSG_PRIORITY_NORMAL, 0) != 0) H_MEMORY_vFree(m);
}

void mail_connected(void) {
    auto* m = static_cast<NETWORK_SERVER_CONNECT_MESSAGE*>(
        H_MEMORY_pvMallocNoWait(sizeof(NETWORK_SERVER_CONNECT_MESSAGE)));
    if (m == nullptr) return;
    std::memset(m, 0, sizeof *m);
    m->header.Cmd = CMD_ID_NETWORK_SERVER_CONNECT_MESSAGE;
    m->sServerAddress = s_sServerAddress;
    m->eService = SERVICE_SEL_GPS;
    mail_slp(&m->header);
}

void mail_lost(CONNECTION_LOST_REASON eReason) {
    const U32 ip = s_sServerAddress.uAddr.Socket.u32Address; // first octet lowest
    log_me("T_NMEA: network GPS from %u.%u.%u.%u:%u lost, reason %u\n", ip & 0xFF, (ip >> 8) & 0xFF,
           (ip >> 16) & 0xFF, ip >> 24, s_sServerAddress.uAddr.Socket.u32Port,
           static_cast<unsigned>(eReason));
    auto* m = static_cast<NETWORK_SERVER_CONNECTION_LOST_MESSAGE*>(
        H_MEMORY_pvMallocNoWait(sizeof(NETWORK_SERVER_CONNECTION_LOST_MESSAGE)));
    if (m == nullptr) return;
    std::memset(m, 0, sizeof *m);
    m->header.Cmd = CMD_ID_NETWORK_SERVER_CONNECTION_LOST_MESSAGE;
    m->u32SourceEnum = DIA_GPS_SOURCE_LOST;
    m->sServerAddress = s_sServerAddress;
    m->eConnectionLostReason = eReason;
    mail_slp(&m->header);
}

BOOLEAN send_request(U32 u32Register, U32 u32Source) {
    NMEA_REQUEST_DATA_TYPE r = {u32Register, u32Source};
    return U_GMSG_bSendMsgNoReply(M_NMEA, &s_sServerAddress, GMSG_ID_NMEA_REQUEST_DATA,
                                  &DT_NMEA_REQUEST_DATA, &r, 0);
}

void monitor_active(BOOLEAN bActive) {
    U_SERVER_MONITOR_vSetActive(s_s32ServerMonitorHandle, bActive);
}

void unregister_from_server(void) {
    if (send_request(0, 0))
        s_bUsingNetworkServer = FALSE;
    else
        log_me("T_NMEA_vUnregisterForNetworkData: U_GMSG_bSendMsgNoReply failed!\n");
    monitor_active(FALSE);
    s_sServerAddress.uAddr.Socket.u32Address = 0;
    s_sServerAddress.uAddr.Socket.u32Port = 0;
}

void request_detail(BOOLEAN bDiagMode) {
    char empty[1] = {0};
    if (U_GMSG_bSendMsgNoReply(M_NMEA, &s_sServerAddress,
                               bDiagMode ? GMSG_ID_NMEA_SEND_DIAG_GPS_DATA
                                         : GMSG_ID_NMEA_SEND_CHART_GPS_DATA,
                               &DT_DATASTR, empty, 0))
        log_me("T_NMEA_vRequestGPSMessageDetail: U_GMSG_bSendMsgNoReply ok!\n");
    else
        log_me("T_NMEA_vRequestGPSMessageDetail: U_GMSG_bSendMsgNoReply failed\n");
}

BOOLEAN current_view_is_diagnostic(void) {
    S32 view = 0;
    if (!H_DATABASE_bFetchS32(FCID("CVEW"), &view, nullptr, nullptr)) return FALSE;
    return view == kViewDiagnostic || view == kViewInlineTest ? TRUE : FALSE;
}

void set_diag_mode(GMSG_INFO* pMsgInfo, BOOLEAN bDiag) {
    const GMSG_ADDRESS* from = &pMsgInfo->pMsgHeader->SrcAddress;
    NMEA_CLIENT_DATA_TYPE* c = client(find_client(from, true));
    if (c == nullptr) return;
    log_me(bDiag ? "T_NMEA_bHandleFullGPSData: pClientData = (%d,%d)\n"
                 : "T_NMEA_bHandleBriefGPSData: pClientData = (%d,%d)\n",
           static_cast<int>(c->gpsSourceID), static_cast<int>(c->bDiagMode));
    c->bDiagMode = bDiag;
    NMEA_PORT_INFO* p = nmea_port(c->gpsSourceID);
    if (p != nullptr && p->ePortType == NMEA_PORT_TYPE_SERIAL)
        T_NMEA_vSetupSentences(p, UNKNOWN_VIEW);
}

} // namespace

BOOLEAN T_NMEA_bHandleNewDataRequest(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
    const auto* r = static_cast<const NMEA_REQUEST_DATA_TYPE*>(pMsgInfo->pStructMsg);
    if (r == nullptr) return TRUE;
    // Each kind of request (register or not, each source) is said the first
    // time, then at most once a period: a peer may send them at will.
    constexpr U32 kKinds = 2 * (ID_AUTO_SELECT + 1);
    static LOG_LIMIT s_requestLogs[kKinds + 1];
    const U32 kind = r->source <= ID_AUTO_SELECT
                         ? (r->registerFlag != 0 ? 1u : 0u) * (ID_AUTO_SELECT + 1) + r->source
                         : kKinds;
    if (s_requestLogs[kind].pcName == nullptr) s_requestLogs[kind].pcName = "NMEA: data requests";
    log_limited(&s_requestLogs[kind],
                "T_NMEA_bHandleNewDataRequest: nmeaRequest->registerFlag = %d nmeaRequest->source "
                "= %d\n",
                static_cast<int>(r->registerFlag), static_cast<int>(r->source));
    const GMSG_ADDRESS* from = &pMsgInfo->pMsgHeader->SrcAddress;
    if (r->registerFlag != 0) {
        // A peer that asks again keeps its one entry (with the new source):
        // repeated requests must not fill the table and shut others out.
        if (NMEA_CLIENT_DATA_TYPE* c = client(find_client(from, false))) {
            *c = NMEA_CLIENT_DATA_TYPE{static_cast<GPS_SOURCE_ID>(r->source), FALSE, 0};
            return TRUE;
        }
        const U32 word = new_client(r->source);
        if (word == 0 ||
            !U_NETWORKDEST_bRegisterNetworkDestination(s_pvNetworkDestinations, from, TRUE, word)) {
            static LOG_LIMIT s_fullLog = {"NMEA: client table full", 0, 0, 0};
            log_limited(&s_fullLog, "T_NMEA_bHandleNewDataRequest: client table full\n");
            free_client(word);
        }
    } else {
        remove_client(from, find_client(from, true));
    }
    return TRUE;
}

namespace {

BOOLEAN T_NMEA_bHandleDataRecieve(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
    U_SERVER_MONITOR_vReceivedMessage(s_s32ServerMonitorHandle);
    const char* text = static_cast<const char*>(pMsgInfo->pStructMsg);
    if (text == nullptr) return TRUE;
    const size_t n = std::strlen(text);
    auto* m =
        static_cast<NMEA_NETWORK_MESSAGE*>(H_MEMORY_pvMallocNoWait(sizeof(NMEA_NETWORK_MESSAGE)));
    char* copy = static_cast<char*>(H_MEMORY_pvMallocNoWait(n + 1));
    if (m == nullptr || copy == nullptr) {
        H_MEMORY_vFree(m);
        H_MEMORY_vFree(copy);
        return TRUE;
    }
    std::memcpy(copy, text, n);
    copy[n] = 0;
    std::memset(m, 0, sizeof *m);
    m->Header.Cmd = CMD_ID_NETWORK_NMEA_MESSAGE;
    m->cpMessage = copy;
    if (L_MBOX_Send(M_NMEA, &m->Header.msghdr, MSG_PRIORITY_NORMAL, 0) != 0) {
        H_MEMORY_vFree(copy);
        H_MEMORY_vFree(m);
    }
    return TRUE;
}

BOOLEAN T_NMEA_bHandleStatus(MBOX, GMSG_INFO*, void*, void*) {
    return TRUE;
}

BOOLEAN T_NMEA_bHandleDiagGPSData(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
    set_diag_mode(pMsgInfo, TRUE);
    return TRUE;
}

BOOLEAN T_NMEA_bHandleChartGPSData(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
    set_diag_mode(pMsgInfo, FALSE);
    return TRUE;
}

const GMSG_MAP_INFO s_NMEA_MsgMapInfo[] = {
    {GMSG_ID_NMEA_REQUEST_DATA, T_NMEA_bHandleNewDataRequest, &DT_NMEA_REQUEST_DATA, nullptr,
     nullptr},
    {GMSG_ID_NMEA_RECEIVE_DATA, T_NMEA_bHandleDataRecieve, &DT_DATASTR, nullptr, nullptr},
    {GMSG_ID_STATUS, T_NMEA_bHandleStatus, &DT_GMSG_STATUS, nullptr, nullptr},
    {GMSG_ID_NMEA_SEND_DIAG_GPS_DATA, T_NMEA_bHandleDiagGPSData, &DT_DATASTR, nullptr, nullptr},
    {GMSG_ID_NMEA_SEND_CHART_GPS_DATA, T_NMEA_bHandleChartGPSData, &DT_DATASTR, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr},
};

} // namespace

BOOLEAN nmea_client_send_result(NMEA_CLIENT_DATA_TYPE* pClient, BOOLEAN bSent) {
    if (bSent) {
        pClient->u32Failures = 0;
        return FALSE;
    }
    return pClient->u32Failures++ > kMaxFailures ? TRUE : FALSE;
}

BOOLEAN nmea_has_diag_client(U32 eSourceID) {
    for (U32 i = 0; i < NETWORKDEST_SLOTS; ++i)
        if (s_aClientUsed[i] && s_aClients[i].bDiagMode &&
            static_cast<U32>(s_aClients[i].gpsSourceID) == eSourceID)
            return TRUE;
    return FALSE;
}

void T_NMEA_SetupNetworkInterface(void) {
    if (s_bNetworkSetUp || !T_ETHERNET_bIsAddressReady()) return;
    s_bNetworkSetUp = TRUE;
    U_GMSG_bRegisterMailbox(M_NMEA, RES_NMEA, SEMA_GMSG_NMEA, s_NMEA_MsgMapInfo, kNmeaServicePort);
    s_pvNetworkDestinations = U_NETWORKDEST_pvNew();
    s_s32ServerMonitorHandle = U_SERVER_MONITOR_u32Allocate();
    U_SERVER_MONITOR_vSetUserName(s_s32ServerMonitorHandle, "T_NMEA");
    U_SERVER_MONITOR_vSetMailbox(s_s32ServerMonitorHandle, M_NMEA);
    U_SERVER_MONITOR_vSetTimeoutInterval(s_s32ServerMonitorHandle, kServerSilenceMs);
}

BOOLEAN T_NMEA_bSendToNetworkDestinations(const char* pSentence, GPS_SOURCE_ID eSourceID) {
    if (s_pvNetworkDestinations == nullptr) return FALSE;
    BOOLEAN any = FALSE;
    U32 index = 0, word = 0;
    while (GMSG_ADDRESS* a = U_NETWORKDEST_gapNext(s_pvNetworkDestinations, &index, &word)) {
        any = TRUE;
        NMEA_CLIENT_DATA_TYPE* c = client(word);
        if (c == nullptr || c->gpsSourceID != eSourceID) continue;
        const BOOLEAN sent =
            U_GMSG_bSendMsgNoWait(M_NMEA, a, GMSG_ID_NMEA_RECEIVE_DATA, &DT_DATASTR,
                                  const_cast<char*>(pSentence), 0, kSendTimeoutMs);
        if (nmea_client_send_result(c, sent)) {
            // Each client counts its own failures: a dead one is dropped
            // without touching the healthy ones.
            log_me("T_NMEA_bSendToNetworkDestinations: U_GMSG_bSendMsgNoReply failed\n");
            const GMSG_ADDRESS dead = *a;
            U_GMSG_bDisconnect(M_NMEA, &dead);
            remove_client(&dead, word);
        }
    }
    return any;
}

BOOLEAN T_NMEA_bHandleServerConnection(const GENERIC_MESSAGE* pMsg) {
    const auto* r = reinterpret_cast<const NETWORK_REGISTER_4DATA_MESSAGE*>(pMsg);
    if (r->bRegister) {
        if (s_bUsingNetworkServer) unregister_from_server();
        GMSG_vMakeSocketAddress(&s_sServerAddress, r->ip, r->port);
        if (send_request(1, r->userData == 0 ? ID_EXTERNAL_GPS : ID_INTERNAL_GPS)) {
            s_bUsingNetworkServer = TRUE;
            U_SERVER_MONITOR_vSetServerAddress(s_s32ServerMonitorHandle, &s_sServerAddress);
            monitor_active(TRUE);
            mail_connected();
            log_me("T_NMEA_bRegisterForNetworkData: U_GMSG_bSendMsgNoReply OK!\n");
            request_detail(current_view_is_diagnostic());
        } else {
            log_me("T_NMEA_bRegisterForNetworkData: U_GMSG_bSendMsgNoReply failed!\n");
            s_bUsingNetworkServer = FALSE;
            monitor_active(FALSE);
            mail_lost(CONNECTION_LOST_REG_FAILED);
            log_me("T_NMEA_bHandleServerConnection GPS Registration failed");
        }
    } else if (s_bUsingNetworkServer) {
        unregister_from_server();
    } else {
        // No network GPS was in use, so nothing changes. The discovery
        // client sends such a mail when it first looks at the GPS choice;
        // taken late, it would put the position source chosen meanwhile
        // (a gateway's GPS at the first start) back to automatic, and take
        // a local compass's menus away.
        return TRUE;
    }
    H_DATABASE_bUpdateValueU32(FCID("SGPP"), ID_AUTO_SELECT, P_NORMAL);
    H_DATABASE_bUpdateEverythingU32(FCID("GPSC"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    if (NMEA_PORT_INFO* p = s_NMEAPortInfo[PORT_INDEX_NETWORK_GPS])
        p->eGPSType = GPS_TYPE_DISCONNECTED;
    s_bcompassIdentified = FALSE;
    s_balready_disconnected = TRUE;
    unregister_menu_row(nmea_rows::row(nmea_rows::ROW::HEADING_OFFSET));
    unregister_menu_row(nmea_rows::row(nmea_rows::ROW::HEADING_LINE));
    return TRUE;
}

void T_NMEA_vRequestGPSMessageDetail(BOOLEAN bDiagMode) {
    if (s_bUsingNetworkServer) request_detail(bDiagMode);
}

void nmea_network_shutdown(void) {
    if (s_bUsingNetworkServer) unregister_from_server();
}

BOOLEAN T_NMEA_bHandlePeerDisconnect(const GENERIC_MESSAGE* pMsg, BOOLEAN bServer) {
    const GMSG_ADDRESS peer = reinterpret_cast<const MSG_GMSG_DISCONNECT*>(pMsg)->Address;
    if (s_bUsingNetworkServer && GMSG_bAddressEqual(&peer, &s_sServerAddress)) {
        s_bUsingNetworkServer = FALSE;
        monitor_active(FALSE);
        if (bServer) {
            mail_lost(CONNECTION_LOST_TIMEOUT);
            U_GMSG_bDisconnect(M_NMEA, &s_sServerAddress);
            return TRUE;
        }
        mail_lost(CONNECTION_LOST_DISCONNECT);
    } else if (bServer) {
        return TRUE;
    }
    if (s_pvNetworkDestinations == nullptr) return TRUE;
    const U32 word = find_client(&peer, true);
    // Only a client's loss is worth a line: any peer can open and drop
    // connections at will.
    if (word != 0) log_me("T_NMEA_bHandlePeerDisconnect: Client connection lost!\n");
    remove_client(&peer, word);
    U_ALARM_bRemovePeer(&peer);
    return TRUE;
}
