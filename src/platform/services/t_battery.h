// The supply-voltage monitor BATTTASK: AD05 readings to volts (IVLT), the
// low-battery alarm, the high-voltage warning and the power-off request
// after two consecutive readings below 8 V.
#pragma once

#include "core/runtime/types.h"

// Volts of an AD05 reading (the 10-bit converter value shifted left by 6),
// truncated to whole hundredths.
F32 T_BATTERY_fVoltsOfReading(U32 u32Ad05);
