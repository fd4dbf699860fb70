// The unit's Ethernet identity.
#pragma once

#include "core/types.h"

// TRUE when the unit's interface ("eth0", else "eth0:avahi") runs and has an
// IPv4 address. Takes no lock; callable from any task. The GMSG task asks
// before every send, the network tasks poll it before opening sockets.
BOOLEAN T_ETHERNET_bIsAddressReady(void);
