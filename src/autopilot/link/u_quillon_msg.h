// The autopilot link's vocabulary: message identifiers, the request token,
// every record in memory with its payload descriptor, and the command codes
// the link itself sends. The wire form is that of the standard serializer
// (little-endian, a record is its U32 version word and its members packed),
// except the command and the recorded path, which travel inside the
// encrypted envelope of u_qlcrypt.
//
// Descriptors are constants and keep no state; any thread may encode or
// decode with them. Decoding a received payload never reads beyond it and
// refuses (negative result, no record) a wrong version word, a short
// payload or an array count beyond the bytes received.
#pragma once

#include "autopilot/client/u_quillonmsgs.h"
#include "autopilot/link/u_unicode.h"
#include "core/runtime/datatype.h"
#include "core/runtime/gmsg_id.h"

// Identifiers: class 0x1C, offsets 0x00 to 0x68 in one run (retired ones keep
// their places), and two of their own.
enum : GMSG_ID_TYPE {
    GMSG_ID_QUILLON_UNKNOWN = 0x1C0000,
    GMSG_ID_QUILLON_REGISTER = 0x1C0001,
    GMSG_ID_QUILLON_REGISTER_ACK = 0x1C0002,
    depr_ID_QUILLON_STORE_LORPATH = 0x1C0003,
    depr_ID_QUILLON_STORE_LORPATH_ACK = 0x1C0004,
    GMSG_ID_QUILLON_QUERY_LORPATHS = 0x1C0005,
    GMSG_ID_QUILLON_LORPATH_INFO = 0x1C0006,
    GMSG_ID_QUILLON_GET_LORPATHS = 0x1C0007,
    depr_ID_QUILLON_LORPATH_LIST = 0x1C0008,
    GMSG_ID_QUILLON_GET_LORPATH_DATA = 0x1C0009,
    GMSG_ID_QUILLON_LORPATH_DATA = 0x1C000A,
    GMSG_ID_QUILLON_DATA_ACK = 0x1C000B,
    depr_ID_QUILLON_FOLLOW_LORPATH = 0x1C000C,
    depr_ID_QUILLON_FOLLOW_LORPATH_ACK = 0x1C000D,
    GMSG_ID_QUILLON_DISPLAY_LORPATH = 0x1C000E,
    depr_ID_QUILLON_STORE_WAYPOINT = 0x1C000F,
    depr_ID_QUILLON_STORE_WP_ACK = 0x1C0010,
    depr_ID_QUILLON_START_STAYVOR = 0x1C0011,
    GMSG_ID_QUILLON_START_SV_ACK = 0x1C0012,
    depr_ID_QUILLON_GOTO_STAYVOR = 0x1C0013,
    GMSG_ID_QUILLON_GOTO_SV_ACK = 0x1C0014,
    GMSG_ID_QUILLON_QUERY_WAYPOINTS = 0x1C0015,
    GMSG_ID_QUILLON_WAYPOINT_INFO = 0x1C0016,
    GMSG_ID_QUILLON_GET_WAYPOINTS = 0x1C0017,
    depr_ID_QUILLON_WAYPOINT_LIST = 0x1C0018,
    depr_ID_QUILLON_GOTO_WAYPOINT = 0x1C0019,
    depr_ID_QUILLON_GOTO_WP_ACK = 0x1C001A,
    depr_ID_QUILLON_FOLLOW_ROUTE = 0x1C001B,
    GMSG_ID_QUILLON_FOLLOW_ROUTE_ACK = 0x1C001C,
    depr_ID_QUILLON_UPDATE_ROUTE = 0x1C001D,
    GMSG_ID_QUILLON_UPDATE_ROUTE_ACK = 0x1C001E,
    GMSG_ID_QUILLON_DISPLAY_GOTO = 0x1C001F,
    GMSG_ID_QUILLON_PLAY_SOUND = 0x1C0020,
    depr_ID_QUILLON_START_RECORDING = 0x1C0021,
    GMSG_ID_QUILLON_STATUS_REPORT = 0x1C0022,
    GMSG_ID_QUILLON_STATUS_ACK = 0x1C0023,
    GMSG_ID_QUILLON_CLEAR_DISPLAY = 0x1C0024,
    GMSG_ID_QUILLON_ACK = 0x1C0025,
    GMSG_ID_QUILLON_STATUS_CHANGE = 0x1C0026,
    GMSG_ID_QUILLON_COMMAND = 0x1C0027,
    depr_ID_QUILLON_CONFIG_ITEM = 0x1C0028,
    GMSG_ID_QUILLON_SWUPDATE = 0x1C0029,
    GMSG_ID_QUILLON_OPERATION_STATUS = 0x1C002A,
    depr_ID_QUILLON_CONFIG_LIST = 0x1C002B,
    depr_ID_QUILLON_UPLOAD_WAYPT = 0x1C002C,
    GMSG_ID_QUILLON_UPLOAD_WP_ACK = 0x1C002D,
    GMSG_ID_QUILLON_UPLOAD_LORPATH = 0x1C002E,
    GMSG_ID_QUILLON_UPLOAD_LP_ACK = 0x1C002F,
    GMSG_ID_QUILLON_START_UPLOAD_ACK = 0x1C0030,
    GMSG_ID_QUILLON_GET_WAYPOINT_DATA = 0x1C0031,
    depr_ID_QUILLON_ROUTE_ADD = 0x1C0032,
    GMSG_ID_QUILLON_ROUTE_ADD_ACK = 0x1C0033,
    depr_ID_QUILLON_DELETE_LORPATH = 0x1C0034,
    GMSG_ID_QUILLON_DELETE_LORPATH_ACK = 0x1C0035,
    depr_ID_QUILLON_DELETE_WAYPOINT = 0x1C0036,
    GMSG_ID_QUILLON_DELETE_WAYPT_ACK = 0x1C0037,
    depr_ID_QUILLON_FOLLOW_CONTOUR = 0x1C0038,
    GMSG_ID_QUILLON_FOLLOW_CONTOUR_ACK = 0x1C0039,
    depr_ID_QUILLON_UPDATE_CONTOUR = 0x1C003A,
    GMSG_ID_QUILLON_UPDATE_CONTOUR_ACK = 0x1C003B,
    GMSG_ID_QUILLON_CONFIG_ITEM = 0x1C003C,
    GMSG_ID_QUILLON_CONFIG_LIST = 0x1C003D,
    GMSG_ID_QUILLON_AUTH = 0x1C003E,
    depr_ID_QUILLON_UPDATE_STAYVOR = 0x1C003F,
    GMSG_ID_QUILLON_UPDATE_SV_ACK = 0x1C0040,
    depr_ID_QUILLON_MARKFOR_WAYPOINT = 0x1C0041,
    depr_ID_QUILLON_MARKFOR_LORPATH = 0x1C0042,
    depr_ID_QUILLON_MARK_WAYPOINT_ACK = 0x1C0043,
    depr_ID_QUILLON_MARK_LORPATH_ACK = 0x1C0044,
    GMSG_ID_QUILLON_STARTUP_CONFIG = 0x1C0045,
    GMSG_ID_QUILLON_STARTUPCONFIG_ACK = 0x1C0046,
    depr_ID_QUILLON_NAME_CHANGE = 0x1C0047,
    GMSG_ID_QUILLON_MARKFOR_UID_ACK = 0x1C0048,
    GMSG_ID_QUILLON_MARKFOR_WP_UID = 0x1C0049,
    GMSG_ID_QUILLON_MARKFOR_LP_UID = 0x1C004A,
    GMSG_ID_QUILN_U_STORE_WAYPOINT = 0x1C004B,
    GMSG_ID_QUILN_U_STORE_WP_ACK = 0x1C004C,
    GMSG_ID_QUILN_U_START_STAYVOR = 0x1C004D,
    GMSG_ID_QUILN_U_GOTO_STAYVOR = 0x1C004E,
    GMSG_ID_QUILN_U_GOTO_WAYPOINT = 0x1C004F,
    GMSG_ID_QUILN_U_UPLOAD_WAYPT = 0x1C0050,
    GMSG_ID_QUILN_U_ROUTE_ADD = 0x1C0051,
    GMSG_ID_QUILN_U_DELETE_WAYPOINT = 0x1C0052,
    GMSG_ID_QUILN_U_WAYPOINT_LIST = 0x1C0053,
    GMSG_ID_QUILN_U_STORE_LORPATH = 0x1C0054,
    GMSG_ID_QUILN_U_STORE_LORPATH_ACK = 0x1C0055,
    GMSG_ID_QUILN_U_FOLLOW_LORPATH = 0x1C0056,
    GMSG_ID_QUILN_U_FOLLOW_LORPATH_ACK = 0x1C0057,
    GMSG_ID_QUILN_U_START_RECORDING = 0x1C0058,
    GMSG_ID_QUILN_U_DELETE_LORPATH = 0x1C0059,
    GMSG_ID_QUILN_U_FOLLOW_CONTOUR = 0x1C005A,
    GMSG_ID_QUILN_U_UPDATE_CONTOUR = 0x1C005B,
    GMSG_ID_QUILN_U_MARKFOR_LORPATH = 0x1C005C,
    GMSG_ID_QUILN_U_LORPATH_LIST = 0x1C005D,
    GMSG_ID_QUILN_U_FOLLOW_ROUTE = 0x1C005E,
    GMSG_ID_QUILN_U_UPDATE_ROUTE = 0x1C005F,
    GMSG_ID_QUILN_U_NAME_CHANGE = 0x1C0060,
    GMSG_ID_QUILN_U_UPDATE_WAYPOINT = 0x1C0061,
    GMSG_ID_QUILN_U_MARKFOR_WAYPOINT = 0x1C0062,
    GMSG_ID_QUILN_UPDATE_WAYPOINT_ACK = 0x1C0063,
    GMSG_ID_QUILN_MOTOR_INIT = 0x1C0064,
    GMSG_ID_QUILN_MOTORINIT_ACK = 0x1C0065,
    GMSG_ID_QUILLON_EXT_STATUS = 0x1C0066,
    GMSG_ID_QUILLON_EXT_STATUS_ACK = 0x1C0067,
    GMSG_ID_QUILLON_LAST = 0x1C0068,
    GMSG_ID_QUILLON_TEMPORARY = 0x1C4000,
    GMSG_ID_QUILLON_SCREENSHOT = 0x1C4001,
};
constexpr U32 GMSG_ID_QUILLON_COUNT = 104;
constexpr U16 QUILLON_GMSG_PORT = SERVICE_PORT_QUILLON_BASE;

