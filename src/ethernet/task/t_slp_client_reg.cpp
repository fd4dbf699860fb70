// This unit's announcements (the nine services, their attribute lists and
// the conditions under which each is announced or withdrawn) and the
// queries that read peers' attributes out of the global directory.
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/system_state.h"
#include "ethernet/task/t_ethernet.h"
#include "core/runtime/net_address.h"
#include "ethernet/task/t_ethernet_internal.h"
#include "ethernet/task/t_slp_client_internal.h"
#include "nmea/task/t_nmea.h"
#include "sonar/client/s_transducer.h"
#include "sonar/tasks/t_temp.h"

#include <arpa/inet.h>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr FOURCHARID kSSEN = FCID("SSEN"), kITXD = FCID("ITXD"), kSSTS = FCID("SSTS"),
                     kSNGP = FCID("SNGP"), kGPSE = FCID("GPSE"), kGPSI = FCID("GPSI"),
                     kCCST = FCID("CCST");

// This unit's model code in every attribute list.
constexpr U32 eModelNetworkName = 8;
constexpr U32 kSweepingMac = 0xFFFFAAAAu;

struct ServiceRow {
    const char* serviceNames;
    U16 servicePorts;
};
constexpr ServiceRow kServices[SERVICE_COUNT] = {
    {"sonar2DStream", 50688},  {"sonarKVStream", 50688}, {"sonarFVStream", 50688},
    {"sonar360Stream", 50688}, {"gpsStream", 50560},     {"temperatureStream", 50624},
    {"navigation", 50816},     {"client", 49152},        {"radarMaster", 50112},
};

// The selection rows' service filters (their order is the rows').
constexpr const char* kRowFilters[9] = {
    "(service=sonar2DStream)",     "(service=sonarKVStream)",     "(service=sonarFVStream)",
    "(service=sonar360Stream)",    "(service=gpsStream)",         "(service=temperatureStream)",
    "(service=temperatureStream)", "(service=temperatureStream)", "(service=temperatureStream)"};

struct Flags {
    bool sonar[4] = {};
    bool bExternalRegistered = false, bInternalRegistered = false;
    bool bTransducerRegistered = false, bPaddleWheelRegistered = false;
    bool bNavigationRegistered = false, bClientRegistered = false;
};
Flags s;

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
    char text[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    return text;
}

std::string dotted(U32 address) {
    char text[INET_ADDRSTRLEN];
    struct in_addr in = {address};
    inet_ntop(AF_INET, &in, text, sizeof text);
    return text;
}

// Items of the global directory that contain every given text (a private
// copy; the lock is held only while filtering). NULL when none.
template <typename... Texts> ServiceDirectoryType matching(bool* pNoDirectory, Texts... texts) {
    ServiceDirectoryType global = U_SERVICE_DIRECTORY_pObtainGobalServiceDirectory();
    if (pNoDirectory != nullptr) *pNoDirectory = global == nullptr;
    if (global == nullptr) return nullptr;
    ServiceDirectoryType found = U_SERVICE_DIRECTORY_pcFindElementsMatchingAttributes(
        global, static_cast<const char*>(texts)..., static_cast<const char*>(nullptr));
    U_SERVICE_DIRECTORY_vReleaseGobalServiceDirectory(global);
    if (found != nullptr && U_SERVICE_DIRECTORY_u32GetNumberOfItems(found) == 0) {
        U_SERVICE_DIRECTORY_vFree(found);
        found = nullptr;
    }
    return found;
}

GPSFixType getGPSFixType(U32 indicator) {
    if (indicator == 0) return GPS_FIXTYPE_NONE;
    return indicator == 1 ? GPS_FIXTYPE_FIX : GPS_FIXTYPE_ENHANCED;
}

// Announces or withdraws one instance by its condition; the flag makes a
// withdrawal happen once. The announcement needs the network and an
// address; the flag follows the condition regardless.
BOOLEAN keep(MyServiceTypes row, const char* instance, bool wanted, bool& flag,
             const std::string& attributes) {
    if (wanted) {
        flag = true;
        return T_SLP_CLIENT_register(row, instance, attributes.c_str());
    }
    if (flag) {
        flag = false;
        T_SLP_CLIENT_deregister(row, instance);
    }
    return TRUE;
}

