// The weather data task XMWEATHERDATATASK: the one task that talks to the
// satellite weather receiver (bus unit 5) through the accessory link. It
// polls the receiver's status every second, downloads its firmware when the
// announced version needs it, keeps the weather grid blocks around the boat,
// the place forecasts, the boat-area summary and the alert list, answers
// point queries and renders screen tiles for the weather view task.
//
// The functions below other tasks call in their own threads; each one that
// reads the grid, the places, the screen tile or the alerts holds
// RES_XMWEATHER_DATA, each status reader RES_XMWEATHER_STATUS.
#pragma once

#include "core/runtime/message.h"
#include "graphics/g_types.h"
#include "ui/client/u_view.h"
#include "weather/decode/u_xmweather.h"

typedef enum : U32 {
    CONNECTION_STATUS_UNKNOWN = 0,
    CONNECTION_STATUS_LOADING = 1,
    CONNECTION_STATUS_EXTRACTION_IN_PROGRESS = 2,
    CONNECTION_STATUS_CONNECTED = 3,
    CONNECTION_STATUS_NO_SIGNAL = 4,
    CONNECTION_STATUS_HARDWARE_ERROR = 5,
    CONNECTION_STATUS_SERVICE_OFF_AIR = 6,
    CONNECTION_STATUS_SERVICE_UNAVAILABLE = 7,
    CONNECTION_STATUS_TYPE_UNAVAILABLE = 8,
    CONNECTION_STATUS_MID_UNDETECTED = 9,
    CONNECTION_STATUS_ACTIVATION_REQUIRED = 10,
    CONNECTION_STATUS_AUTHORIZATION_REQUIRED = 11,
    CONNECTION_STATUS_BAD_LOCATION = 12,
} CONNECTION_STATUS;

typedef enum : U32 {
    ALERT_NO_ALERT = 1,
    ALERT_CHECK_ANTENNA = 2,
    ALERT_HARDWARE_FAILURE = 3,
    ALERT_NVN_CLEAR_SUCCESS = 4,
    ALERT_NVN_CLEAR_FAILURE = 5,
    ALERT_NO_SIGNAL = 6,
} ALERT_MESSAGES;

// SXMA, the connection alert the view task shows.
typedef enum : U32 {
    XMALERT_NONE = 0,
    XMALERT_CHECK_ANTENNA = 1,
    XMALERT_SIGNAL = 2,
    XMALERT_LOADING = 3,
    XMALERT_CH_UNAVAILABLE = 4,
    XMALERT_CH_UNAUTHORIZED = 5,
} XMWEATHER_XMALERT_MSG_TYPE;

typedef enum : U32 {
    ACCESSORY_FOUND = 1,
    ACCESSORY_NOT_FOUND = 2,
    ACCESSORY_PROGRAMMING = 3,
    ACCESSORY_READY = 4,
    ACCESSORY_FATAL_ERROR_REPROGRAMMING = 5,
    ACCESSORY_PROGRAMMING_SUCCESSFUL = 6,
    ACCESSORY_FATAL_ERROR_RESETING = 7,
    // 8 and on are the downrigger link unit's states (depth too shallow, no
    // downriggers found); the receiver never enters them.
} ACCESSORY_STATUS;

typedef enum : U32 {
    ACTION_NONE = 0,
    ACTION_INFOBOX_CONDITIONS = 1,
    ACTION_INFO_MENU_NEAREST_CITY = 2,
    ACTION_INFO_MENU_NEAREST_LIGHTNING = 3,
    ACTION_INFO_MENU_NEAREST_STORM = 4,
    ACTION_INFO_MENU_NEAREST_WEATHER = 5,
    ACTION_INFO_CITY_INFO = 6,
    ACTION_INFO_GRID_INFO = 7,
} XMWEATHER_DATA_ACTION_SELECTION;

typedef enum : U32 {
    INFO_MENU_NEAREST_CITY = 0,
    INFO_MENU_NEAREST_LIGHTNING = 1,
    INFO_MENU_NEAREST_STORM = 2,
    INFO_MENU_NEAREST_WEATHER = 3,
} XMWEATHER_INFO_MENU_SELECTION;

constexpr int XMW_TILE_PIXELS = 128;

typedef struct {
    POINT ptULMM;
    POINT ptLRMM;
    S32 s32PixelsPerMM;
    BOOLEAN bValid;
} XMWEATHER_DATA_HEADER;