// The 64-bit token of a request, returned unchanged in its answer.
typedef union {
    U64 u64Token;
    struct {
        U8 u8RemoteId; // bits 0-7: the query slot
        U8 u8Action;   // bits 8-15
        U16 u16Index;  // bits 16-31: the item asked for
        U8 u8Flag;     // bits 32-39
        U8 au8Spare[3];
    } s;
} QUILLON_GMSG_TOKEN;
static_assert(sizeof(QUILLON_GMSG_TOKEN) == 8);

// Answer codes of u32commFlags and of bare U32 answers.
typedef enum : U32 {
    QL_STATUS_ACK_NONE = 0,
    QL_STATUS_SUCCESS = 1,
    QL_STATUS_FAIL = 2
} QUILLON_ACK_STATUS;

typedef enum : U8 {
    QUILLON_SWUPD_HAVE_VERSION = 0,
    QUILLON_SWUPD_LOAD_FILE = 1,
    QUILLON_SWUPD_ACK = 2,
    QUILLON_SWUPD_NAK = 3,
    QUILLON_SWUPD_ERROR = 4
} QUILLON_SWUPD_CMD;

constexpr int QUILLON_NAME_UNITS = 12;
constexpr int QUILLON_ROUTE_NAME_UNITS = 20;

typedef struct {
    U32 u32version;
    U32 u32tcpPort;
} GMSG_QUILLON_REGISTER;

