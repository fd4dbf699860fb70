// The preset task: a soft key tapped shows its stored view; held for 2 s it
// stores the current view, with a message and a confirmation tone.
#include "ui/framework/t_button.h"

#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_timer.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/u_convert.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "lang/views.h"
#include "platform/services/t_tone.h"
#include "ui/client/u_dialog.h"
#include "ui/client/u_fonts.h"
#include "ui/client/u_keyboard.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

constexpr FOURCHARID kTBUT = FCID("TBUT"), kCVEW = FCID("CVEW"), kTTON = FCID("TTON");
constexpr U32 kSoftKeys = KEY_MASK_SOFT_KEY_1 | KEY_MASK_SOFT_KEY_2 | KEY_MASK_SOFT_KEY_3;
constexpr S32 kHoldToStoreMs = 2000;
// The helper message stays until this long after the press.
constexpr S32 kHelperUntilMs = 1500;
constexpr S32 kSavedMessageMs = 1000;

typedef enum : U32 {
    BUTTON_KEY_DOWN = 1,
    BUTTON_HELPER_MESSAGE = 2,
    BUTTON_SAVED_MESSAGE = 3,
    BUTTON_TIMER_NOT_IN_USE = 4,
} BUTTON_TIMER_USE;

typedef struct {
    U32 key;
    FOURCHARID fcID;
    LAYER_ID eDefaultLayerID;
    LAYER_ID eCurrentLayer;
} KEY_CONTROL;

KEY_CONTROL s_KeyControl[3] = {
    {KEY_MASK_SOFT_KEY_1, FCID("SKY1"), SONAR_DUAL_BEAM_VIEW_PRIORITY, NO_VIEW_PRIORITY},
    {KEY_MASK_SOFT_KEY_2, FCID("SKY2"), SONAR_ZOOM_VIEW_PRIORITY, NO_VIEW_PRIORITY},
    {KEY_MASK_SOFT_KEY_3, FCID("SKY3"), SONAR_VIEW_PRIORITY, NO_VIEW_PRIORITY},
};

// Two pulses: 100 ms on, 100 ms off, then 500 ms on; played once.
const TONE_BURST s_toneburst = {
    2,
    1,
    {{{2000.0f, 1200.0f, 1000.0f}, 100, 100}, {{2000.0f, 1200.0f, 1000.0f}, 500, 0}, {}, {}, {}},
    0};

S32 s_s32KeyPressed = -1;
// Read by the message layer in the view task.
std::atomic<BUTTON_TIMER_USE> s_eTimerUse{BUTTON_TIMER_NOT_IN_USE};
TIMER_INFO* s_pTimer = nullptr;

