// The remote's key actions: which kind of view is on screen, the action
// tables of PLUS/MINUS, MENU and the MARK hold with the user's assignments,
// the single-centred menus the buttons step by cursor keys to the menu
// task, and the visual confirmation that goes 2 s after the last button.
#include "accessory/bus/t_btremote_internal.h"

#include "autopilot/client/u_quillon.h"
#include "chart/task/t_chart.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_timer.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"
#include "graphics/icons.h"
#include "lang/accessory.h"
#include "lang/gps.h"
#include "lang/views.h"
#include "lang/menus.h"
#include "lang/nav.h"
#include "lang/radar.h"
#include "lang/sonar.h"
#include "lang/wpmanager.h"
#include "lang/system.h"
#include "chart/views/chart_rows.h"
#include "nav/engine/nav_rows.h"
#include "sonar/tasks/sonar_rows.h"
#include "radar/tasks/t_radar.h"
#include "ui/framework/t_keyboard.h"
#include "ui/framework/t_menu.h"
#include "ui/framework/t_view.h"
#include "ui/client/u_keyboard.h"
#include "ui/client/u_menu.h"
#include "chart/pool/t_chart_pool.h"
#include "chart/pool/u_chart_generic.h"

#include <cstring>
#include <iterator>
#include <span>

namespace {

constexpr FOURCHARID kSCSL = FCID("SCSL"), kCRXM = FCID("CRXM"), kCRXT = FCID("CRXT"),
                     kCRRG = FCID("CRRG"), kSSEN = FCID("SSEN"), kTMNU = FCID("TMNU"),
                     kTKBD = FCID("TKBD"), kCVEW = FCID("CVEW"), kCVAS = FCID("CVAS"),
                     kSK01 = FCID("SK01"), kSK05 = FCID("SK05");
constexpr S32 kConfirmationMs = 2000;
// The menu task's code of the cursor key, the navigation task's of zoom.
constexpr U32 kCursorKey = 16, kZoomIn = 32, kZoomOut = 64;

void T_BTREMOTE_vChartZoom();
void T_BTREMOTE_vRadarTransmission();
void T_BTREMOTE_vRadarTimedTransmission();
void T_BTREMOTE_vPowerOff();
void T_BTREMOTE_vMOB();

constexpr VISUAL_CONFIRMATION_TYPE kNone = VISUAL_CONF_NONE, kMenu = VISUAL_CONF_MENU,
                                   kBox = VISUAL_CONF_MESSAGEBOX;

// A setting of one of the navigation's or the Chart tab's menu rows: its
// title and tab are the row's.
constexpr REMOTE_KEY_ACTION nav_setting(FOURCHARID key, VISUAL_CONFIRMATION_TYPE conf,
                                        U32 addKind) {
    const MENU_ROW& row = chart_rows::edits(key) ? chart_rows::row(key) : nav_rows::row(key);
    return {FALSE, nullptr, key, conf, row.text, row.tab, addKind};
}

// A setting shown as one of the sonar's menu rows: its title and tab are the
// row's; `key` is the remote's own where it sets another item than the row.
constexpr REMOTE_KEY_ACTION sonar_setting(sonar_rows::ROW name, VISUAL_CONFIRMATION_TYPE conf,
                                          U32 addKind, FOURCHARID key = 0) {
    const MENU_ROW& row = sonar_rows::row(name);
    return {FALSE, nullptr, key != 0 ? key : row.key, conf, row.text, row.tab, addKind};
}

// {action?, action, setting, confirmation, title, location, add kind}
const REMOTE_KEY_ACTION s_KeyActionSonar2D_PlusMinus[] = {
    {FALSE, nullptr, FCID("SSS2"), kMenu, &lang::Sonar_Sensitivity, nullptr, 0},
    {FALSE, nullptr, FCID("SSSP"), kMenu, &lang::Chart_Speed, nullptr, 13},
    sonar_setting(sonar_rows::ROW::SURFACE_CLUTTER, kMenu, 0),
    {FALSE, nullptr, FCID("SSMD"), kMenu, &lang::Lower_Range, nullptr, 0},
    sonar_setting(sonar_rows::ROW::NOISE_FILTER, kMenu, 8),
};
const REMOTE_KEY_ACTION s_KeyActionSonar2D_Menu[] = {
    sonar_setting(sonar_rows::ROW::BEAM_SELECT_83KHZ, kBox, 0, FCID("SSSV")),
    {TRUE, T_VIEW_vToggleRecordingState, FCID("CSRE"), kBox, &lang::Sonar_Recording, nullptr, 1},
    sonar_setting(sonar_rows::ROW::ZKV_WINDOW, kBox, 0),
    sonar_setting(sonar_rows::ROW::EMBERSET, kBox, 0, FCID("STVG")),
    {FALSE, nullptr, FCID("SSEN"), kBox, &lang::Sonar, nullptr, 1},
    sonar_setting(sonar_rows::ROW::SONAR_COLORS, kBox, 0),
    sonar_setting(sonar_rows::ROW::FISH_ID, kBox, 0, FCID("SSFI")),
};
const REMOTE_KEY_ACTION s_KeyActionChartVex_PlusMinus[] = {
    {TRUE, T_BTREMOTE_vChartZoom, 0, kNone, &lang::Remote_Zoom, &lang::Chart, 0},
    nav_setting(FCID("SNCR"), kMenu, 0),
    nav_setting(FCID("SCDC"), kMenu, 0),
    nav_setting(FCID("SCHZ"), kMenu, 0),
    nav_setting(FCID("SCHD"), kMenu, 0),
};
const REMOTE_KEY_ACTION s_KeyActionChartVex_Menu[] = {
    nav_setting(FCID("SVOS"), kBox, 1),
    nav_setting(FCID("SCOR"), kBox, 0),
    nav_setting(FCID("SNWP"), kBox, 9),
};
const REMOTE_KEY_ACTION s_KeyActionChartNav_PlusMinus[] = {
    {TRUE, T_BTREMOTE_vChartZoom, 0, kNone, &lang::Remote_Zoom, &lang::Chart, 0},
    nav_setting(FCID("SNCR"), kMenu, 0),
    nav_setting(FCID("SCSD"), kMenu, 0),
};
const REMOTE_KEY_ACTION s_KeyActionChartNav_Menu[] = {
    nav_setting(FCID("SCDL"), kBox, 0),
    {TRUE, T_CHART_vChartDeclutter, 0, kBox, &lang::Chart_Declutter, nullptr, 0},
    nav_setting(FCID("SCOR"), kBox, 0),
    {FALSE, nullptr, FCID("SPCO"), kBox, &lang::Chart_Aerial_Overlay, nullptr, 3},
    nav_setting(FCID("SNWP"), kBox, 9),
};
const REMOTE_KEY_ACTION s_KeyActionRadar_PlusMinus[] = {
    {FALSE, nullptr, FCID("CRRG"), kBox, &lang::Radar_Range, nullptr, 0},
    {FALSE, nullptr, FCID("CRGN"), kMenu, &lang::Radar_Gain, nullptr, 0},
    {FALSE, nullptr, FCID("CRSC"), kMenu, &lang::Radar_STC, nullptr, 0},
    {FALSE, nullptr, FCID("SRFC"), kMenu, &lang::Radar_FTC, nullptr, 0},
};
const REMOTE_KEY_ACTION s_KeyActionRadar_Menu[] = {
    {TRUE, T_BTREMOTE_vRadarTransmission, FCID("CRXM"), kBox, &lang::Remote_Transmit, nullptr, 1},
    {TRUE, T_BTREMOTE_vRadarTimedTransmission, FCID("CRXT"), kBox, &lang::Remote_Timed_Transmit,
     nullptr, 1},
    {FALSE, nullptr, FCID("SRIR"), kBox, &lang::Radar_Interference_Rejection, &lang::Radar_Menu, 0},
    {FALSE, nullptr, FCID("SRRC"), kBox, &lang::Radar_Colors, &lang::Radar_Menu, 0},
    {FALSE, nullptr, FCID("SRRR"), kBox, &lang::Radar_Range_Rings, &lang::Radar_Menu, 0},
};
const REMOTE_KEY_ACTION s_KeyAction_MarkHold[] = {
    {TRUE, T_BTREMOTE_vPowerOff, 0, kNone, &lang::Power_Off, nullptr, 0},
    {TRUE, T_BTREMOTE_vMOB, 0, kNone, &lang::MOB, nullptr, 0},
    {TRUE, T_QUILLON_vBluetoothRemoteStayvor, 0, kNone, &lang::Stayvor, nullptr, 0},
    {FALSE, nullptr, FCID("SSEN"), kBox, &lang::Sonar, nullptr, 1},
};

template <size_t N> constexpr RemoteTable table(const REMOTE_KEY_ACTION (&rows)[N]) {
    return {rows, static_cast<U32>(N)};
}

// The view table: views (LAYER_ID values) and what they count as, by split.
enum class Pane : U8 { Any, Left, Right };
struct ViewRow {
    S32 first, last;
    REMOTE_KEY_VIEW in; // in the pane named (or any)
    Pane pane;
    REMOTE_KEY_VIEW else_; // in the other pane
};
// REMOTE_VIEW_COUNT stands for "chart", whichever charts are shown.
constexpr REMOTE_KEY_VIEW kChart = REMOTE_VIEW_COUNT;
constexpr ViewRow kViews[] = {
    {21, 28, kChart, Pane::Any, kChart},
    {30, 32, kChart, Pane::Any, kChart},
    {29, 29, kChart, Pane::Left, REMOTE_VIEW_INVALID},
    {37, 37, kChart, Pane::Left, REMOTE_VIEW_INVALID},
    {106, 106, kChart, Pane::Left, REMOTE_VIEW_INVALID},
    {33, 33, kChart, Pane::Right, REMOTE_VIEW_SONAR_KV},
    {35, 35, kChart, Pane::Right, REMOTE_VIEW_SONAR_2D},
    {36, 36, kChart, Pane::Right, REMOTE_VIEW_SONAR_FV},
    {38, 38, kChart, Pane::Right, REMOTE_VIEW_SONAR_FV},
    {39, 39, REMOTE_VIEW_SONAR_KV, Pane::Any, REMOTE_VIEW_SONAR_KV},
    {43, 43, REMOTE_VIEW_SONAR_KV, Pane::Any, REMOTE_VIEW_SONAR_KV},
    {40, 40, REMOTE_VIEW_SONAR_KV, Pane::Left, REMOTE_VIEW_SONAR_FV},
    {41, 41, REMOTE_VIEW_SONAR_KV, Pane::Right, REMOTE_VIEW_SONAR_2D},
    {42, 42, REMOTE_VIEW_SONAR_FV, Pane::Right, REMOTE_VIEW_SONAR_2D},
    {52, 52, REMOTE_VIEW_SONAR_FV, Pane::Right, REMOTE_VIEW_SONAR_2D},
    {44, 44, REMOTE_VIEW_SONAR_2D, Pane::Any, REMOTE_VIEW_SONAR_2D},
    {48, 51, REMOTE_VIEW_SONAR_2D, Pane::Any, REMOTE_VIEW_SONAR_2D},
    {53, 53, REMOTE_VIEW_SONAR_2D, Pane::Any, REMOTE_VIEW_SONAR_2D},
    {45, 45, REMOTE_VIEW_SONAR_FV, Pane::Any, REMOTE_VIEW_SONAR_FV},
    {47, 47, REMOTE_VIEW_SONAR_FV, Pane::Any, REMOTE_VIEW_SONAR_FV},
    {46, 46, REMOTE_VIEW_SONAR_FV, Pane::Left, REMOTE_VIEW_SONAR_KV},
    {56, 56, REMOTE_VIEW_SONAR_360, Pane::Any, REMOTE_VIEW_SONAR_360},
    {59, 59, REMOTE_VIEW_SONAR_360, Pane::Any, REMOTE_VIEW_SONAR_360},
    {57, 57, REMOTE_VIEW_SONAR_360, Pane::Right, REMOTE_VIEW_SONAR_2D},
    {58, 58, REMOTE_VIEW_SONAR_360, Pane::Right, kChart},
    {65, 65, REMOTE_VIEW_RADAR, Pane::Any, REMOTE_VIEW_RADAR},
    {66, 66, kChart, Pane::Left, REMOTE_VIEW_RADAR},
    {104, 104, kChart, Pane::Right, REMOTE_VIEW_INVALID},
};

U32 s_u32ViewKeyDefs[REMOTE_VIEW_COUNT][BTR_WORDS];
// The visual confirmation.
LANG_TEXT* s_pMenuString = nullptr;
bool s_bMenuActive = false;
LANG_TEXT* s_pMessageBoxString = nullptr;
TIMER_INFO* s_pConfTimer = nullptr;
bool s_bMessageBox = false;

void key_to(MBOX to, U32 key, KEY_STATE state, CURSOR_POSITION cursor) {
    auto* m = static_cast<MSG_KEY_CHANGE*>(H_MEMORY_pvCalloc(1, sizeof(MSG_KEY_CHANGE)));
    m->header.Cmd = CMD_ID_KEY_CHANGE;
    m->key = key;
    m->state = state;
    m->count = 1;
    m->cursor = cursor;
    L_MBOX_Send(to, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0);
}

void cursor_to_menu(KEY_STATE state, CURSOR_POSITION cursor) {
    if (db_task_mailbox(kTMNU) == 0) return;
    key_to(M_MENU, kCursorKey, state, cursor);
}

void T_BTREMOTE_vChartZoom() {
    const U32 key = btr_active_key() == REMOTE_KEY_PLUS ? kZoomIn : kZoomOut;
    key_to(M_NAV, key, KEY_DOWN, CURSOR_ILLEGAL);
    key_to(M_NAV, key, KEY_UP, CURSOR_ILLEGAL);
}

void T_BTREMOTE_vRadarTransmission() {
    if (db_stored_u32(kCRXM, 0))
        T_RADAR_vToggleStopTransmission();
    else
        T_RADAR_vToggleStartTransmission();
}

void T_BTREMOTE_vRadarTimedTransmission() {
    if (db_stored_u32(kCRXT, 0))
        T_RADAR_vToggleStopTransmission();
    else
        T_RADAR_vToggleTimedTransmission();
}

void T_BTREMOTE_vPowerOff() {
    const MBOX kbd = db_task_mailbox(kTKBD);
    if (kbd == 0) return;
    auto* m =
        static_cast<MSG_INITIATE_SHUTDOWN*>(H_MEMORY_pvCalloc(1, sizeof(MSG_INITIATE_SHUTDOWN)));
    m->header.Cmd = CMD_ID_INITIATE_SHUTDOWN;
    m->bReset = FALSE;
    m->bPowerOff = TRUE;
    L_MBOX_Send(kbd, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0);
}

void T_BTREMOTE_vMOB() {
    L_SEMA_Signal(SEMA_KEYBOARD_LONG_GOTO);
}

// The single-centred menus the remote declares itself, by kind.
LANG_TEXT* const kOffOn[] = {&lang::Off, &lang::On};
constexpr U32 kOffOnValues[] = {0, 1};
LANG_TEXT* const kOverlay[] = {&lang::Hidden, &lang::Land, &lang::Land_Water};
constexpr U32 kOverlayValues[] = {0, 1, 2};
LANG_TEXT* const kFilter[] = {&lang::Off,    &lang::Low,    &lang::Medium,
                              &lang::High_1, &lang::High_2, &lang::High_3};
constexpr U32 kFilterValues[] = {0, 25, 50, 75, 100, 125};
LANG_TEXT* const kHiddenVisible[] = {&lang::Hidden, &lang::Visible};
constexpr U32 kHiddenVisibleValues[] = {0, 1};
LANG_TEXT* const kDeployRetract[] = {&lang::Deploy, &lang::Deploy, &lang::Retract};
constexpr U32 kDeployRetractValues[] = {0, 1, 2};
LANG_TEXT* const kOffLowMedHigh[] = {&lang::Off, &lang::Low, &lang::Med, &lang::High};
constexpr U32 kOffLowMedHighValues[] = {0, 1, 2, 3};
LANG_TEXT* const kSides[] = {&lang::Left_side, &lang::Both, &lang::Right_side};
constexpr U32 kSidesValues[] = {1, 3, 2};
LANG_TEXT* const kPalettes[] = {&lang::Blue,  &lang::Amber_1, &lang::Amber_2, &lang::Brown,
                                &lang::Green, &lang::Inverse, &lang::Gray,    &lang::Green_Red};
constexpr U32 kPalettesValues[] = {5, 6, 7, 4, 3, 1, 2, 8};
LANG_TEXT* const kFrequencies[] = {&lang::kHz_455, &lang::kHz_800};
// The choices of the frequency menu are the keys of the two frequencies.
constexpr U32 kFrequenciesValues[] = {FCID("SSF4"), FCID("SSF3")};
// A depth range in each display unit, stepped faster as the key is held.
constexpr MENU_LIMITS kDepthRange[] = {
    {U_FEET, 6, 360, 1}, {U_METRES, 2, 120, 1}, {U_FATHOMS, 1, 60, 1}, {U_NONE, 1, 10, 1}};
constexpr MENU_STEP_LEVELS kDepthRangeSteps[] = {
    {U_FEET, 50, 150}, {U_METRES, 15, 45}, {U_FATHOMS, 10, 25}, {U_NONE, 15, 45}};
constexpr MENU_LIMITS k1To10[] = {{U_NONE, 1, 10, 1}};
constexpr MENU_LIMITS k1To20[] = {{U_NONE, 1, 20, 1}};
constexpr U32 kDepthRangeKind = 4;

// The kinds that choose from a list: its texts and their values.
struct SelectorMenu {
    U32 kind;
    std::span<LANG_TEXT* const> choices;
    const U32* values;
};
const SelectorMenu kSelectorMenus[] = {
    {1, kOffOn, kOffOnValues},
    {2, kDeployRetract, kDeployRetractValues},
    {3, kOverlay, kOverlayValues},
    {6, kOffLowMedHigh, kOffLowMedHighValues},
    {7, kOffOn, kOffOnValues},
    {8, kFilter, kFilterValues},
    {9, kHiddenVisible, kHiddenVisibleValues},
    {10, kSides, kSidesValues},
    {11, kPalettes, kPalettesValues},
    {12, kFrequencies, kFrequenciesValues},
};

} // namespace

