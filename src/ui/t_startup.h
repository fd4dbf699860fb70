// What other tasks ask of the start-up task.
#pragma once

#include "core/types.h"

// The start-up detection found a sonar transducer on this unit.
BOOLEAN T_STARTUP_bIsSonarTransducerDetected(void);
