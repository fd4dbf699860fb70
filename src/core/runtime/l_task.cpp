// Tasks and threads: the task records, the kick-off handshake, priorities,
// the per-task wait point, activity accounting and the task dump.
#include "core/runtime/l_task.h"

#include "core/runtime/l_task_internal.h"
#include "core/runtime/l_utils.h"
#include "host/base/host_board.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits.h>
#include <mutex>
#include <sched.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace ltask {
thread_local constinit int tl_task = 0;
} // namespace ltask
using ltask::tl_task;

namespace {

constexpr size_t kStackExtra = 16384;
// Thread stacks on the host: the sanitizers and glibc's stdio need far more
// than the board's few kilobytes, and memory is plentiful here.
constexpr size_t kStackMinimum = 512 * 1024;

struct TASK_INFO {
    TASK_PARAM TaskParam{}; // priority field: the Linux real-time priority
    std::atomic<pthread_t> ThreadID{0};
    ltask::WaitPoint wait; // TaskMutex / TaskCond
    std::atomic<int> active_count{0};
    std::atomic<S64> activ_time{0}; // ns of the monotonic clock
    std::atomic<S64> accum_time{0}; // ns
    std::atomic<bool> terminate{false};
    std::atomic<kwait::Mutex*> blocked_mutex{nullptr};
    std::atomic<kwait::Cond*> blocked_cond{nullptr};
    std::atomic<TASK_ENTRY_FP> entry{nullptr};
    // Threads of this task that exist (counted before creation, uncounted as
    // they end; a restarted task may briefly have its old one still ending).
    // ThreadID stays set when the entry returns by itself, but that thread is
    // gone and its id may be reused by a new thread.
    std::atomic<int> threads_alive{0};
    bool started_flag = false; // kick-off handshake, under s_kickoff
};

std::array<TASK_INFO, MAINTHREAD + 1>* s_tasks; // index = task number
std::once_flag s_setup_once;
kwait::Mutex* s_kickoff;
kwait::Cond* s_kickoff_cond;
std::atomic<bool> s_realtime{true};
std::once_flag s_normal_logged;

S64 now_ns() {
    timespec ts = kwait::now();
    return static_cast<S64>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// A record as the table gives it.
void load_row(TASK_INFO& t, int n) {
    t.TaskParam = TaskParams[n - 1];
    t.TaskParam.TParamPriority =
        static_cast<PRIORITY>(L_TASK_nLinuxPriority(TaskParams[n - 1].TParamPriority));
    t.entry.store(TaskParams[n - 1].TParamStartFunction);
}

void setup() {
    std::call_once(s_setup_once, [] {
        s_tasks = new std::array<TASK_INFO, MAINTHREAD + 1>();
        for (int n = 1; n <= NUM_TASKS; ++n)
            load_row((*s_tasks)[n], n);
        (*s_tasks)[MAINTHREAD].ThreadID.store(pthread_self());
        s_kickoff = new kwait::Mutex(false);
        s_kickoff_cond = new kwait::Cond();
        s_realtime.store(host_sched_realtime_wanted());
    });
}

TASK_INFO* record(TASK& task) {
    setup();
    if (task == 0) task = L_TASK_GetID(0);
    if (task < 1 || task > MAINTHREAD) return nullptr;
    return &(*s_tasks)[task];
}

void fall_back_to_normal() {
    s_realtime.store(false);
    std::call_once(s_normal_logged, [] {
        log_me("real-time scheduling not granted: all tasks use normal scheduling");
    });
}

// Applies the stored priority to the calling thread.
void apply_own_priority(int linux_priority) {
    sched_param sp{};
    if (linux_priority != 0 && s_realtime.load()) {
        sp.sched_priority = linux_priority;
        if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &sp) == 0) return;
        fall_back_to_normal();
    }
    sp.sched_priority = 0;
    pthread_setschedparam(pthread_self(), SCHED_OTHER, &sp);
}

