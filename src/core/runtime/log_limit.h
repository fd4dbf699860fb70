// Log lines that outside input can repeat at will (a malformed frame, a bad
// datagram), limited per source so that a hostile peer cannot fill the log.
#pragma once

#include "core/runtime/types.h"

// A source writes its first line, then holds its lines back for a period
// and says how many it held back at most once a period: a flood gives a
// line, then a count. Each period a flood fills doubles the next one, so a
// flood adds two lines a source each time it has lasted twice as long (a
// day of it some thirty), not two every few seconds. Once no line has come
// for a first period's length the flood is over: its count is said and the
// source starts again from the first period, so the next real line is not
// held back for long.
constexpr U32 LOG_LIMIT_LINES = 1;        // written in a period
constexpr S64 LOG_LIMIT_PERIOD_MS = 5000; // monotonic clock
constexpr U32 LOG_LIMIT_MAX_BACKOFF = 24; // doublings: about two and a half years

// A source of such lines, a static of its own ({"NAME", 0, 0, 0}). The
// lines held back are counted, and the count is said in one line ("NAME: N
// similar lines not logged") before the source's first line of a later
// period, or by log_limited_flush once the period is over. A source must
// live as long as the process.
typedef struct LOG_LIMIT {
    const char* pcName;
    S64 s64PeriodStartMs;  // monotonic clock
    U32 u32Lines;          // written in that period
    U32 u32Dropped;        // held back since the last count line
    U32 u32Backoff = 0;    // doublings of the period while a flood lasts
    S64 s64LastHeldMs = 0; // monotonic clock: the last line held back
} LOG_LIMIT;

// log_me through the source's limit. Callable from any thread.
void log_limited(LOG_LIMIT* pSource, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Says the count of every source whose period is over while lines are
// still held back: a flood that stops has no later line to say it. A
// service thread calls this once a second from the first held-back line on.
void log_limited_flush(void);

// The source's limit for a report of several lines that belong together:
// TRUE when the caller may write them now (they count as one line), FALSE
// when they are held back and counted. Callable from any thread.
BOOLEAN log_limited_allow(LOG_LIMIT* pSource);
