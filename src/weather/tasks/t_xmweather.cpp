// The weather view task: start-up and defaults, the mail loop with its two
// timers, the settings it watches, the receiver found and lost (views,
// layers, menus, info boxes), the store demonstration, the weather
// information menu, the warning ring with its banner, the connection alert
// and the key rules of the banners and screens.
#include "weather/tasks/t_xmweather_internal.h"

#include "accessory/bus/t_acc.h"
#include "chart/views/t_chart_nav.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/mail_payload.h"
#include "core/runtime/system_state.h"
#include "core/runtime/u_convert.h"
#include "lang/n2k.h"
#include "lang/nav.h"
#include "lang/system.h"
#include "lang/weather.h"
#include "nav/engine/t_nav.h"
#include "nav/engine/t_nav_alarm.h"
#include "ui/framework/menu_priority.h"
#include "ui/client/u_menu.h"
#include "weather/tasks/t_xmweather_data.h"
#include "weather/tasks/weather_rows.h"
#include "chart/client/chart_client.h"
#include "nav/note/t_nav_note.h"

#include <cstring>

namespace {

constexpr FOURCHARID kTX05 = FCID("TX05"), kXX05 = FCID("XX05"), kSPAL = FCID("SPAL"),
                     kCVEW = FCID("CVEW"), kICAC = FCID("ICAC"), kIWPM = FCID("IWPM"),
                     kSNCW = FCID("SNCW"), kSUDS = FCID("SUDS"), kSWLC = FCID("SWLC"),
                     kSWLL = FCID("SWLL"), kSWLA = FCID("SWLA"), kSWLD = FCID("SWLD"),
                     kSWLP = FCID("SWLP"), kSXMA = FCID("SXMA"), kSF05 = FCID("SF05"),
                     kSVWL = FCID("SVWL"), kSVCW = FCID("SVCW"), kSZCW = FCID("SZCW"),
                     kILAT = FCID("ILAT"), kILON = FCID("ILON"), kIHDG = FCID("IHDG"),
                     kICHD = FCID("ICHD"), kICLT = FCID("ICLT"), kICLN = FCID("ICLN"),
                     kICTD = FCID("ICTD"), kICND = FCID("ICND"), kCCST = FCID("CCST"),
                     kIDTM = FCID("IDTM"), kBWLC = FCID("BWLC"), kBWLF = FCID("BWLF");

constexpr S32 kAlertCheckMs = 180000;
constexpr S32 kLoopCaptureMs = 900000;
constexpr U32 kAllButCursor = 0xFFEF;
constexpr U32 kAllKeys = 0xFFFE;
constexpr S8 kNoAdvisory = -128;

// Alert radius limits per distance unit.
const MENU_LIMITS kAlertRadiusLimits[] = {{U_STAT_MILES, 60, 180, 5},
                                          {U_NAUT_MILES_FT, 52, 156, 4},
                                          {U_NAUT_MILES_M, 52, 156, 4},
                                          {U_NONE, 60, 180, 5}};
LANG_TEXT* const kOffOn[] = {&lang::Off, &lang::On};
constexpr U32 kOffOnValues[] = {0, 1};
LANG_TEXT* const kDisplayTexts[] = {&lang::Wx_Forecast_Weather, &lang::Wx_Current_Weather};
LANG_TEXT* const kDetailTexts[] = {&lang::Wx_All_Weather, &lang::Wx_Color_Grid_Only,
                                   &lang::Wx_Icons_Only};
constexpr U32 kDetailValues[] = {0, 1, 2};

struct WeatherWindow {
    LAYER_ID view;
    SPLIT_WINDOW_TYPE split;
};
constexpr WeatherWindow AllXMWeatherViews[] = {
    {XMWEATHER_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
    {CHART_PLUS_XMWEATHER_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW}};

constexpr LAYER_ID kEveryView = static_cast<LAYER_ID>(USED_BY_ALL);
constexpr LAYER_ID kNoView = static_cast<LAYER_ID>(USED_BY_NONE);

void signal(SEMA s) {
    L_SEMA_Signal(s);
}

bool boat(POINT* p) {
    S32 x = 0, y = 0;
    BOOLEAN vx = FALSE, vy = FALSE;
    if (!H_DATABASE_bFetchS32(kILON, &x, &vx, nullptr) ||
        !H_DATABASE_bFetchS32(kILAT, &y, &vy, nullptr) || !vx || !vy)
        return false;
    *p = {x, y};
    return true;
}

void T_XMWEATHER_vSetLegend() {
    U_VIEW_bUnRegisterLayer(XMWEATHER_LEGEND_LAYER);
    U_VIEW_bUnRegisterLayer(CHART_PLUS_XMWEATHER_LEGEND_LAYER);
    if (s_bDisplayLegend && !s_bPOS_mode) {
        DRAW_FUNCTION* f = s_bDisplayCurrentData ? T_XMWEATHER_vDrawCurrentLegend
                                                 : T_XMWEATHER_vDrawForecastLegend;
        U_VIEW_bRegisterLayer(f, XMWEATHER_LEGEND_LAYER, XMWEATHER_VIEW_PRIORITY, 0, 0, TRUE,
                              nullptr, nullptr, nullptr);
        U_VIEW_bRegisterLayer(f, CHART_PLUS_XMWEATHER_LEGEND_LAYER,
                              CHART_PLUS_XMWEATHER_VIEW_PRIORITY, 0, 0, TRUE, nullptr, nullptr,
                              nullptr);
    }
    signal(SEMA_VIEW_UPDATE);
}

void T_XMWEATHER_vSetupMenuItems(bool on) {
    if (!on) {
        for (LANG_TEXT* t :
             {&lang::Wx_Legend, &lang::Wx_Alert_Radius, &lang::Wx_XM_Info, &lang::Wx_XM_Diagnostic})
            U_MENU_bUnregisterSubMenuItem(&lang::XM_Weather, t);
        unregister_menu_row(weather_rows::row(weather_rows::ROW::XM_WEATHER));
        for (const WeatherWindow& w : AllXMWeatherViews)
            for (LANG_TEXT* t :
                 {&lang::Wx_Weather_Display, &lang::Wx_Detail_Level, &lang::Wx_Loop_Playback})
                U_MENU_bUnregisterHotMenuItem(t, w.view, w.split);
        return;
    }
    register_menu_sub_menu_row(weather_rows::row(weather_rows::ROW::XM_WEATHER));
    U_MENU_bRegisterSubMenuSelectorMenu(&lang::Wx_Legend, &lang::XM_Weather, nullptr,
                                        MENU_PRIORITY_0, kSWLL, 2, kOffOn, kOffOnValues, M_BASIC);
    U_MENU_bRegisterSubMenuSliderMenu(&lang::Wx_Alert_Radius, &lang::XM_Weather, nullptr,
                                      MENU_PRIORITY_1, kSWLA, kAlertRadiusLimits, nullptr, nullptr,
                                      nullptr, M_BASIC);
    U_MENU_bRegisterSubMenuActionMenu(&lang::Wx_XM_Info, &lang::XM_Weather, nullptr,
                                      MENU_PRIORITY_3, T_XMWEATHER_vRadioID, FALSE, M_BASIC);
    U_MENU_bRegisterSubMenuActionMenu(&lang::Wx_XM_Diagnostic, &lang::XM_Weather, nullptr,
                                      MENU_PRIORITY_4, T_XMWEATHER_vDiagnostics, FALSE, M_ADVANCED);
    for (const WeatherWindow& w : AllXMWeatherViews) {
        U_MENU_bRegisterZipmenuMenu(w.view, w.split);
        U_MENU_bRegisterHotSelectorMenu(&lang::Wx_Weather_Display, nullptr, MENU_XMWEATHER_DISPLAY,
                                        kSWLC, 2, kDisplayTexts, kOffOnValues, M_BASIC, w.view,
                                        w.split);
        U_MENU_bRegisterHotSelectorMenu(&lang::Wx_Detail_Level, nullptr, MENU_XMWEATHER_DETAIL,
                                        kSWLD, 3, kDetailTexts, kDetailValues, M_BASIC, w.view,
                                        w.split);
        U_MENU_bRegisterHotSelectorMenu(&lang::Wx_Loop_Playback, nullptr, MENU_XMWEATHER_PLAYBACK,
                                        kSWLP, 2, kOffOn, kOffOnValues, M_BASIC, w.view, w.split);
    }
}

void publish_info_boxes(bool found) {
    H_DATABASE_bUpdateEverythingVoidPointer(
        kBWLC,
        found ? reinterpret_cast<void*>(T_XMWEATHER_vRenderXMWeatherCurrentInfoBox) : nullptr,
        P_NORMAL, D_POINTER, lang::Wx_Current_Weather, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingVoidPointer(
        kBWLF,
        found ? reinterpret_cast<void*>(T_XMWEATHER_vRenderXMWeatherForecastInfoBox) : nullptr,
        P_NORMAL, D_POINTER, lang::Wx_Forecast_Weather, DB_NO_TIMEOUT);
    signal(SEMA_INFOBOX_UPDATE);
}

void T_XMWEATHER_vUnitFound(bool online) {
    s_bunitFound = online;
    if (online) {
        H_DATABASE_bUpdateEverythingBoolean(kSVWL, TRUE, P_NORMAL, D_UNKNOWN, lang::Wx_View,
                                            DB_NO_TIMEOUT);
        U_VIEW_bRegisterLayer(T_XMWEATHER_vDrawWeatherLinkView, XMWEATHER_VIEW_PRIORITY, kNoView, 0,
                              kSVWL, TRUE, nullptr, nullptr, &lang::Optional_Accessory);
        U_VIEW_bRegisterLayer(T_XMWEATHER_vDrawWeatherInfoLayer, INFO_XMWEATHER_LAYER,
                              XMWEATHER_VIEW_PRIORITY, 0, 0, TRUE, nullptr, nullptr, nullptr);
        H_DATABASE_bUpdateEverythingBoolean(kSVCW, TRUE, P_NORMAL, D_UNKNOWN, lang::Wx_Chart_View,
                                            DB_NO_TIMEOUT);
        U_VIEW_bRegisterLayerSplit(T_XMWEATHER_vDrawWeatherLinkView,
                                   CHART_PLUS_XMWEATHER_VIEW_PRIORITY, kNoView, 0, kSVCW, TRUE,
                                   nullptr, nullptr, nullptr, SPLIT_RIGHT_WINDOW, kSZCW);
        U_VIEW_bRegisterLayerSplit(T_CHART_vDrawChartView, CHART_PLUS_XMWEATHER_VIEW_PRIORITY,
                                   kNoView, 0, kSVCW, TRUE, nullptr, nullptr,
                                   &lang::Optional_Accessory, SPLIT_LEFT_WINDOW, kSZCW);
        U_VIEW_bRegisterLayer(T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView,
                              INFO_CHART_XMWEATHER_LAYER, CHART_PLUS_XMWEATHER_VIEW_PRIORITY, 0, 0,
                              TRUE, nullptr, nullptr, nullptr);
        U_MENU_bRegisterInfoMenu(&lang::Wx_Weather_Info);
        U_MENU_bRegisterInfoActionMenu(&lang::Wx_Nearest_City, &lang::Wx_Weather_Info,
                                       MENU_NEAREST_CITY, T_XMWEATHER_vWeatherInfoNearestCity,
                                       FALSE, M_BASIC);
        U_MENU_bRegisterInfoActionMenu(&lang::Wx_Nearest_Lightning, &lang::Wx_Weather_Info,
                                       MENU_NEAREST_LIGHTNING,
                                       T_XMWEATHER_vWeatherInfoNearestLightning, FALSE, M_BASIC);
        U_MENU_bRegisterInfoActionMenu(&lang::Wx_Nearest_Storm, &lang::Wx_Weather_Info,
                                       MENU_NEAREST_STORM, T_XMWEATHER_vWeatherInfoNearestStorm,
                                       FALSE, M_BASIC);
        U_MENU_bRegisterInfoActionMenu(
            &lang::Wx_Nearest_Weather, &lang::Wx_Weather_Info, MENU_NEAREST_WEATHER,
            T_XMWEATHER_vWeatherInfoNearestStrongWeather, FALSE, M_BASIC);
        publish_info_boxes(true);
        T_XMWEATHER_vSetupMenuItems(true);
        return;
    }
    U_VIEW_bUnRegisterLayer(INFO_CHART_XMWEATHER_LAYER);
    U_VIEW_bUnRegisterLayerSplit(CHART_PLUS_XMWEATHER_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
    U_VIEW_bUnRegisterLayerSplit(CHART_PLUS_XMWEATHER_VIEW_PRIORITY, SPLIT_LEFT_WINDOW);
    U_VIEW_bUnRegisterLayer(XMWEATHER_VIEW_PRIORITY);
    U_VIEW_bUnRegisterLayer(INFO_XMWEATHER_LAYER);
    publish_info_boxes(false);
    T_XMWEATHER_vSetupMenuItems(false);
}

TIMER_INFO* start_timer(S32 ms, SEMA sema, int line, const char* text) {
    TIMER_INFO* t = L_TIMER_Allocate();
    if (!t) {
        ERROR_error("./Working/SOURCE/t_xmweather", line, text);
        U_RESET_vReset(FALSE, FALSE);
        return nullptr;
    }
    L_TIMER_Start(t, ms, ms, sema);
    return t;
}

void T_XMWEATHER_vInitSimulatedData() {
    static bool s_bDone = false;
    if (s_bDone) return;
    s_bDone = true;
    H_DATABASE_bUpdateEverythingBoolean(kSVWL, TRUE, P_NORMAL, D_UNKNOWN, lang::Wx_View,
                                        DB_NO_TIMEOUT);
    U_VIEW_bRegisterLayer(T_XMWEATHER_vDrawWeatherSimView, XMWEATHER_VIEW_PRIORITY, kNoView, 0,
                          kSVWL, TRUE, nullptr, nullptr, &lang::Optional_Accessory);
    H_DATABASE_bUpdateValueU32(kSWLL, 0, P_NORMAL);
}

// ---- The warning ring

void advance_banner() {
    s_as8WarningAndAlertType[s_u32CurrentWarningAndAlertIdx] = -1;
    s_u32CurrentWarningAndAlertIdx = (s_u32CurrentWarningAndAlertIdx + 1) % XMW_WARNING_SLOTS;
    if (s_as8WarningAndAlertType[s_u32CurrentWarningAndAlertIdx] == -1) {
        s_bWarningBannerInUse = FALSE;
        xmw_sync_keys();
        U_VIEW_bUnRegisterLayer(XMWEATHER_ALERT_BANNER_LAYER);
    }
    signal(SEMA_KEYCLICK_GOOD);
    signal(SEMA_VIEW_UPDATE);
}

// ---- Weather information menu

void send_info_menu(XMWEATHER_INFO_MENU_SELECTION sel) {
    auto* m = static_cast<MSG_XMWEATHER_INFO_MENU*>(
        H_MEMORY_pvCalloc(1, sizeof(MSG_XMWEATHER_INFO_MENU)));
    m->header.Cmd = CMD_ID_XMWEATHER_INFO_MENU;
    m->selection = sel;
    L_MBOX_Send(M_XMWEATHER, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0);
    signal(SEMA_KEYCLICK_GOOD);
}

void T_XMWEATHER_vHandleWeatherInfoMenuSelection(const MSG_XMWEATHER_INFO_MENU* m) {
    POINT b;
    if (!boat(&b)) {
        T_NAV_vSetNavUIError(&lang::Fix_Required);
        signal(SEMA_KEYCLICK_BAD);
        return;
    }
    POSITION deg{};
    nv_MeterToDegr(&b, &deg);
    if (m->selection == INFO_MENU_NEAREST_CITY) {
        POSITION city{};
        T_XMWEATHER_DATA_vLocateNearestCity(deg, b, &city);
    } else if (m->selection <= INFO_MENU_NEAREST_WEATHER) {
        T_XMWEATHER_DATA_vLocateNearestWeather(m->selection);
    }
}

void T_XMWEATHER_vHandleWeatherInfoMenuResponse(const MSG_XMWEATHER_INFO_MENU_RESPONSE* m) {
    POINT b;
    if (!boat(&b)) return;
    if (!m->bResultFound) {
        T_NAV_vSetNavUINote(&lang::Wx_No_Results, nullptr, FALSE);
        return;
    }
    T_NAV_vMakeCursorActive();
    F32 heading = 0;
    if (db_read_valid_f32(kIHDG, &heading))
        H_DATABASE_bUpdateEverythingFloat(kICHD, heading, P_NORMAL, D_HEADING, nullptr,
                                          DB_NO_TIMEOUT);
    POINT c{};
    nv_DegrToMeter(&m->posWeatherLocation, &c);
    db_put_position_mm(kICLT, kICLN, c.y, c.x);
    H_DATABASE_bUpdateEverythingFloat(kICTD, static_cast<F32>(m->posWeatherLocation.lat), P_NORMAL,
                                      D_POSITION_LAT, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingFloat(kICND, static_cast<F32>(m->posWeatherLocation.lon), P_NORMAL,
                                      D_POSITION_LON, nullptr, DB_NO_TIMEOUT);
    T_NAV_vUpdateCursorDistAndBearing(&b, &c);
}

bool alert_needs_display(U32 a) {
    return a == XMALERT_CHECK_ANTENNA || a == XMALERT_SIGNAL || a == XMALERT_CH_UNAVAILABLE ||
           a == XMALERT_CH_UNAUTHORIZED;
}

void close_alert() {
    s_bXMAlertMessageDisplayed = FALSE;
    xmw_sync_keys();
    U_VIEW_bUnRegisterLayer(XMWEATHER_ALERT_INFO_LAYER);
}

// The warnings and the connection alert speak for a receiver: once it is
// lost they would stand over every view with nothing behind them.
void drop_receiver_boxes() {
    memset(s_as8WarningAndAlertType, -1, sizeof s_as8WarningAndAlertType);
    s_u32CurrentWarningAndAlertIdx = s_u32NextWarningAndAlertIdx = 0;
    if (s_bWarningBannerInUse) {
        s_bWarningBannerInUse = FALSE;
        xmw_sync_keys();
        U_VIEW_bUnRegisterLayer(XMWEATHER_ALERT_BANNER_LAYER);
    }
    if (s_bXMAlertMessageDisplayed) close_alert();
    signal(SEMA_VIEW_UPDATE);
}

} // namespace

// ---- State

namespace xmw_view {
XMWEATHER_OVERLAY_TILE s_aXMWeatherOverlayTiles[XMW_SCREEN_TILES];
XMWEATHER_OVERLAY_TILE s_aLoopPlaybackImage[3][XMW_SCREEN_TILES];
U32 s_au32LoopPlaybackImageTimestamp[3];
S32 s_s32WeatherMapLeftBorder, s_s32WeatherMapUpperBorder, s_s32WeatherMapRightBorder,
    s_s32WeatherMapLowerBorder;
BOOLEAN s_bWeatherMapBordersInited;
S8 s_as8WarningAndAlertType[XMW_WARNING_SLOTS];
U32 s_u32CurrentWarningAndAlertIdx;
U32 s_u32NextWarningAndAlertIdx;
std::atomic<BOOLEAN> s_bWarningBannerInUse;
BOOLEAN s_bRunSystemFlag;
BOOLEAN s_bPOS_mode;
BOOLEAN s_bunitFound;
std::atomic<BOOLEAN> s_bDisplayCurrentData{TRUE};
std::atomic<BOOLEAN> s_bDisplayLegend{TRUE};
float s_fMinSearchRadiusMeters;
std::atomic<U32> s_nDetailLevel;
S32 s_s32WeatherChartPixelsPerMM;
BOOLEAN s_bScaleFromZoom;
S32 s_s32ZoomPixelsPerMM;
std::atomic<BOOLEAN> s_bDisplayRetrieveDataMsg;
std::atomic<BOOLEAN> s_bSavedBitmapValid;
std::atomic<U32> s_eXMAlertMessage;
BOOLEAN s_bXMAlertMessageDisplayed;
std::atomic<U32> s_eDiagnosticInfo;
std::atomic<U8> s_u8TopLine;
std::atomic<BOOLEAN> s_bRadioIDShown;
TIMER_INFO* s_pXMUpdateTimer;
TIMER_INFO* s_pXMLoopPlaybackTimer;
std::atomic<BOOLEAN> s_bWeatherLoopPlayback;
U8 s_nNextLoopPlaybackImageCaptureIdx;
std::atomic<U8> s_nPlaybackLoopIdx{XMW_LIVE_FRAME};
std::atomic<U8> s_nPlaybackLoopCount{XMW_LIVE_FRAME};
U8 s_nLoopPlaybackRepeatCount;
BITMAP* s_pXMWeatherImage;
} // namespace xmw_view

void xmw_view_reset() {
    memset(s_aXMWeatherOverlayTiles, 0, sizeof s_aXMWeatherOverlayTiles);
    memset(s_aLoopPlaybackImage, 0, sizeof s_aLoopPlaybackImage);
    memset(s_au32LoopPlaybackImageTimestamp, 0, sizeof s_au32LoopPlaybackImageTimestamp);
    s_s32WeatherMapLeftBorder = s_s32WeatherMapUpperBorder = s_s32WeatherMapRightBorder =
        s_s32WeatherMapLowerBorder = 0;
    s_bWeatherMapBordersInited = FALSE;
    memset(s_as8WarningAndAlertType, -1, sizeof s_as8WarningAndAlertType);
    s_u32CurrentWarningAndAlertIdx = s_u32NextWarningAndAlertIdx = 0;
    s_bWarningBannerInUse = FALSE;
    s_bRunSystemFlag = s_bPOS_mode = s_bunitFound = FALSE;
    s_bDisplayCurrentData = TRUE;
    s_bDisplayLegend = TRUE;
    s_nDetailLevel = 0;
    s_s32WeatherChartPixelsPerMM = s_s32ZoomPixelsPerMM = 0;
    s_bScaleFromZoom = FALSE;
    s_bDisplayRetrieveDataMsg = s_bSavedBitmapValid = FALSE;
    s_eXMAlertMessage = XMALERT_NONE;
    s_bXMAlertMessageDisplayed = FALSE;
    s_eDiagnosticInfo = XMD_NONE;
    s_u8TopLine = 0;
    s_bRadioIDShown = FALSE;
    s_pXMUpdateTimer = s_pXMLoopPlaybackTimer = nullptr; // a fresh kernel has fresh timers
    s_bWeatherLoopPlayback = FALSE;
    s_nNextLoopPlaybackImageCaptureIdx = 0;
    s_nPlaybackLoopIdx = s_nPlaybackLoopCount = XMW_LIVE_FRAME;
    s_nLoopPlaybackRepeatCount = 0;
    xmw_conf_clear();
}

// The keys of the banners and screens, registered anew from what is shown:
// every key but the cursor key while any of them is up, the cursor key too
// for the diagnostics screen and the confirmation dialog. The keyboard
// removes one registration of the task per key at a time, so the task never
// holds more than one: a screen closed while another stays up (the banner
// over the diagnostics, the last confirmation) leaves that one its keys.
void xmw_sync_keys() {
    U_KEYBOARD_bUnregisterKeys(M_XMWEATHER, kAllKeys);
    const bool cursor = s_eDiagnosticInfo != XMD_NONE || xmw_conf_queued();
    if (!cursor && !s_bWarningBannerInUse && !s_bXMAlertMessageDisplayed && !s_bRadioIDShown)
        return;
    U_KEYBOARD_bRegisterKeys(M_XMWEATHER, kAllButCursor, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                             REGISTER_DIALOG_BOX);
    if (cursor)
        U_KEYBOARD_bRegisterKeys(M_XMWEATHER, KEY_MASK_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4,
                                 REGISTER_DIALOG_BOX);
}

void T_XMWEATHER_vSetDefaults(BOOLEAN bSetFactoryDefaults) {
    const U32 prio = bSetFactoryDefaults ? P_NORMAL : P_DEFAULT_SETTING;
    H_DATABASE_bUpdateValueBoolean(kSF05, FALSE, prio);
    H_DATABASE_bUpdateEverythingBoolean(kSVWL, TRUE, prio, D_UNKNOWN, lang::Wx_View, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingBoolean(kSVCW, TRUE, prio, D_UNKNOWN, lang::Wx_Chart_View,
                                        DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingS32(kSZCW, 40, prio, D_UNKNOWN, lang::Wx_Chart_View, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingU32(kSWLC, 1, prio, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    s_fMinSearchRadiusMeters =
        static_cast<float>(dConvertToInternal(60.0, D_DISTANCE, U_STAT_MILES));
    H_DATABASE_bUpdateEverythingFloat(kSWLA, s_fMinSearchRadiusMeters, prio, D_FLOAT, nullptr,
                                      DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingU32(kSWLD, 0, prio, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingU32(kSWLL, 1, prio, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingU32(kSWLP, 0, prio, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

void T_XMWEATHER_vInit(void) {
    db_publish_task_mailbox(kTX05, M_XMWEATHER, "XMWeather Task Maibox");
    if (H_DATABASE_bUpdateEverythingU32(kXX05, M_XMWEATHER_DATA, P_NORMAL, D_MAILBOX,
                                        lang::XM_Weather, DB_NO_TIMEOUT)) {
        ERROR_error("./Working/SOURCE/t_xmweather", 791,
                    "Somebody else registered the XMWeather Accessory");
        U_RESET_vReset(FALSE, FALSE);
    }
    T_XMWEATHER_vSetDefaults(FALSE);
    for (FOURCHARID k :
         {kSPAL, kCVEW, kICAC, kIWPM, kSNCW, kSUDS, kSWLC, kSWLL, kSWLA, kSWLD, kSWLP, kSXMA})
        H_DATABASE_bRegisterForDataWithConditions(k, M_XMWEATHER, TRUE, FALSE, FALSE);
    H_DATABASE_bUpdateEverythingU32(FCID("IXCC"), XMW_HATCH, P_NORMAL, D_UNKNOWN, nullptr,
                                    DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingBoolean(FCID("IXCL"), FALSE, P_NORMAL, D_UNKNOWN, nullptr,
                                        DB_NO_TIMEOUT);
    for (FOURCHARID k : {FCID("IXCV"), FCID("IXCW"), FCID("IXFW")})
        H_DATABASE_bUpdateEverythingU32(k, 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingBoolean(FCID("IXFS"), FALSE, P_NORMAL, D_UNKNOWN, nullptr,
                                        DB_NO_TIMEOUT);
    s_bPOS_mode = s_bRunSystemFlag = s_bunitFound = FALSE;
    s_bDisplayLegend = db_stored_u32(kSWLL, 1) != 0;
    T_XMWEATHER_vSetLegend();
    s_fMinSearchRadiusMeters = db_stored_f32(kSWLA, s_fMinSearchRadiusMeters);
    s_bDisplayCurrentData = db_stored_u32(kSWLC, 1) != 0;
    s_nDetailLevel = db_stored_u32(kSWLD, 0);
    s_bWeatherLoopPlayback = (db_stored_u32(kSWLP, 0) & 0xFF) != 0;
    xmw_load_icon_halves();
    memset(s_as8WarningAndAlertType, -1, sizeof s_as8WarningAndAlertType);
}

void xmw_view::xmw_withdraw_retrieving_message(void) {
    if (s_bDisplayRetrieveDataMsg.exchange(FALSE)) U_VIEW_bUnRegisterLayer(XMWEATHER_INFO_LAYER);
}

void T_XMWEATHER_vDisplayRetrievingDataMsg(BOOLEAN bOn) {
    s_bSavedBitmapValid = FALSE;
    // The diagnostics and the radio's id are drawn on the same layer number:
    // the message takes down only itself, and does not come over them.
    xmw_withdraw_retrieving_message();
    if (bOn && s_eDiagnosticInfo == XMD_NONE && !s_bRadioIDShown) {
        U_VIEW_bRegisterLayer(T_XMWEATHER_vDrawRetrievingData, XMWEATHER_INFO_LAYER,
                              XMWEATHER_VIEW_PRIORITY, 0, 0, TRUE, nullptr, nullptr, nullptr);
        U_VIEW_bRegisterLayer(T_XMWEATHER_vDrawRetrievingData, XMWEATHER_INFO_LAYER,
                              CHART_PLUS_XMWEATHER_VIEW_PRIORITY, 0, 0, TRUE, nullptr, nullptr,
                              nullptr);
        s_bDisplayRetrieveDataMsg = TRUE;
    }
    signal(SEMA_VIEW_UPDATE);
}

void T_XMWEATHER_vHandleNewData(const MESSAGE_NEW_DATA* n) {
    const FOURCHARID k = n->FourCharId;
    const U32 v = n->dbValue.u32Val;
    if (k == kSXMA) {
        s_eXMAlertMessage = v;
        if (alert_needs_display(v)) {
            if (!s_bXMAlertMessageDisplayed) {
                s_bXMAlertMessageDisplayed = TRUE;
                xmw_sync_keys();
                U_VIEW_bRegisterLayer(T_XMWEATHER_vDrawXMAlert, XMWEATHER_ALERT_INFO_LAYER,
                                      kEveryView, 0, 0, TRUE, nullptr, nullptr, nullptr);
            }
        } else if (s_bXMAlertMessageDisplayed) {
            close_alert();
        }
    } else if (k == kICAC) {
        if (v == 0 && T_NAV_WEATHER_bIsMyWeatherCursorView(UNKNOWN_VIEW, UNKNOWN_SPLIT)) {
            T_XMWEATHER_bInitWeatherData();
            if (s_bWeatherLoopPlayback) T_XMWEATHER_vReDrawLoopPlaybackTiles();
        }
    } else if (k == kSWLC) {
        s_bDisplayCurrentData = v != 0;
        T_XMWEATHER_bInitWeatherData();
        T_XMWEATHER_vSetLegend();
        if (s_bWeatherLoopPlayback) T_XMWEATHER_vReDrawLoopPlaybackTiles();
    } else if (k == kSWLD) {
        s_nDetailLevel = v;
        s_bSavedBitmapValid = FALSE;
    } else if (k == kSWLL) {
        s_bDisplayLegend = v != 0;
        T_XMWEATHER_vSetLegend();
    } else if (k == kIWPM) {
        const S32 s = n->dbValue.s32Val;
        // The first scale the chart publishes rebuilds the tiles even when it
        // equals the zoom level's: the requests made before it were not
        // answered.
        if (s != s_s32WeatherChartPixelsPerMM || s_bScaleFromZoom) {
            s_s32WeatherChartPixelsPerMM = s;
            s_s32ZoomPixelsPerMM = s;
            T_XMWEATHER_bInitWeatherData();
            if (s_bWeatherLoopPlayback) T_XMWEATHER_vReDrawLoopPlaybackTiles();
        }
    } else if (k == kSWLP) {
        const BOOLEAN on = (v & 0xFF) != 0;
        if (on != s_bWeatherLoopPlayback) {
            s_bWeatherLoopPlayback = on;
            if (on) {
                T_XMWEATHER_vReDrawLoopPlaybackTiles();
                s_nPlaybackLoopIdx = XMW_LIVE_FRAME;
                s_nPlaybackLoopCount = XMW_LIVE_FRAME;
            }
            s_bSavedBitmapValid = FALSE;
        }
    } else if (k == kSUDS) {
        s_bSavedBitmapValid = FALSE;
    } else if (k == kSNCW) {
        if (!s_bPOS_mode) T_XMWEATHER_vDisplayRetrievingDataMsg(TRUE);
    } else if (k == kCVEW) {
        if (!s_bPOS_mode) {
            if (v == XMWEATHER_VIEW_PRIORITY || v == CHART_PLUS_XMWEATHER_VIEW_PRIORITY)
                T_XMWEATHER_bInitWeatherData();
        } else if (v == XMWEATHER_VIEW_PRIORITY) {
            T_XMWEATHER_vLoadStaticImage();
        } else {
            T_XMWEATHER_vFreeStaticImage();
        }
    } else if (k == kSWLA) {
        s_fMinSearchRadiusMeters = n->dbValue.fVal;
    }
}

void T_XMWEATHER_vHandleKeys(const MSG_KEY_CHANGE* pKey) {
    const bool exit = pKey->key == KEY_MASK_EXIT;
    if (T_XMWEATHER_bHandleConfKeys(pKey)) return;
    if (s_bWarningBannerInUse && exit) {
        advance_banner();
        return;
    }
    if (s_bXMAlertMessageDisplayed) {
        if (exit) {
            close_alert();
            signal(SEMA_KEYCLICK_GOOD);
            signal(SEMA_VIEW_UPDATE);
            return;
        }
    } else if (exit) {
        s_eDiagnosticInfo = XMD_NONE;
        s_bRadioIDShown = FALSE;
        xmw_sync_keys();
        U_VIEW_bUnRegisterLayer(XMWEATHER_INFO_LAYER);
        s_bDisplayRetrieveDataMsg = FALSE;
        signal(SEMA_KEYCLICK_GOOD);
        signal(SEMA_VIEW_UPDATE);
        return;
    }
    if (s_eDiagnosticInfo != XMD_NONE) xmw_diagnostics_key(pKey);
}

void T_XMWEATHER_vHandleWarningAlertBanner(U8 u8AlertType) {
    if (s_bPOS_mode) return;
    const S8 type = static_cast<S8>(u8AlertType);
    if (!s_bWarningBannerInUse && type != kNoAdvisory) {
        s_bWarningBannerInUse = TRUE;
        xmw_sync_keys();
        U_VIEW_bRegisterLayer(T_XMWEATHER_vDrawWarningAlert, XMWEATHER_ALERT_BANNER_LAYER,
                              kEveryView, 0, 0, TRUE, nullptr, nullptr, nullptr);
    }
    if (s_u32CurrentWarningAndAlertIdx < s_u32NextWarningAndAlertIdx)
        for (U32 i = s_u32CurrentWarningAndAlertIdx; i < s_u32NextWarningAndAlertIdx; ++i)
            if (s_as8WarningAndAlertType[i] == type) return;
    s_as8WarningAndAlertType[s_u32NextWarningAndAlertIdx] = type;
    s_u32NextWarningAndAlertIdx = (s_u32NextWarningAndAlertIdx + 1) % XMW_WARNING_SLOTS;
    signal(SEMA_VIEW_UPDATE);
}

void T_XMWEATHER_vHandleUnitFound(BOOLEAN bUnitFound) {
    if (!bUnitFound) {
        T_XMWEATHER_vUnitFound(false);
        drop_receiver_boxes();
        return;
    }
    if (!s_bRunSystemFlag) {
        s_bunitFound = TRUE;
        return;
    }
    if (s_bPOS_mode) {
        T_XMWEATHER_vInitSimulatedData();
        return;
    }
    T_XMWEATHER_vUnitFound(true);
    T_XMWEATHER_bInitWeatherData();
    if (!s_pXMUpdateTimer)
        s_pXMUpdateTimer = start_timer(kAlertCheckMs, SEMA_TIMER_XMWEATHER, 1066,
                                       "WeatherInfo Box - Out of timers");
    s_nNextLoopPlaybackImageCaptureIdx = 0;
    if (!s_pXMLoopPlaybackTimer)
        s_pXMLoopPlaybackTimer = start_timer(kLoopCaptureMs, SEMA_TIMER_XM_LOOP_PLAYBACK, 1078,
                                             "XMWeather Loop Playback - Out of timers");
}

void T_XMWEATHER_vRunSystem(void) {
    s_bRunSystemFlag = TRUE;
    U32 state = 0;
    if (db_read_valid_u32(kCCST, &state) && state == STATE_POINT_OF_SALE) {
        s_bPOS_mode = TRUE;
        T_XMWEATHER_vInitSimulatedData();
        s_bSavedBitmapValid = FALSE;
        s_bDisplayRetrieveDataMsg = FALSE;
        U_VIEW_bUnRegisterLayer(XMWEATHER_INFO_LAYER);
        signal(SEMA_VIEW_UPDATE);
    }
    if (s_bunitFound) T_XMWEATHER_vHandleUnitFound(TRUE);
}

void T_XMWEATHER_vHandleMail(MSGHEADER* h) {
    auto* g = reinterpret_cast<GENERIC_MESSAGE*>(h);
    switch (g->Cmd) {
    case CMD_ID_SHUTDOWN:
        if (s_pXMLoopPlaybackTimer) L_TIMER_Stop(s_pXMLoopPlaybackTimer);
        break;
    case CMD_ID_NEW_DATA:
        T_XMWEATHER_vHandleNewData(reinterpret_cast<MESSAGE_NEW_DATA*>(h));
        break;
    case CMD_ID_RESET_POS:
        T_XMWEATHER_vSetDefaults(TRUE);
        break;
    case CMD_ID_KEY_CHANGE:
        T_XMWEATHER_vHandleKeys(reinterpret_cast<MSG_KEY_CHANGE*>(h));
        break;
    case CMD_ID_RUN_SYSTEM:
        T_XMWEATHER_vRunSystem();
        break;
    case CMD_ID_UNIT_FOUND:
        T_XMWEATHER_vHandleUnitFound(reinterpret_cast<MSG_UNIT_FOUND*>(h)->state);
        break;
    case CMD_ID_XMWEATHER_INFO_MENU:
        T_XMWEATHER_vHandleWeatherInfoMenuSelection(reinterpret_cast<MSG_XMWEATHER_INFO_MENU*>(h));
        break;
    case CMD_ID_XMWEATHER_INFO_MENU_RESPONSE:
        T_XMWEATHER_vHandleWeatherInfoMenuResponse(
            reinterpret_cast<MSG_XMWEATHER_INFO_MENU_RESPONSE*>(h));
        break;
    case CMD_ID_XMWEATHER_INFO_RESPONSE:
        T_XMWEATHER_vHandleInfoResponse(reinterpret_cast<MSG_XMWEATHER_INFO_RESPONSE*>(h));
        break;
    case CMD_ID_XMWEATHER_OVERLAY_NEW_DATA:
        T_XMWEATHER_vHandleOverlayNewData(reinterpret_cast<MSG_XMWEATHER_OVERLAY_NEW_DATA*>(h));
        break;
    case CMD_ID_XMWEATHER_WARNING_ALERT:
        T_XMWEATHER_vHandleWarningAlertBanner(
            reinterpret_cast<MSG_XMWEATHER_WARNING_ALERT*>(h)->u8AlertType);
        break;
    case CMD_ID_XMWEATHER_OVERLAY_TILE_RESPONSE:
        T_XMWEATHER_vHandleOverlayResponse(
            reinterpret_cast<MSG_XMWEATHER_OVERLAY_TILE_RESPONSE*>(h));
        break;
    default:
        break;
    }
    mail_dispose(h);
}

void T_XMWEATHER_vMain(void) {
    T_XMWEATHER_vInit();
    static constexpr SEMA kWait[] = {SEMA_MBOX_XMWEATHER, SEMA_TIMER_XMWEATHER,
                                     SEMA_TIMER_XM_LOOP_PLAYBACK, 0};
    for (;;) {
        const ERC s = L_SEMA_WaitMultiple(kWait);
        if (s == SEMA_TIMER_XMWEATHER) {
            T_XMWEATHER_DATA_vVerifyAlertDisplayList();
        } else if (s == SEMA_TIMER_XM_LOOP_PLAYBACK) {
            T_XMWEATHER_vCaptureLoopPlayback();
        } else if (s == SEMA_MBOX_XMWEATHER) {
            while (MSGHEADER* h = L_MBOX_Receive(M_XMWEATHER))
                T_XMWEATHER_vHandleMail(h);
        }
    }
}

void T_XMWEATHER_vRequestInfo(POINT* pptMM, POSITION* ppos, S32 s32MaxDiffMM) {
    T_XMWEATHER_DATA_vRequestInfoData(pptMM, ppos, s32MaxDiffMM);
}

void T_XMWEATHER_vWeatherInfoNearestCity(void) {
    send_info_menu(INFO_MENU_NEAREST_CITY);
}
void T_XMWEATHER_vWeatherInfoNearestLightning(void) {
    send_info_menu(INFO_MENU_NEAREST_LIGHTNING);
}
void T_XMWEATHER_vWeatherInfoNearestStorm(void) {
    send_info_menu(INFO_MENU_NEAREST_STORM);
}
void T_XMWEATHER_vWeatherInfoNearestStrongWeather(void) {
    send_info_menu(INFO_MENU_NEAREST_WEATHER);
}
