// The unit's address checks and its data mode, asked by every networked
// library (the message layer, sonar, NMEA, navigation, the user interface)
// before it opens a socket. They touch only the interface, the data mode and
// the settings database, so they sit in the core, below all their callers.
#pragma once

#include "core/runtime/types.h"
#include "sonar/client/s_transducer.h" // NET_SOURCE_TYPE

typedef enum : U32 { e_SystemStandaloneMode = 0, e_SystemNetworkMode = 1 } E_SYSTEM_DATA_MODE;

// "eth0" (else its link-local alias "eth0:avahi") runs and has an IPv4
// address. Publishes the answer in IERD; TRUE also switches the data mode
// to network (a FALSE never switches it back). Any thread.
BOOLEAN T_ETHERNET_bIsAddressReady(void);
void T_ETHERNET_vCheckSystemDataMode(void);
BOOLEAN T_ETHERNET_bIsSystemInStandaloneMode(void);
// The unit's address as dotted text (callers give at least 16 bytes);
// FALSE, and an empty text, when there is none.
BOOLEAN T_ETHERNET_vGetIPAddress(char* pcIPAddress);
// The group 239.X.c.d of this unit's stream of that kind, in network byte
// order (0 when the unit has no address).
void T_ETHERNET_vGetMulticastIpAddress(NET_SOURCE_TYPE eSource, U32* pu32MulticastIPAddress);
BOOLEAN T_ETHERNET_bIsDynamic(void);
