// Queues: fixed-width FIFO ring buffers between threads that signal
// semaphores when they become not empty, not full, full or empty.
#include "core/runtime/l_sema.h"
#include "core/runtime/l_queue_bulk.h"

#include "core/runtime/l_reset_internal.h"
#include "core/runtime/l_task.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/l_wait.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

struct QUEUE_INFO {
    QUEUE_PARAM QueueParam{};
    U8* ptrQueueBase = nullptr;
    U8* ptrQueueEnd = nullptr;
    U8* ptrQueuePut = nullptr;
    U8* ptrQueueGet = nullptr;
    U32 QueueCount = 0;
    U8* ptrQueueCreated = nullptr;
    size_t sizQueueCreated = 0;
    SEMA QueueSemas[4] = {0, 0, 0, 0};
    bool defined = false;
    kwait::Mutex QueueMutex{true};
    kwait::Cond QueueCond;
};

std::array<QUEUE_INFO, NUM_QUEUES + 1>* s_queues;
std::once_flag s_once;

QUEUE_INFO* rec(QUEUE q) {
    std::call_once(s_once, [] { s_queues = new std::array<QUEUE_INFO, NUM_QUEUES + 1>(); });
    if (q < 1 || q > NUM_QUEUES) return nullptr;
    return &(*s_queues)[q];
}

ERC define(QUEUE_INFO& q, U32 width, U32 depth, void* buffer, U32 count) {
    // A queue without room for one element is refused like one whose buffer
    // cannot be had (the ring arithmetic divides by the depth).
    if (width == 0 || depth == 0) {
        q.defined = false;
        return -lsQUEUE_NO_MEMORY;
    }
    q.QueueParam = {width, depth};
    if (buffer) {
        free(q.ptrQueueCreated);
        q.ptrQueueCreated = nullptr;
        q.sizQueueCreated = 0;
        q.ptrQueueBase = static_cast<U8*>(buffer);
    } else {
        // Check for multiplication overflow before sizing the buffer.
        if (static_cast<U64>(width) * depth > 64u * 1024 * 1024) {
            q.defined = false;
            return -lsQUEUE_NO_MEMORY;
        }
        size_t size = static_cast<size_t>(width) * depth;
        U8* p = static_cast<U8*>(realloc(q.ptrQueueCreated, size));
        if (!p) {
            q.defined = false;
            return -lsQUEUE_NO_MEMORY;
        }
        q.ptrQueueCreated = p;
        q.sizQueueCreated = size;
        q.ptrQueueBase = p;
        count = 0;
    }
    if (count > depth) count = depth;
    q.ptrQueueEnd = q.ptrQueueBase + static_cast<size_t>(width) * depth;
    q.ptrQueueGet = q.ptrQueueBase;
    q.QueueCount = count;
    q.ptrQueuePut = q.ptrQueueBase + static_cast<size_t>(width) * (count % depth);
    q.defined = true;
    return 0;
}

// Queues are defined from the table on their first put or get.
bool ensure(QUEUE queue, QUEUE_INFO& q) {
    if (q.defined) return true;
    const QUEUE_PARAM& p = QueueParams[queue - 1];
    return define(q, p.QParamWidth, p.QParamDepth, nullptr, 0) == 0;
}

void signal_cond(QUEUE_INFO& q, QUEUE_CONDITION c) {
    if (q.QueueSemas[c] != 0) L_SEMA_Signal(q.QueueSemas[c]);
}

ERC put_locked(QUEUE_INFO& q, const void* element) {
    const U32 width = q.QueueParam.QParamWidth;
    if (q.QueueCount >= q.QueueParam.QParamDepth) return -lsQUEUE_FULL;
    memcpy(q.ptrQueuePut, element, width);
    q.ptrQueuePut += width;
    if (q.ptrQueuePut >= q.ptrQueueEnd) q.ptrQueuePut = q.ptrQueueBase;
    ++q.QueueCount;
    signal_cond(q, QNE);
    if (q.QueueCount == q.QueueParam.QParamDepth) signal_cond(q, QF);
    q.QueueCond.broadcast();
    return 0;
}

ERC get_locked(QUEUE_INFO& q, void* element) {
    const U32 width = q.QueueParam.QParamWidth;
    if (q.QueueCount == 0) return -lsQUEUE_EMPTY;
    const bool was_full = q.QueueCount == q.QueueParam.QParamDepth;
    memcpy(element, q.ptrQueueGet, width);
    q.ptrQueueGet += width;
    if (q.ptrQueueGet >= q.ptrQueueEnd) q.ptrQueueGet = q.ptrQueueBase;
    --q.QueueCount;
    if (was_full) signal_cond(q, QNF);
    if (q.QueueCount == 0) signal_cond(q, QE);
    q.QueueCond.broadcast();
    return 0;
}

