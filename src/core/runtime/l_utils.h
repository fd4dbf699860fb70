// Process shell: logging, fatal errors, unit reset, working directory,
// service threads and small text conversions.
#pragma once

#include "core/runtime/types.h"

#include <pthread.h>

// Process-wide switches, written by main() before any task starts and read
// afterwards without locking.
extern BOOLEAN task_disabled[69]; // index = task number - 1
extern U64 quit_seconds;          // milliseconds of the monotonic clock; 0 = off
extern S32 debug_seconds;         // watchdog period in seconds; 0 = off
extern U64 opt_sleeper;           // microseconds before each simulated sonar return
extern S32 opt_fakekey;           // key toggled periodically, -1 = off
extern BOOLEAN opt_fake_transducer;
extern BOOLEAN opt_nolog;
extern BOOLEAN opt_noadc;
extern BOOLEAN opt_fsync;
extern BOOLEAN opt_nodisclaimer;
extern BOOLEAN opt_notone;

extern const char model_string[];

// Writes one log line "%5d.%03d %5d.%03d %2d %s %s\r\n" to standard output.
// Callable from any thread; never blocks except during a debug dump.
void log_me(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Logs the exit line and ends the process with `status`.
[[noreturn]] void lm_exit(const char* file, int line, int status);
// Logs the text (even with no_log) and ends the process with status 1.
[[noreturn]] void bail_out(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Appends a record to "FATAL.LOG" in the working directory and logs it.
// Returns; every caller follows it with U_RESET_vReset.
void ERROR_error(const char* pFilename, U32 u32LineNumber, const char* pDescription);
// Ends the process with exit status 10. The flags have no effect.
[[noreturn]] void U_RESET_vReset(BOOLEAN bUpload, BOOLEAN bBootROM);
[[noreturn]] void H_SHUTDOWN_vShutdown(void);
[[noreturn]] void DD_POWER_vShutdown(void);
void DD_POWER_vSetupPins(void);
[[noreturn]] void __rt_raise(int signal, int type);

// The working directory: KORVID_CWD as given, or "/usr/korvid" under the host
// root. Cached on first use.
const char* L_UTILS_cpGetPathnamePtr(void);
// Sets the system clock (seconds since 1970, UTC) unless within an hour of
// the last time set. On the host the command is recorded, not run.
void L_UTILS_vSetSysDate(U32 u32DateTime);
// Creates a detached service thread on a 24 KiB stack; 0 on failure.
pthread_t L_UTILS_threadCreateSimpleThread(const char* pThreadName, void* (*start_routine)(void*),
                                           void* arg);
void show_linux_priority(const char* name);

char* itoa(int value, char* optr, int radix);
U32 atoh(const char* cptr);

const char* get_task_name(int n);
const char* get_mailbox_name(int n);
const char* get_semaphore_name(int n);
const char* get_queue_name(int n);
const char* get_mutex_name(int n);
const char* get_memory_name(int n);

// The program entry after the command line (runs the unit; never returns).
void Main(void);

// The quit check of log_me run without writing a line: lets a unit that
// logs nothing still end at its quit_sec time.
void log_quit_check(void);
