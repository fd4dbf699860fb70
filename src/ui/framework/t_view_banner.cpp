// The state and recording banners: while the unit runs the simulator, plays
// a sonar recording back or runs the store demonstration, a banner with the
// text the current view chose blinks at the top of every view; while a
// sonar or autopilot path recording runs it says so instead. Both are the
// one overlay SIMULATION_MESSAGE_LAYER, switched on and off by a one-second
// timer of the view task. Everything here runs in the view task.
#include "autopilot/client/u_quillon.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_timer.h"
#include "core/runtime/system_state.h"
#include "core/runtime/u_convert.h"
#include "graphics/graphics.h"
#include "graphics/icons.h"
#include "lang/nav.h"
#include "lang/system.h"
#include "platform/services/t_mmc_record.h"
#include "ui/framework/menu_priority.h"
#include "ui/framework/system_rows.h"
#include "ui/framework/t_view_internal.h"
#include "ui/client/u_dialog.h"
#include "ui/client/u_fonts.h"
#include "ui/client/u_menu.h"

#include <algorithm>

namespace {

constexpr FOURCHARID kCCST = FCID("CCST"), kSMSU = FCID("SMSU"), kSMSG = FCID("SMSG"),
                     kCDSM = FCID("CDSM"), kCSRE = FCID("CSRE"), kIPRA = FCID("IPRA"),
                     kCPSP = FCID("CPSP");

constexpr S32 kTickMs = 1000;
// Ticks shown and hidden: the state banner, and a recording's.
constexpr S32 kStateShown = 3, kStateHidden = 8, kRecordShown = 2, kRecordHidden = 3;
// An autopilot path's name is at most this long.
constexpr size_t kPathNameSize = 13;
constexpr S32 kBoxMargin = 10;

SYSTEM_STATE s_state = STATE_STARTUP;
bool s_bSimPlaybackMsgEnabled = true;
bool s_bDisplaySimMessage = false;
bool s_bSonarRecordDispInProgress = false;
bool s_bLpthRecordDispInProgress = false;
bool s_bShowSonarRecMsg = false;
bool s_bShowLpthRecMsg = false;
S32 s_ticks = 0;
TIMER_INFO* s_pTimer = nullptr;
bool s_bRunSeen = false;

bool banner_state(SYSTEM_STATE s) {
    return s == STATE_SIMULATION || s == STATE_POINT_OF_SALE || s == STATE_PLAYBACK;
}

bool recording() {
    return s_bSonarRecordDispInProgress || s_bLpthRecordDispInProgress;
}

void redraw() {
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void start_timer() {
    if (!s_pTimer) s_pTimer = L_TIMER_Allocate();
    if (s_pTimer) L_TIMER_Start(s_pTimer, kTickMs, kTickMs, SEMA_TIMER_SIM_MSG);
    s_ticks = 0;
}

void stop_timer() {
    if (s_pTimer) L_TIMER_Stop(s_pTimer);
}

void register_banner(DRAW_FUNCTION* draw) {
    U_VIEW_bRegisterLayer(draw, SIMULATION_MESSAGE_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr,
                          nullptr);
}

// The registration of the current view that is shown, or NULL.
const LAYER_ITEM* current_view(const WINDOW_SPECIFICATION* w) {
    for (const LAYER_ITEM* p = s_playerHeadPointer; p; p = p->next)
        if (p->layer == w->currentLayer && p->bCurrentDisplayMode) return p;
    return nullptr;
}

bool playback_paused() {
    U32 mode = 0;
    if (!H_DATABASE_bFetchU32(kCPSP, &mode, nullptr, nullptr)) return false;
    return mode == PLAYBACK_MODE_PAUSED || mode == PLAYBACK_MODE_PAUSED_BEGIN ||
           mode == PLAYBACK_MODE_PAUSED_END;
}

LANG_TEXT* state_text(const LAYER_ITEM* view) {
    switch (s_state) {
    case STATE_POINT_OF_SALE:
        return view->pPOSString;
    case STATE_PLAYBACK:
        return playback_paused() ? &lang::Banner_Playback_Paused : view->pPlaybackString;
    case STATE_SIMULATION:
        return view->pSimString;
    default:
        return nullptr;
    }
}

U16 box_width(const BITMAP* b, U32 wanted) {
    const S32 most = b->pixels_wide - kBoxMargin;
    return static_cast<U16>(std::min<S32>(static_cast<S32>(wanted), most));
}

void on_state(SYSTEM_STATE s) {
    const bool was = banner_state(s_state);
    s_state = s;
    if (!s_bSimPlaybackMsgEnabled) return;
    // Between two banner states the banner keeps running; its text follows
    // the state at the next draw.
    if (was && !banner_state(s))
        T_VIEW_vStopSimDisplay();
    else if (!was && banner_state(s))
        T_VIEW_vStartSimDisplay();
}

} // namespace

void T_VIEW_vStartSimDisplay(void) {
    // A recording banner holds the layer; the state banner comes back when
    // the recordings end.
    if (recording()) return;
    start_timer();
    register_banner(T_VIEW_vDrawSimMessage);
    s_bDisplaySimMessage = true;
    redraw();
}

void T_VIEW_vStopSimDisplay(void) {
    if (recording()) return;
    stop_timer();
    U_VIEW_bUnRegisterLayer(SIMULATION_MESSAGE_LAYER);
    s_bDisplaySimMessage = false;
    redraw();
}

void T_VIEW_vStartRecordingDisplay(void) {
    if (recording()) return;
    if (s_pTimer) {
        stop_timer();
        U_VIEW_bUnRegisterLayer(SIMULATION_MESSAGE_LAYER);
        s_bDisplaySimMessage = false;
        redraw();
    }
    start_timer();
    register_banner(T_VIEW_vDrawRecordingMessage);
    s_bDisplaySimMessage = true;
    redraw();
}

void T_VIEW_vStopRecordingDisplay(void) {
    if (recording()) return;
    stop_timer();
    U_VIEW_bUnRegisterLayer(SIMULATION_MESSAGE_LAYER);
    s_bDisplaySimMessage = false;
    if (banner_state(s_state) && s_bSimPlaybackMsgEnabled) T_VIEW_vStartSimDisplay();
    redraw();
}

void T_VIEW_vHandleSimTimer(void) {
    const S32 shown = recording() ? kRecordShown : kStateShown;
    const S32 hidden = recording() ? kRecordHidden : kStateHidden;
    ++s_ticks;
    if (s_bDisplaySimMessage) {
        if (s_ticks < shown) return;
        s_bDisplaySimMessage = false;
        s_ticks = 0;
        redraw();
        return;
    }
    if (s_ticks < hidden) return;
    s_ticks = 0;
    s_bShowSonarRecMsg = s_bSonarRecordDispInProgress;
    if (s_bSonarRecordDispInProgress && s_bLpthRecordDispInProgress) {
        // Both recordings run: their texts take turns.
        const bool pathNext = !s_bShowLpthRecMsg;
        s_bShowLpthRecMsg = pathNext;
        s_bShowSonarRecMsg = !pathNext;
    } else {
        s_bShowLpthRecMsg = s_bLpthRecordDispInProgress;
    }
    s_bDisplaySimMessage = true;
    redraw();
}

void T_VIEW_vDrawSimMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow) {
    if (!s_bDisplaySimMessage || db_flag(kCDSM)) return;
    const LAYER_ITEM* view = current_view(pWindow);
    if (!view) return;
    LANG_TEXT* t = state_text(view);
    if (!t) return;
    const char* text = (*t)[nCurrentLanguage];
    const FONT_DEF* f = std_16x17_font_def_ptr;
    const U32 width = G_STRING_u32GetWidth(f, reinterpret_cast<const BYTE*>(text)) + 9;
    U_DIALOG_vDrawDialog(pBitmap, text, f, 0, box_width(pBitmap, width), nullptr, nullptr,
                         JUSTIFICATION_CENTER, JUSTIFICATION_TOP);
}

