// Log lines that outside input can repeat at will (a malformed frame, a bad
// datagram), limited per source so that a hostile peer cannot fill the log.
#pragma once

#include "core/types.h"

// At most this many lines of a source are written in a second.
constexpr U32 LOG_LIMIT_LINES = 3;

// A source of such lines, a static of its own ({"NAME", 0, 0, 0}). The
// lines held back are counted, and the count is said in one line ("NAME: N
// similar lines not logged") before the source's first line of a later
// second, or by log_limited_flush once the second is over, so at most once
// a second. A source must live as long as the process.
typedef struct {
    const char* pcName;
    S64 s64SecondStartMs; // monotonic clock
    U32 u32Lines;         // written in that second
    U32 u32Dropped;       // held back since the last count line
} LOG_LIMIT;

// log_me through the source's limit. Callable from any thread.
void log_limited(LOG_LIMIT* pSource, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Says the count of every source whose second is over while lines are still
// held back: a flood that stops has no later line to say it. A service
// thread calls this once a second from the first held-back line on.
void log_limited_flush(void);
