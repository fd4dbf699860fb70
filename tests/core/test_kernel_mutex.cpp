// Resource mutexes and the clock.
#include "support/task.h"
#include "support/wait.h"

#include "core/runtime/l_clock.h"
#include "core/runtime/l_mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(KernelMutex, NestedHoldsCountPerOwner) {
    EXPECT_EQ(L_MUTEX_LockWait(RES_PRINT), 0);
    EXPECT_EQ(L_MUTEX_LockWait(RES_PRINT), -lsMUTEX_NESTED);
    EXPECT_EQ(L_MUTEX_GetOwnerTaskID(RES_PRINT), MAINTHREAD);
    EXPECT_EQ(L_MUTEX_Unlock(RES_PRINT), -lsMUTEX_NESTED);
    EXPECT_EQ(L_MUTEX_Unlock(RES_PRINT), 0);
    EXPECT_EQ(L_MUTEX_GetOwnerTaskID(RES_PRINT), 0);
    EXPECT_EQ(L_MUTEX_Unlock(RES_PRINT), -lsMUTEX_BUSY);
}

TEST(KernelMutex, OtherTaskIsRefusedOrWaits) {
    std::atomic<bool> held{false}, release{false};
    support::run_as_task(XMWEATHERDATATASK, [&] {
        L_MUTEX_LockWait(RES_TRACE);
        held.store(true);
        while (!release.load())
            L_CLOCK_Sleep(2);
        L_MUTEX_Unlock(RES_TRACE);
    });
    ASSERT_TRUE(support::eventually([&] { return held.load(); }));
    EXPECT_EQ(L_MUTEX_GetOwnerTaskID(RES_TRACE), XMWEATHERDATATASK);
    EXPECT_EQ(L_MUTEX_Lock(RES_TRACE), -lsMUTEX_BUSY);
    EXPECT_EQ(L_MUTEX_Unlock(RES_TRACE), -lsMUTEX_BUSY); // not the owner: nothing changes
    EXPECT_EQ(L_MUTEX_GetOwnerTaskID(RES_TRACE), XMWEATHERDATATASK);
    EXPECT_EQ(L_MUTEX_LockTime(RES_TRACE, 30), -lsMUTEX_BUSY);
    release.store(true);
    EXPECT_EQ(L_MUTEX_LockTime(RES_TRACE, 10000), 0);
    EXPECT_EQ(L_MUTEX_Unlock(RES_TRACE), 0);
    EXPECT_TRUE(support::wait_task_done(XMWEATHERDATATASK));
}

// Threads that take one mutex over and over, waiting and timed, exclude one
// another and all finish: an unlock that overlooked a waiter about to sleep
// would leave that waiter asleep for good.
TEST(KernelMutex, ContendedLocksExcludeAndWakeEveryWaiter) {
    constexpr int kThreads = 4, kRounds = 20000;
    long counter = 0;
    std::atomic<int> inside{0}, overlaps{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                const ERC got =
                    t % 2 ? L_MUTEX_LockTime(RES_TRACE, 60000) : L_MUTEX_LockWait(RES_TRACE);
                if (got != 0) continue;
                if (inside.fetch_add(1) != 0) overlaps.fetch_add(1);
                ++counter;
                // Now and then the holder gives way, so others come to wait.
                if (i % 8 == 0) std::this_thread::yield();
                inside.fetch_sub(1);
                L_MUTEX_Unlock(RES_TRACE);
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(counter, static_cast<long>(kThreads) * kRounds);
    EXPECT_EQ(L_MUTEX_GetOwnerTaskID(RES_TRACE), 0);
}

TEST(KernelMutex, BadNumbers) {
    EXPECT_EQ(L_MUTEX_LockWait(0), -lsMUTEX_INVALID);
    EXPECT_EQ(L_MUTEX_Lock(105), -lsMUTEX_INVALID);
    EXPECT_EQ(L_MUTEX_Unlock(105), -lsMUTEX_INVALID);
}

TEST(KernelClock, TicksAndElapsedAcrossTheWrap) {
    EXPECT_EQ(H_TICK_u32ElapsedTime(0xFFFFFFF0u, 0x10u), 0x20u);
    EXPECT_EQ(H_TICK_u32ElapsedTime(5, 9), 4u);
    const U64 a = L_CLOCK_qwGetTimeInMillis();
    L_CLOCK_Sleep(20);
    EXPECT_GE(L_CLOCK_qwGetTimeInMillis() - a, 20u);
    EXPECT_EQ(L_CLOCK_qwGetTimeInNans() / 1000000 >= a, true);
}

TEST(KernelClock, TimerspecRoundTrip) {
    itimerspec its;
    L_CLOCK_StoreTimerspec(&its, 1500, 250);
    EXPECT_EQ(its.it_value.tv_sec, 1);
    EXPECT_EQ(its.it_value.tv_nsec, 500000000L);
    EXPECT_EQ(its.it_interval.tv_nsec, 250000000L);
    EXPECT_EQ(L_CLOCK_ScanTimerspec(&its), 1500);
    timespec d;
    L_CLOCK_PrepTimeoutTicks(&d, 999);
    EXPECT_LT(d.tv_nsec, 1000000000L);
}

} // namespace
