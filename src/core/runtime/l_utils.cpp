// The process shell around the task system: the log writer, the quit and
// log-silence watchdogs, the termination signals, fatal errors and the unit
// reset, the working directory, the clock setter, service threads and small
// text conversions.
#include "core/runtime/l_utils.h"

#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_mem.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_reset_internal.h"
#include "core/runtime/l_utils_internal.h"
#include "core/runtime/log_limit.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_task.h"
#include "core/runtime/l_timer.h"
#include "core/runtime/t_nvram.h"
#include "host/base/host_board.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <semaphore.h>
#include <string>
#include <unistd.h>

BOOLEAN task_disabled[69];
U64 quit_seconds = 0;
S32 debug_seconds = 0;
U64 opt_sleeper = 1000;
S32 opt_fakekey = -1;
BOOLEAN opt_fake_transducer = FALSE;
BOOLEAN opt_nolog = FALSE;
BOOLEAN opt_noadc = FALSE;
BOOLEAN opt_fsync = FALSE;
BOOLEAN opt_nodisclaimer = FALSE;
BOOLEAN opt_notone = FALSE;

const char model_string[] = "K414r";

namespace {

constexpr size_t kLogText = 396;
// Service threads get more than the board's 24 KiB: the sanitizers and
// glibc's stdio need it on the host.
constexpr size_t kServiceStack = 512 * 1024;

std::atomic<FILE*> output_handle{nullptr};
// Milliseconds of the log clock, in 64 bits: a 32-bit count wraps after
// 24.8 days of host uptime.
std::atomic<S64> last_time{0};
std::atomic<TASK> debug_taskno{0};
std::atomic<bool> debug_thread_started{false};
std::once_flag s_first_call;
sem_t s_signal_sem;
std::atomic<int> s_pending_signal{0};
// The working directory, read once; a kernel reset of the tests reads it
// again, and earlier texts stay valid for callers that kept the pointer.
std::mutex s_cwd_lock;
std::deque<std::string> s_cwd;

S64 monotonic_ms() {
    timespec ts;
    CLOCK_internalGetTimespec(&ts);
    return log_clock_ms(ts);
}

void write_line(const char* text) {
    FILE* out = output_handle.load();
    const S64 now = monotonic_ms();
    const S64 diff = now - last_time.load();
    const TASK task = L_TASK_GetID(0);
    char line[kLogText + 128];
    log_format_line(line, sizeof line, diff, now, task, text);
    // One stream call per line, so lines of different threads do not mix.
    fputs(line, out);
    last_time.store(now);
    fflush(out);
    if (opt_fsync) fsync(1);
}

void debug_doit() {
    output_handle.store(stderr);
    debug_taskno.store(L_TASK_GetID(0));
    L_TASK_Debug();
    L_TIMER_Debug();
    L_SEMA_Debug();
    L_QUEUE_Debug();
    L_MUTEX_Debug();
    L_MBOX_Debug();
    L_MEM_Debug();
}

// A detached thread on the service stack size; false when it could not start.
bool start_detached(void* (*routine)(void*), const char* name) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kServiceStack);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t t;
    const bool ok = pthread_create(&t, &attr, routine, nullptr) == 0;
    pthread_attr_destroy(&attr);
    if (ok) pthread_setname_np(t, name);
    return ok;
}

// The signal handler only wakes this thread: the dump, the save and the
// exit line take locks and format text, which a handler must not do. The
// settings changed since the last periodic save are written first: on a PC
// these signals are how a person stops the unit.
void* signal_thread(void*) {
    for (;;) {
        if (sem_wait(&s_signal_sem) != 0) continue;
        const int sig = s_pending_signal.load();
        if (sig == SIGINT) debug_doit();
        nvram_save_before_exit();
        lm_exit(__FILE_NAME__, __LINE__, 2);
    }
    return nullptr;
}

void sigterm_handler(int sig) {
    // A second signal while the first is handled (a save that hangs) ends
    // the process at once.
    if (s_pending_signal.exchange(sig) != 0) _exit(2);
    sem_post(&s_signal_sem);
}

