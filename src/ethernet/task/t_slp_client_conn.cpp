// Remote source connections: the selection rows, the source lists fed from
// the directory and navigation sharing.
#include "core/runtime/h_database.h"
#include "ethernet/task/t_slp_client_internal.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/u_convert.h"
#include "ethernet/task/t_ethernet_sources.h"
#include "lang/system.h"
#include "nmea/task/t_nmea.h"
#include "sonar/tasks/t_temp.h"

#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/sudp.h"
#include "ethernet/task/t_ethernet.h"
#include "ethernet/task/t_ethernet_internal.h"
#include "ui/framework/t_startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <atomic>

namespace {

std::atomic<bool> s_bLocalGpsAvailable{false};

struct SelectorRow {
    FOURCHARID u32Fcid;
    MBOX u32Mailbox;
    const char* serviceString;
    U32 u32UserDataPattern;
    DIALOG_TYPE_ENUM eDialogEnumNotFound;
    DIALOG_TYPE_ENUM eDialogEnumLost;
};

constexpr SelectorRow kRows[9] = {
    {FCID("SN2D"), M_PING, "(service=sonar2DStream)", 0x00, DIA_SONAR_2D_SOURCE_NOT_FOUND,
     DIA_SONAR_2D_SOURCE_LOST},
    {FCID("SNKV"), M_PING, "(service=sonarKVStream)", 0x00, DIA_SONAR_KV_SOURCE_NOT_FOUND,
     DIA_SONAR_KV_SOURCE_LOST},
    {FCID("SNFV"), M_PING, "(service=sonarFVStream)", 0x00, DIA_SONAR_FV_SOURCE_NOT_FOUND,
     DIA_SONAR_FV_SOURCE_LOST},
    {FCID("S360"), M_PING, "(service=sonar360Stream)", 0x00, DIA_SONAR_360_SOURCE_NOT_FOUND,
     DIA_SONAR_360_SOURCE_LOST},
    {FCID("SNGP"), M_NMEA, "(service=gpsStream)", 0x00, DIA_GPS_SOURCE_NOT_FOUND,
     DIA_GPS_SOURCE_LOST},
    {FCID("SNT1"), M_WTEMP, "(service=temperatureStream)", 0x00, DIA_TEMP1_SOURCE_NOT_FOUND,
     DIA_TEMP1_SOURCE_LOST},
    {FCID("SNT2"), M_WTEMP, "(service=temperatureStream)", 0x40, DIA_TEMP2_SOURCE_NOT_FOUND,
     DIA_TEMP2_SOURCE_LOST},
    {FCID("SNT3"), M_WTEMP, "(service=temperatureStream)", 0x80, DIA_TEMP3_SOURCE_NOT_FOUND,
     DIA_TEMP3_SOURCE_LOST},
    {FCID("SNT4"), M_WTEMP, "(service=temperatureStream)", 0xC0, DIA_TEMP4_SOURCE_NOT_FOUND,
     DIA_TEMP4_SOURCE_LOST},
};

// What changes of a row; the state word is also read by other tasks.
struct RowState {
    U32 u32ServerMac = 0xFFFFFFFF;
    U32 u32UserData = 0;
    std::atomic<CLIENT_STATE_TYPE> eClientState{CLIENT_STATE_UNSELECTED};
    BOOLEAN bLocalSourceIsAvailable = FALSE;
    U32 u32RegistrationTime = 0;
    U32 u32ConnectionLostTime = 0;
    // A row nobody picked has no readable pick, and is polled every second
    // for as long as the unit runs: its line is said once, and again only
    // after the pick was readable in between.
    bool bUnreadablePickLogged = false;
};

RowState selectorServiceMap[9];
bool s_bPeersChecked = false;

constexpr int kSonarRows = 4, kGpsRow = 4, k360Row = 3;
constexpr U32 kRegisterWaitMs = 5000, kRetryWindowMs = 60000, kStartCheckMs = 74999;
constexpr FOURCHARID kSEND = FCID("SEND"), kSMAC = FCID("SMAC");

U32 free_running_ms() {
    return H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
}
U32 now_ms() {
    return slp_clock();
}

// The user data a consumer gets: the sonar rows name their stream by key.
U32 user_data(int row, U32 instance) {
    return row < kSonarRows ? kRows[row].u32Fcid : instance;
}

void send_register(MBOX to, BOOLEAN bRegister, U32 ip, U32 port, U32 userData, U32 userDataLocal) {
    auto* m = static_cast<NETWORK_REGISTER_4DATA_MESSAGE*>(
        H_MEMORY_pvMallocNoWait(sizeof(NETWORK_REGISTER_4DATA_MESSAGE)));
    if (m == nullptr) {
        log_me("sendRegisterForDataMessage: malloc failed\n");
        return;
    }
    std::memset(m, 0, sizeof *m);
    m->header.Cmd = CMD_ID_NETWORK_REGISTER_4DATA;
    m->bRegister = bRegister;
    m->ip = ip;
    m->port = port;
    m->userData = userData;
    m->userDataLocal = userDataLocal;
    if (L_MBOX_Send(to, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0) != 0) H_MEMORY_vFree(m);
}

void send_sudp_register(BOOLEAN bRegister, U32 port, MBOX receiver, const char* group) {
    auto* m =
        static_cast<MSG_SUDP_IN_REGISTER*>(H_MEMORY_pvMallocNoWait(sizeof(MSG_SUDP_IN_REGISTER)));
    if (m == nullptr) {
        log_me("T_SLP_CLIENT: multicast registration not sent, no memory\n");
        return;
    }
    std::memset(m, 0, sizeof *m);
    m->header.Cmd = CMD_ID_SUDP_IN_REGISTER;
    m->doRegister = bRegister ? 1 : 0;
    m->port = port;
    m->mailBox = receiver;
    m->isRaw = 1;
    m->isMultiPacket = 1;
    std::snprintf(m->mcastAddress, sizeof m->mcastAddress, "%.15s", group);
    if (L_MBOX_Send(M_SUDPIN, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0) != 0) H_MEMORY_vFree(m);
}

// The instance word a pick is searched by.
const char* instance_of(int row, U32 top) {
    if (row == kGpsRow) return top != 0 ? "aux" : "base";
    if (row > kGpsRow) return (top & 1) != 0 ? "aux" : "base";
    return "base";
}

// The row's service of the picked unit and instance is in the directory.
// The instance is compared as an attribute, as the source lists do.
bool service_found(int row, U32 pick) {
    ServiceDirectoryType global = U_SERVICE_DIRECTORY_pObtainGobalServiceDirectory();
    if (global == nullptr) return false;
    char mac[18];
    mac2string(pick & 0xFFFFFF, mac);
    char macFilter[40];
    std::snprintf(macFilter, sizeof macFilter, "(macaddress=%s)", mac);
    ServiceDirectoryType found = U_SERVICE_DIRECTORY_pcFindElementsMatchingAttributes(
        global, kRows[row].serviceString, macFilter, static_cast<const char*>(nullptr));
    U_SERVICE_DIRECTORY_vReleaseGobalServiceDirectory(global);
    bool any = false;
    const char* wanted = instance_of(row, pick >> 24);
    for (U32 i = 0; i < U_SERVICE_DIRECTORY_u32GetNumberOfItems(found) && !any; ++i) {
        std::string instance;
        any = attribute(U_SERVICE_DIRECTORY_u32GetItem(found, i), "instance", &instance) &&
              instance == wanted;
    }
    U_SERVICE_DIRECTORY_vFree(found);
    return any;
}

void leave_and_join(int row, U32 mac) {
    T_SLP_CLIENT_vRegisterForMulticast(kRows[row].u32Fcid,
                                       const_cast<char*>(kRows[row].serviceString), mac, FALSE);
    T_SLP_CLIENT_vRegisterForMulticast(kRows[row].u32Fcid,
                                       const_cast<char*>(kRows[row].serviceString), mac, TRUE);
}

int row_of_dialog(U32 dialog) {
    if (dialog >= DIA_SONAR_2D_SOURCE_NOT_FOUND && dialog <= DIA_TEMP4_SOURCE_NOT_FOUND)
        return static_cast<int>(dialog) - 1;
    if (dialog >= DIA_SONAR_2D_SOURCE_LOST && dialog <= DIA_TEMP4_SOURCE_LOST)
        return static_cast<int>(dialog) - 10;
    return -1;
}

void T_SLP_CLIENT_vJoinNavigationSharing() {
    slp_set_navigation_sharing(true);
    ServiceDirectoryType global = U_SERVICE_DIRECTORY_pObtainGobalServiceDirectory();
    U32 address = 0;
    if (slp_local_address(&address)) {
        char mac[18];
        mac2string(slp_own_id(), mac);
        char name[13];
        T_ETHERNET_vGetUnitName(name, THIS_UNIT_NAME);
        T_SLP_CLIENT_registerNavigationService(mac, name);
    }
    T_SLP_CLIENT_vUpdateNavigationSharing(global, TRUE);
    if (global != nullptr) U_SERVICE_DIRECTORY_vReleaseGobalServiceDirectory(global);
}

void T_SLP_CLIENT_vLeaveNavigationSharing() {
    slp_set_navigation_sharing(false);
    U32 address = 0;
    if (slp_local_address(&address)) {
        T_SLP_CLIENT_deregister(SERVICE_NAVIGATION, "base");
        T_SLP_CLIENT_deregister(SERVICE_NAVIGATION, "aux");
    }
    send_register(M_NAV, FALSE, 0, 0, 0, 0);
}

} // namespace

