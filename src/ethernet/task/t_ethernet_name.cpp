// The unit name (and every saved source name: the same packing under other
// prefixes) and the operating system's interface file.
#include "core/runtime/h_database.h"
#include "core/runtime/l_utils.h"
#include "ethernet/task/t_ethernet_internal.h"
#include "host/base/host_board.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* s_sPrefix[] = {"SEN", "SKV", "SSD", "SMS", "ST1",
                                     "ST2", "ST3", "ST4", "SGN", "SUN"};
constexpr int kNameLength = 12;

FOURCHARID name_key(ETH_SAVED_NAME_PREFIX which, int i) {
    const char* p = s_sPrefix[which];
    const char key[5] = {p[0], p[1], p[2], static_cast<char>('0' + i), '\0'};
    return FCID(key);
}

// "%d.%d.%d.%d", the most significant byte first.
void format_address(U32 a, char* text) {
    std::snprintf(text, 16, "%u.%u.%u.%u", (a >> 24) & 0xFF, (a >> 16) & 0xFF, (a >> 8) & 0xFF,
                  a & 0xFF);
}

} // namespace

void T_ETHERNET_vGetUnitName(char* unitName, ETH_SAVED_NAME_PREFIX which) {
    for (int i = 0; i < 3; ++i) {
        const U32 v = db_valid_u32(name_key(which, i), 0);
        for (int j = 0; j < 4; ++j)
            unitName[i * 4 + j] = static_cast<char>((v >> (24 - 8 * j)) & 0xFF);
    }
    unitName[kNameLength] = '\0';
}

void T_ETHERNET_vSaveUnitName(const char* unitName, U32 priority, ETH_SAVED_NAME_PREFIX which) {
    const size_t len = strnlen(unitName, kNameLength);
    for (int i = 0; i < 3; ++i) {
        U32 v = 0;
        for (int j = 0; j < 4; ++j) {
            const size_t at = static_cast<size_t>(i * 4 + j);
            const U8 c = at < len ? static_cast<U8>(unitName[at]) : 0;
            v |= static_cast<U32>(c) << (24 - 8 * j);
        }
        H_DATABASE_bUpdateEverythingU32(name_key(which, i), v, priority, D_UNSIGNED32, nullptr,
                                        DB_NO_TIMEOUT);
    }
}

void eth_default_unit_name(char* name13) {
    // A unit without a serial number (a part unreadable or still the
    // factory's 0xFFFFFFFF) is named as its status page shows the number,
    // "-----", rather than by the parts formatted as -1.
    constexpr U32 kNoSerial = 0xFFFFFFFF;
    const U32 date = db_valid_u32(FCID("SEDU"), kNoSerial);
    const U32 line = db_valid_u32(FCID("SEIU"), kNoSerial);
    const U32 id = db_valid_u32(FCID("SENU"), kNoSerial);
    // Formatted with room to spare: serial-number parts beyond their digit
    // counts make a longer text, which is cut to the name's 12 characters.
    char text[48] = {};
    if (date == kNoSerial || line == kNoSerial || id == kNoSerial)
        std::snprintf(text, sizeof text, "-----");
    else
        std::snprintf(text, sizeof text, "%06d%02d%04d", static_cast<int>(date),
                      static_cast<int>(line), static_cast<int>(id));
    std::memcpy(name13, text, kNameLength);
    name13[kNameLength] = '\0';
}

void T_ETHERNET_vFormatMacAddress(U32 u32UnitId, char* pcText) {
    std::snprintf(pcText, 18, "%02x:%02x:%02x:%02x:%02x:%02x", ETH_MAC_PREFIX[0], ETH_MAC_PREFIX[1],
                  ETH_MAC_PREFIX[2], (u32UnitId >> 16) & 0xFF, (u32UnitId >> 8) & 0xFF,
                  u32UnitId & 0xFF);
}

void T_ETHERNET_vHandleSaveNetworkInterfaceConfig(BOOLEAN bDynamic, const char* cpIPAddress,
                                                  const char* cpNetMask, const char* cpNetGateway,
                                                  const char* cpMacAddress) {
    const std::string path = host_map_path("/etc/network/interfaces");
    host_make_dirs(path.substr(0, path.rfind('/')));
    FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) return; // a read-only root: file and interface stay as they were
    std::fputs("# /etc/network/interfaces -- configuration file ofr ifup/ifdown -- written by "
               "Korvid application.\n",
               f);
    std::fputs("auto lo\niface lo inet loopback\n\nauto eth0\n", f);
    if (!bDynamic)
        std::fprintf(f, "iface eth0 inet static\n\taddress %s\n\tnetmask %s\n\tgateway %s\n",
                     cpIPAddress, cpNetMask, cpNetGateway);
    else
        std::fputs("iface eth0 inet dhcp\n", f);
    std::fprintf(f, "\thwaddress ether %s\n", cpMacAddress);
    std::fprintf(f,
                 "auto eth0:radar\niface eth0:radar inet static\n\taddress %s\n\tnetmask %s\n"
                 "\tnetwork %s\n\tbroadcast %s\n",
                 "192.168.0.2", "255.255.0.0", "192.168.0.0", "192.168.255.255");
    std::fclose(f);
    host_run_command("/sbin/ifdown eth0");
    host_run_command("/sbin/ifup eth0");
}

void eth_rewrite_interfaces_from_settings() {
    char address[16], mask[16], gateway[16], mac[18];
    format_address(db_valid_u32(FCID("SIPA"), 0), address);
    format_address(db_valid_u32(FCID("SIPM"), 0), mask);
    format_address(db_valid_u32(FCID("SIPG"), 0), gateway);
    T_ETHERNET_vFormatMacAddress(db_valid_u32(FCID("SMAC"), 0), mac);
    T_ETHERNET_vHandleSaveNetworkInterfaceConfig(
        db_valid_u32(FCID("SIPD"), FALSE) != 0 ? TRUE : FALSE, address, mask, gateway, mac);
}

void eth_rewrite_interfaces_from_mail(const MSG_SAVE_IP_SETUP* m) {
    char mac[18], address[17], mask[17], gateway[17];
    T_ETHERNET_vFormatMacAddress(db_valid_u32(FCID("SMAC"), 0), mac);
    // The texts come from another task: each is kept within its field.
    std::snprintf(address, sizeof address, "%.16s", m->sIPAddress);
    std::snprintf(mask, sizeof mask, "%.16s", m->sSubnetMask);
    std::snprintf(gateway, sizeof gateway, "%.16s", m->sDefaultGateway);
    T_ETHERNET_vHandleSaveNetworkInterfaceConfig(
        db_valid_u32(FCID("SIPD"), FALSE) != 0 ? TRUE : FALSE, address, mask, gateway, mac);
}
