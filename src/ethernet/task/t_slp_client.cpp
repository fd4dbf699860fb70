// The discovery client task: start, mails, the 1 s poll with its network
// transitions, the discovery cycle that builds the global directory, the
// client monitor and the radar master upkeep.
#include "ethernet/task/t_slp_client.h"

#include "core/runtime/gsocket.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_timer.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_server_monitor.h"
#include "ethernet/task/t_ethernet.h"
#include "core/runtime/net_address.h"
#include "ethernet/task/t_ethernet_internal.h"
#include "ethernet/task/t_slp_client_internal.h"
#include "host/devices/host_dev.h"
#include "sonar/tasks/t_n_ping.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr FOURCHARID kTSLC = FCID("TSLC"), kSMAC = FCID("SMAC"), kSEND = FCID("SEND");
constexpr U32 kReregisterMs = 15000;
constexpr U32 kClientTimeoutMs = 40000;
constexpr U32 kClientSlots = 10;
constexpr U32 kClientsTracked = 9; // the last slot stays unused

// The service rows searched by the discovery cycle, in order.
constexpr const char* kServiceNames[SERVICE_COUNT] = {
    "sonar2DStream",     "sonarKVStream", "sonarFVStream", "sonar360Stream", "gpsStream",
    "temperatureStream", "navigation",    "client",        "radarMaster"};

struct CLIENT_MONITOR_TYPE {
    GMSG_ADDRESS gaClientAddress;
    BOOLEAN bActive;
    U32 u32LastUpdatedTime;
};

std::atomic<bool> networkIsUp{false};
BOOLEAN servicesRegistered = FALSE;
BOOLEAN bReregister = FALSE;
U32 u32LastRegistrationTime = 0;
U32 u32TimeNow = 0;
std::atomic<SERVICE_HANDLE> s_hServiceHandle{nullptr};
std::atomic<bool> s_bRadarMasterRegistered{false};
std::atomic<bool> s_bNavigationSharingEnabled{false};
bool s_bReadyOnce = false;
bool bSendOnce = false;
TIMER_INFO* s_pPollTimer = nullptr;

// The discovery cycle.
FSMStatesType state = STATE_ALLOCATE_DIRECTORY;
ServiceDirectoryType pNewServiceDirectory = nullptr;
U32 serviceIndex = 0;
U32 count = 0;
// Discovery cycles ended since start (read from outside the task): how soon
// a change on the network reaches the directory is counted in cycles.
std::atomic<U32> s_u32CyclesDone{0};

CLIENT_MONITOR_TYPE s_aClientMonitorList[kClientSlots];
U32 u32MaxClientsUsed = 0;
bool bClientListInitialized = false;

// The connections' clock, so that a test can move the time rules on.
U32 now_ms() {
    return slp_clock();
}

template <typename T> T* new_mail(CMD_ID cmd) {
    auto* m = static_cast<T*>(H_MEMORY_pvMallocNoWait(sizeof(T)));
    if (m != nullptr) {
        std::memset(m, 0, sizeof(T));
        reinterpret_cast<GENERIC_MESSAGE*>(m)->Cmd = cmd;
    }
    return m;
}

void send_mail(MBOX to, GENERIC_MESSAGE* g) {
    if (L_MBOX_Send(to, &g->msghdr, MSG_PRIORITY_NORMAL, 0) != 0) H_MEMORY_vFree(g);
}

void vSendEthernetReadyMessage(BOOLEAN bIsUp) {
    if (!bIsUp) {
        bSendOnce = false;
        return;
    }
    if (bSendOnce) return;
    if (auto* m = new_mail<MSG_ETHERNET_EVENT>(CMD_ID_ETHERNET_EVENT)) {
        m->eEvent = ETHERNET_EVENT_ADDRESS_READY;
        send_mail(M_ETHERNET, &m->header);
    }
    bSendOnce = true;
}

void T_SLP_CLIENT_vSendMulticastResetMessage() {
    if (auto* m = new_mail<GENERIC_MESSAGE>(CMD_ID_SUDP_IN_MULTICAST_RESET)) send_mail(M_SUDPIN, m);
}