// One screen-tile pixel: a vote per weather code (current) or forecast
// level, and the icon flags.
typedef struct {
    U8 au8Weather[XMW_WEATHER_CODES];
    BOOLEAN bLightning;
    BOOLEAN bHailNow;
    BOOLEAN bHail;
    BOOLEAN bShear;
    BOOLEAN bShearNow;
    U8 u8Wind;
    BOOLEAN bStorm;
} DATA_DETAIL;

typedef struct {
    POINT ptMM;
    S8 s8AlertType; // -1: a free entry
} WEATHER_ALERT_DATA;

// Mails to the view task (M_XMWEATHER) and from it.
typedef struct {
    GENERIC_MESSAGE header; // CMD_ID_XMWEATHER_OVERLAY_NEW_DATA
    U8 u8Resolution;
    POINT ptULMM;
    POINT ptLRMM;
    U32 u32DataIdx;
} MSG_XMWEATHER_OVERLAY_NEW_DATA;

typedef struct {
    GENERIC_MESSAGE header; // CMD_ID_XMWEATHER_OVERLAY_TILE_RESPONSE, sent waiting
    U8 u8TileIdx;
    U32 u32DataSource;
    XMWEATHER_DATA_SELECTION eSelection;
    U8 u8Resolution;
    POINT ptNewDataStart;
    POINT ptNewDataEnd;
} MSG_XMWEATHER_OVERLAY_TILE_RESPONSE;

constexpr int XMW_MAX_REQUEST_TILES = 32;

typedef struct {
    GENERIC_MESSAGE header; // CMD_ID_XMWEATHER_OVERLAY_NEW_DATA_REQUEST
    U8 u8Resolution;
    POINT ptULMM[XMW_MAX_REQUEST_TILES];
    POINT ptLRMM[XMW_MAX_REQUEST_TILES];
    U8 au8TileIdx[XMW_MAX_REQUEST_TILES];
    U8 u8NumberOfTiles;
    U32 u32DataIdx;
    S32 s32PixelsPerMM;
    XMWEATHER_DATA_SELECTION eSelection;
} MSG_XMWEATHER_OVERLAY_NEW_DATA_REQUEST;

typedef struct {
    GENERIC_MESSAGE header; // CMD_ID_XMWEATHER_OVERLAY_DATA_REQUEST
    XMWEATHER_DATA_SELECTION eSelection;
    U32 u32DataIdx;
    POSITION posStart;
    POSITION posEnd;
    U8 u8Resolution;
    U32 u32DataSource;
    U8 u8NumberOfTiles;
    S32 s32PixelsPerMM;
    POINT ptULMM[XMW_MAX_REQUEST_TILES];
    POINT ptLRMM[XMW_MAX_REQUEST_TILES];
    U8 aTileIdx[XMW_MAX_REQUEST_TILES];
} MSG_XMWEATHER_OVERLAY_DATA_REQUEST;

typedef struct {
    GENERIC_MESSAGE header; // CMD_ID_XMWEATHER_INFO_RESPONSE
    XMWEATHER_DATA_ACTION_SELECTION eAction;
    POSITION pos;
    BOOLEAN bValidData;
    U16 u16CurrentData;
    U16 u16AdvisoryData;
    U16 u16CityPlaceID;
} MSG_XMWEATHER_INFO_RESPONSE;

typedef struct {
    GENERIC_MESSAGE header; // CMD_ID_XMWEATHER_INFO_MENU_RESPONSE
    BOOLEAN bResultFound;
    POSITION posWeatherLocation;
} MSG_XMWEATHER_INFO_MENU_RESPONSE;

typedef struct {
    GENERIC_MESSAGE header; // CMD_ID_XMWEATHER_WARNING_ALERT
    U8 u8AlertType;
} MSG_XMWEATHER_WARNING_ALERT;

typedef struct {
    GENERIC_MESSAGE header; // CMD_ID_XMWEATHER_DIAGNOSTIC_DEBUG
    BOOLEAN bDebugMode;
} MSG_XMWEATHER_DEBUG;

typedef struct {
    GENERIC_MESSAGE header; // CMD_ID_XMWEATHER_PLACE_DATA
    U8 Data[XMW_PLACE_TABLE][XMW_PLACE_BYTES];
} MSG_XMWEATHER_PLACE_DATA;

// The task's entry.
void T_XMWEATHER_DATA_vMain(void);

