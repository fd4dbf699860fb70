// Kernel-internal view of the task records (for the wait core and the
// semaphores).
#pragma once

#include "core/runtime/l_wait.h"
#include "core/runtime/lsvc.h"

#include <string>

namespace ltask {

// 1..69 in a task's own thread, 0 in any other (set by the task's
// kick-off).
extern thread_local constinit int tl_task;
// 1..69 for a task thread, 0 for any other thread.
int current_task_slot();
// L_TASK_GetID(0) without the call, for the kernel's own hot paths.
inline TASK current_task_id() {
    return tl_task != 0 ? tl_task : MAINTHREAD;
}
void set_blocked_on(int task, kwait::Mutex* m, kwait::Cond* c);
bool terminate_requested(int task);

// The wait point of the calling thread: its task record's mutex and
// condition for a task, a per-thread pair otherwise (so that several
// threads that are not tasks never share one condition). Either stays valid
// after its thread has ended.
struct WaitPoint {
    kwait::Mutex mutex{true};
    kwait::Cond cond;
};
WaitPoint& current_wait_point();

// For the kernel reset of the test programs: terminates every task that has
// a thread and waits up to limit_ms until each thread is gone; false (with
// the names of those still running in `stuck`) when some did not end.
bool end_all_tasks(int limit_ms, std::string& stuck);
// Every record as at process start: the table's entry and priority, no
// thread, no accounting. Call with no task thread left.
void reset_records();

} // namespace ltask
