// Kernel timers: POSIX timers whose expiry signal (SIGUSR1) is turned into
// a pipe write, and a service thread "timer" that signals the semaphores.
//
// The timers run on CLOCK_MONOTONIC (the unit sets the wall clock from GPS;
// periods must not jump with it) and deliver their signal to the timer
// thread itself, so no other thread ever sees SIGUSR1 interrupt its calls.
#include "core/runtime/l_timer.h"

#include "core/runtime/l_clock.h"
#include "core/runtime/l_reset_internal.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_task.h"
#include "core/runtime/l_utils.h"
#include "host/base/host_board.h"
#include "core/runtime/l_wait.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

TIMER_INFO* s_timers; // NUM_TIMERS records
int s_pipe[2] = {-1, -1};
std::atomic<bool> s_available{false};
std::atomic<bool> s_setup_done{false};
// TimerMutex: the set-up and allocation lock. The set-up holds it
// throughout, so a second first user waits for the first set-up to finish
// instead of starting another service.
kwait::Mutex* s_timer_mutex = new kwait::Mutex(true);
// The timer thread announces its thread id through this pair.
kwait::Mutex* s_started_mutex = new kwait::Mutex(false);
kwait::Cond* s_started_cond = new kwait::Cond();
std::atomic<U32> timer_fired_count{0};
std::atomic<U32> timer_queue_count{0};
std::atomic<pid_t> s_thread_tid{0};

void on_sigusr1(int, siginfo_t* info, void*) {
    if (info->si_code != SI_TIMER) return;
    const int index = info->si_value.sival_int;
    if (index < 0 || index >= NUM_TIMERS) return;
    TIMER_INFO& t = s_timers[index];
    const int saved = errno;
    timer_fired_count.fetch_add(1);
    t.timer_fired_count.fetch_add(1);
    if (t.u8TimerSignal.fetch_add(1) == 0) {
        timer_queue_count.fetch_add(1);
        t.timer_queue_count.fetch_add(1);
        S32 v = index;
        ssize_t w = write(s_pipe[1], &v, sizeof v);
        (void)w;
    }
    errno = saved;
}

void* timer_thread(void*) {
    sched_param sp{};
    sp.sched_priority = 98;
    if (host_sched_realtime_wanted()) pthread_setschedparam(pthread_self(), SCHED_FIFO, &sp);
    {
        kwait::Lock lock(*s_started_mutex);
        s_thread_tid.store(static_cast<pid_t>(syscall(SYS_gettid)));
        s_started_cond->broadcast();
    }
    for (;;) {
        S32 index;
        ssize_t r = read(s_pipe[0], &index, sizeof index);
        if (r < 0 && errno == EINTR) continue;
        if (r != sizeof index) break;
        if (index < 0 || index >= NUM_TIMERS) continue;
        TIMER_INFO& t = s_timers[index];
        t.u8TimerSignal.store(0);
        U8 state = t.u8TimerState.load();
        if (state == TIMER_IDLE) continue;
        if (state == TIMER_RUNNING) t.u8TimerState.store(TIMER_IDLE);
        SEMA s = t.Semaphore.load();
        if (s != 0) L_SEMA_Signal(s);
    }
    return nullptr;
}

bool setup() {
    if (s_setup_done.load()) return s_available.load();
    kwait::Lock lock(*s_timer_mutex);
    if (s_setup_done.load()) return s_available.load();
    s_timers = new TIMER_INFO[NUM_TIMERS];
    bool ok = pipe2(s_pipe, O_CLOEXEC) == 0;
    if (ok) {
        struct sigaction sa;
        memset(&sa, 0, sizeof sa);
        sa.sa_sigaction = on_sigusr1;
        sa.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGUSR1, &sa, nullptr);
        ok = L_UTILS_threadCreateSimpleThread("timer", timer_thread, nullptr) != 0;
    }
    if (ok) {
        // The POSIX timers are aimed at the timer thread: wait until it runs.
        kwait::Lock started(*s_started_mutex);
        while (s_thread_tid.load() == 0)
            s_started_cond->wait(*s_started_mutex);
    }
    if (ok) {
        for (int i = 0; i < NUM_TIMERS && ok; ++i)
            ok = L_TIMER_InitTimer(&s_timers[i], 0) == 0;
    }
    s_available.store(ok);
    s_setup_done.store(true);
    return ok;
}

int index_of(const TIMER_INFO* t) {
    if (!s_timers || t < s_timers || t >= s_timers + NUM_TIMERS) return -1;
    return static_cast<int>(t - s_timers);
}

void disarm(TIMER_INFO* t) {
    itimerspec zero{};
    timer_settime(t->TimerID, 0, &zero, nullptr);
    t->u8TimerState.store(TIMER_IDLE);
}

} // namespace

ERC L_TIMER_InitTimer(TIMER_INFO* tiptr, TASK OwnerTaskID) {
    const int index = index_of(tiptr);
    if (index < 0) return -lsTIMER_ILLEGAL;
    tiptr->u8TimerState.store(TIMER_IDLE);
    tiptr->u8TimerSignal.store(0);
    tiptr->OwningTaskID.store(OwnerTaskID);
    tiptr->Semaphore.store(0);
    tiptr->timer_fired_count.store(0);
    tiptr->timer_queue_count.store(0);
    sigevent sev;
    memset(&sev, 0, sizeof sev);
    sev.sigev_notify = SIGEV_THREAD_ID;
    sev.sigev_signo = SIGUSR1;
    sev.sigev_value.sival_int = index;
    sev._sigev_un._tid = s_thread_tid.load();
    if (timer_create(CLOCK_MONOTONIC, &sev, &tiptr->TimerID) != 0) return -lsNO_TIMER;
    return 0;
}

