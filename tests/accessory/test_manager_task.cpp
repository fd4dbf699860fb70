// The bus manager as a task, with the test playing the link: the polls it
// posts (order, mail priority, request bytes) and what they lead to.
#include "accessory/bus/t_acc_internal.h"

#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/system_state.h"
#include "support/task.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

namespace {

constexpr U8 kAnswering = 9;

struct Poll {
    std::vector<U8> request;
    U32 rxCount;
    PRIORITY priority;
    std::chrono::steady_clock::time_point at; // as the link took it
};

std::mutex g_lock;
std::vector<Poll> g_polls;

std::vector<Poll> polls() {
    std::lock_guard<std::mutex> l(g_lock);
    return g_polls;
}

// The link: unit 9 answers identity and attention reads (attention 0x0102),
// every other unit stays silent.
void fake_link() {
    db_publish_task_mailbox(FCID("TACC"), M_ACC_COMM, "Accessory Communications Task Maibox");
    for (;;) {
        auto* m = reinterpret_cast<MSG_SEND_2_ACCESSORY*>(L_MBOX_ReceiveWait(M_ACC_COMM));
        {
            std::lock_guard<std::mutex> l(g_lock);
            g_polls.push_back({std::vector<U8>(m->pu8Transmit, m->pu8Transmit + m->u32TxCount),
                               m->u32RxCount, m->header.msghdr.MsgPriority,
                               std::chrono::steady_clock::now()});
        }
        m->error = ERROR_TIMEOUT;
        if (m->pu8Transmit[0] == kAnswering) {
            const U8 registers = m->pu8Transmit[5];
            U8* r = m->pu8Receive;
            r[0] = kAnswering;
            r[1] = 3;
            r[2] = static_cast<U8>(2 * registers);
            for (U8 i = 0; i < 2 * registers; ++i)
                r[3 + i] = 0;
            if (registers == 1) {
                r[3] = 1;
                r[4] = 2;
            }
            m->error = ERROR_NO_ERROR;
        }
        L_MBOX_Send(m->replyMailbox, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0);
    }
}

TEST(AccessoryManagerTask, PollsGoOutInOrderAndAnOnlineUnitIsAskedForAttention) {
    {
        std::lock_guard<std::mutex> l(g_lock);
        g_polls.clear();
    }
    H_DATABASE_bUpdateEverythingU32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL, D_UNKNOWN, nullptr,
                                    DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingU32(FCID("XX09"), M_DOWNRIGGER, P_NORMAL, D_MAILBOX, nullptr,
                                    DB_NO_TIMEOUT);
    support::run_as_task(ACCCOMM, fake_link);
    support::start_task_once(ACCTASK, T_ACC_vMain);
    auto* run = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
    run->Cmd = CMD_ID_RUN_SYSTEM;
    L_MBOX_Send(M_ACCESSORY, &run->msghdr, MSG_PRIORITY_NORMAL, 0);

    // Two whole cycles.
    ASSERT_TRUE(support::eventually([] { return polls().size() >= 60; }));
    const std::vector<Poll> ps = polls();
    for (size_t i = 0; i < 60; ++i) {
        const U8 unit = static_cast<U8>(30 - i % 30);
        SCOPED_TRACE(static_cast<int>(unit));
        EXPECT_EQ(ps[i].priority, 4);
        const bool attention = i >= 30 && unit == kAnswering;
        EXPECT_EQ(ps[i].request, attention ? (std::vector<U8>{unit, 3, 0, 4, 0, 1})
                                           : (std::vector<U8>{unit, 3, 0, 0, 0, 14}));
        EXPECT_EQ(ps[i].rxCount, attention ? 10u : 36u);
    }
    // The next cycle waits 200 ms after the last poll's answer. The link
    // answers each poll after taking it, and the manager starts its pause
    // only on that answer, so the pause shows in full however slow the
    // machine.
    EXPECT_GE(ps[30].at - ps[29].at, std::chrono::milliseconds(200));

    // The driver heard of its unit, then of its attention value.
    std::vector<U32> heard;
    ASSERT_TRUE(support::eventually([&] {
        while (MSGHEADER* h = L_MBOX_Receive(M_DOWNRIGGER)) {
            auto* g = reinterpret_cast<GENERIC_MESSAGE*>(h);
            heard.push_back(
                g->Cmd == CMD_ID_ATTENTION
                    ? static_cast<U32>(reinterpret_cast<MSG_ATTENTION*>(h)->accessory_code)
                    : static_cast<U32>(g->Cmd));
            H_MEMORY_vFree(h);
        }
        return heard.size() >= 2;
    }));
    EXPECT_EQ(heard[0], static_cast<U32>(CMD_ID_UNIT_FOUND));
    EXPECT_EQ(heard[1], 0x0102u);
    EXPECT_EQ(acc_unit(kAnswering)->unitStatus, CONNECT_ONLINE);
}

} // namespace
