// The NMEA task NMEATASK: every NMEA 0183 position, heading and AIS source
// of the unit (the serial ports, a serving unit on the network, the linked
// unit, the NMEA 2000 GPS), framed and parsed into the settings database
// with the priority of the source, so that the strongest source heard in the
// last 4 s wins.
//
// Everything here runs in the NMEA task's thread unless stated; the status
// getters may be called from any task (they read single words).
#pragma once

#include "core/runtime/datatypes.h"
#include "core/runtime/h_database.h"
#include "core/runtime/message.h"
#include "core/runtime/types.h"
#include "nmea/framing/nmea_framing.h"
#include "nav/maths/nv_navig.h"
#include "unitlink/regs/gateway_registers.h"

typedef enum : S32 {
    PORT_INDEX_INVALID = -1,
    PORT_INDEX_NETWORK_GPS = 0,
    PORT_INDEX_GATEWAY_GPS = 1,
    PORT_INDEX_EXTERNAL_GPS = 2,
    PORT_INDEX_INTERNAL_GPS = 3,
    PORT_INDEX_REMOTE_EXTERNAL_GPS = 4,
    PORT_INDEX_REMOTE_INTERNAL_GPS = 5,
    PORT_INDEX_EXTERNAL_AIS = 6,
    PORT_INDEX_EXTERNAL_AIS2 = 7,
    PORT_INDEX_NMEA2K_GPS = 8,
    PORT_INDEX_MAX = 9,
} PORT_INDEX;

typedef enum : U32 {
    ID_NETWORK_GPS = 4,
    ID_GATEWAY_ATTACHED_GPS = 5,
    ID_EXTERNAL_GPS = 6,
    ID_INTERNAL_GPS = 7,
    ID_REMOTE_EXTERNAL_GPS = 8,
    ID_REMOTE_INTERNAL_GPS = 9,
    ID_NMEA2K_GPS = 10,
    ID_EXTERNAL_AIS = 11,
    ID_EXTERNAL_AIS2 = 12,
    ID_AUTO_SELECT = 13,
} GPS_SOURCE_ID;

typedef enum : U32 {
    NMEA_STATE_OFFLINE = 0,
    NMEA_STATE_SCAN = 1,
    NMEA_STATE_DETECT = 2,
    NMEA_STATE_IDENT = 3,
    NMEA_STATE_INIT = 4,
    NMEA_STATE_RESET = 5,
    NMEA_STATE_BAUDRATE = 6,
    NMEA_STATE_NAVMAN_SBAS_1 = 7,
    NMEA_STATE_NAVMAN_SBAS_2 = 8,
    NMEA_STATE_NAVMAN_SBAS_3 = 9,
    NMEA_STATE_ONLINE = 10,
} NMEA_STATE;

typedef enum : U32 {
    GPS_TYPE_DISCONNECTED = 0,
    GPS_TYPE_LEGACY = 1,
    GPS_TYPE_UBLOX = 2,
    GPS_TYPE_NAVMAN = 3,
    GPS_TYPE_TESEOII = 4,
    GPS_TYPE_COMPASS = 5,
} GPS_TYPE;

typedef enum : U32 {
    NMEA_PORT_TYPE_SERIAL = 0,
    NMEA_PORT_TYPE_NETWORK = 1,
    NMEA_PORT_TYPE_GATEWAY = 2,
    NMEA_PORT_TYPE_NMEA2K = 3,
} NMEA_PORT_TYPE;

typedef enum : U32 {
    NMEA_SENTENCE_RATE_UNKNOWN = 0,
    NMEA_SENTENCE_RATE_DIAG = 1,
    NMEA_SENTENCE_RATE_TEST = 2,
    NMEA_SENTENCE_RATE_CHART = 3,
} NMEA_SENTENCE_RATE;

typedef enum : U32 {
    NMEA_RESET_NONE = 0,
    NMEA_RESET_COLD = 1,
    NMEA_RESET_HOT = 2,
    NMEA_RESET_FACTORY = 3,
} NMEA_RESET;

typedef enum : U32 {
    GPS_FIXTYPE_UNKNOWN = 0,
    GPS_FIXTYPE_NONE = 1,
    GPS_FIXTYPE_2D = 2,
    GPS_FIXTYPE_3D = 3,
    GPS_FIXTYPE_ENHANCED = 4,
    GPS_FIXTYPE_FIX = 5,
} GPSFixType;

// NMEA_RECEIVE_STATE and RX_PARSE_INFO, the framing state of a serial
// source, come with the framing (nmea/framing/nmea_framing.h).

typedef struct {
    U8 u8Port;
    U8 u8BaudRateIndex;
    U8 u8BaudShiftCounter;
    int nBaudRate;
    int nNewBaudRate;
    QUEUE RxDataQueue;
    QUEUE TxDataQueue;
} NMEA_SERIAL_INFO;

