// The keyboard task KBDTASK (key TKBD): polls the key reader every 40 ms and
// delivers each key change to the head of that key's user list, ordered by
// registration level and, within a level, newest first; watches the long
// presses of GOTO (man overboard), VIEW (the view-selection pop-up) and
// POWER (the power-off countdown).
#pragma once

#include "core/runtime/l_errors.h"
#include "core/runtime/message.h"
#include "graphics/g_types.h"
#include "ui/client/u_view.h"

typedef enum : U32 { POWER_DOWN = 1, RESET = 2 } SHUTDOWN_TYPE;
// The countdown stage the shutdown layer shows (0: none).
typedef enum : U32 {
    NO_SHUTDOWN_MESSAGE = 0,
    FIRST_SHUTDOWN_MESSAGE = 1,
    SECOND_SHUTDOWN_MESSAGE = 2,
    LAST_SHUTDOWN_MESSAGE = 3,
} SHUTDOWN_MESSAGE;

// CMD_ID_INITIATE_SHUTDOWN to TKBD: exactly one flag set asks for that
// kind of shutdown; both or neither do nothing.
typedef struct {
    GENERIC_MESSAGE header;
    BOOLEAN bReset;
    BOOLEAN bPowerOff;
} MSG_INITIATE_SHUTDOWN;

void T_KEYBOARD_vMain(void);
// Restores every task's settings to their defaults; the result of the final
// semaphore signal. Any task.
ERC T_KEYBOARD_vRestoreFactoryDefaults(void);
// Tells every task but the keyboard task to restore its own settings
// (CMD_ID_RESET_POS); a task whose key is not published yet is missed. Any
// task.
void T_KEYBOARD_vSendResetMessages(void);
// Stops every task in order, then resets or powers off (status 10 either
// way); never returns. Keyboard task only.
void T_KEYBOARD_vShutdown(SHUTDOWN_TYPE shutdownType);
// The POWER-hold countdown, run at every poll tick: POWER held for
// u32HeldMs (or released), GOTO not held.
void T_KEYBOARD_vPowerHold(BOOLEAN bHeld, U32 u32HeldMs);
void T_KEYBOARD_vDrawShutdownMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);
void T_KEYBOARD_vInitiateShutdown(const MSG_INITIATE_SHUTDOWN* m);
