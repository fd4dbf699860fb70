// Event semaphores and queues.
//
// Semaphores are binary: a signal with nobody waiting is remembered once,
// further signals are overruns. Lists of semaphores end with 0. Only one
// thread may wait on a semaphore at a time. Queues are fixed-width FIFO ring
// buffers that signal semaphores on their conditions.
#pragma once

#include "core/runtime/l_errors.h"
#include "core/runtime/lsvc.h"

// Signals; -lsSEMA_OVERRUN when it was signalled already, -lsSEMA_INVALID
// for a number outside 1..280. Never blocks.
ERC L_SEMA_Signal(SEMA sSemaphore);
// Signals every semaphore of the list not yet signalled; 0.
ERC L_SEMA_SignalMultiple(const SEMA* list);
// Clears the signalled state unless a thread waits on it.
ERC L_SEMA_SetPending(SEMA sSemaphore);
ERC L_SEMA_SetPendingMultiple(const SEMA* list);
// The waiting task, else -lsSEMA_DONE (signalled) or -lsSEMA_PENDING.
ERC L_SEMA_GetWaitingTaskID(SEMA sSemaphore);
// Blocks until signalled, then clears it; 0, or -lsSEMA_WAIT_CONFLICT when
// another thread waits on it.
ERC L_SEMA_Wait(SEMA sSemaphore);
// As L_SEMA_Wait with a limit in ticks (ms) or seconds; -lsTIMEOUT.
ERC L_SEMA_WaitTicks(SEMA sSemaphore, S32 sTicks);
ERC L_SEMA_WaitSeconds(SEMA sSemaphore, S32 sSeconds);
// Blocks until any semaphore of the list is signalled; returns the one that
// fired earliest (ties: first in the list) and clears only that one.
// -lsSEMA_WAIT_CONFLICT or -lsSEMA_INVALID on a bad list.
ERC L_SEMA_WaitMultiple(const SEMA* list);
void L_SEMA_Debug(void);

enum QUEUE_CONDITION : S32 { QNE = 0, QNF = 1, QF = 2, QE = 3 };

// Width and depth; with a buffer the queue uses it and starts holding
// QueueCount elements, without one the kernel allocates it (empty queue).
ERC L_QUEUE_Define(QUEUE queue, U32 QueueWidth, U32 QueueDepth, void* QueueBuffer, U32 QueueCount);
ERC L_QUEUE_DefineSema(QUEUE queue, SEMA sema, S32 qcond);
// Elements held (negative code for a bad queue).
S32 L_QUEUE_Inquire(QUEUE queue);
// -lsQUEUE_FULL when full. The Wait forms block for room (with a limit in
// ticks or seconds: -lsQUEUE_FULL when it passed).
ERC L_QUEUE_Put(QUEUE queue, const void* ptrElement);
ERC L_QUEUE_PutWait(QUEUE queue, const void* ptrElement);
ERC L_QUEUE_PutWaitTicks(QUEUE queue, const void* ptrElement, S32 sTicks);
ERC L_QUEUE_PutWaitSeconds(QUEUE queue, const void* ptrElement, S32 sSeconds);
// -lsQUEUE_EMPTY when empty. The Wait forms block for an element.
ERC L_QUEUE_Get(QUEUE queue, void* ptrElement);
ERC L_QUEUE_GetWait(QUEUE queue, void* ptrElement);
ERC L_QUEUE_GetWaitTicks(QUEUE queue, void* ptrElement, S32 sTicks);
ERC L_QUEUE_GetWaitSeconds(QUEUE queue, void* ptrElement, S32 sSeconds);
ERC L_QUEUE_Purge(QUEUE queue);
void L_QUEUE_Debug(void);
