// Kernel timers: each expiry is delivered as a signal of an event semaphore
// by the service thread "timer", so a task waits for mail and timers with
// one L_SEMA_WaitMultiple. One tick is one millisecond of the monotonic
// clock. Only the owning task may start, stop or release a timer.
#pragma once

#include "core/runtime/l_errors.h"
#include "core/runtime/lsvc.h"

#include <atomic>
#include <ctime>

constexpr int NUM_TIMERS = 50;

enum : U8 { TIMER_IDLE = 0, TIMER_RUNNING = 1, TIMER_CYCLING = 2 };

typedef struct tag_TIMER_INFO {
    std::atomic<U8> u8TimerState{TIMER_IDLE};
    std::atomic<U8> u8TimerSignal{0}; // expiries since the timer thread last took it
    std::atomic<TASK> OwningTaskID{0};
    std::atomic<SEMA> Semaphore{0};
    timer_t TimerID{};
    std::atomic<U32> timer_fired_count{0};
    std::atomic<U32> timer_queue_count{0};
} TIMER_INFO;
typedef TIMER_INFO CLKBLK;

// The first free timer, owned by the caller; NULL when all are taken or the
// timer service is unavailable.
TIMER_INFO* L_TIMER_Allocate(void);
// Starts (or restarts) a timer the caller owns (NULL: allocate one) with a
// first delay and a repeat in ticks; a first delay of 0 signals at once. A
// negative sSemaphore keeps the timer's semaphore. NULL when none is free or
// the caller does not own it.
TIMER_INFO* L_TIMER_Start(TIMER_INFO* tiptr, S32 tStart, S32 tRecur, SEMA sSemaphore);
// -lsTIMER_ILLEGAL (none, or not the caller's), -lsTIMER_INACTIVE (idle), 0.
ERC L_TIMER_Stop(TIMER_INFO* tiptr);
// Stops and frees; -lsTIMER_UNINIT before the service exists.
ERC L_TIMER_Release(TIMER_INFO* tiptr);
// Ticks to the next expiry; 0 for none or an idle timer.
S32 L_TIMER_GetRemaining(TIMER_INFO* tiptr);
// Stopwatch: now minus *ptrTicks (mod 2^32); stores now in *ptrTicks.
TICKS L_TIMER_GetElapsed(TICKS* ptrTicks);
// Resets one record for an owner and creates its POSIX timer.
ERC L_TIMER_InitTimer(TIMER_INFO* tiptr, TASK OwnerTaskID);
void L_TIMER_Debug(void);
