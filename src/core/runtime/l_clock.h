// The kernel clock: a monotonic millisecond clock (one tick is one
// millisecond) that also supplies nanoseconds for semaphore time stamps and
// the deadlines of every timed wait.
#pragma once

#include "core/runtime/types.h"

#include <ctime>

// Time since the reference (the first clock call of the process).
U64 L_CLOCK_qwGetTimeInNans(void);
U64 L_CLOCK_qwGetTimeInTicks(void);
U64 L_CLOCK_qwGetTimeInMillis(void);
U64 L_CLOCK_qwGetTimeInMicros(void);
// Absolute deadline on CLOCK_MONOTONIC: now plus the given time.
void L_CLOCK_PrepTimeoutTicks(struct timespec* tsptr, S32 sTicks);
void L_CLOCK_PrepTimeoutSeconds(struct timespec* tsptr, S32 sSecs);
// POSIX timer setting from a first delay and a repeat in ticks, and back
// (time left in ticks, rounded to the nearest).
void L_CLOCK_StoreTimerspec(struct itimerspec* itptr, S32 sStart, S32 sRecur);
S32 L_CLOCK_ScanTimerspec(const struct itimerspec* itptr);
// Sleeps sTicks milliseconds. In a task this is a kernel wait (a terminated
// task leaves it).
void L_CLOCK_Sleep(S32 sTicks);
// The system's monotonic clock itself, not relative to the reference.
void CLOCK_internalGetTimespec(struct timespec* tsptr);

// Platform tick layer.
U32 H_TICK_u32ReadFreeRunningTimerInMilliSeconds(void);
U32 H_TICK_u32ReadFreeRunningTimerInSystemTicks(void);
// Low 32 bits of the microseconds since the reference, divided by 200.
U32 H_TICK_u32ReadFreeRunningTimer(void);
// u32End - u32Start modulo 2^32.
U32 H_TICK_u32ElapsedTime(U32 u32Start, U32 u32End);
void H_TICK_vSetup(U16 u16Clkrate);
void H_TICK_vHandleTick(void);
// Records the count and call-back of fine timer 0..2; nothing drives fine
// timers on this board, so the call-back is never called.
void H_TICK_vSetFineTimer(U32 u32Number, U32 u32FineTicks, void (*pvfTurnAroundFn)(void));
