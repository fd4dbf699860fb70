// GMSG message identifiers (service class x 65536 + offset), the service
// classes with their names and base ports.
#pragma once

#include "core/runtime/types.h"

typedef enum : U32 {
    SERVICE_CLASS_DEFAULT = 0,
    SERVICE_CLASS_SYSTEM = 1,
    SERVICE_CLASS_SERVICE = 2,
    SERVICE_CLASS_DATABASE = 3,
    SERVICE_CLASS_SERIAL = 4,
    SERVICE_CLASS_SONAR = 5,
    SERVICE_CLASS_XSONAR = 6,
    SERVICE_CLASS_NMEA = 7,
    SERVICE_CLASS_GPS = 8,
    SERVICE_CLASS_AIS = 9,
    SERVICE_CLASS_COMPASS = 10,
    SERVICE_CLASS_AUTOPILOT = 11,
    SERVICE_CLASS_CHART = 12,
    SERVICE_CLASS_NAV = 13,
    SERVICE_CLASS_TWR = 14,
    SERVICE_CLASS_RADAR = 15,
    SERVICE_CLASS_WEATHER = 16,
    SERVICE_CLASS_LOG = 17,
    SERVICE_CLASS_SOCKET_SERVER = 18,
    SERVICE_CLASS_VIDEO = 19,
    SERVICE_CLASS_PANE = 20,
    SERVICE_CLASS_TEST = 21,
    SERVICE_CLASS_VX_NMEA = 22,
    SERVICE_CLASS_VX_TEMP = 23,
    SERVICE_CLASS_VX_SONAR = 24,
    SERVICE_CLASS_VX_ALARM = 25,
    SERVICE_CLASS_VX_NAV = 26,
    SERVICE_CLASS_VX_MULTICAST = 27,
    SERVICE_CLASS_QUILLON = 28,
    SERVICE_CLASS_COUNT = 29,
} SERVICE_CLASS_TYPE;

// A service listens on its class's base port (or the following ones).
typedef enum : U32 {
    SERVICE_PORT_DEFAULT_BASE = 49152,
    SERVICE_PORT_SYSTEM_BASE = 49216,
    SERVICE_PORT_SERVICE_BASE = 49280,
    SERVICE_PORT_DATABASE_BASE = 49344,
    SERVICE_PORT_SERIAL_BASE = 49408,
    SERVICE_PORT_SONAR_BASE = 49472,
    SERVICE_PORT_XSONAR_BASE = 49536,
    SERVICE_PORT_NMEA_BASE = 49600,
    SERVICE_PORT_GPS_BASE = 49664,
    SERVICE_PORT_AIS_BASE = 49728,
    SERVICE_PORT_COMPASS_BASE = 49792,
    SERVICE_PORT_AUTOPILOT_BASE = 49856,
    SERVICE_PORT_CHART_BASE = 49920,
    SERVICE_PORT_NAV_BASE = 49984,
    SERVICE_PORT_TWR_BASE = 50048,
    SERVICE_PORT_RADAR_BASE = 50112,
    SERVICE_PORT_WEATHER_BASE = 50176,
    SERVICE_PORT_LOG_BASE = 50240,
    SERVICE_PORT_SOCKET_SERVER_BASE = 50304,
    SERVICE_PORT_VIDEO_BASE = 50368,
    SERVICE_PORT_PANE_BASE = 50432,
    SERVICE_PORT_TEST_BASE = 50496,
    SERVICE_PORT_VX_NMEA_BASE = 50560,
    SERVICE_PORT_VX_TEMP_BASE = 50624,
    SERVICE_PORT_VX_SONAR_BASE = 50688,
    SERVICE_PORT_VX_ALARM_BASE = 50752,
    SERVICE_PORT_VX_NAV_BASE = 50816,
    SERVICE_PORT_VX_MULTICAST_BASE = 50880,
    SERVICE_PORT_QUILLON_BASE = 50944,
} SERVICE_PORT_TYPE;

inline constexpr const char* s_cServiceClass[SERVICE_CLASS_COUNT] = {
    "Default", "System",  "Service",      "Database",  "Serial",  "Sonar", "Xsonar", "Nmea",
    "Gps",     "Ais",     "Compass",      "Autopilot", "Chart",   "Nav",   "Twr",    "Radar",
    "Weather", "Log",     "Socketserver", "Video",     "Pane",    "Test",  "VXNmea", "VXTemp",
    "VXSonar", "VXAlarm", "VXNav",        "VXMCast",   "Quillon",
};

// Identifier = class x 65536 + offset. Identifier 0 ends a handler table.
// Each service owns the identifiers of its class; the layer's own are here.
typedef U32 GMSG_ID_TYPE;

constexpr GMSG_ID_TYPE GMSG_ID(SERVICE_CLASS_TYPE eClass, U32 u32Offset) {
    return static_cast<U32>(eClass) * 65536u + u32Offset;
}

// The default class.
constexpr GMSG_ID_TYPE GMSG_ID_DEFAULT_UNKNOWN = 0;
constexpr GMSG_ID_TYPE GMSG_ID_STATUS = 1;
constexpr GMSG_ID_TYPE GMSG_ID_TEST = 2;
constexpr GMSG_ID_TYPE GMSG_ID_TIMER = 3;
constexpr GMSG_ID_TYPE GMSG_ID_TIMER2 = 4;
constexpr GMSG_ID_TYPE GMSG_ID_NOTIFY = 5;
constexpr GMSG_ID_TYPE GMSG_ID_DEFAULT_LAST = 6;
constexpr GMSG_ID_TYPE GMSG_ID_DEFAULT_COUNT = 6;

// The database class.
constexpr GMSG_ID_TYPE GMSG_ID_DATABASE_UNKNOWN = 0x30000;
constexpr GMSG_ID_TYPE GMSG_ID_DATABASE_FETCH = 0x30001;
constexpr GMSG_ID_TYPE GMSG_ID_DATABASE_REGISTER = 0x30002;
constexpr GMSG_ID_TYPE GMSG_ID_DATABASE_UNREGISTER = 0x30003;
constexpr GMSG_ID_TYPE GMSG_ID_DATABASE_UPDATE = 0x30004;
constexpr GMSG_ID_TYPE GMSG_ID_DATABASE_NEW_DATA = 0x30005;
constexpr GMSG_ID_TYPE GMSG_ID_DATABASE_LAST = 0x30006;
constexpr GMSG_ID_TYPE GMSG_ID_DATABASE_COUNT = 6;

// Label of every datagram read from a UDP mailbox.
constexpr GMSG_ID_TYPE GMSG_ID_RADAR_RECEIVE_DATA = 0xF0001;
// A radar setting between the radar master and its clients, and a client's
// registration at the master.
constexpr GMSG_ID_TYPE GMSG_ID_RADAR_SETTING_CHANGE = 0xF0042;
constexpr GMSG_ID_TYPE GMSG_ID_RADAR_REQUEST_DATA = 0xF0043;
