// The chart task: its loop, mails, settings notifications, timers, the chart
// set-up sequence, the render checkpoint, palettes and auto zoom.
#include "chart/task/t_chart.h"

#include "chart/pool/t_chart_gridwise.h"
#include "chart/views/t_chart_layer.h"
#include "chart/pool/t_chart_pool.h"
#include "chart/views/t_chart_settings.h"
#include "chart/views/t_chart_setup.h"
#include "chart/views/t_chart_view.h"
#include "chart/pool/u_chart_generic.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/h_profile.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_timer.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_convert.h"
#include "graphics/color.h"
#include "host/devices/host_dev.h"
#include "lang/chart.h"
#include "lang/wpmanager.h"
#include "lang/nav.h"
#include "chart/views/chart_rows.h"
#include "nav/engine/t_nav.h"
#include "nav/engine/t_nav_contour.h"
#include "nav/engine/t_nav_items.h"
#include "navstore/store/t_nav_store.h"
#include "platform/services/dd_sd.h"
#include "ui/client/u_menu.h"
#include "ui/client/u_view.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace {

constexpr S32 kTickMs = 1000;
constexpr S32 kSleepTicks = 5000;
constexpr S32 kAutoZoomHandBackTicks = 19; // auto zoom returns 20 s after a hand zoom
constexpr S32 kMapX = 1024;
constexpr S32 kMapY = 768;

constexpr COLOR acNavPaletteWhiteBackground[16] = {0xFFFF, 0x4C95, 0x0000, 0x4A4A, 0xFFFF, 0x0000,
                                                   0x4A4A, 0x0000, 0x0000, 0x4A4A, 0x26C0, 0x0000,
                                                   0x0000, 0x0000, 0x0000, 0x0000};
constexpr COLOR acNavPaletteBlueBackground[16] = {0x2815, 0x4C95, 0xFFFF, 0xDED5, 0x2815, 0xFFFF,
                                                  0xDED5, 0xFFFF, 0xFFFF, 0x9495, 0x26C0, 0x0000,
                                                  0x0000, 0x0000, 0x0000, 0x0000};
constexpr COLOR acNavPaletteBlackBackground[16] = {0x0000, 0x4C95, 0xFFFF, 0xDED5, 0x0000, 0xFFFF,
                                                   0xDED5, 0xFFFF, 0xFFFF, 0x9495, 0x26C0, 0x0000,
                                                   0x0000, 0x0000, 0x0000, 0x0000};
// 33 colours, then unused entries.
constexpr COLOR acCartographyPaletteWhiteBackground[48] = {
    0x0000, 0x9000, 0xB7F5, 0xFFF5, 0x000A, 0x900A, 0x6FFF, 0x9495, 0x4A4A, 0xF800, 0x07E0,
    0xFFE0, 0x001F, 0xB255, 0xB7FF, 0xFFFF, 0x4C95, 0x4C95, 0x4C95, 0xDC80, 0x9120, 0xB5A0,
    0x9000, 0x9495, 0x0000, 0xFFFF, 0xFFF5, 0x0000, 0x0000, 0x001F, 0xFA40, 0x0000, 0xE400};
constexpr COLOR acCartographyPaletteBlueBackground[48] = {
    0xDED5, 0x6800, 0x2240, 0x9360, 0x212A, 0x900A, 0x2495, 0x4A4A, 0x6DB5, 0xB000, 0x05A0,
    0xDEC0, 0x0015, 0x492A, 0x024A, 0x2815, 0x2375, 0x2375, 0x2375, 0xB5A0, 0x9120, 0xB5A0,
    0xFFFF, 0x9495, 0xFFFF, 0x2135, 0x9360, 0xDED5, 0x0000, 0xDEC0, 0xFA40, 0x0000, 0xE400};
constexpr COLOR acCartographyPaletteBlackBackground[48] = {
    0xDED5, 0x6800, 0x2240, 0x9360, 0x212A, 0x900A, 0x2495, 0x4A4A, 0x6DB5, 0xB000, 0x05A0,
    0xDEC0, 0x0015, 0x492A, 0x024A, 0x0000, 0x224A, 0x224A, 0x224A, 0xB480, 0x9120, 0xB5A0,
    0x4C95, 0x9495, 0xFFFF, 0x0000, 0x9360, 0xDED5, 0x0000, 0xDEC0, 0xFA40, 0x0000, 0xE400};