void T_BTREMOTE_vAddUnhandledMenu(const REMOTE_KEY_ACTION& r, BOOLEAN display, BOOLEAN wrap) {
    for (const SelectorMenu& m : kSelectorMenus)
        if (m.kind == r.u32AddMenuIndex) {
            U_MENU_bRegisterSingleCenteredMenuSelectorMenu(
                r.pString, r.fcid, static_cast<U32>(m.choices.size()), m.choices.data(), m.values,
                display, wrap);
            return;
        }
    switch (r.u32AddMenuIndex) {
    case kDepthRangeKind:
        U_MENU_bRegisterSingleCenteredMenuVarStepSliderMenu(r.pString, &LDepRange_icon, r.fcid,
                                                            kDepthRange, kDepthRangeSteps, nullptr,
                                                            nullptr, nullptr, display, wrap);
        return;
    case 5:
        U_MENU_bRegisterSingleCenteredMenuSliderMenu(r.pString, r.fcid, k1To20, nullptr, nullptr,
                                                     nullptr, display, wrap);
        return;
    case 13:
        U_MENU_bRegisterSingleCenteredMenuSliderMenu(r.pString, r.fcid, k1To10, nullptr, nullptr,
                                                     nullptr, display, wrap);
        return;
    default:
        log_me("BTREMOTE: no single-centred menu of kind %u", r.u32AddMenuIndex);
        return;
    }
}

