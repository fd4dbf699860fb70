// The weather data task's receiver handling, driven call by call: its
// requests are taken from the link's mailbox and answered by the test as
// the link would (a reply, a time-out, an exception, a short reply). The
// poll processor (attention words, SXMA, receiver alerts), the version
// gate, the retry rule on the block download, the no-data block and the
// stale scan's order.
#include "weather/tasks/t_xmweather_data_internal.h"

#include "accessory/bus/u_accessory.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/mail_payload.h"
#include "ui/framework/t_alarm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct Request {
    U8 fc;
    U16 reg;
    U16 count;
    std::vector<U16> values;
    MSG_SEND_2_ACCESSORY* mail;
    std::string text() const {
        std::string s =
            (fc == 3 ? "read " : "write ") + std::to_string(reg) + "/" + std::to_string(count);
        for (U16 v : values)
            s += " " + std::to_string(v);
        return s;
    }
};

U16 get16(const U8* p) {
    return static_cast<U16>(p[0] << 8 | p[1]);
}

// What the task has posted to the link since last asked.
std::vector<Request> requests() {
    std::vector<Request> out;
    while (MSGHEADER* h = L_MBOX_Receive(M_ACC_COMM)) {
        auto* m = reinterpret_cast<MSG_SEND_2_ACCESSORY*>(h);
        const U8* t = m->pu8Transmit;
        Request r{t[1], get16(t + 2), get16(t + 4), {}, m};
        if (r.fc == 16)
            for (int i = 0; i < r.count; ++i)
                r.values.push_back(get16(t + 7 + 2 * i));
        out.push_back(r);
    }
    return out;
}

std::vector<std::string> texts(const std::vector<Request>& rs) {
    std::vector<std::string> out;
    for (const Request& r : rs)
        out.push_back(r.text());
    return out;
}

enum class How { Good, Timeout, Busy, IllegalAddress, IllegalValue, Short };

// Answers a request as the link returns it, and hands it to the task.
void answer(const Request& r, How how, const std::vector<U16>& values = {}) {
    MSG_SEND_2_ACCESSORY* m = r.mail;
    U8* rx = m->pu8Receive;
    m->error = ERROR_NO_ERROR;
    switch (how) {
    case How::Good:
    case How::Short:
        if (r.fc == 3) {
            const int n = how == How::Short ? r.count - 1 : r.count;
            rx[1] = 3;
            rx[2] = static_cast<U8>(2 * n);
            for (int i = 0; i < n; ++i) {
                const U16 v = i < static_cast<int>(values.size()) ? values[i] : 0;
                rx[3 + 2 * i] = static_cast<U8>(v >> 8);
                rx[4 + 2 * i] = static_cast<U8>(v);
            }
        }
        break;
    case How::Timeout:
        m->error = ERROR_TIMEOUT;
        break;
    case How::Busy:
    case How::IllegalAddress:
    case How::IllegalValue:
        rx[1] = static_cast<U8>(r.fc | 0x80);
        rx[2] = how == How::Busy ? 6 : how == How::IllegalAddress ? 2 : 3;
        break;
    }
    T_XMWEATHER_DATA_vHandleRx(m);
}

void drain(MBOX box) {
    while (MSGHEADER* h = L_MBOX_Receive(box))
        mail_dispose(h);
}

MSG_SEND_2_ACCESSORY* poll_reply(U16 attention, U16 connection, U16 alert, U16 age) {
    auto* m = static_cast<MSG_SEND_2_ACCESSORY*>(calloc(1, sizeof(MSG_SEND_2_ACCESSORY)));
    static U8 rx[3 + 12];
    const U16 regs[6] = {attention, connection, 3, 1, alert, age};
    rx[0] = 5;
    rx[1] = 3;
    rx[2] = 12;
    for (int i = 0; i < 6; ++i) {
        rx[3 + 2 * i] = static_cast<U8>(regs[i] >> 8);
        rx[4 + 2 * i] = static_cast<U8>(regs[i]);
    }
    m->pu8Receive = rx;
    m->u32RxCount = sizeof rx;
    return m;
}

