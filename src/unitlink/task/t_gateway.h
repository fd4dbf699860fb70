// The mail that carries data to and from the unit link task (mailbox
// M_GATEWAY), and the catalogue of what it carries. The sender allocates
// the mail and the payload block; the receiver frees both.
#pragma once

#include "core/runtime/message.h"
#include "core/runtime/types.h"

#include <cstddef>

typedef enum : U32 {
    GW_NO_DATA = 0,
    GW_GGA_Data = 1,
    GW_GSA_Data = 2,
    GW_GSV_Data = 3,
    GW_RMC_Data = 4,
    GW_BP_Unit_OnOffLine = 5,
    GW_BP_Configuration = 6,
    GW_BP_Clear_History = 7,
    GW_BP_SelfTest_Data = 8,
    GW_BP_Sample_Data = 9,
    GW_BP_Trend_Data = 10,
    GW_DL_Unit_OnOffLine = 11,
    GW_DL_SyncConfig = 12,
    GW_DL_Unit1Config = 13,
    GW_DL_Unit2Config = 14,
    GW_DL_Unit3Config = 15,
    GW_DL_Unit4Config = 16,
    GW_DL_Unit5Config = 17,
    GW_DL_Unit6Config = 18,
    GW_DL_Command = 19,
    GW_DL_OpData = 20,
    GW_DL_Velotherm = 21,
    GW_GN_NavData_Attn = 22,
    GW_GN_StorageStatus_Attn = 23,
    GW_TP_Sensor_OnOffLine = 24,
    GW_TP_Aux_Sensor_OnOffLine = 25,
    GW_TP_Cancel_Temp_Alarm = 26,
    GW_TP_Cancel_Aux_Temp_Alarm = 27,
    GW_TP_Cancel_Remote_Temp_Alarm = 28,
    GW_TP_Cancel_Remote_Aux_Temp_Alarm = 29,
    GW_DP_Sensor_OnOffLine = 30,
    GW_DP_Cancel_Depth_Alarm = 31,
    GW_DP_Cancel_Remote_Depth_Alarm = 32,
    GW_ND_NavData_Command = 33,
    GW_ND_Storage_Update = 34,
    GW_ND_Storage_Request = 35,
    GW_WP_Add_Waypoint = 36,
    GW_WP_Edit_Waypoint = 37,
    GW_WP_Delete_Waypoint = 38,
    GW_WP_Target_Waypoint = 39,
    GW_WP_Grid_Waypoint = 40,
    GW_WP_Add_Waypoint2_Current = 41,
    GW_WP_MOB_Waypoint = 42,
    GW_RT_Add_Route = 43,
    GW_RT_Modify_Route = 44,
    GW_RT_Edit_Route = 45,
    GW_RT_Delete_Route = 46,
    GW_RT_Travel_Route = 47,
    GW_RT_Delete_Trackplotter_Route = 48,
    GW_ND_NavDataDelete_Command = 49,
    GW_ND_Erase_Peerweave = 50,
    GW_ND_Local_SyncStatus = 51,
    GW_ND_Remote_SyncStatus = 52,
    GW_HDG_Data = 53,
    GW_HDT_Data = 54,
    GW_HDM_Data = 55,
    GW_ROT_Data = 56,
    GW_LAST_DATAID = 57,
} GATEWAY_DATA_IDS;

typedef struct {
    GENERIC_MESSAGE msg; // Cmd = CMD_ID_GATEWAY_DATA
    GATEWAY_DATA_IDS datatype;
    // The position source (a GPS_SOURCE_ID of the NMEA task) of the GPS
    // kinds (1 to 4 and 53 to 56); 0 for every other kind, and the readers
    // ignore it there.
    U32 datasrc;
    U16 completioncode;
    void* gwdata; // the payload block, or null
} GATEWAY_DATA_MESSAGE;

// The gateway link task GATEWAYTASK: the unit's side of the gateway
// accessory (bus unit 3) that joins it to a second unit. Its entry is
// T_GATEWAY_vMain (core/runtime/lsvc.h).

// Writes the task's persisted items: with TRUE (factory reset) the
// user's choices and, unless a gateway is in use or the store demo runs,
// the found flag and counters; with FALSE only the defaults of the latter.
void T_GATEWAY_vSetDefaultSettings(BOOLEAN bForceFactoryDefaults);
