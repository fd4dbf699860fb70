// The GPS records the NMEA task fills for the unit link; a copy of one part
// is the payload of a gateway data mail (unitlink/task/t_gateway.h). They travel
// inside the process only, so they are plain in-memory structures.
#pragma once

#include "core/runtime/types.h"
#include "unitlink/task/t_gateway.h"

typedef enum : U32 { DATA_VALID = 1, DATA_INVALID = 2 } DATA_STATUS;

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

// The accessory-bus unit id of the gateway.
constexpr U8 GATEWAY_ADDRESS = 3;

typedef enum : U32 {
    NAVLINK_CONNECT_UNDEFINED = 0,
    NAVLINK_CONNECT_FULL = 1,
    NAVLINK_CONNECT_RECEIVE = 2,
    NAVLINK_CONNECT_SEND = 3,
    NAVLINK_CONNECT_NONE = 4,
    NAVLINK_CONNECT_UNKNOWN = 5,
    NAVLINK_CONNECT_REJECTED = 6,
} NAVLINK_CONNECTION_MODE;

typedef enum : U32 {
    ALARM_CLEARED = 0,
    ALARM_ACTIVE = 1,
    ALARM_MANUALLY_CANCELLED = 2,
} ALARM_STATE;

// What this unit offers the linked unit as its position and satellites.
typedef struct {
    U32 Time;
    U16 FixType;
    U16 GpsMode;
    F32 Latitude;
    F32 Longitude;
    F32 HDOP;
    F32 EPE;
    F32 Altitude;
    F32 SpeedOvrGnd;
    F32 CourseOvrGnd;
    U16 NumberSatellites;
    F32 AgeDifferential;
    U16 ReferenceStation;
} GATEWAY_GPS_POSITION_DATA;

typedef struct {
    U16 SatelliteIds[12];
    U32 SatelliteInfo[12];
} GATEWAY_SATELLITE_DATA;

// Gateway registers as this unit uses them.
constexpr U16 GW_REG_ATTENTION = 4;
constexpr U16 GW_REG_RESET = 7;
constexpr U16 GW_RESET_VALUE = 0xA5;
constexpr U16 GW_REG_IDENTIFY = 32;
constexpr int GW_IDENTIFY_REGISTERS = 13;
constexpr U16 GW_REG_CLEAR_ALL = 47;
constexpr U16 GW_REG_CONNECTION_MODE = 64;
constexpr U16 GW_REG_HOST_STATUS = 65;
constexpr U16 GW_REG_DATA_REQUEST = 66;
constexpr U16 GW_REG_GPS_ATTENTION = 67;
constexpr U16 GW_REG_BP_ATTENTION = 68;
constexpr U16 GW_REG_DL_ATTENTION = 69;
constexpr U16 GW_REG_NAV_ATTENTION = 70;
constexpr U16 GW_REG_TEMP_ATTENTION = 71;
constexpr U16 GW_REG_DEPTH_ATTENTION = 72;
constexpr int GW_SECONDARY_REGISTERS = 8; // 65 to 72
constexpr U16 GW_REG_GPS = 816;
constexpr int GW_GPS_POSITION_REGISTERS = 22;  // 816 to 837
constexpr int GW_GPS_SATELLITE_REGISTERS = 46; // 816 to 861
constexpr U16 GW_REG_DEPTH = 800;
constexpr U16 GW_REG_TEMP = 880;
constexpr U16 GW_REG_AUX_TEMP = 896;

// The course register's word for "no course".
constexpr F32 GW_NO_COURSE = 0.0001f;

// Register values as the bus carries them: one 16-bit word each, a 32-bit
// value or float in two, the high half in the lower register.
void gw_put_u32(U16* pRegs, int nIndex, U32 u32Value);
void gw_put_float(U16* pRegs, int nIndex, F32 fValue);
U32 gw_get_u32(const U16* pRegs, int nIndex);
F32 gw_get_float(const U16* pRegs, int nIndex);

// The GPS block from register 816: the position (22 registers) and, with
// pSat, the 12 satellite words after it (46 in all).
void gw_pack_gps(const GATEWAY_GPS_POSITION_DATA* pPos, const GATEWAY_SATELLITE_DATA* pSat,
                 U16* pRegs);

// A GPS block read back.
typedef struct {
    U32 Time;
    U16 FixType;
    U16 GpsMode;
    F32 Latitude;
    F32 Longitude;
    F32 HDOP;
    F32 EPE;
    F32 Altitude;
    F32 SpeedOvrGnd;
    F32 CourseOvrGnd;
    BOOLEAN bCourseValid;
    U16 NumberSatellites;
    F32 AgeDifferential;
    U16 ReferenceStation;
    U32 SatelliteInfo[12];
} GW_GPS_READING;

// nRegisters is 22 or 46; satellite words only with 46.
void gw_unpack_gps(const U16* pRegs, int nRegisters, GW_GPS_READING* pOut);
// The course is valid unless it is the "no course" word (within a float
// step near it, compared in double precision).
BOOLEAN gw_course_valid(F32 fCourse);

// Whether an identification block read from the gateway (13 registers from
// 32) was written by a unit: every unit writes its model code there, and a
// gateway that has just started holds nothing of the linked unit. A block
// that names no model is no verdict on the linked unit's software.
BOOLEAN gw_identity_written(const U16* pRegs);