namespace {

void open_single_centered(const REMOTE_KEY_ACTION& r, BOOLEAN display, BOOLEAN wrap) {
    if (r.u32AddMenuIndex)
        T_BTREMOTE_vAddUnhandledMenu(r, display, wrap);
    else
        U_MENU_vActivateSingleCenteredMenu(r.pString, U_VIEW_eCurrentView(), display, wrap,
                                           r.pLocationMenuString);
}

// Opens what shows the row's setting: its menu or the box. TRUE when the
// row confirms with the box.
void confirm(const REMOTE_KEY_ACTION& r, BOOLEAN wrap) {
    if (r.eConf == VISUAL_CONF_MENU && !s_pMenuString) {
        s_pMenuString = r.pString;
        if (!s_bMenuActive) open_single_centered(r, TRUE, wrap);
        s_bMenuActive = true;
    } else if (r.eConf == VISUAL_CONF_MESSAGEBOX && !s_pMessageBoxString) {
        s_pMessageBoxString = r.pString;
        if (!s_bMessageBox) {
            if (!r.bAction || r.fcid) open_single_centered(r, FALSE, wrap);
            T_BTREMOTE_vShowMessageBox(r.pString);
            s_bMessageBox = true;
        }
    }
}

// The row of a table for an assignment, null for none.
const REMOTE_KEY_ACTION* row_of(RemoteTable t, U32 option) {
    return option < t.count ? &t.rows[option] : nullptr;
}

// The menu key's and the mark hold's common flow.
void step_once(const REMOTE_KEY_ACTION& r, BOOLEAN wrap) {
    confirm(r, wrap);
    if (r.bAction && r.pfn) {
        r.pfn();
        return;
    }
    cursor_to_menu(KEY_DOWN, CURSOR_EAST);
    cursor_to_menu(KEY_UP, CURSOR_EAST);
}

} // namespace

