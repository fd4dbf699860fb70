// The wait/wake core of the task kernel.
#include "core/runtime/l_wait.h"

#include "core/runtime/l_task.h"
#include "core/runtime/l_task_internal.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kwait {

namespace {
constexpr long kNanosPerSecond = 1000000000L;

} // namespace

U32 Mutex::next_id() {
    static std::atomic<U32> s_next{1};
    return s_next.fetch_add(1);
}

void Mutex::lock_slow() {
    // Marked as waited for, then slept on until it is given back; whoever
    // takes it here keeps the mark, so its unlock wakes the next waiter.
    U32 c = state_.exchange(2, std::memory_order_acquire);
    while (c != 0) {
        syscall(SYS_futex, &state_, FUTEX_WAIT_PRIVATE, 2, nullptr, nullptr, 0);
        c = state_.exchange(2, std::memory_order_acquire);
    }
}

void Mutex::wake_one() {
    syscall(SYS_futex, &state_, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

void Mutex::abort_unowned() {
    abort();
}

void Cond::wait(Mutex& m) {
    block(m, nullptr);
}
bool Cond::wait_until(Mutex& m, const timespec& deadline) {
    return block(m, &deadline);
}

bool Cond::block(Mutex& m, const timespec* deadline) {
    // The count is read under the mutex, before the caller's state can
    // change again: a signal after that moves the count, and the futex wait
    // then returns at once or is woken.
    const U32 seen = signals_.load();
    waiters_.fetch_add(1);
    m.unlock();
    // Absolute, on CLOCK_MONOTONIC (no FUTEX_CLOCK_REALTIME).
    const long rc = syscall(SYS_futex, &signals_, FUTEX_WAIT_BITSET_PRIVATE, seen, deadline,
                            nullptr, FUTEX_BITSET_MATCH_ANY);
    const int err = rc == 0 ? 0 : errno;
    m.lock();
    waiters_.fetch_sub(1);
    if (err == ETIMEDOUT) return false;
    // EAGAIN: a signal came before the wait; EINTR: a spurious wake.
    if (err != 0 && err != EAGAIN && err != EINTR) abort();
    return true;
}

void Cond::wake(int count) {
    signals_.fetch_add(1);
    // Seen after the count moved: a waiter not counted yet reads the new
    // count before it sleeps, and does not.
    if (waiters_.load() != 0)
        syscall(SYS_futex, &signals_, FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}

void Cond::signal() {
    wake(1);
}
void Cond::broadcast() {
    wake(INT_MAX);
}
void Cond::signal_if_waiting() {
    if (waiters_.load() != 0) wake(1);
}

timespec now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts;
}

timespec after_ms(S64 ms) {
    if (ms < 0) ms = 0;
    timespec ts = now();
    ts.tv_sec += static_cast<time_t>(ms / 1000);
    ts.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    // Carry the nanoseconds into seconds, or the wait fails with EINVAL.
    if (ts.tv_nsec >= kNanosPerSecond) {
        ts.tv_sec += 1;
        ts.tv_nsec -= kNanosPerSecond;
    }
    return ts;
}

bool passed(const timespec& deadline) {
    timespec t = now();
    return t.tv_sec > deadline.tv_sec ||
           (t.tv_sec == deadline.tv_sec && t.tv_nsec >= deadline.tv_nsec);
}

void inactive_begin() {
    L_TASK_Deactivate();
}
void inactive_end() {
    L_TASK_Activate();
}

BlockScope::BlockScope(Mutex& m, Cond& c) : task_(ltask::current_task_slot()) {
    if (task_ == 0) return;
    ltask::set_blocked_on(task_, &m, &c);
    if (ltask::terminate_requested(task_)) {
        ltask::set_blocked_on(task_, nullptr, nullptr);
        throw TaskTerminated{};
    }
}
BlockScope::~BlockScope() {
    if (task_ != 0) ltask::set_blocked_on(task_, nullptr, nullptr);
}
void BlockScope::check() {
    if (task_ != 0 && ltask::terminate_requested(task_)) throw TaskTerminated{};
}

} // namespace kwait
