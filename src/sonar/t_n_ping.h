// What other tasks call of the ping task.
#pragma once

#include "core/types.h"

// Marks whether the network sonar client of this unit lost its server.
void T_N_PING_vSetClientLost(BOOLEAN bLost);
// TRUE while other units take this unit's pings.
BOOLEAN T_N_PING_bActiveClients(void);
// Forgets the clients of the advanced 2D sonar stream.
void T_N_PING_vReset2DAdvClients(void);
