// Bulk moves of the queues (l_sema.h), for byte streams such as a serial
// port's bytes, where a lock, a signal and a wake-up per element cost more
// than the element.
#pragma once

#include "core/runtime/l_sema.h"

// Under one lock: copies up to nCount elements in, oldest first, and returns how many went
// in (fewer when the queue fills; the rest are the caller's to drop), or up
// to nMax elements out, returning how many came. Each signals the
// conditions it reaches once, as one L_QUEUE_Put or L_QUEUE_Get would.
// Never block; 0 for a bad queue.
U32 queue_put_many(QUEUE queue, const void* pElements, U32 nCount);
U32 queue_get_many(QUEUE queue, void* pElements, U32 nMax);