typedef struct {
    U32 u32commFlags;
    UCHAR16 uName[QUILLON_NAME_UNITS];
    U32 u32DateTime;
    U16 u16depth;
    U8 u8icon;
    U8 u8status;
    S32 s32coordX;
    S32 s32coordY;
    U32 u32UID_H;
    U32 u32UID_L;
    S32 s32OriginPtX;
    S32 s32OriginPtY;
} GMSG_QUILN_U_WAYPOINT;

typedef struct {
    U32 u32commFlags;
    UCHAR16 uName[QUILLON_NAME_UNITS];
    U32 u32UID_L;
    U32 u32UID_H;
    U32 u32DateTime;
    U16 u16Segment;
    U8 u8Type;
    U8 u8Status;
    U16 u16distance;
    U16 u16bearing;
    U32 u32TotalLength;
    U32 u32LastUsed;
    U32 u32Style;
    U32 u32Color;
    U32 u32ClosestPt;
    S32 s32OriginPtX;
    S32 s32OriginPtY;
    DYNAMIC_ARRAY daPoints; // S32 values, longitude then latitude per point
} GMSG_QUILN_U_LORPATH;

typedef struct {
    U32 u32commFlags;
    UCHAR16 uName[QUILLON_NAME_UNITS];
    U32 u32DateTime;
    U32 u32TotalLength;
    U32 u32LastUsed;
    S32 s32Lat;
    S32 s32Lon;
} GMSG_QUILN_U_LORPATH_HDR;