// The settings whose change the task hears of (changed only) besides the
// menu rows that redraw the chart (chart/views/chart_rows.h), then IPCG (changed,
// invalid and updated), then the live-chart keys.
constexpr FOURCHARID kChangedKeys[] = {FCID("KZHD"), FCID("SAZM"), FCID("SCOR"), FCID("SLNG"),
                                       FCID("SCDL"), FCID("YUDP"), FCID("SNCS"), FCID("SNCL"),
                                       FCID("INCN"), FCID("SNCW"), FCID("SUDS")};
constexpr FOURCHARID kLiveChartKeys[] = {FCID("CVAS"), FCID("CACR"), FCID("CCAO"), FCID("CCAB"),
                                         FCID("CALT"), FCID("CARO"), FCID("CARB"), FCID("CART")};
// Keys whose change discards the cached images, besides the menu rows that
// redraw the chart.
constexpr FOURCHARID kInvalidating[] = {FCID("YUDP"), FCID("IPCG"), FCID("SPOT"),
                                        FCID("SPCO"), FCID("SCBC"), FCID("SCCP")};
// Keys of a pane's scale: other scales' images stay usable.
constexpr FOURCHARID kScaleKeys[] = {FCID("SNCS"), FCID("SNCL"), FCID("SNCW"), FCID("INCN")};

TIMER_INFO* s_pAutoZoomTimer;
TIMER_INFO* s_pRedrawTimer;
U32 s_ChartSelect;
U32 s_eOverlayStyle;
S32 s32LastSpeedRange[3];
// Held by a chart set-up and by the charts dump, which reads the tables the
// set-up rebuilds from another thread.
std::mutex s_tablesLock;

// Whether `key` is the item of a menu row that redraws the chart.
bool redraws(FOURCHARID key) {
    for (const chart_rows::CHART_ROW& r : chart_rows::kRows)
        if (r.redraws && r.row.key == key) return true;
    return false;
}

template <typename T, size_t N> bool listed(const T (&list)[N], FOURCHARID key) {
    for (FOURCHARID k : list)
        if (k == key) return true;
    return false;
}

void register_key(FOURCHARID key, bool changed, bool invalid, bool updated) {
    H_DATABASE_bRegisterForDataWithConditions(key, M_CHART, changed ? TRUE : FALSE,
                                              invalid ? TRUE : FALSE, updated ? TRUE : FALSE);
}

U32 current_language() {
    U32 language = 0;
    return db_read_valid_u32(FCID("SLNG"), &language) ? language : 0;
}

void invalidate_saved_bitmaps() {
    s_stateMain.bInvalidateSavedBitmap = true;
    s_stateLeft.bInvalidateSavedBitmap = true;
    s_stateXMWeather.bInvalidateSavedBitmap = true;
}

void discard_pictures() {
    s_bInvalidateChartImages = true;
    invalidate_saved_bitmaps();
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// Discards what the settings change made stale and has the view draw again.
void invalidate(FOURCHARID key, bool images, bool fromCheckpoint) {
    if (images) s_bInvalidateChartImages = true;
    if (fromCheckpoint) s_bAbortDetailedRender = true;
    if (key == FCID("SNCS")) T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE_RIGHT);
    if (key == FCID("SNCL")) T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE_LEFT);
    invalidate_saved_bitmaps();
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void live_chart_menu_items_gone(bool right) {
    if (right) {
        U_MENU_bUnregisterHotMenuItem(&lang::Base_Layer, CHART_PLUS_CHART_VIEW_PRIORITY,
                                      SPLIT_RIGHT_WINDOW);
        U_MENU_bUnregisterHotMenuItem(&lang::Overlay_Transparency, CHART_PLUS_CHART_VIEW_PRIORITY,
                                      SPLIT_RIGHT_WINDOW);
        U_MENU_bUnregisterHotMenuItem(&lang::Overlay_Layer, CHART_PLUS_CHART_VIEW_PRIORITY,
                                      SPLIT_RIGHT_WINDOW);
        return;
    }
    chart_rows::each_row(chart_rows::SHOWN::LIVE_CHART, unregister_menu_row);
}

bool both_slots_inserted() {
    return s_Gridwise.bSlotLeftInserted && s_Gridwise.bSlotRightInserted;
}