U32 (*slp_clock)() = free_running_ms;

const FOURCHARID kSelectionKeys[9] = {FCID("SN2D"), FCID("SNKV"), FCID("SNFV"),
                                      FCID("S360"), FCID("SNGP"), FCID("SNT1"),
                                      FCID("SNT2"), FCID("SNT3"), FCID("SNT4")};

bool slp_local_gps_available() {
    return s_bLocalGpsAvailable.load();
}

void T_SLP_CLIENT_vUpdateLocalGPSService(void) {
    // The external receiver counts as usable while its data time-out count
    // is low; without the NMEA task there is none.
    const bool available = T_NMEA_u32GetExternalDataTimeout() <= 12;
    s_bLocalGpsAvailable.store(available);
    slp_set_local_source_available(4, available);
}

// Before each re-registration round: this unit always has its own sonar
// streams to fall back on, and its temperature while either sensor reads.
void T_SLP_CLIENT_vUpdateLocalServices(void) {
    const bool temperature = T_TEMP_bIsSensorPresent(0) || T_TEMP_bIsSensorPresent(1);
    for (int row = 0; row < kSonarRows; ++row)
        slp_set_local_source_available(row, true);
    for (int row = kGpsRow + 1; row < 9; ++row)
        slp_set_local_source_available(row, temperature);
}
// One kind of announced source into (or out of) the source lists.
void T_SLP_CLIENT_vUpdateGenericMenu(ServiceDirectoryType directory, BOOLEAN bAddItems,
                                     NET_SOURCE_TYPE sourceType, const char* serviceValue,
                                     const char* instanceValue, U32 packedMacValue,
                                     ATTR_GET_FUNCTION col3, ATTR_GET_FUNCTION col4) {
    const U32 n = U_SERVICE_DIRECTORY_u32GetNumberOfItems(directory);
    for (U32 i = 0; i < n; ++i) {
        char* item = U_SERVICE_DIRECTORY_u32GetItem(directory, i);
        if (item == nullptr || std::strstr(item, serviceValue) == nullptr) continue;
        // The instance is compared as an attribute: a unit name that holds
        // the text "(instance=aux)" does not make a base source an aux one.
        std::string instance;
        if (!attribute(item, "instance", &instance) ||
            "(instance=" + instance + ")" != instanceValue)
            continue;
        std::string name, text;
        if (!attribute(item, "unitname", &name)) {
            log_me("T_SLP_CLIENT_vUpdateGenericMenu: SERVICE_bParseAttribute unitname failed!\n");
            name = lang::Unknown[nCurrentLanguage];
        }
        U32 model = 0;
        if (attribute(item, "unitmodel", &text))
            model = static_cast<U32>(std::strtoul(text.c_str(), nullptr, 10));
        else
            log_me("T_SLP_CLIENT_vUpdateGenericMenu: SERVICE_bParseAttribute unitmodel failed!\n");
        U32 mac = 0;
        if (attribute(item, "macaddress", &text))
            mac = string2mac(text.c_str()) & 0xFFFFFF;
        else
            log_me("T_SLP_CLIENT_vUpdateGenericMenu: SERVICE_bParseAttribute macaddress failed!\n");
        const U32 id = (packedMacValue << 24) | mac;
        const U32 v3 = col3(item);
        const U32 v4 = col4(item);
        NET_SOURCE_TYPE type = sourceType;
        if (type == SONAR_SOURCE_FV && v3 == 2) type = SONAR_SOURCE_KV;
        constexpr U32 kNetworkSonarModule = 24;
        if (model == kNetworkSonarModule && type <= SONAR_SOURCE_360) continue;
        if (bAddItems) {
            if (type <= SONAR_SOURCE_360 && v4 == 0) continue;
            T_ETHERNET_vAddNetSource(name.c_str(), model, v3, v4, id, type, FALSE);
        } else {
            T_ETHERNET_vDeleteNetSource(id, v3, type);
        }
    }
}

