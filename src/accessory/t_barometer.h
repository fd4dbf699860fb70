// What the unit link asks of the barometer driver (task BAROMETERTASK).
// Every call runs in the caller's thread.
#pragma once

#include "core/types.h"

// The barometer reached through the unit link is online (TRUE) or offline.
void T_BAROMETER_vGatewayUnitFound(BOOLEAN bOnline);
// Post the barometer's settings (kind GW_BP_Configuration) or its trend
// (GW_BP_Trend_Data) to the gateway link task; nothing without a barometer
// of this unit's own.
void T_BAROMETER_vSyncConfig2Peerweave(void);
void T_BAROMETER_vSyncTrend2Peerweave(void);
void T_BAROMETER_vClearHistory(void);
// The self-test byte: a low battery raises its alarm when SBVA is on.
void T_BAROMETER_vCheckBarometerAlarms(U8 u8SelfTest);
// Register values into the pressure history: values 1 to 25, or 0 to 25.
void T_BAROMETER_vLoadTrendData(const U16* pu16Registers);
void T_BAROMETER_vLoadSampleData(const U16* pu16Registers);
void T_BAROMETER_vLoadCurrentTrend(void);
void T_BAROMETER_vTrendNextSample(void);
void T_BAROMETER_vUpdateDatabase(void);
