// Mailboxes: priority order, arrival signalling, the reply protocol.
#include "support/task.h"
#include "support/wait.h"

#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_mbox_watch.h"
#include "core/runtime/l_sema.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

struct TestMail {
    GENERIC_MESSAGE header;
    int tag;
    int result;
};

TestMail* mail(int tag) {
    auto* m = static_cast<TestMail*>(H_MEMORY_pvMalloc(sizeof(TestMail)));
    m->header.Cmd = CMD_ID_USER_TEST;
    m->tag = tag;
    m->result = 0;
    return m;
}

std::vector<int> drain(MBOX box) {
    std::vector<int> tags;
    while (MSGHEADER* h = L_MBOX_Receive(box)) {
        tags.push_back(reinterpret_cast<TestMail*>(h)->tag);
        H_MEMORY_vDumpMail(h);
    }
    return tags;
}

TEST(KernelMbox, PriorityOrderKeepsArrivalOrderWithinPriority) {
    const PRIORITY prio[] = {3, 1, 3, 2, 5, 1};
    for (int i = 0; i < 6; ++i)
        ASSERT_EQ(L_MBOX_Send(M_DEVELOPMENT, &mail(i)->header.msghdr, prio[i], 0), 0);
    EXPECT_EQ(drain(M_DEVELOPMENT), (std::vector<int>{1, 5, 3, 0, 2, 4}));
    EXPECT_EQ(L_MBOX_Receive(M_DEVELOPMENT), nullptr);
}

TEST(KernelMbox, ArrivalSemaphoreSignalledOnlyWhenEmptyMailboxGetsMail) {
    ASSERT_EQ(L_MBOX_DefineSema(M_BATHYMETRY, SEMA_MBOX_BATHYMETRY), 0);
    L_SEMA_SetPending(SEMA_MBOX_BATHYMETRY);
    for (int i = 0; i < 4; ++i)
        L_MBOX_Send(M_BATHYMETRY, &mail(i)->header.msghdr, 3, 0);
    EXPECT_EQ(L_SEMA_WaitTicks(SEMA_MBOX_BATHYMETRY, 1000), 0);
    // Three more sends signalled nothing more...
    EXPECT_EQ(L_SEMA_WaitTicks(SEMA_MBOX_BATHYMETRY, 20), -lsTIMEOUT);
    // ...yet draining finds all four.
    EXPECT_EQ(drain(M_BATHYMETRY).size(), 4u);
    L_MBOX_DefineSema(M_BATHYMETRY, 0);
}

TEST(KernelMbox, HeaderIsStamped) {
    TestMail* m = mail(7);
    ASSERT_EQ(L_MBOX_Send(M_DEVELOPMENT, &m->header.msghdr, 4, 0), 0);
    MSGHEADER* h = L_MBOX_Receive(M_DEVELOPMENT);
    ASSERT_EQ(h, &m->header.msghdr);
    EXPECT_EQ(h->MsgPriority, 4);
    EXPECT_EQ(h->task, MAINTHREAD);
    EXPECT_EQ(h->sema, 0);
    H_MEMORY_vFree(m);
}

TEST(KernelMbox, BadNumbers) {
    TestMail* m = mail(1);
    EXPECT_EQ(L_MBOX_Send(0, &m->header.msghdr, 3, 0), -lsMBOX_INVALID);
    EXPECT_EQ(L_MBOX_Send(72, &m->header.msghdr, 3, 0), -lsMBOX_INVALID);
    EXPECT_EQ(L_MBOX_Receive(72), nullptr);
    EXPECT_EQ(L_MBOX_DefineSema(M_DEVELOPMENT, 281), -lsSEMA_INVALID);
    H_MEMORY_vFree(m);
}

TEST(KernelMbox, SendWaitGetsTheReceiversResult) {
    support::run_as_task(INLINETESTTASK, [] {
        MSGHEADER* h = L_MBOX_ReceiveWait(M_INLINETEST);
        reinterpret_cast<TestMail*>(h)->result = reinterpret_cast<TestMail*>(h)->tag * 2;
        H_MEMORY_vDumpMail(h); // acknowledges, does not free
    });
    TestMail* m = mail(21);
    EXPECT_EQ(L_MBOX_SendWait(M_INLINETEST, &m->header.msghdr, 3, SEMA_USER_TEST), 0);
    EXPECT_EQ(m->result, 42);
    H_MEMORY_vFree(m);
    EXPECT_TRUE(support::wait_task_done(INLINETESTTASK));
}

