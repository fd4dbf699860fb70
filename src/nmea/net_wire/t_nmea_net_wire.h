// What units say to each other to share GPS (GMSG port 50560): the
// messages and their payloads, bytes in, records out. Read alone, so they
// are tested and fuzzed without the NMEA task.
#pragma once

#include "core/runtime/gmsg.h"

constexpr GMSG_ID_TYPE GMSG_ID_NMEA_REQUEST_DATA = GMSG_ID(SERVICE_CLASS_VX_NMEA, 1);
constexpr GMSG_ID_TYPE GMSG_ID_NMEA_SEND_DIAG_GPS_DATA = GMSG_ID(SERVICE_CLASS_VX_NMEA, 2);
constexpr GMSG_ID_TYPE GMSG_ID_NMEA_SEND_CHART_GPS_DATA = GMSG_ID(SERVICE_CLASS_VX_NMEA, 3);
constexpr GMSG_ID_TYPE GMSG_ID_NMEA_RECEIVE_DATA = GMSG_ID(SERVICE_CLASS_VX_NMEA, 4);

// A client's subscription (registerFlag non-zero) or its end, for a source.
typedef struct {
    U32 registerFlag;
    U32 source;
} NMEA_REQUEST_DATA_TYPE;
extern const G_DATA_TYPE DT_NMEA_REQUEST_DATA;
// One sentence, a string (the received one ends within its payload).
extern const G_DATA_TYPE DT_DATASTR;
