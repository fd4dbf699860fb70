// Resource mutexes.
#include "core/l_mutex.h"

#include "core/l_reset_internal.h"
#include "core/l_task.h"
#include "core/l_utils.h"
#include "core/l_wait.h"

#include <array>
#include <atomic>
#include <mutex>

namespace {

// The lock itself is an owner field guarded by a small mutex and a
// condition on the monotonic clock, so a timed lock waits on that clock.
struct MUTEX_INFO {
    std::atomic<TASK> OwningTaskID{0};
    std::atomic<S64> owner_key{0}; // who holds it (see holder_key)
    std::atomic<U32> NestLevel{0};
    kwait::Mutex MutexStruct{false};
    kwait::Cond released;
    U32 waiters = 0; // blocked in lock(); guarded by MutexStruct
};

// Counts the caller among a mutex's waiters while it blocks (a terminated
// task leaves the wait by an exception).
class Waiting {
  public:
    explicit Waiting(MUTEX_INFO* m) : m_(m) { ++m_->waiters; }
    ~Waiting() { --m_->waiters; }
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;

  private:
    MUTEX_INFO* m_;
};

std::array<MUTEX_INFO, NUM_MUTEXES + 1>* s_mutexes;
std::once_flag s_once;

MUTEX_INFO* rec(RESOURCE m) {
    std::call_once(s_once, [] { s_mutexes = new std::array<MUTEX_INFO, NUM_MUTEXES + 1>(); });
    if (m < 1 || m > NUM_MUTEXES) return nullptr;
    return &(*s_mutexes)[m];
}

enum class Mode { Wait, Try, Timed };

// The holder of a resource mutex. Every thread that is not a task reports
// task 70, but two such threads must not count as one owner (they would
// both "nest" into the lock): they get a key of their own.
S64 holder_key(TASK task) {
    if (task != MAINTHREAD) return task;
    static std::atomic<S64> next{1000};
    thread_local S64 key = next.fetch_add(1);
    return key;
}

ERC lock(RESOURCE id, Mode mode, S32 ticks) {
    MUTEX_INFO* m = rec(id);
    if (!m) return -lsMUTEX_INVALID;
    const TASK me = L_TASK_GetID(0);
    const S64 key = holder_key(me);
    // Only the owner itself can see its own key here, so this read needs no
    // lock; nor does the nesting count, which only the owner changes.
    if (m->owner_key.load(std::memory_order_relaxed) == key) {
        m->NestLevel.store(m->NestLevel.load(std::memory_order_relaxed) + 1,
                           std::memory_order_relaxed);
        return -lsMUTEX_NESTED;
    }
    kwait::Lock guard(m->MutexStruct);
    // Only a timed lock needs the clock (a hot path takes its locks many
    // times over: the chart cache takes one for every card read).
    const timespec deadline = mode == Mode::Timed ? kwait::after_ms(ticks) : timespec{};
    while (m->owner_key.load() != 0) {
        if (mode == Mode::Try) return -lsMUTEX_BUSY;
        const Waiting waiting(m);
        if (mode == Mode::Wait) {
            m->released.wait(m->MutexStruct);
        } else if (!m->released.wait_until(m->MutexStruct, deadline) && m->owner_key.load() != 0) {
            return -lsMUTEX_BUSY;
        }
    }
    // The small mutex orders these for every other thread that looks under
    // it; the dumps read them as snapshots.
    m->owner_key.store(key, std::memory_order_relaxed);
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
    if (m->owner_key.load(std::memory_order_relaxed) != holder_key(L_TASK_GetID(0)) || nest == 0)
        return -lsMUTEX_BUSY;
    // Only the owner changes the nesting count.
    m->NestLevel.store(nest - 1, std::memory_order_relaxed);
    if (nest > 1) return -lsMUTEX_NESTED;
    kwait::Lock guard(m->MutexStruct);
    m->OwningTaskID.store(0, std::memory_order_relaxed);
    m->owner_key.store(0, std::memory_order_relaxed);
    // Most unlocks have nobody waiting: no signal then.
    if (m->waiters != 0) m->released.signal();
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