// One position, heading or AIS source.
typedef struct {
    NMEA_STATE eState;
    GPS_TYPE eGPSType;
    NMEA_PORT_TYPE ePortType;
    NMEA_SENTENCE_RATE eSentenceRate;
    GPS_SOURCE_ID eSourceID;
    ITEM_PRIORITY GPSWritePriority;
    BOOLEAN bDataReceived;
    BOOLEAN bSentenceReceived;
    BOOLEAN bBinaryMsgReceived;
    BOOLEAN bConfiguredNavmanSBAS;
    BOOLEAN bChannelIsAIS;
    BOOLEAN bCalculateCOG;
    BOOLEAN bReceivedVELNED;
    F32 fLastCOG;
    FOURCHARID fcidGPSStatus;
    int nDataTimeout;  // 500 ms ticks since data last arrived
    int nStateTimeout; // ticks in the current state
    int nWarmStarts;
    U32 u32PFI;
    F32 fPositionError; // metres
    int* pnSatsInUse;   // twelve satellite numbers of the last GSA, NULL before
    NMEA_SERIAL_INFO* pSerialInfo;
    RX_PARSE_INFO* pRxParseInfo;
    GATEWAY_GPS_DATA* pGatewayGPSData;
    double RMC_Lat;
    double RMC_Lon;
    double RMC_pre_Lat;
    double RMC_pre_Lon;
} NMEA_PORT_INFO;

// Mails of the task.
typedef struct {
    GENERIC_MESSAGE Header;
    GPS_SOURCE_ID eSourceID;
} GPS_DETECT_MSG;

typedef struct {
    GENERIC_MESSAGE Header;
    S32 eView; // LAYER_ID
} GPS_RATE_MSG;

typedef struct {
    GENERIC_MESSAGE Header;
    GPS_SOURCE_ID eSourceID;
    NMEA_RESET eNMEAReset;
} GPS_RESET_MSG;

typedef struct {
    GENERIC_MESSAGE Header;
    S32 s32CompassCmd;
} COMPASS_MSG;

typedef struct {
    GENERIC_MESSAGE Header;
    char* cpMessage; // a copy in a block of the fixed-block allocator; the task frees it
} NMEA_NETWORK_MESSAGE;

typedef struct {
    GENERIC_MESSAGE Header;
    FOURCHARID fcid;
    DB_DATA_TYPE dbdata;
    DATA_TYPE dtype;
} NMEA2K_MESSAGE;

// Mails exchanged with the wireless remote task (mailbox M_BT_REMOTE): the
// dongle on the GPS port speaks for the remote.
typedef enum : U32 {
    BLUETOOTH_TYPE_NONE = 0,
    BLUETOOTH_TYPE_BUTTON = 1,
    BLUETOOTH_TYPE_STATUS = 2,
    BLUETOOTH_TYPE_ACK = 3,
    BLUETOOTH_TYPE_HEARTBEAT = 4,
    BLUETOOTH_TYPE_HELLO = 5,
    BLUETOOTH_TYPE_SET_MODE = 6,
    BLUETOOTH_TYPE_BAUDRATE = 7,
    BLUETOOTH_TYPE_POLLINGRATE = 8,
    BLUETOOTH_TYPE_CHECKSUM = 9,
} REMOTE_MSG_TYPE;

typedef enum : S32 {
    REMOTE_KEY_NONE = -2,
    REMOTE_KEY_WAITING_FOR_RELEASE = -1,
    REMOTE_KEY_MARK = 0,
    REMOTE_KEY_MINUS = 1,
    REMOTE_KEY_PLUS = 2,
    REMOTE_KEY_MENU = 3,
    REMOTE_KEY_DATA_BOX = 4,
    REMOTE_KEY_VIEW1 = 5,
    REMOTE_KEY_VIEW2 = 6,
    REMOTE_KEY_COUNT = 7,
} REMOTE_KEY;

typedef enum : U32 {
    REMOTE_KEY_RELEASE = 0,
    REMOTE_KEY_PRESS = 1,
} REMOTE_KEY_STATE;

typedef enum : U32 {
    REMOTE_STATUS_TYPE_NONE = 0,
    REMOTE_STATUS_TYPE_OP_MODE = 1,
    REMOTE_STATUS_TYPE_BATTERY = 2,
    REMOTE_STATUS_TYPE_ID_PAIRED = 3,
    REMOTE_STATUS_TYPE_DONGLE_VERSION = 4,
    REMOTE_STATUS_TYPE_REMOTE_VERSION = 5,
    REMOTE_STATUS_TYPE_DONGLE_SERIAL = 6,
    REMOTE_STATUS_TYPE_REMOTE_SERIAL = 7,
} REMOTE_STATUS_TYPE;

