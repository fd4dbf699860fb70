// What the data tasks hand to the unit link: the mail, the catalogue of data
// kinds it carries and the GPS records the NMEA task fills for the link.
// These records travel inside the process only (a copy of one part is the
// payload of a mail), so they are plain in-memory structures.
#pragma once

#include "core/message.h"
#include "core/types.h"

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

typedef enum : U32 { DATA_VALID = 1, DATA_INVALID = 2 } DATA_STATUS;

typedef struct {
    GENERIC_MESSAGE msg;
    GATEWAY_DATA_IDS datatype;
    U32 datasrc; // GPS_SOURCE_ID of the GPS kinds, else 0
    U16 completioncode;
    void* gwdata; // a block of the fixed-block allocator; the receiver frees it
} GATEWAY_DATA_MESSAGE;

typedef struct {
    F32 Latitude;
    F32 Longitude;
    U16 FixType;
    U16 NumberSatellites;
    F32 HDOP;
    F32 Altitude;
    F32 PositionError;
    F32 AgeDifferential;
    U16 ReferenceStation;
} GGA_GPS_DATA;

typedef struct {
    U16 SolutionMode;
    U16 SatelliteIds[12];
} GSA_GPS_DATA;

typedef struct {
    U32 SatelliteInfo[12];
} GSV_GPS_DATA;

typedef struct {
    U32 Time;
    F32 Latitude;
    F32 Longitude;
    F32 SpeedOvrGnd;  // knots
    F32 CourseOvrGnd; // degrees; 0.0001 when the sentence had no course
} RMC_GPS_DATA;

typedef struct {
    F32 MagSensorHeading;
    F32 MagneticDeviation;
    F32 MagneticVariation;
} HDG_GPS_DATA;

typedef struct {
    F32 TrueHeading;
} HDT_GPS_DATA;

typedef struct {
    F32 MagneticHeading;
} HDM_GPS_DATA;

typedef struct {
    F32 RateOfTurn;
    DATA_STATUS eStatus;
} ROT_GPS_DATA;

static_assert(sizeof(GGA_GPS_DATA) == 32);
static_assert(sizeof(GSA_GPS_DATA) == 26);
static_assert(sizeof(GSV_GPS_DATA) == 48);
static_assert(sizeof(RMC_GPS_DATA) == 20);
static_assert(sizeof(HDG_GPS_DATA) == 12);
static_assert(sizeof(HDT_GPS_DATA) == 4);
static_assert(sizeof(HDM_GPS_DATA) == 4);
static_assert(sizeof(ROT_GPS_DATA) == 8);

typedef struct {
    U32 Data_Source; // GPS_SOURCE_ID
    GGA_GPS_DATA GGA_Data;
    GSA_GPS_DATA GSA_Data;
    GSV_GPS_DATA GSV_Data;
    RMC_GPS_DATA RMC_Data;
    HDG_GPS_DATA HDG_Data;
    HDT_GPS_DATA HDT_Data;
    HDM_GPS_DATA HDM_Data;
    ROT_GPS_DATA ROT_Data;
} GATEWAY_GPS_DATA;
