// What the tests see of the block cache beyond its calls: the pool, the age
// queue, the hash chains and the count of blocks read from files.
#pragma once

#include "core/runtime/types.h"

#include <vector>

struct CHART_CACHE_BLOCK_ID {
    U32 ownerIndex;
    U32 nearestBlock;
    bool operator==(const CHART_CACHE_BLOCK_ID&) const = default;
};

// Free blocks, those never used included.
U32 chart_cache_pool_count();
// The blocks in use, oldest first.
std::vector<CHART_CACHE_BLOCK_ID> chart_cache_age_queue();
// The block starts of one hash chain of an open file, head first.
std::vector<U32> chart_cache_hash_chain(U32 u32ChartId, U32 u32Bucket);
// Blocks fetched from files since the program started.
U32 chart_cache_fetches();
// The chart id of the loaded block, 0xFFFFFFFF for none.
U32 chart_cache_loaded_chart();
