// The Ethernet task is not built yet. The network tasks still need to know
// when the unit's interface can carry their sockets: it can once it has an
// IPv4 address.
#include "ethernet/t_ethernet.h"

#include "host/host_net.h"

BOOLEAN T_ETHERNET_bIsAddressReady(void) {
    uint32_t address = 0;
    return host_net_unit_address(&address) && address != 0 ? TRUE : FALSE;
}
