// Waypoint sharing between units over GMSG: the request, slice and status
// handlers, the change call-back that sends the own table's changes to every
// destination, and leaving all peers.
#include "nav/engine/t_nav_netshare.h"

#include "nav/engine/t_nav_netshare_internal.h"

#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_networkdest.h"
#include "core/runtime/net_address.h"
#include "host/devices/host_dev.h"
#include "navstore/codec/nav_codec.h"
#include "nav/share_wire/t_nav_netshare_wire.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr U16 kNavServicePort = SERVICE_PORT_VX_NAV_BASE;
// A destination is dropped at its twelfth failed send in a row.
constexpr U32 kMaxFailures = 10;
constexpr U32 kDropWord = 0xFFFFFFFFu;

const GMSG_MAP_INFO s_NAV_MsgMapInfo[] = {
    {GMSG_ID_NAV_REQUEST_DATA, T_NAV_bHandleNewDataRequest, &DT_NAV_REQUEST_DATA, nullptr, nullptr},
    {GMSG_ID_NAV_RECEIVE_DATA, T_NAV_bHandleRecieveWaypointArraySlice,
     &DT_DYNAMIC_WAYPOINT_ARRAY_SLICE, nullptr, nullptr},
    {GMSG_ID_STATUS, T_NAV_bHandleStatus, &DT_GMSG_STATUS, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr},
};

// Guards the destination table and its failure counts, and lets one send
// from the navigation mailbox wait at a time: every send of a mailbox waits
// on the same semaphore, and the change call-back runs in whichever task
// changed a waypoint. Never held while RES_NAV_DATA is taken (the call-back
// comes with RES_NAV_DATA already held, so that order is the only one).
std::mutex s_lock;
void* networkDestinations = nullptr;
// Consecutive failed sends of each destination slot: one dead subscriber
// must not count against a healthy one.
U32 s_au32Failures[NETWORKDEST_SLOTS] = {};
BOOLEAN bRegistered = FALSE;

BOOLEAN send_gmsg(const GMSG_ADDRESS* to, GMSG_ID_TYPE id, const G_DATA_TYPE* type, void* data,
                  BOOLEAN bRequest) {
    return bRequest ? U_GMSG_bRequest(M_NAV, to, id, type, data, 0)
                    : U_GMSG_bSendMsgNoReply(M_NAV, to, id, type, data, 0);
}
NavShareSendFn s_pfSend = send_gmsg;

BOOLEAN sharing_on(void) {
    BOOLEAN on = FALSE, valid = FALSE;
    return H_DATABASE_bFetchBoolean(FCID("SEND"), &on, &valid, nullptr) && valid && on ? TRUE
                                                                                       : FALSE;
}

U32 ip_of(const GMSG_ADDRESS* a) {
    return a->uAddr.Socket.u32Address;
}

void log_address(const char* what, U32 ip) {
    // The address holds its first octet in the lowest byte.
    log_me("T_NAV sharing: %s %u.%u.%u.%u\n", what, ip & 0xFF, (ip >> 8) & 0xFF, (ip >> 16) & 0xFF,
           ip >> 24);
}

// The slot of the address in the destination table, or -1.
int slot_of(const GMSG_ADDRESS* a) {
    U32 index = 0, word = 0;
    while (GMSG_ADDRESS* d = U_NETWORKDEST_gapNext(networkDestinations, &index, &word))
        if (GMSG_bAddressEqual(d, a)) return static_cast<int>(index) - 1;
    return -1;
}

void add_destination(const GMSG_ADDRESS* a, U32 u32Source) {
    std::lock_guard<std::mutex> lock(s_lock);
    const bool known = slot_of(a) >= 0;
    if (!U_NETWORKDEST_bRegisterNetworkDestination(networkDestinations, a, TRUE, u32Source)) {
        log_address("destination table full, not sending to", ip_of(a));
        return;
    }
    const int slot = slot_of(a);
    if (!known && slot >= 0) s_au32Failures[slot] = 0;
}

void remove_destination(const GMSG_ADDRESS* a) {
    std::lock_guard<std::mutex> lock(s_lock);
    U_NETWORKDEST_bRegisterNetworkDestination(networkDestinations, a, FALSE, kDropWord);
}

BOOLEAN send_locked(const GMSG_ADDRESS* to, GMSG_ID_TYPE id, const G_DATA_TYPE* type, void* data,
                    BOOLEAN bRequest = FALSE) {
    std::lock_guard<std::mutex> lock(s_lock);
    return s_pfSend(to, id, type, data, bRequest);
}

