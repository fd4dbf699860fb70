// Block maps.
//
// With KORVID_MALLOC_BLOCKS every block is a separate heap allocation made
// when the block is taken and released when it is freed, so the sanitizers
// see overruns and uses after free. The map still counts and hands out its
// fixed number of blocks: exhaustion and waiting behave as on the unit.
#include "core/runtime/l_mem.h"

#include "core/runtime/l_task.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/l_wait.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

struct BLOCK_CTRL_INFO {
    TASK BlockOwner = 0;
    U8* heap = nullptr; // KORVID_MALLOC_BLOCKS: the block's own allocation
};

struct MAP_INFO {
    U32 MParamBlockSize = 0;
    U32 MParamBlockMax = 0; // 0 = map slot free
    std::vector<BLOCK_CTRL_INFO> MapCtrlArray;
    U8* MapBlockArray = nullptr;
    U32 free_count = 0;
    kwait::Mutex MapMutex{true};
    kwait::Cond MapCond;
};

#ifdef KORVID_MALLOC_BLOCKS
constexpr bool kMallocBlocks = true;
#else
constexpr bool kMallocBlocks = false;
#endif
// In malloc mode each heap block is preceded by its index, so a free can find
// its slot.
constexpr size_t kHeapPrefix = 16;

using MapTable = std::array<MAP_INFO, NUM_MAPS + 1>;
std::atomic<MapTable*> s_tables{nullptr};
MapTable* s_maps;
kwait::Mutex* s_create_mutex;

// Made on first use (a local static: two threads arriving at once make
// one), out of line so that every later call pays one load where a once
// flag cost a call into the C library on every allocation and free.
[[gnu::noinline, gnu::cold]] void make_tables() {
    static const bool made = [] {
        s_maps = new MapTable();
        s_create_mutex = new kwait::Mutex(false);
        s_tables.store(s_maps, std::memory_order_release);
        return true;
    }();
    (void)made;
}

inline MAP_INFO* rec(MAP m) {
    if (!s_tables.load(std::memory_order_acquire)) make_tables();
    if (m < 1 || m > NUM_MAPS) return nullptr;
    return &(*s_maps)[m];
}

void* take_locked(MAP_INFO& map) {
    if (map.free_count == 0) return nullptr;
    for (U32 i = 0; i < map.MParamBlockMax; ++i) {
        BLOCK_CTRL_INFO& b = map.MapCtrlArray[i];
        if (b.BlockOwner != 0) continue;
        U8* p;
        if (kMallocBlocks) {
            U8* raw = static_cast<U8*>(malloc(kHeapPrefix + map.MParamBlockSize));
            if (!raw) return nullptr;
            memcpy(raw, &i, sizeof i);
            b.heap = raw;
            p = raw + kHeapPrefix;
        } else {
            p = map.MapBlockArray + static_cast<size_t>(i) * map.MParamBlockSize;
        }
        b.BlockOwner = L_TASK_GetID(0);
        --map.free_count;
        return p;
    }
    return nullptr;
}

// ms < 0: no limit.
void* allocate_wait(MAP sMap, S64 ms) {
    MAP_INFO* map = rec(sMap);
    if (!map || map->MParamBlockMax == 0) return nullptr;
    kwait::Lock lock(map->MapMutex);
    kwait::block_until(map->MapMutex, map->MapCond, ms, [&] { return map->free_count > 0; });
    return take_locked(*map);
}

} // namespace

MAP L_MEM_Create(U8* u8Body, U32 u32BlockSize, U32 u32BlockCount) {
    rec(1);
    if ((!u8Body && !kMallocBlocks) || u32BlockSize == 0 || u32BlockCount == 0)
        return -lsMAP_INVALID;
    kwait::Lock lock(*s_create_mutex);
    for (MAP n = 1; n <= NUM_MAPS; ++n) {
        MAP_INFO& map = (*s_maps)[n];
        if (map.MParamBlockMax != 0) continue;
        kwait::Lock ml(map.MapMutex);
        try {
            map.MapCtrlArray.assign(u32BlockCount, BLOCK_CTRL_INFO{});
        } catch (const std::bad_alloc&) {
            return -lsMAP_NO_MEMORY;
        }
        map.MParamBlockSize = u32BlockSize;
        map.MapBlockArray = u8Body;
        map.free_count = u32BlockCount;
        map.MParamBlockMax = u32BlockCount;
        return n;
    }
    return -lsMAP_NONE_AVAIL;
}

