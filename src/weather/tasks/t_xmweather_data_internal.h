// Inside the weather data task: the state its files share (and the tests
// read), the block cache and the screen tile, the request and retry
// helpers, and the renderer, which needs no task and no lock.
#pragma once

#include "accessory/bus/t_acc_comm.h"
#include "weather/tasks/t_xmweather_data.h"

#include <atomic>

// Reply kind: the first private word of every request.
typedef enum : U32 {
    RESPONSE_ACKNOWLEDGE = 1,
    RESPONSE_PROGRAMMING = 2,
    RESPONSE_RESETING = 3,
    RESPONSE_CLEAR_ATTENTION = 4,
    RESPONSE_REPITITION_TEST = 5,
    RESPONSE_SET_DIAGNOSTIC_MODE = 6,
    RESPONSE_CLEAR_NVM = 7,
    REQUEST_MISC_REGISTERS = 8,
    REQUEST_POWER_UP_CFM = 9,
    REQUEST_ENHANCED_SIGNAL_QUALITY = 10,
    REQUEST_SOFTWARE_VERSION = 11,
    REQUEST_HARDWARE_VERSION = 12,
    REQUEST_SOFTWARE_MODULE_VERSION = 13,
    REQUEST_SELECTED_PLACES_DATA = 14,
    REQUEST_LOAD_WEATHER_DATA_BLOCK = 15,
    REQUEST_READ_WEATHER_DATA_SEGMENT = 16,
    REQUEST_LOAD_POINT_DATA = 17,
    REQUEST_READ_POINT_DATA = 18,
    LAST_RESPONSE_TYPE = 19,
} RESPONSE_TYPE;

typedef void (*TX_FUNCTION)(U32);

// Bus exception codes.
constexpr U8 XMW_EXCEPTION_ILLEGAL_ADDRESS = 2;
constexpr U8 XMW_EXCEPTION_ILLEGAL_VALUE = 3;
constexpr U8 XMW_EXCEPTION_SLAVE_BUSY = 6;

constexpr int XMW_SLOTS = 77;
constexpr U32 XMW_ALL_SLOTS = 77;
constexpr int XMW_BLOCK_CELLS = 32;
constexpr U8 XMW_RESOLUTION = 16;
constexpr int XMW_LOOP_SETS = 3;
constexpr U32 XMW_LIVE_SET = 3;
constexpr int XMW_ALERTS = 2000;

typedef struct {
    U8 u8Resolution;
    POSITION posStart;
    WEATHER_DATA aData[XMW_BLOCK_CELLS][XMW_BLOCK_CELLS]; // [column eastward][row southward]
    U16 u16Index;
    U32 u32Timestamp;
    struct {
        U32 bUpdate : 1;
        U32 bAbort : 1;
        U32 bValid : 1;
    } flags;
} DATA_TILE;

typedef struct {
    XMWEATHER_DATA_HEADER Header;
    DATA_DETAIL aDetail[XMW_TILE_PIXELS][XMW_TILE_PIXELS]; // [x eastward][y upward]
} SCREEN_TILE;

typedef struct {
    S16 s16Lat;
    S16 s16Long;
    U16 u16ResolutionCode;
    U32 u32Retries;
    U16 u16ReadSequence;
    DATA_TILE* psStorePointer;
    BOOLEAN busy;
} READ_BLOCK_CONTROL;

typedef struct {
    S16 s16Latx16;
    S16 s16Longx16;
    U32 u32Retries;
    U16 u16CurrentConditions;
    U16 u16Advisories;
    XMWEATHER_DATA_ACTION_SELECTION eAction;
    U16 u16CityPlaceID;
    POSITION pos;
} READ_POINT_CONTROL;

// Icon sizes (height, width) the thinning keeps flags apart by.
struct XmwIconSize {
    U8 height;
    U8 width;
};
struct XmwIconSizes {
    XmwIconSize wind, lightning, hailNow, hail, storm;
};

// The state of the task; the cache, the places, the screen tile and the
// alerts under RES_XMWEATHER_DATA.
extern DATA_TILE s_aLiveTiles[XMW_SLOTS];
extern DATA_TILE s_aLoopTiles[XMW_LOOP_SETS][XMW_SLOTS];
extern SCREEN_TILE s_sScreenTile;
extern READ_BLOCK_CONTROL s_sReadBlock;
extern READ_POINT_CONTROL s_sReadPoint;
extern U8 s_aXMWeatherCityInfo[XMW_PLACE_TABLE][XMW_PLACE_BYTES];
extern int s_nPlaceFetchIndex;
extern WEATHER_ALERT_DATA s_aXMWeatherAlerts[XMW_ALERTS];
extern U32 s_u32MaxAlertDisplayCount;
extern S8 s_s8LastWarningAlert;
extern U8 s_u8MinAreaOfInterestDataIdx;
extern U8 s_u8MaxAreaOfInterestDataIdx;
extern U8 s_u8DataResolution;
extern XmwIconSizes s_sIconSizes;
extern float s_fAlertRadius;
extern float s_fMinAlertRadius;
extern S32 s_s32MapScale;
extern MBOX s_mboxAccComm;
extern std::atomic<ACCESSORY_STATUS> s_eAccessoryStatus;

