// Running test code as a kernel task, so that it has a task number, owns
// resource mutexes and timers, and ends at its kernel waits when terminated.
#pragma once

#include "core/runtime/l_task.h"

#include <functional>

namespace support {

// Runs `body` as task `task` (its entry is replaced for the test); returns
// once the task runs. A disabled task is not started.
void run_as_task(TASK task, std::function<void()> body);
// Waits until the body given to run_as_task returned (or the task was
// terminated); false when the limit passed first.
bool wait_task_done(TASK task, int limit_ms = 30000);
// Starts a task with its real entry unless this helper started it already
// since the program began or the kernel was last reset.
void start_task_once(TASK task, TASK_ENTRY_FP entry);
// Forgets the bodies and the starts above; called by the kernel reset.
void forget_tasks();

} // namespace support
