// The Ethernet task's address check, for programs without the Ethernet task:
// the network code there may use the unit's interface once it has an IPv4
// address.
#include "ethernet/t_ethernet.h"

#include "core/h_database.h"

#include "host/host_net.h"

#include <arpa/inet.h>
#include <cstring>

BOOLEAN T_ETHERNET_bIsAddressReady(void) {
    uint32_t address = 0;
    return host_net_unit_address(&address) && address != 0 ? TRUE : FALSE;
}

// The address and its mode as the Ethernet task tells them.
BOOLEAN T_ETHERNET_vGetIPAddress(char* pcIPAddress) {
    uint32_t address = 0;
    pcIPAddress[0] = '\0';
    if (!host_net_unit_address(&address) || address == 0) return FALSE;
    struct in_addr in = {address};
    inet_ntop(AF_INET, &in, pcIPAddress, 16);
    return TRUE;
}

BOOLEAN T_ETHERNET_bIsDynamic(void) {
    U32 dynamic = 0;
    return H_DATABASE_bFetchU32(FCID("SIPD"), &dynamic, nullptr, nullptr) && dynamic ? TRUE : FALSE;
}

// The group 239.X.c.d of this unit's stream of a sonar source, from the
// unit's address as the Ethernet task makes it.
void T_ETHERNET_vGetMulticastIpAddress(NET_SOURCE_TYPE eSource, U32* pu32MulticastIPAddress) {
    uint32_t address = 0;
    *pu32MulticastIPAddress = 0;
    if (!host_net_unit_address(&address) || address == 0) return;
    U8 x = 9;
    if (eSource == SONAR_SOURCE_2D) x = 0;
    if (eSource == RADAR_SOURCE) x = 1;
    if (eSource == SONAR_SOURCE_KV || eSource == SONAR_SOURCE_FV) x = 2;
    if (eSource == SONAR_SOURCE_360) x = 4;
    const auto* own = reinterpret_cast<const U8*>(&address); // network order
    const U8 bytes[4] = {239, x, own[2], own[3]};
    std::memcpy(pu32MulticastIPAddress, bytes, 4);
}