// Walks n elements of the ring from `at`, across its end, in at most two
// runs: copy(place in the ring, offset into the caller's array, bytes).
// Returns the place after the last one.
template <typename Copy> U8* ring_runs(QUEUE_INFO& q, U8* at, U32 n, Copy copy) {
    const size_t bytes = static_cast<size_t>(q.QueueParam.QParamWidth) * n;
    for (size_t done = 0; done < bytes;) {
        const size_t run = std::min(bytes - done, static_cast<size_t>(q.ptrQueueEnd - at));
        copy(at, done, run);
        done += run;
        at += run;
        if (at >= q.ptrQueueEnd) at = q.ptrQueueBase;
    }
    return at;
}

// ms < 0: no limit.
template <typename Op> ERC waiting(QUEUE queue, S64 ms, ERC fail, Op op) {
    QUEUE_INFO* q = rec(queue);
    if (!q) return -lsQUEUE_INVALID;
    kwait::Lock lock(q->QueueMutex);
    if (!ensure(queue, *q)) return -lsQUEUE_NO_MEMORY;
    ERC rc = fail;
    kwait::block_until(q->QueueMutex, q->QueueCond, ms, [&] { return (rc = op(*q)) != fail; });
    return rc;
}

} // namespace

ERC L_QUEUE_Define(QUEUE queue, U32 QueueWidth, U32 QueueDepth, void* QueueBuffer, U32 QueueCount) {
    QUEUE_INFO* q = rec(queue);
    if (!q) return -lsQUEUE_INVALID;
    kwait::Lock lock(q->QueueMutex);
    return define(*q, QueueWidth, QueueDepth, QueueBuffer, QueueCount);
}

ERC L_QUEUE_DefineSema(QUEUE queue, SEMA sema, S32 qcond) {
    QUEUE_INFO* q = rec(queue);
    if (!q) return -lsQUEUE_INVALID;
    if (qcond < 0 || qcond > QE) return -lsQCOND_INVALID;
    if (sema < 0 || sema > NUM_SEMAPHORES) return -lsSEMA_INVALID;
    kwait::Lock lock(q->QueueMutex);
    q->QueueSemas[qcond] = sema;
    return 0;
}

S32 L_QUEUE_Inquire(QUEUE queue) {
    QUEUE_INFO* q = rec(queue);
    if (!q) return -lsQUEUE_INVALID;
    kwait::Lock lock(q->QueueMutex);
    return static_cast<S32>(q->QueueCount);
}

ERC L_QUEUE_Put(QUEUE queue, const void* ptrElement) {
    return L_QUEUE_PutWaitTicks(queue, ptrElement, 0);
}
ERC L_QUEUE_PutWait(QUEUE queue, const void* ptrElement) {
    return waiting(queue, -1, -lsQUEUE_FULL,
                   [&](QUEUE_INFO& q) { return put_locked(q, ptrElement); });
}
ERC L_QUEUE_PutWaitTicks(QUEUE queue, const void* ptrElement, S32 sTicks) {
    if (sTicks <= 0) {
        QUEUE_INFO* q = rec(queue);
        if (!q) return -lsQUEUE_INVALID;
        kwait::Lock lock(q->QueueMutex);
        if (!ensure(queue, *q)) return -lsQUEUE_NO_MEMORY;
        return put_locked(*q, ptrElement);
    }
    return waiting(queue, sTicks, -lsQUEUE_FULL,
                   [&](QUEUE_INFO& q) { return put_locked(q, ptrElement); });
}
ERC L_QUEUE_PutWaitSeconds(QUEUE queue, const void* ptrElement, S32 sSeconds) {
    return L_QUEUE_PutWaitTicks(queue, ptrElement, sSeconds * 1000);
}

