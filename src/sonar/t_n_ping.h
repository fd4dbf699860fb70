// What other tasks call of the ping task.
#pragma once

#include "core/datatypes.h"
#include "core/types.h"

// Marks whether the network sonar client of this unit lost its server.
void T_N_PING_vSetClientLost(BOOLEAN bLost);
// TRUE while other units take this unit's pings.
BOOLEAN T_N_PING_bActiveClients(void);
// Forgets the clients of the advanced 2D sonar stream.
void T_N_PING_vReset2DAdvClients(void);
// Bit n set for each sonar source n the unit pings itself.
U32 T_N_PING_u32GetSourcesSelectedByLocal(void);
// TRUE when a lower-range setting (metres) denotes the automatic range: in
// the unit below 1 (metres, fathoms) or below 2 (feet); FALSE for other units.
BOOLEAN T_N_PING_bAutoDepthRange(float fLowerDepthSetting, UNIT_TYPE DepthUnits);