struct SonarStream {
    MyServiceTypes row;
    U32 source;
    U32 capability;
    const char* name;
};
constexpr SonarStream kSonarStreams[4] = {
    {SERVICE_SONAR_2D, 0, 0x1, "T_SLP_CLIENT_registerSonar2DService"},
    {SERVICE_SONAR_KV, 1, 0x2, "T_SLP_CLIENT_registerSonarKVService"},
    {SERVICE_SONAR_FV, 2, 0x4, "T_SLP_CLIENT_registerSonarFVService"},
    {SERVICE_SONAR_360, 3, 0x8, "T_SLP_CLIENT_registerSonar360Service"},
};

BOOLEAN register_sonar(const SonarStream& st, const char* mac, const char* name,
                       const char* group) {
    bool& flag = s.sonar[st.source];
    const bool on = db_valid_u32(kSSEN, FALSE) != 0;
    U32 detected = db_valid_u32(kITXD, 0);
    if (detected == 0xFFFFFFFFu) detected = 0;
    if (!on || detected == 0) {
        if (flag) {
            flag = false;
            T_SLP_CLIENT_deregister(st.row, "base");
        }
        return TRUE;
    }
    U32 ssts = 0;
    BOOLEAN valid = FALSE;
    if (!H_DATABASE_bFetchU32(kSSTS, &ssts, &valid, nullptr))
        log_me("%s: H_DATABASE_bFetchU32 for SSTS failed!\n", st.name);
    const U32 transducer = ssts & 0xFF;
    const bool supported =
        (S_TRANSDUCER_u32GetSonarSources(static_cast<U8>(transducer)) & st.capability) != 0;
    return keep(st.row, "base", supported, flag,
                format("(unitname=%s),(unitmodel=%d),(transducer=%d),(transducer-beams=%u),"
                       "(macaddress=%s),(supported-beams=%u),(multicastaddress=%s)",
                       name, static_cast<int>(eModelNetworkName), static_cast<int>(ssts),
                       S_TRANSDUCER_u32GetBeamsForTransducerAndSource(static_cast<U8>(transducer),
                                                                      static_cast<U16>(st.source)),
                       mac, S_TRANSDUCER_u32GetBeamsSupportedByModel(), group));
}

std::string group_text(NET_SOURCE_TYPE kind) {
    U32 g = 0;
    T_ETHERNET_vGetMulticastIpAddress(kind, &g);
    return format("%u.%u.%u.%u", g & 0xFF, (g >> 8) & 0xFF, (g >> 16) & 0xFF, g >> 24);
}

} // namespace

// A parsed attribute as text ("" and FALSE when missing), freed here.
bool attribute(const char* item, const char* name, std::string* value) {
    char* v = nullptr;
    if (!SERVICE_bParseAttribute(item, name, &v) || v == nullptr) {
        value->clear();
        return false;
    }
    *value = v;
    SERVICE_bFreeAttribute(v);
    return true;
}

// A decimal attribute, 0 (and the log line) when missing.
U32 attribute_number(char* item, const char* name, const char* failure) {
    std::string v;
    if (!attribute(item, name, &v)) {
        log_me("%s", failure);
        return 0;
    }
    return static_cast<U32>(std::strtoul(v.c_str(), nullptr, 10));
}

// ---------------------------------------------------------------------------
// Addresses and MAC texts
// ---------------------------------------------------------------------------

U32 makeIPAddress(const char* text) {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (text == nullptr || std::sscanf(text, "%u.%u.%u.%u", &a, &b, &c, &d) != 4) return 0;
    return (a & 0xFF) | (b & 0xFF) << 8 | (c & 0xFF) << 16 | (d & 0xFF) << 24;
}

U32 string2mac(const char* text) {
    unsigned m[6] = {};
    if (text == nullptr ||
        std::sscanf(text, "%2x:%2x:%2x:%2x:%2x:%2x", &m[0], &m[1], &m[2], &m[3], &m[4], &m[5]) != 6)
        return 0;
    return (m[3] & 0xFF) << 16 | (m[4] & 0xFF) << 8 | (m[5] & 0xFF);
}

