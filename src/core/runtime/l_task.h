// Tasks: the numbered threads of the unit.
//
// Every call that takes a task number accepts 0 for the calling task; a
// number outside 1..70 gives -lsTASK_INVALID. Any thread may call any of
// these.
#pragma once

#include "core/runtime/l_errors.h"
#include "core/runtime/lsvc.h"

#include <pthread.h>
#include <ctime>

// The task whose record holds thread `thread` (0: the caller); 70 for any
// thread that is not a task.
TASK L_TASK_GetID(pthread_t thread);
// Starts the task on a new thread and returns once that thread runs with its
// priority set. 0 also when the task is disabled (it is not started);
// -lsTASK_MEMORY, -lsTASK_PARAMS (no entry, attributes refused) or
// -lsTASK_START (thread not created) otherwise.
ERC L_TASK_Start(TASK task);
// Ends the task. Returns 0 for another task (it ends at its next kernel
// wait); does not return when the caller ends itself.
ERC L_TASK_Terminate(TASK task);
// Table-style priority: 100 minus the stored real-time priority.
PRIORITY L_TASK_GetPriority(TASK task);
// With a priority other than 0 derives the real-time priority anew, then
// applies the stored one to the task's thread (if it has one).
ERC L_TASK_SetPriority(TASK task, PRIORITY priority);
ERC L_TASK_LockMutex(TASK task);
ERC L_TASK_UnlockMutex(TASK task);
ERC L_TASK_SignalConditional(TASK task);
// Waits on the task's condition; the caller holds the task's mutex.
ERC L_TASK_WaitConditional(TASK task);
// As above with an absolute CLOCK_MONOTONIC deadline; -1 when it passed.
ERC L_TASK_WaitConditionalTimed(TASK task, const struct timespec* deadline);
// Activity accounting of the calling task around a blocking wait.
void L_TASK_Deactivate(void);
void L_TASK_Activate(void);
void L_TASK_Debug(void);

// The entry of a task. The task table's entries are bound when the program
// is linked; tests bind their own.
void L_TASK_vSetStartFunction(TASK task, TASK_ENTRY_FP entry);
// True while the task has a running thread.
BOOLEAN L_TASK_bIsRunning(TASK task);
// Real-time priority a table priority maps to (0 = normal scheduling).
int L_TASK_nLinuxPriority(PRIORITY tablePriority);