bool any_folders() {
    return s_Gridwise.u32GridwiseDevice0TotalFolders != 0 ||
           s_Gridwise.u32GridwiseDevice1TotalFolders != 0;
}

// A slot's card is in: its live-chart folders counted.
void card_in(U32 slot) {
    (slot == 0 ? s_Gridwise.bSlotLeftInserted : s_Gridwise.bSlotRightInserted) = TRUE;
    const U32 count = U_CHART_GENERIC_vScanGridwiseFolders(slot);
    (slot == 0 ? s_Gridwise.u32GridwiseDevice0TotalFolders
               : s_Gridwise.u32GridwiseDevice1TotalFolders) = count;
    log_me("[%d]%s: total number of folders found in device %u = %u", __LINE__, __func__, slot,
           count);
}

void card_out(U32 slot) {
    (slot == 0 ? s_Gridwise.bSlotLeftInserted : s_Gridwise.bSlotRightInserted) = FALSE;
    (slot == 0 ? s_Gridwise.u32GridwiseDevice0TotalFolders
               : s_Gridwise.u32GridwiseDevice1TotalFolders) = 0;
}

// A live-chart layer setting of one pane (CCAB/CARB and CCAO/CARO).
void base_layer_change(U32 value, bool right) {
    CHART_GRIDWISE_PANE& pane = right ? s_Gridwise.right : s_Gridwise.main;
    const BOOLEAN bRight = right ? TRUE : FALSE;
    if (value == 37 || value == 38) {
        T_CHART_vInvalidateChartImages();
        T_CHART_vBaseLayerSwitch(2, pane.sBase_GridwisePath, bRight);
        pane.u32SatelliteMapOption = value - 36;
        pane.u32OverlayLayeridx = 1;
        pane.u8GridwiseUserDataAlpha = 255;
        return;
    }
    U32 overlay = 0;
    db_read_valid_u32(right ? FCID("CARO") : FCID("CCAO"), &overlay);
    pane.u32BaseLayeridx = value;
    if (right) log_me("[%d]%s: CARB is %u", __LINE__, __func__, value);
    U32 alpha = 0;
    db_read_valid_u32(right ? FCID("CART") : FCID("CALT"), &alpha);
    pane.u8GridwiseUserDataAlpha = value == 1 ? 255 : static_cast<U8>(alpha * 255 / 100);
    T_CHART_vBaseLayerSwitch(pane.u32BaseLayeridx, pane.sBase_GridwisePath, bRight);
    pane.u32SatelliteMapOption = 0;
    pane.u32OverlayLayeridx = overlay;
}

void overlay_layer_change(U32 value, bool right) {
    CHART_GRIDWISE_PANE& pane = right ? s_Gridwise.right : s_Gridwise.main;
    const BOOLEAN bRight = right ? TRUE : FALSE;
    T_CHART_vInvalidateChartImages();
    U32 base = 0;
    db_read_valid_u32(right ? FCID("CARB") : FCID("CCAB"), &base);
    if (base == 37) {
        pane.u32SatelliteMapOption = 1;
        return;
    }
    if (base == 38) {
        pane.u32SatelliteMapOption = 2;
        return;
    }
    pane.u32SatelliteMapOption = 0;
    pane.u32OverlayLayeridx = value;
    T_CHART_vBaseLayerSwitch(pane.u32BaseLayeridx, pane.sBase_GridwisePath, bRight);
    T_CHART_vOverlaySwitch(pane.u32BaseLayeridx, pane.u32OverlayLayeridx, pane.sBase_GridwisePath,
                           pane.sOverlay_GridwisePath, bRight);
}

