// What other tasks call of the water-temperature task.
#pragma once

#include "core/types.h"

// TRUE when temperature sensor u32Sensor (0 the transducer's, 1 the
// auxiliary one) is connected.
BOOLEAN T_TEMP_bIsSensorPresent(U32 u32Sensor);