void T_SLP_CLIENT_vUpdateMenus(ServiceDirectoryType directory, BOOLEAN bAddItems) {
    struct Row {
        NET_SOURCE_TYPE type;
        const char* service;
        const char* instance;
        U32 packed;
        ATTR_GET_FUNCTION col3, col4;
    };
    static const Row rows[] = {
        {SONAR_SOURCE_2D, "(service=sonar2DStream)", "(instance=base)", 0,
         T_SLP_CLIENT_vGetSonarTransducerId, T_SLP_CLIENT_vGetSonarTransducerFrequencies},
        {SONAR_SOURCE_KV, "(service=sonarKVStream)", "(instance=base)", 0,
         T_SLP_CLIENT_vGetSonarTransducerId, T_SLP_CLIENT_vGetSonarTransducerFrequencies},
        {SONAR_SOURCE_FV, "(service=sonarFVStream)", "(instance=base)", 0,
         T_SLP_CLIENT_vGetSonarTransducerId, T_SLP_CLIENT_vGetSonarTransducerFrequencies},
        {SONAR_SOURCE_360, "(service=sonar360Stream)", "(instance=base)", 0,
         T_SLP_CLIENT_vGetSonarTransducerId, T_SLP_CLIENT_vGetSonarTransducerFrequencies},
        {GPS_SOURCE, "(service=gpsStream)", "(instance=base)", 0, T_SLP_CLIENT_vGetGPSType,
         T_SLP_CLIENT_vGetGPSFix},
        {GPS_SOURCE, "(service=gpsStream)", "(instance=aux)", 1, T_SLP_CLIENT_vGetGPSType,
         T_SLP_CLIENT_vGetGPSFix},
        {TEMP_SOURCE, "(service=temperatureStream)", "(instance=base)", 0,
         T_SLP_CLIENT_vGetTemperatureSource, T_SLP_CLIENT_vGetZero},
        {TEMP_SOURCE, "(service=temperatureStream)", "(instance=aux)", 1,
         T_SLP_CLIENT_vGetTemperatureSource, T_SLP_CLIENT_vGetZero},
    };
    for (const Row& r : rows)
        T_SLP_CLIENT_vUpdateGenericMenu(directory, bAddItems, r.type, r.service, r.instance,
                                        r.packed, r.col3, r.col4);
    // A unit that comes or goes is asked for, or let go of, its waypoints.
    T_SLP_CLIENT_vUpdateNavigationSharing(directory, bAddItems);
}
void T_SLP_CLIENT_vUpdateNavigationSharing(ServiceDirectoryType directory, BOOLEAN bAddItems) {
    if (!slp_navigation_sharing()) return;
    const U32 own = slp_own_id() & 0xFFFFFF;
    const U32 n = U_SERVICE_DIRECTORY_u32GetNumberOfItems(directory);
    for (U32 i = 0; i < n; ++i) {
        char* item = U_SERVICE_DIRECTORY_u32GetItem(directory, i);
        if (item == nullptr || std::strstr(item, "(service=navigation)") == nullptr) continue;
        std::string instance, text;
        if (!attribute(item, "instance", &instance) || instance != "base") continue;
        U32 mac = 0;
        if (attribute(item, "macaddress", &text))
            mac = string2mac(text.c_str()) & 0xFFFFFF;
        else
            log_me("T_SLP_CLIENT_vUpdateGenericMenu: SERVICE_bParseAttribute macaddress failed!\n");
        if (mac == own) continue;
        U32 ip = 0, port = 0;
        if (!T_SLP_CLIENT_bGetServerFromMACFromItem(item, mac, &ip, &port)) continue;
        if (bAddItems && slp_network_up())
            send_register(M_NAV, TRUE, ip, port, 0, 0);
        else if (!bAddItems)
            send_register(M_NAV, FALSE, ip, port, 0, 0);
    }
}