BOOLEAN reply_status(MBOX Mailbox, GMSG_INFO* pMsgInfo, U32 u32Status) {
    std::lock_guard<std::mutex> lock(s_lock);
    return U_GMSG_bReplyWithStatus(Mailbox, pMsgInfo, u32Status);
}

BOOLEAN send_request(const GMSG_ADDRESS* to, U32 u32Register, BOOLEAN bRequest) {
    NAVRequestDataType r = {u32Register, 0};
    return send_locked(to, GMSG_ID_NAV_REQUEST_DATA, &DT_NAV_REQUEST_DATA, &r, bRequest);
}

// The records in their stored form, as the slice's array holds them.
std::vector<U8> encode_records(const WAYPOINT* pRecords, U16 u16Count) {
    std::vector<U8> bytes(static_cast<size_t>(u16Count) * NAV_WAYPOINT_BYTES);
    for (U16 i = 0; i < u16Count; ++i)
        nav_put_slot(&pRecords[i], &bytes[static_cast<size_t>(i) * NAV_WAYPOINT_BYTES],
                     NavOrder::Little);
    return bytes;
}

DynamicWaypointArraySlice make_slice(NAV_NETWORK_OP eOp, U16 u16First, U16 u16Count,
                                     std::vector<U8>* pBytes) {
    DynamicWaypointArraySlice s = {};
    s.s32NetworkOperation = eOp;
    s.s32StartIndex = u16First;
    s.s32Count = u16Count;
    if (pBytes != nullptr && !pBytes->empty()) {
        s.dwtDynamicArray.nMembers = static_cast<int>(pBytes->size() / NAV_WAYPOINT_BYTES);
        s.dwtDynamicArray.pData = pBytes->data();
    }
    return s;
}

// The whole own table up to its highest used slot, to a new destination.
void send_own_table(const GMSG_ADDRESS* to) {
    const S32 n = T_NAV_NETWORK_nGetMaxWaypointIndex(0);
    if (n <= 0) return;
    std::vector<WAYPOINT> records(static_cast<size_t>(n));
    if (!T_NAV_NETWORK_bFetchWaypointData(0, 0, n, records.data())) return;
    std::vector<U8> bytes = encode_records(records.data(), static_cast<U16>(n));
    DynamicWaypointArraySlice s = make_slice(NAV_NETWORK_OP_ADD, 0, static_cast<U16>(n), &bytes);
    if (!send_locked(to, GMSG_ID_NAV_RECEIVE_DATA, &DT_DYNAMIC_WAYPOINT_ARRAY_SLICE, &s))
        log_address("the waypoint table could not be sent to", ip_of(to));
}

} // namespace

// --- Handlers ---------------------------------------------------------------------------

BOOLEAN T_NAV_bHandleNewDataRequest(MBOX Mailbox, GMSG_INFO* pMsgInfo, void*, void*) {
    const auto* r = static_cast<const NAVRequestDataType*>(pMsgInfo->pStructMsg);
    if (r == nullptr) return TRUE;
    const GMSG_ADDRESS from = pMsgInfo->pMsgHeader->SrcAddress;
    const U32 ip = ip_of(&from);
    const BOOLEAN on = sharing_on();
    if (on) {
        if (r->registerFlag != 0)
            add_destination(&from, r->source);
        else
            remove_destination(&from);
    }
    if (on && r->registerFlag != 0) {
        log_address("waypoints requested by", ip);
        reply_status(Mailbox, pMsgInfo, NAV_REQUEST_ACCEPTED);
        send_own_table(&from);
        if (T_NAV_NETWORK_nGetPeer(ip) == -1) send_request(&from, 1, TRUE);
        return TRUE;
    }
    log_address(on ? "unregistered by" : "sharing off, request refused from", ip);
    T_NAV_NETWORK_nDeletePeer(ip);
    reply_status(Mailbox, pMsgInfo, NAV_REQUEST_REFUSED);
    return TRUE;
}

BOOLEAN T_NAV_bHandleRecieveWaypointArraySlice(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
    const auto* s = static_cast<const DynamicWaypointArraySlice*>(pMsgInfo->pStructMsg);
    if (s == nullptr) return TRUE;
    const U32 ip = ip_of(&pMsgInfo->pMsgHeader->SrcAddress);
    // Only a peer's mirror table takes a slice: a message that names this
    // unit (loopback, its own address) must never write the own table.
    if (T_NAV_NETWORK_nGetPeer(ip) <= 0) {
        log_address("slice dropped, not a peer:", ip);
        return TRUE;
    }
    const std::vector<WAYPOINT> records = nav_share_slice_records(s);
    const int n = static_cast<int>(records.size());
    T_NAV_NETWORK_bSetWaypointData(ip, s->s32StartIndex, s->s32Count,
                                   n > 0 ? records.data() : nullptr, n,
                                   static_cast<NAV_NETWORK_OP>(s->s32NetworkOperation));
    return TRUE;
}

