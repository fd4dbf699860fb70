// The countdown alarm timer: set up to 23:59:59 in its dialog, started from
// the "Alarms" tab, checked once a second by the info task, and TIMER_ALARM
// with a "Timer Alarm" warning when it runs out. The remaining seconds are
// the readout item ITAW.
//
// Its code runs in four threads (menu actions, the alarm task's keys, the
// info task's check, the view task's drawing); the state is single words
// and bytes, each an atomic.
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/u_convert.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "lang/readouts.h"
#include "lang/system.h"
#include "ui/framework/alarm_rows.h"
#include "ui/framework/t_alarm_internal.h"
#include "ui/client/u_dialog.h"
#include "ui/client/u_fonts.h"
#include "ui/client/u_menu.h"
#include "ui/client/ui_clock.h"
#include "ui/client/ui_draw.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace {

constexpr FOURCHARID kSTAW = FCID("STAW"), kITAW = FCID("ITAW"), kTALR = FCID("TALR");
constexpr U32 kWarningKeys = 0x3FE;
constexpr U32 kDialogKeys = 0x3EE; // all but POWER, CURSOR and the soft keys
constexpr U32 kWarningSeconds = 30;

enum DialogItem : U32 {
    ITEM_SAVE_CLOSE = 0,
    ITEM_SAVE_START = 1,
    ITEM_TIME = 2,
    ITEM_HOURS = 3,
    ITEM_MINUTES = 4,
    ITEM_SECONDS = 5,
};

std::atomic<U32> s_value{0}, s_hours{0}, s_minutes{0}, s_seconds{0}, s_oldValue{0};
std::atomic<bool> s_running{false}, s_warning{false}, s_dialog{false}, s_question{false};
std::atomic<U32> s_start{0}, s_warnCount{0}, s_item{ITEM_TIME};
// The cursor key held down in the dialog, its direction, and how many
// redraws it has been held for (8 bits, kept at the top once there).
std::atomic<bool> s_held{false};
std::atomic<CURSOR_POSITION> s_heldDirection{CURSOR_UP};
std::atomic<U32> s_heldSteps{0};
constexpr U32 kMaxHeldSteps = 255;

LANG_TEXT& txtTimerAlarm = lang::Timer_Alarm;
LANG_TEXT& txtClear = lang::Clear;
LANG_TEXT& txtRepeat = lang::Repeat;
LANG_TEXT& txtTimer = lang::Timer;
LANG_TEXT& txtTime = lang::Time;
LANG_TEXT& txtSaveAndStart = lang::Save_and_Start;
LANG_TEXT& txtSaveAndClose = lang::Save_and_Close;
LANG_TEXT &txtHr = lang::hr, &txtMin = lang::min, &txtSec = lang::sec;

void good() {
    L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}