void* debug_thread(void*) {
    sched_param sp{};
    sp.sched_priority = 98;
    if (host_sched_realtime_wanted()) pthread_setschedparam(pthread_self(), SCHED_FIFO, &sp);
    int counter = 0;
    for (;;) {
        const S64 remembered = last_time.load();
        timespec req{debug_seconds, 0};
        timespec rem{};
        while (nanosleep(&req, &rem) != 0 && errno == EINTR) {
            fprintf(stderr, "%d: after sleep %d remaining (last=%lld prev=%lld)\n", counter++,
                    static_cast<int>(rem.tv_sec), static_cast<long long>(last_time.load()),
                    static_cast<long long>(remembered));
            req = rem;
        }
        fprintf(stderr, "%d: after sleep %d remaining (last=%lld prev=%lld)\n", counter++, 0,
                static_cast<long long>(last_time.load()), static_cast<long long>(remembered));
        if (last_time.load() != remembered) continue;
        debug_doit();
        lm_exit(__FILE_NAME__, __LINE__, 3);
    }
    return nullptr;
}

void first_call() {
    std::call_once(s_first_call, [] {
        sem_init(&s_signal_sem, 0, 0);
        struct sigaction sa;
        memset(&sa, 0, sizeof sa);
        sa.sa_handler = sigterm_handler;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGTERM, &sa, nullptr);
        sigaction(SIGINT, &sa, nullptr);
        output_handle.store(stdout);
        start_detached(signal_thread, "signals");
    });
}

void quit_check() {
    if (output_handle.load() == stderr) return;
    if (log_quit_due(last_time.load())) {
        debug_doit();
        if (!opt_nolog) write_line("quit seconds expired");
        lm_exit(__FILE_NAME__, __LINE__, 4);
    }
}

struct SimpleThread {
    void* (*routine)(void*);
    void* arg;
    char name[16];
};

void* simple_trampoline(void* p) {
    SimpleThread st = *static_cast<SimpleThread*>(p);
    delete static_cast<SimpleThread*>(p);
    pthread_detach(pthread_self());
    pthread_setname_np(pthread_self(), st.name);
    return st.routine(st.arg);
}

} // namespace