// The chart set-up sequence; after a card slot change also its abort, menu
// and view-update steps.
void setup_sequence(bool slotChange, bool fromCheckpoint) {
    T_CHART_vReloadCharts(current_language(), FALSE);
    if (!slotChange) return;
    if (fromCheckpoint) s_bAbortDetailedRender = true;
    T_NAV_vRegisterChartDetailMenuItem();
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void run_system() {
    register_key(FCID("CSD0"), true, false, false);
    register_key(FCID("CSD1"), true, false, false);
    register_key(FCID("SPOT"), true, false, false);
    register_key(FCID("SPCO"), true, false, false);
    if (!db_read_valid_u32(FCID("SPCO"), &s_eOverlayStyle)) s_eOverlayStyle = 0;
    for (U32 slot = 0; slot < 2; ++slot) {
        const CARD_PRESENT type = DD_SD_eReadCardType(slot);
        if (type == MMC_CARD_PRESENT || type == SD_CARD_PRESENT || type == HCSD_CARD_PRESENT ||
            type == CHART_CARD_PRESENT)
            card_in(slot);
    }
    for (U32 slot = 0; slot < 2; ++slot) {
        if (T_CHART_vGetGridwiseMask(slot) == 0) continue;
        H_DATABASE_bUpdateEverythingU32(FCID("CCAB"), slot, P_NORMAL, D_UNKNOWN, nullptr,
                                        DB_NO_TIMEOUT);
        snprintf(s_Gridwise.main.sBase_GridwisePath, 8, "%u", slot);
        s_Gridwise.nActiveTarnwellDevice = static_cast<S32>(slot);
        break;
    }
    setup_sequence(false, false);
}

void heading_orientation(U32 value) {
    if (value != 2) {
        T_CHART_vFreezeHeading(FALSE, 0.0f);
        return;
    }
    if (T_CHART_bHeadingFrozen(nullptr)) return;
    F32 heading = 0;
    if (!db_read_valid_f32(FCID("IHDG"), &heading)) return;
    F32 corrected = 0;
    BOOLEAN valid = FALSE;
    if (H_DATABASE_bFetchFloat(FCID("IHDC"), &corrected, &valid, nullptr)) heading = corrected;
    T_CHART_vFreezeHeading(TRUE, heading);
}

void new_data(const MESSAGE_NEW_DATA* m, bool fromCheckpoint) {
    const FOURCHARID key = m->FourCharId;
    const U32 value = m->dbValue.u32Val;
    if (listed(kInvalidating, key) || redraws(key)) {
        if (key == FCID("SPCO")) s_eOverlayStyle = value;
        invalidate(key, true, fromCheckpoint);
    } else if (listed(kScaleKeys, key)) {
        invalidate(key, false, fromCheckpoint);
    } else if (key == FCID("SUDS")) {
        invalidate_saved_bitmaps();
        L_SEMA_Signal(SEMA_VIEW_UPDATE);
    } else if (key == FCID("SLNG")) {
        T_NAV_vRegisterChartDetailMenuItem();
        invalidate(key, true, fromCheckpoint);
    } else if ((key & 0xFFFF) == (FCID("JL00") & 0xFFFF)) {
        // JL00 to JL31: the key's last two characters.
        const int tens = static_cast<int>((key >> 16) & 0xFF) - '0';
        const int units = static_cast<int>(key >> 24) - '0';
        if (tens < 0 || tens > 9 || units < 0 || units > 9 || tens * 10 + units > 31) return;
        T_CHART_LAYER_vProcessLayerChange(key, (value & 0xFF) ? TRUE : FALSE);
        T_NAV_vRegisterChartDetailMenuItem();
        invalidate(key, true, fromCheckpoint);
    } else if (key == FCID("SCDL")) {
        T_CHART_LAYER_vSetupCustomChartLayerMenu(value == 4 ? TRUE : FALSE);
        invalidate(key, true, fromCheckpoint);
    } else if (key == FCID("SCSL")) {
        s_ChartSelect = value;
        log_me("[%d]%s: s_ChartSelect = %u", __LINE__, __func__, value);
        live_chart_menu_items_gone(false);
        T_CHART_vReloadCharts(current_language(), FALSE);
        T_NAV_vRegisterChartDetailMenuItem();
        invalidate(key, true, fromCheckpoint);
    } else if (key == FCID("SPAL")) {
        if (fromCheckpoint) s_bAbortDetailedRender = true;
        s_bInvalidateChartImages = true;
        s_stateMain.bInvalidateSavedBitmap = true;
        s_stateLeft.bInvalidateSavedBitmap = true;
        T_CHART_vHandlePaletteChange(value);
        L_SEMA_Signal(SEMA_VIEW_UPDATE);
    } else if (key == FCID("SAZM")) {
        if (value) {
            s_bUpdateAutoZoomScale = true;
            if (s_pAutoZoomTimer)
                L_TIMER_Start(s_pAutoZoomTimer, 0, kTickMs, SEMA_CHART_AUTOZOOM_CHECK);
        } else if (s_pAutoZoomTimer) {
            L_TIMER_Stop(s_pAutoZoomTimer);
        }
        for (FOURCHARID k : {FCID("KZMC"), FCID("KZLC"), FCID("KTMC"), FCID("KTLC")})
            H_DATABASE_bUpdateValueU32(k, 0, P_NORMAL);
        for (FOURCHARID k : {FCID("KSMC"), FCID("KSLC")})
            H_DATABASE_bUpdateEverythingFloat(k, 0.0f, P_NORMAL, D_FLOAT, nullptr, DB_NO_TIMEOUT);
    } else if (key == FCID("KZHD")) {
        BOOLEAN aro = FALSE;
        if (value && db_read_valid_bool(FCID("IARO"), &aro) && aro)
            H_DATABASE_bUpdateValueBoolean(FCID("IARO"), FALSE, P_NORMAL);
    } else if (key == FCID("SCOR")) {
        heading_orientation(value);
    } else if (key == FCID("CVAS")) {
        s_Gridwise.ActiveSide = static_cast<SPLIT_WINDOW_TYPE>(value);
        if (U_VIEW_eCurrentView() == CHART_PLUS_CHART_VIEW_PRIORITY && both_slots_inserted() &&
            !any_folders())
            T_CHART_vSwitchDualMMC(s_Gridwise.ActiveSide);
    } else if (key == FCID("CACR")) {
        log_me("[%d]%s: Card selected is %u", __LINE__, __func__, value);
        s_Gridwise.RightCardSlotSelected = value;
        live_chart_menu_items_gone(true);
        if (any_folders())
            H_DATABASE_bUpdateEverythingU32(FCID("CARB"), value, P_NORMAL, D_UNKNOWN, nullptr,
                                            DB_NO_TIMEOUT);
        else if (both_slots_inserted() && U_VIEW_eCurrentView() == CHART_PLUS_CHART_VIEW_PRIORITY)
            T_CHART_vSwitchDualMMC(s_Gridwise.ActiveSide);
        T_CHART_vReloadCharts(current_language(), TRUE);
    } else if (key == FCID("CCAB") || key == FCID("CARB")) {
        base_layer_change(value, key == FCID("CARB"));
    } else if (key == FCID("CCAO") || key == FCID("CARO")) {
        overlay_layer_change(value, key == FCID("CARO"));
    } else if (key == FCID("CALT") || key == FCID("CART")) {
        CHART_GRIDWISE_PANE& pane = key == FCID("CART") ? s_Gridwise.right : s_Gridwise.main;
        pane.u8GridwiseUserDataAlpha = static_cast<U8>(value * 255 / 100);
        log_me("[%d]%s: transparency %u", __LINE__, __func__, pane.u8GridwiseUserDataAlpha);
    } else if (key == FCID("CSD0") || key == FCID("CSD1")) {
        const U32 slot = key == FCID("CSD1") ? 1 : 0;
        if (value == 1)
            card_in(slot);
        else if (value == 0)
            card_out(slot);
        setup_sequence(true, fromCheckpoint);
    }
}

void check_auto_zoom() {
    const struct {
        FOURCHARID zoomed, ticks;
    } panes[] = {{FCID("KZMC"), FCID("KTMC")}, {FCID("KZLC"), FCID("KTLC")}};
    for (const auto& p : panes) {
        U32 zoomed = 0, ticks = 0;
        if (!db_read_valid_u32(p.zoomed, &zoomed) || zoomed != 1) continue;
        db_read_valid_u32(p.ticks, &ticks);
        ++ticks;
        if (static_cast<S32>(ticks) > kAutoZoomHandBackTicks) {
            s_bUpdateAutoZoomScale = true;
            H_DATABASE_bUpdateValueU32(p.zoomed, 0, P_NORMAL);
            ticks = 0;
        }
        H_DATABASE_bUpdateValueU32(p.ticks, ticks, P_NORMAL);
    }
}

void declutter_ended() {
    if (!T_CHART_bDeclutterTimerExists() || !s_bChartDeclutterEnable) return;
    U32 mask = T_CHART_LAYER_DEFAULT_MASK;
    db_read_valid_u32(FCID("SLAY"), &mask);
    U32 detail = 0;
    if (db_read_valid_u32(FCID("SCDL"), &detail) && detail == 4)
        T_CHART_LAYER_vProcessLayerChange(FCID("JL00"), (mask & 1u) ? TRUE : FALSE);
    T_CHART_vInvalidateChartImages();
    s_bChartDeclutterEnable = false;
    log_me("chart: the declutter ended");
}

void redraw_tick() {
    BOOLEAN autoZoom = FALSE;
    if (db_read_valid_bool(FCID("SAZM"), &autoZoom) && autoZoom && T_CHART_bCrossSpeedRange())
        s_bUpdateAutoZoomScale = true;
    // One render per pane kind on screen; nothing renders while the flash
    // store borrows the pixels.
    if (T_CHART_bPixelStoreLent()) return;
    S32 scale = 0;
    // The waypoint manager's chart window has the renders to itself.
    if (s_bHasChartInPopupWindow && db_read_valid_s32(FCID("INCN"), &scale)) {
        T_CHART_bBackgroundRender(static_cast<U32>(scale), CHART_TYPE_POPUP, TRUE);
        return;
    }
    if (db_read_valid_s32(FCID("SNCS"), &scale))
        T_CHART_bBackgroundRender(static_cast<U32>(scale), CHART_TYPE_MAIN, TRUE);
    if (db_read_valid_s32(FCID("SNCL"), &scale))
        T_CHART_bBackgroundRender(static_cast<U32>(scale), CHART_TYPE_LEFT, TRUE);
    if (db_read_valid_s32(FCID("SNCW"), &scale))
        T_CHART_bBackgroundRender(static_cast<U32>(scale), CHART_TYPE_WEATHER, FALSE);
}

// ---------------------------------------------------------------- dump

const char* file_type_name(CHART_FILETYPE t) {
    switch (t) {
    case CHART_FILETYPE_NV2:
        return "NV2";
    case CHART_FILETYPE_BP2:
        return "BP2";
    case CHART_FILETYPE_PSG:
        return "PSG";
    case CHART_FILETYPE_PP:
        return "PP";
    case CHART_FILETYPE_AP:
        return "AP";
    default:
        return "UNKNOWN";
    }
}

std::string charts_text() {
    std::lock_guard<std::mutex> tables(s_tablesLock);
    std::string out;
    char line[512];
    const auto add = [&](const char* fmt, auto... args) {
        snprintf(line, sizeof line, fmt, args...);
        out += line;
    };
    const bool available = s_bChartsAvailable;
    BOOLEAN ipen = FALSE;
    db_read_valid_bool(FCID("IPEN"), &ipen);
    add("available %d\nipen %d\n", available ? 1 : 0, ipen ? 1 : 0);
    for (U32 slot = 0; slot < 2; ++slot) {
        DB_DATA_TYPE name{};
        BOOLEAN valid = FALSE;
        const bool has =
            H_DATABASE_bFetch(slot == 0 ? FCID("CCHA") : FCID("CCH1"), &name, &valid, nullptr) &&
            valid && name.vpPointer && *static_cast<const char*>(name.vpPointer);
        add("name %u %s\n", slot, has ? static_cast<const char*>(name.vpPointer) : "-");
    }
    if (!available) return out;
    for (U32 id = 0; id < U_CHART_CACHE_MAX_FILES; ++id) {
        if (!U_CHART_CACHE_bIsChartFileOpen(id)) continue;
        char file[U_CHART_CACHE_FILENAME_SIZE];
        U_CHART_CACHE_bGetChartFilename(static_cast<S32>(id), file);
        add("file %u %s %s %d %d %d %d %d %d\n", id,
            file_type_name(U_CHART_CACHE_eGetChartFileType(id)), file,
            U_CHART_CACHE_s32GetChartDevice(id), U_CHART_CACHE_s32GetNV2ChartId(id),
            U_CHART_CACHE_s32GetBP2ChartId(id), U_CHART_CACHE_s32GetPSGChartId(id),
            U_CHART_CACHE_s32GetPPChartId(id), U_CHART_CACHE_s32GetAPChartId(id));
    }
    for (S32 k = 0; k < s_Charts.nNumCharts; ++k) {
        const CHART_LIST_ENTRY& e = s_Charts.list[k];
        add("chart %d %d %d %d", k, e.iChartId, e.bDeviceIsRemovable ? 1 : 0,
            e.ucChartSelectFileType);
        const MAPDIRECTORY2* dir = s_Charts.pMapDirectory[k];
        const S32* best = s_Charts.pnBestChartScale[k];
        for (S32 j = 0; dir && best && j < dir->iNumOfMaps; ++j)
            add(" %d", best[j]);
        out += "\n";
    }
    char path[9] = {};
    U_CHART_GENERIC_vGetCurrentPathName(path);
    add("lake %d %s\n", static_cast<int>(U_CHART_GENERIC_eChartInstanceType()),
        U_CHART_GENERIC_bIsChartCardOpen() && path[0] ? path : "-");
    for (U32 slot = 0; slot < 2; ++slot) {
        U32 rows[MAX_GRIDWISE_DIR];
        const U32 found = U_CHART_GENERIC_u32FolderRows(slot, rows, MAX_GRIDWISE_DIR);
        add("folders %u %u", slot, T_CHART_vGetGridwiseMask(slot));
        for (U32 i = 0; i < found; ++i)
            add(" %u", rows[i]);
        out += "\n";
    }
    return out;
}

} // namespace