typedef struct {
    GENERIC_MESSAGE Header;
    REMOTE_MSG_TYPE eMsgtype;
    REMOTE_KEY eRemoteKey;
    REMOTE_KEY_STATE eRemoteKeyState;
    U32 u32Timestamp; // milliseconds of the free-running timer
} MSG_BLUETOOTH_REMOTE_BUTTON;

typedef struct {
    GENERIC_MESSAGE Header;
    REMOTE_MSG_TYPE eMsgtype;
    REMOTE_STATUS_TYPE eStatusType;
    U8 au8Status[8]; // the characters as received
} MSG_BLUETOOTH_REMOTE_STATUS;

typedef struct {
    GENERIC_MESSAGE Header;
    REMOTE_MSG_TYPE eMsgtype;
    U8 u8Value;
} MSG_BLUETOOTH_REMOTE_GENERIC;

// The heading compass: commands by mail to the NMEA task.
typedef enum : S32 {
    COMPASS_TEST_MODE = 1,
    COMPASS_NORMAL_MODE = 2,
    COMPASS_DIAG_MODE = 3,
    COMPASS_ALL_MSG_MODE = 4,
} COMPASS_MODE;

typedef enum : S32 {
    TEST_SEND_VERSION = 1,
    TEST_RUN_ZERO_TILT_CAL = 2,
    TEST_RUN_HARD_IRON_CAL = 3,
    TEST_STOP_HARD_IRON_CAL = 4,
    TEST_SEND_CAL_DATA = 5,
} COMPASS_TEST;

typedef enum : S32 {
    COMPASS_BAUD_4800 = 4800,
    COMPASS_BAUD_9600 = 9600,
    COMPASS_BAUD_38400 = 38400,
} COMPASS_BAUD;

typedef enum : S32 {
    HDG_MSG = 1,
    PNR_MSG = 2,
} COMPASS_MSG_TYPE;

// Client calls of the compass, from any task: a mail, no wait. A rate is
// in Hz, 1 to 10; other values are ignored by the task.
void T_NMEA_vRunCompassTest(COMPASS_TEST eTest);
void T_NMEA_vSetCompassMsgRate(COMPASS_MSG_TYPE eMsg, S32 rateInHz);
void T_NMEA_vSetCompassBaudRate(COMPASS_BAUD baud);
void T_NMEA_vSetCompassMode(COMPASS_MODE eMode);
// Menu actions, run by the menu task: hard-iron calibration on and off.
void T_NMEA_vCompassCalibrationStart(void);
void T_NMEA_vCompassCalibrationStop(void);

// The task.
void T_NMEA_vMain(void);
// The data-item broadcasts stand above the NMEA task: they hand in at
// start-up the call that gives the NMEA 2000 network's position (degrees).
// Until they do, the network gives the NMEA output no position.
struct NMEA_NETWORK_CALLS {
    BOOLEAN (*pfFetchPosition)(F32* pfLat, F32* pfLon);
};
// Held, not copied: *pCalls lives as long as the program.
void T_NMEA_vSetNetworkCalls(const NMEA_NETWORK_CALLS* pCalls);
// Creates or resets the source's slot from its row of the start-up table;
// NULL for a source without a row.
NMEA_PORT_INFO* T_NMEA_pInitPortInfo(GPS_SOURCE_ID eSourceID);
// The task's settings; forced (P_NORMAL) overwrites what the user chose.
void T_NMEA_vSetDefaultSettings(BOOLEAN bForceFactoryDefaults);
// One 500 ms tick; may remove a semaphore from the task's wait list.
void T_NMEA_vHandleTimer(SEMA* wait_list);

// Status getters, callable from any task.
U32 T_NMEA_u32GetInternalIPFI(void);
U32 T_NMEA_u32GetExternalIPFI(void);
U32 T_NMEA_u32GetGPSType(BOOLEAN ext_flag);
U32 T_NMEA_u32GetExternalDataTimeout(void);

// Receive framing: drains the source's receive queue.
void T_NMEA_vHandleReceive(BOOLEAN bIgnoreInput, NMEA_PORT_INFO* pNMEAPortInfo);

// Client calls of the GPS set-up, from any task: each sends a mail to the
// NMEA task and does not wait. eView is a LAYER_ID, UNKNOWN_VIEW (-3) for
// the current view.
void T_NMEA_vGPSDetectedByID(GPS_SOURCE_ID eSourceID);
void T_NMEA_vConfigureGPS(S32 eView);
void T_NMEA_vResetGPS(NMEA_RESET eNMEAReset, GPS_SOURCE_ID eSourceID);

// What an NMEA 2000 GPS whose position has come has not sent yet, while
// its position is held back until everything has: 0x1 its date and time,
// 0x100 its heading, 0x1000 its speed; 0 before any position (any task).
U32 nmea2k_gps_lacks(void);

// A recognised fix or satellite sentence (or valid binary frame) arrived.
void T_NMEA_vGPSDetected(NMEA_PORT_INFO* pNMEAPortInfo);