// Requests and the retry rule (t_xmweather_data.cpp).
void xmw_read(RESPONSE_TYPE kind, U32 second, U16 reg, int count);
// A write of the values to consecutive registers from reg.
void xmw_write(RESPONSE_TYPE kind, U32 second, U16 reg, const U16* values, int count);
// The retry rule: a read reply is good only when it carries all
// nRegisters asked for (0 for a write). TRUE when the reply was taken or a
// retry sent, FALSE when the request was given up. Frees the reply.
BOOLEAN T_XMWEATHER_DATA_bHandleResponse(MSG_SEND_2_ACCESSORY* pMsg, int nRegisters,
                                         TX_FUNCTION pRetry, U32 u32RetryParam, U32* pu32Counter,
                                         void (*pFollowOn)(MSG_SEND_2_ACCESSORY*, U32),
                                         U32 u32FollowParam, TX_FUNCTION pError, U32 u32ErrorParam);
// Reply dispatch and the poll processor.
void T_XMWEATHER_DATA_vHandleRx(MSG_SEND_2_ACCESSORY* pMsg);
void T_XMWEATHER_DATA_vProcessPoll(MSG_SEND_2_ACCESSORY* pMsg);
void xmw_reset_state();
// TRUE for a receiver software version that needs no new firmware.
BOOLEAN T_XMWEATHER_DATA_bCompareVersions(U16 version);

// The block cache (t_xmweather_data_tiles.cpp).
void xmw_clear_slots();
void T_XMWEATHER_DATA_vInitInfoBoxData(void);
BOOLEAN T_XMWEATHER_DATA_bStartReadDataBlock(DATA_TILE* psTile);
void T_XMWEATHER_DATA_vSendBlockRequest(U32);
void T_XMWEATHER_DATA_vRequestTileData(U32 u32Restart);
void T_XMWEATHER_DATA_vProcessBlockData(MSG_SEND_2_ACCESSORY* pMsg, U32);
void T_XMWEATHER_DATA_vStartNextDataBlockFetch(U32 u32Start);
void T_XMWEATHER_DATA_vRequestTileFailure(U32);
void T_XMWEATHER_DATA_vRescanCurrentConditions(void);
void T_XMWEATHER_DATA_vRequestWeatherOverlayNewData(
    const MSG_XMWEATHER_OVERLAY_NEW_DATA_REQUEST* m);
void T_XMWEATHER_DATA_vRequestWeatherDataOverlay(const MSG_XMWEATHER_OVERLAY_DATA_REQUEST* m);

// Rendering a screen tile (t_xmweather_data_render.cpp): no lock, no mail.
struct XmwRenderRequest {
    POINT ptUL;
    POINT ptLR;
    S32 s32Scale;
    XMWEATHER_DATA_SELECTION eSelection;
    U32 u32Slot; // XMW_ALL_SLOTS: every slot
};
struct XmwRenderResult {
    bool rendered;
    U8 u8Resolution; // of the slot of the last rendered cell
    POINT ptStart;   // changed pixels, each coordinate 0 to 128
    POINT ptEnd;
};
XmwRenderResult xmw_render_tile(SCREEN_TILE* pTile, const DATA_TILE* pSet,
                                const XmwRenderRequest& r, U8 u8Resolution,
                                const XmwIconSizes& icons);
void T_XMWEATHER_DATA_vPostProcessIcons(SCREEN_TILE* pTile, const XmwIconSizes& icons);

// Places, points, summary and alerts (t_xmweather_data_places.cpp).
void xmw_clear_places_and_alerts();
void T_XMWEATHER_DATA_vFetchNextCityData(void);
void T_XMWEATHER_DATA_vProcessSelectedPlacesData(MSG_SEND_2_ACCESSORY* pMsg, U32);
void T_XMWEATHER_DATA_vRequestPointData(U32 u32Restart);
void T_XMWEATHER_DATA_vSendPointRequest(U32);
void T_XMWEATHER_DATA_vProcessPointData(MSG_SEND_2_ACCESSORY* pMsg, U32);
void T_XMWEATHER_DATA_vRequestPointFailure(U32);
void T_XMWEATHER_DATA_vUpdateInfoBoxValues(U32 u32Slot);
void T_XMWEATHER_DATA_vProcessInfoNearestWeather(XMWEATHER_DATA_ACTION_SELECTION eAction);
float T_XMWEATHER_DATA_fDistanceBetweenPoints(POINT a, POINT b);
void T_XMWEATHER_DATA_vInitSimulatedData(const MSG_XMWEATHER_PLACE_DATA* m);