void poll(U16 attention, U16 connection = 3, U16 alert = ALERT_NO_ALERT, U16 age = 0) {
    MSG_SEND_2_ACCESSORY* m = poll_reply(attention, connection, alert, age);
    T_XMWEATHER_DATA_vProcessPoll(m);
    free(m);
}

class WeatherTask : public ::testing::Test {
  protected:
    void SetUp() override {
        xmw_reset_state();
        xmw_clear_slots();
        xmw_clear_places_and_alerts();
        s_mboxAccComm = M_ACC_COMM;
        s_eAccessoryStatus = ACCESSORY_FOUND;
        s_fAlertRadius = s_fMinAlertRadius = 96560.0f;
        drain(M_ACC_COMM);
    }
    void TearDown() override {
        for (const Request& r : requests()) {
            H_MEMORY_vFree(r.mail->pu8Transmit);
            H_MEMORY_vFree(r.mail);
        }
        drain(M_XMWEATHER);
        drain(M_ALARM);
        drain(M_XMWEATHER_DATA);
    }
    // Places slot i at the corner and starts its download.
    void start_block(int i, double lat, double lon) {
        DATA_TILE& t = s_aLiveTiles[i];
        t.u16Index = static_cast<U16>(i);
        t.posStart = {lat, lon};
        t.u8Resolution = XMW_RESOLUTION;
        t.flags.bUpdate = 1;
        ASSERT_TRUE(T_XMWEATHER_DATA_bStartReadDataBlock(&t));
    }
};

TEST_F(WeatherTask, AttentionWordsReadTheirRecordsInOrderThenAcknowledge) {
    struct Case {
        U16 word;
        std::vector<std::string> sent;
    } cases[] = {
        {0x0045, {"read 48/13", "read 144/4", "write 4/1 69"}},
        {0x0001, {"write 4/1 1"}},
        {0x007C, {}},
        {0x007D,
         {"read 48/13", "read 80/29", "read 112/9", "read 128/2", "read 144/4", "write 4/1 125"}},
    };
    for (const Case& c : cases) {
        poll(c.word);
        const std::vector<Request> rs = requests();
        EXPECT_EQ(texts(rs), c.sent) << std::hex << c.word;
        for (const Request& r : rs)
            answer(r, How::Good);
        // Nothing follows the acknowledgement.
        EXPECT_TRUE(requests().empty());
    }
}

TEST_F(WeatherTask, ConnectionStatusBecomesTheAlertOnlyWhenItChanges) {
    constexpr U32 kUntouched = 99;
    struct Case {
        U16 status;
        U32 sxma;
    } cases[] = {
        {3, XMALERT_NONE},
        {4, XMALERT_SIGNAL},
        {4, kUntouched},
        {13, XMALERT_NONE},
        {5, XMALERT_CHECK_ANTENNA},
        {6, XMALERT_CH_UNAVAILABLE},
        {7, XMALERT_CH_UNAVAILABLE},
        {8, XMALERT_CH_UNAVAILABLE},
        {10, XMALERT_CH_UNAUTHORIZED},
        {11, XMALERT_CH_UNAUTHORIZED},
        {1, XMALERT_LOADING},
        {2, XMALERT_LOADING},
        {9, XMALERT_LOADING},
        {12, XMALERT_LOADING},
        {0, XMALERT_NONE},
    };
    for (const Case& c : cases) {
        H_DATABASE_bUpdateEverythingU32(FCID("SXMA"), kUntouched, P_NORMAL, D_UNKNOWN, nullptr,
                                        DB_NO_TIMEOUT);
        poll(0, c.status);
        U32 v = 0;
        ASSERT_TRUE(db_read_valid_u32(FCID("SXMA"), &v));
        EXPECT_EQ(v, c.sxma) << c.status;
    }
}