// Receiver status, any thread.
CONNECTION_STATUS T_XMWEATHER_DATA_eFetchConnectionStatus(void);
U16 T_XMWEATHER_u16FetchSoftwareVersionx1000(void);
void T_XMWEATHER_DATA_vReadXMStatus_SignalStrength(U16* pau16SignalStrength);
void T_XMWEATHER_DATA_vReadXMStatus_TunerStatus(U8* pau8TunerStatus);
void T_XMWEATHER_DATA_vReadXMStatus_LockStatus(U8* pau8LockStatus);
void T_XMWEATHER_DATA_vReadXMStatus_CNValues(U8 u8Sat, U8* pau8Values);
void T_XMWEATHER_DATA_vReadXMStatus_BER(U16* pau16Values);
void T_XMWEATHER_DATA_vReadXMStatus_RSErrors(U16* pau16Values);
void T_XMWEATHER_DATA_vReadXMStatus_NCO(U8 u8Sat, U16* pau16Values);
void T_XMWEATHER_DATA_vReadXMStatus_AGC(U8* pau8Values);
void T_XMWEATHER_DATA_vReadXMStatus_Sync(U8* pau8Values);
void T_XMWEATHER_DATA_vReadXMStatus_AUD(U8* pau8Values);
void T_XMWEATHER_DATA_vReadXMStatus_SDEC(U8* pau8Values);
void T_XMWEATHER_DATA_vReadXMStatus_XMStk(U8* pau8Values);
void T_XMWEATHER_DATA_vReadXMStatus_CBMStk(U8* pau8Values);
void T_XMWEATHER_DATA_vReadXMStatus_SWModVersion(U8* pau8Values);
void T_XMWEATHER_DATA_vReadXMStatus_HWVersion(U8* pau8Values);
void T_XMWEATHER_DATA_vReadXMStatus_DebugMode(U8* pu8Value);
// Up to 8 characters; no terminator when all 8 are used.
void T_XMWEATHER_DATA_vReadXMStatus_HWid(char* psHWid);

// The screen tile, read by the view task while a tile response is with it.
// Pixels are 0 to 127 each way.
void T_XMWEATHER_DATA_vReadOverlayTileHeader(XMWEATHER_DATA_HEADER* pHeader);
void T_XMWEATHER_DATA_vGetPixelWeatherArray(S32 nX, S32 nY, U8* pu8WeatherArray,
                                            XMWEATHER_DATA_SELECTION eSelection);
BOOLEAN T_XMWEATHER_DATA_bGetPixelLightning(S32 nX, S32 nY);
BOOLEAN T_XMWEATHER_DATA_bGetPixelHailNow(S32 nX, S32 nY);
BOOLEAN T_XMWEATHER_DATA_bGetPixelHail(S32 nX, S32 nY);
BOOLEAN T_XMWEATHER_DATA_bGetPixelShearNow(S32 nX, S32 nY);
BOOLEAN T_XMWEATHER_DATA_bGetPixelShear(S32 nX, S32 nY);
BOOLEAN T_XMWEATHER_DATA_bGetPixelStorm(S32 nX, S32 nY);
U8 T_XMWEATHER_DATA_u8GetPixelWind(S32 nX, S32 nY);
// Copies the live blocks over loop-playback set 0, 1 or 2.
void T_XMWEATHER_DATA_vCaptureLoopPlaybackData(U32 u32DataCaptureIdx);
// Sets the rendering resolution (16 cells a degree) and returns it.
U8 T_XMWEATHER_DATA_u8CheckResolution(POINT* pptUpperLeftMM, POINT* pptLowerRightMM);

// Places, point queries, nearest weather and alerts.
void T_XMWEATHER_DATA_vRequestInfoData(POINT* pptMM, POSITION* ppos, S32 s32MaxDiffMM);
BOOLEAN T_XMWEATHER_DATA_bLocateCity(U16 u16CityID, POINT ptMM, S32 s32MaxDiffMM, U8* pCityInfo);
BOOLEAN T_XMWEATHER_DATA_bGetCityLocation(U32 i, POSITION* pPosition);
void T_XMWEATHER_DATA_vLocateNearestCity(POSITION pos, POINT posMM, POSITION* pCityLocation);
void T_XMWEATHER_DATA_vLocateNearestWeather(XMWEATHER_INFO_MENU_SELECTION eSelection);
BOOLEAN T_XMWEATHER_DATA_bScanAlertDisplayList(U32* pu32Index, WEATHER_ALERT_DATA** ppAlertData);
void T_XMWEATHER_DATA_vVerifyAlertDisplayList(void);

// Layer draw functions, run by the view task.
void T_XMWEATHER_DATA_vDrawDataAge(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_XMWEATHER_DATA_vDrawMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