void mac2string(U32 mac, char* text18) {
    T_ETHERNET_vFormatMacAddress(mac, text18);
}

// ---------------------------------------------------------------------------
// Registration
// ---------------------------------------------------------------------------

BOOLEAN T_SLP_CLIENT_register(MyServiceTypes serviceType, const char* serviceInstanceName,
                              const char* attributeString) {
    U32 address = 0;
    if (!slp_network_up() || !slp_local_address(&address)) return FALSE;
    GMSG_ADDRESS at;
    GMSG_vMakeSocketAddress(&at, address, kServices[serviceType].servicePorts);
    if (!SERVICE_bRegister(slp_handle(), kServices[serviceType].serviceNames, serviceInstanceName,
                           &at, attributeString)) {
        log_me("T_SLP_CLIENT_register: SERVICE_bRegister failed. attributeString = %s\n",
               attributeString);
        return FALSE;
    }
    return TRUE;
}

BOOLEAN T_SLP_CLIENT_deregister(MyServiceTypes serviceType, const char* serviceInstanceName) {
    U32 address = 0;
    if (!slp_local_address(&address)) return FALSE;
    GMSG_ADDRESS at;
    GMSG_vMakeSocketAddress(&at, address, kServices[serviceType].servicePorts);
    if (!SERVICE_bUnregister(slp_handle(), kServices[serviceType].serviceNames, serviceInstanceName,
                             &at)) {
        log_me("T_SLP_CLIENT_deregister: SERVICE_bUnregister failed.\n");
        return FALSE;
    }
    return TRUE;
}

BOOLEAN T_SLP_CLIENT_registerSonar2DService(char* pMac, char* pName, char* pGroup) {
    return register_sonar(kSonarStreams[0], pMac, pName, pGroup);
}
BOOLEAN T_SLP_CLIENT_registerSonarKVService(char* pMac, char* pName, char* pGroup) {
    return register_sonar(kSonarStreams[1], pMac, pName, pGroup);
}
BOOLEAN T_SLP_CLIENT_registerSonarFVService(char* pMac, char* pName, char* pGroup) {
    return register_sonar(kSonarStreams[2], pMac, pName, pGroup);
}
BOOLEAN T_SLP_CLIENT_registerSonar360Service(char* pMac, char* pName, char* pGroup) {
    return register_sonar(kSonarStreams[3], pMac, pName, pGroup);
}

BOOLEAN T_SLP_CLIENT_registerGPSService(char* pMacAddress, char* pUnitName) {
    U32 sngp = 0;
    BOOLEAN valid = FALSE;
    bool mine = false, base = false;
    if (H_DATABASE_bFetchU32(kSNGP, &sngp, &valid, nullptr) && valid) {
        mine = (sngp & 0xFFFFFF) == slp_own_id();
        base = (sngp >> 24) == 0;
    }
    const U32 external = db_valid_u32(kGPSE, 0), internal = db_valid_u32(kGPSI, 0);
    const char* fmt = "(unitname=%s),(unitmodel=%d),(macaddress=%s),(type=%d),(fix=%d)";
    keep(SERVICE_GPS, "base", external != 0 && slp_local_gps_available(), s.bExternalRegistered,
         format(fmt, pUnitName, static_cast<int>(eModelNetworkName), pMacAddress, 0,
                static_cast<int>(getGPSFixType(T_NMEA_u32GetExternalIPFI()))));
    keep(SERVICE_GPS, "aux", internal != 0, s.bInternalRegistered,
         format(fmt, pUnitName, static_cast<int>(eModelNetworkName), pMacAddress, 1,
                static_cast<int>(getGPSFixType(T_NMEA_u32GetInternalIPFI()))));
    if (mine && internal != 0 && external == 0 && base) {
        log_me("T_SLP_CLIENT_registerGPSService: Switching to INTERNAL GPS\n");
        T_ETHERNET_bSetNetSource(GPS_SOURCE, 0, sngp, 1);
    }
    return TRUE;
}