void redraw() {
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

S32 entry_of(U32 key) {
    for (S32 i = 0; i < 3; ++i)
        if (s_KeyControl[i].key == key) return i;
    return -1;
}

void play_confirmation() {
    const MBOX tone = db_task_mailbox(kTTON);
    if (tone == 0) return;
    auto* m = static_cast<MSG_PLAY_TONE*>(H_MEMORY_pvMalloc(sizeof(MSG_PLAY_TONE)));
    memset(m, 0, sizeof *m);
    m->header.Cmd = CMD_ID_PLAY_TONE;
    m->u32Priority = 0;
    m->StandardToneID = TONE_USE_CUSTOM;
    m->pCustomTone = &s_toneburst;
    m->bAlarmTone = FALSE;
    L_MBOX_Send(tone, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0);
}

void end_message() {
    L_TIMER_Stop(s_pTimer);
    s_eTimerUse = BUTTON_TIMER_NOT_IN_USE;
    U_VIEW_bUnRegisterLayer(BUTTON_MESSAGE_LAYER);
    redraw();
    s_s32KeyPressed = -1;
}

void T_BUTTON_vHandleKeyChange(const MSG_KEY_CHANGE* k) {
    const S32 i = entry_of(k->key);
    if (i < 0) return;
    if (k->state == KEY_DOWN) {
        L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
        s_s32KeyPressed = i;
        s_eTimerUse = BUTTON_KEY_DOWN;
        L_TIMER_Start(s_pTimer, kHoldToStoreMs, 0, SEMA_TIMER_BUTTON);
        U_VIEW_bRegisterLayer(T_BUTTON_vDrawMessage, BUTTON_MESSAGE_LAYER, USED_BY_ALL, 0, 0, TRUE,
                              nullptr, nullptr, nullptr);
        redraw();
        return;
    }
    if (s_s32KeyPressed < 0 || s_eTimerUse != BUTTON_KEY_DOWN) return;
    // Released before the view was stored: recall it and keep the helper
    // message up until 1500 ms after the press.
    const S32 left = L_TIMER_GetRemaining(s_pTimer) - (kHoldToStoreMs - kHelperUntilMs);
    s_eTimerUse = BUTTON_HELPER_MESSAGE;
    L_TIMER_Start(s_pTimer, std::max(left, 0), 0, SEMA_TIMER_BUTTON);
    H_DATABASE_bUpdateValueS32(kCVEW, s_KeyControl[i].eCurrentLayer, P_NORMAL);
    s_s32KeyPressed = -1;
}

void T_BUTTON_vHandleTimer() {
    S32 view = NO_VIEW_PRIORITY;
    if (s_eTimerUse == BUTTON_KEY_DOWN && s_s32KeyPressed >= 0 &&
        H_DATABASE_bFetchS32(kCVEW, &view, nullptr, nullptr)) {
        KEY_CONTROL& c = s_KeyControl[s_s32KeyPressed];
        c.eCurrentLayer = static_cast<LAYER_ID>(view);
        H_DATABASE_bUpdateValueS32(c.fcID, view, P_NORMAL);
        s_eTimerUse = BUTTON_SAVED_MESSAGE;
        L_TIMER_Start(s_pTimer, kSavedMessageMs, 0, SEMA_TIMER_BUTTON);
        redraw();
        play_confirmation();
        s_s32KeyPressed = -1;
        return;
    }
    end_message();
}

void T_BUTTON_vHandlePOSReset() {
    for (KEY_CONTROL& c : s_KeyControl) {
        H_DATABASE_bUpdateValueS32(c.fcID, c.eDefaultLayerID, P_NORMAL);
        c.eCurrentLayer = c.eDefaultLayerID;
    }
}

void T_BUTTON_vHandleShutdown() {
    if (s_pTimer) {
        L_TIMER_Stop(s_pTimer);
        L_TIMER_Release(s_pTimer);
        s_pTimer = nullptr;
    }
    U_KEYBOARD_bUnregisterKeys(M_BUTTON, kSoftKeys);
}

void T_BUTTON_vInit() {
    db_publish_task_mailbox(kTBUT, M_BUTTON, "Button Task Maibox");
    U_KEYBOARD_bRegisterKeys(M_BUTTON, kSoftKeys, KEY_CHANGE, FALSE, FALSE, CURSOR_4,
                             REGISTER_EXCLUSIVE);
    for (KEY_CONTROL& c : s_KeyControl) {
        DB_DATA_TYPE v;
        v.s32Val = c.eDefaultLayerID;
        DB_ATTRIBUTES a{D_UNKNOWN, nullptr, DB_NO_TIMEOUT};
        H_DATABASE_vReadOrSetDefault(c.fcID, &v, P_NORMAL, &a);
        c.eCurrentLayer = static_cast<LAYER_ID>(v.s32Val);
    }
    s_pTimer = L_TIMER_Allocate();
    if (!s_pTimer) {
        ERROR_error(__FILE_NAME__, __LINE__, "No Timers");
        U_RESET_vReset(FALSE, FALSE);
    }
}

} // namespace

void T_BUTTON_vDrawMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
    const COLOR* col = gCOLOR_pcolColorTable;
    const int lang = nCurrentLanguage;
    switch (s_eTimerUse.load()) {
    case BUTTON_KEY_DOWN:
    case BUTTON_HELPER_MESSAGE: {
        POINT anchor{0, 0};
        U_DIALOG_u32DrawMessageBlock(pBitmap, lang::Press_and_hold_to_set_shortcut[lang],
                                     std_11x14_font_def_ptr, 0, JUSTIFICATION_CENTER,
                                     JUSTIFICATION_BOTTOM, &anchor,
                                     static_cast<U32>(pBitmap->pixels_wide), col[131], col[128]);
        break;
    }
    case BUTTON_SAVED_MESSAGE: {
        const char* text = lang::Shortcut_Saved[lang];
        const S32 w =
            std::min<S32>(static_cast<S32>(G_STRING_u32GetWidth(
                              std_16x17_font_def_ptr, reinterpret_cast<const BYTE*>(text))) +
                              9,
                          pBitmap->pixels_wide - 10);
        U_DIALOG_vDrawDialog(pBitmap, text, std_16x17_font_def_ptr, 0, static_cast<U16>(w), nullptr,
                             nullptr, JUSTIFICATION_CENTER, JUSTIFICATION_CENTER);
        break;
    }
    default:
        U_VIEW_bUnRegisterLayer(BUTTON_MESSAGE_LAYER);
        redraw();
        break;
    }
}

void T_BUTTON_vMain(void) {
    T_BUTTON_vInit();
    static const SEMA list[] = {SEMA_MBOX_BUTTON, SEMA_TIMER_BUTTON, 0};
    for (;;) {
        if (L_SEMA_WaitMultiple(list) == SEMA_TIMER_BUTTON) {
            T_BUTTON_vHandleTimer();
            continue;
        }
        while (MSGHEADER* h = L_MBOX_Receive(M_BUTTON)) {
            auto* m = reinterpret_cast<GENERIC_MESSAGE*>(h);
            switch (m->Cmd) {
            case CMD_ID_SHUTDOWN:
                T_BUTTON_vHandleShutdown();
                break;
            case CMD_ID_RESET_POS:
                T_BUTTON_vHandlePOSReset();
                break;
            case CMD_ID_KEY_CHANGE:
                T_BUTTON_vHandleKeyChange(reinterpret_cast<MSG_KEY_CHANGE*>(m));
                break;
            default:
                break;
            }
            H_MEMORY_vDumpMail(h);
        }
    }
}