RemoteTable btr_table(REMOTE_KEY_VIEW eView, RemoteTableKind eKind) {
    const bool pm = eKind == RemoteTableKind::PlusMinus;
    switch (eView) {
    case REMOTE_VIEW_SONAR_2D:
        return pm ? table(s_KeyActionSonar2D_PlusMinus) : table(s_KeyActionSonar2D_Menu);
    case REMOTE_VIEW_CHART_VEX:
        return pm ? table(s_KeyActionChartVex_PlusMinus) : table(s_KeyActionChartVex_Menu);
    case REMOTE_VIEW_CHART_NAV:
        return pm ? table(s_KeyActionChartNav_PlusMinus) : table(s_KeyActionChartNav_Menu);
    case REMOTE_VIEW_RADAR:
        return pm ? table(s_KeyActionRadar_PlusMinus) : table(s_KeyActionRadar_Menu);
    default:
        return {nullptr, 0};
    }
}

RemoteTable btr_mark_table(void) {
    return table(s_KeyAction_MarkHold);
}

bool btr_lake_charts(U32 u32ChartSelection, bool bLakeCard0, bool bLakeCard1) {
    switch (u32ChartSelection) {
    case 0:
        return bLakeCard0 || bLakeCard1;
    case 2:
        return bLakeCard0;
    case 4:
        return bLakeCard1;
    default:
        return false;
    }
}

