// The store demo the keyboard task runs in the point-of-sale state: every
// task back to its defaults, the key clicks muted, then a script (from a
// memory card, or the built-in one of the language) or, without one, a fixed
// loop of views. A key press pauses the demo; three minutes without one start
// it again.
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_timer.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/ls_fs.h"
#include "core/runtime/system_state.h"
#include "core/runtime/u_convert.h"
#include "graphics/graphics.h"
#include "host/base/host_board.h"
#include "lang/nav.h"
#include "lang/review.h"
#include "lang/system.h"
#include "ui/framework/menu_priority.h"
#include "ui/framework/system_rows.h"
#include "ui/framework/t_keyboard.h"
#include "ui/framework/t_keyboard_pos_internal.h"
#include "ui/client/u_fonts.h"
#include "ui/client/u_keyboard.h"
#include "ui/client/u_menu.h"
#include "ui/client/u_view.h"

#include <atomic>
#include <cstring>

namespace {

constexpr FOURCHARID kCCST = FCID("CCST"), kCKCK = FCID("CKCK"), kCDSM = FCID("CDSM"),
                     kSDBV = FCID("SDBV"), kCSD0 = FCID("CSD0"), kCSD1 = FCID("CSD1"),
                     kCVEW = FCID("CVEW");
constexpr S32 kFirstStepMs = 100, kAtOnceMs = 2;
// A passer-by has the unit to themselves this long after their last key.
constexpr S32 kPauseMs = 180000;
constexpr U32 kTutorialKeys = 0xFFFE; // every key but POWER
const char* const kCardScripts[] = {"/mnt/mmc0/POSDemo.txt", "/mnt/mmc1/POSDemo.txt"};

// A row of the fixed view loop.
typedef struct {
    S32 changeView; // -2: no change
    FOURCHARID changeDatabaseItem;
    U32 changeDatabaseItemTo;
    U32 issueKeyStroke;
    KEY_STATE changeKeyState;
    CURSOR_POSITION changeCursorPosition;
    U32 repeatCount;
    FOURCHARID sendKeyTo;
    LANG_TEXT* pMessageString;
    POINT anchor;
    U32 boxWidth;
    TICKS delayToNextState;
} POS_SCRIPT_ITEM;

constexpr S32 kNoViewChange = -2;
const POS_SCRIPT_ITEM kViewLoop[] = {
    {CHART_PLUS_2D_VIEW_PRIORITY, 0, 0, 0, KEY_UP, CURSOR_UP, 0, 0, nullptr, {0, 0}, 0, 5000},
    {CHART_PLUS_2D_VIEW_PRIORITY, 0, 0, 0, KEY_UP, CURSOR_UP, 0, 0, nullptr, {0, 0}, 0, 25000},
    {CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY,
     0,
     0,
     0,
     KEY_UP,
     CURSOR_UP,
     0,
     0,
     nullptr,
     {0, 0},
     0,
     15000},
    {SONAR_VIEW_PRIORITY, 0, 0, 0, KEY_UP, CURSOR_UP, 0, 0, nullptr, {0, 0}, 0, 15000},
};
constexpr U32 kViewLoopRows = sizeof kViewLoop / sizeof kViewLoop[0];

bool s_bPOSMode = false;
bool s_bTutorialStarted = false;
std::atomic<bool> s_bInTutorial{false};
std::atomic<bool> s_bUseDefaultPOS{false};
bool s_bPOSKeyPressDetected = false;
bool s_bUsingExtScript = false;
bool s_bLayerShown = false;
bool s_bBalloonMenu = false;
TIMER_INFO* s_pPOSTimer = nullptr;
std::atomic<U32> s_u32POSScriptIndex{0};
U8* s_pCardScript = nullptr;
std::atomic<void (*)(S32)> s_timerHook{nullptr};
std::atomic<U32> s_u32Steps{0};

struct TutorialLock {
    TutorialLock() { L_MUTEX_LockWait(RES_POS_TUTORIAL); }
    ~TutorialLock() { L_MUTEX_Unlock(RES_POS_TUTORIAL); }
    TutorialLock(const TutorialLock&) = delete;
    TutorialLock& operator=(const TutorialLock&) = delete;
};

void set_clicks(BOOLEAN on) {
    H_DATABASE_bUpdateValueBoolean(kCKCK, on, P_NORMAL);
}

void show_layer() {
    if (!s_bLayerShown) {
        s_bLayerShown = true;
        U_VIEW_bRegisterLayer(T_KEYBOARD_vDrawPOSMessage, POS_MESSAGE_LAYER, USED_BY_ALL, 0, 0,
                              TRUE, nullptr, nullptr, nullptr);
    }
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void hide_layer() {
    if (s_bLayerShown) {
        s_bLayerShown = false;
        U_VIEW_bUnRegisterLayer(POS_MESSAGE_LAYER);
    }
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void need_timer() {
    if (s_pPOSTimer || s_timerHook.load()) return;
    s_pPOSTimer = L_TIMER_Allocate();
    if (!s_pPOSTimer) {
        ERROR_error(__FILE_NAME__, __LINE__, "No POS timer");
        U_RESET_vReset(FALSE, FALSE);
    }
}

void release_timer() {
    if (s_pPOSTimer) L_TIMER_Release(s_pPOSTimer);
    s_pPOSTimer = nullptr;
}

bool point_of_sale() {
    U32 state = 0;
    BOOLEAN valid = FALSE;
    return H_DATABASE_bFetchU32(kCCST, &state, &valid, nullptr) && valid &&
           state == STATE_POINT_OF_SALE;
}

// The card's script, read whole into a block of its own; none when no card
// holds one. A script larger than any block is refused.
bool load_card_script(const U8*& text, U32& size) {
    for (const char* path : kCardScripts) {
        FILE* f = fs_open_regular(host_map_path(path).c_str(), "rb");
        if (!f) continue;
        const U32 bytes = FS_GetFileSize(f);
        if (bytes == 0xFFFFFFFFu || bytes > H_MEMORY_MAX_REQUEST) {
            LS_fclose(f);
            log_me("POS script %s: %u bytes is more than the unit can hold", path,
                   static_cast<unsigned>(bytes));
            text = nullptr;
            size = 0;
            pos_set_error(ERR_SCRIPT_TOO_LARGE);
            return true;
        }
        s_pCardScript = static_cast<U8*>(H_MEMORY_pvMalloc(bytes ? bytes : 1));
        // A short read plays what was read.
        size = static_cast<U32>(fread(s_pCardScript, 1, bytes, f));
        LS_fclose(f);
        text = s_pCardScript;
        log_me("POS script %s: %u bytes", path, static_cast<unsigned>(size));
        return true;
    }
    return false;
}

bool card_has_script(int slot) {
    FILE* f = fs_open_regular(host_map_path(kCardScripts[slot]).c_str(), "rb");
    if (!f) return false;
    LS_fclose(f);
    return true;
}

void play_view_row() {
    const U32 row = s_u32POSScriptIndex.load();
    const POS_SCRIPT_ITEM& r = kViewLoop[row];
    if (r.changeView != kNoViewChange) H_DATABASE_bUpdateValueS32(kCVEW, r.changeView, P_NORMAL);
    if (r.changeDatabaseItem)
        H_DATABASE_bUpdateValueU32(r.changeDatabaseItem, r.changeDatabaseItemTo, P_NORMAL);
    if (r.issueKeyStroke) {
        const MBOX mbox = db_task_mailbox(r.sendKeyTo);
        if (mbox != 0) {
            auto* m = static_cast<MSG_KEY_CHANGE*>(H_MEMORY_pvCalloc(1, sizeof(MSG_KEY_CHANGE)));
            m->header.Cmd = CMD_ID_KEY_CHANGE;
            m->key = r.issueKeyStroke;
            m->state = r.changeKeyState;
            m->count = r.repeatCount;
            m->cursor = r.changeCursorPosition;
            if (L_MBOX_Send(mbox, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0) != 0)
                H_MEMORY_vFree(m);
        }
    }
    pos_timer_restart(static_cast<S32>(r.delayToNextState));
    s_u32POSScriptIndex = (row + 1) % kViewLoopRows;
}

void fixed_loop_step() {
    if (!point_of_sale()) {
        release_timer();
        s_bPOSMode = false;
        hide_layer();
        return;
    }
    if (s_bPOSKeyPressDetected) {
        // The pause has just ended.
        pos_timer_restart(kAtOnceMs);
        s_bPOSKeyPressDetected = false;
        set_clicks(FALSE);
        T_KEYBOARD_vSendResetMessages();
        s_u32POSScriptIndex = 0;
        show_layer();
        return;
    }
    play_view_row();
}

void arm() {
    s_bPOSMode = true;
    set_clicks(FALSE);
    need_timer();
}

} // namespace

void pos_timer_restart(S32 ms) {
    if (auto hook = s_timerHook.load()) {
        hook(ms);
        return;
    }
    need_timer();
    // A first delay of 0 signals at once.
    L_TIMER_Start(s_pPOSTimer, ms < 0 ? 0 : ms, 0, SEMA_TIMER_POS);
}

bool pos_fixed_loop_running(void) {
    return s_bInTutorial.load() && s_bUseDefaultPOS.load();
}

void T_KEYBOARD_vPOSRunSystem(void) {
    H_DATABASE_bRegisterForDataWithConditions(kCCST, M_KEYB, TRUE, FALSE, FALSE);
    if (!point_of_sale()) return;
    log_me("store demo armed");
    arm();
    H_DATABASE_bRegisterForDataWithConditions(kCSD0, M_KEYB, TRUE, FALSE, FALSE);
    H_DATABASE_bRegisterForDataWithConditions(kCSD1, M_KEYB, TRUE, FALSE, FALSE);
    if (!s_bTutorialStarted) {
        {
            TutorialLock lock;
            pos_state().exitBox = POINT{-1, -1};
        }
        pos_timer_restart(kFirstStepMs);
    }
    if (!s_bInTutorial || s_bUseDefaultPOS) show_layer();
    T_KEYBOARD_vSendResetMessages();
}

void T_KEYBOARD_vPOSNewData(FOURCHARID key, U32 value) {
    if (key == kCCST) {
        if (value == STATE_POINT_OF_SALE) {
            if (s_bPOSMode) return;
            log_me("store demo armed");
            arm();
            H_DATABASE_bRegisterForDataWithConditions(kCSD0, M_KEYB, TRUE, FALSE, FALSE);
            H_DATABASE_bRegisterForDataWithConditions(kCSD1, M_KEYB, TRUE, FALSE, FALSE);
            pos_timer_restart(kAtOnceMs);
            show_layer();
            T_KEYBOARD_vSendResetMessages();
        } else if (s_bPOSMode) {
            s_bPOSMode = false;
            set_clicks(TRUE);
            hide_layer();
            release_timer();
        }
    } else if (key == kCSD0 || key == kCSD1) {
        if (!s_bPOSMode || !card_has_script(key == kCSD0 ? 0 : 1)) return;
        log_me("store demo: a card brings its script");
        TutorialLock lock;
        T_KEYBOARD_vRestartTutorial();
    } else if (key == kSDBV) {
        if (value) return;
        H_DATABASE_bUpdateValueBoolean(kCDSM, FALSE, P_NORMAL);
        TutorialLock lock;
        pos_state().balloon.bActive = FALSE;
        L_SEMA_Signal(SEMA_VIEW_UPDATE);
    }
}

void T_KEYBOARD_vPOSStep(void) {
    // Out of the point-of-sale state the demo does not start again, even
    // when its keys, still held, restart it.
    if (!s_bPOSMode) {
        release_timer();
        ++s_u32Steps;
        return;
    }
    {
        TutorialLock lock;
        if (!s_bTutorialStarted) {
            s_bTutorialStarted = true;
            T_KEYBOARD_vSendResetMessages();
            T_KEYBOARD_vHandleTutorialStart();
        } else if (s_bUseDefaultPOS) {
            fixed_loop_step();
        } else {
            T_KEYBOARD_vProcessPOSScript();
        }
    }
    set_clicks(FALSE);
    ++s_u32Steps;
}

void T_KEYBOARD_vHandleTutorialStart(void) {
    const U8* text = nullptr;
    U32 size = 0;
    POS_SCRIPT_STATE& s = pos_state();
    s_bUsingExtScript = load_card_script(text, size);
    if (!s_bUsingExtScript) {
        if (const char* b = pos_builtin_script(nCurrentLanguage)) {
            text = reinterpret_cast<const U8*>(b);
            size = static_cast<U32>(strlen(b));
        }
    }
    s.pScript = text;
    s.u32Size = size;
    // A card script refused for its size halts at once with its message.
    if (text || s.eError != NO_ERROR) {
        s_bUseDefaultPOS = false;
        U_KEYBOARD_bRegisterKeys(M_KEYB, kTutorialKeys, KEY_CHANGE, FALSE, FALSE, CURSOR_4,
                                 REGISTER_POS_TUTORIAL);
        set_clicks(FALSE);
        write_menu_row_default(system_rows::row(system_rows::ROW::DEMO_BALLOONS),
                               P_DEFAULT_SETTING);
        H_DATABASE_bRegisterForDataWithConditions(kSDBV, M_KEYB, TRUE, FALSE, FALSE);
        if (!s_bBalloonMenu) {
            s_bBalloonMenu = true;
            register_menu_row(system_rows::row(system_rows::ROW::DEMO_BALLOONS));
        }
        const U32 w = G_STRING_u32GetWidth(
            std_11x14_font_def_ptr,
            reinterpret_cast<const BYTE*>(lang::Press_EXIT_to_leave_demo[nCurrentLanguage]));
        s.exitBox = POINT{776 - static_cast<S32>(w), 20};
        log_me("store demo: %s script of %u bytes",
               s_bUsingExtScript ? "the card's" : "the built-in", static_cast<unsigned>(size));
    } else {
        s_bUseDefaultPOS = true;
        s_u32POSScriptIndex = 0;
        log_me("store demo: no script, the view loop runs");
    }
    show_layer();
    pos_timer_restart(kFirstStepMs);
    s_bInTutorial = true;
}

void T_KEYBOARD_vRestartTutorial(void) {
    s_bTutorialStarted = false;
    s_bInTutorial = false;
    s_bUseDefaultPOS = false;
    s_bPOSKeyPressDetected = false;
    pos_script_reset();
    POS_SCRIPT_STATE& s = pos_state();
    s.pScript = nullptr;
    s.u32Size = 0;
    if (s_pCardScript) H_MEMORY_vFree(s_pCardScript);
    s_pCardScript = nullptr;
    s_bUsingExtScript = false;
    U_KEYBOARD_bUnregisterKeys(M_KEYB, kTutorialKeys);
    H_DATABASE_bUpdateValueBoolean(kCDSM, FALSE, P_NORMAL);
    pos_timer_restart(kFirstStepMs);
}

void T_KEYBOARD_vPOSKeyActivity(void) {
    if (!s_bPOSMode || (s_bInTutorial && !s_bUseDefaultPOS)) return;
    if (!s_bPOSKeyPressDetected) {
        s_bPOSKeyPressDetected = true;
        set_clicks(TRUE);
    }
    pos_timer_restart(kPauseMs);
    hide_layer();
}

void T_KEYBOARD_vPOSTutorialKey(const MSG_KEY_CHANGE* m) {
    if (m->key == KEY_MASK_EXIT) {
        set_clicks(TRUE);
        if (m->state != KEY_DOWN) return;
        {
            TutorialLock lock;
            T_KEYBOARD_vRestartTutorial();
            pos_timer_restart(kPauseMs);
        }
        log_me("store demo: left for three minutes");
        L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
        return;
    }
    if (m->state != KEY_DOWN) {
        set_clicks(FALSE);
        return;
    }
    set_clicks(TRUE);
    bool entered = false;
    if (m->key == KEY_MASK_CURSOR && m->cursor == CURSOR_EAST) {
        TutorialLock lock;
        POS_SCRIPT_STATE& s = pos_state();
        if (s.balloon.bMoreInfo) {
            if (s.s8ActiveChapter >= 0 && s.s8ActiveChapter < s.s8StackTop) {
                T_KEYBOARD_vSendResetMessages();
                ++s.s8ActiveChapter;
                s.u32CurOffset = s.chapters[s.s8ActiveChapter].chapterStart;
                s.balloon.bMoreInfo = FALSE;
                L_SEMA_Signal(SEMA_VIEW_UPDATE);
            }
            entered = true;
        }
    }
    L_SEMA_Signal(entered ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD);
}

void keyboard_pos_set_timer_hook(void (*hook)(S32 ms)) {
    s_timerHook = hook;
}

U32 keyboard_pos_step_count(void) {
    return s_u32Steps.load();
}
