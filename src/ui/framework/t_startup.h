// What other tasks ask of the start-up task.
#pragma once

#include "core/runtime/types.h"

// The start-up detection found a sonar transducer on this unit.
BOOLEAN T_STARTUP_bIsSonarTransducerDetected(void);
// The owner left the first start's quick menu: withdraws it and its items
// and marks the quick configuration done. Called by the menu task.
void T_STARTUP_vRemoveQuickConfigMenu(void);