TIMER_INFO* L_TIMER_Allocate(void) {
    if (!setup()) return nullptr;
    kwait::Lock lock(*s_timer_mutex);
    const TASK me = L_TASK_GetID(0);
    for (int i = 0; i < NUM_TIMERS; ++i) {
        TIMER_INFO& t = s_timers[i];
        if (t.OwningTaskID.load() != 0) continue;
        t.OwningTaskID.store(me);
        t.Semaphore.store(0);
        t.u8TimerState.store(TIMER_IDLE);
        return &t;
    }
    return nullptr;
}

TIMER_INFO* L_TIMER_Start(TIMER_INFO* tiptr, S32 tStart, S32 tRecur, SEMA sSemaphore) {
    if (!setup()) return nullptr;
    if (!tiptr) tiptr = L_TIMER_Allocate();
    if (!tiptr || index_of(tiptr) < 0 || tiptr->OwningTaskID.load() != L_TASK_GetID(0))
        return nullptr;
    if (tiptr->u8TimerState.load() != TIMER_IDLE) disarm(tiptr);
    if (sSemaphore >= 0) tiptr->Semaphore.store(sSemaphore);
    const SEMA s = tiptr->Semaphore.load();
    // No expiry of the previous run may be reported after a restart.
    if (s != 0) L_SEMA_SetPending(s);
    if (tStart <= 0) {
        if (s != 0) L_SEMA_Signal(s);
        if (tRecur <= 0) return tiptr;
        tStart = tRecur;
    }
    tiptr->u8TimerState.store(tRecur > 0 ? TIMER_CYCLING : TIMER_RUNNING);
    itimerspec its;
    L_CLOCK_StoreTimerspec(&its, tStart, tRecur);
    if (timer_settime(tiptr->TimerID, 0, &its, nullptr) != 0) {
        tiptr->u8TimerState.store(TIMER_IDLE);
        return nullptr;
    }
    return tiptr;
}

ERC L_TIMER_Stop(TIMER_INFO* tiptr) {
    if (!tiptr || index_of(tiptr) < 0 || tiptr->OwningTaskID.load() != L_TASK_GetID(0))
        return -lsTIMER_ILLEGAL;
    if (tiptr->u8TimerState.load() == TIMER_IDLE) return -lsTIMER_INACTIVE;
    disarm(tiptr);
    return 0;
}

ERC L_TIMER_Release(TIMER_INFO* tiptr) {
    if (!s_setup_done.load() || !s_available.load()) return -lsTIMER_UNINIT;
    if (!tiptr || index_of(tiptr) < 0 || tiptr->OwningTaskID.load() != L_TASK_GetID(0))
        return -lsTIMER_ILLEGAL;
    kwait::Lock lock(*s_timer_mutex);
    disarm(tiptr);
    tiptr->Semaphore.store(0);
    tiptr->OwningTaskID.store(0);
    return 0;
}

S32 L_TIMER_GetRemaining(TIMER_INFO* tiptr) {
    if (!tiptr || index_of(tiptr) < 0 || tiptr->u8TimerState.load() == TIMER_IDLE) return 0;
    itimerspec its;
    if (timer_gettime(tiptr->TimerID, &its) != 0) return 0;
    return L_CLOCK_ScanTimerspec(&its);
}

TICKS L_TIMER_GetElapsed(TICKS* ptrTicks) {
    const TICKS now = static_cast<TICKS>(L_CLOCK_qwGetTimeInTicks());
    const TICKS elapsed = now - *ptrTicks;
    *ptrTicks = now;
    return elapsed;
}

void L_TIMER_Debug(void) {
    log_me("timer information (%d total %d fired %d queued)", NUM_TIMERS,
           static_cast<int>(timer_fired_count.load()), static_cast<int>(timer_queue_count.load()));
    if (!s_timers) return;
    static const char* const kStates[] = {"idle", "running", "cycling"};
    for (int i = 0; i < NUM_TIMERS; ++i) {
        TIMER_INFO& t = s_timers[i];
        const U8 st = t.u8TimerState.load();
        const TASK owner = t.OwningTaskID.load();
        const SEMA s = t.Semaphore.load();
        log_me("  %02d: %s %squeued owner task #%d (%s) semaphore #%d (%s) fired %d queued %d",
               i + 1, kStates[st < 3 ? st : 0], t.u8TimerSignal.load() ? "" : "not ", owner,
               get_task_name(owner), s, get_semaphore_name(s),
               static_cast<int>(t.timer_fired_count.load()),
               static_cast<int>(t.timer_queue_count.load()));
    }
}

namespace kreset {

void timers() {
    if (!s_setup_done.load() || !s_available.load()) return;
    kwait::Lock lock(*s_timer_mutex);
    for (int i = 0; i < NUM_TIMERS; ++i) {
        TIMER_INFO& t = s_timers[i];
        disarm(&t);
        t.u8TimerSignal.store(0);
        t.OwningTaskID.store(0);
        t.Semaphore.store(0);
        t.timer_fired_count.store(0);
        t.timer_queue_count.store(0);
    }
    timer_fired_count.store(0);
    timer_queue_count.store(0);
}

} // namespace kreset
