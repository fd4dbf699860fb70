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

// Points the sonar of that kind (0 2D, 1 KV, 2 FV, 3 360) at this unit's
// transducer; FALSE when the transducer does not support the kind.
BOOLEAN T_N_PING_vSwitchToLocalSonar(U16 u16SonarKind);
// Points the sonar of that kind at another unit's stream (id: bits 0 to 23).
void T_N_PING_vSwitchToNetworkSonar(U16 u16SonarKind, U32 u32Transducer, U32 u32UnitId);
// Bit n set for each sonar source n the unit pings itself.
U32 T_N_PING_u32GetSourcesSelectedByLocal(void);
// TRUE when a lower-range setting (metres) denotes the automatic range: in
// the unit below 1 (metres, fathoms) or below 2 (feet); FALSE for other units.
BOOLEAN T_N_PING_bAutoDepthRange(float fLowerDepthSetting, UNIT_TYPE DepthUnits);