REMOTE_KEY_VIEW btr_remote_view(S32 s32View, S32 s32Split, bool bLakeCharts) {
    const REMOTE_KEY_VIEW chart = bLakeCharts ? REMOTE_VIEW_CHART_VEX : REMOTE_VIEW_CHART_NAV;
    for (const ViewRow& r : kViews) {
        if (s32View < r.first || s32View > r.last) continue;
        const bool inPane = r.pane == Pane::Any ||
                            (r.pane == Pane::Left && s32Split == SPLIT_LEFT_WINDOW) ||
                            (r.pane == Pane::Right && s32Split == SPLIT_RIGHT_WINDOW);
        const REMOTE_KEY_VIEW v = inPane ? r.in : r.else_;
        return v == kChart ? chart : v;
    }
    return REMOTE_VIEW_INVALID;
}

REMOTE_KEY_VIEW T_BTREMOTE_eActiveView(void) {
    const bool lake = btr_lake_charts(db_stored_u32(kSCSL, 0), U_CHART_GENERIC_bIsLakeChartCard(0),
                                      U_CHART_GENERIC_bIsLakeChartCard(1));
    return btr_remote_view(static_cast<S32>(db_stored_u32(kCVEW, 0)),
                           static_cast<S32>(db_stored_u32(kCVAS, 0)), lake);
}