S64 log_clock_ms(const timespec& t) {
    return static_cast<S64>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

int log_format_line(char* out, size_t size, S64 diff_ms, S64 now_ms, TASK task, const char* text) {
    // The line end is the log's own: one a message brings with it would
    // leave a blank line after it.
    size_t n = strlen(text);
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r'))
        --n;
    return snprintf(out, size, "%5lld.%03lld %5lld.%03lld %2d %s %.*s\r\n",
                    static_cast<long long>(diff_ms / 1000), static_cast<long long>(diff_ms % 1000),
                    static_cast<long long>(now_ms / 1000), static_cast<long long>(now_ms % 1000),
                    task, get_task_name(task), static_cast<int>(n), text);
}

bool log_quit_due(S64 now_ms) {
    return quit_seconds != 0 && now_ms >= 0 && static_cast<U64>(now_ms) >= quit_seconds;
}

void log_me(const char* format, ...) {
    const TASK me = L_TASK_GetID(0);
    const TASK dumper = debug_taskno.load();
    if (dumper != 0 && dumper != me) {
        // Keep a running dump from being interleaved.
        static thread_local bool slept = false;
        if (!slept) {
            slept = true;
            sleep(60);
        }
    }
    first_call();
    if (!opt_nolog) {
        char text[kLogText];
        va_list ap;
        va_start(ap, format);
        // Longer texts are cut at the buffer.
        vsnprintf(text, sizeof text, format, ap);
        va_end(ap);
        write_line(text);
    } else {
        last_time.store(monotonic_ms());
    }
    quit_check();
    if (debug_seconds != 0 && !debug_thread_started.exchange(true))
        start_detached(debug_thread, "debug");
}

namespace {
std::mutex s_limit_lock;
// Sources holding back lines, so that their count is said when a flood
// stops and no later line of theirs would say it. Sources are statics, so
// the pointers stay valid; the list is short because sources are few.
LOG_LIMIT* s_limit_pending[64];
size_t s_limit_pending_count = 0;
std::once_flag s_limit_thread_once;

// No line held back for a first period's length: the flood is over.
bool limit_quiet(const LOG_LIMIT* src, S64 now) {
    return now - src->s64LastHeldMs >= LOG_LIMIT_PERIOD_MS;
}

// The period is over: its full length has passed, or a longer one's flood
// has stopped.
bool limit_period_over(const LOG_LIMIT* src, S64 now) {
    return now - src->s64PeriodStartMs >= (LOG_LIMIT_PERIOD_MS << src->u32Backoff) ||
           (src->u32Backoff > 0 && limit_quiet(src, now));
}

// A period ends: one whose flood goes on makes the next one longer; one
// that held nothing back, or whose flood stopped, brings the source back to
// the first.
void limit_next_period(LOG_LIMIT* src, S64 now) {
    if (src->u32Dropped == 0 || limit_quiet(src, now))
        src->u32Backoff = 0;
    else if (src->u32Backoff < LOG_LIMIT_MAX_BACKOFF)
        ++src->u32Backoff;
    src->s64PeriodStartMs = now;
    src->u32Lines = 0;
    src->u32Dropped = 0;
}

void limit_remember(LOG_LIMIT* src) {
    for (size_t i = 0; i < s_limit_pending_count; ++i)
        if (s_limit_pending[i] == src) return;
    if (s_limit_pending_count < std::size(s_limit_pending))
        s_limit_pending[s_limit_pending_count++] = src;
}

void* limit_thread(void*) {
    for (;;) {
        sleep(1);
        log_limited_flush();
    }
    return nullptr;
}
} // namespace

BOOLEAN log_limited_allow(LOG_LIMIT* src) {
    U32 dropped = 0;
    bool write = false;
    {
        std::lock_guard<std::mutex> guard(s_limit_lock);
        const S64 now = monotonic_ms();
        if (limit_period_over(src, now)) {
            dropped = src->u32Dropped;
            limit_next_period(src, now);
        }
        write = src->u32Lines < LOG_LIMIT_LINES;
        if (write) {
            ++src->u32Lines;
        } else {
            ++src->u32Dropped;
            src->s64LastHeldMs = now;
            limit_remember(src);
        }
    }
    if (dropped != 0) log_me("%s: %u similar lines not logged", src->pcName, dropped);
    if (!write) {
        std::call_once(s_limit_thread_once, [] { start_detached(limit_thread, "loglimit"); });
        log_quit_check();
    }
    return write ? TRUE : FALSE;
}

void log_limited(LOG_LIMIT* src, const char* format, ...) {
    if (!log_limited_allow(src)) return;
    char text[kLogText];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    log_me("%s", text);
}

void log_limited_flush(void) {
    struct Count {
        const char* name;
        U32 dropped;
    } counts[std::size(s_limit_pending)];
    size_t n = 0;
    {
        std::lock_guard<std::mutex> guard(s_limit_lock);
        const S64 now = monotonic_ms();
        size_t kept = 0;
        for (size_t i = 0; i < s_limit_pending_count; ++i) {
            LOG_LIMIT* src = s_limit_pending[i];
            if (src->u32Dropped == 0) continue;
            if (!limit_period_over(src, now)) {
                s_limit_pending[kept++] = src;
                continue;
            }
            // The period is over and no line came to say the count.
            counts[n++] = {src->pcName, src->u32Dropped};
            limit_next_period(src, now);
        }
        s_limit_pending_count = kept;
    }
    for (size_t i = 0; i < n; ++i)
        log_me("%s: %u similar lines not logged", counts[i].name, counts[i].dropped);
}

void log_quit_check(void) {
    first_call();
    if (quit_seconds == 0) return;
    if (log_quit_due(monotonic_ms())) {
        last_time.store(monotonic_ms());
        quit_check();
    }
}

void lm_exit(const char* file, int line, int status) {
    first_call();
    char text[kLogText];
    const char* base = file ? strrchr(file, '/') : nullptr;
    snprintf(text, sizeof text, "exit from file %s line #%d status %d",
             base ? base + 1 : (file ? file : ""), line, status);
    if (!opt_nolog) write_line(text);
    fflush(nullptr);
    // No static destructors: other threads are still running.
    _exit(status);
}

void bail_out(const char* format, ...) {
    first_call();
    char text[kLogText];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    write_line(text);
    opt_nolog = FALSE;
    lm_exit(__FILE_NAME__, __LINE__, 1);
}

void ERROR_error(const char* pFilename, U32 u32LineNumber, const char* pDescription) {
    const time_t now = time(nullptr);
    const std::string path = std::string(L_UTILS_cpGetPathnamePtr()) + "/FATAL.LOG";
    char line[512];
    // The file's name only: where the build machine kept the sources says
    // nothing to whoever reads the unit's log.
    const char* file = pFilename ? pFilename : "";
    if (const char* slash = strrchr(file, '/')) file = slash + 1;
    snprintf(line, sizeof line, "error: %s in %s at %d%c", pDescription ? pDescription : "", file,
             static_cast<int>(u32LineNumber), '\n');
    int fd = open(path.c_str(), O_RDWR | O_APPEND);
    if (fd < 0) fd = open(path.c_str(), O_RDWR | O_CREAT | O_APPEND, 0644);
    if (fd >= 0) {
        char tbuf[64];
        ctime_r(&now, tbuf);
        ssize_t w = write(fd, tbuf, strlen(tbuf));
        w = write(fd, line, strlen(line));
        (void)w;
        close(fd);
    } else {
        const int err = errno;
        log_me(" Error opening %s, Result = %d, error %d, %s", path.c_str(), fd, err,
               strerror(err));
    }
    log_me("%s", line);
}

void DD_POWER_vSetupPins(void) {}
void DD_POWER_vShutdown(void) {
    // The power goes, the process ends as at a reset: the marker tells the
    // start script not to start the unit again.
    if (!host_root().empty()) {
        const std::string dir = host_map_path("/host");
        host_make_dirs(dir);
        const int fd = open((dir + "/powered-off").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) close(fd);
    }
    lm_exit(__FILE_NAME__, __LINE__, 10);
}
void H_SHUTDOWN_vShutdown(void) {
    DD_POWER_vShutdown();
}
void U_RESET_vReset(BOOLEAN, BOOLEAN) {
    lm_exit(__FILE_NAME__, __LINE__, 10);
}

void __rt_raise(int, int) {
    ERROR_error(__FILE_NAME__, __LINE__, "rt_raise");
    U_RESET_vReset(FALSE, FALSE);
}

const char* L_UTILS_cpGetPathnamePtr(void) {
    std::lock_guard<std::mutex> lock(s_cwd_lock);
    if (s_cwd.empty() || s_cwd.back().empty()) {
        const char* env = getenv("KORVID_CWD");
        std::string dir = (env && *env) ? std::string(env) : host_map_path("/usr/korvid");
        if (!host_root().empty() || (env && *env)) host_make_dirs(dir);
        s_cwd.push_back(dir);
    }
    return s_cwd.back().c_str();
}

void L_UTILS_vSetSysDate(U32 u32DateTime) {
    static std::atomic<U32> last_set{0};
    const S64 diff = static_cast<S64>(u32DateTime) - static_cast<S64>(last_set.load());
    if ((diff < 0 ? -diff : diff) < 3600) return;
    last_set.store(u32DateTime);
    const time_t t = static_cast<time_t>(u32DateTime);
    tm utc;
    gmtime_r(&t, &utc);
    char cmd[96];
    snprintf(cmd, sizeof cmd, "date -u -s %4d.%02d.%02d-%02d:%02d:%02d > /dev/null",
             utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    host_run_command(cmd);
}

pthread_t L_UTILS_threadCreateSimpleThread(const char* pThreadName, void* (*start_routine)(void*),
                                           void* arg) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    int rc = pthread_attr_setstacksize(&attr, kServiceStack);
    if (rc != 0) {
        log_me("pthread_attr_setstack result = %d, %d, %s", rc, errno, strerror(rc));
        pthread_attr_destroy(&attr);
        return 0;
    }
    auto* st = new SimpleThread{start_routine, arg, {}};
    snprintf(st->name, sizeof st->name, "%.15s", pThreadName ? pThreadName : "");
    pthread_t thread = 0;
    rc = pthread_create(&thread, &attr, simple_trampoline, st);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        log_me("pthread_create result = %d, %d, %s", rc, errno, strerror(rc));
        delete st;
        return 0;
    }
    log_me("pthread_create (%s): %lu", pThreadName ? pThreadName : "",
           static_cast<unsigned long>(thread));
    return thread;
}