void bad() {
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
}
void redraw() {
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void set_value(U32 v) {
    v = std::min<U32>(v, 23 * 3600 + 59 * 60 + 59);
    s_value = v;
    s_hours = v / 3600;
    s_minutes = (v % 3600) / 60;
    s_seconds = v % 60;
}

void recompute() {
    s_value = 3600 * s_hours + 60 * s_minutes + s_seconds;
}

void publish_remaining(S32 s) {
    H_DATABASE_bUpdateEverythingS32(kITAW, s, P_NORMAL, D_TIME, nullptr, DB_NO_TIMEOUT);
}

void menu_item(bool running) {
    using alarm_rows::ROW;
    unregister_menu_row(alarm_rows::row(running ? ROW::START_TIMER : ROW::STOP_TIMER));
    if (running)
        register_menu_action_row(alarm_rows::row(ROW::STOP_TIMER), T_ALARM_vClearTimer);
    else
        register_menu_action_row(alarm_rows::row(ROW::START_TIMER), T_ALARM_vStartTimer);
}

void warning_off() {
    U_VIEW_bUnRegisterLayer(ALARM_TIMER_WARNING_LAYER);
    U_KEYBOARD_bUnregisterKeys(M_ALARM, kWarningKeys);
}

// "Clear": the warning and the countdown end; ITAW shows the full value.
void dismiss() {
    publish_remaining(static_cast<S32>(s_value.load()));
    if (s_warning) warning_off();
    menu_item(false);
    if (s_warning) T_ALARM_vPostTimerAlarm(FALSE);
    s_warning = false;
    s_running = false;
}

void start() {
    s_start = ui_clock_ms();
    s_running = true;
    menu_item(true);
}

void close_dialog() {
    s_dialog = false;
    s_question = false;
    s_held = false;
    U_VIEW_bUnRegisterLayer(ALARM_TIMER_LAYER);
    U_KEYBOARD_bUnregisterKeys(M_ALARM, kWarningKeys);
    redraw();
}

void save_and_close() {
    publish_remaining(static_cast<S32>(s_value.load()));
    H_DATABASE_bUpdateEverythingU32(kSTAW, s_value, P_NORMAL, D_TIME, nullptr, DB_NO_TIMEOUT);
    close_dialog();
}

// A field of the dialog counts up (+1) or down (-1); FALSE at its limit.
bool count_field(U32 item, int dir) {
    std::atomic<U32>& f = item == ITEM_HOURS     ? s_hours
                          : item == ITEM_MINUTES ? s_minutes
                                                 : s_seconds;
    const U32 top = item == ITEM_HOURS ? 23 : 59;
    if ((dir > 0 && f >= top) || (dir < 0 && f == 0)) return false;
    f = dir > 0 ? f + 1 : f - 1;
    recompute();
    return true;
}

void dialog_cursor(CURSOR_POSITION c) {
    const U32 item = s_item;
    if (s_question) {
        if (c == CURSOR_EAST) {
            good();
            save_and_close();
        } else if (c == CURSOR_WEST) {
            good();
            set_value(s_oldValue);
            close_dialog();
        } else {
            bad();
        }
        return;
    }
    switch (c) {
    case CURSOR_NORTH:
        if (item == ITEM_SAVE_CLOSE || item == ITEM_SAVE_START)
            s_item = item + 1, good();
        else if (item >= ITEM_HOURS && count_field(item, +1))
            good();
        else
            bad();
        break;
    case CURSOR_SOUTH:
        if (item == ITEM_SAVE_START || item == ITEM_TIME)
            s_item = item - 1, good();
        else if (item >= ITEM_HOURS && count_field(item, -1))
            good();
        else
            bad();
        break;
    case CURSOR_EAST:
        if (item == ITEM_SAVE_CLOSE) {
            good();
            save_and_close();
        } else if (item == ITEM_SAVE_START) {
            if (s_value == 0) {
                bad();
                break;
            }
            good();
            close_dialog();
            start();
            H_DATABASE_bUpdateEverythingU32(kSTAW, s_value, P_NORMAL, D_TIME, nullptr,
                                            DB_NO_TIMEOUT);
        } else if (item <= ITEM_MINUTES) {
            s_item = item + 1, good();
        } else {
            bad();
        }
        break;
    case CURSOR_WEST:
        if (item == ITEM_TIME) {
            bad();
        } else {
            s_item = item == ITEM_SAVE_CLOSE   ? ITEM_SAVE_START
                     : item == ITEM_SAVE_START ? ITEM_TIME
                                               : item - 1;
            good();
        }
        break;
    default:
        bad();
        break;
    }
}

void dialog_key(const MSG_KEY_CHANGE* k) {
    if (k->key == KEY_MASK_CURSOR) {
        if (k->state == KEY_DOWN) {
            s_heldDirection = k->cursor;
            s_held = true;
            dialog_cursor(k->cursor);
        } else {
            s_held = false;
        }
    } else if (k->key == KEY_MASK_EXIT) {
        if (s_question) {
            bad();
        } else if (good(), s_item >= ITEM_HOURS) {
            s_item = ITEM_TIME;
        } else if (s_value == s_oldValue) {
            close_dialog();
        } else {
            s_question = true;
        }
    } else {
        bad();
    }
    redraw();
}

void warning_key(const MSG_KEY_CHANGE* k) {
    if (k->key == KEY_MASK_CURSOR && k->cursor == CURSOR_WEST) {
        good();
        dismiss();
        bad();
    } else if (k->key == KEY_MASK_CURSOR && k->cursor == CURSOR_EAST) {
        warning_off();
        T_ALARM_vPostTimerAlarm(FALSE);
        s_warning = false;
        T_ALARM_vStartTimer();
        bad();
    } else if (k->key != KEY_MASK_EXIT) {
        bad();
    }
    redraw();
}

U32 text_width(const FONT_DEF* f, const char* s) {
    return G_STRING_u32GetWidth(f, reinterpret_cast<const BYTE*>(s));
}

} // namespace

void alarm_timer_load(void) {
    U32 v = 0;
    if (!H_DATABASE_bFetchU32(kSTAW, &v, nullptr, nullptr)) v = 0;
    set_value(v);
}

BOOLEAN alarm_timer_running(void) {
    return s_running ? TRUE : FALSE;
}

BOOLEAN alarm_timer_warning(void) {
    return s_warning ? TRUE : FALSE;
}

void alarm_timer_key(const MSG_KEY_CHANGE* k) {
    if (s_warning)
        warning_key(k);
    else if (s_dialog)
        dialog_key(k);
}

void alarm_register_menus(void) {
    register_menu_action_row(alarm_rows::row(alarm_rows::ROW::TIMER_SETUP), T_ALARM_vInitTimer);
    register_menu_action_row(alarm_rows::row(alarm_rows::ROW::START_TIMER), T_ALARM_vStartTimer);
}