// Logs each change of the directory, so that a person (or a test) reading
// the log sees what the unit found and lost.
void log_changes(ServiceDirectoryType changes, const char* what) {
    const U32 n = U_SERVICE_DIRECTORY_u32GetNumberOfItems(changes);
    for (U32 i = 0; i < n; ++i)
        log_me("T_SLP_CLIENT: service %s: %s", what, U_SERVICE_DIRECTORY_u32GetItem(changes, i));
}

void T_SLP_CLIENT_vFindServiceChangesAndUpdateMenus() {
    if (count == 0) {
        log_me("T_SLP_CLIENT_updateServicesFSM: no services found.\n");
        U_SERVICE_DIRECTORY_vFree(pNewServiceDirectory);
    } else {
        ServiceDirectoryType old = U_SERVICE_DIRECTORY_pObtainGobalServiceDirectory();
        if (old == nullptr) {
            log_changes(pNewServiceDirectory, "found");
            T_SLP_CLIENT_vUpdateMenus(pNewServiceDirectory, TRUE);
        } else {
            ServiceDirectoryType added =
                U_SERVICE_DIRECTORY_pcSetDifference(pNewServiceDirectory, old);
            ServiceDirectoryType removed =
                U_SERVICE_DIRECTORY_pcSetDifference(old, pNewServiceDirectory);
            if (removed != nullptr) {
                log_changes(removed, "lost");
                T_SLP_CLIENT_vUpdateMenus(removed, FALSE);
            }
            if (added != nullptr) {
                log_changes(added, "found");
                T_SLP_CLIENT_vUpdateMenus(added, TRUE);
            }
            U_SERVICE_DIRECTORY_vFree(added);
            U_SERVICE_DIRECTORY_vFree(removed);
            U_SERVICE_DIRECTORY_vReleaseGobalServiceDirectory(old);
        }
        U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(pNewServiceDirectory);
    }
    pNewServiceDirectory = nullptr;
    state = STATE_ALLOCATE_DIRECTORY;
    // Counted once the cycle's changes are logged and handed on.
    ++s_u32CyclesDone;
}

// The control FIFO's "discovery PATH": the cycles ended so far, then the
// directory the last one left, one service a line.
std::string discovery_text() {
    std::string text = "cycles " + std::to_string(s_u32CyclesDone.load()) + "\n";
    ServiceDirectoryType dir = U_SERVICE_DIRECTORY_pObtainGobalServiceDirectory();
    const U32 n = U_SERVICE_DIRECTORY_u32GetNumberOfItems(dir);
    for (U32 i = 0; i < n; ++i)
        text += std::string("service ") + U_SERVICE_DIRECTORY_u32GetItem(dir, i) + "\n";
    U_SERVICE_DIRECTORY_vReleaseGobalServiceDirectory(dir);
    return text;
}

void search_one_type() {
    SERVICE_SEARCH_INFO found;
    // The service layer puts "service:" and the naming authority around the
    // name: this is the search of the row's full service type.
    if (SERVICE_bSearch(slp_handle(), &found, kServiceNames[serviceIndex], nullptr, 0, nullptr,
                        SERVICE_SEARCH_GLOBAL)) {
        for (int i = 0; i < found.nCount; ++i) {
            char* attributes = nullptr;
            if (SERVICE_bGetAttributes(slp_handle(), &found.ServiceInfoArray[i], nullptr,
                                       &attributes) &&
                attributes != nullptr) {
                U_SERVICE_DIRECTORY_bAddElement(pNewServiceDirectory, attributes);
                ++count;
            }
        }
        if (found.nCount > 0) SERVICE_bFreeSearchInfo(&found);
    }
    if (serviceIndex + 1 > 8) state = STATE_FINISH;
    ++serviceIndex;
}

void radar_master_upkeep() {
    U32 serv = 0;
    const bool master = GSOCKET_bGetLocalAddress(&serv, "eth0:serv");
    if (!master && s_bRadarMasterRegistered.load()) {
        log_me("T_SLP_CLIENT_vMain: RadarMaster SLP registration removed\n");
        T_SLP_CLIENT_deregister(SERVICE_RADAR_MASTER, "base");
        s_bRadarMasterRegistered.store(false);
    } else if (master && !s_bRadarMasterRegistered.load()) {
        U32 group = 0;
        T_ETHERNET_vGetMulticastIpAddress(RADAR_SOURCE, &group);
        char text[16];
        std::snprintf(text, sizeof text, "%u.%u.%u.%u", group & 0xFF, (group >> 8) & 0xFF,
                      (group >> 16) & 0xFF, group >> 24);
        s_bRadarMasterRegistered.store(T_SLP_CLIENT_registerRadarService(text) != FALSE);
    }
}

