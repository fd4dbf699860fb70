// The GPS records the NMEA task fills for the unit link; a copy of one part
// is the payload of a gateway data mail (unitlink/t_gateway.h). They travel
// inside the process only, so they are plain in-memory structures.
#pragma once

#include "core/types.h"
#include "unitlink/t_gateway.h"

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