BOOLEAN T_SLP_CLIENT_registerTemperatureService(char* pMacAddress, char* pUnitName) {
    const char* fmt = "(unitname=%s), (unitmodel=%d), (macaddress=%s), (source=%d)";
    keep(SERVICE_TEMPERATURE, "base", T_TEMP_bIsSensorPresent(0u) != FALSE, s.bTransducerRegistered,
         format(fmt, pUnitName, static_cast<int>(eModelNetworkName), pMacAddress, 0));
    keep(SERVICE_TEMPERATURE, "aux", T_TEMP_bIsSensorPresent(1u) != FALSE, s.bPaddleWheelRegistered,
         format(fmt, pUnitName, static_cast<int>(eModelNetworkName), pMacAddress, 1));
    return TRUE;
}

BOOLEAN T_SLP_CLIENT_registerNavigationService(char* pMacAddress, char* pUnitName) {
    keep(SERVICE_NAVIGATION, "base", slp_navigation_sharing(), s.bNavigationRegistered,
         format("(unitname=%s), (unitmodel=%d), (macaddress=%s)", pUnitName,
                static_cast<int>(eModelNetworkName), pMacAddress));
    return TRUE;
}

BOOLEAN T_SLP_CLIENT_registerClientService(char* pMacAddress, char* pUnitName) {
    s.bClientRegistered = true;
    T_SLP_CLIENT_register(SERVICE_CLIENT, "base",
                          format("(unitname=%s), (unitmodel=%d), (macaddress=%s)", pUnitName,
                                 static_cast<int>(eModelNetworkName), pMacAddress)
                              .c_str());
    return TRUE;
}

BOOLEAN T_SLP_CLIENT_registerRadarService(char* pMulticastIpAddress) {
    U32 state = 0;
    BOOLEAN valid = FALSE;
    const char* unitState = "Unknown";
    if (H_DATABASE_bFetchU32(kCCST, &state, &valid, nullptr) && valid) {
        if (state == STATE_NORMAL_RUN)
            unitState = "Normal";
        else if (state == STATE_SIMULATION || state == STATE_POINT_OF_SALE)
            unitState = "Simulation";
        else
            return FALSE;
    }
    char mac[18], name[13];
    mac2string(slp_own_id(), mac);
    T_ETHERNET_vGetUnitName(name, THIS_UNIT_NAME);
    return T_SLP_CLIENT_register(
        SERVICE_RADAR_MASTER, "base",
        format("(unitname=%s),(unitmodel=%d),(macaddress=%s),(multicastaddress=%s),(unitState=%s)",
               name, static_cast<int>(eModelNetworkName), mac, pMulticastIpAddress, unitState)
            .c_str());
}

