// The unit's network interfaces on a PC: KORVID_IFACE or nothing.
#include "host/host_net.h"

#include <cstdlib>
#include <cstring>

std::string host_net_interface(const char* unit_name) {
    const char* iface = std::getenv("KORVID_IFACE");
    if (iface == nullptr || iface[0] == '\0' || unit_name == nullptr) return {};
    constexpr const char kUnit[] = "eth0";
    constexpr size_t kLen = sizeof(kUnit) - 1;
    if (std::strncmp(unit_name, kUnit, kLen) != 0) return {};
    const char* alias = unit_name + kLen; // "", ":avahi" or ":serv"
    if (alias[0] != '\0' && alias[0] != ':') return {};
    return std::string(iface) + alias;
}
