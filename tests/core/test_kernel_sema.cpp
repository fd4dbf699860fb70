// Event semaphores and queues.
#include "support/task.h"
#include "support/wait.h"

#include "core/runtime/l_queue_bulk.h"
#include "core/runtime/l_sema.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(KernelSema, DoubleSignalIsAnOverrunAndOnlyOneWaitPasses) {
    const SEMA s = SEMA_FUSION_0;
    EXPECT_EQ(L_SEMA_Signal(s), 0);
    EXPECT_EQ(L_SEMA_Signal(s), -lsSEMA_OVERRUN);
    EXPECT_EQ(L_SEMA_GetWaitingTaskID(s), -lsSEMA_DONE);
    EXPECT_EQ(L_SEMA_Wait(s), 0);
    EXPECT_EQ(L_SEMA_WaitTicks(s, 20), -lsTIMEOUT);
    EXPECT_EQ(L_SEMA_GetWaitingTaskID(s), -lsSEMA_PENDING);
}

TEST(KernelSema, WaitMultipleReturnsEarliestFiredAndKeepsTheOthers) {
    const SEMA mbox = SEMA_FUSION_1, timer = SEMA_FUSION_2;
    const SEMA list[] = {mbox, timer, 0};
    L_SEMA_Signal(timer);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    L_SEMA_Signal(mbox);
    EXPECT_EQ(L_SEMA_WaitMultiple(list), timer);
    EXPECT_EQ(L_SEMA_WaitMultiple(list), mbox); // without blocking
}

TEST(KernelSema, SetPendingForgetsASignalNobodyWaitedFor) {
    const SEMA s = SEMA_FUSION_3;
    L_SEMA_Signal(s);
    EXPECT_EQ(L_SEMA_SetPending(s), 0);
    EXPECT_EQ(L_SEMA_WaitTicks(s, 20), -lsTIMEOUT);
}

TEST(KernelSema, BadNumbersAndLists) {
    EXPECT_EQ(L_SEMA_Signal(0), -lsSEMA_INVALID);
    EXPECT_EQ(L_SEMA_Signal(281), -lsSEMA_INVALID);
    const SEMA empty[] = {0};
    const SEMA bad[] = {300, -4, 0};
    EXPECT_EQ(L_SEMA_WaitMultiple(empty), -lsSEMA_INVALID);
    EXPECT_EQ(L_SEMA_WaitMultiple(bad), -lsSEMA_INVALID);
    // Invalid numbers inside a list are skipped.
    const SEMA mixed[] = {300, SEMA_FUSION_4, 0};
    L_SEMA_Signal(SEMA_FUSION_4);
    EXPECT_EQ(L_SEMA_WaitMultiple(mixed), SEMA_FUSION_4);
}

TEST(KernelSema, SecondWaiterGetsAConflict) {
    const SEMA s = SEMA_FUSION_5;
    std::thread waiter([&] { EXPECT_EQ(L_SEMA_Wait(s), 0); });
    ASSERT_TRUE(support::eventually([&] { return L_SEMA_GetWaitingTaskID(s) > 0; }));
    EXPECT_EQ(L_SEMA_Wait(s), -lsSEMA_WAIT_CONFLICT);
    // SetPending leaves a waited-on semaphore alone.
    EXPECT_EQ(L_SEMA_SetPending(s), 0);
    L_SEMA_Signal(s);
    waiter.join();
}

TEST(KernelSema, SignalFromAnotherThreadWakesTheWaiter) {
    const SEMA s = SEMA_FUSION_6;
    std::thread t([&] {
        support::eventually([&] { return L_SEMA_GetWaitingTaskID(s) > 0; });
        L_SEMA_Signal(s);
    });
    EXPECT_EQ(L_SEMA_WaitSeconds(s, 30), 0);
    t.join();
}

TEST(KernelSema, TimeOutReportsTimeOut) {
    // A deadline whose milliseconds carry into the next second.
    for (S32 ticks : {1, 999, 1001})
        EXPECT_EQ(L_SEMA_WaitTicks(SEMA_FUSION_7, ticks), -lsTIMEOUT) << ticks;
}