TEST_F(WeatherTask, ReceiverAlertsRaiseTheirAlarmsOnChange) {
    H_DATABASE_bUpdateEverythingU32(FCID("TALR"), M_ALARM, P_NORMAL, D_MAILBOX, nullptr,
                                    DB_NO_TIMEOUT);
    struct Case {
        U16 alert;
        int alarm; // 0: none
    } cases[] = {
        {ALERT_NO_ALERT, 0},
        {ALERT_NO_SIGNAL, 0},
        {ALERT_CHECK_ANTENNA, WEATHER_LINK_ALARM_CHECK_ANTENNA},
        {ALERT_HARDWARE_FAILURE, WEATHER_LINK_ALARM_HARDWARE_FAILURE},
        {ALERT_HARDWARE_FAILURE, 0},
        {ALERT_NVN_CLEAR_SUCCESS, WEATHER_LINK_ALARM_NVN_CLEAR_SUCCESS},
        {ALERT_NVN_CLEAR_FAILURE, WEATHER_LINK_ALARM_NVN_CLEAR_FAILURE},
        {ALERT_NO_ALERT, 0},
    };
    for (const Case& c : cases) {
        poll(0, 3, c.alert);
        std::vector<int> raised;
        while (MSGHEADER* h = L_MBOX_Receive(M_ALARM)) {
            auto* a = reinterpret_cast<ALARM_SET_MESSAGE*>(h);
            EXPECT_EQ(a->header.Cmd, CMD_ID_SET_ALARM);
            EXPECT_EQ(a->InitialToneID, TONE_GENERAL_ALERT);
            EXPECT_NE(a->pMessageString, nullptr);
            raised.push_back(static_cast<int>(a->Priority));
            mail_dispose(h);
        }
        EXPECT_EQ(raised, c.alarm ? std::vector<int>{c.alarm} : std::vector<int>{}) << c.alert;
    }
}

TEST_F(WeatherTask, VersionsThatNeedNoNewFirmware) {
    for (U16 v : {0, 1, 3, 1020})
        EXPECT_TRUE(T_XMWEATHER_DATA_bCompareVersions(v)) << v;
    for (U16 v : {4, 1019, 1021, 0xFFFF})
        EXPECT_FALSE(T_XMWEATHER_DATA_bCompareVersions(v)) << v;
}

// The retry rule on a block download: how often the block request goes out
// for each kind of failure, and what comes next.
TEST_F(WeatherTask, BlockRequestsFollowTheRetryRule) {
    struct Case {
        const char* what;
        std::vector<How> replies; // to the block request, in turn
        int sent;                 // block requests in all
        bool reads;               // segment 0 read follows
    } cases[] = {
        {"unanswered", {How::Timeout, How::Timeout, How::Timeout}, 3, false},
        {"twice unanswered", {How::Timeout, How::Timeout, How::Good}, 3, true},
        {"illegal address", {How::IllegalAddress}, 1, false},
        {"illegal value", {How::IllegalValue}, 1, false},
        {"busy four times", {How::Busy, How::Busy, How::Busy, How::Busy, How::Good}, 5, true},
        {"busy between time-outs",
         {How::Timeout, How::Busy, How::Busy, How::Timeout, How::Timeout},
         5,
         false},
    };
    for (const Case& c : cases) {
        xmw_clear_slots();
        start_block(0, 31, -81);
        int sent = 0;
        bool reads = false;
        for (How h : c.replies) {
            std::vector<Request> rs = requests();
            ASSERT_EQ(rs.size(), 1u) << c.what;
            ASSERT_EQ(rs[0].text(), "write 160/3 65455 31 2") << c.what;
            ++sent;
            answer(rs[0], h);
        }
        for (const Request& r : requests()) {
            EXPECT_NE(r.reg, XMW_REG_BLOCK_REQUEST) << c.what;
            reads |= r.fc == 3 && r.reg == XMW_REG_SEGMENTS;
            H_MEMORY_vFree(r.mail->pu8Transmit);
            H_MEMORY_vFree(r.mail);
        }
        EXPECT_EQ(sent, c.sent) << c.what;
        EXPECT_EQ(reads, c.reads) << c.what;
        // A given-up block leaves the reader free.
        EXPECT_EQ(s_sReadBlock.busy, c.reads ? TRUE : FALSE) << c.what;
    }
}

