// The store demo's shared state: the keyboard task's demo paths, the script
// interpreter (both in the keyboard task; the script text's own part is
// ui/pos_script/t_keyboard_script_text.h) and the demo layer's drawing (in
// the view task). Everything below the lock line is guarded by
// RES_POS_TUTORIAL.
#pragma once

#include "core/runtime/types.h"
#include "ui/pos_script/t_keyboard_script_text.h"
#include "graphics/g_types.h"
#include "ui/client/u_keyboard.h"
#include "ui/client/u_view.h"

#include <cstddef>

void T_KEYBOARD_vHandlePOSKeyChange(const char* scriptLine);
void T_KEYBOARD_vProcessPOSScript(void);
// Restores the interpreter to the start of a script (the text itself is
// the caller's): position 0, no error, no chapter, no balloon, no exit box,
// preamble 7.
void pos_script_reset(void);

// Keyboard task: one KEY_DOWN of `key` (a key mask bit) to the first user
// of its list that is not the keyboard task itself; dropped when none.
void T_KEYBOARD_vSendScriptKey(U32 key, CURSOR_POSITION cursor);

// The demo paths of the keyboard task.
void T_KEYBOARD_vPOSRunSystem(void);
void T_KEYBOARD_vPOSNewData(FOURCHARID key, U32 value);
void T_KEYBOARD_vPOSStep(void);
void T_KEYBOARD_vPOSKeyActivity(void);
void T_KEYBOARD_vPOSTutorialKey(const MSG_KEY_CHANGE* m);
void T_KEYBOARD_vHandleTutorialStart(void);
void T_KEYBOARD_vRestartTutorial(void);
// (Re)starts the demo step timer; the next step follows after ms.
void pos_timer_restart(S32 ms);
void T_KEYBOARD_vDrawPOSMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);
// Whether the fixed view loop runs, and the row it played last.
bool pos_fixed_loop_running(void);

// The built-in script of a language (none for most).
const char* pos_builtin_script(int language);

// For tests: the step timer's starts go to `hook` instead of the kernel
// timer (nullptr gives the timer back), so a test fires each step itself
// and reads the delay asked for; the number of demo steps run.
void keyboard_pos_set_timer_hook(void (*hook)(S32 ms));
U32 keyboard_pos_step_count(void);
