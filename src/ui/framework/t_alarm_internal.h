// What the alarm task's modules share among themselves and with their tests.
#pragma once

#include "core/runtime/gmsg.h"
#include "ui/framework/t_alarm.h"
#include "ui/client/u_keyboard.h"
#include "ui/client/u_view.h"

// The pop-up of the shown alarm (layer ALARM_LAYER, view task).
void vDrawCurrentAlarm(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);
// Handler of a peer's alarm message; always TRUE.
BOOLEAN T_ALARM_bHandleDataRecieve(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1,
                                   void* pvParam2);
// The shown slot (-1 none) and the number of listed alarms.
S32 alarm_shown(void);
S32 alarm_count(void);

// The countdown timer's part of the alarm task.
void alarm_timer_load(void);
// A key that no listed alarm takes (none shown, or TIMER_ALARM shown).
void alarm_timer_key(const MSG_KEY_CHANGE* k);
// The timer's menu items, at task start.
void alarm_register_menus(void);
// Factory defaults of the alarm settings and the timer value.
void alarm_restore_defaults(void);
// Factory defaults of the NMEA 2000 alarm settings.
void alarm_n2k_defaults(void);
// Offers the NMEA 2000 alarm menus while NMEA 2000 data is present (SNID),
// in the simulator and in the store demonstration, and withdraws them
// otherwise; only a change is mailed to the menu task.
void T_ALARM_vRegisterMenu(void);
// Remaining state for tests: running, warning up.
BOOLEAN alarm_timer_running(void);
BOOLEAN alarm_timer_warning(void);
// One redraw of the dialog while the cursor is held up or down on a field:
// from the fourth on, the field counts floor(redraws / 5) + 1 steps.
void alarm_timer_held_redraw(void);
// The timer's set-up dialog and expiry warning (layers 312 and 313).
void T_ALARM_vDrawTimer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);
void T_ALARM_vDrawTimerWarning(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);
