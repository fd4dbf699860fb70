// The downrigger driver DOWNRIGGERTASK: the downrigger link unit (bus unit
// 4) with up to six downriggers and a probe, its firmware check, the tick
// that polls it and feeds it the sonar depth, the command sequences, the
// settings, and the user interface (menus, edit dialog, views, messages,
// probe info box). The unit link reads the records through the data
// interface at the end; every call there runs in the caller's thread.
//
// Depths are unsigned counts of quarter-feet unless a name says otherwise.
#pragma once

#include "core/runtime/types.h"
#include "graphics/graphics.h"
#include "ui/framework/t_info.h"
#include "ui/client/u_view.h"

constexpr int DL_MAX_DOWNRIGGERS = 6;
constexpr int DL_MAX_VTPS = 6;
constexpr int DL_MAX_LINKS = 3;
constexpr int DL_SETTINGS_PER_DOWNRIGGER = 13;
constexpr U8 DOWNRIGGER_ADDRESS = 4;
// The link unit's firmware this system carries; other versions get it.
constexpr U16 DL_SOFTWARE_VERSION = 3000;
constexpr U32 DL_CODE_SIZE = 19712;
constexpr U32 DL_CODE_SKIP = 4; // the image's first bytes are not sent

typedef enum : U32 {
    DL_MODE_OFF = 0,
    DL_MODE_MANUAL = 1,
    DL_MODE_CYCLE = 2,
    DL_MODE_BOTTOM_TRACK = 3,
} DL_MODE;

typedef enum : U32 {
    DL_SPEED_SLOW = 1,
    DL_SPEED_MEDSLOW = 2,
    DL_SPEED_MEDIUM = 3,
    DL_SPEED_MEDHIGH = 4,
    DL_SPEED_HIGH = 5,
} DL_SPEED;

// One downrigger; the settings part is mirrored in the settings database
// and in the link unit's configuration block.
typedef struct {
    U32 u32MaxDepth;
    U32 u32Mode;
    U32 u32UpperLimit;
    U32 u32LowerLimit;
    U32 u32CycleTimeSeconds;
    U32 u32PosIonCtrlVoltsX10;
    U32 u32SpeedUp;
    U32 u32SpeedDown;
    U32 u32ParkDepth;
    U32 u32Reel;
    U32 u32ManualDepth;
    U32 u32Offset;
    U32 u32Wave;
    U32 u32MaxBottom;
    U32 u32CurrentDepthFtX4;
    U32 u32PrevDepth;
    U32 s16CycleOffset;
    U8 u8LinkNo; // 0 none, 1..3 links A..C
    U8 u8TabNo;
    U32 u32ReportedMode;
    U8 bReadConfig;
    U8 bDownriggerActive;
    U8 bConfigChanged;
    U8 bModeChanged;
    U8 bParkPending;
    U8 bCommsPowerLoss;
    U8 bStopPending;
    U8 bSyncPending;
    U8 u8RemoteActivatePending;
    U8 bMoving;
    U8 bCycleToLower;
    U16 u16CycleTimerCount;
    U8 u8DrNo;
} DOWNRIGGER_CONTROL;

// A speed-and-temperature probe.
typedef struct {
    U16 u16Depth;          // tenths of a foot
    U16 u16Temp;           // hundredths of a degree Celsius
    U16 u16Speed;          // tenths of a km/h
    U16 u16Light;          // 0..99
    U16 u16BatteryVoltage; // tenths of a volt
} VTP_CONTROL;

typedef enum : U32 {
    VTP_UNKNOWN = 0,
    VTP_VELOTHERM = 1,
    VTP_LURESTRIDE = 2,
} VTP_TYPES;

typedef struct {
    U16 u16NumDRs;
    U16 u16NumVTPs;
    U32 u16Depth1, u16Mode1;
    U32 u16Depth2, u16Mode2;
    U32 u16Depth3, u16Mode3;
    U32 u16Depth4, u16Mode4;
    U32 u16Depth5, u16Mode5;
    U32 u16Depth6, u16Mode6;
} DR_OPERATIONAL_DATA;

typedef enum : U32 {
    ACCESSORY_FOUND = 1,
    ACCESSORY_NOT_FOUND = 2,
    ACCESSORY_PROGRAMMING = 3,
    ACCESSORY_READY = 4,
    ACCESSORY_FATAL_ERROR_REPROGRAMMING = 5,
    ACCESSORY_PROGRAMMING_SUCCESSFUL = 6,
    ACCESSORY_FATAL_ERROR_RESETING = 7,
    ACCESSORY_DEPTH_TOO_SHALLOW = 8,
    ACCESSORY_NO_DOWNRIGGERS_FOUND = 9,
} ACCESSORY_STATUS;

typedef enum : U16 {
    DL_CMD_NONE = 0,
    DL_CMD_STOP_ALL = 1,
    DL_CMD_PARK_ALL = 2,
    DL_CMD_PARK_1 = 3,
    DL_CMD_PARK_6 = 8,
    DL_CMD_ACTIVATE_ALL = 9,
    DL_CMD_ACTIVATE_1 = 10,
    DL_CMD_ACTIVATE_6 = 15,
    DL_CMD_CANCEL_ALARM = 16,
    DL_CMD_LAST_CMD = 17,
} DL_REMOTE_CMDS;

typedef enum : U32 {
    IN_LINK = 1,
    DISABLED = 2, // no such downrigger, or it belongs to another link
    NOT_IN_LINK = 3,
} DL_LINK_STATUS;

typedef struct {
    LANG_TEXT* pLinkName;
    DL_LINK_STATUS eLinkStatus[DL_MAX_DOWNRIGGERS];
} DL_LINK_CTRL;

// One step of a bus sequence.
typedef void TX_FUNCTION(U32 u32Parameter);

void T_DOWNRIGGER_vMain(void);

// Data interface (the unit link and the user interface).
// Record of downrigger u8NumDR (0-based); NULL unless below the count.
DOWNRIGGER_CONTROL* T_DOWNRIGGER_pGetDownriggerConfig(U8 u8NumDR);
void T_DOWNRIGGER_vLoadDownriggerOpData(DR_OPERATIONAL_DATA* pDrOpData);
// Probe record n for n < 6, else NULL.
VTP_CONTROL* T_DOWNRIGGER_pGetVTPData(U8 u8NumVTP);
// Marks every downrigger's record for the unit link.
void T_DOWNRIGGER_vSyncConfig2Peerweave(void);
// The link unit reached through the unit link is online (TRUE) or not.
void T_DOWNRIGGER_vGatewayUnitFound(BOOLEAN bOnOffLine);

// Menu actions (run in the menu task).
void T_DOWNRIGGER_vStopAllMenuCmd(void);
void T_DOWNRIGGER_vParkAllMenuCmd(void);
void T_DOWNRIGGER_vActivateAllMenuCmd(void);
void T_DOWNRIGGER_vEditDownriggerSetup(void);

// Layer draw functions (run in the view task).
void T_DOWNRIGGER_vDrawMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_DOWNRIGGER_vDrawDownriggerView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_DOWNRIGGER_vDrawSplitDownriggerView(BITMAP* pBitmap,
                                           WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_DOWNRIGGER_vDrawSplitChartView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_DOWNRIGGER_vDrawDownriggerInfoLayer(BITMAP* pBitmap,
                                           WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_DOWNRIGGER_vDrawEditDownrigger(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
// The first probe's info box, published under BST1: 156 x 94 with its
// lower left corner at *ppt.
void IBRF_vRenderFishInfoBox1(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION eUnused, U32 nLang);