void* kick_off(void* arg) {
    const int n = static_cast<int>(reinterpret_cast<intptr_t>(arg));
    TASK_INFO& t = (*s_tasks)[n];
    tl_task = n;
    L_TASK_Activate();
    pthread_detach(pthread_self());
    apply_own_priority(t.TaskParam.TParamPriority);
    char name[16];
    snprintf(name, sizeof name, "%.15s", str_tasks[n]);
    pthread_setname_np(pthread_self(), name);
    {
        kwait::Lock lock(*s_kickoff);
        t.started_flag = true;
        s_kickoff_cond->broadcast();
    }
    try {
        TASK_ENTRY_FP entry = t.entry.load();
        if (entry) entry();
    } catch (const kwait::TaskTerminated&) {
        // The task was terminated at one of its kernel waits.
    }
    // Book the running time; the record keeps its thread id when the entry
    // returned by itself (a terminated task had it cleared already).
    L_TASK_Deactivate();
    tl_task = 0;
    t.threads_alive.fetch_sub(1);
    return nullptr;
}

} // namespace

namespace ltask {

int current_task_slot() {
    return tl_task;
}

void set_blocked_on(int task, kwait::Mutex* m, kwait::Cond* c) {
    TASK_INFO& t = (*s_tasks)[task];
    t.blocked_mutex.store(m);
    t.blocked_cond.store(c);
}

bool terminate_requested(int task) {
    return (*s_tasks)[task].terminate.load();
}

namespace {

// The wait points of threads that are not tasks outlive their threads: a
// semaphore's signaller wakes the wait point it found after giving the
// semaphore up, when its waiter may have gone. An ended thread's point
// serves the next such thread (a late wake of it is only a spurious one).
class WaitPointLease {
  public:
    WaitPointLease() {
        std::lock_guard<std::mutex> lock(pool_mutex());
        if (pool().empty()) {
            point_ = new WaitPoint();
        } else {
            point_ = pool().back();
            pool().pop_back();
        }
    }
    ~WaitPointLease() {
        std::lock_guard<std::mutex> lock(pool_mutex());
        pool().push_back(point_);
    }
    WaitPointLease(const WaitPointLease&) = delete;
    WaitPointLease& operator=(const WaitPointLease&) = delete;
    WaitPoint& point() { return *point_; }

  private:
    // Never destroyed: threads may end after the statics are gone.
    static std::mutex& pool_mutex() {
        static auto* m = new std::mutex;
        return *m;
    }
    static std::vector<WaitPoint*>& pool() {
        static auto* v = new std::vector<WaitPoint*>;
        return *v;
    }
    WaitPoint* point_;
};

} // namespace

WaitPoint& current_wait_point() {
    setup();
    if (tl_task != 0) return (*s_tasks)[tl_task].wait;
    thread_local WaitPointLease own;
    return own.point();
}

bool end_all_tasks(int limit_ms, std::string& stuck) {
    setup();
    for (int n = 1; n <= NUM_TASKS; ++n)
        if ((*s_tasks)[n].threads_alive.load() > 0) L_TASK_Terminate(n);
    const timespec deadline = kwait::after_ms(limit_ms);
    auto running = [] {
        for (int n = 1; n <= NUM_TASKS; ++n)
            if ((*s_tasks)[n].threads_alive.load() > 0) return true;
        return false;
    };
    while (running() && !kwait::passed(deadline))
        usleep(1000);
    for (int n = 1; n <= NUM_TASKS; ++n) {
        if ((*s_tasks)[n].threads_alive.load() == 0) continue;
        if (!stuck.empty()) stuck += ' ';
        stuck += str_tasks[n];
    }
    return stuck.empty();
}

void reset_records() {
    setup();
    for (int n = 1; n <= NUM_TASKS; ++n) {
        TASK_INFO& t = (*s_tasks)[n];
        load_row(t, n);
        t.ThreadID.store(0);
        t.active_count.store(0);
        t.activ_time.store(0);
        t.accum_time.store(0);
        t.terminate.store(false);
        t.blocked_mutex.store(nullptr);
        t.blocked_cond.store(nullptr);
    }
}

} // namespace ltask

int L_TASK_nLinuxPriority(PRIORITY tablePriority) {
    int p = 100 - static_cast<int>(tablePriority);
    if (p <= 0) return 0;
    const int max = sched_get_priority_max(SCHED_FIFO);
    const int min = sched_get_priority_min(SCHED_FIFO);
    if (p >= max) return max - 1;
    if (p < min) return min;
    return p;
}

