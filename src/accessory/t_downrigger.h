// What the unit link asks of the downrigger driver (task DOWNRIGGERTASK).
// Every call runs in the caller's thread.
#pragma once

#include "core/types.h"

// The settings of one downrigger.
typedef struct {
    U32 u32Mode;
    U32 u32SpeedUp;
    U32 u32SpeedDown;
    U32 u32CycleTimeSeconds;
    U32 u32Wave;
    U32 u32PosIonCtrlVoltsX10;
    U32 u32Reel;
    U32 u32ParkDepth;
    U32 u32Offset;
    U32 u32MaxDepth;
    U32 u32UpperLimit;
    U32 u32LowerLimit;
    U32 u32ManualDepth;
    U32 u32MaxBottom;
    U8 u8LinkNo;
    U8 u8TabNo;
    BOOLEAN bDownriggerActive;
    BOOLEAN bCommsPowerLoss;
    BOOLEAN bSyncPending; // to be sent to the linked unit
} DOWNRIGGER_CONTROL;

typedef struct {
    U16 u16NumDRs;
    U16 u16NumVTPs;
    U32 u16Mode1, u16Depth1;
    U32 u16Mode2, u16Depth2;
    U32 u16Mode3, u16Depth3;
    U32 u16Mode4, u16Depth4;
    U32 u16Mode5, u16Depth5;
    U32 u16Mode6, u16Depth6;
} DR_OPERATIONAL_DATA;

// A speed-and-temperature probe.
typedef struct {
    U16 u16Depth;
    U16 u16Temp;
    U16 u16Speed;
    U16 u16Light;
    U16 u16BatteryVoltage;
} VTP_CONTROL;

// The downrigger link reached through the unit link is online (TRUE) or not.
void T_DOWNRIGGER_vGatewayUnitFound(BOOLEAN bOnline);
// Marks every downrigger's settings for sending.
void T_DOWNRIGGER_vSyncConfig2Peerweave(void);
// The settings of downrigger nIndex (0 to 5); NULL past the last one found.
DOWNRIGGER_CONTROL* T_DOWNRIGGER_pGetDownriggerConfig(int nIndex);
void T_DOWNRIGGER_vLoadDownriggerOpData(DR_OPERATIONAL_DATA* pData);
// Probe nIndex's data; NULL when there is none.
VTP_CONTROL* T_DOWNRIGGER_pGetVTPData(int nIndex);