BOOLEAN T_SLP_CLIENT_registerAllServices(void) {
    char mac[18], name[13];
    mac2string(slp_own_id(), mac);
    T_ETHERNET_vGetUnitName(name, THIS_UNIT_NAME);
    // A unit whose name is not written yet (its defaults are set by another
    // task as it starts) would be listed nameless by every other unit, and
    // the entry would stay: wait for the name, the next poll tries again.
    static bool s_bToldNoName = false;
    if (name[0] == '\0') {
        if (!s_bToldNoName)
            log_me("T_SLP_CLIENT_registerAllServices: no unit name yet, nothing announced");
        s_bToldNoName = true;
        return FALSE;
    }
    s_bToldNoName = false;
    bool all = true;
    using Sonar = BOOLEAN (*)(char*, char*, char*);
    constexpr Sonar kSonar[4] = {
        T_SLP_CLIENT_registerSonar2DService, T_SLP_CLIENT_registerSonarKVService,
        T_SLP_CLIENT_registerSonarFVService, T_SLP_CLIENT_registerSonar360Service};
    for (U32 i = 0; i < 4; ++i) {
        std::string group = group_text(static_cast<NET_SOURCE_TYPE>(i));
        all = kSonar[i](mac, name, group.data()) && all;
    }
    all = T_SLP_CLIENT_registerGPSService(mac, name) && all;
    all = T_SLP_CLIENT_registerTemperatureService(mac, name) && all;
    all = T_SLP_CLIENT_registerNavigationService(mac, name) && all;
    all = T_SLP_CLIENT_registerClientService(mac, name) && all;
    U32 serv = 0;
    if (!slp_radar_master_registered() && T_SLP_CLIENT_bIsRadarMaster(&serv)) {
        std::string group = group_text(RADAR_SOURCE);
        // Kept, so that the poll's upkeep does not announce it a second time.
        const bool master = T_SLP_CLIENT_registerRadarService(group.data()) != FALSE;
        slp_set_radar_master_registered(master);
        all = master && all;
    }
    return all ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------

BOOLEAN T_SLP_CLIENT_bIsRadarMaster(U32* pu32IPAddress) {
    return GSOCKET_bGetLocalAddress(pu32IPAddress, "eth0:serv");
}

BOOLEAN T_SLP_CLIENT_bFindRadarMasterService(char* pServerIp, char* pMulticastIp,
                                             U32* u32RadarMasterState) {
    ServiceDirectoryType found = matching(nullptr, "(service=radarMaster)");
    if (found == nullptr) return FALSE;
    char* item = U_SERVICE_DIRECTORY_u32GetItem(found, 0);
    std::string v;
    if (!attribute(item, "multicastaddress", &v)) {
        log_me("T_SLP_CLIENT_bFindRadarMasterService: SERVICE_bParseAttribute multicastaddress "
               "failed!\n");
        v = "0.0.0.0";
    }
    std::snprintf(pMulticastIp, 17, "%.16s", v.c_str());
    if (!attribute(item, "address", &v)) {
        log_me("T_SLP_CLIENT_bFindRadarMasterService: SERVICE_bParseAttribute address failed!\n");
        v = "0.0.0.0";
    }
    std::snprintf(pServerIp, 17, "%.16s", v.c_str());
    const bool present = attribute(item, "unitState", &v);
    if (!present) {
        log_me("T_SLP_CLIENT_bFindRadarMasterService: SERVICE_bParseAttribute unutState failed!\n");
        v = "Unknown";
    }
    *u32RadarMasterState = v.compare(0, 6, "Normal") == 0 ? 3 : 4;
    U_SERVICE_DIRECTORY_vFree(found);
    return present ? TRUE : FALSE;
}

namespace {

// The attribute of the peer's service of a selection row at an address and
// port, the last matching item winning; 0 when unknown.
U32 row_attribute(U32 ip, U32 port, U32 row, const char* name, const char* logName) {
    if (row >= 9) return 0;
    const std::string address = format("(address=%s)", dotted(ip).c_str());
    const std::string portText = format("(port=%d)", static_cast<int>(port));
    bool none = false;
    ServiceDirectoryType found =
        matching(&none, kRowFilters[row], address.c_str(), portText.c_str());
    if (none) {
        log_me("%s: U_SERVICE_DIRECTORY_pObtainGobalServiceDirectory failed!\n", logName);
        return 0;
    }
    if (found == nullptr) {
        log_me("%s: U_SERVICE_DIRECTORY_pcFindElementsMatchingAttributes failed!\n", logName);
        return 0;
    }
    U32 value = 0;
    const std::string failure = format("%s: SERVICE_bParseAttribute %s failed!\n", logName, name);
    for (U32 i = 0; i < U_SERVICE_DIRECTORY_u32GetNumberOfItems(found); ++i)
        value = attribute_number(U_SERVICE_DIRECTORY_u32GetItem(found, i), name, failure.c_str());
    U_SERVICE_DIRECTORY_vFree(found);
    return value;
}

// Address and port of one attribute list ("0.0.0.0" and 0 for missing ones).
bool server_of(const char* item, U32* ip, U32* port, const char* addressLog, const char* portLog) {
    std::string v;
    bool ok = true;
    if (!attribute(item, "address", &v)) {
        log_me("%s", addressLog);
        v = "0.0.0.0";
        ok = false;
    }
    *ip = makeIPAddress(v.c_str());
    if (!attribute(item, "port", &v)) {
        if (portLog != nullptr) log_me("%s", portLog);
        v.assign(1, '0');
        ok = false;
    }
    *port = static_cast<U32>(std::strtoul(v.c_str(), nullptr, 10));
    return ok;
}

} // namespace

U32 T_SLP_CLIENT_u32GetTransducerFromServerIP(U32 ip, U32 port, U32 row) {
    return row_attribute(ip, port, row, "transducer", "T_SLP_CLIENT_u32GetTransducerFromServerIP");
}

U32 T_SLP_CLIENT_u32GetSupportedBeams(U32 ip, U32 port, U32 row) {
    return row_attribute(ip, port, row, "transducer-beams", "T_SLP_CLIENT_bGetSupportedBeams");
}

U32 T_SLP_CLIENT_u32GetMACFromAddress(U32 u32IpAddress) {
    const std::string address = format("(address=%s)", dotted(u32IpAddress).c_str());
    bool none = false;
    ServiceDirectoryType found = matching(&none, address.c_str());
    if (none) {
        log_me("T_SLP_CLIENT_u32GetMACFromAddress: "
               "U_SERVICE_DIRECTORY_pObtainGobalServiceDirectory failed!\n");
        return 0xFFFFFFFFu;
    }
    if (found == nullptr) return 0xFFFFFFFFu;
    std::string v;
    const bool ok = attribute(U_SERVICE_DIRECTORY_u32GetItem(found, 0), "macaddress", &v);
    U_SERVICE_DIRECTORY_vFree(found);
    return ok ? string2mac(v.c_str()) : 0xFFFFFFFFu;
}

BOOLEAN T_SLP_CLIENT_bGetServerFromMAC(const char* serviceString, U32 mac, U32* u32ServerIP,
                                       U32* u32ServerPort) {
    char text[18];
    mac2string(mac & 0xFFFFFF, text);
    const std::string macFilter = format("(macaddress=%s)", text);
    ServiceDirectoryType found = matching(nullptr, serviceString, macFilter.c_str());
    if (found == nullptr) return FALSE;
    bool ok = true;
    for (U32 i = 0; i < U_SERVICE_DIRECTORY_u32GetNumberOfItems(found); ++i)
        ok = server_of(U_SERVICE_DIRECTORY_u32GetItem(found, i), u32ServerIP, u32ServerPort,
                       "T_SLP_CLIENT_bGetServerFromMAC: SERVICE_bParseAttribute unitname failed!\n",
                       "T_SLP_CLIENT_bGetServerFromMAC: SERVICE_bParseAttribute port failed!\n") &&
             ok;
    U_SERVICE_DIRECTORY_vFree(found);
    return ok ? TRUE : FALSE;
}

BOOLEAN T_SLP_CLIENT_bGetServerFromMACFromItem(const char* item, U32, U32* u32ServerIP,
                                               U32* u32ServerPort) {
    return server_of(
               item, u32ServerIP, u32ServerPort,
               "T_SLP_CLIENT_bGetServerFromMACFromItem: SERVICE_bParseAttribute address failed!\n",
               nullptr)
               ? TRUE
               : FALSE;
}

U32 T_SLP_CLIENT_u32GetDeviceModelNameEnum(void) {
    return eModelNetworkName;
}

U32 T_SLP_CLIENT_u32GetSweepingMac(void) {
    return kSweepingMac;
}

U32 T_SLP_CLIENT_vGetSonarTransducerId(char* item) {
    return attribute_number(item, "transducer",
                            "T_SLP_CLIENT_vGetSonarTransducerId: SERVICE_bParseAttribute "
                            "transducer failed!\n");
}

U32 T_SLP_CLIENT_vGetSonarTransducerFrequencies(char* item) {
    return attribute_number(item, "transducer-beams",
                            "T_SLP_CLIENT_vGetSonarTransducerFrequencies: SERVICE_bParseAttribute "
                            "transducer failed!\n") &
           S_TRANSDUCER_u32GetBeamsSupportedByModel();
}

U32 T_SLP_CLIENT_vGetGPSType(char* item) {
    return attribute_number(item, "type",
                            "T_SLP_CLIENT_vGetGPSType: SERVICE_bParseAttribute type failed!\n");
}

U32 T_SLP_CLIENT_vGetGPSFix(char* item) {
    return attribute_number(item, "fix",
                            "T_SLP_CLIENT_vGetGPSFix: SERVICE_bParseAttribute fix failed!\n");
}

U32 T_SLP_CLIENT_vGetTemperatureSource(char* item) {
    return attribute_number(
        item, "source",
        "T_SLP_CLIENT_vGetTemperatureSource: SERVICE_bParseAttribute source failed!\n");
}

U32 T_SLP_CLIENT_vGetZero(char*) {
    return 0;
}