void poll() {
    const BOOLEAN ready = T_ETHERNET_bIsAddressReady();
    if (!s_bReadyOnce) {
        // Nothing is announced or searched before the address was ready once.
        s_bReadyOnce = ready != FALSE;
        return;
    }
    T_SLP_CLIENT_vCheckForPeersAndWarn();
    if (!networkIsUp.load() && ready) {
        log_me("T_SLP_CLIENT_vMain: Network back up\n");
        networkIsUp.store(true);
        U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(nullptr);
        vSendEthernetReadyMessage(TRUE);
        T_N_PING_vSetClientLost(FALSE);
    } else if (networkIsUp.load() && !ready) {
        log_me("T_SLP_CLIENT_vMain: Network went down\n");
        networkIsUp.store(false);
        T_SLP_CLIENT_updateServicesFSM(TRUE);
        vSendEthernetReadyMessage(FALSE);
        T_SLP_CLIENT_vSendMulticastResetMessage();
    }
    T_SLP_CLIENT_vNetworkUpFunctions();
    U_SERVER_MONITOR_vCheckForTimeouts();
    T_SLP_CLIENT_vUpdateClientList();
    T_SLP_CLIENT_vCheckForClientTimeouts();
    radar_master_upkeep();
}

void shutdown() {
    if (servicesRegistered && T_ETHERNET_bIsAddressReady()) {
        T_SLP_CLIENT_unregisterAllServices();
        servicesRegistered = FALSE;
    }
    if (SERVICE_HANDLE h = s_hServiceHandle.exchange(nullptr)) SERVICE_vCloseServiceHandle(h);
    if (s_pPollTimer != nullptr) {
        L_TIMER_Stop(s_pPollTimer);
        L_TIMER_Release(s_pPollTimer);
        s_pPollTimer = nullptr;
    }
}

void handle_new_data(const MESSAGE_NEW_DATA* m) {
    slp_connections_new_data(m);
}

} // namespace

// ---------------------------------------------------------------------------
// State shared with the registrations and connections
// ---------------------------------------------------------------------------

bool slp_network_up() {
    return networkIsUp.load();
}
void slp_set_network_up(bool up) {
    networkIsUp.store(up);
}
void slp_set_handle(SERVICE_HANDLE h) {
    s_hServiceHandle.store(h);
}
SERVICE_HANDLE slp_handle() {
    return s_hServiceHandle.load();
}
bool slp_radar_master_registered() {
    return s_bRadarMasterRegistered.load();
}
void slp_set_radar_master_registered(bool registered) {
    s_bRadarMasterRegistered.store(registered);
}
bool slp_navigation_sharing() {
    return s_bNavigationSharingEnabled.load();
}
void slp_set_navigation_sharing(bool on) {
    s_bNavigationSharingEnabled.store(on);
}
bool slp_local_address(U32* pu32Address) {
    return GSOCKET_bGetUnitAddress(pu32Address) != FALSE;
}
U32 slp_own_id() {
    return db_valid_u32(kSMAC, 0);
}

// ---------------------------------------------------------------------------
// The client monitor
// ---------------------------------------------------------------------------

namespace {

void T_SLP_CLIENT_vUpdateClientTime(const GMSG_ADDRESS* address) {
    if (!bClientListInitialized) {
        std::memset(s_aClientMonitorList, 0, sizeof s_aClientMonitorList);
        u32MaxClientsUsed = 0;
        bClientListInitialized = true;
    }
    for (U32 i = 0; i < u32MaxClientsUsed; ++i) {
        CLIENT_MONITOR_TYPE& c = s_aClientMonitorList[i];
        if (!GMSG_bAddressEqual(&c.gaClientAddress, address)) continue;
        c.bActive = TRUE;
        c.u32LastUpdatedTime = now_ms();
        return;
    }
    if (u32MaxClientsUsed < kClientsTracked) {
        CLIENT_MONITOR_TYPE& c = s_aClientMonitorList[u32MaxClientsUsed++];
        c.gaClientAddress = *address;
        c.bActive = TRUE;
        c.u32LastUpdatedTime = now_ms();
    } else {
        log_me("T_SLP_CLIENT_vUpdateClientTime too namy clients\n");
    }
}

} // namespace