U32 btr_assignment(REMOTE_KEY_VIEW eView, int nWord) {
    if (eView < 0 || eView >= REMOTE_VIEW_COUNT || nWord < 0 || nWord >= BTR_WORDS) return 0;
    return s_u32ViewKeyDefs[eView][nWord];
}

void T_BTREMOTE_vKeyPlusMinus(REMOTE_KEY_STATE eKeyState) {
    const REMOTE_KEY_VIEW v = T_BTREMOTE_eActiveView();
    const REMOTE_KEY_ACTION* r =
        row_of(btr_table(v, RemoteTableKind::PlusMinus), btr_assignment(v, BTR_WORD_PLUS_MINUS));
    if (!r) return;
    confirm(*r, FALSE);
    const bool pressed = eKeyState == REMOTE_KEY_PRESS;
    if (pressed && r->bAction) {
        if (r->pfn) r->pfn();
        return;
    }
    const bool plus = btr_active_key() == REMOTE_KEY_PLUS;
    // The radar's range list runs the other way.
    const bool east = r->fcid == kCRRG ? !plus : plus;
    cursor_to_menu(pressed ? KEY_DOWN : KEY_UP, east ? CURSOR_EAST : CURSOR_WEST);
    if (!pressed) btr_start_confirmation_timer();
}

void T_BTREMOTE_vKeyMenu(REMOTE_KEY_VIEW eView, U32 u32Option) {
    const REMOTE_KEY_ACTION* r = row_of(btr_table(eView, RemoteTableKind::Menu), u32Option);
    if (!r) return;
    step_once(*r, TRUE);
    btr_start_confirmation_timer();
}

