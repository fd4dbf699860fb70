// Two chart-reading tasks read while the card's folder is removed: every
// read then fails by the exception, both tasks recover at their recovery
// points and go on, and afterwards no numbered mutex is held by anyone.
#include "chart/access/u_chart_cache.h"
#include "chart/access/u_chart_cache_internal.h"
#include "chart_test_support.h"

#include "core/runtime/l_clock.h"
#include "core/runtime/l_mutex.h"
#include "support/task.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <string>

namespace {

constexpr U32 kFileSize = 1u << 20; // 2048 blocks: misses go on all the time

struct READER {
    U32 chart_id;
    U32 seed;
    std::atomic<int> good{0};
    std::atomic<int> failed{0};
    std::atomic<int> wrong{0};            // delivered bytes that are not the file's
    std::atomic<int> good_after_close{0}; // reads begun after the close that worked
};

constexpr int kGoodBeforeRemoval = 50;

std::atomic<bool> s_stop;
std::atomic<bool> s_removed;
std::atomic<bool> s_closed;

// A batch of reads under the chart-library lock, as a task holds it across
// a library call; a failure leaves the batch, and the lock, at once.
// Before the card goes a reader stops at its share of good batches: one
// that ran on alone would bring the whole file into the cache, and after
// the removal it would read on from the cache without ever failing.
void read_until_stopped(READER* r) {
    U32 x = r->seed;
    while (!s_stop.load()) {
        if (!s_removed.load() && r->good.load() > kGoodBeforeRemoval) {
            L_CLOCK_Sleep(1);
            continue;
        }
        const bool after_close = s_closed.load();
        const BOOLEAN ok = chart_recover([&] {
            MutexHold library(RES_CHART_MMC);
            for (int i = 0; i < 8; ++i) {
                x = x * 1664525u + 1013904223u;
                const U32 at = (x >> 8) % (kFileSize - 4);
                CHARTCONTEXT2 ctx{static_cast<SINT>(r->chart_id), at, 0};
                const U32 v = ch2_ReadLong(&ctx);
                U32 expect = 0;
                for (int k = 3; k >= 0; --k)
                    expect = (expect << 8) | chart_test::pattern_byte(at + k);
                if (v != expect) r->wrong.fetch_add(1);
            }
        });
        if (ok) {
            r->good.fetch_add(1);
            if (after_close) r->good_after_close.fetch_add(1);
        } else {
            r->failed.fetch_add(1);
        }
    }
}

TEST(CardRemoval, ReadersRecoverFromAPulledCardAndHoldNoMutex) {
    U_CHART_CACHE_vInit();
    s_stop = false;
    s_removed = false;
    s_closed = false;
    std::array<READER, 2> readers;
    const TASK tasks[2] = {CHARTTASK, CHARTINFOTASK};
    for (int i = 0; i < 2; ++i) {
        const std::string name = "/mnt/mmc0/DIZEVUZO/CHARTS/R" + std::to_string(i) + ".NV2";
        chart_test::pattern(name, kFileSize);
        readers[i].chart_id =
            U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, name.c_str(), CHART_FILETYPE_NV2);
        ASSERT_NE(readers[i].chart_id, U_CHART_CACHE_NO_CHART);
        readers[i].seed = 12345u + 77u * i;
    }
    for (int i = 0; i < 2; ++i)
        support::run_as_task(tasks[i], [r = &readers[i]] { read_until_stopped(r); });
    // The readers hold the array: they end before it goes, however the
    // test ends.
    struct StopReaders {
        const TASK* tasks;
        ~StopReaders() {
            s_stop = true;
            for (int i = 0; i < 2; ++i)
                support::wait_task_done(tasks[i]);
        }
    } stop_readers{tasks};
    ASSERT_TRUE(support::eventually([&] {
        return readers[0].good > kGoodBeforeRemoval && readers[1].good > kGoodBeforeRemoval;
    }));

    // The card goes: its folder is removed under the readers. Blocks read
    // before may still be served; the next block each needs fails.
    std::filesystem::remove_all(chart_test::host("/mnt/mmc0/DIZEVUZO"));
    s_removed = true;
    ASSERT_TRUE(
        support::eventually([&] { return readers[0].failed > 20 && readers[1].failed > 20; }));
    // The chart task closes the card's files when it hears the slot
    // changed; from then on no read works.
    U_CHART_CACHE_vCloseAllChartFiles();
    s_closed = true;
    const int failed_at_close[2] = {readers[0].failed.load(), readers[1].failed.load()};
    ASSERT_TRUE(support::eventually([&] {
        return readers[0].failed > failed_at_close[0] + 50 &&
               readers[1].failed > failed_at_close[1] + 50;
    }));
    s_stop = true;
    for (TASK t : tasks)
        ASSERT_TRUE(support::wait_task_done(t));

    for (const READER& r : readers) {
        EXPECT_EQ(r.wrong.load(), 0);
        EXPECT_EQ(r.good_after_close.load(), 0);
    }
    for (RESOURCE m = 1; m <= NUM_MUTEXES; ++m)
        EXPECT_EQ(L_MUTEX_GetOwnerTaskID(m), 0) << "mutex " << m << " is held";
    // Every block came back to the pool with the files.
    EXPECT_EQ(chart_cache_pool_count(), 131072u);
    EXPECT_TRUE(chart_cache_age_queue().empty());
}

} // namespace
