// The block cache: one pool of fixed-size block buffers shared by all tiles,
// a free stack, and one list ordered by last use with a refinement marker.
#include "terrain/damlib/dam_internal.h"

#include "core/runtime/h_memory.h"

#include <cstring>

DamBlockCache gBlockCache;
DamBlockRec gNullBlock = {-1, nullptr, nullptr, nullptr, nullptr, -1, 0};
uint8_t* gLoadBuffer = nullptr;
int gLoadBufferSize = 0;
static int gOwnsLoadBuffer = 0;

namespace {
bool linked(const DamBlockRec* r) {
    return r->prev != nullptr || r->next != nullptr;
}

void unlink(DamBlockRec* r) {
    r->prev->next = r->next;
    r->next->prev = r->prev;
    r->prev = r->next = nullptr;
}

void link_front(DamBlockRec* r) {
    DamBlockRec* head = &gBlockCache.head;
    r->prev = head;
    r->next = head->next;
    head->next->prev = r;
    head->next = r;
}
} // namespace

int InitBlockCache(int count, int size, void* memory) {
    DamBlockCache& c = gBlockCache;
    std::memset(&c, 0, sizeof c);
    if (count <= 0 || size <= 0) return 0;
    const uint64_t bytes = static_cast<uint64_t>(count) * static_cast<uint64_t>(size);
    if (memory != nullptr) {
        c.memory = static_cast<uint8_t*>(memory);
        c.ownsMemory = 0;
    } else {
        if (bytes > H_MEMORY_MAX_REQUEST) return 0;
        c.memory = static_cast<uint8_t*>(H_MEMORY_pvMallocNoWait(static_cast<U32>(bytes)));
        if (c.memory == nullptr) return 0;
        c.ownsMemory = 1;
    }
    c.blocks = static_cast<DamBlockRec*>(
        H_MEMORY_pvMallocNoWait(static_cast<U32>(count * sizeof(DamBlockRec))));
    c.freeStack =
        static_cast<int32_t*>(H_MEMORY_pvMallocNoWait(static_cast<U32>(count * sizeof(int32_t))));
    if (c.blocks == nullptr || c.freeStack == nullptr) {
        if (c.blocks != nullptr) H_MEMORY_vFree(c.blocks);
        if (c.freeStack != nullptr) H_MEMORY_vFree(c.freeStack);
        if (c.ownsMemory) H_MEMORY_vFree(c.memory);
        c.blocks = nullptr;
        c.freeStack = nullptr;
        c.memory = nullptr;
        return 0;
    }
    std::memset(c.blocks, 0, count * sizeof(DamBlockRec));
    for (int i = 0; i < count; ++i) {
        c.freeStack[i] = i;
        c.blocks[i].id = i;
        c.blocks[i].data = c.memory + static_cast<size_t>(i) * size;
        c.blocks[i].slot = -1;
        c.blocks[i].state = 1;
    }
    c.head.next = &c.tail;
    c.tail.prev = &c.head;
    c.blockCount = count;
    c.blockSize = size;
    return static_cast<int>(bytes);
}

void ReleaseBlockCache() {
    DamBlockCache& c = gBlockCache;
    if (c.blocks != nullptr) H_MEMORY_vFree(c.blocks);
    if (c.freeStack != nullptr) H_MEMORY_vFree(c.freeStack);
    if (c.ownsMemory && c.memory != nullptr) H_MEMORY_vFree(c.memory);
    std::memset(&c, 0, sizeof c);
}

int InitLoadBuffer(int size, void* buffer) {
    if (buffer != nullptr) {
        gLoadBuffer = static_cast<uint8_t*>(buffer);
        gOwnsLoadBuffer = 0;
        gLoadBufferSize = size;
        return 1;
    }
    gOwnsLoadBuffer = 1;
    gLoadBuffer = size > 0 && static_cast<U32>(size) <= H_MEMORY_MAX_REQUEST
                      ? static_cast<uint8_t*>(H_MEMORY_pvMallocNoWait(static_cast<U32>(size)))
                      : nullptr;
    gLoadBufferSize = gLoadBuffer != nullptr ? size : 0;
    return gLoadBuffer != nullptr ? 1 : 0;
}

void ReleaseLoadBuffer() {
    if (gOwnsLoadBuffer && gLoadBuffer != nullptr) H_MEMORY_vFree(gLoadBuffer);
    gLoadBuffer = nullptr;
    gLoadBufferSize = 0;
    gOwnsLoadBuffer = 0;
}

// The record for a tile's slot: the one it holds, a free one bound to it, or
// gNullBlock when the cache is full. nullptr for a slot beyond the tile's.
DamBlockRec* DamBlock_Acquire(DamTile* tile, int slot) {
    if (slot < 0 || slot >= tile->blockCount) return nullptr;
    DamBlockCache& c = gBlockCache;
    const int held = tile->blockSlots[slot];
    if (held >= 0) return &c.blocks[held];
    if (c.usedCount >= c.blockCount) return &gNullBlock;
    DamBlockRec* r = &c.blocks[c.freeStack[c.usedCount]];
    ++c.usedCount;
    ++c.loadedCount;
    link_front(r);
    r->state = 1;
    r->owner = tile;
    r->slot = static_cast<int16_t>(slot);
    tile->blockSlots[slot] = static_cast<int16_t>(r->id);
    return r;
}

void DamBlock_Touch(DamBlockRec* r) {
    if (gBlockCache.head.next == r) return;
    if (linked(r)) {
        unlink(r);
        --gBlockCache.loadedCount;
    }
    link_front(r);
    ++gBlockCache.loadedCount;
}

// Only a block that finished loading counts in its owner's loaded blocks: a
// block left loading by a failed read is returned without touching the count.
void DamTile_DiscardBlock(DamBlockRec* r) {
    DamBlockCache& c = gBlockCache;
    DamTile* owner = r->owner;
    if (owner == nullptr) return;
    if (r->slot >= 0) owner->blockSlots[r->slot] = -1;
    if (r->state == 3) --owner->loadedBlockCount;
    if (c.usedCount >= 1 && linked(r)) {
        unlink(r);
        --c.loadedCount;
        --c.usedCount;
        c.freeStack[c.usedCount] = r->id;
    }
    r->state = 1;
    r->owner = nullptr;
    r->prev = r->next = nullptr;
    r->slot = -1;
}

// Every slot holding a block gives it back, whatever its state, so no record
// outlives the tile that owned it.
void DamTile_DiscardAllBlocks(DamTile* tile) {
    for (int s = 0; s < tile->blockCount && s < 1024; ++s) {
        const int id = tile->blockSlots[s];
        if (id >= 0 && id < gBlockCache.blockCount) DamTile_DiscardBlock(&gBlockCache.blocks[id]);
        tile->blockSlots[s] = -1;
    }
}

void DamBlock_BeginNewRefinement() {
    DamBlockRec* m = &gBlockCache.marker;
    if (gBlockCache.head.next == m) return;
    if (linked(m))
        unlink(m);
    else
        ++gBlockCache.loadedCount;
    link_front(m);
}

int DamTile_ReleaseUnusedBlocks(int count) {
    DamBlockCache& c = gBlockCache;
    if (!linked(&c.marker) || count <= 0) return 0;
    const int before = c.loadedCount;
    for (int i = 0; i < count; ++i) {
        DamBlockRec* r = c.tail.prev;
        if (r == &c.marker || r == &c.head) break;
        DamTile_DiscardBlock(r);
    }
    return before - c.loadedCount;
}