// A late answer to an earlier mail that timed out signals the same
// semaphore: it must not pass for the answer to the mail now waited on
// (the shutdown sweep took it for the settings store's answer and ended the
// process before the settings were saved).
TEST(KernelMbox, ALateAnswerToAnotherMailDoesNotEndTheWait) {
    support::run_as_task(INLINETESTTASK, [] {
        MSGHEADER* h = L_MBOX_ReceiveWait(M_INLINETEST);
        L_SEMA_Signal(SEMA_USER_TEST); // someone else's late answer
        L_CLOCK_Sleep(50);
        reinterpret_cast<TestMail*>(h)->result = 42;
        H_MEMORY_vDumpMail(h);
    });
    TestMail* m = mail(21);
    EXPECT_EQ(L_MBOX_SendWait(M_INLINETEST, &m->header.msghdr, 3, SEMA_USER_TEST), 0);
    EXPECT_EQ(m->result, 42);
    H_MEMORY_vFree(m);
    EXPECT_TRUE(support::wait_task_done(INLINETESTTASK));

    // With a limit: a stray signal and no answer still times out.
    support::run_as_task(INLINETESTTASK, [] {
        L_CLOCK_Sleep(20);
        L_SEMA_Signal(SEMA_A2D_TEST);
    });
    m = mail(2);
    EXPECT_EQ(L_MBOX_SendWaitTicks(M_SLPTEST, &m->header.msghdr, 3, SEMA_A2D_TEST, 100),
              -lsTIMEOUT);
    EXPECT_TRUE(support::wait_task_done(INLINETESTTASK));
    EXPECT_EQ(L_MBOX_Receive(M_SLPTEST), &m->header.msghdr);
    H_MEMORY_vFree(m);
}

TEST(KernelMbox, SendWaitTicksTimesOutWhenNobodyAnswers) {
    TestMail* m = mail(1);
    EXPECT_EQ(L_MBOX_SendWaitTicks(M_SLPTEST, &m->header.msghdr, 3, SEMA_A2D_TEST, 30), -lsTIMEOUT);
    // The mail still belongs to the mailbox.
    EXPECT_EQ(L_MBOX_Receive(M_SLPTEST), &m->header.msghdr);
    H_MEMORY_vFree(m);
}

TEST(KernelMbox, ReceiveWaitTicksGivesUpAndReceiveWaitWakes) {
    EXPECT_EQ(L_MBOX_ReceiveWaitTicks(M_SOCKET, 20), nullptr);
    std::thread sender([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        L_MBOX_Send(M_SOCKET, &mail(9)->header.msghdr, 3, 0);
    });
    MSGHEADER* h = L_MBOX_ReceiveWait(M_SOCKET);
    sender.join();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(reinterpret_cast<TestMail*>(h)->tag, 9);
    H_MEMORY_vFree(h);
}

// A mail taken is not yet dealt with: the handled count moves to the sent
// count only when the receiver comes back and finds the box empty, whether
// it looks and goes, gives up waiting, or waits on.
TEST(KernelMbox, HandledCountFollowsTheReceiverBackToAnEmptyBox) {
    const MBOX box = M_DEVELOPMENT;
    // Each test starts on a fresh kernel: no receiver has come yet.
    EXPECT_FALSE(mbox_served(box));
    drain(box);
    EXPECT_TRUE(mbox_served(box));
    const U64 before = mbox_sent_count(box);
    EXPECT_EQ(mbox_handled_count(box), before);
    for (int i = 0; i < 2; ++i)
        L_MBOX_Send(box, &mail(i)->header.msghdr, 3, 0);
    EXPECT_EQ(mbox_sent_count(box), before + 2);
    for (int i = 0; i < 2; ++i) {
        MSGHEADER* h = L_MBOX_Receive(box);
        ASSERT_NE(h, nullptr);
        H_MEMORY_vFree(h);
        EXPECT_EQ(mbox_handled_count(box), before) << "after mail " << i;
    }
    EXPECT_EQ(L_MBOX_Receive(box), nullptr);
    EXPECT_EQ(mbox_handled_count(box), before + 2);

    L_MBOX_Send(box, &mail(3)->header.msghdr, 3, 0);
    MSGHEADER* h = L_MBOX_ReceiveWaitTicks(box, 1000);
    ASSERT_NE(h, nullptr);
    H_MEMORY_vFree(h);
    EXPECT_EQ(mbox_handled_count(box), before + 2);
    EXPECT_EQ(L_MBOX_ReceiveWaitTicks(box, 10), nullptr);
    EXPECT_EQ(mbox_handled_count(box), before + 3);

    // A receiver that waits without limit: the count moves as it waits.
    L_MBOX_Send(box, &mail(4)->header.msghdr, 3, 0);
    std::atomic<int> taken{0};
    std::thread receiver([&] {
        while (MSGHEADER* m = L_MBOX_ReceiveWait(box)) {
            const int tag = reinterpret_cast<TestMail*>(m)->tag;
            H_MEMORY_vFree(m);
            if (tag < 0) return;
            ++taken;
        }
    });
    EXPECT_TRUE(support::eventually([&] { return mbox_handled_count(box) == before + 4; }));
    EXPECT_EQ(taken, 1);
    L_MBOX_Send(box, &mail(-1)->header.msghdr, 3, 0);
    receiver.join();

    EXPECT_EQ(mbox_sent_count(72), 0u);
    EXPECT_EQ(mbox_handled_count(0), 0u);
    EXPECT_FALSE(mbox_served(0));
}

} // namespace