TASK L_TASK_GetID(pthread_t thread) {
    // The calling thread is a task exactly when its kick-off said so: a
    // service thread may have been given the id of a task thread that ended.
    if (thread == 0) return tl_task != 0 ? tl_task : MAINTHREAD;
    setup();
    for (int n = 1; n <= NUM_TASKS; ++n) {
        const TASK_INFO& t = (*s_tasks)[n];
        if (t.threads_alive.load() > 0 && t.ThreadID.load() != 0 &&
            pthread_equal(t.ThreadID.load(), thread))
            return n;
    }
    return MAINTHREAD;
}

void L_TASK_vSetStartFunction(TASK task, TASK_ENTRY_FP entry) {
    TASK_INFO* t = record(task);
    if (t) t->entry.store(entry);
}

BOOLEAN L_TASK_bIsRunning(TASK task) {
    TASK_INFO* t = record(task);
    return t && t->ThreadID.load() != 0 ? TRUE : FALSE;
}

ERC L_TASK_Start(TASK task) {
    TASK_INFO* t = record(task);
    if (!t || task == MAINTHREAD) return -lsTASK_INVALID;
    if (task_disabled[task - 1]) return 0;
    if (t->entry.load() == nullptr) return -lsTASK_PARAMS;

    size_t stack =
        std::max(static_cast<size_t>(t->TaskParam.TParamStackSize) + kStackExtra, kStackMinimum);
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return -lsTASK_PARAMS;
    if (pthread_attr_setstacksize(&attr, stack) != 0) {
        pthread_attr_destroy(&attr);
        return -lsTASK_MEMORY;
    }
    // The new thread sets its own policy and priority (kick_off); the
    // attributes are inherited from nobody so a refusal cannot fail the start.
    t->terminate.store(false);

    kwait::Lock lock(*s_kickoff);
    t->started_flag = false;
    t->threads_alive.fetch_add(1);
    pthread_t thread;
    int rc = pthread_create(&thread, &attr, kick_off,
                            reinterpret_cast<void*>(static_cast<intptr_t>(task)));
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        t->threads_alive.fetch_sub(1);
        return -lsTASK_START;
    }
    t->ThreadID.store(thread);
    L_TASK_Deactivate();
    while (!t->started_flag)
        s_kickoff_cond->wait(*s_kickoff);
    L_TASK_Activate();
    return 0;
}

ERC L_TASK_Terminate(TASK task) {
    TASK_INFO* t = record(task);
    if (!t) return -lsTASK_INVALID;
    const bool self = (task == L_TASK_GetID(0));
    if (self && tl_task == 0) {
        // A thread that is not a task ends itself directly.
        pthread_exit(nullptr);
    }
    pthread_t thread = t->ThreadID.exchange(0);
    if (thread == 0 && !self) return 0;
    t->terminate.store(true);
    if (self) throw kwait::TaskTerminated{};
    // Wake the task wherever it blocks; it ends at its kernel wait.
    kwait::Mutex* m = t->blocked_mutex.load();
    kwait::Cond* c = t->blocked_cond.load();
    if (m && c) {
        kwait::Lock lock(*m);
        c->broadcast();
    }
    {
        kwait::Lock lock(t->wait.mutex);
        t->wait.cond.broadcast();
    }
    return 0;
}

PRIORITY L_TASK_GetPriority(TASK task) {
    TASK_INFO* t = record(task);
    if (!t) return static_cast<PRIORITY>(-lsTASK_INVALID);
    if (task == MAINTHREAD) return 100;
    return static_cast<PRIORITY>(100 - t->TaskParam.TParamPriority);
}