void T_SLP_CLIENT_vUpdateClientList() {
    ServiceDirectoryType global = U_SERVICE_DIRECTORY_pObtainGobalServiceDirectory();
    if (global == nullptr) return;
    // A private copy, so the lock is held only for the filtering.
    ServiceDirectoryType clients =
        U_SERVICE_DIRECTORY_pcFindElementsMatchingAttribute(global, "(service=client)");
    U_SERVICE_DIRECTORY_vReleaseGobalServiceDirectory(global);
    const U32 n = U_SERVICE_DIRECTORY_u32GetNumberOfItems(clients);
    for (U32 i = 0; i < n; ++i) {
        U32 ip = 0, port = 0;
        T_SLP_CLIENT_bGetServerFromMACFromItem(U_SERVICE_DIRECTORY_u32GetItem(clients, i), 0, &ip,
                                               &port);
        GMSG_ADDRESS address;
        GMSG_vMakeSocketAddress(&address, ip, port);
        T_SLP_CLIENT_vUpdateClientTime(&address);
    }
    U_SERVICE_DIRECTORY_vFree(clients);
}

namespace {

// Three copies of the time-out: ping, water temperature, NMEA. A copy that
// cannot be allocated stops the round; the entry stays active, so the next
// poll sends them all again.
void T_SLP_CLIENT_vSendClientDisconnectMessage(CLIENT_MONITOR_TYPE* c) {
    struct Receiver {
        MBOX mbox;
        const char* failure;
    };
    static constexpr Receiver kReceivers[] = {
        {M_PING, "T_SLP_CLIENT_vSendClientDisconnectMessage Ping malloc failed"},
        {M_WTEMP, "T_SLP_CLIENT_vSendClientDisconnectMessage Temp malloc failed"},
        {M_NMEA, "T_SLP_CLIENT_vSendClientDisconnectMessage NMEA malloc failed"},
    };
    for (const Receiver& r : kReceivers) {
        auto* m = new_mail<MSG_GMSG_DISCONNECT>(CMD_ID_CLIENT_MONITOR_TIMEOUT);
        if (m == nullptr) {
            log_me("%s", r.failure);
            return;
        }
        m->Address = c->gaClientAddress;
        send_mail(r.mbox, &m->header);
    }
    c->bActive = FALSE;
    log_me("T_SLP_CLIENT_vSendClientDisconnectMessage done");
    if (!T_N_PING_bActiveClients()) T_N_PING_vReset2DAdvClients();
}

} // namespace

void T_SLP_CLIENT_vCheckForClientTimeouts() {
    for (U32 i = 0; i < kClientSlots; ++i) {
        CLIENT_MONITOR_TYPE& c = s_aClientMonitorList[i];
        if (!c.bActive || H_TICK_u32ElapsedTime(c.u32LastUpdatedTime, now_ms()) <= kClientTimeoutMs)
            continue;
        log_me("T_SLP_CLIENT_vCheckForClientTimeouts: Timeout! s_aClientMonitorList[%d] address = "
               "%x \n",
               static_cast<int>(i), c.gaClientAddress.uAddr.Socket.u32Address);
        T_SLP_CLIENT_vSendClientDisconnectMessage(&c);
    }
}

void slp_client_monitor_clear() {
    bClientListInitialized = false;
}

// ---------------------------------------------------------------------------
// The poll's work
// ---------------------------------------------------------------------------

void T_SLP_CLIENT_updateServicesFSM(BOOLEAN bReset) {
    if (bReset) {
        U_SERVICE_DIRECTORY_vFree(pNewServiceDirectory);
        pNewServiceDirectory = nullptr;
        state = STATE_ALLOCATE_DIRECTORY;
        return;
    }
    switch (state) {
    case STATE_ALLOCATE_DIRECTORY:
        pNewServiceDirectory = U_SERVICE_DIRECTORY_pNew();
        if (pNewServiceDirectory == nullptr) {
            log_me("T_SLP_CLIENT_updateServicesFSM: U_SERVICE_DIRECTORY_pNew failed!\n");
            return;
        }
        count = 0;
        serviceIndex = 0;
        state = STATE_SEARCH;
        search_one_type();
        return;
    case STATE_SEARCH:
        search_one_type();
        return;
    case STATE_FINISH:
        T_SLP_CLIENT_vFindServiceChangesAndUpdateMenus();
        return;
    default:
        state = STATE_ALLOCATE_DIRECTORY;
        return;
    }
}

