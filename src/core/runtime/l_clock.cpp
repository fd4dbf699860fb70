// The kernel clock and the platform tick layer.
#include "core/runtime/l_clock.h"

#include "core/runtime/l_task_internal.h"
#include "core/runtime/l_wait.h"

#include <atomic>
#include <mutex>

namespace {

timespec s_reference;
std::once_flag s_once;

const timespec& reference() {
    std::call_once(s_once, [] { clock_gettime(CLOCK_MONOTONIC, &s_reference); });
    return s_reference;
}

U64 since_reference_ns() {
    const timespec& ref = reference();
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    S64 sec = now.tv_sec - ref.tv_sec;
    S64 nsec = now.tv_nsec - ref.tv_nsec;
    if (nsec < 0) {
        // Borrow a second.
        sec -= 1;
        nsec += 1000000000;
    }
    return static_cast<U64>(sec) * 1000000000ULL + static_cast<U64>(nsec);
}

struct FineTimer {
    std::atomic<U32> count{0};
    std::atomic<void (*)(void)> fn{nullptr};
};
FineTimer s_fine[3];

} // namespace

U64 L_CLOCK_qwGetTimeInNans(void) {
    return since_reference_ns();
}
U64 L_CLOCK_qwGetTimeInTicks(void) {
    return since_reference_ns() / 1000000ULL;
}
U64 L_CLOCK_qwGetTimeInMillis(void) {
    return since_reference_ns() / 1000000ULL;
}
U64 L_CLOCK_qwGetTimeInMicros(void) {
    return since_reference_ns() / 1000ULL;
}

void L_CLOCK_PrepTimeoutTicks(struct timespec* tsptr, S32 sTicks) {
    *tsptr = kwait::after_ms(sTicks);
}
void L_CLOCK_PrepTimeoutSeconds(struct timespec* tsptr, S32 sSecs) {
    *tsptr = kwait::after_ms(static_cast<S64>(sSecs) * 1000);
}

void L_CLOCK_StoreTimerspec(struct itimerspec* itptr, S32 sStart, S32 sRecur) {
    if (sStart < 0) sStart = 0;
    if (sRecur < 0) sRecur = 0;
    itptr->it_value.tv_sec = sStart / 1000;
    itptr->it_value.tv_nsec = static_cast<long>(sStart % 1000) * 1000000L;
    itptr->it_interval.tv_sec = sRecur / 1000;
    itptr->it_interval.tv_nsec = static_cast<long>(sRecur % 1000) * 1000000L;
}

S32 L_CLOCK_ScanTimerspec(const struct itimerspec* itptr) {
    return static_cast<S32>(itptr->it_value.tv_sec * 1000 +
                            (itptr->it_value.tv_nsec + 500000L) / 1000000L);
}

void L_CLOCK_Sleep(S32 sTicks) {
    // A kernel wait on the caller's own wait point, so that a terminated task
    // leaves its sleep.
    ltask::WaitPoint& wp = ltask::current_wait_point();
    timespec deadline = kwait::after_ms(sTicks);
    kwait::Lock lock(wp.mutex);
    kwait::BlockScope scope(wp.mutex, wp.cond);
    while (!kwait::passed(deadline)) {
        wp.cond.wait_until(wp.mutex, deadline);
        scope.check();
    }
}

void CLOCK_internalGetTimespec(struct timespec* tsptr) {
    clock_gettime(CLOCK_MONOTONIC, tsptr);
}

U32 H_TICK_u32ReadFreeRunningTimerInMilliSeconds(void) {
    return static_cast<U32>(L_CLOCK_qwGetTimeInMillis());
}
U32 H_TICK_u32ReadFreeRunningTimerInSystemTicks(void) {
    return static_cast<U32>(L_CLOCK_qwGetTimeInMillis());
}
U32 H_TICK_u32ReadFreeRunningTimer(void) {
    return static_cast<U32>(L_CLOCK_qwGetTimeInMicros()) / 200u;
}
U32 H_TICK_u32ElapsedTime(U32 u32Start, U32 u32End) {
    return u32End - u32Start;
}
void H_TICK_vSetup(U16) {}
void H_TICK_vHandleTick(void) {}
void H_TICK_vSetFineTimer(U32 u32Number, U32 u32FineTicks, void (*pvfTurnAroundFn)(void)) {
    if (u32Number > 2) return;
    s_fine[u32Number].count.store(u32FineTicks);
    s_fine[u32Number].fn.store(pvfTurnAroundFn);
}
