// Event semaphores: signal, pending, and the list wait that tells which
// semaphore fired first.
#include "core/runtime/l_sema.h"

#include "core/runtime/l_clock.h"
#include "core/runtime/l_reset_internal.h"
#include "core/runtime/l_task.h"
#include "core/runtime/l_task_internal.h"
#include "core/runtime/l_utils.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>

namespace {

constexpr U8 kWaiting = 1;
constexpr U8 kSignalled = 2;

struct SEMA_INFO {
    std::atomic<U8> u8SemaState{0};
    TASK WaitingTaskID = 0;
    ltask::WaitPoint* waiter = nullptr; // wait point of the thread waiting on it
    U64 u64FireTimestamp = 0;
    kwait::Mutex SemaMutex{false};
};

std::array<SEMA_INFO, NUM_SEMAPHORES + 1>* s_semas;
std::once_flag s_once;

SEMA_INFO* rec(SEMA s) {
    std::call_once(s_once, [] { s_semas = new std::array<SEMA_INFO, NUM_SEMAPHORES + 1>(); });
    if (s < 1 || s > NUM_SEMAPHORES) return nullptr;
    return &(*s_semas)[s];
}

// The valid, distinct semaphores of a list, in list order.
int valid_list(const SEMA* list, SEMA* out) {
    int n = 0;
    if (!list) return 0;
    for (const SEMA* p = list; *p != 0; ++p) {
        if (!rec(*p)) continue;
        if (std::find(out, out + n, *p) != out + n) continue;
        if (n == NUM_SEMAPHORES) break;
        out[n++] = *p;
    }
    return n;
}

// Waits on a list. deadline == nullptr: no limit. Returns the semaphore
// chosen or a negated code.
ERC wait_list(const SEMA* list, const timespec* deadline) {
    SEMA order[NUM_SEMAPHORES];
    const int n = valid_list(list, order);
    if (n == 0) return -lsSEMA_INVALID;
    // Records are locked in ascending number, whatever the list order, so
    // two threads waiting on overlapping lists cannot deadlock.
    SEMA locked[NUM_SEMAPHORES];
    std::copy(order, order + n, locked);
    std::sort(locked, locked + n);
    auto lock_all = [&] {
        for (int i = 0; i < n; ++i)
            rec(locked[i])->SemaMutex.lock();
    };
    auto unlock_all = [&] {
        for (int i = n - 1; i >= 0; --i)
            rec(locked[i])->SemaMutex.unlock();
    };

    const TASK me = L_TASK_GetID(0);
    ltask::WaitPoint& wp = ltask::current_wait_point();
    lock_all();
    for (int i = 0; i < n; ++i) {
        if (rec(order[i])->u8SemaState.load() & kWaiting) {
            unlock_all();
            return -lsSEMA_WAIT_CONFLICT;
        }
    }
    for (int i = 0; i < n; ++i) {
        SEMA_INFO* s = rec(order[i]);
        s->u8SemaState.fetch_or(kWaiting);
        s->WaitingTaskID = me;
        s->waiter = &wp;
    }
    auto clear_marks = [&] {
        for (int i = 0; i < n; ++i) {
            SEMA_INFO* s = rec(order[i]);
            s->u8SemaState.fetch_and(static_cast<U8>(~kWaiting));
            s->WaitingTaskID = 0;
            s->waiter = nullptr;
        }
    };

    // Holding our wait point's mutex from before the scan until the
    // condition wait releases it: a signaller must take it to wake us, so a
    // signal between scan and wait is not lost.
    wp.mutex.lock();
    unlock_all();
    bool timed_out = false;
    try {
        kwait::BlockScope scope(wp.mutex, wp.cond);
        L_TASK_Deactivate();
        for (;;) {
            bool any = false;
            for (int i = 0; i < n && !any; ++i)
                any = rec(order[i])->u8SemaState.load() & kSignalled;
            if (any) break;
            if (deadline) {
                if (!wp.cond.wait_until(wp.mutex, *deadline)) {
                    // A signal may have landed just at the deadline.
                    bool late = false;
                    for (int i = 0; i < n && !late; ++i)
                        late = rec(order[i])->u8SemaState.load() & kSignalled;
                    timed_out = !late;
                    break;
                }
            } else {
                wp.cond.wait(wp.mutex);
            }
            scope.check();
        }
        L_TASK_Activate();
    } catch (...) {
        L_TASK_Activate();
        wp.mutex.unlock();
        lock_all();
        clear_marks();
        unlock_all();
        throw;
    }
    wp.mutex.unlock();

    lock_all();
    ERC result = -lsTIMEOUT;
    if (!timed_out) {
        int best = -1;
        for (int i = 0; i < n; ++i) {
            SEMA_INFO* s = rec(order[i]);
            if (!(s->u8SemaState.load() & kSignalled)) continue;
            if (best < 0 || s->u64FireTimestamp < rec(order[best])->u64FireTimestamp) best = i;
        }
        if (best >= 0) {
            rec(order[best])->u8SemaState.fetch_and(static_cast<U8>(~kSignalled));
            result = order[best];
        }
    }
    clear_marks();
    unlock_all();
    return result;
}

const char* state_word(U8 state) {
    static const char* const kWords[] = {"pending", "waiting", "done", "reset"};
    return kWords[state & 3];
}

// One semaphore's wait, until the deadline (none: without limit).
ERC wait_one(SEMA sSemaphore, const timespec* deadline) {
    if (!rec(sSemaphore)) return -lsSEMA_INVALID;
    SEMA list[2] = {sSemaphore, 0};
    ERC rc = wait_list(list, deadline);
    return rc > 0 ? 0 : rc;
}

} // namespace

