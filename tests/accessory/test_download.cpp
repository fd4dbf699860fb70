// The firmware download's frames and retries, with the test as the link.
#include "accessory/bus/u_accessory.h"

#include "core/runtime/h_database.h"
#include "core/runtime/l_mbox.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

constexpr U8 kUnit = 4;
constexpr U32 kTag = 0x77;

void publish_link() {
    db_publish_task_mailbox(FCID("TACC"), M_ACC_COMM, "Accessory Communications Task Maibox");
}

// Takes the frame the download posted and answers it: good, an exception,
// or a time-out.
enum class Answer { Good, Exception, TimeOut };

struct Link {
    std::vector<std::vector<U8>> frames;
    MSG_SEND_2_ACCESSORY* take() {
        auto* m = reinterpret_cast<MSG_SEND_2_ACCESSORY*>(L_MBOX_Receive(M_ACC_COMM));
        if (m) frames.emplace_back(m->pu8Transmit, m->pu8Transmit + m->u32TxCount);
        return m;
    }
    E_STATUS answer(void* c, Answer a) {
        MSG_SEND_2_ACCESSORY* m = take();
        EXPECT_NE(m, nullptr);
        if (!m) return DOWNLOAD_FAIL;
        EXPECT_EQ(m->private1, kTag);
        EXPECT_EQ(m->replyMailbox, M_DOWNRIGGER);
        m->error = a == Answer::TimeOut ? ERROR_TIMEOUT : ERROR_NO_ERROR;
        if (a == Answer::Exception) m->pu8Receive[1] = 0x90;
        return U_ACCESSORY_eProcessProgramming(c, m);
    }
};

U16 reg(const std::vector<U8>& frame, int n) {
    return static_cast<U16>(frame[7 + 2 * n] << 8 | frame[8 + 2 * n]);
}
U16 start_register(const std::vector<U8>& frame) {
    return static_cast<U16>(frame[2] << 8 | frame[3]);
}
U16 register_count(const std::vector<U8>& frame) {
    return static_cast<U16>(frame[4] << 8 | frame[5]);
}

std::vector<U8> image(size_t n) {
    std::vector<U8> v(n);
    std::iota(v.begin(), v.end(), U8{1});
    return v;
}

TEST(AccessoryDownload, AShortImageGoesAsBlockZeroAndALastBlock) {
    publish_link();
    std::vector<U8> img = image(124);
    const U32 check = U_ACCESSORY_u32CalculateLRC(img.data(), 124);
    Link link;
    void* c = U_ACCESSORY_pvStartCodeDownload(kUnit, img.data(), 124, M_DOWNRIGGER, check, kTag,
                                              DESTINATION_LITTLE_ENDIAN);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(link.answer(c, Answer::Good), DOWNLOAD_RUNNING);
    EXPECT_EQ(link.answer(c, Answer::Good), DOWNLOAD_RUNNING);
    EXPECT_EQ(link.answer(c, Answer::Good), DOWNLOAD_SUCCESS);
    ASSERT_EQ(link.frames.size(), 3u);

    EXPECT_EQ(link.frames[0], (std::vector<U8>{kUnit, 16, 0, 5, 0, 1, 2, 0, 2}));

    const std::vector<U8>& b0 = link.frames[1];
    EXPECT_EQ(start_register(b0), 16);
    EXPECT_EQ(register_count(b0), 33);
    EXPECT_EQ(reg(b0, 0), 0);
    // A little-endian unit reads the check word's low half first.
    EXPECT_EQ(reg(b0, 1), check & 0xFFFF);
    EXPECT_EQ(reg(b0, 2), check >> 16);
    EXPECT_EQ(reg(b0, 3), 0x0201); // image bytes 01 02
    EXPECT_EQ(reg(b0, 32), 0x3C3B);

    const std::vector<U8>& last = link.frames[2];
    EXPECT_EQ(start_register(last), 16);
    EXPECT_EQ(register_count(last), 33);
    EXPECT_EQ(reg(last, 0), 0x8001);
    EXPECT_EQ(reg(last, 1), 0x3E3D); // image bytes 61 and 62
}

TEST(AccessoryDownload, ABigEndianUnitGetsTheBytesInOrder) {
    publish_link();
    std::vector<U8> img = image(60);
    Link link;
    void* c = U_ACCESSORY_pvStartCodeDownload(kUnit, img.data(), 60, M_DOWNRIGGER, 0x11223344, kTag,
                                              DESTINATION_BIG_ENDIAN);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(link.answer(c, Answer::Good), DOWNLOAD_RUNNING);
    EXPECT_EQ(link.answer(c, Answer::Good), DOWNLOAD_RUNNING);
    EXPECT_EQ(link.answer(c, Answer::Good), DOWNLOAD_SUCCESS);
    ASSERT_EQ(link.frames.size(), 3u);
    EXPECT_EQ(reg(link.frames[1], 1), 0x1122);
    EXPECT_EQ(reg(link.frames[1], 2), 0x3344);
    EXPECT_EQ(reg(link.frames[1], 3), 0x0102);
    // All 60 bytes went in block 0: the last block carries none.
    EXPECT_EQ(register_count(link.frames[2]), 1);
    EXPECT_EQ(reg(link.frames[2], 0), 0x8001);
}

TEST(AccessoryDownload, EveryFrameIsTriedThreeTimes) {
    publish_link();
    std::vector<U8> img = image(124);
    struct Case {
        const char* what;
        std::vector<Answer> answers; // after the ones that reach the step
        int goodFirst;               // good answers before the failing step
    } cases[] = {
        {"exceptions to program mode",
         {Answer::Exception, Answer::Exception, Answer::Exception},
         0},
        {"time-outs of the last block", {Answer::TimeOut, Answer::TimeOut, Answer::TimeOut}, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Link link;
        void* c = U_ACCESSORY_pvStartCodeDownload(kUnit, img.data(), 124, M_DOWNRIGGER, 0, kTag,
                                                  DESTINATION_LITTLE_ENDIAN);
        ASSERT_NE(c, nullptr);
        for (int i = 0; i < k.goodFirst; ++i)
            EXPECT_EQ(link.answer(c, Answer::Good), DOWNLOAD_RUNNING);
        for (size_t i = 0; i < k.answers.size(); ++i)
            EXPECT_EQ(link.answer(c, k.answers[i]),
                      i + 1 < k.answers.size() ? DOWNLOAD_RUNNING : DOWNLOAD_FAIL);
        ASSERT_EQ(link.frames.size(), static_cast<size_t>(k.goodFirst) + 3);
        // The same frame, sequence number included, each time.
        EXPECT_EQ(link.frames[k.goodFirst], link.frames[k.goodFirst + 1]);
        EXPECT_EQ(link.frames[k.goodFirst], link.frames[k.goodFirst + 2]);
        EXPECT_EQ(link.take(), nullptr);
    }
}

TEST(AccessoryDownload, AnImageTheDownloadCannotSendIsRefused) {
    publish_link();
    std::vector<U8> img = image(64);
    for (U32 size : {0u, 58u, 61u}) {
        EXPECT_EQ(U_ACCESSORY_pvStartCodeDownload(kUnit, img.data(), size, M_DOWNRIGGER, 0, kTag,
                                                  DESTINATION_LITTLE_ENDIAN),
                  nullptr)
            << size;
    }
    EXPECT_EQ(L_MBOX_Receive(M_ACC_COMM), nullptr);
}

} // namespace