void T_SLP_CLIENT_vReinitializeSelectorServiceMap(void) {
    bool ownValid = false;
    const U32 own = db_valid_u32(kSMAC, 0, &ownValid);
    for (int row = 0; row < 9; ++row) {
        RowState& r = selectorServiceMap[row];
        r.u32UserData = kRows[row].u32UserDataPattern;
        r.u32ConnectionLostTime = 0;
        r.bLocalSourceIsAvailable = FALSE;
        bool valid = false;
        r.u32ServerMac = db_valid_u32(kRows[row].u32Fcid, 0xFFFFFFFF, &valid);
        if (!valid || r.u32ServerMac == 0xFFFFFFFF || !ownValid) {
            if (!valid) r.u32ServerMac = 0xFFFFFFFF;
            r.eClientState = CLIENT_STATE_UNSELECTED;
        } else {
            r.eClientState = (r.u32ServerMac & 0xFFFFFF) == (own & 0xFFFFFF)
                                 ? CLIENT_STATE_LOCAL
                                 : CLIENT_STATE_REMOTE_DISCONNECTED;
        }
    }
}

BOOLEAN T_SLP_CLIENT_bManageNetworkConnection(int mapIndex) {
    if (mapIndex < 0 || mapIndex > 8) return FALSE;
    RowState& r = selectorServiceMap[mapIndex];
    const SelectorRow& k = kRows[mapIndex];
    const U32 own = slp_own_id() & 0xFFFFFF;
    bool valid = false;
    const U32 pick = db_valid_u32(k.u32Fcid, 0, &valid);
    if (!valid) {
        if (!r.bUnreadablePickLogged)
            log_me("T_SLP_CLIENT_bManageNetworkConnection: H_DATABASE_bFetchU32 failed. mapIndex = "
                   "%d\n",
                   mapIndex);
        r.bUnreadablePickLogged = true;
        return FALSE;
    }
    r.bUnreadablePickLogged = false;
    const U32 top = pick >> 24;
    CLIENT_STATE_TYPE state = r.eClientState.load();
    const bool waiting =
        state == CLIENT_STATE_REMOTE_DISCONNECTED || state == CLIENT_STATE_REMOTE_REGISTER ||
        state == CLIENT_STATE_REMOTE_TIMEOUT || state == CLIENT_STATE_REMOTE_TIMEOUT_REGISTER;
    if (pick == r.u32ServerMac && !waiting && r.u32UserData == top) return TRUE;

    if (pick == 0xFFFFFFFF || (pick & 0xFFFFFF) == own) {
        U32 ip = 0, port = 0;
        if (!T_SLP_CLIENT_bGetServerFromMAC(k.serviceString, r.u32ServerMac, &ip, &port))
            ip = port = 0;
        send_register(k.u32Mailbox, FALSE, ip, port, user_data(mapIndex, r.u32UserData), top);
        T_SLP_CLIENT_vRegisterForMulticast(k.u32Fcid, const_cast<char*>(k.serviceString),
                                           r.u32ServerMac, FALSE);
        r.u32UserData = top;
        r.eClientState = pick != 0xFFFFFFFF ? CLIENT_STATE_LOCAL : CLIENT_STATE_UNSELECTED;
        r.u32ServerMac = pick;
        return TRUE;
    }

    const U32 now = now_ms();
    switch (state) {
    case CLIENT_STATE_UNSELECTED:
    case CLIENT_STATE_LOCAL:
        state = CLIENT_STATE_REMOTE_DISCONNECTED;
        r.u32ConnectionLostTime = now;
        break;
    case CLIENT_STATE_REMOTE_CONNECTED: {
        U32 ip = 0, port = 0;
        if (T_SLP_CLIENT_bGetServerFromMAC(k.serviceString, r.u32ServerMac, &ip, &port)) {
            send_register(k.u32Mailbox, FALSE, ip, port, user_data(mapIndex, r.u32UserData), top);
            T_SLP_CLIENT_vRegisterForMulticast(k.u32Fcid, const_cast<char*>(k.serviceString),
                                               r.u32ServerMac, FALSE);
        }
        state = CLIENT_STATE_REMOTE_DISCONNECTED;
        r.u32ConnectionLostTime = now;
        break;
    }
    case CLIENT_STATE_REMOTE_REGISTER:
        if (H_TICK_u32ElapsedTime(r.u32RegistrationTime, now) > kRegisterWaitMs)
            state = CLIENT_STATE_REMOTE_DISCONNECTED;
        break;
    case CLIENT_STATE_REMOTE_TIMEOUT_REGISTER:
        if (H_TICK_u32ElapsedTime(r.u32RegistrationTime, now) > kRegisterWaitMs)
            state = CLIENT_STATE_REMOTE_TIMEOUT;
        break;
    case CLIENT_STATE_REMOTE_TIMEOUT:
        if (H_TICK_u32ElapsedTime(r.u32ConnectionLostTime, now) > kRetryWindowMs)
            state = CLIENT_STATE_REMOTE_DISCONNECTED;
        break;
    default:
        break;
    }
    r.eClientState = state;
    if (state != CLIENT_STATE_REMOTE_DISCONNECTED && state != CLIENT_STATE_REMOTE_TIMEOUT)
        return TRUE;

    if (!service_found(mapIndex, pick)) return FALSE;
    U32 ip = 0, port = 0;
    if (!T_SLP_CLIENT_bGetServerFromMAC(k.serviceString, pick, &ip, &port)) return FALSE;
    if (mapIndex != k360Row && slp_network_up()) {
        log_me("T_SLP_CLIENT_bManageNetworkConnection: source %d registers at %u.%u.%u.%u:%u\n",
               mapIndex, ip & 0xFF, (ip >> 8) & 0xFF, (ip >> 16) & 0xFF, ip >> 24, port);
        send_register(k.u32Mailbox, TRUE, ip, port, user_data(mapIndex, top), 0);
    }
    r.u32ServerMac = pick;
    r.eClientState = state == CLIENT_STATE_REMOTE_DISCONNECTED
                         ? CLIENT_STATE_REMOTE_REGISTER
                         : CLIENT_STATE_REMOTE_TIMEOUT_REGISTER;
    r.u32UserData = top;
    r.u32RegistrationTime = now;
    if (mapIndex != k360Row) leave_and_join(mapIndex, pick);
    return TRUE;
}

