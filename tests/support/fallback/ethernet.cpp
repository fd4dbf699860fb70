// The Ethernet task's address check, for programs without the Ethernet task:
// the network code there may use the unit's interface once it has an IPv4
// address.
#include "ethernet/t_ethernet.h"

#include "core/h_database.h"

#include "host/host_net.h"

#include <arpa/inet.h>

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
