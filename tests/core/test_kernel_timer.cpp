// Kernel timers delivered as semaphore signals.
#include "support/files.h"
#include "support/task.h"
#include "support/wait.h"

#include "core/runtime/l_clock.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

TEST(KernelTimer, FirstDelayZeroSignalsAtOnceThenCycles) {
    const SEMA s = SEMA_FUSION_12;
    TIMER_INFO* t = L_TIMER_Start(nullptr, 0, 50, s);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(L_SEMA_WaitTicks(s, 0), 0); // at once
    const U64 start = L_CLOCK_qwGetTimeInMillis();
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(L_SEMA_WaitTicks(s, 5000), 0);
    const U64 elapsed = L_CLOCK_qwGetTimeInMillis() - start;
    // Four periods of 50 ms: never early (generous upper bound only).
    EXPECT_GE(elapsed, 150u);
    EXPECT_LT(elapsed, 10000u);
    EXPECT_EQ(t->u8TimerState.load(), TIMER_CYCLING);
    EXPECT_EQ(L_TIMER_Stop(t), 0);
    EXPECT_EQ(L_TIMER_Release(t), 0);
}

TEST(KernelTimer, OneShotGoesIdle) {
    const SEMA s = SEMA_FUSION_13;
    TIMER_INFO* t = L_TIMER_Allocate();
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(L_TIMER_Start(t, 30, 0, s), t);
    EXPECT_GT(L_TIMER_GetRemaining(t), 0);
    EXPECT_EQ(L_SEMA_WaitTicks(s, 5000), 0);
    ASSERT_TRUE(support::eventually([&] { return t->u8TimerState.load() == TIMER_IDLE; }));
    EXPECT_EQ(L_TIMER_Stop(t), -lsTIMER_INACTIVE);
    EXPECT_EQ(L_TIMER_GetRemaining(t), 0);
    EXPECT_EQ(L_TIMER_Release(t), 0);
}

TEST(KernelTimer, UnreadPeriodsCoalesceIntoOneSignal) {
    const SEMA s = SEMA_FUSION_14;
    TIMER_INFO* t = L_TIMER_Start(nullptr, 5, 5, s);
    ASSERT_NE(t, nullptr);
    // Ten periods unread, the first of them delivered.
    ASSERT_TRUE(support::eventually([&] {
        return t->timer_fired_count.load() >= 10 && L_SEMA_GetWaitingTaskID(s) == -lsSEMA_DONE;
    }));
    EXPECT_EQ(L_TIMER_Stop(t), 0);
    // An expiry the timer thread took just before the stop may still land.
    L_CLOCK_Sleep(20);
    EXPECT_EQ(L_SEMA_WaitTicks(s, 0), 0);
    EXPECT_EQ(L_SEMA_WaitTicks(s, 0), -lsTIMEOUT);
    L_TIMER_Release(t);
}

TEST(KernelTimer, OnlyTheOwnerMayUseIt) {
    TIMER_INFO* t = L_TIMER_Allocate();
    ASSERT_NE(t, nullptr);
    std::atomic<int> stop_rc{0};
    std::atomic<bool> start_null{false};
    support::run_as_task(GATEWAYTASK, [&] {
        stop_rc.store(L_TIMER_Stop(t));
        start_null.store(L_TIMER_Start(t, 10, 0, SEMA_FUSION_15) == nullptr);
    });
    ASSERT_TRUE(support::wait_task_done(GATEWAYTASK));
    EXPECT_EQ(stop_rc.load(), -lsTIMER_ILLEGAL);
    EXPECT_TRUE(start_null.load());
    EXPECT_EQ(L_TIMER_Stop(nullptr), -lsTIMER_ILLEGAL);
    EXPECT_EQ(L_TIMER_Release(t), 0);
}

// Threads of this process named `name`.
int threads_named(const std::string& name) {
    int n = 0;
    for (const auto& t : std::filesystem::directory_iterator("/proc/self/task"))
        if (support::read_file(t.path().string() + "/comm") == name + "\n") ++n;
    return n;
}

// In a fresh process: eight threads use the timers for the first time at
// once; the service must be set up once (one timer thread) and every
// timer must fire.
[[noreturn]] void first_use_race() {
    constexpr int kThreads = 8;
    static const SEMA kSemas[kThreads] = {SEMA_FUSION_0, SEMA_FUSION_1, SEMA_FUSION_2,
                                          SEMA_FUSION_3, SEMA_FUSION_4, SEMA_FUSION_5,
                                          SEMA_FUSION_6, SEMA_FUSION_7};
    std::atomic<int> ready{0}, fired{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            ready.fetch_add(1);
            while (ready.load() < kThreads) {
            }
            if (L_TIMER_Start(nullptr, 20, 0, kSemas[i]) && L_SEMA_WaitTicks(kSemas[i], 20000) == 0)
                fired.fetch_add(1);
        });
    for (std::thread& t : threads)
        t.join();
    const int timer_threads = threads_named("timer");
    if (fired.load() != kThreads || timer_threads != 1) {
        fprintf(stderr, "fired %d of %d, %d timer threads\n", fired.load(), kThreads,
                timer_threads);
        _exit(1);
    }
    _exit(0);
}

TEST(KernelTimerDeath, ServiceIsSetUpOnceWhenFirstUsedFromManyThreads) {
    // Each start is a new process, where the timers have not been used yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int start = 0; start < 10; ++start)
        EXPECT_EXIT(first_use_race(), ::testing::ExitedWithCode(0), "") << "start " << start;
}

TEST(KernelTimer, Stopwatch) {
    TICKS mark = 0;
    L_TIMER_GetElapsed(&mark);
    L_CLOCK_Sleep(10);
    EXPECT_GE(L_TIMER_GetElapsed(&mark), 10u);
}

} // namespace