// ------------------------------------------------------------- the task

void T_CHART_vMain(void) {
    db_publish_task_mailbox(FCID("TCRT"), M_CHART, "Chart Task Mailbox");
    host_control_add_dump("charts", charts_text);
    T_CHART_vSetDefaultSettings(FALSE);
    T_CHART_vInit();
    for (FOURCHARID key : kChangedKeys)
        register_key(key, true, false, false);
    for (const chart_rows::CHART_ROW& r : chart_rows::kRows)
        if (r.redraws) register_key(r.row.key, true, false, false);
    register_key(FCID("IPCG"), true, true, true);
    for (FOURCHARID key : kLiveChartKeys)
        register_key(key, true, false, false);
    T_CHART_LAYER_vRegisterForDatabaseItems(M_CHART);
    register_key(FCID("SPAL"), true, false, false);
    U32 palette = 0;
    if (db_read_valid_u32(FCID("SPAL"), &palette)) T_CHART_vHandlePaletteChange(palette);
    register_key(FCID("SCSL"), true, false, false);
    if (!db_read_valid_u32(FCID("SCSL"), &s_ChartSelect)) s_ChartSelect = 0;
    s_pAutoZoomTimer = L_TIMER_Allocate();
    BOOLEAN autoZoom = FALSE;
    if (s_pAutoZoomTimer && db_read_valid_bool(FCID("SAZM"), &autoZoom) && autoZoom)
        L_TIMER_Start(s_pAutoZoomTimer, 0, kTickMs, SEMA_CHART_AUTOZOOM_CHECK);
    s_pRedrawTimer = L_TIMER_Allocate();
    if (!s_pRedrawTimer) {
        ERROR_error(__FILE_NAME__, __LINE__, "No Timers");
        U_RESET_vReset(FALSE, FALSE);
    }
    L_TIMER_Start(s_pRedrawTimer, 0, kTickMs, SEMA_CHART_REDRAW);
    static const SEMA list[] = {SEMA_MBOX_CHART, SEMA_CHART_REDRAW, SEMA_CHART_AUTOZOOM_CHECK,
                                SEMA_CHART_CHART_DECLUTTER, 0};
    for (;;) {
        const ERC s = L_SEMA_WaitMultiple(list);
        if (s == SEMA_MBOX_CHART)
            T_CHART_vHandleMail(FALSE);
        else if (s == SEMA_CHART_REDRAW)
            redraw_tick();
        else if (s == SEMA_CHART_AUTOZOOM_CHECK)
            check_auto_zoom();
        else if (s == SEMA_CHART_CHART_DECLUTTER)
            declutter_ended();
        if (s_bInvalidateChartImages.exchange(false)) T_CHART_vInvalidateChartImages();
    }
}