void alarm_restore_defaults(void) {
    alarm_n2k_defaults();
    H_DATABASE_bUpdateEverythingU32(kSTAW, 0, P_NORMAL, D_TIME, nullptr, DB_NO_TIMEOUT);
    set_value(0);
}

void T_ALARM_vPostTimerAlarm(BOOLEAN bAlarmState) {
    const MBOX mbox = db_task_mailbox(kTALR);
    if (mbox == 0) return;
    if (bAlarmState) {
        auto* m = static_cast<ALARM_SET_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(ALARM_SET_MESSAGE)));
        m->header.Cmd = CMD_ID_SET_ALARM;
        m->Priority = TIMER_ALARM;
        m->InitialToneID = TONE_ALARM_ALERT;
        m->ReminderToneID = TONE_ALARM_ALERT;
        L_MBOX_Send(mbox, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0);
    } else {
        auto* m =
            static_cast<ALARM_CLEAR_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(ALARM_CLEAR_MESSAGE)));
        m->header.Cmd = CMD_ID_CLEAR_ALARM;
        m->Priority = TIMER_ALARM;
        L_MBOX_Send(mbox, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0);
    }
}

void T_ALARM_vCheckTimer(void) {
    if (s_running) {
        const U32 now = ui_clock_ms();
        // Unsigned difference: right across the 32-bit millisecond wrap.
        const U32 elapsed = now - s_start;
        const U32 total = 1000u * s_value;
        if (elapsed > total) {
            s_warnCount = 0;
            s_running = false;
            U_VIEW_bRegisterLayer(T_ALARM_vDrawTimerWarning, ALARM_TIMER_WARNING_LAYER, USED_BY_ALL,
                                  0, 0, TRUE, nullptr, nullptr, nullptr);
            U_KEYBOARD_bRegisterKeys(M_ALARM, kWarningKeys, KEY_DOWN, FALSE, FALSE, CURSOR_8,
                                     REGISTER_ALARM);
            s_warning = true;
            T_ALARM_vPostTimerAlarm(TRUE);
        } else {
            publish_remaining(static_cast<S32>((total - elapsed) / 1000));
        }
    } else if (s_warning) {
        if (++s_warnCount >= kWarningSeconds) dismiss();
    }
}

void T_ALARM_vInitTimer(void) {
    U_MENU_vClearMenus();
    s_oldValue = s_value.load();
    s_item = ITEM_TIME;
    s_question = false;
    s_held = false;
    s_heldSteps = 0;
    s_dialog = true;
    U_VIEW_bRegisterLayer(T_ALARM_vDrawTimer, ALARM_TIMER_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr,
                          nullptr, nullptr);
    good();
    U_KEYBOARD_bRegisterKeys(M_ALARM, kDialogKeys, KEY_DOWN, FALSE, FALSE, CURSOR_8,
                             REGISTER_ALARM);
    U_KEYBOARD_bRegisterKeys(M_ALARM, KEY_MASK_CURSOR, KEY_CHANGE, FALSE, FALSE, CURSOR_8,
                             REGISTER_ALARM);
}

void T_ALARM_vStartTimer(void) {
    if (s_value == 0) {
        bad();
        return;
    }
    good();
    start();
}

void T_ALARM_vClearTimer(void) {
    dismiss();
}

void T_ALARM_vDrawTimerWarning(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
    const int lang = nCurrentLanguage;
    const FONT_DEF* f = std_11x14_font_def_ptr;
    const U32 w = text_width(f, txtTimerAlarm[lang]) + text_width(f, txtClear[lang]) +
                  text_width(f, txtRepeat[lang]) + 100;
    U_DIALOG_vDrawDialogWithConfirm(pBitmap, txtTimerAlarm[lang], f, 2, static_cast<U16>(w),
                                    txtClear[lang], txtRepeat[lang], JUSTIFICATION_CENTER,
                                    JUSTIFICATION_CENTER, TRUE, TRUE);
}

void alarm_timer_held_redraw(void) {
    const U32 item = s_item;
    const CURSOR_POSITION d = s_heldDirection;
    if (!s_held || s_question || item < ITEM_HOURS || (d != CURSOR_NORTH && d != CURSOR_SOUTH)) {
        s_heldSteps = 0;
        return;
    }
    const U32 steps = std::min(s_heldSteps + 1, kMaxHeldSteps);
    s_heldSteps = steps;
    // The first three redraws only wait, so that a short press counts once.
    if (steps >= 4)
        for (U32 i = 0; i < steps / 5 + 1; ++i)
            if (!count_field(item, d == CURSOR_NORTH ? +1 : -1)) break;
    // The next redraw counts on, also on a screen where nothing else moves.
    redraw();
}

