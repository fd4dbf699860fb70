// Inside the weather view task: the state its files share (and the tests
// read) and the steps one file calls in another.
#pragma once

#include "core/runtime/h_database.h"
#include "core/runtime/l_timer.h"
#include "ui/client/u_dialog.h"
#include "ui/client/u_keyboard.h"
#include "weather/tasks/t_xmweather.h"

#include <atomic>

constexpr int XMW_SCREEN_TILES = 32;
constexpr int XMW_TILE_COLUMNS = 8;
constexpr int XMW_TILE_ROWS = 4;
constexpr int XMW_WARNING_SLOTS = 50;
constexpr U8 XMW_LIVE_FRAME = 3;
// The no-data cross-hatch value of a pixel (and the current weather "No Data").
constexpr U8 XMW_HATCH = 7;
// Map metres: the easting wraps at the date line, the northing is clamped.
constexpr S32 XMW_WRAP_EAST = 20038300;
constexpr S32 XMW_WORLD = 40076600;
constexpr S32 XMW_MAX_NORTH = 15433198;

typedef struct {
    XMWEATHER_DATA_HEADER Header;
    U8 aWeather[XMW_TILE_PIXELS][XMW_TILE_PIXELS]; // [x eastward][y upward]
    U8 aIcons[XMW_TILE_PIXELS][XMW_TILE_PIXELS];
} XMWEATHER_OVERLAY_TILE;

// Icon flags of a pixel, current weather.
constexpr U8 XMW_ICON_LIGHTNING = 0x01;
constexpr U8 XMW_ICON_HAIL = 0x02;
constexpr U8 XMW_ICON_SHEAR = 0x04;
constexpr U8 XMW_ICON_HAIL_NOW = 0x08;
constexpr U8 XMW_ICON_SHEAR_NOW = 0x10;
constexpr U8 XMW_ICON_WIND_SHIFT = 5;
// Forecast weather.
constexpr U8 XMW_ICON_STORM = 0x01;

// Lines of the diagnostics screen.
typedef enum : U32 {
    XMD_NONE = 0,
    XMD_SIGNAL_STRENGTH = 1,
    XMD_TUNER_STATUS = 2,
    XMD_LOCK_STATUS = 3,
    XMD_CN = 4,
    XMD_BER = 5,
    XMD_RS_ERRORS = 6,
    XMD_NCO = 7,
    XMD_AGC = 8,
    XMD_SYNC = 9,
    XMD_AUD = 10,
    XMD_SDEC_VER = 11,
    XMD_XMSTK_VER = 12,
    XMD_CBMSTK_VER = 13,
    XMD_SW_VER = 14,
    XMD_HW_VER = 15,
    XMD_MMI_VER = 16,
    XMD_CLEAR_NVM = 17,
    XMD_DEBUG_VALUE = 18,
    XMD_INFO_COUNT = 19,
} XMD_DIAGNOSTIC_INFO;

// A queued confirmation dialog.
constexpr int XMW_CONF_LINES = 10;
typedef struct XM_CONF_NODE {
    XM_CONF_NODE* pNext;
    const char* pStatement;
    U32 nLang;
    int nLines;
    LINEOFTEXT lines[XMW_CONF_LINES];
    void (*pYes)(void);
    void (*pNo)(void);
} XM_CONF_NODE;

// ---- State (t_xmweather.cpp unless noted), in a namespace of its own: the
// specified names (s_bPOS_mode ...) are used by other tasks' modules too.