typedef struct {
    U32 u32commFlags;
    UCHAR16 uName[QUILLON_ROUTE_NAME_UNITS];
    U32 u32Count;
    U32 u32DateTime;
    U32 u32TargetPt;
    U32 u32TotalLengthFt;
    U32 u32LastUsed;
    S32 s32OriginPtX;
    S32 s32OriginPtY;
    U32 u32UID_L;
    U32 u32UID_H;
    DYNAMIC_ARRAY daWaypts; // GMSG_QUILN_U_WAYPOINT records
} GMSG_QUILN_U_ROUTE;

typedef struct {
    U16 u16range;
    U8 u8SortOrder;
    U8 u8typeMask;
    S32 s32coordX;
    S32 s32coordY;
} GMSG_QUILLON_QUERY;

typedef struct {
    UCHAR16 uName[QUILLON_NAME_UNITS];
    U32 u32UID_L;
    U32 u32UID_H;
    U32 u32CreationTime;
    U32 u32LastUsed;
    U16 u16Distance;
    U16 u16Bearing;
    U16 u16Index;
    U8 u8Data1;
    U8 u8Data2;
} QUERY_LIST_DATA;

typedef struct {
    U8 u8CurentMode;
    U8 u8CcFlags;
    U8 u8ApFlags;
    U8 u8PropStatus;
    U8 u8PropThrust; // half steps
    U16 u16MotorHeading;
} GMSG_QUILLON_STATUS;

typedef struct {
    U32 u32Command;
    S32 s32Lat;
    S32 s32Lon;
    U32 bNewTarget;
    U32 u32Distance1;
    U32 u32Distance2;
    U32 u32Bearing;
} GMSG_QUILLON_OPSTATUS;

typedef struct {
    U32 u32Command;
    U32 u32CmdParam1;
    U32 u32CmdParam2;
} MSG_QUILLON_CMD;

