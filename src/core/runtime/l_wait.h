// The one wait/wake core under every kernel wait: a mutex, a condition
// variable on CLOCK_MONOTONIC and absolute monotonic deadlines. Internal to
// the kernel.
//
// The condition is a futex word counting signals rather than a
// pthread_cond_t: a woken pthread waiter takes its mutex back marked as
// contended, so every wake cost the waiter one more system call (a futex
// wake that finds nobody) when it gave the mutex up.
#pragma once

#include "core/runtime/types.h"

#include <atomic>
#include <ctime>

namespace kwait {

// Recursive (or plain) mutex with the few operations the kernel uses: a
// futex word (0 free, 1 held, 2 held with a waiter) and, for a recursive
// one, its owner and depth. Taken and given back inline with one atomic
// operation each when nobody waits, where a pthread mutex cost two calls
// into the C library and their bookkeeping: every mail, block and wait of
// the kernel takes one.
class Mutex {
  public:
    constexpr explicit Mutex(bool recursive = true) : recursive_(recursive) {}
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;
    void lock() {
        const U32 me = self();
        // Only the owner itself can find its own id here.
        if (recursive_ && owner_.load(std::memory_order_relaxed) == me) {
            ++depth_;
            return;
        }
        U32 free = 0;
        if (!state_.compare_exchange_strong(free, 1, std::memory_order_acquire)) lock_slow();
        owner_.store(me, std::memory_order_relaxed);
        depth_ = 1;
    }
    void unlock() {
        if (recursive_) {
            // Giving back what the caller does not hold is a fault of ours.
            if (owner_.load(std::memory_order_relaxed) != self()) abort_unowned();
            if (--depth_ > 0) return;
        }
        owner_.store(0, std::memory_order_relaxed);
        if (state_.exchange(0, std::memory_order_release) == 2) wake_one();
    }
    // 1 while some other thread holds it (for the dumps; a snapshot only).
    int lock_state() {
        if (owner_.load(std::memory_order_relaxed) == self()) return 0;
        return state_.load(std::memory_order_relaxed) != 0 ? 1 : 0;
    }

  private:
    // The calling thread's id for owners: never 0.
    static U32 self() {
        thread_local U32 id = 0;
        if (id == 0) id = next_id();
        return id;
    }
    static U32 next_id();
    void lock_slow();
    void wake_one();
    [[noreturn]] static void abort_unowned();

    std::atomic<U32> state_{0}; // the futex word
    std::atomic<U32> owner_{0};
    U32 depth_ = 0; // changed by the owner only
    const bool recursive_;
};

// Waits hold the mutex (once) and may return without a signal; a signal
// wakes at least one thread waiting when it came, without a system call
// when none waits. The caller changes what waiters look at under the mutex
// before it signals, as with any condition variable.
class Cond {
  public:
    Cond() = default;
    Cond(const Cond&) = delete;
    Cond& operator=(const Cond&) = delete;
    void wait(Mutex& m);
    // false when the deadline passed.
    bool wait_until(Mutex& m, const timespec& deadline);
    void signal();
    void broadcast();
    // signal() for a change the caller made under the mutex: a waiter counts
    // itself under the mutex before it sleeps, so with none counted (read
    // after the change) none can miss it, and the signal's atomic operation
    // is left out. Not for a change made without the mutex.
    void signal_if_waiting();

  private:
    bool block(Mutex& m, const timespec* deadline);
    void wake(int count);
    std::atomic<U32> signals_{0}; // the futex word
    std::atomic<U32> waiters_{0};
};

class Lock {
  public:
    explicit Lock(Mutex& m) : m_(m) { m_.lock(); }
    ~Lock() { m_.unlock(); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

  private:
    Mutex& m_;
};

timespec now();
timespec after_ms(S64 ms);
bool passed(const timespec& deadline);

// Thrown inside a task's own thread by the kernel waits when the task has
// been terminated; caught by the task's kick-off routine, which ends the
// thread. Task code must not swallow it.
struct TaskTerminated {};

// Activity accounting of the calling task (L_TASK_Deactivate/Activate).
void inactive_begin();
void inactive_end();

// Registers the condition the calling task is about to block on, so that
// L_TASK_Terminate can wake it; throws TaskTerminated when the task is
// already being terminated. Must be called with `m` held. No-op outside
// tasks.
class BlockScope {
  public:
    BlockScope(Mutex& m, Cond& c);
    ~BlockScope();
    BlockScope(const BlockScope&) = delete;
    BlockScope& operator=(const BlockScope&) = delete;
    // Throws TaskTerminated when a termination arrived during the wait.
    void check();

  private:
    int task_;
};

// Blocks on (m, c), which the caller holds, until ready() is true; ms < 0
// waits without limit. Accounts the caller inactive while blocked and ends a
// terminated task. Returns ready() at the end (false: the time passed).
template <typename Ready> bool block_until(Mutex& m, Cond& c, S64 ms, Ready ready) {
    const timespec deadline = after_ms(ms < 0 ? 0 : ms);
    BlockScope scope(m, c);
    while (!ready()) {
        inactive_begin();
        bool signalled = true;
        if (ms < 0)
            c.wait(m);
        else
            signalled = c.wait_until(m, deadline);
        inactive_end();
        scope.check();
        if (!signalled) return ready();
    }
    return true;
}

} // namespace kwait
