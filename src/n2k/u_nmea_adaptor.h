// The NMEA 2000 adaptor: what passes between the NMEA 2000 data items and
// the NMEA 0183 side of the unit.
#pragma once

#include "core/runtime/datatypes.h"
#include "core/runtime/h_database.h"

// At most every 1.5 s fills a GSA and up to five GSV sentence texts (each
// beginning "NM", no '$', 100 characters each) from the NMEA 2000
// satellite table; FALSE when there is nothing new.
BOOLEAN U_NMEA_Adaptor_bFetchSatellites(char* pGSA, char* pGSV1, char* pGSV2, char* pGSV3,
                                        char* pGSV4, char* pGSV5);
// TRUE while the adaptor's NMEA 2000 GPS is the one in use.
BOOLEAN U_NMEA_Adaptor_bNMEA2kGPSSelected(void);
// bToNMEA2k: store the value for the NMEA 2000 views under the data item;
// otherwise mail it to the NMEA task as CMD_ID_NMEA2K_MESSAGE.
void U_NMEA_Adaptor_vDataAdapt(BOOLEAN bToNMEA2k, U32 TargetDI, FOURCHARID TargetFcid,
                               const DB_DATA_TYPE* pu32RawData, DATA_TYPE dtype,
                               const char* pCSourceInfo);

typedef enum : U32 { NMEA0183_GPS_DEVICE = 0 } NMEA0183_DEVICE_TYPE;
typedef enum : U32 { EXTERNAL_NMEA0183_DEVICE = 3 } DATASOURCE_DEVICE_TYPE;
// Start and stop feeding the NMEA 0183 GPS into the NMEA 2000 views.
void U_NMEA_Adaptor_vRegisterToNMEA2kView(NMEA0183_DEVICE_TYPE eDevice,
                                          DATASOURCE_DEVICE_TYPE eSource);
void U_NMEA_Adaptor_vUnregisterToNMEA2kView(NMEA0183_DEVICE_TYPE eDevice);