// A segment reply that does not carry its 32 registers is a failed try:
// its bytes are never taken as cells.
TEST_F(WeatherTask, AShortSegmentReplyIsAFailedTry) {
    start_block(0, 31, -81);
    answer(requests().at(0), How::Good);
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::vector<Request> rs = requests();
        ASSERT_EQ(rs.size(), 1u);
        EXPECT_EQ(rs[0].text(), "read 8192/32");
        answer(rs[0], How::Short, std::vector<U16>(32, 0x0E00));
    }
    EXPECT_TRUE(requests().empty());
    EXPECT_FALSE(s_sReadBlock.busy);
    EXPECT_EQ(s_aLiveTiles[0].aData[0][0].u16CurrentData, 0);
    EXPECT_FALSE(s_aLiveTiles[0].flags.bValid);
}

TEST_F(WeatherTask, ABlockWithoutDataIsAskedAgainAndNotReadOn) {
    start_block(0, 31, -81);
    answer(requests().at(0), How::Good);
    std::vector<Request> rs = requests();
    ASSERT_EQ(rs.size(), 1u);
    std::vector<U16> seg(32, 0);
    seg[0] = XMW_NO_DATA_BLOCK;
    answer(rs[0], How::Good, seg);
    EXPECT_FALSE(s_aLiveTiles[0].flags.bValid);
    // Nothing else waits: the same block is asked for again at once, and
    // no second segment is read.
    rs = requests();
    ASSERT_EQ(rs.size(), 1u);
    EXPECT_EQ(rs[0].text(), "write 160/3 65455 31 2");
    EXPECT_TRUE(s_sReadBlock.busy);
}

TEST_F(WeatherTask, AWholeBlockIsReadInSegmentsAndAnnounced) {
    start_block(4, 33, -81);
    answer(requests().at(0), How::Good);
    for (int s = 0; s < XMW_SEGMENTS; ++s) {
        std::vector<Request> rs = requests();
        ASSERT_EQ(rs.size(), 1u) << s;
        ASSERT_EQ(rs[0].reg, XMW_REG_SEGMENTS + 32 * s);
        std::vector<U16> seg(32);
        for (int i = 0; i < 16; ++i) {
            seg[2 * i] = static_cast<U16>(s << 8 | i);
            seg[2 * i + 1] = 0x8000;
        }
        answer(rs[0], How::Good, seg);
    }
    const DATA_TILE& t = s_aLiveTiles[4];
    EXPECT_TRUE(t.flags.bValid);
    EXPECT_FALSE(t.flags.bUpdate);
    EXPECT_FALSE(s_sReadBlock.busy);
    // Segment 17: column 8, rows 16 to 31.
    EXPECT_EQ(t.aData[8][16].u16CurrentData, 17 << 8 | 0);
    EXPECT_EQ(t.aData[8][31].u16CurrentData, 17 << 8 | 15);
    MSGHEADER* h = L_MBOX_Receive(M_XMWEATHER);
    ASSERT_NE(h, nullptr);
    auto* n = reinterpret_cast<MSG_XMWEATHER_OVERLAY_NEW_DATA*>(h);
    EXPECT_EQ(n->header.Cmd, CMD_ID_XMWEATHER_OVERLAY_NEW_DATA);
    EXPECT_EQ(n->u32DataIdx, 4u);
    EXPECT_EQ(n->u8Resolution, 16);
    EXPECT_LT(n->ptULMM.x, n->ptLRMM.x);
    EXPECT_GT(n->ptULMM.y, n->ptLRMM.y);
    mail_dispose(h);
}