void T_SLP_CLIENT_vRegisterForMulticast(U32 u32Fcid, char* pcServiceString, U32 u32Mac,
                                        BOOLEAN bRegister) {
    U32 port = 0;
    switch (u32Fcid) {
    case FCID("SN2D"):
        port = 50880;
        break;
    case FCID("SNKV"):
    case FCID("SNFV"):
        port = 50882;
        break;
    case FCID("S360"):
        port = 50883;
        break;
    default:
        return;
    }
    char group[17];
    if (!T_SLP_CLIENT_bGetMulticastAddressFromMAC(pcServiceString, u32Mac, group)) return;
    send_sudp_register(bRegister, port, M_NETPING, group);
}

BOOLEAN T_SLP_CLIENT_bGetMulticastAddressFromMAC(const char* pcServiceString, U32 u32Mac,
                                                 char* pcGroup17) {
    pcGroup17[0] = '\0';
    ServiceDirectoryType global = U_SERVICE_DIRECTORY_pObtainGobalServiceDirectory();
    if (global == nullptr) return FALSE;
    char mac[18];
    mac2string(u32Mac & 0xFFFFFF, mac);
    char macFilter[40];
    std::snprintf(macFilter, sizeof macFilter, "(macaddress=%s)", mac);
    ServiceDirectoryType found = U_SERVICE_DIRECTORY_pcFindElementsMatchingAttributes(
        global, pcServiceString, macFilter, static_cast<const char*>(nullptr));
    U_SERVICE_DIRECTORY_vReleaseGobalServiceDirectory(global);
    bool ok = false;
    if (U_SERVICE_DIRECTORY_u32GetNumberOfItems(found) > 0) {
        std::string group;
        if (attribute(U_SERVICE_DIRECTORY_u32GetItem(found, 0), "multicastaddress", &group)) {
            std::snprintf(pcGroup17, 17, "%.16s", group.c_str());
            ok = true;
        } else {
            log_me("T_SLP_CLIENT_bGetMulticastAddressFromMAC: SERVICE_bParseAttribute "
                   "multicastaddress failed!\n");
        }
    }
    U_SERVICE_DIRECTORY_vFree(found);
    return ok ? TRUE : FALSE;
}

