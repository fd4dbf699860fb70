// The date and time dialog: the user enters hours, minutes and seconds and
// month, day and year (2000 to 2038), and saving sets the system clock
// (recorded, not run, on a PC). Its keys come to the mailbox M_SYSTIME_EDIT,
// whose reader hands each key mail to U_DATETIME_bHandleKeys; it is drawn
// on DATETIME_MENU_LAYER by the view task.
#pragma once

#include "ui/client/u_keyboard.h"
#include "ui/client/u_view.h"

// Opens the dialog at 00:00:00, 00/00/00 (the clock is not read).
void U_DATETIME_vDateTimeSetup(void);
// The dialog's keys; FALSE when it is closed, else TRUE.
BOOLEAN U_DATETIME_bHandleKeys(MSG_KEY_CHANGE* pMsg);
void U_DATETIME_vDrawDateTimeMenu(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);
