// The library heap: 8-byte units and headers on this 64-bit host, next fit
// with cuts from the tail, merging on release, and the fatal cases (caught
// through the test hook in place of the unit reset).
#include "lake_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using laketest::Heap;
using laketest::HeapFatal;

int fatal_location(void (*call)()) {
    try {
        call();
    } catch (const HeapFatal& f) {
        return f.location;
    }
    return 0;
}

TEST(LakeHeap, AttachRefusesNullTinyAndSecondBlocks) {
    Heap heap(1024);
    alignas(8) unsigned char other[64];
    EXPECT_EQ(ClSetHeap(other, sizeof(other)), 0) << "a heap is already attached";
    void* block = nullptr;
    ClReleaseHeap(&block);
    EXPECT_EQ(block, heap.data());
    EXPECT_EQ(ClSetHeap(nullptr, 64), 0);
    EXPECT_EQ(ClSetHeap(other, 15), 0);
    EXPECT_EQ(ClSetHeap(other, 16), 1);
}

TEST(LakeHeap, FreeSpaceCountsUnitsLessOneHeader) {
    Heap heap(1000); // 125 units
    EXPECT_EQ(ClFreeMemorySize(), (1000 / 8 - 1) * 8);
    void* p = cl_malloc(1); // one unit of data and its header
    EXPECT_EQ(ClFreeMemorySize(), (1000 / 8 - 1 - 2) * 8);
    cl_free(p);
    EXPECT_EQ(ClFreeMemorySize(), (1000 / 8 - 1) * 8);
    EXPECT_EQ(cl_chkmalloc(1000 - 16), 1);
    EXPECT_EQ(cl_chkmalloc(1000), 0);
}

TEST(LakeHeap, ExactFitTakesTheWholeBlockAndTheNextRequestIsFatal) {
    Heap heap(16);
    EXPECT_NE(cl_malloc(1), nullptr);
    try {
        cl_malloc(1);
        FAIL() << "no fatal error";
    } catch (const HeapFatal& f) {
        EXPECT_EQ(f.location, 661);
        EXPECT_STREQ(f.what(), "wrapped around free list");
    }
}

TEST(LakeHeap, ARequestLargerThanTheHeapIsNullNotFatal) {
    Heap heap(4096);
    EXPECT_EQ(cl_malloc(4096), nullptr);
    EXPECT_EQ(cl_malloc(1 << 30), nullptr);
    EXPECT_EQ(ClFreeMemorySize(), (4096 / 8 - 1) * 8);
}

TEST(LakeHeap, BlocksAreCutFromTheTailAndMergeBack) {
    // Three blocks of 14 units and one unit left over at the bottom.
    Heap heap(43 * 8);
    auto* a = static_cast<unsigned char*>(cl_malloc(100));
    auto* b = static_cast<unsigned char*>(cl_malloc(100));
    auto* c = static_cast<unsigned char*>(cl_malloc(100));
    EXPECT_EQ(a + 104, heap.data() + 43 * 8) << "the first block ends the heap";
    EXPECT_EQ(b + 112, a);
    EXPECT_EQ(c + 112, b);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(c) % 8, 0u);
    EXPECT_EQ(cl_largest_free(), 0u);
    cl_free(b);
    cl_free(a);
    EXPECT_EQ(cl_largest_free(), 27u * 8) << "A and B merged into one block of 28 units";
    cl_free(c);
    EXPECT_EQ(cl_largest_free(), 42u * 8) << "everything merged back into one block";
    EXPECT_EQ(ClFreeMemorySize(), 42 * 8);
}

TEST(LakeHeap, ReleaseForgetsBlocksAndAFreshAttachStartsEmpty) {
    Heap heap(2048);
    cl_malloc(500);
    cl_malloc(500);
    void* block = nullptr;
    ClReleaseHeap(&block);
    EXPECT_EQ(ClSetHeap(block, 2048), 1);
    EXPECT_EQ(ClFreeMemorySize(), (2048 / 8 - 1) * 8);
    EXPECT_NE(cl_malloc(2048 - 16), nullptr);
}

TEST(LakeHeap, MisuseIsFatalWithItsLocation) {
    struct Case {
        const char* what;
        void (*call)();
        int location;
    };
    const Case cases[] = {
        {"allocation without a heap",
         [] {
             void* b = nullptr;
             ClReleaseHeap(&b);
             cl_malloc(8);
         },
         574},
        {"a request of 0 bytes", [] { cl_malloc(0); }, 582},
        {"release without a heap",
         [] {
             void* b = nullptr;
             ClReleaseHeap(&b);
             alignas(8) static unsigned char x[16];
             cl_free(x + 8);
         },
         700},
        {"release of null", [] { cl_free(nullptr); }, 707},
    };
    for (const Case& c : cases) {
        Heap heap(256);
        EXPECT_EQ(fatal_location(c.call), c.location) << c.what;
    }
}

TEST(LakeHeap, TheDumpListsTheFreeBlocks) {
    Heap heap(256);
    cl_malloc(40);
    testing::internal::CaptureStdout();
    ClDumpFreeList();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Heap Size: 32 units\t256 bytes"), std::string::npos) << out;
    EXPECT_NE(out.find("Index:1 "), std::string::npos) << out;
    EXPECT_NE(out.find("size:26 "), std::string::npos) << out;
}

} // namespace
