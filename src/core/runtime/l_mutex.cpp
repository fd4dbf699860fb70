// Resource mutexes.
#include "core/runtime/l_mutex.h"

#include "core/runtime/l_reset_internal.h"
#include "core/runtime/l_task.h"
#include "core/runtime/l_task_internal.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/l_wait.h"

#include <array>
#include <atomic>
#include <mutex>

namespace {

// The lock itself is the owner field: taken and given back with one atomic
// operation when nobody waits. A small mutex and a condition on the
// monotonic clock serve the threads that must wait, so a timed lock waits
// on that clock; an unlock takes them only when a waiter has announced
// itself.
struct MUTEX_INFO {
    std::atomic<TASK> OwningTaskID{0};
    std::atomic<S64> owner_key{0}; // who holds it (see holder_key)
    std::atomic<U32> NestLevel{0};
    kwait::Mutex MutexStruct{false};
    kwait::Cond released;
    std::atomic<U32> waiters{0}; // blocked in lock(); changed under MutexStruct
};

// Counts the caller among a mutex's waiters while it blocks (a terminated
// task leaves the wait by an exception).
class Waiting {
  public:
    explicit Waiting(MUTEX_INFO* m) : m_(m) { m_->waiters.fetch_add(1); }
    ~Waiting() { m_->waiters.fetch_sub(1); }
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;

  private:
    MUTEX_INFO* m_;
};

using MutexTable = std::array<MUTEX_INFO, NUM_MUTEXES + 1>;
std::atomic<MutexTable*> s_mutexes{nullptr};

// Made on first use (a local static: two threads arriving at once make one).
// Out of line, so that every lock after the first pays one load for the
// table and no set-up of the call around it.
[[gnu::noinline, gnu::cold]] MutexTable* make_table() {
    static MutexTable* const table = new MutexTable();
    s_mutexes.store(table, std::memory_order_release);
    return table;
}

inline MUTEX_INFO* rec(RESOURCE m) {
    if (m < 1 || m > NUM_MUTEXES) return nullptr;
    MutexTable* table = s_mutexes.load(std::memory_order_acquire);
    if (!table) table = make_table();
    return &(*table)[m];
}

enum class Mode { Wait, Try, Timed };

bool take(MUTEX_INFO* m, S64 key) {
    S64 free = 0;
    return m->owner_key.compare_exchange_strong(free, key);
}

// The holder of a resource mutex. Every thread that is not a task reports
// task 70, but two such threads must not count as one owner (they would
// both "nest" into the lock): they get a key of their own.
S64 holder_key(TASK task) {
    if (task != MAINTHREAD) return task;
    static std::atomic<S64> next{1000};
    // Given on the first lock rather than by an initializer: a thread-local
    // with one is reached through a call that checks it on every use.
    thread_local S64 key = 0;
    if (key == 0) key = next.fetch_add(1);
    return key;
}

// Waits for a mutex another holder has (false: a try, or the time passed).
// Out of line: the common lock finds it free and needs none of this.
[[gnu::noinline]] bool wait_to_take(MUTEX_INFO* m, S64 key, Mode mode, S32 ticks) {
    if (mode == Mode::Try) return false;
    kwait::Lock guard(m->MutexStruct);
    // Only a timed lock needs the clock (a hot path takes its locks many
    // times over: the chart cache takes one for every card read).
    const timespec deadline = mode == Mode::Timed ? kwait::after_ms(ticks) : timespec{};
    for (;;) {
        const Waiting waiting(m);
        // Announced first, then looked at again: an unlock between the
        // first look and the announcement saw no waiter to wake, and
        // one after it wakes this thread under the small mutex, which
        // this thread holds until it sleeps.
        if (take(m, key)) return true;
        if (mode == Mode::Wait) {
            m->released.wait(m->MutexStruct);
        } else if (!m->released.wait_until(m->MutexStruct, deadline)) {
            return take(m, key);
        }
    }
}

ERC lock(RESOURCE id, Mode mode, S32 ticks) {
    MUTEX_INFO* m = rec(id);
    if (!m) return -lsMUTEX_INVALID;
    const TASK me = ltask::current_task_id();
    const S64 key = holder_key(me);
    // Only the owner itself can see its own key here, so this read needs no
    // lock; nor does the nesting count, which only the owner changes.
    if (m->owner_key.load(std::memory_order_relaxed) == key) {
        m->NestLevel.store(m->NestLevel.load(std::memory_order_relaxed) + 1,
                           std::memory_order_relaxed);
        return -lsMUTEX_NESTED;
    }
    if (!take(m, key) && !wait_to_take(m, key, mode, ticks)) return -lsMUTEX_BUSY;
    // The dumps read these as snapshots.
    m->OwningTaskID.store(me, std::memory_order_relaxed);
    m->NestLevel.store(1, std::memory_order_relaxed);
    return 0;
}

} // namespace