void T_VIEW_vDrawRecordingMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow) {
    if (!s_bDisplaySimMessage || !current_view(pWindow)) return;
    char path[kPathNameSize] = "";
    const char* text = nullptr;
    if (s_bShowLpthRecMsg) {
        T_QUILLON_vGetActiveStr(path);
        path[kPathNameSize - 1] = '\0';
        text = path;
    } else if (s_bShowSonarRecMsg) {
        text = lang::Banner_Recording[nCurrentLanguage];
    }
    if (!text) return;
    const FONT_DEF* f = std_16x17_font_def_ptr;
    const U32 width = G_STRING_u32GetWidth(f, reinterpret_cast<const BYTE*>(text)) +
                      G_ICON_u32GetWidth(&rec_active_icon) + 15;
    U_DIALOG_vDrawDialog(pBitmap, text, f, 0, box_width(pBitmap, width), &remind_rec_icon, nullptr,
                         JUSTIFICATION_CENTER, JUSTIFICATION_TOP);
}

void view_banner_init(void) {
    // The task starts with no banner shown and no timer of its own (a
    // kernel started again, as between tests, has freed the old one).
    s_state = STATE_STARTUP;
    s_bSimPlaybackMsgEnabled = true;
    s_bDisplaySimMessage = false;
    s_bSonarRecordDispInProgress = s_bLpthRecordDispInProgress = false;
    s_bShowSonarRecMsg = s_bShowLpthRecMsg = false;
    s_ticks = 0;
    s_pTimer = nullptr;
    s_bRunSeen = false;
    H_DATABASE_bRegisterForDataWithConditions(kCSRE, M_VIEW, TRUE, FALSE, FALSE);
    H_DATABASE_bRegisterForDataWithConditions(kIPRA, M_VIEW, TRUE, FALSE, FALSE);
}

