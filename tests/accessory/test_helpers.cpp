// The register helpers: the requests they post and the values they read.
#include "accessory/bus/reprogram_banner.h"
#include "accessory/bus/t_downrigger.h"
#include "accessory/bus/u_accessory.h"

#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"

#include "support/wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

MSG_SEND_2_ACCESSORY* posted() {
    return reinterpret_cast<MSG_SEND_2_ACCESSORY*>(L_MBOX_Receive(M_ACC_COMM));
}

std::vector<U8> tx(const MSG_SEND_2_ACCESSORY* m) {
    return std::vector<U8>(m->pu8Transmit, m->pu8Transmit + m->u32TxCount);
}

void release(MSG_SEND_2_ACCESSORY* m) {
    H_MEMORY_vFree(m->pu8Transmit);
    H_MEMORY_vFree(m);
}

TEST(AccessoryHelpers, RequestsArePostedByteForByte) {
    struct Case {
        const char* what;
        void (*post)();
        std::vector<U8> bytes;
        U32 rxCount;
    } cases[] = {
        {"read 3 registers from 0x0102 of unit 5",
         [] { U_ACCESSORY_vSendReceiveMessage(7, 8, M_ACC_COMM, M_ACC_REPLY, 0x0102, 3, 5); },
         {0x05, 0x03, 0x01, 0x02, 0x00, 0x03},
         13},
        {"write 0x1234 and 0xFFFE at register 176 of unit 5",
         [] {
             U8* b = U_ACCESSORY_pu8GetTxMessageBuffer(2, 5);
             b[2] = 0;
             b[3] = 176;
             U_ACCESSORY_vInsertRegister(b, 0, 0x1234);
             U_ACCESSORY_vInsertRegister(b, 1, 0xFFFE);
             U_ACCESSORY_vSendTransmitMessage(b, 7, 8, M_ACC_COMM, M_ACC_REPLY);
         },
         {0x05, 0x10, 0x00, 0xB0, 0x00, 0x02, 0x04, 0x12, 0x34, 0xFF, 0xFE},
         11},
        {"a 32-bit value and a float, high half first",
         [] {
             U8* b = U_ACCESSORY_pu8GetTxMessageBuffer(4, 9);
             b[3] = 2;
             U_ACCESSORY_vInsertRegister32(b, 0, 0x12345678);
             volatile float f = 1.0f;
             U_ACCESSORY_vInsertRegisterFloat(b, 2, &f);
             U_ACCESSORY_vSendTransmitMessage(b, 7, 8, M_ACC_COMM, M_ACC_REPLY);
         },
         {9, 16, 0, 2, 0, 4, 8, 0x12, 0x34, 0x56, 0x78, 0x3F, 0x80, 0x00, 0x00},
         15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.post();
        MSG_SEND_2_ACCESSORY* m = posted();
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->header.Cmd, CMD_ID_SEND_2_ACCESSORY);
        EXPECT_EQ(m->header.msghdr.MsgPriority, MSG_PRIORITY_NORMAL);
        EXPECT_EQ(tx(m), c.bytes);
        EXPECT_EQ(m->pu8Receive, m->pu8Transmit);
        EXPECT_EQ(m->u32RxCount, c.rxCount);
        EXPECT_EQ(m->error, ERROR_NO_ERROR);
        EXPECT_EQ(m->replyMailbox, M_ACC_REPLY);
        EXPECT_EQ(m->private1, 7u);
        EXPECT_EQ(m->private2, 8u);
        release(m);
    }
}

TEST(AccessoryHelpers, RepliesAreReadHighHalfFirst) {
    U8 reply[] = {1, 3, 8, 0x12, 0x34, 0x56, 0x78, 0x3F, 0x80, 0x00, 0x00, 0};
    EXPECT_EQ(U_ACCESSORY_vExtractRegister32(reply, 0), 0x12345678u);
    EXPECT_EQ(U_ACCESSORY_vExtractRegister(reply, 1), 0x5678u);
    EXPECT_EQ(U_ACCESSORY_vExtractRegisterFloat(reply, 2), 1.0f);
}

TEST(AccessoryHelpers, BlocksAreStuffedInTheDestinationsByteOrder) {
    const U8 memory[] = {0x34, 0x12, 0xCD, 0xAB};
    for (auto [endian, first, second] : {std::tuple{DESTINATION_LITTLE_ENDIAN, 0x1234, 0xABCD},
                                         std::tuple{DESTINATION_BIG_ENDIAN, 0x3412, 0xCDAB}}) {
        U8 frame[7 + 6] = {};
        U_ACCESSORY_vStuffBuffer(frame, memory, 1, 2, endian);
        EXPECT_EQ(frame[7] | frame[8], 0) << "register 0 untouched";
        EXPECT_EQ(frame[9] << 8 | frame[10], first);
        EXPECT_EQ(frame[11] << 8 | frame[12], second);
    }
}

TEST(AccessoryHelpers, TheImageCheckWordIsNotReducedTo8Bits) {
    U8 bytes[] = {1, 2, 3};
    EXPECT_EQ(U_ACCESSORY_u32CalculateLRC(bytes, 3), 0xFFFFFFFAu);
    EXPECT_EQ(U_ACCESSORY_u32CalculateLRC(bytes, 0), 0u);
}