namespace xmw_view {

extern XMWEATHER_OVERLAY_TILE s_aXMWeatherOverlayTiles[XMW_SCREEN_TILES];
extern XMWEATHER_OVERLAY_TILE s_aLoopPlaybackImage[3][XMW_SCREEN_TILES];
extern U32 s_au32LoopPlaybackImageTimestamp[3];
extern S32 s_s32WeatherMapLeftBorder, s_s32WeatherMapUpperBorder, s_s32WeatherMapRightBorder,
    s_s32WeatherMapLowerBorder;
extern BOOLEAN s_bWeatherMapBordersInited;
extern S8 s_as8WarningAndAlertType[XMW_WARNING_SLOTS];
extern U32 s_u32CurrentWarningAndAlertIdx;
extern U32 s_u32NextWarningAndAlertIdx;
extern std::atomic<BOOLEAN> s_bWarningBannerInUse;
extern BOOLEAN s_bRunSystemFlag;
extern BOOLEAN s_bPOS_mode;
extern BOOLEAN s_bunitFound;
extern std::atomic<BOOLEAN> s_bDisplayCurrentData;
extern std::atomic<BOOLEAN> s_bDisplayLegend;
extern float s_fMinSearchRadiusMeters;
extern std::atomic<U32> s_nDetailLevel;
extern S32 s_s32WeatherChartPixelsPerMM;
// The tiles were built for the scale of the zoom level before the chart had
// published IWPM (the data task renders nothing before it knows the scale).
extern BOOLEAN s_bScaleFromZoom;
extern S32 s_s32ZoomPixelsPerMM;
extern std::atomic<BOOLEAN> s_bDisplayRetrieveDataMsg;
// Takes the "Retrieving Data" message down when it is up.
void xmw_withdraw_retrieving_message(void);
extern std::atomic<BOOLEAN> s_bSavedBitmapValid;
extern std::atomic<U32> s_eXMAlertMessage;
extern BOOLEAN s_bXMAlertMessageDisplayed;
extern std::atomic<U32> s_eDiagnosticInfo;
extern std::atomic<U8> s_u8TopLine;
// The "XM Info" screen is up (it leaves s_eDiagnosticInfo at XMD_NONE).
extern std::atomic<BOOLEAN> s_bRadioIDShown;
extern TIMER_INFO* s_pXMUpdateTimer;
extern TIMER_INFO* s_pXMLoopPlaybackTimer;
extern std::atomic<BOOLEAN> s_bWeatherLoopPlayback;
extern U8 s_nNextLoopPlaybackImageCaptureIdx;
extern std::atomic<U8> s_nPlaybackLoopIdx;
extern std::atomic<U8> s_nPlaybackLoopCount;
extern U8 s_nLoopPlaybackRepeatCount;
extern BITMAP* s_pXMWeatherImage;
struct XmwHalf {
    U8 height;
    U8 width;
};
// Halves of the overlay icons: storm, lightning, hail now, shear now, hail.
extern XmwHalf s_sStormHalf, s_sLightningHalf, s_sHailNowHalf, s_sShearNowHalf, s_sHailHalf;
} // namespace xmw_view
using namespace xmw_view;

// ---- Task steps (t_xmweather.cpp)

void xmw_view_reset();
void T_XMWEATHER_vInit(void);
void T_XMWEATHER_vHandleMail(MSGHEADER* h);
void T_XMWEATHER_vHandleKeys(const MSG_KEY_CHANGE* pKey);
void T_XMWEATHER_vHandleNewData(const MESSAGE_NEW_DATA* n);
void T_XMWEATHER_vHandleWarningAlertBanner(U8 u8AlertType);
void T_XMWEATHER_vHandleUnitFound(BOOLEAN bUnitFound);
void T_XMWEATHER_vRunSystem(void);
void T_XMWEATHER_vDisplayRetrievingDataMsg(BOOLEAN bOn);
void T_XMWEATHER_vSetDefaults(BOOLEAN bSetFactoryDefaults);
// Registers the keys the shown banners and screens need, and no more.
void xmw_sync_keys();

// ---- Tiles (t_xmweather_tiles.cpp)

// A point of two items (easting, northing); FALSE when either is missing.
bool xmw_fetch_point(FOURCHARID kx, FOURCHARID ky, POINT* p);
S32 xmw_wrap(S64 easting);
S32 xmw_clamp(S64 northing);
BOOLEAN T_XMWEATHER_bInitWeatherData(void);
BOOLEAN T_XMWEATHER_bSetMapBorders(POINT ptCenterMM, S32 s32Width, S32 s32MMPerPixel,
                                   BOOLEAN bInitBorders);
void T_XMWEATHER_vUpdateAllPixelTiles(U32 u32DataSourceIdx, S32 s32PixelsPerMM);
void T_XMWEATHER_vUpdateTileData(U8 u8TileIdx, S32 s32MMPerPixel, S32 s32PixelsPerMM);
void T_XMWEATHER_vHandleOverlayNewData(const MSG_XMWEATHER_OVERLAY_NEW_DATA* m);
void T_XMWEATHER_vHandleOverlayResponse(const MSG_XMWEATHER_OVERLAY_TILE_RESPONSE* m);
U8 T_XMWEATHER_u8GetPixelWeather(S32 x, S32 y, XMWEATHER_DATA_SELECTION eSelection);
// The winner of the per-condition counts: most votes, severity breaking ties.
U8 xmw_pick_weather(const U8* pu8Counts, int nConditions, XMWEATHER_DATA_SELECTION eSelection);
void T_XMWEATHER_vCaptureLoopPlayback(void);
void T_XMWEATHER_vReDrawLoopPlaybackTiles(void);
XMWEATHER_DATA_SELECTION xmw_selection();

