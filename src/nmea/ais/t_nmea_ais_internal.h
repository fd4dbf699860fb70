// For the tests of the AIS pool: the clock its targets age by.
#pragma once

#include "core/runtime/types.h"

// Seconds of the unit's own clock (monotonic, from the start of the
// program). Targets are stamped and timed out by it, never by the GPS
// clock, which may step back (a replayed log, a receiver reset, another
// source). A test may point it at a clock of its own.
extern U32 (*ais_clock_seconds)(void);
