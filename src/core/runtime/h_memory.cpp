// The application's allocator: eight fixed-block partitions over the
// kernel's block maps, chosen by size; every block starts with a 4-byte tag
// naming its map.
#include "core/runtime/h_memory.h"

#include "core/runtime/byte_cursor.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_mem.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/message.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

namespace {

struct MAP_CONFIG {
    U32 partition_usable; // bytes a caller may use
    U32 partition_count;  // blocks
};

// The unit's partitions: 48, 172, 1028, 4100, 8800, 16388, 65540 and 819900
// byte blocks, each with a 4-byte tag. On a 64-bit host a mail holds
// pointers that need 8-byte alignment, so the tag takes a 16-byte header and
// blocks are rounded up to 16 bytes; the usable sizes, which decide the
// partition of every request, stay those of the unit. The unit's common
// 32-byte mails (the database notification among them) fit partition 1
// there; with 64-bit pointers they are 48 to 56 bytes and land in partition
// 2, so that partition gets the blocks partition 1 would have served. The
// 16 KiB and 64 KiB partitions get more blocks too: network messages of
// that size arrive in bursts that the unit's 15 and 10 blocks cannot hold.
constexpr MAP_CONFIG s_partitionConfig[NUM_MAPS] = {
    {44, 2700},  {168, 3700}, {1024, 80},  {4096, 500},
    {8796, 250}, {16384, 60}, {65536, 30}, {819896, 8},
};
constexpr size_t kTag = H_MEMORY_BLOCK_HEADER;

constexpr U32 block_bytes(U32 usable) {
    return static_cast<U32>((kTag + usable + 15) / 16 * 16);
}

#ifndef KORVID_MALLOC_BLOCKS
constexpr size_t total_bytes() {
    size_t t = 0;
    for (const auto& c : s_partitionConfig)
        t += static_cast<size_t>(block_bytes(c.partition_usable)) * c.partition_count;
    return t;
}

alignas(16) U8 s_partitionData[total_bytes()];
#endif

struct MAP_LIST {
    U32 partition_size; // usable bytes
    MAP map;
};
MAP_LIST s_partitions[NUM_MAPS];
int s_partition_count = 0;
std::once_flag s_once;
std::atomic<bool> s_ready{false};

[[gnu::noinline, gnu::cold]] void build_partitions() {
    // Two threads allocating for the first time at once must not both build
    // the list.
    std::call_once(s_once, [] {
        [[maybe_unused]] size_t offset = 0;
        for (const MAP_CONFIG& c : s_partitionConfig) {
            if (c.partition_usable == 0 || c.partition_count == 0) continue;
#ifdef KORVID_MALLOC_BLOCKS
            U8* body = nullptr;
#else
            U8* body = s_partitionData + offset;
            offset += static_cast<size_t>(block_bytes(c.partition_usable)) * c.partition_count;
#endif
            MAP m = L_MEM_Create(body, block_bytes(c.partition_usable), c.partition_count);
            if (m > 0) s_partitions[s_partition_count++] = {c.partition_usable, m};
        }
        // Smallest usable size first (insertion sort of at most eight rows).
        for (int i = 1; i < s_partition_count; ++i)
            for (int j = i;
                 j > 0 && s_partitions[j].partition_size < s_partitions[j - 1].partition_size; --j)
                std::swap(s_partitions[j], s_partitions[j - 1]);
        s_ready.store(true, std::memory_order_release);
    });
}

// Once built, a flag's load rather than a call into the C library on every
// allocation.
inline void setup() {
    if (!s_ready.load(std::memory_order_acquire)) build_partitions();
}

int first_fitting(U32 size) {
    for (int i = 0; i < s_partition_count; ++i)
        if (s_partitions[i].partition_size >= size) return i;
    return -1;
}

U32 usable_of(MAP map) {
    for (int i = 0; i < s_partition_count; ++i)
        if (s_partitions[i].map == map) return s_partitions[i].partition_size;
    return 0;
}

void* tag(void* block, MAP map) {
    U8* p = static_cast<U8*>(block);
    ByteWriter(p, kTag).u32le(static_cast<U32>(map));
    return p + kTag;
}

MAP map_of(const void* user) {
    return static_cast<MAP>(ByteReader(static_cast<const U8*>(user) - kTag, kTag).u32le());
}

[[noreturn]] void too_large() {
    ERROR_error(__FILE_NAME__, __LINE__, "Requesting a partition that is too large");
    U_RESET_vReset(FALSE, FALSE);
}

void* allocate(U32 size, bool wait) {
    setup();
    int first = first_fitting(size);
    if (first < 0) too_large();
    for (int i = first; i < s_partition_count; ++i) {
        if (void* b = L_MEM_Allocate(s_partitions[i].map)) return tag(b, s_partitions[i].map);
    }
    // Every larger partition is exhausted too: wait for the smallest fitting
    // one (a block freed in a larger partition does not end this wait).
    void* b = wait ? L_MEM_AllocateWait(s_partitions[first].map)
                   : L_MEM_Allocate(s_partitions[first].map);
    return b ? tag(b, s_partitions[first].map) : nullptr;
}

} // namespace

void* H_MEMORY_pvMalloc(U32 u32Size) {
    return allocate(u32Size, true);
}
void* H_MEMORY_pvMallocNoWait(U32 u32Size) {
    return allocate(u32Size, false);
}

void* H_MEMORY_pvCalloc(U32 u32NumElements, U32 u32Size) {
    const U64 total = static_cast<U64>(u32NumElements) * u32Size;
    // An overflowing product is as impossible to serve as a too large one.
    if (total > H_MEMORY_MAX_REQUEST) too_large();
    void* p = H_MEMORY_pvMalloc(static_cast<U32>(total));
    memset(p, 0, total);
    return p;
}

void* H_MEMORY_pvRealloc(void* pvPointer, U32 u32Size) {
    if (!pvPointer) return H_MEMORY_pvMalloc(u32Size);
    setup();
    int fit = first_fitting(u32Size);
    if (fit < 0) too_large();
    const MAP old_map = map_of(pvPointer);
    if (old_map == s_partitions[fit].map) return pvPointer;
    void* fresh = H_MEMORY_pvMalloc(u32Size);
    const U32 old_usable = usable_of(old_map);
    const U32 new_usable = usable_of(map_of(fresh));
    memcpy(fresh, pvPointer, std::min(old_usable, new_usable));
    H_MEMORY_vFree(pvPointer);
    return fresh;
}

void H_MEMORY_vFree(void* pvPointer) {
    if (!pvPointer) return;
    const MAP m = map_of(pvPointer);
    if (L_MEM_Free(m, static_cast<U8*>(pvPointer) - kTag) != 0)
        log_me("H_MEMORY_vFree: %p is no block of map %d", pvPointer, static_cast<int>(m));
}

void H_MEMORY_vDumpMail(void* pMsg) {
    if (!pMsg) return;
    MSGHEADER* h = static_cast<MSGHEADER*>(pMsg);
    if (h->sema != 0)
        L_MBOX_AckMessage(h);
    else
        H_MEMORY_vFree(pMsg);
}

char* U_UTILS_strdup(const char* str) {
    if (!str) return nullptr;
    const size_t len = strlen(str);
    if (len >= H_MEMORY_MAX_REQUEST) too_large();
    char* p = static_cast<char*>(H_MEMORY_pvMalloc(static_cast<U32>(len + 1)));
    memcpy(p, str, len + 1);
    return p;
}
