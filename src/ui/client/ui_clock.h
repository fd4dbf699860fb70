// The millisecond clock the view and keyboard tasks measure redraw spacing
// and long presses with: the kernel's monotonic clock, or a clock a test
// sets so that its timing decisions do not depend on the machine's speed.
#pragma once

#include "core/runtime/types.h"

U32 ui_clock_ms(void);
// nullptr restores the kernel clock.
void ui_clock_set(U32 (*now)(void));
