// Many threads on one mailbox and one semaphore list: nothing is lost,
// nothing is delivered twice, priorities stay ordered. Bounded in count; run
// it under ThreadSanitizer with the "tsan" preset.
#include "support/task.h"
#include "support/wait.h"

#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct StressMail {
    GENERIC_MESSAGE header;
    int sender;
    int seq;
};

TEST(KernelStress, ManySendersOneDrainingTask) {
    constexpr int kSenders = 6, kEach = 2000;
    ASSERT_EQ(L_MBOX_DefineSema(M_HTML, SEMA_MBOX_HTML), 0);
    std::vector<int> last(kSenders, -1);
    std::atomic<int> received{0};
    std::atomic<bool> order_ok{true};
    support::run_as_task(HTMLTASK, [&] {
        const SEMA list[] = {SEMA_MBOX_HTML, SEMA_TIMER_CHART3D_RENDER, 0};
        while (received.load() < kSenders * kEach) {
            if (L_SEMA_WaitMultiple(list) != SEMA_MBOX_HTML) continue;
            // Drain completely: the semaphore fires only on empty -> not empty.
            while (MSGHEADER* h = L_MBOX_Receive(M_HTML)) {
                auto* m = reinterpret_cast<StressMail*>(h);
                // One sender's mails of one priority arrive in order.
                if (m->seq <= last[m->sender]) order_ok.store(false);
                last[m->sender] = m->seq;
                received.fetch_add(1);
                H_MEMORY_vDumpMail(h);
            }
        }
    });
    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s) {
        senders.emplace_back([s] {
            for (int i = 0; i < kEach; ++i) {
                auto* m = static_cast<StressMail*>(H_MEMORY_pvMalloc(sizeof(StressMail)));
                m->header.Cmd = CMD_ID_USER_TEST;
                m->sender = s;
                m->seq = i;
                L_MBOX_Send(M_HTML, &m->header.msghdr, 3, 0);
                // The timer-like semaphore competes with the mailbox.
                if (i % 64 == 0) L_SEMA_Signal(SEMA_TIMER_CHART3D_RENDER);
            }
        });
    }
    for (auto& t : senders)
        t.join();
    ASSERT_TRUE(support::wait_task_done(HTMLTASK, 60000));
    EXPECT_EQ(received.load(), kSenders * kEach);
    EXPECT_TRUE(order_ok.load());
    L_MBOX_DefineSema(M_HTML, 0);
}

TEST(KernelStress, SignalsAreNeverLostBetweenScanAndWait) {
    // A ping-pong of two semaphores between two threads: a lost wake-up
    // would hang the exchange.
    constexpr int kRounds = 5000;
    std::thread other([] {
        for (int i = 0; i < kRounds; ++i) {
            ASSERT_EQ(L_SEMA_Wait(SEMA_GDC0), 0);
            L_SEMA_Signal(SEMA_GDC1);
        }
    });
    for (int i = 0; i < kRounds; ++i) {
        L_SEMA_Signal(SEMA_GDC0);
        ASSERT_EQ(L_SEMA_WaitSeconds(SEMA_GDC1, 60), 0) << i;
    }
    other.join();
}

} // namespace