void T_CHART_vHandleMail(BOOLEAN bDetailedRenderInProgress) {
    const bool fromCheckpoint = bDetailedRenderInProgress != FALSE;
    while (MSGHEADER* h = L_MBOX_Receive(M_CHART)) {
        const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(h);
        switch (g->Cmd) {
        case CMD_ID_SHUTDOWN:
            if (fromCheckpoint) s_bAbortDetailedRender = true;
            break;
        case CMD_ID_RESET_POS:
            T_CHART_vSetDefaultSettings(TRUE);
            break;
        case CMD_ID_RUN_SYSTEM:
            run_system();
            break;
        case CMD_ID_NEW_DATA:
            new_data(reinterpret_cast<const MESSAGE_NEW_DATA*>(h), fromCheckpoint);
            break;
        default:
            break;
        }
        H_MEMORY_vDumpMail(h);
    }
}

BOOL T_CHART_bCheckpointDetailed(void) {
    if (L_SEMA_GetWaitingTaskID(SEMA_MBOX_CHART) == -lsSEMA_DONE) {
        L_SEMA_SetPending(SEMA_MBOX_CHART);
        T_CHART_vHandleMail(TRUE);
        if (s_bAbortDetailedRender.exchange(false)) return 1;
    }
    if (L_SEMA_GetWaitingTaskID(SEMA_CHART_SLEEP) == -lsSEMA_DONE) {
        L_SEMA_SetPending(SEMA_CHART_SLEEP);
        return L_SEMA_WaitTicks(SEMA_CHART_AWAKE, kSleepTicks) != 0 ? 1 : 0;
    }
    return 0;
}

