// The radar view task: makes the two radar views appear while a radar is
// present, follows the radar state and the radar settings, copies each new
// picture for the drawing and asks for a redraw, and takes the zoom keys
// while a radar view is shown. Every user action ends as a settings write
// that the radar server (or client) carries to the sensor.
#include "radar/tasks/t_radar.h"
#include "radar/client/radar_client.h"

#include "chart/views/t_chart_nav.h"
#include "core/runtime/gsocket.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_timer.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/system_state.h"
#include "core/runtime/u_convert.h"
#include "core/runtime/u_pages.h"
#include "lang/radar.h"
#include "nav/engine/t_nav_alarm.h"
#include "radar/tasks/t_radar_internal.h"
#include "radar/tasks/t_radar_server.h"
#include "radar/proto/u_radar.h"
#include "ui/client/u_keyboard.h"
#include "ui/client/u_menu.h"
#include "ui/client/u_view.h"

#include <atomic>

namespace radar_view {

U32 s_eRadarState = RADAR_STATE_NOT_PRESENT;
U32 s_u32SystemState = 0;
U32 s_u32ModelCode = 0;
U32 s_u32RangeIdx = RADAR_RANGE_COUNT;
F32 s_fRadarRangeInNM = 0.125f;
U8 s_u8NumberOfRangeRings = 2;
F32 s_fRadarRangeInterval = 0.0625f;
F32 s_fPixelsPerMM = 0.0f;
U32 s_eRadarColorPalette = 1;
U32 s_eRadarOrientation = 1;
BOOLEAN s_bRangeRingOverlayOn = TRUE;
BOOLEAN s_bBearingScaleOn = TRUE;
BOOLEAN s_bAisOverlayOn = TRUE;
BOOLEAN s_bNavigationOverlayOn = FALSE;
BOOLEAN s_bIsAisMenuSetup = FALSE;
BOOLEAN s_bInstallationMenuSetup = FALSE;
U32 s_u32SectorBlankingStart = 0;
U32 s_u32SectorBlankingEnd = 0;
U32 s_eSectorBlankingState = SECTOR_BLANKING_STATE_NONE;
U32 s_u32HeadingLineAdjustment = 0;
U32 s_u32AutoTune = 0;
U32 s_u32ManualTune = 0;
F32 s_fEbl[2] = {999.0f, 999.0f};
F32 s_fVrm[2] = {999.0f, 999.0f};
RADAR_IMAGE_DATA_STRUCT& s_RadarImageData = *static_cast<RADAR_IMAGE_DATA_STRUCT*>(
    pages_map(sizeof(RADAR_IMAGE_DATA_STRUCT), "the radar view's picture"));

} // namespace radar_view