BOOLEAN T_SLP_CLIENT_bRegisterForRadarMulticast(char* pMulticastAddress, U32 u32Port,
                                                BOOLEAN bRegister) {
    send_sudp_register(bRegister, u32Port, M_RADAR_CLIENT, pMulticastAddress);
    return TRUE;
}

void T_SLP_CLIENT_vServerConnectionLostUI(U32 u32SourceEnum,
                                          const GMSG_ADDRESS* pFaultServerAddress,
                                          CONNECTION_LOST_REASON eConnectionLostReason) {
    const int row = row_of_dialog(u32SourceEnum);
    if (row < 0) {
        log_me("T_SLP_CLIENT_vServerConnectionLostUI: no source %u\n", u32SourceEnum);
        return;
    }
    RowState& r = selectorServiceMap[row];
    const U32 address =
        pFaultServerAddress != nullptr ? pFaultServerAddress->uAddr.Socket.u32Address : 0;
    const auto dialog = static_cast<DIALOG_TYPE_ENUM>(u32SourceEnum);
    const CLIENT_STATE_TYPE state = r.eClientState.load();
    const bool registering =
        state == CLIENT_STATE_REMOTE_REGISTER || state == CLIENT_STATE_REMOTE_TIMEOUT_REGISTER;
    switch (eConnectionLostReason) {
    case CONNECTION_LOST_NOT_FOUND:
        T_ETHERNET_vShowDialog(dialog, 0xFFFFFFFF);
        r.eClientState = CLIENT_STATE_REMOTE_DISCONNECTED;
        break;
    case CONNECTION_LOST_REG_FAILED:
        if (registering) r.eClientState = CLIENT_STATE_REMOTE_TIMEOUT;
        break;
    case CONNECTION_LOST_TIMEOUT:
        if (state == CLIENT_STATE_REMOTE_CONNECTED) {
            T_ETHERNET_vShowDialog(dialog, T_SLP_CLIENT_u32GetMACFromAddress(address));
            r.eClientState = CLIENT_STATE_REMOTE_DISCONNECTED;
        }
        break;
    case CONNECTION_LOST_DISCONNECT:
        if (state < CLIENT_STATE_REMOTE_REGISTER) break;
        if (row == kGpsRow && state == CLIENT_STATE_REMOTE_CONNECTED && r.bLocalSourceIsAvailable) {
            log_me("DO NOT call T_ETHERNET_vShowDialog  !!!\n");
            break;
        }
        r.eClientState = CLIENT_STATE_REMOTE_TIMEOUT;
        r.u32ConnectionLostTime = now_ms();
        T_ETHERNET_vShowDialog(dialog, T_SLP_CLIENT_u32GetMACFromAddress(address));
        break;
    default:
        break;
    }
}