ERC L_SEMA_Signal(SEMA sSemaphore) {
    SEMA_INFO* s = rec(sSemaphore);
    if (!s) return -lsSEMA_INVALID;
    ltask::WaitPoint* wake = nullptr;
    {
        kwait::Lock lock(s->SemaMutex);
        if (s->u8SemaState.load() & kSignalled) return -lsSEMA_OVERRUN;
        s->u64FireTimestamp = L_CLOCK_qwGetTimeInNans();
        s->u8SemaState.fetch_or(kSignalled);
        wake = s->waiter;
        // Taking the waiter's mutex orders this signal with its scan: it
        // has either not looked yet (and will see the flag) or sleeps on its
        // condition, and then the signal below wakes it.
        if (wake) {
            wake->mutex.lock();
            wake->mutex.unlock();
        }
    }
    // Woken with no lock of ours held, the waiter does not run into one and
    // sleep again. Wait points outlive their threads; should the waiter
    // have left meanwhile, this is a spurious wake of its next wait.
    if (wake) wake->cond.signal();
    return 0;
}

ERC L_SEMA_SignalMultiple(const SEMA* list) {
    if (!list) return -lsSEMA_INVALID;
    for (const SEMA* p = list; *p != 0; ++p)
        L_SEMA_Signal(*p);
    return 0;
}

ERC L_SEMA_SetPending(SEMA sSemaphore) {
    SEMA_INFO* s = rec(sSemaphore);
    if (!s) return -lsSEMA_INVALID;
    kwait::Lock lock(s->SemaMutex);
    if (!(s->u8SemaState.load() & kWaiting)) s->u8SemaState.fetch_and(static_cast<U8>(~kSignalled));
    return 0;
}

ERC L_SEMA_SetPendingMultiple(const SEMA* list) {
    if (!list) return -lsSEMA_INVALID;
    for (const SEMA* p = list; *p != 0; ++p)
        L_SEMA_SetPending(*p);
    return 0;
}

ERC L_SEMA_GetWaitingTaskID(SEMA sSemaphore) {
    SEMA_INFO* s = rec(sSemaphore);
    if (!s) return -lsSEMA_INVALID;
    kwait::Lock lock(s->SemaMutex);
    U8 st = s->u8SemaState.load();
    if (st & kWaiting) return s->WaitingTaskID;
    return (st & kSignalled) ? -lsSEMA_DONE : -lsSEMA_PENDING;
}

ERC L_SEMA_Wait(SEMA sSemaphore) {
    return wait_one(sSemaphore, nullptr);
}

ERC L_SEMA_WaitTicks(SEMA sSemaphore, S32 sTicks) {
    timespec deadline;
    L_CLOCK_PrepTimeoutTicks(&deadline, sTicks);
    return wait_one(sSemaphore, &deadline);
}

ERC L_SEMA_WaitSeconds(SEMA sSemaphore, S32 sSeconds) {
    timespec deadline;
    L_CLOCK_PrepTimeoutSeconds(&deadline, sSeconds < 0 ? 0 : sSeconds);
    return wait_one(sSemaphore, &deadline);
}

ERC L_SEMA_WaitMultiple(const SEMA* list) {
    return wait_list(list, nullptr);
}

void L_SEMA_Debug(void) {
    log_me("semaphore information (%d total)", NUM_SEMAPHORES);
    for (SEMA n = 1; n <= NUM_SEMAPHORES; ++n) {
        SEMA_INFO* s = rec(n);
        TASK t = s->WaitingTaskID;
        log_me("  %02d %s: %s task #%d (%s) fired at %lld mutex.lock %d", n, str_semaphores[n],
               state_word(s->u8SemaState.load()), t, get_task_name(t),
               static_cast<long long>(s->u64FireTimestamp), s->SemaMutex.lock_state());
    }
}

namespace kreset {

void semaphores() {
    for (SEMA n = 1; n <= NUM_SEMAPHORES; ++n) {
        SEMA_INFO* s = rec(n);
        kwait::Lock lock(s->SemaMutex);
        s->u8SemaState.store(0);
        s->WaitingTaskID = 0;
        s->waiter = nullptr;
        s->u64FireTimestamp = 0;
    }
}

} // namespace kreset
