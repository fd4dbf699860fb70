// The keyboard task KBDTASK (key TKBD): polls the key reader every 40 ms and
// delivers each key change to the head of that key's user list, ordered by
// registration level and, within a level, newest first; watches the long
// presses of GOTO (man overboard) and VIEW (the view-selection pop-up).
#pragma once

#include "core/l_errors.h"

void T_KEYBOARD_vMain(void);
// Restores every task's settings to their defaults; the result of the final
// semaphore signal. Any task.
ERC T_KEYBOARD_vRestoreFactoryDefaults(void);