BOOLEAN T_NAV_bHandleStatus(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
    const auto* s = static_cast<const GMSG_STATUS*>(pMsgInfo->pStructMsg);
    if (s == nullptr || s->u32MsgId != GMSG_ID_NAV_REQUEST_DATA) return TRUE;
    const U32 ip = ip_of(&pMsgInfo->pMsgHeader->SrcAddress);
    if (s->u32MsgStatus == NAV_REQUEST_ACCEPTED) {
        const S32 table = T_NAV_NETWORK_nAddPeer(ip);
        if (table < 0)
            log_address("three peers already, not mirroring", ip);
        else
            log_me("T_NAV sharing: peer %d is %u.%u.%u.%u\n", static_cast<int>(table), ip & 0xFF,
                   (ip >> 8) & 0xFF, (ip >> 16) & 0xFF, ip >> 24);
    } else if (s->u32MsgStatus == NAV_REQUEST_REFUSED || s->u32MsgStatus == GMSG_STATUS_TIMEOUT) {
        log_address("request refused or unanswered by", ip);
        T_NAV_NETWORK_nDeletePeer(ip);
    }
    return TRUE;
}

void vWaypointCallback(U32 u32Address, U16 u16First, U16 u16Count, const WAYPOINT* pRecords,
                       NAV_NETWORK_OP eOp) {
    if (!sharing_on()) return;
    if (u32Address != 0 && T_NAV_NETWORK_nGetPeer(u32Address) < 0) return;
    std::vector<U8> bytes;
    if (pRecords != nullptr) bytes = encode_records(pRecords, u16Count);
    DynamicWaypointArraySlice s = make_slice(eOp, u16First, u16Count, &bytes);
    if (u32Address != 0) {
        GMSG_ADDRESS to;
        GMSG_vMakeSocketAddress(&to, u32Address, kNavServicePort);
        send_locked(&to, GMSG_ID_NAV_RECEIVE_DATA, &DT_DYNAMIC_WAYPOINT_ARRAY_SLICE, &s);
        return;
    }
    std::lock_guard<std::mutex> lock(s_lock);
    U32 index = 0, word = 0;
    while (GMSG_ADDRESS* a = U_NETWORKDEST_gapNext(networkDestinations, &index, &word)) {
        const U32 slot = index - 1;
        if (s_pfSend(a, GMSG_ID_NAV_RECEIVE_DATA, &DT_DYNAMIC_WAYPOINT_ARRAY_SLICE, &s, FALSE)) {
            s_au32Failures[slot] = 0;
            continue;
        }
        if (s_au32Failures[slot]++ <= kMaxFailures) continue;
        const GMSG_ADDRESS dead = *a;
        log_address("sends keep failing, dropping destination", ip_of(&dead));
        U_GMSG_bDisconnect(M_NAV, &dead);
        U_NETWORKDEST_bRegisterNetworkDestination(networkDestinations, &dead, FALSE, kDropWord);
    }
}

BOOLEAN T_NAV_vUnregisterForAllNetworkData(void) {
    std::vector<GMSG_ADDRESS> peers;
    {
        std::lock_guard<std::mutex> lock(s_lock);
        U32 index = 0, word = 0;
        while (GMSG_ADDRESS* a = U_NETWORKDEST_gapNext(networkDestinations, &index, &word))
            peers.push_back(*a);
    }
    for (const GMSG_ADDRESS& a : peers) {
        if (T_NAV_NETWORK_nGetPeer(ip_of(&a)) <= 0) continue;
        send_request(&a, 0, FALSE);
        T_NAV_NETWORK_nDeletePeer(ip_of(&a));
    }
    std::lock_guard<std::mutex> lock(s_lock);
    if (networkDestinations != nullptr) {
        U_NETWORKDEST_pvFree(networkDestinations);
        networkDestinations = U_NETWORKDEST_pvNew();
    }
    std::memset(s_au32Failures, 0, sizeof s_au32Failures);
    return TRUE;
}

// --- The navigation task's part ---------------------------------------------------------

BOOLEAN nav_share_register(void) {
    if (bRegistered) return TRUE;
    if (!T_ETHERNET_bIsAddressReady()) return FALSE;
    nav_share_register_now();
    return TRUE;
}

