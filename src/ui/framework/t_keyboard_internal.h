// For tests: how many polls of the key reader the keyboard task has run.
#pragma once

#include "core/runtime/types.h"

U32 keyboard_poll_count(void);
// For tests: forgets that the Restore Defaults item was filed, as a fresh
// process has it. The keyboard task files it once a process, at its first
// run-system mail; a test program starts the menu task anew for each test,
// with no items. Call it only while the keyboard task is not running.
void keyboard_reset_for_tests(void);
