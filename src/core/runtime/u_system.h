// System start and orderly shutdown.
#pragma once

#include "core/runtime/types.h"

#include <atomic>

// Set by the start-up task once its initialisation is done (through
// U_SYSTEM_vStartupInitialized); Main waits for it.
extern std::atomic<BOOLEAN> bStartupTaskInitialized;

// Sets bStartupTaskInitialized and wakes whoever waits for it. Any thread.
void U_SYSTEM_vStartupInitialized(void);
// Blocks until the start-up task's initialisation is done, at most ms
// milliseconds; TRUE once it is, FALSE when the time passed. Any thread.
BOOLEAN U_SYSTEM_bWaitStartupInitialized(U32 ms);

// Tells every task found under a 'T' key to shut down (waiting up to 500 ms
// for each acknowledgement), except the keyboard task and the keys of the
// no-kill list (ended by 0), and the NVRAM task last, waiting without limit.
void U_SHUTDOWN_vShutdown(const FOURCHARID* pfcidNoKillList);
