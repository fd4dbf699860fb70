// The kernel reset of the test programs: one test program runs all its
// tests in one process, each starting from the tables a fresh process has.
// The unit never calls it.
#pragma once

#include <string>

// Ends every task (each leaves at its next kernel wait) and waits for their
// threads, then returns tasks, mailboxes (queued mails are disposed of),
// semaphores, queues, resource mutexes, timers, the settings database and
// the command-line switches to their state at process start; the working
// directory is read from KORVID_CWD again on next use. Allocator blocks
// still held stay held. False, with nothing reset, when a task did not end
// within limit_ms; `stuck` then names those tasks.
bool kernel_reset(int limit_ms, std::string& stuck);