TEST_F(WeatherTask, StaleBlocksAreTakenHighestSlotFirst) {
    for (int i : {2, 6}) {
        DATA_TILE& t = s_aLiveTiles[i];
        t.u16Index = static_cast<U16>(i);
        t.posStart = {29.0 + i, -81};
        t.u8Resolution = XMW_RESOLUTION;
        t.flags.bValid = 1;
        t.u32Timestamp = H_TICK_u32ReadFreeRunningTimerInMilliSeconds() - 90001;
    }
    T_XMWEATHER_DATA_vRescanCurrentConditions();
    std::vector<Request> rs = requests();
    ASSERT_EQ(rs.size(), 1u);
    EXPECT_EQ(rs[0].values.at(1), 35); // slot 6's corner
    EXPECT_TRUE(s_aLiveTiles[2].flags.bUpdate);
    for (const Request& r : rs) {
        H_MEMORY_vFree(r.mail->pu8Transmit);
        H_MEMORY_vFree(r.mail);
    }
    // A fresh block is not stale.
    s_sReadBlock.busy = FALSE;
    s_aLiveTiles[2].flags.bUpdate = 0;
    s_aLiveTiles[2].u32Timestamp = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
    s_aLiveTiles[6].flags.bUpdate = 0;
    s_aLiveTiles[6].u32Timestamp = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
    T_XMWEATHER_DATA_vRescanCurrentConditions();
    EXPECT_TRUE(requests().empty());
}

// The point query writes its sixteenths, reads the result, and takes it
// only when the receiver echoes the point asked for; a failed request gives
// the preset answer, code 7 and no alert.
TEST_F(WeatherTask, PointQueriesTakeOnlyAnAnswerThatEchoesThePoint) {
    struct Case {
        const char* what;
        How write;
        std::vector<U16> result; // empty: no read expected
        U16 current, advisory;
    } cases[] = {
        {"echoed", How::Good, {static_cast<U16>(-1289), 489, 0x2C00, 0x0580}, 0x2C00, 0x0580},
        {"another point",
         How::Good,
         {static_cast<U16>(-1289), 488, 0x2C00, 0x0580},
         0x0700,
         0x8000},
        {"refused", How::IllegalAddress, {}, 0x0700, 0x8000},
    };
    for (const Case& c : cases) {
        POSITION where{30.53, -80.53};
        POINT mm{};
        nv_DegrToMeter(&where, &mm);
        // No city within 10 m of the point: a grid query.
        T_XMWEATHER_DATA_vRequestInfoData(&mm, &where, 10);
        std::vector<Request> rs = requests();
        ASSERT_EQ(texts(rs), std::vector<std::string>{"write 176/2 64247 489"}) << c.what;
        answer(rs[0], c.write);
        if (!c.result.empty()) {
            rs = requests();
            ASSERT_EQ(texts(rs), std::vector<std::string>{"read 176/4"}) << c.what;
            answer(rs[0], How::Good, c.result);
        }
        EXPECT_TRUE(requests().empty()) << c.what;
        MSGHEADER* h = L_MBOX_Receive(M_XMWEATHER_DATA);
        ASSERT_NE(h, nullptr) << c.what;
        auto* r = reinterpret_cast<MSG_XMWEATHER_INFO_RESPONSE*>(h);
        EXPECT_EQ(r->header.Cmd, CMD_ID_XMWEATHER_INFO_RESPONSE);
        EXPECT_EQ(r->eAction, ACTION_INFO_GRID_INFO);
        EXPECT_EQ(r->u16CityPlaceID, XMW_NO_PLACE);
        EXPECT_EQ(r->u16CurrentData, c.current) << c.what;
        EXPECT_EQ(r->u16AdvisoryData, c.advisory) << c.what;
        mail_dispose(h);
    }
}

} // namespace
