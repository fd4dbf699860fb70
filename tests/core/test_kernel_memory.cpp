// The fixed-block allocator: partition choice, fall-back, waiting, realloc,
// mail disposal and the fatal limit.
#include "support/files.h"
#include "support/task.h"
#include "support/wait.h"

#include "core/runtime/h_memory.h"
#include "core/runtime/l_mem.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/message.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The map a block came from: the low byte of its tag.
int map_of(void* p) {
    return static_cast<U8*>(p)[-static_cast<int>(H_MEMORY_BLOCK_HEADER)];
}

// Maps are numbered in creation order, which is the table's ascending order.
struct Partition {
    U32 usable;
    int map;
};
constexpr Partition kParts[] = {{44, 1},   {168, 2},   {1024, 3},  {4096, 4},
                                {8796, 5}, {16384, 6}, {65536, 7}, {819896, 8}};

TEST(KernelMemory, SmallestFittingPartition) {
    struct Case {
        U32 size;
        int map;
    } cases[] = {{0, 1},    {1, 1},    {44, 1},   {45, 2},   {168, 2},   {169, 3},
                 {1024, 3}, {1025, 4}, {8796, 5}, {8797, 6}, {819896, 8}};
    for (const Case& c : cases) {
        void* p = H_MEMORY_pvMalloc(c.size);
        EXPECT_EQ(map_of(p), c.map) << c.size;
        memset(p, 0xA5, c.size);
        H_MEMORY_vFree(p);
    }
}

TEST(KernelMemory, ExhaustedPartitionFallsBackThenWaitsForTheSmallest) {
    std::vector<void*> held[9];
    H_MEMORY_vFree(H_MEMORY_pvMalloc(1)); // the partitions exist from the first allocation
    // Exhaust partition 1: a small request comes from partition 2.
    while (void* p = L_MEM_Allocate(1))
        held[1].push_back(p);
    void* p = H_MEMORY_pvMallocNoWait(20);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(map_of(p), 2);
    H_MEMORY_vFree(p);
    // Exhaust every partition: NoWait gives none, Malloc waits until a
    // partition-1 block is freed (a larger partition's free does not help).
    for (int m = 2; m <= 8; ++m)
        while (void* q = L_MEM_Allocate(m))
            held[m].push_back(q);
    EXPECT_EQ(H_MEMORY_pvMallocNoWait(20), nullptr);
    std::atomic<void*> got{nullptr};
    std::atomic<pid_t> waiter_tid{0};
    std::thread waiter([&] {
        waiter_tid.store(gettid());
        got.store(H_MEMORY_pvMalloc(20));
    });
    // The waiter asleep in its wait before the partition-2 block is freed:
    // one that came to its request later would rightly take that block.
    // (Expected, not asserted: the waiter is joined below either way.)
    EXPECT_TRUE(support::eventually([&] {
        if (waiter_tid.load() == 0) return false;
        const std::string stat =
            support::read_file("/proc/self/task/" + std::to_string(waiter_tid.load()) + "/stat");
        const size_t name_end = stat.rfind(')');
        return name_end != std::string::npos && stat.compare(name_end + 2, 1, "S") == 0;
    }));
    L_MEM_Free(2, held[2].back());
    held[2].pop_back();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(got.load(), nullptr);
    L_MEM_Free(1, held[1].back());
    held[1].pop_back();
    waiter.join();
    ASSERT_NE(got.load(), nullptr);
    EXPECT_EQ(map_of(got.load()), 1);
    H_MEMORY_vFree(got.load());
    for (int m = 1; m <= 8; ++m)
        for (void* q : held[m])
            EXPECT_EQ(L_MEM_Free(m, q), 0);
    for (const Partition& part : kParts)
        EXPECT_GE(L_MEM_GetBlockSize(part.map), part.usable + 4);
}

TEST(KernelMemory, ReallocMovesUnlessAlreadyInTheSmallestFittingPartition) {
    char* p = static_cast<char*>(H_MEMORY_pvMalloc(10));
    for (int i = 0; i < 44; ++i)
        p[i] = static_cast<char>(i);
    EXPECT_EQ(H_MEMORY_pvRealloc(p, 40), p);
    char* q = static_cast<char*>(H_MEMORY_pvRealloc(p, 100));
    ASSERT_NE(q, p);
    EXPECT_EQ(map_of(q), 2);
    for (int i = 0; i < 44; ++i)
        ASSERT_EQ(q[i], static_cast<char>(i));
    // Shrinking moves too.
    char* r = static_cast<char*>(H_MEMORY_pvRealloc(q, 8));
    EXPECT_EQ(map_of(r), 1);
    EXPECT_EQ(r[43], 43);
    H_MEMORY_vFree(r);
    void* n = H_MEMORY_pvRealloc(nullptr, 5);
    EXPECT_EQ(map_of(n), 1);
    H_MEMORY_vFree(n);
}

TEST(KernelMemory, DumpMailAcknowledgesAWaitedMailAndFreesOthers) {
    auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
    m->msghdr.sema = SEMA_FUSION_11;
    L_SEMA_SetPending(SEMA_FUSION_11);
    const S32 before = L_MEM_GetFreeCount(1);
    H_MEMORY_vDumpMail(m);
    EXPECT_EQ(L_SEMA_WaitTicks(SEMA_FUSION_11, 0), 0);
    EXPECT_EQ(L_MEM_GetFreeCount(1), before); // still allocated
    m->msghdr.sema = 0;
    H_MEMORY_vDumpMail(m);
    EXPECT_EQ(L_MEM_GetFreeCount(1), before + 1);
}

TEST(KernelMemory, FreeOfANonBlockIsRefused) {
    void* p = H_MEMORY_pvMalloc(100);
    EXPECT_EQ(L_MEM_Free(2, static_cast<U8*>(p) - H_MEMORY_BLOCK_HEADER + 1), -lsMAP_CROSSED);
    EXPECT_EQ(L_MEM_Free(0, p), -lsMAP_INVALID);
    EXPECT_EQ(L_MEM_Free(9, p), -lsMAP_INVALID);
    H_MEMORY_vFree(p);
}

TEST(KernelMemory, CallocZeroes) {
    auto* p = static_cast<U8*>(H_MEMORY_pvCalloc(10, 100));
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(p[i], 0);
    H_MEMORY_vFree(p);
}

TEST(KernelMemoryDeath, TooLargeRequestResetsTheUnit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(H_MEMORY_pvMalloc(H_MEMORY_MAX_REQUEST + 1), ::testing::ExitedWithCode(10), "");
    EXPECT_EXIT(H_MEMORY_pvCalloc(0x10000, 0x10001), ::testing::ExitedWithCode(10), "");
}

} // namespace