ERC L_TASK_SetPriority(TASK task, PRIORITY priority) {
    TASK_INFO* t = record(task);
    if (!t) return -lsTASK_INVALID;
    if (priority != 0)
        t->TaskParam.TParamPriority = static_cast<PRIORITY>(L_TASK_nLinuxPriority(priority));
    pthread_t thread = t->ThreadID.load();
    if (thread == 0) return 0;
    sched_param sp{};
    int lp = t->TaskParam.TParamPriority;
    int rc;
    if (lp != 0 && s_realtime.load()) {
        sp.sched_priority = lp;
        rc = pthread_setschedparam(thread, SCHED_FIFO, &sp);
        if (rc == EPERM) {
            fall_back_to_normal();
            sp.sched_priority = 0;
            rc = pthread_setschedparam(thread, SCHED_OTHER, &sp);
        }
    } else {
        rc = pthread_setschedparam(thread, SCHED_OTHER, &sp);
    }
    // A thread whose entry already returned no longer exists: not a failure.
    if (rc == ESRCH) return 0;
    return rc == 0 ? 0 : -lsTASK_PARAMS;
}

ERC L_TASK_LockMutex(TASK task) {
    TASK_INFO* t = record(task);
    if (!t) return -lsTASK_INVALID;
    if (t->ThreadID.load() != 0) t->wait.mutex.lock();
    return 0;
}

ERC L_TASK_UnlockMutex(TASK task) {
    TASK_INFO* t = record(task);
    if (!t) return -lsTASK_INVALID;
    if (t->ThreadID.load() != 0) t->wait.mutex.unlock();
    return 0;
}

ERC L_TASK_SignalConditional(TASK task) {
    TASK_INFO* t = record(task);
    if (!t) return -lsTASK_INVALID;
    if (t->ThreadID.load() != 0) {
        kwait::Lock lock(t->wait.mutex);
        t->wait.cond.signal();
    }
    return 0;
}

ERC L_TASK_WaitConditional(TASK task) {
    TASK_INFO* t = record(task);
    if (!t) return -lsTASK_INVALID;
    L_TASK_Deactivate();
    t->wait.cond.wait(t->wait.mutex);
    L_TASK_Activate();
    return 0;
}

ERC L_TASK_WaitConditionalTimed(TASK task, const struct timespec* deadline) {
    TASK_INFO* t = record(task);
    if (!t) return -lsTASK_INVALID;
    L_TASK_Deactivate();
    bool signalled = t->wait.cond.wait_until(t->wait.mutex, *deadline);
    L_TASK_Activate();
    return signalled ? 0 : -lsTIMEOUT;
}

void L_TASK_Activate(void) {
    if (tl_task == 0) return;
    TASK_INFO& t = (*s_tasks)[tl_task];
    t.active_count.fetch_add(1);
    t.activ_time.store(now_ns());
}

void L_TASK_Deactivate(void) {
    if (tl_task == 0) return;
    TASK_INFO& t = (*s_tasks)[tl_task];
    t.accum_time.fetch_add(now_ns() - t.activ_time.load());
    t.active_count.fetch_sub(1);
}

void L_TASK_Debug(void) {
    setup();
    const S64 now = now_ns();
    S64 times[MAINTHREAD + 1] = {};
    S64 sum = 0;
    for (int n = 1; n <= MAINTHREAD; ++n) {
        TASK_INFO& t = (*s_tasks)[n];
        times[n] = t.accum_time.load();
        if (t.active_count.load() > 0) times[n] += now - t.activ_time.load();
        sum += times[n];
    }
    log_me("run time %d.%06d accumulated time %d.%06d", static_cast<int>(now / 1000000000),
           static_cast<int>(now % 1000000000 / 1000), static_cast<int>(sum / 1000000000),
           static_cast<int>(sum % 1000000000 / 1000));
    log_me("task information (%d total)", MAINTHREAD);
    for (int n = 1; n <= MAINTHREAD; ++n) {
        TASK_INFO& t = (*s_tasks)[n];
        int share = sum == 0 ? -1 : static_cast<int>(times[n] * 100 / sum);
        log_me("  %02d %s: active %d time (%d%%) %d.%06d priority %d pthread ID #%lu mutex.lock %d",
               n, str_tasks[n], t.active_count.load(), share,
               static_cast<int>(times[n] / 1000000000),
               static_cast<int>(times[n] % 1000000000 / 1000), t.TaskParam.TParamPriority,
               static_cast<unsigned long>(t.ThreadID.load()), t.wait.mutex.lock_state());
    }
}
