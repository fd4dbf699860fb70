// The unit's address checks and its data mode (core/runtime/net_address.h).
#include "core/runtime/net_address.h"

#include "core/runtime/gsocket.h"
#include "core/runtime/h_database.h"

#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <net/if.h>

namespace {

constexpr FOURCHARID kIERD = FCID("IERD"), kSIPD = FCID("SIPD");

std::atomic<U32> g_eSystemDataMode{e_SystemStandaloneMode};

} // namespace

BOOLEAN T_ETHERNET_vGetIPAddress(char* pcIPAddress) {
    U32 address = 0;
    pcIPAddress[0] = '\0';
    if (!GSOCKET_bGetUnitAddress(&address)) return FALSE;
    struct in_addr in = {address};
    inet_ntop(AF_INET, &in, pcIPAddress, 16);
    return TRUE;
}

BOOLEAN T_ETHERNET_bIsAddressReady(void) {
    U32 flags = 0;
    BOOLEAN ready = FALSE;
    if (GSOCKET_bGetInterfaceFlags(&flags, "eth0") ||
        GSOCKET_bGetInterfaceFlags(&flags, "eth0:avahi")) {
        U32 address = 0;
        ready = (flags & IFF_RUNNING) != 0 && GSOCKET_bGetUnitAddress(&address) ? TRUE : FALSE;
    }
    if (ready) g_eSystemDataMode.store(e_SystemNetworkMode);
    H_DATABASE_bUpdateValueBoolean(kIERD, ready, P_NORMAL);
    return ready;
}

void T_ETHERNET_vCheckSystemDataMode(void) {
    g_eSystemDataMode.store(e_SystemStandaloneMode);
    T_ETHERNET_bIsAddressReady();
}

BOOLEAN T_ETHERNET_bIsSystemInStandaloneMode(void) {
    return g_eSystemDataMode.load() == e_SystemStandaloneMode ? TRUE : FALSE;
}

void T_ETHERNET_vGetMulticastIpAddress(NET_SOURCE_TYPE eSource, U32* pu32MulticastIPAddress) {
    char text[16];
    unsigned a = 0, b = 0, c = 0, d = 0;
    *pu32MulticastIPAddress = 0;
    if (!T_ETHERNET_vGetIPAddress(text) || std::sscanf(text, "%u.%u.%u.%u", &a, &b, &c, &d) != 4)
        return;
    U8 x = 9;
    switch (eSource) {
    case SONAR_SOURCE_2D:
        x = 0;
        break;
    case RADAR_SOURCE:
        x = 1;
        break;
    case SONAR_SOURCE_KV:
    case SONAR_SOURCE_FV:
        x = 2;
        break;
    case SONAR_SOURCE_360:
        x = 4;
        break;
    default:
        break;
    }
    const U8 bytes[4] = {239, x, static_cast<U8>(c), static_cast<U8>(d)};
    std::memcpy(pu32MulticastIPAddress, bytes, 4); // network order in memory
}

// SIPD without a valid value counts as a fixed address.
BOOLEAN T_ETHERNET_bIsDynamic(void) {
    return db_valid_u32(kSIPD, FALSE) != 0 ? TRUE : FALSE;
}