TEST(AccessoryHelpers, AnExchangeIsGoodOnlyWithoutErrorAndException) {
    U8 normal[] = {1, 3, 2, 0, 0, 0}, exception[] = {1, 0x83, 2, 0};
    struct Case {
        ACC_COMM_ERROR error;
        U8* reply;
        BOOLEAN good;
    } cases[] = {
        {ERROR_NO_ERROR, normal, TRUE},
        {ERROR_NO_ERROR, exception, FALSE},
        {ERROR_TIMEOUT, normal, FALSE},
        {ERROR_LRC, normal, FALSE},
    };
    for (const Case& c : cases) {
        MSG_SEND_2_ACCESSORY m{};
        m.error = c.error;
        m.pu8Receive = c.reply;
        EXPECT_EQ(U_ACCESSORY_bTransmitGood(&m), c.good) << c.error;
    }
}

TEST(AccessoryHelpers, WritesTooLongForOneFrameAreRefused) {
    EXPECT_EQ(U_ACCESSORY_pu8GetTxMessageBuffer(124, 1), nullptr);
    U8* b = U_ACCESSORY_pu8GetTxMessageBuffer(123, 1);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b[6], 246);
    H_MEMORY_vFree(b);
    U_ACCESSORY_vSendReceiveMessage(0, 0, M_ACC_COMM, M_ACC_REPLY, 0, 126, 1);
    EXPECT_EQ(posted(), nullptr);
}

// The banner of a bus unit's reprogramming: once an outcome has stood for
// the hold, the view task moves it on, and a success restarts the task once;
// a status the task set meanwhile is left as it is.
int s_nRestarts = 0;
void count_restart() {
    ++s_nRestarts;
}

TEST(ReprogramBanner, AnOutcomeMovesOnOnceAfterTheHold) {
    const struct Case {
        const char* what;
        ACCESSORY_STATUS outcome, after;
        BannerText text;
        int restarts;
    } cases[] = {
        {"success", ACCESSORY_PROGRAMMING_SUCCESSFUL, ACCESSORY_READY, BannerText::Success, 1},
        {"failed reset", ACCESSORY_FATAL_ERROR_RESETING, ACCESSORY_READY, BannerText::Success, 1},
        {"failed download", ACCESSORY_FATAL_ERROR_REPROGRAMMING, ACCESSORY_FOUND,
         BannerText::Failure, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s_nRestarts = 0;
        std::atomic<ACCESSORY_STATUS> status{ACCESSORY_PROGRAMMING}, seen{ACCESSORY_NOT_FOUND};
        ReprogramBanner<ACCESSORY_STATUS> banner{status, seen};
        EXPECT_EQ(banner.frame(0, count_restart).text, BannerText::Programming);
        status = c.outcome;
        // The first frame of an outcome starts its hold.
        EXPECT_EQ(banner.frame(0xFFFFFFFF, count_restart).text, c.text);
        ASSERT_TRUE(support::eventually([&] {
            banner.frame(0, count_restart);
            return status.load() != c.outcome;
        }));
        EXPECT_EQ(status.load(), c.after);
        EXPECT_EQ(banner.frame(0, count_restart).text, BannerText::None);
        EXPECT_EQ(s_nRestarts, c.restarts);
    }
}

TEST(ReprogramBanner, AStatusTheTaskSetMeanwhileWins) {
    s_nRestarts = 0;
    std::atomic<ACCESSORY_STATUS> status{ACCESSORY_PROGRAMMING_SUCCESSFUL},
        seen{ACCESSORY_PROGRAMMING_SUCCESSFUL};
    ReprogramBanner<ACCESSORY_STATUS> banner{status, seen};
    // The task moved on (the unit was lost) after the frame read the outcome.
    EXPECT_FALSE(banner.move_on(ACCESSORY_FATAL_ERROR_RESETING, ACCESSORY_READY));
    EXPECT_EQ(status.load(), ACCESSORY_PROGRAMMING_SUCCESSFUL);
    status = ACCESSORY_NOT_FOUND;
    EXPECT_FALSE(banner.move_on(ACCESSORY_PROGRAMMING_SUCCESSFUL, ACCESSORY_READY));
    EXPECT_EQ(status.load(), ACCESSORY_NOT_FOUND);
    EXPECT_EQ(banner.frame(0, count_restart).text, BannerText::None);
    EXPECT_EQ(s_nRestarts, 0);
}

// An outcome kept hidden behind another message keeps its whole hold for
// when it is shown: 2 s of hold, 3 s hidden after its first frame.
TEST(ReprogramBanner, TheHoldCountsOnlyWhileShown) {
    constexpr U32 kHold = 10000; // 2 s of the 200 us clock
    std::atomic<ACCESSORY_STATUS> status{ACCESSORY_FATAL_ERROR_REPROGRAMMING},
        seen{ACCESSORY_PROGRAMMING};
    ReprogramBanner<ACCESSORY_STATUS> banner{status, seen};
    EXPECT_EQ(banner.frame(kHold, nullptr).text, BannerText::Failure);
    const U32 hiddenFrom = H_TICK_u32ReadFreeRunningTimer();
    while (H_TICK_u32ElapsedTime(hiddenFrom, H_TICK_u32ReadFreeRunningTimer()) < 15000) {
        banner.hidden();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const ReprogramBanner<ACCESSORY_STATUS>::Frame shown = banner.frame(kHold, nullptr);
    EXPECT_FALSE(shown.held);
    EXPECT_EQ(shown.text, BannerText::Failure);
    EXPECT_EQ(status.load(), ACCESSORY_FATAL_ERROR_REPROGRAMMING);
    // Shown again, it runs out.
    ASSERT_TRUE(support::eventually([&] {
        banner.frame(kHold, nullptr);
        return status.load() == ACCESSORY_FOUND;
    }));
}

} // namespace
