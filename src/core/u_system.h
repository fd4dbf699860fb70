// System start and orderly shutdown.
#pragma once

#include "core/types.h"

#include <atomic>

// Set by the start-up task once its initialisation is done; Main waits for it.
extern std::atomic<BOOLEAN> bStartupTaskInitialized;

// Tells every task found under a 'T' key to shut down (waiting up to 500 ms
// for each acknowledgement), except the keyboard task and the keys of the
// no-kill list (ended by 0), and the NVRAM task last, waiting without limit.
void U_SHUTDOWN_vShutdown(const FOURCHARID* pfcidNoKillList);
