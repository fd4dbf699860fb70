// Transducer detection at start-up: unless a transducer other than the
// default is chosen, up to ten short test pings compare the echo energy
// just after the transmission with the noise before it. Runs in the
// calling task, talks to the coprocessor directly, no locks.
#pragma once

#include "core/runtime/types.h"

BOOLEAN S_DETECT_bTransducerConnected(void);