void show_linux_priority(const char* name) {
    static std::once_flag once;
    std::call_once(once, [] {
        log_me("sched priorities min %d max %d", sched_get_priority_min(SCHED_FIFO),
               sched_get_priority_max(SCHED_FIFO));
    });
    int policy;
    sched_param sp;
    if (pthread_getschedparam(pthread_self(), &policy, &sp) == 0)
        log_me("%s: priority %d policy %s", name ? name : "", sp.sched_priority,
               policy == SCHED_FIFO ? "SCHED_FIFO" : "SCHED_OTHER");
    else
        log_me("%s: priority unknown", name ? name : "");
}

char* itoa(int value, char* optr, int radix) {
    static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    char* p = optr;
    if (radix < 2 || radix > 36) {
        *p = 0;
        return optr;
    }
    // Work on the magnitude as unsigned: negating INT_MIN is undefined.
    unsigned int mag = static_cast<unsigned int>(value);
    if (value < 0) {
        *p++ = '-';
        mag = 0u - mag;
    }
    char tmp[40];
    int n = 0;
    do {
        tmp[n++] = kDigits[mag % static_cast<unsigned>(radix)];
        mag /= static_cast<unsigned>(radix);
    } while (mag != 0);
    while (n > 0)
        *p++ = tmp[--n];
    *p = 0;
    return optr;
}

