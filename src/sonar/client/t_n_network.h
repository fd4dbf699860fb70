// What the sonar asks of the Ethernet task and its discovery client, which
// stand above it: the Ethernet task hands its calls in at start-up. Until it
// does, no network source is announced, the local ping mask stays as it is,
// and the directory knows no unit's transducer or stream group.
#pragma once

#include "core/runtime/types.h"

struct SONAR_NETWORK_CALLS {
    // A source of this unit (u32Mac 0xFFFFFFFF) or of a network unit is there.
    void (*pfNetsourceConnected)(U32 u32fcid, U32 u32Mac);
    // The saved choice of sonar sources into the local ping mask.
    void (*pfRestoreSavedSonarSource)(U32* pu32ELPM);
    // The transducer the directory gives the server at this address.
    U32 (*pfGetTransducerFromServerIP)(U32 u32ServerIP, U32 u32ServerPort, U32 u32MapIndex);
    // The stream group the unit with this MAC announces for the service
    // (17 bytes); FALSE, with an empty group, when none does.
    BOOLEAN (*pfGetMulticastAddressFromMAC)(const char* pcService, U32 u32Mac, char* pcGroup17);
};

// Held, not copied: *pCalls lives as long as the program.
void T_N_PING_vSetNetworkCalls(const SONAR_NETWORK_CALLS* pCalls);
// The calls handed in, or the answers of a unit alone.
const SONAR_NETWORK_CALLS& sonar_network(void);