void T_CHART_vReloadCharts(U32 nLanguage, BOOLEAN bZipmenu) {
    std::lock_guard<std::mutex> tables(s_tablesLock);
    H_DATABASE_bUpdateValueBoolean(FCID("IPEN"), FALSE, P_NORMAL);
    s_bChartsAvailable = false;
    // Every picture and saved frame was drawn from the charts forgotten
    // here (a pulled or swapped card's among them): none is shown again.
    discard_pictures();
    T_CHART_vForgetCharts();
    T_NAV_QUILLON_vOnTarnwellCardOpen();
    U_CHART_GENERIC_vChartCardClose();
    T_CHART_vResetMalloc();
    T_CHART_vSetupCharts(nLanguage, bZipmenu);
    s_bChartsAvailable = true;
    discard_pictures();
}

void T_CHART_vSwitchDualMMC(SPLIT_WINDOW_TYPE CurrentSide) {
    if (CurrentSide == SPLIT_FULL_WINDOW || CurrentSide == SPLIT_RIGHT_WINDOW) {
        U_CHART_GENERIC_vChartCardOpen_TarnwellDualMMCPath(
            s_Gridwise.RightCardSlotSelected == 1 ? 1 : 0, GRIDWISE_BASE, kMapX, kMapY);
    } else if (s_ChartSelect == 0 || s_ChartSelect == 2) {
        U_CHART_GENERIC_vChartCardOpen_TarnwellDualMMCPath(0, GRIDWISE_BASE, kMapX, kMapY);
    } else if (s_ChartSelect == 4) {
        U_CHART_GENERIC_vChartCardOpen_TarnwellDualMMCPath(1, GRIDWISE_BASE, kMapX, kMapY);
    }
    T_NAV_vRegisterLakeList();
}