TEST(KernelQueue, FullEmptyAndConditionSemaphores) {
    const QUEUE q = Q_SOUND; // 2-byte elements, depth 16
    L_QUEUE_Purge(q);
    ASSERT_EQ(L_QUEUE_DefineSema(q, SEMS_FUSION_8, QF), 0);
    ASSERT_EQ(L_QUEUE_DefineSema(q, SEMA_FUSION_9, QNF), 0);
    ASSERT_EQ(L_QUEUE_DefineSema(q, SEMA_FUSION_10, QE), 0);
    EXPECT_EQ(L_QUEUE_DefineSema(q, SEMA_FUSION_10, 4), -lsQCOND_INVALID);
    L_SEMA_SetPending(SEMS_FUSION_8);
    L_SEMA_SetPending(SEMA_FUSION_9);
    L_SEMA_SetPending(SEMA_FUSION_10);
    U16 v = 0;
    EXPECT_EQ(L_QUEUE_Get(q, &v), -lsQUEUE_EMPTY);
    for (U16 i = 0; i < 16; ++i)
        ASSERT_EQ(L_QUEUE_Put(q, &i), 0);
    EXPECT_EQ(L_SEMA_WaitTicks(SEMS_FUSION_8, 0), 0); // QF on the last free place
    U16 extra = 99;
    EXPECT_EQ(L_QUEUE_Put(q, &extra), -lsQUEUE_FULL);
    EXPECT_EQ(L_QUEUE_Inquire(q), 16);
    ASSERT_EQ(L_QUEUE_Get(q, &v), 0);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(L_SEMA_WaitTicks(SEMA_FUSION_9, 0), 0); // QNF after a get from full
    // Wrap around the ring.
    for (U16 i = 16; i < 40; ++i) {
        ASSERT_EQ(L_QUEUE_Put(q, &i), 0);
        ASSERT_EQ(L_QUEUE_Get(q, &v), 0);
        ASSERT_EQ(v, i - 15);
    }
    EXPECT_EQ(L_QUEUE_Purge(q), 0);
    EXPECT_EQ(L_QUEUE_Inquire(q), 0);
    EXPECT_EQ(L_SEMA_WaitTicks(SEMA_FUSION_10, 0), 0); // QE
    EXPECT_EQ(L_QUEUE_Get(q, &v), -lsQUEUE_EMPTY);
    EXPECT_EQ(L_QUEUE_Put(0, &v), -lsQUEUE_INVALID);
    EXPECT_EQ(L_QUEUE_Put(13, &v), -lsQUEUE_INVALID);
}