namespace {

// The waypoints mirrored from each peer, for the control FIFO's
// "waypoints" dump: a line "peer A.B.C.D N1,N2,..." ("-" for none) per
// unit this one mirrors.
std::string mirrored_waypoints_text() {
    std::string out;
    for (const GMSG_ADDRESS& a : nav_share_destinations()) {
        const U32 ip = a.uAddr.Socket.u32Address; // first octet lowest
        if (T_NAV_NETWORK_nGetPeer(ip) <= 0) continue;
        const S32 n = T_NAV_NETWORK_nGetMaxWaypointIndex(ip);
        std::vector<WAYPOINT> table(static_cast<size_t>(n > 0 ? n : 1));
        std::string names;
        if (n > 0 && T_NAV_NETWORK_bFetchWaypointData(ip, 0, n, table.data()))
            for (const WAYPOINT& w : table) {
                if (WP_KIND(&w) != WP_KIND_WAYPOINT) continue;
                if (!names.empty()) names += ",";
                names += std::string(w.sName, strnlen(w.sName, sizeof w.sName));
            }
        char peer[40];
        snprintf(peer, sizeof peer, "peer %u.%u.%u.%u ", ip & 0xFF, (ip >> 8) & 0xFF,
                 (ip >> 16) & 0xFF, ip >> 24);
        out += peer + (names.empty() ? std::string("-") : names) + "\n";
    }
    return out;
}

} // namespace

void nav_share_register_now(void) {
    if (!U_GMSG_bRegisterMailbox(M_NAV, RES_NAV, SEMA_GMSG_NAV, s_NAV_MsgMapInfo, kNavServicePort))
        log_me("T_NAV sharing: the mailbox could not be registered on port %u\n",
               static_cast<unsigned>(kNavServicePort));
    {
        std::lock_guard<std::mutex> lock(s_lock);
        networkDestinations = U_NETWORKDEST_pvNew();
        std::memset(s_au32Failures, 0, sizeof s_au32Failures);
    }
    if (!T_NAV_NETWORK_bInit(vWaypointCallback))
        log_me("T_NAV sharing: no unit address, changes are not sent\n");
    host_control_add_dump("waypoints", mirrored_waypoints_text);
    bRegistered = TRUE;
}

BOOLEAN nav_share_handle_mail(GENERIC_MESSAGE* pMail) {
    switch (pMail->Cmd) {
    case CMD_ID_GMSG_RECEIVE:
        U_GMSG_bHandleReceive(reinterpret_cast<MSG_GMSG_RECEIVE*>(pMail));
        return TRUE;
    case CMD_ID_GMSG_DISCONNECT:
    case CMD_ID_SERVER_MONITOR_TIMEOUT:
        remove_destination(&reinterpret_cast<const MSG_GMSG_DISCONNECT*>(pMail)->Address);
        return TRUE;
    case CMD_ID_NETWORK_REGISTER_4DATA: {
        const auto* r = reinterpret_cast<const NETWORK_REGISTER_4DATA_MESSAGE*>(pMail);
        GMSG_ADDRESS to;
        GMSG_vMakeSocketAddress(&to, r->ip, r->port);
        if (!r->bRegister && r->ip == 0) {
            T_NAV_vUnregisterForAllNetworkData();
        } else if (!r->bRegister) {
            if (T_NAV_NETWORK_nGetPeer(r->ip) > 0) send_request(&to, 0, FALSE);
        } else if (sharing_on() && T_NAV_NETWORK_nGetPeer(r->ip) == -1) {
            log_address("asking for the waypoints of", r->ip);
            send_request(&to, 1, TRUE);
        }
        return TRUE;
    }
    default:
        return FALSE;
    }
}

// --- For tests --------------------------------------------------------------------------

void nav_share_set_sender(NavShareSendFn pfSend) {
    std::lock_guard<std::mutex> lock(s_lock);
    s_pfSend = pfSend != nullptr ? pfSend : send_gmsg;
}

void nav_share_start_for_test(void) {
    std::lock_guard<std::mutex> lock(s_lock);
    U_NETWORKDEST_pvFree(networkDestinations);
    networkDestinations = U_NETWORKDEST_pvNew();
    std::memset(s_au32Failures, 0, sizeof s_au32Failures);
    bRegistered = TRUE;
}

std::vector<GMSG_ADDRESS> nav_share_destinations(void) {
    std::lock_guard<std::mutex> lock(s_lock);
    std::vector<GMSG_ADDRESS> out;
    U32 index = 0, word = 0;
    while (GMSG_ADDRESS* a = U_NETWORKDEST_gapNext(networkDestinations, &index, &word))
        out.push_back(*a);
    return out;
}

void nav_share_reset_for_test(void) {
    std::lock_guard<std::mutex> lock(s_lock);
    U_NETWORKDEST_pvFree(networkDestinations);
    networkDestinations = nullptr;
    std::memset(s_au32Failures, 0, sizeof s_au32Failures);
    bRegistered = FALSE;
    s_pfSend = send_gmsg;
}
