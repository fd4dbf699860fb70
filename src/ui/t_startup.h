// What other tasks ask of the start-up task.
#pragma once

#include "core/types.h"

// Whether the start-up transducer detection found a transducer.
BOOLEAN T_STARTUP_bIsSonarTransducerDetected(void);