void T_SLP_CLIENT_vCheckForPeersAndWarn(void) {
    if (s_bPeersChecked || now_ms() <= kStartCheckMs) return;
    s_bPeersChecked = true;
    const U32 own = slp_own_id() & 0xFFFFFF;
    for (int row = 0; row < 9; ++row) {
        bool valid = false;
        const U32 pick = db_valid_u32(kRows[row].u32Fcid, 0xFFFFFFFF, &valid);
        if (!valid || pick == 0xFFFFFFFF) continue;
        const U32 id = pick & 0xFFFFFF;
        if (id == own && T_STARTUP_bIsSonarTransducerDetected()) continue;
        U32 ip = 0, port = 0;
        if (T_SLP_CLIENT_bGetServerFromMAC(kRows[row].serviceString, id, &ip, &port)) continue;
        T_SLP_CLIENT_vServerConnectionLostUI(kRows[row].eDialogEnumNotFound, nullptr,
                                             CONNECTION_LOST_NOT_FOUND);
    }
}

BOOLEAN T_SLP_CLIENT_bIsConnected(FOURCHARID fcid) {
    for (int row = 0; row < 9; ++row) {
        if (kRows[row].u32Fcid != fcid) continue;
        const CLIENT_STATE_TYPE s = selectorServiceMap[row].eClientState.load();
        return s == CLIENT_STATE_REMOTE_CONNECTED || s == CLIENT_STATE_LOCAL ? TRUE : FALSE;
    }
    return FALSE;
}