typedef struct {
    U32 u32TimeStamp;
    FOURCHARID tConfigId;
    U32 u32ConfigValu;
} GMSG_QUILLON_CFGITEM;

typedef struct {
    FOURCHARID tConfigId; // a settings key, or a numeric code in the extended status
    U32 u32ConfigValu;
} GMSG_QUILLON_DBCONFIG;

typedef struct {
    U32 u32TimeStamp;
    U32 nNumberConfig;           // items meant
    DYNAMIC_ARRAY daConfigItems; // GMSG_QUILLON_DBCONFIG records
} GMSG_QUILLON_CFGLIST;

typedef struct {
    U8 u8SubCmd; // QUILLON_SWUPD_CMD
    U8 u8FileId; // 'R' remote, 'C' controller
    U16 u16Version;
} GMSG_QUILLON_SWUPD;

typedef struct {
    U32 u32SubCmd; // 0 start, 1 data, 2 end
    U32 u32Offset; // start: the image's length; data: the piece's offset
    DYNAMIC_ARRAY daData;
} GMSG_QUILLON_SCREENSHOT;

typedef struct {
    U32 u32commFlags;
    U32 u32Command;
    UCHAR16 uName[QUILLON_NAME_UNITS];
} GMSG_QUILN_U_NAME_CHANGE;

// The answer word of a status report: bit 31 set, the depth in feet in bits
// 0-11 (0xFFF when none, at most 0xFFE), the water temperature in degrees
// Fahrenheit in bits 16-22 (0x7F when none, at most 126, none below 0).
U32 U_QUILLON_u32StatusWord(BOOLEAN bDepthValid, double dDepthFeet, BOOLEAN bTempValid,
                            double dTempFahrenheit);

extern const G_DATA_TYPE DT_QUILLON_REGISTER;
extern const G_DATA_TYPE DT_QUILN_U_WAYPOINT_NAME;
extern const G_DATA_TYPE DT_QUILN_U_WAYPOINT;
extern const G_DATA_TYPE DT_QUILN_U_LORPATH_NAME;
extern const G_DATA_TYPE DT_QUILN_U_COORDINATE_LIST;
extern const G_DATA_TYPE DT_QUILN_U_LORPATH_HDR;
extern const G_DATA_TYPE uDT_QUILN_U_LORPATH;
extern const G_DATA_TYPE DT_QUILN_U_LORPATH; // envelope
extern const G_DATA_TYPE DT_QUILN_U_ROUTE_NAME;
extern const G_DATA_TYPE DT_QUILN_U_ROUTE_LIST;
extern const G_DATA_TYPE DT_QUILN_U_ROUTE;
extern const G_DATA_TYPE DT_QUILLON_QUERY;
extern const G_DATA_TYPE DT_QUILN_U_QUERY_NAME;
extern const G_DATA_TYPE DT_QUILN_U_QUERY_DATA;
extern const G_DATA_TYPE DT_QUILN_U_QUERY_LIST;
extern const G_DATA_TYPE DT_QUILLON_STATUS;
extern const G_DATA_TYPE DT_QUILLON_OPSTATUS;
extern const G_DATA_TYPE uDT_QUILLON_COMMAND;
extern const G_DATA_TYPE DT_QUILLON_COMMAND; // envelope
extern const G_DATA_TYPE DT_QUILLON_CFGITEM;
extern const G_DATA_TYPE DT_QUILLON_DBCONFIG;
extern const G_DATA_TYPE DT_QUILLON_CONFIG_ITEMLIST;
extern const G_DATA_TYPE DT_QUILLON_CFGLIST;
extern const G_DATA_TYPE DT_QUILLON_SWUPD;
extern const G_DATA_TYPE DT_ARRAY_U8;
extern const G_DATA_TYPE DT_QUILLON_SCREENSHOT;
extern const G_DATA_TYPE DT_QUILLON_AUTH;
extern const G_DATA_TYPE DT_QUILN_U_NAME_CHANGE;