void* L_MEM_Allocate(MAP sMap) {
    MAP_INFO* map = rec(sMap);
    if (!map || map->MParamBlockMax == 0) return nullptr;
    kwait::Lock lock(map->MapMutex);
    return take_locked(*map);
}

void* L_MEM_AllocateWait(MAP sMap) {
    return allocate_wait(sMap, -1);
}
void* L_MEM_AllocateWaitTicks(MAP sMap, S32 sTicks) {
    return allocate_wait(sMap, sTicks < 0 ? 0 : sTicks);
}
void* L_MEM_AllocateWaitSeconds(MAP sMap, S32 sSeconds) {
    return allocate_wait(sMap, sSeconds < 0 ? 0 : static_cast<S64>(sSeconds) * 1000);
}

ERC L_MEM_Free(MAP sMap, void* vptr) {
    MAP_INFO* map = rec(sMap);
    if (!map || map->MParamBlockMax == 0) return -lsMAP_INVALID;
    U8* p = static_cast<U8*>(vptr);
    kwait::Lock lock(map->MapMutex);
    U32 index;
    if (kMallocBlocks) {
        if (!p) return -lsMAP_CROSSED;
        memcpy(&index, p - kHeapPrefix, sizeof index);
        if (index >= map->MParamBlockMax || map->MapCtrlArray[index].heap != p - kHeapPrefix)
            return -lsMAP_CROSSED;
        free(map->MapCtrlArray[index].heap);
        map->MapCtrlArray[index].heap = nullptr;
    } else {
        if (p < map->MapBlockArray) return -lsMAP_CROSSED;
        size_t offset = static_cast<size_t>(p - map->MapBlockArray);
        if (offset % map->MParamBlockSize != 0 ||
            offset / map->MParamBlockSize >= map->MParamBlockMax)
            return -lsMAP_CROSSED;
        index = static_cast<U32>(offset / map->MParamBlockSize);
    }
    // A second free of a free block is not counted twice.
    if (map->MapCtrlArray[index].BlockOwner != 0) {
        map->MapCtrlArray[index].BlockOwner = 0;
        ++map->free_count;
    }
    map->MapCond.signal_if_waiting();
    return 0;
}

U32 L_MEM_GetBlockSize(MAP sMap) {
    MAP_INFO* map = rec(sMap);
    return map ? map->MParamBlockSize : 0;
}

S32 L_MEM_GetFreeCount(MAP sMap) {
    MAP_INFO* map = rec(sMap);
    if (!map) return -lsMAP_INVALID;
    kwait::Lock lock(map->MapMutex);
    return static_cast<S32>(map->free_count);
}

void L_MEM_Debug(void) {
    rec(1);
    log_me("memory block information (%d static %d dynamic)", 0, NUM_MAPS);
    for (MAP n = 1; n <= NUM_MAPS; ++n) {
        MAP_INFO& map = (*s_maps)[n];
        // Read before the dump takes the lock itself: whether another
        // thread holds it now.
        const int held = map.MapMutex.lock_state();
        kwait::Lock lock(map.MapMutex);
        log_me("  %02d %s: available %d size %d max %d mutex.lock %d", n, get_memory_name(n),
               static_cast<int>(map.free_count), static_cast<int>(map.MParamBlockSize),
               static_cast<int>(map.MParamBlockMax), held);
        for (U32 i = 0; i < map.MParamBlockMax; ++i) {
            TASK owner = map.MapCtrlArray[i].BlockOwner;
            if (owner != 0)
                log_me("    blk #%d owned by task #%d (%s)", static_cast<int>(i + 1), owner,
                       get_task_name(owner));
        }
    }
}