CLIENT_STATE_TYPE slp_connection_state(int row) {
    return row >= 0 && row < 9 ? selectorServiceMap[row].eClientState.load()
                               : CLIENT_STATE_UNSELECTED;
}

void slp_set_local_source_available(int row, bool available) {
    if (row >= 0 && row < 9) selectorServiceMap[row].bLocalSourceIsAvailable = available;
}
bool slp_local_source_available(int row) {
    return row >= 0 && row < 9 && selectorServiceMap[row].bLocalSourceIsAvailable;
}

void slp_connections_restart_check() {
    s_bPeersChecked = false;
}

void slp_connections_mail(GENERIC_MESSAGE* g) {
    switch (g->Cmd) {
    case CMD_ID_NETWORK_SERVER_CONNECT_MESSAGE: {
        const U32 row = reinterpret_cast<NETWORK_SERVER_CONNECT_MESSAGE*>(g)->eService;
        if (row > 8) return;
        RowState& r = selectorServiceMap[row];
        const CLIENT_STATE_TYPE s = r.eClientState.load();
        if (s == CLIENT_STATE_REMOTE_REGISTER || s == CLIENT_STATE_REMOTE_TIMEOUT_REGISTER) {
            r.eClientState = CLIENT_STATE_REMOTE_CONNECTED;
            T_ETHERNET_vNetsourceConnected(kRows[row].u32Fcid, r.u32ServerMac);
            if (row < static_cast<U32>(kSonarRows))
                leave_and_join(static_cast<int>(row), r.u32ServerMac);
        }
        T_ETHERNET_vDismissDialogByMessage(kRows[row].eDialogEnumLost);
        return;
    }
    case CMD_ID_NETWORK_SERVER_CONNECTION_SUCCESS_MESSAGE: {
        const U32 row =
            reinterpret_cast<NETWORK_SERVER_CONNECTION_SUCCESS_MESSAGE*>(g)->eServiceSel;
        if (row > 8) return;
        T_ETHERNET_vDismissDialogByMessage(kRows[row].eDialogEnumLost);
        return;
    }
    case CMD_ID_NETWORK_SERVER_CONNECTION_LOST_MESSAGE: {
        auto* m = reinterpret_cast<NETWORK_SERVER_CONNECTION_LOST_MESSAGE*>(g);
        T_SLP_CLIENT_vServerConnectionLostUI(m->u32SourceEnum, &m->sServerAddress,
                                             m->eConnectionLostReason);
        return;
    }
    default:
        return;
    }
}

void slp_connections_new_data(const MESSAGE_NEW_DATA* m) {
    const FOURCHARID key = m->FourCharId;
    if (key == kSMAC) {
        T_SLP_CLIENT_vReinitializeSelectorServiceMap();
        return;
    }
    if (key == kSEND) {
        if (!m->bValid) return;
        BOOLEAN on = FALSE, valid = FALSE;
        const bool read = H_DATABASE_bFetchBoolean(kSEND, &on, &valid, nullptr) && valid;
        if (read && on && !slp_navigation_sharing())
            T_SLP_CLIENT_vJoinNavigationSharing();
        else if ((!read || !on) && slp_navigation_sharing())
            T_SLP_CLIENT_vLeaveNavigationSharing();
        return;
    }
    for (int row = 0; row < 9; ++row)
        if (kRows[row].u32Fcid == key) T_SLP_CLIENT_bManageNetworkConnection(row);
}