// ---- Drawing (t_xmweather_draw.cpp)

// The colour grid of one set over the bitmap: the grid blend.
struct XmwPlacement {
    POINT centrePixel; // where the centre's map point lies
    POINT centreMM;
    S32 mmPerPixel;
    S32 pixelsPerMM;
    S32 left, right, top, bottom; // the visible rectangle, map metres
};
void T_XMWEATHER_vOverlayWeather_ColorGrid(BITMAP* pBitmap, const WINDOW_LOCATION& w,
                                           const XmwPlacement& p);
void T_XMWEATHER_vOverlayWeather_AlertIcons(BITMAP* pBitmap, const WINDOW_LOCATION& w,
                                            const XmwPlacement& p);
// One channel-wise blend of the weather colour over the chart pixel.
COLOR xmw_blend(COLOR weather, COLOR chart, U8 u8Alpha);
void T_XMWEATHER_vAdvanceLoopPlayback(void);
void T_XMWEATHER_vDrawSignalStrengthandLabel(BITMAP* pBitmap,
                                             WINDOW_SPECIFICATION_POINTER psWindowSpec);
// The signal icon of a receiver value, clamped to the six icons.
const ICON* xmw_signal_icon(U16 u16Signal);
// The banner text of the current slot, cut to the 50-byte buffer.
void xmw_banner_text(char* sOut, size_t nSize, U32 u32Code);
const char* xmw_alert_title(U32 u32Alert);
void xmw_load_icon_halves();
void T_XMWEATHER_vLoadStaticImage(void);
void T_XMWEATHER_vFreeStaticImage(void);

// ---- Information texts (t_xmweather_info.cpp)

void T_XMWEATHER_vHandleInfoResponse(const MSG_XMWEATHER_INFO_RESPONSE* pMessage);
// Builds the block without handing it on; FALSE for an answer of no kind
// this screen shows.
bool xmw_format_info(const MSG_XMWEATHER_INFO_RESPONSE* pMessage, XM_WEATHER_FORMAT_STRUCT* pBlock,
                     LANG_TEXT** ppTitle);
// Texts of table values; a value past its table gives "No Data".
const char* xmw_sky_text(U32 u32Index);
const char* xmw_grid_wind_text(U32 u32Index);

// ---- Diagnostics and confirmation (t_xmweather_diag.cpp)

BOOLEAN T_XMWEATHER_bConfirmClearNVM(void);
BOOLEAN T_XMWEATHER_bToggleDebug(void);
void T_XMWEATHER_vClearNVM(void);
void T_XMWEATHER_vCancelConf(void);
void T_XMWEATHER_vConfirmationSetup(LANG_TEXT* pQuestion, void (*pYes)(void), void (*pNo)(void));
// TRUE when a confirmation dialog took the key.
BOOLEAN T_XMWEATHER_bHandleConfKeys(const MSG_KEY_CHANGE* pKey);
bool xmw_conf_queued();
void xmw_conf_clear();
// A diagnostics key; the cursor directions move or act.
void xmw_diagnostics_key(const MSG_KEY_CHANGE* pKey);
// The tables of the diagnostics screen, one row per line, columns north,
// east, south, west.
extern const XMD_DIAGNOSTIC_INFO s_aeNextState[XMD_INFO_COUNT][4];
extern BOOLEAN (*const s_apAction[XMD_INFO_COUNT][4])(void);
// Row texts of the diagnostics values; out-of-range receiver bytes show '?'.
char xmw_lock_char(U8 u8Value);
char xmw_antenna_char(U8 u8Value);
const char* xmw_signal_text(U16 u16Signal);
// Value text of diagnostics row r (0 to 29) into the buffer; "" without one.
void xmw_diagnostics_value(int nRow, char* sOut, size_t nSize);
double xmw_bcd(U16 w);
const char* T_XMWEATHER_ps8FetchAuthorizationStatus(void);
