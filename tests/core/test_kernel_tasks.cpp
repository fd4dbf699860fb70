// Tasks: start handshake, identity, priorities, disabled tasks, termination.
#include "support/task.h"
#include "support/wait.h"

#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/l_wait.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>

namespace {

using support::eventually;
using support::run_as_task;
using support::wait_task_done;

TEST(KernelTasks, PriorityMapping) {
    EXPECT_EQ(L_TASK_nLinuxPriority(90), 10);
    EXPECT_EQ(L_TASK_nLinuxPriority(70), 30);
    EXPECT_EQ(L_TASK_nLinuxPriority(99), 1);
    EXPECT_EQ(L_TASK_nLinuxPriority(100), 0);
    EXPECT_EQ(L_TASK_nLinuxPriority(150), 0);
    EXPECT_EQ(L_TASK_nLinuxPriority(1), 98); // at the FIFO maximum: maximum - 1
    EXPECT_EQ(L_TASK_GetPriority(UARTTASK), 70);
    EXPECT_EQ(L_TASK_GetPriority(DISPTASK), 100);
}

TEST(KernelTasks, InvalidNumbers) {
    EXPECT_EQ(L_TASK_Start(71), -lsTASK_INVALID);
    EXPECT_EQ(L_TASK_Start(-1), -lsTASK_INVALID);
    EXPECT_EQ(L_TASK_Terminate(71), -lsTASK_INVALID);
    EXPECT_EQ(L_TASK_SetPriority(99, 3), -lsTASK_INVALID);
}

TEST(KernelTasks, StartRunsWithIdentityAndReturnsAfterKickOff) {
    std::atomic<TASK> seen{0};
    run_as_task(PCCTASK, [&] { seen.store(L_TASK_GetID(0)); });
    ASSERT_TRUE(wait_task_done(PCCTASK));
    EXPECT_EQ(seen.load(), PCCTASK);
    // The main test thread and any plain thread are task 70.
    EXPECT_EQ(L_TASK_GetID(0), MAINTHREAD);
    std::atomic<TASK> plain{0};
    std::thread([&] { plain.store(L_TASK_GetID(0)); }).join();
    EXPECT_EQ(plain.load(), MAINTHREAD);
}

struct ServiceSeen {
    std::atomic<bool> done{false};
    std::atomic<TASK> self{0}, by_id{0};
    pthread_t thread{};
};

void* service_thread_id(void* out) {
    auto* seen = static_cast<ServiceSeen*>(out);
    seen->thread = pthread_self();
    seen->self.store(L_TASK_GetID(0));
    seen->by_id.store(L_TASK_GetID(pthread_self()));
    seen->done.store(true);
    return nullptr;
}

TEST(KernelTasks, ServiceThreadIsTask70EvenOnTheIdOfAnEndedTask) {
    // A task whose entry returns keeps its thread id in its record; a later
    // service thread may be given that same id (same stack size, reused).
    pthread_t task_thread{};
    run_as_task(PCCTASK, [&] { task_thread = pthread_self(); });
    ASSERT_TRUE(wait_task_done(PCCTASK));
    bool reused = false;
    for (int i = 0; i < 20 && !reused; ++i) {
        // Let the ended thread go, so that its id can come round again.
        eventually([] { return false; }, 20);
        ServiceSeen seen;
        ASSERT_NE(L_UTILS_threadCreateSimpleThread("svc", service_thread_id, &seen), 0u);
        ASSERT_TRUE(eventually([&] { return seen.done.load(); }));
        EXPECT_EQ(seen.self.load(), MAINTHREAD);
        EXPECT_EQ(seen.by_id.load(), MAINTHREAD);
        reused = pthread_equal(seen.thread, task_thread);
    }
    RecordProperty("task_thread_id_reused", reused ? "yes" : "no");
}

TEST(KernelTasks, DisabledTaskIsNotStarted) {
    std::atomic<bool> ran{false};
    task_disabled[BARTASK - 1] = TRUE;
    run_as_task(BARTASK, [&] { ran.store(true); });
    task_disabled[BARTASK - 1] = FALSE;
    EXPECT_FALSE(L_TASK_bIsRunning(BARTASK));
    EXPECT_FALSE(ran.load());
}

TEST(KernelTasks, SetPriorityOnFifoTask) {
    std::atomic<bool> release{false};
    run_as_task(NAVTASK, [&] {
        while (!release.load())
            L_CLOCK_Sleep(5);
    });
    EXPECT_EQ(L_TASK_SetPriority(NAVTASK, 2), 0);
    EXPECT_EQ(L_TASK_GetPriority(NAVTASK), 2);
    release.store(true);
    ASSERT_TRUE(wait_task_done(NAVTASK));
    EXPECT_EQ(L_TASK_SetPriority(NAVTASK, 98), 0);
}

TEST(KernelTasks, SelfTerminateNeverReturns) {
    std::atomic<bool> after{false};
    run_as_task(ALARMTASK, [&] {
        L_TASK_Terminate(0);
        after.store(true);
    });
    ASSERT_TRUE(wait_task_done(ALARMTASK));
    EXPECT_FALSE(after.load());
    EXPECT_FALSE(L_TASK_bIsRunning(ALARMTASK));
}

TEST(KernelTasks, TerminateEndsTaskBlockedInKernelWaits) {
    // One task blocked in each kind of kernel wait; each ends when terminated.
    run_as_task(WTEMPTASK, [] { L_MBOX_ReceiveWait(M_WTEMP); });
    run_as_task(BATTTASK, [] { L_SEMA_Wait(SEMA_TIMER_INFO); });
    run_as_task(BUTTONTASK, [] { L_CLOCK_Sleep(600000); });
    for (TASK t : {WTEMPTASK, BATTTASK, BUTTONTASK}) {
        EXPECT_EQ(L_TASK_Terminate(t), 0);
        EXPECT_TRUE(wait_task_done(t)) << str_tasks[t];
        EXPECT_FALSE(L_TASK_bIsRunning(t));
    }
    // The semaphore is free for the next waiter.
    EXPECT_EQ(L_SEMA_GetWaitingTaskID(SEMA_TIMER_INFO), -lsSEMA_PENDING);
    // A terminated task can be started again.
    std::atomic<bool> again{false};
    run_as_task(WTEMPTASK, [&] { again.store(true); });
    ASSERT_TRUE(wait_task_done(WTEMPTASK));
    EXPECT_TRUE(again.load());
}

} // namespace