ERC L_MUTEX_LockWait(RESOURCE sMutexID) {
    return lock(sMutexID, Mode::Wait, 0);
}
ERC L_MUTEX_Lock(RESOURCE sMutexID) {
    return lock(sMutexID, Mode::Try, 0);
}
ERC L_MUTEX_LockTime(RESOURCE sMutexID, S32 sTicks) {
    return lock(sMutexID, Mode::Timed, sTicks);
}

ERC L_MUTEX_Unlock(RESOURCE sMutexID) {
    MUTEX_INFO* m = rec(sMutexID);
    if (!m) return -lsMUTEX_INVALID;
    const U32 nest = m->NestLevel.load(std::memory_order_relaxed);
    if (m->owner_key.load(std::memory_order_relaxed) != holder_key(ltask::current_task_id()) ||
        nest == 0)
        return -lsMUTEX_BUSY;
    // Only the owner changes the nesting count.
    m->NestLevel.store(nest - 1, std::memory_order_relaxed);
    if (nest > 1) return -lsMUTEX_NESTED;
    m->OwningTaskID.store(0, std::memory_order_relaxed);
    m->owner_key.store(0);
    // Most unlocks have nobody waiting: no small mutex and no signal then.
    // A waiter announces itself before it looks at the owner, and this
    // looks at the waiters after giving the lock up, so one of the two sees
    // the other.
    if (m->waiters.load() != 0) {
        // Through the small mutex, so that a waiter between its last look
        // and its sleep is asleep when the signal comes; signalled after it
        // is given back, so the waiter does not wake into it held.
        { kwait::Lock guard(m->MutexStruct); }
        m->released.signal();
    }
    return 0;
}

TASK L_MUTEX_GetOwnerTaskID(RESOURCE sMutexID) {
    MUTEX_INFO* m = rec(sMutexID);
    if (!m) return -lsMUTEX_INVALID;
    return m->OwningTaskID.load();
}

void L_MUTEX_Debug(void) {
    log_me("mutex information (%d total)", NUM_MUTEXES);
    for (RESOURCE n = 1; n <= NUM_MUTEXES; ++n) {
        MUTEX_INFO* m = rec(n);
        TASK t = m->OwningTaskID.load();
        log_me("  %02d %s: task #%d (%s) nest %d mutex.lock %d", n, str_mutexes[n], t,
               get_task_name(t), t ? static_cast<int>(m->NestLevel.load()) : 0, t != 0 ? 1 : 0);
    }
}

namespace kreset {

void mutexes() {
    for (RESOURCE n = 1; n <= NUM_MUTEXES; ++n) {
        MUTEX_INFO* m = rec(n);
        kwait::Lock guard(m->MutexStruct);
        m->OwningTaskID.store(0);
        m->owner_key.store(0);
        m->NestLevel.store(0);
        m->released.broadcast();
    }
}

} // namespace kreset