// Bulk moves go in and out in order across the ring's end, stop at full
// and empty, and signal the conditions the single moves signal.
TEST(KernelQueue, BulkMovesWrapStopAtTheEdgesAndSignal) {
    const QUEUE q = Q_SOUND; // 2-byte elements, depth 16
    L_QUEUE_Purge(q);
    ASSERT_EQ(L_QUEUE_DefineSema(q, SEMA_FUSION_11, QNE), 0);
    ASSERT_EQ(L_QUEUE_DefineSema(q, SEMS_FUSION_8, QF), 0);
    ASSERT_EQ(L_QUEUE_DefineSema(q, SEMA_FUSION_9, QNF), 0);
    ASSERT_EQ(L_QUEUE_DefineSema(q, SEMA_FUSION_10, QE), 0);
    U16 in[40], out[40];
    for (U16 i = 0; i < 40; ++i)
        in[i] = static_cast<U16>(1000 + i);
    // Each step: put `put` elements from the next unsent one, then take up
    // to `get`; what each call moves, the count after, and which conditions
    // fired (QNE, QF, QNF, QE).
    struct Step {
        U32 put, put_moved, get, get_moved, held;
        bool qne, qf, qnf, qe;
    } steps[] = {
        {0, 0, 0, 0, 0, false, false, false, false}, // nothing to move, no signal
        {10, 10, 7, 7, 3, true, false, false, false},
        {20, 13, 0, 0, 16, true, true, false, false}, // full after 13: the rest refused
        {5, 0, 4, 4, 12, false, false, true, false},  // put into a full queue moves none
        {8, 4, 30, 16, 0, true, true, true, true},    // across the ring's end, then all out
        {0, 0, 5, 0, 0, false, false, false, false},  // get from empty
    };
    L_SEMA_SetPending(SEMA_FUSION_11);
    L_SEMA_SetPending(SEMS_FUSION_8);
    L_SEMA_SetPending(SEMA_FUSION_9);
    L_SEMA_SetPending(SEMA_FUSION_10);
    U16 next_in = 0, next_out = 0;
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(n++);
        const U32 put = queue_put_many(q, in + next_in, s.put);
        EXPECT_EQ(put, s.put_moved);
        next_in = static_cast<U16>(next_in + put);
        const U32 got = queue_get_many(q, out, s.get);
        EXPECT_EQ(got, s.get_moved);
        for (U32 i = 0; i < got; ++i)
            EXPECT_EQ(out[i], 1000 + next_out + i);
        next_out = static_cast<U16>(next_out + got);
        EXPECT_EQ(L_QUEUE_Inquire(q), static_cast<S32>(s.held));
        EXPECT_EQ(L_SEMA_WaitTicks(SEMA_FUSION_11, 0) == 0, s.qne);
        EXPECT_EQ(L_SEMA_WaitTicks(SEMS_FUSION_8, 0) == 0, s.qf);
        EXPECT_EQ(L_SEMA_WaitTicks(SEMA_FUSION_9, 0) == 0, s.qnf);
        EXPECT_EQ(L_SEMA_WaitTicks(SEMA_FUSION_10, 0) == 0, s.qe);
    }
    EXPECT_EQ(queue_put_many(13, in, 1), 0u);
    EXPECT_EQ(queue_get_many(0, out, 1), 0u);
}

TEST(KernelQueue, WaitingGetAndPutTimeOut) {
    const QUEUE q = Q_ETHERNET_TX;
    L_QUEUE_Purge(q);
    U32 v;
    EXPECT_EQ(L_QUEUE_GetWaitTicks(q, &v, 20), -lsQUEUE_EMPTY);
    std::thread t([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        U32 x = 0xABCD1234;
        L_QUEUE_Put(q, &x);
    });
    EXPECT_EQ(L_QUEUE_GetWait(q, &v), 0);
    EXPECT_EQ(v, 0xABCD1234u);
    t.join();
}

TEST(KernelQueue, DefinitionsWithoutRoomAreRefused) {
    U8 buffer[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    struct Case {
        U32 width, depth;
        void* buffer;
        U32 count;
    } cases[] = {
        {1, 0, buffer, 0},  {1, 0, buffer, 3},  {0, 4, buffer, 2},
        {1, 0, nullptr, 0}, {0, 4, nullptr, 0},
    };
    const QUEUE q = Q_MSSBCAST_RX;
    for (const Case& c : cases) {
        EXPECT_EQ(L_QUEUE_Define(q, c.width, c.depth, c.buffer, c.count), -lsQUEUE_NO_MEMORY)
            << c.width << " x " << c.depth;
        // The next use defines the queue from the table again.
        U16 v = 0x1234, out = 0;
        EXPECT_EQ(L_QUEUE_Put(q, &v), 0);
        EXPECT_EQ(L_QUEUE_Get(q, &out), 0);
        EXPECT_EQ(out, 0x1234);
        EXPECT_EQ(L_QUEUE_Inquire(q), 0);
    }
}

TEST(KernelQueue, DefineWithCallerBufferStartsWithItsElements) {
    static U8 buffer[4] = {1, 2, 3, 4};
    ASSERT_EQ(L_QUEUE_Define(Q_MSSBCAST_RX, 1, 4, buffer, 3), 0);
    U8 v;
    EXPECT_EQ(L_QUEUE_Inquire(Q_MSSBCAST_RX), 3);
    ASSERT_EQ(L_QUEUE_Get(Q_MSSBCAST_RX, &v), 0);
    EXPECT_EQ(v, 1);
    U8 x = 9;
    ASSERT_EQ(L_QUEUE_Put(Q_MSSBCAST_RX, &x), 0);
    EXPECT_EQ(buffer[3], 9);
}

} // namespace