U32 atoh(const char* cptr) {
    U32 v = 0;
    for (; cptr && *cptr; ++cptr) {
        const char c = *cptr;
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else
            break;
        v = (v << 4) | static_cast<U32>(d);
    }
    return v;
}

const char* get_task_name(int n) {
    return (n >= 0 && n <= MAINTHREAD) ? str_tasks[n] : "INVALID";
}
const char* get_mailbox_name(int n) {
    return (n >= 0 && n <= NUM_MAILBOXES) ? str_mailboxes[n] : "INVALID";
}
const char* get_semaphore_name(int n) {
    if (n == -1) return "RC_TIMEOUT";
    return (n >= 0 && n <= NUM_SEMAPHORES) ? str_semaphores[n] : "INVALID";
}
const char* get_queue_name(int n) {
    return (n >= 0 && n <= NUM_QUEUES) ? str_queues[n] : "INVALID";
}
const char* get_mutex_name(int n) {
    return (n >= 0 && n <= NUM_MUTEXES) ? str_mutexes[n] : "INVALID";
}
const char* get_memory_name(int n) {
    return n == 0 ? "" : "INVALID";
}

namespace kreset {

void utils() {
    std::fill(std::begin(task_disabled), std::end(task_disabled), FALSE);
    quit_seconds = 0;
    debug_seconds = 0;
    opt_sleeper = 1000;
    opt_fakekey = -1;
    opt_fake_transducer = FALSE;
    opt_nolog = FALSE;
    opt_noadc = FALSE;
    opt_fsync = FALSE;
    opt_nodisclaimer = FALSE;
    opt_notone = FALSE;
    std::lock_guard<std::mutex> lock(s_cwd_lock);
    // A fresh empty entry: the next use reads the environment again.
    s_cwd.emplace_back();
}

} // namespace kreset
