// Kernel-internal view of the task records (for the wait core and the
// semaphores).
#pragma once

#include "core/l_wait.h"

namespace ltask {

// 1..69 for a task thread, 0 for any other thread.
int current_task_slot();
void set_blocked_on(int task, kwait::Mutex* m, kwait::Cond* c);
bool terminate_requested(int task);

// The wait point of the calling thread: its task record's mutex and
// condition for a task, a per-thread pair otherwise (so that several
// threads that are not tasks never share one condition).
struct WaitPoint {
    kwait::Mutex mutex{true};
    kwait::Cond cond;
};
WaitPoint& current_wait_point();

} // namespace ltask
