// What the alarm task's modules share among themselves and with their tests.
#pragma once

#include "core/gmsg.h"
#include "ui/t_alarm.h"
#include "ui/u_keyboard.h"
#include "ui/u_view.h"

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
// Remaining state for tests: running, warning up.
BOOLEAN alarm_timer_running(void);
BOOLEAN alarm_timer_warning(void);
// The timer's set-up dialog and expiry warning (layers 312 and 313).
void T_ALARM_vDrawTimer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);
void T_ALARM_vDrawTimerWarning(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);