void T_ALARM_vDrawTimer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
    alarm_timer_held_redraw();
    const int lang = nCurrentLanguage;
    const COLOR* col = gCOLOR_pcolColorTable;
    const FONT_DEF* digits = f18x32_font_def_ptr;
    const FONT_DEF* label = std_11x14_font_def_ptr;
    const FONT_DEF* title = std_16x17_font_def_ptr;
    const S32 cell = static_cast<S32>(text_width(digits, "00")) + 16;
    const S32 W =
        std::min<S32>(798, 3 * cell + static_cast<S32>(text_width(title, txtTimer[lang])) + 168);
    const POINT corner{(800 - W) / 2 + 80, 138};
    const POINT outside{corner.x - 1, corner.y - 1};
    G_BOX_vDrawRounded(pBitmap, col[32], &outside, static_cast<U32>(W + 2), 206, 4);
    G_BOX_vDrawRounded(pBitmap, col[32], &corner, static_cast<U32>(W), 204, 3);
    const POINT inner{corner.x + 1, corner.y + 1};
    G_BOX_vDrawRoundedFilled(pBitmap, col[35], &inner, static_cast<U32>(W - 2), 202, 3);
    G_BOX_vDrawRoundedFilled(pBitmap, col[34], &inner, static_cast<U32>(W - 2), 168, 3);
    G_BOX_vDrawRounded(pBitmap, col[32], &inner, static_cast<U32>(W - 2), 168, 3);
    G_BOX_vDrawRounded(pBitmap, col[32], &inner, static_cast<U32>(W - 2), 169, 3);
    POINT t{corner.x + 8, corner.y + 204 - 26};
    G_STRING_vPut(pBitmap, col[32], &t, title, reinterpret_cast<const BYTE*>(txtTimer[lang]));

    const U32 item = s_item;
    // The "Time" row with its three fields, then the two buttons.
    const S32 rowY = corner.y + 100;
    POINT row{corner.x + 8, rowY + 16};
    if (item == ITEM_TIME) {
        const POINT hl{corner.x + 4, rowY};
        G_BOX_vDrawFilled(pBitmap, col[35], &hl, static_cast<U32>(W - 10), 49);
    }
    G_STRING_vPut(pBitmap, col[32], &row, title, reinterpret_cast<const BYTE*>(txtTime[lang]));
    // Its arrow: RIGHT moves into the hours.
    const POINT timeArrow{row.x + 8, rowY + 18};
    U_MENU_vDrawArrowRight(pBitmap, &timeArrow, 13, col[32]);
    const U32 fields[3] = {s_hours, s_minutes, s_seconds};
    LANG_TEXT* units[3] = {&txtHr, &txtMin, &txtSec};
    S32 x = corner.x + W - 3 * (cell + 12) - 8;
    for (int i = 0; i < 3; ++i) {
        const POINT box{x, rowY};
        if (item == ITEM_HOURS + static_cast<U32>(i))
            G_BOX_vDrawFilled(pBitmap, col[35], &box, static_cast<U32>(cell), 49);
        G_BOX_vDraw(pBitmap, col[33], &box, static_cast<U32>(cell), 49);
        char text[8];
        snprintf(text, sizeof text, "%02u", fields[i] % 100);
        POINT d{x + 8, rowY + 8};
        G_STRING_vPut(pBitmap, col[32], &d, digits, reinterpret_cast<const BYTE*>(text));
        POINT u{x + 4, rowY + 52};
        G_STRING_vPut(pBitmap, col[32], &u, label,
                      reinterpret_cast<const BYTE*>((*units[i])[lang]));
        if (i < 2) {
            POINT colon{x + cell + 2, rowY + 8};
            G_STRING_vPut(pBitmap, col[32], &colon, digits, reinterpret_cast<const BYTE*>(":"));
        }
        x += cell + 12;
    }
    LANG_TEXT* buttons[2] = {&txtSaveAndClose, &txtSaveAndStart};
    for (U32 b = 0; b < 2; ++b) {
        const POINT box{corner.x + 8, corner.y + 8 + 33 * static_cast<S32>(b)};
        if (item == b) G_BOX_vDrawFilled(pBitmap, col[35], &box, static_cast<U32>(W - 18), 29);
        G_BOX_vDraw(pBitmap, col[33], &box, static_cast<U32>(W - 18), 29);
        POINT s{box.x + 8, box.y + 7};
        G_STRING_vPut(pBitmap, col[32], &s, label,
                      reinterpret_cast<const BYTE*>((*buttons[b])[lang]));
        const POINT arrow{box.x + W - 36, box.y + 8};
        U_MENU_vDrawArrowRight(pBitmap, &arrow, 13, col[32]);
    }
    if (s_question) ui_draw::save_changes_question(pBitmap);
}
