// The Ethernet task's address check, for programs without the Ethernet task:
// the network code there may use the unit's interface once it has an IPv4
// address.
#include "ethernet/t_ethernet.h"

#include "host/host_net.h"

BOOLEAN T_ETHERNET_bIsAddressReady(void) {
    uint32_t address = 0;
    return host_net_unit_address(&address) && address != 0 ? TRUE : FALSE;
}