void T_SLP_CLIENT_vNetworkUpFunctions(void) {
    if (slp_handle() == nullptr) {
        SERVICE_HANDLE h = SERVICE_hOpenServiceHandle();
        if (h == nullptr) return;
        s_hServiceHandle.store(h);
    }
    if (bReregister || !servicesRegistered) {
        if (T_SLP_CLIENT_registerAllServices()) {
            servicesRegistered = TRUE;
            u32LastRegistrationTime = now_ms();
        }
        bReregister = FALSE;
    }
    if (servicesRegistered) {
        T_SLP_CLIENT_updateServicesFSM(FALSE);
        for (int row = 0; row < 9; ++row)
            T_SLP_CLIENT_bManageNetworkConnection(row);
        T_SLP_CLIENT_vUpdateLocalGPSService();
    }
    u32TimeNow = now_ms();
    if (bReregister) return;
    if (H_TICK_u32ElapsedTime(u32LastRegistrationTime, u32TimeNow) > kReregisterMs) {
        T_SLP_CLIENT_vUpdateLocalServices();
        bReregister = TRUE;
    }
}

void T_SLP_CLIENT_unregisterAllServices(void) {
    U32 address = 0;
    for (U32 row = 0; row < SERVICE_COUNT; ++row) {
        if (!slp_local_address(&address)) continue;
        T_SLP_CLIENT_deregister(static_cast<MyServiceTypes>(row), "base");
        T_SLP_CLIENT_deregister(static_cast<MyServiceTypes>(row), "aux");
    }
}

void T_SLP_CLIENT_vMain(void) {
    db_publish_task_mailbox(kTSLC, M_SLPCLIENT, "SLP Client Task Maibox");
    host_control_add_dump("discovery", discovery_text);
    BOOLEAN send = FALSE, valid = FALSE;
    s_bNavigationSharingEnabled.store(H_DATABASE_bFetchBoolean(kSEND, &send, &valid, nullptr) &&
                                      valid && send);
    for (FOURCHARID key : kSelectionKeys)
        H_DATABASE_bRegisterForDataWithConditions(key, M_SLPCLIENT, TRUE, FALSE, FALSE);
    H_DATABASE_bRegisterForDataWithConditions(kSMAC, M_SLPCLIENT, TRUE, FALSE, FALSE);
    H_DATABASE_bRegisterForDataWithConditions(kSEND, M_SLPCLIENT, TRUE, FALSE, FALSE);
    T_SLP_CLIENT_vReinitializeSelectorServiceMap();
    U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(nullptr);
    s_pPollTimer = L_TIMER_Allocate();
    if (s_pPollTimer == nullptr) {
        ERROR_error("./Working/SOURCE/t_slp_client", 4622, "No timers available");
        U_RESET_vReset(FALSE, FALSE);
    }
    L_TIMER_Start(s_pPollTimer, 1000, 1000, SEMA_SLPCLIENT_POLL);

    bool down = false;
    const SEMA waitList[] = {SEMA_MBOX_SLPCLIENT, SEMA_SLPCLIENT_POLL, 0};
    for (;;) {
        const ERC fired = L_SEMA_WaitMultiple(waitList);
        if (fired < 0) return; // the task is being ended
        if (fired == SEMA_SLPCLIENT_POLL) {
            if (!down) poll();
            continue;
        }
        while (MSGHEADER* mh = L_MBOX_Receive(M_SLPCLIENT)) {
            auto* g = reinterpret_cast<GENERIC_MESSAGE*>(mh);
            if (down) {
                H_MEMORY_vDumpMail(g);
                continue;
            }
            switch (g->Cmd) {
            case CMD_ID_SHUTDOWN:
                shutdown();
                down = true; // from now on every mail is only disposed of
                break;
            case CMD_ID_NEW_DATA:
                handle_new_data(reinterpret_cast<MESSAGE_NEW_DATA*>(g));
                break;
            case CMD_ID_RESET_POS:
                T_SLP_CLIENT_vReinitializeSelectorServiceMap();
                U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(nullptr);
                break;
            default:
                slp_connections_mail(g);
                break;
            }
            H_MEMORY_vDumpMail(g);
        }
    }
}