void T_CHART_vHandlePaletteChange(U32 u32Palette) {
    const COLOR* nav = acNavPaletteWhiteBackground;
    const COLOR* cartography = acCartographyPaletteWhiteBackground;
    if (u32Palette == 2) {
        nav = acNavPaletteBlueBackground;
        cartography = acCartographyPaletteBlueBackground;
    } else if (u32Palette == 3) {
        nav = acNavPaletteBlackBackground;
        cartography = acCartographyPaletteBlackBackground;
    }
    COLOR_vSetColorTableSection(96, 16, nav);
    COLOR_vSetColorTableSection(148, 48, cartography);
}

BOOLEAN T_CHART_bCrossSpeedRangeAt(double dMph) {
    const S32 r = T_CHART_s32GetSpeedRange(dMph);
    S32* h = s32LastSpeedRange;
    if (r == h[0] && r == h[1] && (h[2] - r == 1 || r - h[2] == 1)) {
        h[0] = h[1] = h[2] = r;
        return TRUE;
    }
    h[2] = h[1];
    h[1] = h[0];
    h[0] = r;
    return FALSE;
}

BOOLEAN T_CHART_bCrossSpeedRange(void) {
    BOOLEAN autoZoom = FALSE;
    if (!db_read_valid_bool(FCID("SAZM"), &autoZoom) || !autoZoom) return FALSE;
    F32 sog = 0;
    db_read_valid_f32(FCID("ISOG"), &sog);
    return T_CHART_bCrossSpeedRangeAt(dGenericConvert(sog * 3.6, U_KPH, U_MPH));
}

void T_CHART_vResetSpeedHistory(void) {
    s32LastSpeedRange[0] = s32LastSpeedRange[1] = s32LastSpeedRange[2] = 0;
}