ERC L_QUEUE_Get(QUEUE queue, void* ptrElement) {
    return L_QUEUE_GetWaitTicks(queue, ptrElement, 0);
}
ERC L_QUEUE_GetWait(QUEUE queue, void* ptrElement) {
    return waiting(queue, -1, -lsQUEUE_EMPTY,
                   [&](QUEUE_INFO& q) { return get_locked(q, ptrElement); });
}
ERC L_QUEUE_GetWaitTicks(QUEUE queue, void* ptrElement, S32 sTicks) {
    if (sTicks <= 0) {
        QUEUE_INFO* q = rec(queue);
        if (!q) return -lsQUEUE_INVALID;
        kwait::Lock lock(q->QueueMutex);
        if (!ensure(queue, *q)) return -lsQUEUE_NO_MEMORY;
        return get_locked(*q, ptrElement);
    }
    return waiting(queue, sTicks, -lsQUEUE_EMPTY,
                   [&](QUEUE_INFO& q) { return get_locked(q, ptrElement); });
}
ERC L_QUEUE_GetWaitSeconds(QUEUE queue, void* ptrElement, S32 sSeconds) {
    return L_QUEUE_GetWaitTicks(queue, ptrElement, sSeconds * 1000);
}

U32 queue_put_many(QUEUE queue, const void* pElements, U32 nCount) {
    QUEUE_INFO* q = rec(queue);
    if (!q || nCount == 0 || !pElements) return 0;
    kwait::Lock lock(q->QueueMutex);
    if (!ensure(queue, *q)) return 0;
    const U32 n = std::min(nCount, q->QueueParam.QParamDepth - q->QueueCount);
    if (n == 0) return 0;
    const U8* from = static_cast<const U8*>(pElements);
    q->ptrQueuePut = ring_runs(*q, q->ptrQueuePut, n, [&](U8* ring, size_t at, size_t bytes) {
        memcpy(ring, from + at, bytes);
    });
    q->QueueCount += n;
    signal_cond(*q, QNE);
    if (q->QueueCount == q->QueueParam.QParamDepth) signal_cond(*q, QF);
    q->QueueCond.broadcast();
    return n;
}

U32 queue_get_many(QUEUE queue, void* pElements, U32 nMax) {
    QUEUE_INFO* q = rec(queue);
    if (!q || nMax == 0 || !pElements) return 0;
    kwait::Lock lock(q->QueueMutex);
    if (!ensure(queue, *q)) return 0;
    const U32 n = std::min(nMax, q->QueueCount);
    if (n == 0) return 0;
    const bool was_full = q->QueueCount == q->QueueParam.QParamDepth;
    U8* to = static_cast<U8*>(pElements);
    q->ptrQueueGet = ring_runs(*q, q->ptrQueueGet, n, [&](U8* ring, size_t at, size_t bytes) {
        memcpy(to + at, ring, bytes);
    });
    q->QueueCount -= n;
    if (was_full) signal_cond(*q, QNF);
    if (q->QueueCount == 0) signal_cond(*q, QE);
    q->QueueCond.broadcast();
    return n;
}

ERC L_QUEUE_Purge(QUEUE queue) {
    QUEUE_INFO* q = rec(queue);
    if (!q) return -lsQUEUE_INVALID;
    kwait::Lock lock(q->QueueMutex);
    if (!q->defined || q->QueueCount == 0) return 0;
    const bool was_full = q->QueueCount == q->QueueParam.QParamDepth;
    q->ptrQueueGet = q->ptrQueuePut;
    q->QueueCount = 0;
    if (was_full) signal_cond(*q, QNF);
    signal_cond(*q, QE);
    q->QueueCond.broadcast();
    return 0;
}

void L_QUEUE_Debug(void) {
    log_me("queue information (%d total)", NUM_QUEUES);
    for (QUEUE n = 1; n <= NUM_QUEUES; ++n) {
        QUEUE_INFO* q = rec(n);
        log_me("  %02d %s: width %d depth %d count %d QNE %d QNF %d QF %d QE %d mutex.lock %d", n,
               str_queues[n], static_cast<int>(q->QueueParam.QParamWidth),
               static_cast<int>(q->QueueParam.QParamDepth), static_cast<int>(q->QueueCount),
               q->QueueSemas[QNE], q->QueueSemas[QNF], q->QueueSemas[QF], q->QueueSemas[QE],
               q->QueueMutex.lock_state());
    }
}

namespace kreset {

void queues() {
    for (QUEUE n = 1; n <= NUM_QUEUES; ++n) {
        QUEUE_INFO* q = rec(n);
        kwait::Lock lock(q->QueueMutex);
        free(q->ptrQueueCreated);
        q->QueueParam = {};
        q->ptrQueueBase = q->ptrQueueEnd = q->ptrQueuePut = q->ptrQueueGet = nullptr;
        q->QueueCount = 0;
        q->ptrQueueCreated = nullptr;
        q->sizQueueCreated = 0;
        for (SEMA& s : q->QueueSemas)
            s = 0;
        q->defined = false;
    }
}

} // namespace kreset
