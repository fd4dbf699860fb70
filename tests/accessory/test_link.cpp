// One exchange of the link on a scripted line.
#include "accessory/bus/t_acc_comm.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace {

// A line that answers each wait with the next scripted batch; an empty
// batch is a silence. When the script runs out the line keeps `tail` up
// (empty: silent).
class ScriptedPort final : public AccLinkPort {
  public:
    std::string sent;
    std::deque<std::string> batches;
    std::string tail;
    std::vector<U32> waits;
    // What the line holds before the request: a reply that came late.
    std::string unread;
    // Characters the port has but has not handed up yet, as a unit whose
    // serial task runs late holds them: the next `slow` waits end empty,
    // then they come before anything else. `answer` reaches the port so
    // when the request is sent.
    std::string climbing, answer;
    int slow = 0;
    void send(const U8* bytes, size_t count) override {
        sent.append(reinterpret_cast<const char*>(bytes), count);
        if (!answer.empty()) climbing = std::exchange(answer, {});
    }
    void discard() override { unread.clear(); }
    bool arriving() override { return !climbing.empty(); }
    size_t receive(U8* out, size_t capacity, U32 ms) override {
        waits.push_back(ms);
        std::string b = tail;
        if (!climbing.empty()) {
            if (slow > 0) {
                --slow;
                return 0;
            }
            b = std::exchange(climbing, {});
        } else if (!unread.empty()) {
            b = std::exchange(unread, {});
        } else if (!batches.empty()) {
            b = batches.front();
            batches.pop_front();
        }
        const size_t n = std::min(capacity, b.size());
        std::copy(b.begin(), b.begin() + static_cast<long>(n), out);
        return n;
    }
};

struct Exchange {
    std::vector<U8> buffer;
    MSG_SEND_2_ACCESSORY m{};
    explicit Exchange(std::vector<U8> request, U32 capacity) : buffer(std::move(request)) {
        const U32 tx = static_cast<U32>(buffer.size());
        buffer.resize(std::max<size_t>(buffer.size(), capacity));
        m.pu8Transmit = m.pu8Receive = buffer.data();
        m.u32TxCount = tx;
        m.u32RxCount = capacity;
        m.error = ERROR_NO_ERROR;
    }
};

TEST(AccessoryLink, ASilentUnitEndsTheExchangeAfterOneSilence) {
    ScriptedPort port;
    Exchange x({1, 3, 0, 0, 0, 14}, 36);
    T_ACC_COMM_vTxRx(&x.m, port);
    EXPECT_EQ(port.sent, ":01030000000EEE\r\n");
    EXPECT_EQ(x.m.error, ERROR_TIMEOUT);
    ASSERT_EQ(port.waits.size(), 1u);
    EXPECT_EQ(port.waits[0], 40u);
}

TEST(AccessoryLink, AReplyInPiecesIsCollectedAndAnotherUnitsIgnored) {
    ScriptedPort port;
    // Unit 2's answer first (its check is right), then unit 1's in pieces.
    port.batches = {":0203020001F8\r\n", ":0103", "020102F7\r", "\n"};
    Exchange x({1, 3, 0, 0, 0, 1}, 7);
    T_ACC_COMM_vTxRx(&x.m, port);
    EXPECT_EQ(x.m.error, ERROR_NO_ERROR);
    EXPECT_EQ(x.buffer, (std::vector<U8>{1, 3, 2, 1, 2, 0xF7, 0}));
}

// A reply that came after its exchange gave up (the unit's 0x0102, or a
// part of one) is dropped: the request sent next gets its own reply. So is
// one still on its way up in the unit when the request goes.
TEST(AccessoryLink, ALateReplyIsNotTakenForTheNextRequestsReply) {
    for (const char* late : {":0103020102F7\r\n", ":010302"}) {
        for (const bool up : {true, false}) {
            ScriptedPort port;
            (up ? port.unread : port.climbing) = late;
            port.batches = {":0103020304F3\r\n"};
            Exchange x({1, 3, 0, 0, 0, 1}, 7);
            T_ACC_COMM_vTxRx(&x.m, port);
            EXPECT_EQ(x.m.error, ERROR_NO_ERROR) << late << " up " << up;
            EXPECT_EQ(x.buffer, (std::vector<U8>{1, 3, 2, 3, 4, 0xF3, 0})) << late << " up " << up;
        }
    }
}

// A reply that reached the unit within the silence but came up from its
// serial driver only later is the reply, not a time-out (after which the
// request would go again, and a write be done twice).
TEST(AccessoryLink, AReplyTheUnitHandsUpLateIsNoSilence) {
    ScriptedPort port;
    port.answer = ":0103020304F3\r\n";
    port.slow = 2;
    Exchange x({1, 3, 0, 0, 0, 1}, 7);
    T_ACC_COMM_vTxRx(&x.m, port);
    EXPECT_EQ(x.m.error, ERROR_NO_ERROR);
    EXPECT_EQ(x.buffer, (std::vector<U8>{1, 3, 2, 3, 4, 0xF3, 0}));
    EXPECT_EQ(port.waits.size(), 3u);
}

TEST(AccessoryLink, OnlyAnotherUnitsReplyEndsInATimeOut) {
    ScriptedPort port;
    port.batches = {":0203020001F8\r\n"};
    Exchange x({1, 3, 0, 0, 0, 1}, 7);
    const std::vector<U8> before = x.buffer;
    T_ACC_COMM_vTxRx(&x.m, port);
    EXPECT_EQ(x.m.error, ERROR_TIMEOUT);
    EXPECT_EQ(x.buffer, before);
}

TEST(AccessoryLink, ALineThatNeverCompletesAFrameEndsWithinASecond) {
    ScriptedPort port;
    port.tail = "0";
    port.batches = {":"};
    Exchange x({1, 3, 0, 0, 0, 1}, 7);
    T_ACC_COMM_vTxRx(&x.m, port);
    EXPECT_EQ(x.m.error, ERROR_TIMEOUT);
    // The line was waited on as long as it kept sending, and the last wait
    // was cut to what was left of the second.
    EXPECT_GT(port.waits.size(), 1u);
    EXPECT_LE(port.waits.back(), 40u);
}

TEST(AccessoryLink, ARequestTooLongForTheFrameIsNotSent) {
    ScriptedPort port;
    Exchange x(std::vector<U8>(ACC_MAX_REQUEST + 1, 1), 300);
    T_ACC_COMM_vTxRx(&x.m, port);
    EXPECT_EQ(x.m.error, ERROR_INTERNAL_ERROR);
    EXPECT_EQ(port.sent, "");
}

TEST(AccessoryLink, AnOverlongReplyAndABadCheckAreReportedAtOnce) {
    struct Case {
        const char* reply;
        U32 capacity;
        ACC_COMM_ERROR error;
    } cases[] = {
        {":0103020102F7\r\n", 5, ERROR_OVERRUN_ON_CONVERT},
        {":0103020102F8\r\n", 7, ERROR_LRC},
    };
    for (const Case& c : cases) {
        ScriptedPort port;
        port.batches = {c.reply};
        port.tail = ":01030201020000\r\n"; // never read: the exchange has ended
        Exchange x({1, 3, 0, 0, 0, 1}, c.capacity);
        T_ACC_COMM_vTxRx(&x.m, port);
        EXPECT_EQ(x.m.error, c.error) << c.reply;
        EXPECT_EQ(port.waits.size(), 1u) << c.reply;
    }
}

} // namespace