void T_BTREMOTE_vKeyMark(U32 u32Option) {
    const REMOTE_KEY_ACTION* r = row_of(btr_mark_table(), u32Option);
    if (!r) return;
    step_once(*r, r->fcid == kSSEN ? TRUE : FALSE);
    if (r->eConf == VISUAL_CONF_MESSAGEBOX) btr_start_confirmation_timer();
}

void btr_start_confirmation_timer(void) {
    // A start while it runs begins the 2 s again.
    s_pConfTimer = L_TIMER_Start(s_pConfTimer, kConfirmationMs, 0, SEMA_TIMER_BT_CONF);
    if (!s_pConfTimer) {
        ERROR_error("./Working/SOURCE/t_btremote", __LINE__,
                    "T_BTREMOTE_vStartTimer Confirmation Timer - Out of timers");
        U_RESET_vReset(FALSE, FALSE);
    }
}

void btr_stop_confirmation_timer(void) {
    if (!s_pConfTimer) return;
    L_TIMER_Stop(s_pConfTimer);
    L_TIMER_Release(s_pConfTimer);
    s_pConfTimer = nullptr;
}

void T_BTREMOTE_vClearVisualConfirmation(void) {
    if (s_pMenuString) {
        T_MENU_vDoRemoveSingleCenteredMenu();
        U_MENU_bUnregisterSingleCenteredMenu(s_pMenuString);
        s_pMenuString = nullptr;
        s_bMenuActive = false;
    }
    if (s_bMessageBox) {
        T_MENU_vDoRemoveSingleCenteredMenu();
        U_VIEW_bUnRegisterLayer(INFO_BT_CONF_LAYER);
        if (s_pMessageBoxString) U_MENU_bUnregisterSingleCenteredMenu(s_pMessageBoxString);
        btr_free_message_box();
        s_pMessageBoxString = nullptr;
        s_bMessageBox = false;
    }
    // The pairing message shares the layer and stays.
    if (!btr_pairing()) U_VIEW_bUnRegisterLayer(INFO_BT_CONF_LAYER);
    btr_stop_confirmation_timer();
}

void T_BTREMOTE_vSetDefaults(BOOLEAN bSetFactoryDefaults) {
    const U32 priority = bSetFactoryDefaults ? P_NORMAL : P_DEFAULT_SETTING;
    auto write = [&](FOURCHARID k, U32 v) {
        if (bSetFactoryDefaults) {
            H_DATABASE_bUpdateEverythingU32(k, v, priority, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
            return;
        }
        DB_DATA_TYPE d{};
        d.u32Val = v;
        const DB_ATTRIBUTES a{D_UNKNOWN, nullptr, DB_NO_TIMEOUT};
        H_DATABASE_vReadOrSetDefault(k, &d, priority, &a);
    };
    write(kSK01, 0);
    write(kSK05, 0);
    for (char v = '1'; v <= '7'; ++v)
        for (char k = '2'; k <= '4'; ++k)
            write(MAKE_FOURCHARID('S', 'K', v, k), 0);
    btr_load_assignments();
    H_DATABASE_bUpdateEverythingU32(FCID("IBTR"), 0, priority, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingU32(FCID("IBTD"), 0, priority, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

void btr_load_assignments(void) {
    const U32 mark = db_stored_u32(kSK01, 0);
    for (int v = 0; v < REMOTE_VIEW_COUNT; ++v) {
        // The digit of a view: 1 sonar 2D ... 5 lake charts, 6 charts, 7 radar.
        static constexpr char kDigit[REMOTE_VIEW_COUNT] = {'1', '2', '3', '4', '6', '5', '7'};
        const char d = kDigit[v];
        s_u32ViewKeyDefs[v][1] = s_u32ViewKeyDefs[v][BTR_WORD_PLUS_MINUS] =
            db_stored_u32(MAKE_FOURCHARID('S', 'K', d, '2'), 0);
        s_u32ViewKeyDefs[v][BTR_WORD_MENU] = db_stored_u32(MAKE_FOURCHARID('S', 'K', d, '3'), 0);
        s_u32ViewKeyDefs[v][BTR_WORD_MENU_HOLD] =
            db_stored_u32(MAKE_FOURCHARID('S', 'K', d, '4'), 0);
        s_u32ViewKeyDefs[v][BTR_WORD_MARK_HOLD] = mark;
    }
    btr_mark_selected_rows();
}