namespace {

constexpr U32 kZoomKeys = KEY_MASK_ZOOM_IN | KEY_MASK_ZOOM_OUT;
constexpr U32 kViewKeys =
    KEY_MASK_EXIT | KEY_MASK_CURSOR | KEY_MASK_ZOOM_IN | KEY_MASK_ZOOM_OUT | KEY_MASK_INFO;

BOOLEAN s_bRunSystemFlag = FALSE;
BOOLEAN s_bPOS_mode = FALSE;
U32 s_eCurrentView = 0;
BOOLEAN s_bKeysRegistered = FALSE;
BOOLEAN s_bUnitFound = FALSE;
BOOLEAN s_bViewSetup = FALSE;
BOOLEAN s_bRemoteStartedAutoTune = FALSE;
// Set by the radar server's thread before it writes the lost state.
std::atomic<bool> s_bLostWhileTransmitting{false};

// The task's three timers, by semaphore; the blink counters of the banners.
struct TaskTimer {
    SEMA sema;
    const char* outOfTimers;
    TIMER_INFO* timer;
};
TaskTimer s_aTimers[] = {
    {SEMA_TIMER_RADAR_UPDATE, "T_RADAR_vStartTimer Update Timer- Out of timers", nullptr},
    {SEMA_TIMER_RADAR_STANDBY_MSG, "T_RADAR_vStartTimer Standby Msg Timer- Out of timers", nullptr},
    {SEMA_TIMER_RADAR_SIM_MSG, "T_RADAR_vStartTimer Simulation Msg Timer- Out of timers", nullptr},
};
U32 s_u32StandbyBlinkCount = 0;
U32 s_u32SimBlinkCount = 0;
F32 s_fTriggerDelayRange = 0;

TaskTimer* task_timer(SEMA sema) {
    for (TaskTimer& t : s_aTimers)
        if (t.sema == sema) return &t;
    return nullptr;
}

constexpr FOURCHARID kFollowed[] = {
    FCID("CVEW"), FCID("ICAC"), FCID("CCST"), FCID("CRDR"), FCID("SRRC"), FCID("CRSE"),
    FCID("SRRI"), FCID("SRMC"), FCID("SRRO"), FCID("SRCO"), FCID("SRAO"), FCID("ILAT"),
    FCID("ILON"), FCID("SRWO"), FCID("SRRR"), FCID("SRBS"), FCID("SRSB"), FCID("SRSE"),
    FCID("CRE1"), FCID("CRE2"), FCID("CRV1"), FCID("CRV2"), FCID("CRGN"), FCID("CRSC"),
    FCID("CRAT"), FCID("CRMT"),
};

void click(bool good) {
    L_SEMA_Signal(good ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD);
}

// Rings, scale and ring interval from the stored range index; before the
// first valid index (17 at start) the ring count stays as it is.
void range_changed() {
    if (s_u32RangeIdx < RADAR_RANGE_COUNT)
        s_u8NumberOfRangeRings = s_au8NumberOfRangeRings[s_u32RangeIdx];
    s_fPixelsPerMM = T_RADAR_fCalcPixelsPerMM();
    if (s_u8NumberOfRangeRings != 0)
        s_fRadarRangeInterval = s_fRadarRangeInNM / s_u8NumberOfRangeRings;
}

void sector_changed() {
    const U32 before = s_eSectorBlankingState;
    s_eSectorBlankingState = (s_u32SectorBlankingStart != 0 || s_u32SectorBlankingEnd != 0)
                                 ? SECTOR_BLANKING_STATE_EXIST
                                 : SECTOR_BLANKING_STATE_NONE;
    if (before != s_eSectorBlankingState) T_RADAR_vToggleSectorBlankingMenu();
}

bool ais_menu_possible() {
    BOOLEAN vLat = FALSE, vLon = FALSE;
    S32 lat = 0, lon = 0;
    return radar_ais_connected() && H_DATABASE_bFetchS32(FCID("ILAT"), &lat, &vLat, nullptr) &&
           vLat && H_DATABASE_bFetchS32(FCID("ILON"), &lon, &vLon, nullptr) && vLon;
}

void T_RADAR_vUnitFound(BOOLEAN bFound) {
    s_bUnitFound = bFound;
    if (bFound) {
        if (s_bViewSetup) return;
        H_DATABASE_bUpdateValueBoolean(FCID("SVRD"), TRUE, P_NORMAL);
        U_VIEW_bRegisterLayer(T_RADAR_vDrawView, RADAR_VIEW_PRIORITY, USED_BY_NONE, 0, FCID("SVRD"),
                              TRUE, nullptr, &lang::Radar_Simulation,
                              &lang::Radar_Optional_Accessory);
        U_VIEW_bRegisterLayer(T_RADAR_vDrawRadarInfoLayer, INFO_RADAR_LAYER, RADAR_VIEW_PRIORITY, 0,
                              0, TRUE, nullptr, nullptr, nullptr);
        H_DATABASE_bUpdateValueBoolean(FCID("SVRC"), TRUE, P_NORMAL);
        U_VIEW_bRegisterLayerSplit(
            T_RADAR_vDrawView, RADAR_PLUS_CHART_VIEW_PRIORITY, USED_BY_NONE, 0, FCID("SVRC"), TRUE,
            nullptr, nullptr, &lang::Radar_Optional_Accessory, SPLIT_RIGHT_WINDOW, FCID("SZRC"));
        U_VIEW_bRegisterLayerSplit(T_CHART_vDrawChartView, RADAR_PLUS_CHART_VIEW_PRIORITY,
                                   USED_BY_NONE, 0, FCID("SVRC"), TRUE, nullptr, nullptr, nullptr,
                                   SPLIT_LEFT_WINDOW, FCID("SZRC"));
        U_VIEW_bRegisterLayer(T_RADAR_vDrawRadarInfoLayer, INFO_CHART_RADAR_LAYER,
                              RADAR_PLUS_CHART_VIEW_PRIORITY, 0, 0, TRUE, nullptr, nullptr,
                              nullptr);
        U_MENU_bRegisterZipmenuMenu(RADAR_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
        T_RADAR_vSetupHotMenus();
        T_RADAR_vSetupEblVrmMenus();
        T_RADAR_vSetupAccessoryMenu(TRUE);
        L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
        range_changed();
        s_bViewSetup = TRUE;
    } else {
        T_RADAR_vSetupAccessoryMenu(FALSE);
        U_VIEW_bUnRegisterLayerSplit(RADAR_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
        U_VIEW_bUnRegisterLayerSplit(RADAR_PLUS_CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW);
        U_VIEW_bUnRegisterLayer(INFO_CHART_RADAR_LAYER);
        U_VIEW_bUnRegisterLayer(RADAR_VIEW_PRIORITY);
        U_VIEW_bUnRegisterLayer(INFO_RADAR_LAYER);
        U_VIEW_bUnRegisterLayer(RADAR_LOAD_MESSAGE_LAYER);
        s_bViewSetup = FALSE;
    }
}

void state_changed(U32 n) {
    const U32 o = s_eRadarState;
    if (n >= RADAR_STATE_STANDBY) T_RADAR_vUnitFound(TRUE);
    if (o <= RADAR_STATE_STANDBY && n >= RADAR_STATE_READY && !s_bPOS_mode)
        T_RADAR_vShowMessage(RADAR_READY_MSG);
    if (o != RADAR_STATE_NOT_PRESENT && n == RADAR_STATE_NOT_PRESENT) {
        T_RADAR_vUnitFound(FALSE);
        // The echoes stopped with the sensor: say so over the view that
        // replaces the radar's, rather than leave the user guessing.
        if (s_bLostWhileTransmitting.exchange(false))
            T_RADAR_vShowMessage(RADAR_RESTART_TRANSMISSION);
    }
    s_eRadarState = n;
    switch (n) {
    case RADAR_STATE_AUTO_TUNE:
        T_RADAR_vClearMessage(RADAR_AUTO_TUNE_MSG);
        T_RADAR_vShowMessage(RADAR_IS_TUNING_MSG);
        break;
    case RADAR_STATE_TUNING_DONE:
        T_RADAR_vClearMessage(RADAR_IS_TUNING_MSG);
        U_MENU_vRestoreMenus();
        if (s_u32AutoTune == 1) {
            if (!s_bRemoteStartedAutoTune) T_RADAR_vConfirmStartTransmission();
            s_u32AutoTune = 0;
            H_DATABASE_bUpdateValueU32(FCID("CRAT"), 0, P_NORMAL);
            s_bRemoteStartedAutoTune = FALSE;
        }
        break;
    case RADAR_STATE_MANUAL_TUNE:
        s_u32ManualTune = 0;
        H_DATABASE_bUpdateValueU32(FCID("CRMT"), 0, P_NORMAL);
        T_RADAR_vClearMessage(RADAR_MANUAL_TUNE_MSG);
        U_MENU_vRestoreMenus();
        break;
    case RADAR_STATE_TUNE_FAIL:
        H_DATABASE_bUpdateValueU32(FCID("CRAT"), 0, P_NORMAL);
        T_RADAR_vClearMessage(RADAR_IS_TUNING_MSG);
        T_RADAR_vShowMessage(RADAR_TUNE_FAIL);
        s_bAutoTuneFailMsg = TRUE;
        break;
    default:
        break;
    }
}

void view_changed(U32 view) {
    const BOOLEAN mine = T_RADAR_bIsMyRadarView(view, static_cast<U32>(UNKNOWN_VIEW));
    if (mine && !s_bKeysRegistered) {
        U_KEYBOARD_bRegisterKeys(M_RADAR, kZoomKeys, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                                 REGISTER_VIEW);
        U_KEYBOARD_bRegisterKeys(M_RADAR, KEY_MASK_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_8,
                                 REGISTER_VIEW);
        s_bKeysRegistered = TRUE;
    } else if (!mine && s_bKeysRegistered) {
        U_KEYBOARD_bUnregisterKeys(M_RADAR, kViewKeys);
        s_bKeysRegistered = FALSE;
        // The lost radar's message stays over the next view and keeps EXIT.
        if (s_bRadarRestartTransmissionMsg)
            U_KEYBOARD_bRegisterKeys(M_RADAR, KEY_MASK_EXIT, KEY_DOWN, TRUE, TRUE, NOT_CURSOR_KEY,
                                     REGISTER_DIALOG_BOX);
    }
    // An adjustment left running would keep the menus hidden with no key
    // to end it: leaving the radar view ends it as EXIT does.
    if (!mine) radar_end_adjustment();
    T_RADAR_vMakeCursorInactive();
    s_eCurrentView = view;
}

// The picture is taken on every announcement of a new one and a redraw asked
// for while a radar view is shown: the view task redraws only on request.
void picture_ready() {
    if (!T_RADAR_DATA_bCopyRadarData(&s_RadarImageData)) {
        log_me("T_RADAR_vPrepareRadarimageLayout couldn't copy data");
        return;
    }
    if (T_RADAR_bIsMyRadarView(static_cast<U32>(UNKNOWN_VIEW), static_cast<U32>(UNKNOWN_VIEW)))
        L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void handle_new_data(const MESSAGE_NEW_DATA* m) {
    const FOURCHARID id = m->FourCharId;
    const U32 v = m->dbValue.u32Val;
    if (id == FCID("CRSE")) {
        state_changed(v);
    } else if (id == FCID("CVEW")) {
        view_changed(v);
    } else if (id == FCID("SRRI")) {
        s_u32RangeIdx = v;
        range_changed();
        T_RADAR_vPreDrawView();
    } else if (id == FCID("SRMC")) {
        s_u32ModelCode = v;
        T_RADAR_vAddTuneMenu();
        T_RADAR_vAddMainBangSuppressionMenu();
        T_RADAR_vAddParkAntennaMenu();
    } else if (id == FCID("SRRC")) {
        s_eRadarColorPalette = v;
    } else if (id == FCID("SRRO")) {
        s_eRadarOrientation = v;
    } else if (id == FCID("SRAO")) {
        s_bAisOverlayOn = v != 0;
    } else if (id == FCID("SRWO")) {
        s_bNavigationOverlayOn = v != 0;
    } else if (id == FCID("SRRR")) {
        s_bRangeRingOverlayOn = v != 0;
        T_RADAR_vPreDrawView();
    } else if (id == FCID("SRBS")) {
        s_bBearingScaleOn = v != 0;
        T_RADAR_vPreDrawView();
    } else if (id == FCID("SRSB") || id == FCID("SRSE")) {
        (id == FCID("SRSB") ? s_u32SectorBlankingStart : s_u32SectorBlankingEnd) = v;
        sector_changed();
    } else if (id == FCID("ILAT") || id == FCID("ILON")) {
        if (!s_bIsAisMenuSetup && s_bInstallationMenuSetup && ais_menu_possible()) {
            T_RADAR_vSetupAccessoryMenu(TRUE);
        }
    } else if (id == FCID("CRDR")) {
        if (m->bValid) picture_ready();
    } else if (id == FCID("CRAT")) {
        if (v == s_u32AutoTune) return;
        if (s_u32AutoTune == 0) {
            s_bRemoteStartedAutoTune = TRUE;
            BOOLEAN transmitting = FALSE, valid = FALSE;
            if (H_DATABASE_bFetchBoolean(FCID("CRXM"), &transmitting, &valid, nullptr) && valid &&
                transmitting && !radar_message_showing())
                T_RADAR_vShowMessage(RADAR_AUTO_TUNE_MSG);
        }
        T_RADAR_vHandleAutoTune();
    }
}

// The next range of the usable table up (ZOOM OUT) or down (ZOOM IN).
void zoom(bool out) {
    F32 range = 0;
    BOOLEAN valid = FALSE;
    if (!H_DATABASE_bFetchFloat(FCID("CRRG"), &range, &valid, nullptr)) {
        click(false);
        return;
    }
    const U32 last = U_RADAR_u32MaxOperationalRange(s_u32ModelCode);
    if (out) {
        if (range >= s_RadarRangeInNMTable[last]) {
            click(false);
            return;
        }
        U32 i = 0;
        while (i < last && s_RadarRangeInNMTable[i] != range)
            ++i;
        if (i < last)
            H_DATABASE_bUpdateValueFloat(FCID("CRRG"), s_RadarRangeInNMTable[i + 1], P_NORMAL);
        click(true);
        return;
    }
    if (range <= s_RadarRangeInNMTable[0]) {
        click(false);
        return;
    }
    for (U32 i = 1; i <= last; ++i) {
        if (s_RadarRangeInNMTable[i] == range) {
            H_DATABASE_bUpdateValueFloat(FCID("CRRG"), s_RadarRangeInNMTable[i - 1], P_NORMAL);
            break;
        }
    }
    click(true);
}

// A range and bearing marker on the radar cursor: its bearing from the
// ship's head and its distance in nautical miles, in the first free marker.
void place_marker() {
    BOOLEAN active = FALSE, valid = FALSE;
    if (H_DATABASE_bFetchBoolean(FCID("ICAC"), &active, &valid, nullptr) && !active) {
        click(false);
        return;
    }
    F32 distance = 0, bearing = 0, heading = 0, compass = 0;
    H_DATABASE_bFetchFloat(FCID("ICBD"), &distance, &valid, nullptr);
    H_DATABASE_bFetchFloat(FCID("ICBH"), &bearing, &valid, nullptr);
    H_DATABASE_bFetchFloat(FCID("IHDG"), &heading, &valid, nullptr);
    if (H_DATABASE_bFetchFloat(FCID("IHDC"), &compass, &valid, nullptr)) heading = compass;
    F32 ebl = bearing - heading;
    if (ebl < 0) ebl += 360.0f;
    if (ebl > 360.0f) ebl -= 360.0f;
    const U32 i = s_fEbl[0] == 999.0f ? 0 : s_fEbl[1] == 999.0f ? 1 : 2;
    if (i == 2) {
        click(false);
        return;
    }
    s_fEbl[i] = ebl;
    s_fVrm[i] = static_cast<F32>(dConvertFromInternal(distance, D_DISTANCE, U_NAUT_MILES));
    H_DATABASE_bUpdateValueFloat(i == 0 ? FCID("CRE1") : FCID("CRE2"), s_fEbl[i], P_NORMAL);
    H_DATABASE_bUpdateValueFloat(i == 0 ? FCID("CRV1") : FCID("CRV2"), s_fVrm[i], P_NORMAL);
    T_RADAR_vSetupEblVrmMenus();
    click(true);
}

// A message that waits for EXIT takes it; any other key is refused.
bool message_keys(const MSG_KEY_CHANGE* k) {
    struct Waiting {
        BOOLEAN* flag;
        RADAR_DISPLAY_MSG message;
        const char* bad;
        bool restoreMenus;
    };
    const Waiting waiting[] = {
        {&s_bAutoTuneFailMsg, RADAR_TUNE_FAIL, "T_RADAR_bHandleAutoTuneFailKeys bad", true},
        {&s_bRadarTriggerDelayMsg, RADAR_TRIGGER_DELAY,
         "T_RADAR_bHandleTriggerDelayMessageKeys bad", false},
        // The restart message registers EXIT too: it ends there as well.
        {&s_bRadarRestartTransmissionMsg, RADAR_RESTART_TRANSMISSION,
         "T_RADAR_bHandleRestartTransmissionKeys bad", false},
    };
    for (const Waiting& w : waiting) {
        if (!*w.flag) continue;
        if (k->key == KEY_MASK_EXIT) {
            T_RADAR_vClearMessage(w.message);
            *w.flag = FALSE;
            if (w.restoreMenus) U_MENU_vRestoreMenus();
        } else {
            log_me("%s %u", w.bad, k->key);
            click(false);
        }
        click(true);
        L_SEMA_Signal(SEMA_VIEW_UPDATE);
        return true;
    }
    return false;
}

void handle_key(const MSG_KEY_CHANGE* k) {
    if (!T_RADAR_bIsMyRadarView(static_cast<U32>(UNKNOWN_VIEW), static_cast<U32>(UNKNOWN_VIEW))) {
        // The lost radar's message stands over any view: EXIT ends it there.
        if (s_bRadarRestartTransmissionMsg) message_keys(k);
        return;
    }
    if (T_RADAR_bHandleAdjustmentKeys(k) || message_keys(k)) return;
    switch (k->key) {
    case KEY_MASK_EXIT:
        T_RADAR_vMakeCursorInactive();
        click(true);
        break;
    case KEY_MASK_CURSOR:
        T_RADAR_vHandleCursor(k->cursor, k->count, TRUE);
        break;
    case KEY_MASK_ZOOM_OUT:
        zoom(true);
        break;
    case KEY_MASK_ZOOM_IN:
        zoom(false);
        break;
    case KEY_MASK_INFO:
        place_marker();
        break;
    default:
        break;
    }
}

// A banner is shown for 3 s and hidden for 8 s.
void blink(U32& count, BOOLEAN& shown) {
    ++count;
    if (shown ? count >= 3 : count >= 8) {
        shown = !shown;
        count = 0;
        L_SEMA_Signal(SEMA_VIEW_UPDATE);
    }
}

// Opening the trigger-delay sub-menu: the delay is set at 0.25 NM, best with
// STC and FTC at 0.
void prepare_trigger_delay() {
    BOOLEAN valid = FALSE;
    U32 ftc = 0, stc = 0;
    H_DATABASE_bFetchFloat(FCID("CRRG"), &s_fTriggerDelayRange, &valid, nullptr);
    H_DATABASE_bFetchU32(FCID("SRFC"), &ftc, &valid, nullptr);
    H_DATABASE_bFetchU32(FCID("CRSC"), &stc, &valid, nullptr);
    if (s_fTriggerDelayRange != 0.25f) H_DATABASE_bUpdateValueFloat(FCID("CRRG"), 0.25f, P_NORMAL);
    if (ftc != 0 || stc != 0) T_RADAR_vShowMessage(RADAR_TRIGGER_DELAY);
}

void handle_mail(MSGHEADER* h) {
    auto* m = reinterpret_cast<GENERIC_MESSAGE*>(h);
    switch (m->Cmd) {
    case CMD_ID_SHUTDOWN:
        radar_stop_timer(SEMA_TIMER_RADAR_UPDATE);
        break;
    case CMD_ID_NEW_DATA:
        handle_new_data(reinterpret_cast<MESSAGE_NEW_DATA*>(h));
        break;
    case CMD_ID_RESET_POS:
        T_RADAR_vSetDefaults(TRUE);
        break;
    case CMD_ID_KEY_CHANGE:
        handle_key(reinterpret_cast<MSG_KEY_CHANGE*>(h));
        break;
    case CMD_ID_RUN_SYSTEM: {
        s_bRunSystemFlag = TRUE;
        U32 state = 0;
        if (db_read_stored_u32(FCID("CCST"), &state)) {
            s_u32SystemState = state;
            if (state == STATE_POINT_OF_SALE) s_bPOS_mode = TRUE;
        }
        // The radar is found over the network only, as the master's sensor
        // or another unit's: without an interface this start finds none,
        // and a radar view saved as the start view will not come.
        U32 flags = 0;
        if (!GSOCKET_bGetInterfaceFlags(&flags, "eth0")) {
            log_me("T_RADAR: no network interface, no radar this run");
            view_owner_started(ViewOwner::Radar);
        }
        break;
    }
    default:
        break;
    }
    H_MEMORY_vDumpMail(h);
}

} // namespace

void T_RADAR_vSetDefaults(BOOLEAN bFactory) {
    const U32 p = bFactory ? P_NORMAL : P_DEFAULT_SETTING;
    H_DATABASE_bUpdateEverythingBoolean(FCID("SVRD"), TRUE, p, D_UNKNOWN, lang::Radar_Full_View, 0);
    H_DATABASE_bUpdateEverythingBoolean(FCID("SVRC"), TRUE, p, D_UNKNOWN, lang::Radar_Combo_View,
                                        0);
    H_DATABASE_bUpdateEverythingS32(FCID("SZRC"), 40, p, D_UNKNOWN, lang::Radar_Full_View, 0);
    H_DATABASE_bUpdateEverythingU32(FCID("SRRC"), 1, p, D_UNKNOWN, nullptr, 0);
    H_DATABASE_bUpdateEverythingBoolean(FCID("SRAO"), s_bAisOverlayOn, p, D_UNKNOWN, nullptr, 0);
    H_DATABASE_bUpdateEverythingU32(FCID("SRRO"), s_eRadarOrientation, p, D_UNKNOWN, nullptr, 0);
    H_DATABASE_bUpdateEverythingBoolean(FCID("SRRR"), s_bRangeRingOverlayOn, p, D_UNKNOWN, nullptr,
                                        0);
    H_DATABASE_bUpdateEverythingBoolean(FCID("SRBS"), s_bBearingScaleOn, p, D_UNKNOWN, nullptr, 0);
    H_DATABASE_bUpdateEverythingBoolean(FCID("SRWO"), s_bNavigationOverlayOn, p, D_UNKNOWN, nullptr,
                                        0);
    // The markers' bearings and ranges are written as the floats they are:
    // with no type the settings list would show their bits as an integer
    // (999.0 as 1148829696) and restore them untyped, and the store keeps the
    // same bytes either way.
    H_DATABASE_bUpdateEverythingFloat(FCID("CRE1"), s_fEbl[0], p, D_FLOAT, nullptr, 0);
    H_DATABASE_bUpdateEverythingFloat(FCID("CRE2"), s_fEbl[1], p, D_FLOAT, nullptr, 0);
    H_DATABASE_bUpdateEverythingFloat(FCID("CRV1"), s_fVrm[0], p, D_FLOAT, nullptr, 0);
    H_DATABASE_bUpdateEverythingFloat(FCID("CRV2"), s_fVrm[1], p, D_FLOAT, nullptr, 0);

    db_read_stored_u32(FCID("SRMC"), &s_u32ModelCode);
    db_read_stored_u32(FCID("SRRC"), &s_eRadarColorPalette);
    db_read_stored_bool(FCID("SRRR"), &s_bRangeRingOverlayOn);
    db_read_stored_bool(FCID("SRBS"), &s_bBearingScaleOn);
    db_read_stored_u32(FCID("SRRI"), &s_u32RangeIdx);
    range_changed();
    db_read_stored_u32(FCID("SRRO"), &s_eRadarOrientation);
    db_read_stored_bool(FCID("SRAO"), &s_bAisOverlayOn);
    db_read_stored_bool(FCID("SRWO"), &s_bNavigationOverlayOn);
    db_read_stored_u32(FCID("SRHA"), &s_u32HeadingLineAdjustment);
    db_read_stored_u32(FCID("SRSB"), &s_u32SectorBlankingStart);
    db_read_stored_u32(FCID("SRSE"), &s_u32SectorBlankingEnd);
    s_eSectorBlankingState = (s_u32SectorBlankingStart != 0 || s_u32SectorBlankingEnd != 0)
                                 ? SECTOR_BLANKING_STATE_EXIST
                                 : SECTOR_BLANKING_STATE_NONE;
}

void T_RADAR_vMain(void) {
    db_publish_task_mailbox(FCID("TRDR"), M_RADAR, "Radar Task Maibox");
    for (FOURCHARID id : kFollowed)
        H_DATABASE_bRegisterForDataWithConditions(id, M_RADAR, TRUE, FALSE, FALSE);
    s_bRunSystemFlag = FALSE;
    s_bPOS_mode = FALSE;
    T_RADAR_vSetDefaults(FALSE);
    static constexpr SEMA kWait[] = {SEMA_MBOX_RADAR,
                                     SEMA_TIMER_RADAR_UPDATE,
                                     SEMA_TIMER_RADAR_STANDBY_MSG,
                                     SEMA_TIMER_RADAR_SIM_MSG,
                                     SEMA_RADAR_TRIGGER_DELAY,
                                     SEMA_RADAR_RESTART_TRANSMIT,
                                     0};
    for (;;) {
        switch (L_SEMA_WaitMultiple(kWait)) {
        case SEMA_MBOX_RADAR:
            while (MSGHEADER* h = L_MBOX_Receive(M_RADAR))
                handle_mail(h);
            break;
        case SEMA_TIMER_RADAR_UPDATE:
            T_RADAR_vHandleTimer();
            break;
        case SEMA_TIMER_RADAR_STANDBY_MSG:
            blink(s_u32StandbyBlinkCount, s_bDisplayStandbyMessage);
            break;
        case SEMA_TIMER_RADAR_SIM_MSG:
            blink(s_u32SimBlinkCount, s_bDisplaySimMessage);
            break;
        case SEMA_RADAR_TRIGGER_DELAY:
            prepare_trigger_delay();
            break;
        case SEMA_RADAR_RESTART_TRANSMIT:
            T_RADAR_vRestartTransmission();
            break;
        default:
            break;
        }
    }
}

void radar_note_lost_while_transmitting(void) {
    s_bLostWhileTransmitting = true;
}

void T_RADAR_vRestartTransmission(void) {
    log_me("T_RADAR_vRestartTransmission radar state %u", s_eRadarState);
    if (s_eRadarState == RADAR_STATE_ACTIVE) T_RADAR_vShowMessage(RADAR_RESTART_TRANSMISSION);
    T_RADAR_vToggleStopTransmission();
}

void T_RADAR_vStartTimer(U32 u32FirstMs, U32 u32RepeatMs, SEMA sema) {
    TaskTimer* t = task_timer(sema);
    if (!t) return;
    if (!t->timer) t->timer = L_TIMER_Allocate();
    if (!t->timer) {
        ERROR_error(__FILE__, __LINE__, t->outOfTimers);
        U_RESET_vReset(FALSE, FALSE);
    }
    L_TIMER_Start(t->timer, static_cast<S32>(u32FirstMs), static_cast<S32>(u32RepeatMs), sema);
}

void radar_stop_timer(SEMA sema) {
    TaskTimer* t = task_timer(sema);
    if (!t || !t->timer) return;
    L_TIMER_Stop(t->timer);
    L_TIMER_Release(t->timer);
    t->timer = nullptr;
}

bool radar_timer_exists(SEMA sema) {
    const TaskTimer* t = task_timer(sema);
    return t && t->timer;
}

// Which message timed out is told by the text shown; with none of the timed
// ones, the start-transmission question timed out.
void T_RADAR_vHandleTimer(void) {
    const char* shown = radar_message_showing();
    if (shown && shown == radar_message_text(RADAR_READY_MSG)) {
        T_RADAR_vClearMessage(RADAR_READY_MSG);
    } else if (shown && shown == radar_message_text(RADAR_NOT_ALLOWED_MSG)) {
        T_RADAR_vClearMessage(RADAR_NOT_ALLOWED_MSG);
    } else if (shown && shown == radar_message_text(RADAR_TRIGGER_DELAY)) {
        T_RADAR_vClearMessage(RADAR_TRIGGER_DELAY);
        s_bRadarTriggerDelayMsg = FALSE;
    } else if (shown && shown == radar_message_text(RADAR_RESTART_TRANSMISSION)) {
        T_RADAR_vClearMessage(RADAR_RESTART_TRANSMISSION);
        s_bRadarRestartTransmissionMsg = FALSE;
    } else {
        T_NAV_CONF_vRemoveAllMatching(&lang::Radar_Auto_Tune_Complete);
        U_MENU_vRestoreMenus();
    }
}