void view_banner_run_system(void) {
    if (s_bRunSeen) return;
    s_bRunSeen = true;
    if (db_flag(kSMSU)) {
        // Service mode may switch the state banners off.
        BOOLEAN v = TRUE, valid = FALSE;
        if (!H_DATABASE_bFetchBoolean(kSMSG, &v, &valid, nullptr))
            H_DATABASE_bUpdateEverythingBoolean(kSMSG, TRUE, P_NORMAL, D_UNKNOWN,
                                                lang::Simulation_Playback_Messages, DB_NO_TIMEOUT);
        s_bSimPlaybackMsgEnabled = db_flag(kSMSG);
        register_menu_row(system_rows::row(system_rows::ROW::SIMULATION_MESSAGES));
        H_DATABASE_bRegisterForDataWithConditions(kSMSG, M_VIEW, TRUE, FALSE, FALSE);
    }
    H_DATABASE_bRegisterForDataWithConditions(kCCST, M_VIEW, TRUE, FALSE, FALSE);
    U32 state = STATE_STARTUP;
    H_DATABASE_bFetchU32(kCCST, &state, nullptr, nullptr);
    s_state = static_cast<SYSTEM_STATE>(state);
    if (banner_state(s_state) && s_bSimPlaybackMsgEnabled) T_VIEW_vStartSimDisplay();
}

BOOLEAN view_banner_setting_changed(FOURCHARID key, DB_DATA_TYPE value) {
    if (key == kCCST) {
        if (s_bRunSeen) on_state(static_cast<SYSTEM_STATE>(value.u32Val));
    } else if (key == kSMSG) {
        s_bSimPlaybackMsgEnabled = value.u32Val != 0;
        if (banner_state(s_state)) {
            if (s_bSimPlaybackMsgEnabled)
                T_VIEW_vStartSimDisplay();
            else
                T_VIEW_vStopSimDisplay();
        }
    } else if (key == kCSRE) {
        if (value.u32Val) {
            T_VIEW_vStartRecordingDisplay();
            s_bSonarRecordDispInProgress = true;
            if (!s_bLpthRecordDispInProgress) s_bShowSonarRecMsg = true;
        } else if (s_bSonarRecordDispInProgress) {
            s_bSonarRecordDispInProgress = false;
            T_VIEW_vStopRecordingDisplay();
        }
    } else if (key == kIPRA) {
        if (value.u32Val == 1) {
            T_VIEW_vStartRecordingDisplay();
            s_bLpthRecordDispInProgress = true;
            if (!s_bSonarRecordDispInProgress) s_bShowLpthRecMsg = true;
        } else if (s_bLpthRecordDispInProgress) {
            s_bLpthRecordDispInProgress = false;
            T_VIEW_vStopRecordingDisplay();
        }
    } else {
        return FALSE;
    }
    return TRUE;
}
