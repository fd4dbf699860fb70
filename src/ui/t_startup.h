// What other tasks ask of the start-up task.
#pragma once

#include "core/types.h"

// The start-up detection found a sonar transducer on this unit.
BOOLEAN T_STARTUP_bIsSonarTransducerDetected(void);
// The sonar stands above the start-up task: the program hands in, before
// the task starts, the call that tests for a transducer. Without it the
// unit finds none.
void T_STARTUP_vSetTransducerDetect(BOOLEAN (*pfDetect)(void));
// The owner left the first start's quick menu: withdraws it and its items
// and marks the quick configuration done. Called by the menu task.
void T_STARTUP_vRemoveQuickConfigMenu(void);
