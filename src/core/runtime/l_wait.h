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
#include <pthread.h>
#include <ctime>

namespace kwait {

// Recursive (or plain) pthread mutex with the few operations the kernel uses.
class Mutex {
  public:
    explicit Mutex(bool recursive = true);
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;
    void lock();
    void unlock();
    // 1 while some thread holds it (for the dumps; a snapshot only).
    int lock_state();
    pthread_mutex_t* native() { return &m_; }

  private:
    pthread_mutex_t m_;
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
