// The keypad as 16 raw key lines, kept up to date by the reader thread
// "keyboard" from the input device "/dev/input/event0".
#pragma once

#include "core/runtime/types.h"

constexpr int DD_KEYBOARD_NUM_LINES = 16;

void DD_KEYBOARD_vInit(void);
// Applies the fake key (command line), then copies the 16 lines (1 down).
void DD_KEYBOARD_vGetState(U8* pau8Destination);
// The raw line of a Linux key code, -1 for a code not on the keypad.
int DD_KEYBOARD_nLineOfCode(U16 u16Code);
// One input event (type, code, value) as the reader thread applies it.
void DD_KEYBOARD_vApplyEvent(U16 u16Type, U16 u16Code, S32 s32Value);
