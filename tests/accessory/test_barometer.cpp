// The barometer: the trend arithmetic, the alarm rule and the symbols as
// tables; and the driver as a task with the test playing the accessory link
// and the alarm and unit link tasks: the requests it sends, the retry rule,
// a short reply, an implausible history and what goes to the unit link.
#include "accessory/bus/t_acc.h"
#include "accessory/bus/t_barometer_internal.h"

#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/system_state.h"
#include "support/task.h"
#include "support/wait.h"
#include "unitlink/task/t_gateway.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>

namespace test_barometer {

TEST(BarometerTrend, RateAlarmAndArrowFollowTheSteps) {
    struct Case {
        float trend[5];
        float threshold;
        float rate;
        int steps;
        bool alarm;
        BaroArrow arrow;
    };
    const Case cases[] = {
        // Steps 1.0, 1.0, 0.5, 0.5: two exceed 2.0 / 4.
        {{1015.0f, 1014.0f, 1013.0f, 1012.5f, 1012.0f}, 2.0f, 0.75f, 4, true, BaroArrow::Up},
        // The same with the alarm off: no condition, the arrow still rises.
        {{1015.0f, 1014.0f, 1013.0f, 1012.5f, 1012.0f}, 0.0f, 0.75f, 4, false, BaroArrow::Up},
        // Falling by 0.5 a step: none beyond 2.0 / 4.
        {{1010.0f, 1010.5f, 1011.0f, 1011.5f, 1012.0f}, 2.0f, -0.5f, 4, false, BaroArrow::Down},
        // With 1.0 every step of 0.5 is beyond a quarter.
        {{1010.0f, 1010.5f, 1011.0f, 1011.5f, 1012.0f}, 1.0f, -0.5f, 4, true, BaroArrow::Down},
        {{1010.0f, 1010.6f, 1011.0f, 1011.5f, 1012.0f}, 2.0f, -0.5f, 4, true, BaroArrow::Down},
        // Value 1 no pressure: nothing walked.
        {{1015.0f, 800.0f, 1013.0f, 1012.5f, 1012.0f}, 2.0f, 0.0f, 0, false, BaroArrow::Level},
        // The walk stops at the first value that is no pressure.
        {{1015.0f, 1014.0f, 0.0f, 1012.5f, 1012.0f}, 2.0f, 1.0f, 1, true, BaroArrow::Up},
        // A rate of exactly an eighth is level.
        {{1012.5f, 1012.375f, 1012.25f, 1012.125f, 1012.0f},
         0.0f,
         0.125f,
         4,
         false,
         BaroArrow::Level},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trend[1]);
        const BaroRate r = baro_rate(c.trend, c.threshold);
        EXPECT_NEAR(r.rate, c.rate, 1e-4);
        EXPECT_EQ(r.steps, c.steps);
        EXPECT_EQ(r.alarm, c.alarm);
        EXPECT_EQ(baro_arrow(r.rate), c.arrow);
    }
}

TEST(BarometerTrend, WeatherSymbolFromSumAndPressure) {
    struct Case {
        float sum, pressure;
        BaroWeather weather;
    };
    const Case cases[] = {
        {-0.6f, 1030.0f, BaroWeather::CloudRain}, {-0.5f, 1030.0f, BaroWeather::Sun},
        {0.0f, 1001.9f, BaroWeather::CloudRain},  {0.0f, 1002.0f, BaroWeather::Cloud},
        {0.0f, 1008.9f, BaroWeather::Cloud},      {0.0f, 1009.0f, BaroWeather::SunCloud},
        {0.0f, 1015.9f, BaroWeather::SunCloud},   {0.0f, 1016.0f, BaroWeather::Sun},
    };
    for (const Case& c : cases)
        EXPECT_EQ(baro_weather(c.sum, c.pressure), c.weather) << c.sum << " " << c.pressure;
}

TEST(BarometerTrend, HistoryAltitudeAndFirstPoll) {
    S32 slots[BAROMETER_HISTORY_SLOTS] = {0, 10150, 10130, 10120, 10120};
    float trend[BAROMETER_TREND_VALUES];
    baro_trend_from_history(slots, trend);
    const float want[] = {1015.0f, 1014.0f, 1013.0f, 1012.5f, 1012.0f};
    for (int i = 0; i < BAROMETER_TREND_VALUES; ++i)
        EXPECT_FLOAT_EQ(trend[i], want[i]) << i;
    EXPECT_DOUBLE_EQ(baro_altitude_factor(0.0), 1.0);
    EXPECT_DOUBLE_EQ(baro_altitude_factor(850.0), std::exp(0.1));
    EXPECT_EQ(baro_first_poll_ms(0), 20000u);
    EXPECT_EQ(baro_first_poll_ms(10), 180000u);
}

TEST(BarometerView, BarsAboutTheMidpoint) {
    S32 bars[BAROMETER_GRAPH_BARS];
    S32 mid = -1;
    // An empty history: no bar but the last, which follows slot 0.
    S32 empty[BAROMETER_HISTORY_SLOTS] = {};
    baro_graph_bars(empty, 0, bars, &mid);
    EXPECT_EQ(mid, 0);
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(bars[k], 0) << k;
    EXPECT_EQ(bars[12], 50);

    // Even slots 0, 2, ... 24: 10100 to 10220 in steps of 10, newest
    // (slot 0) the smallest; odd slots are not read.
    S32 s[BAROMETER_HISTORY_SLOTS] = {};
    for (int k = 0; k < 13; ++k)
        s[2 * k] = 10100 + 10 * k;
    s[1] = 99999;
    baro_graph_bars(s, 0, bars, &mid);
    EXPECT_EQ(mid, 10160);
    // Bar 12 - k shows slot 2k; the oldest at the left.
    EXPECT_EQ(bars[0], 10220 - 10160 + 50);
    EXPECT_EQ(bars[11], 10110 - 10160 + 50);
    EXPECT_EQ(bars[12], 10100 - 10160 + 50);
    // The odd slots with the offset set: slot 1 now counts for the
    // midpoint, the others are empty, and the last bar still follows slot 0.
    baro_graph_bars(s, 1, bars, &mid);
    EXPECT_EQ(mid, 99999 - (99999 - 10100) / 2);
    EXPECT_EQ(bars[11], 0);
    EXPECT_EQ(bars[12], 10100 - mid + 50);
}

// ---- The driver as a task

// What the link answers unit 1, and what it was sent.
struct Link {
    std::mutex lock;
    std::vector<std::vector<U8>> sent;
    U16 countdown = 0;
    U16 status = 0x0082;
    std::vector<U16> history = std::vector<U16>(24, 10150);
    int failNext = 0;     // replies that time out
    int shortHistory = 0; // history replies that carry one register only
};
Link* g_link = nullptr;

std::vector<std::vector<U8>> sent() {
    std::lock_guard<std::mutex> l(g_link->lock);
    return g_link->sent;
}

void put16(U8* p, U16 v) {
    p[0] = static_cast<U8>(v >> 8);
    p[1] = static_cast<U8>(v);
}

void fake_link() {
    db_publish_task_mailbox(FCID("TACC"), M_ACC_COMM, "Accessory Communications Task Maibox");
    for (;;) {
        auto* m = reinterpret_cast<MSG_SEND_2_ACCESSORY*>(L_MBOX_ReceiveWait(M_ACC_COMM));
        {
            std::lock_guard<std::mutex> l(g_link->lock);
            const U8* t = m->pu8Transmit;
            g_link->sent.emplace_back(t, t + m->u32TxCount);
            U8* r = m->pu8Receive;
            m->error = ERROR_NO_ERROR;
            if (g_link->failNext > 0) {
                --g_link->failNext;
                m->error = ERROR_TIMEOUT;
            } else if (t[1] == 16) {
                std::copy(t, t + 6, r);
            } else {
                const int reg = t[2] << 8 | t[3], count = t[5];
                r[0] = 1;
                r[1] = 3;
                r[2] = static_cast<U8>(2 * count);
                for (int i = 0; i < count; ++i) {
                    const int at = reg + i;
                    const U16 v = at == 14   ? g_link->countdown
                                  : at == 15 ? g_link->status
                                             : g_link->history[at - 16];
                    put16(r + 3 + 2 * i, v);
                }
                if (reg == 16 && g_link->shortHistory > 0) {
                    --g_link->shortHistory;
                    r[2] = 2;
                }
            }
        }
        L_MBOX_Send(m->replyMailbox, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0);
    }
}

const std::vector<U8> kStatusRead = {1, 3, 0, 14, 0, 2};
const std::vector<U8> kHistoryRead = {1, 3, 0, 16, 0, 24};
const std::vector<U8> kTrendingOn = {1, 16, 0, 15, 0, 1, 2, 0, 0x82};

// The kinds of the unit link mails so far, their payloads freed.
std::vector<U32> gateway_mails(std::vector<U32>& seen) {
    while (MSGHEADER* h = L_MBOX_Receive(M_GATEWAY)) {
        auto* g = reinterpret_cast<GATEWAY_DATA_MESSAGE*>(h);
        seen.push_back(g->datatype);
        H_MEMORY_vFree(g->gwdata);
        H_MEMORY_vFree(h);
    }
    return seen;
}

class BarometerDriver : public ::testing::Test {
  protected:
    void SetUp() override {
        g_link = &link_;
        baro_reset_driver();
        H_DATABASE_bUpdateEverythingU32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL, D_UNKNOWN,
                                        nullptr, DB_NO_TIMEOUT);
        db_publish_task_mailbox(FCID("TALR"), M_ALARM, "Alarm Task Maibox");
        support::run_as_task(ACCCOMM, fake_link);
        support::start_task_once(BARTASK, T_BAROMETER_vMain);
        ASSERT_TRUE(support::eventually([] { return db_task_mailbox(FCID("TX01")) != 0; }));
    }

    static void mail(CMD_ID cmd) {
        auto* g = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(MSG_UNIT_FOUND)));
        g->Cmd = cmd;
        if (cmd == CMD_ID_UNIT_FOUND) reinterpret_cast<MSG_UNIT_FOUND*>(g)->state = TRUE;
        L_MBOX_Send(M_BAROMETER, &g->msghdr, MSG_PRIORITY_NORMAL, 0);
    }

    static bool ibar_is(float want) {
        F32 v = 0;
        BOOLEAN valid = FALSE;
        return H_DATABASE_bFetchFloat(FCID("IBAR"), &v, &valid, nullptr) && valid &&
               std::fabs(v - want) < 0.01f;
    }

    Link link_;
};

TEST_F(BarometerDriver, FoundBeforeTheRunWaitsThenReadsAndPublishes) {
    mail(CMD_ID_UNIT_FOUND);
    // Nothing before the run.
    EXPECT_TRUE(support::holds_for([] { return sent().empty(); }, 300, 10));
    mail(CMD_ID_RUN_SYSTEM);
    ASSERT_TRUE(support::eventually([] { return sent().size() >= 3; }));
    const auto s = sent();
    EXPECT_EQ(s[0], kStatusRead);
    EXPECT_EQ(s[1], kHistoryRead);
    EXPECT_EQ(s[2], kTrendingOn);
    EXPECT_TRUE(support::eventually([] { return ibar_is(1015.0f); }));
    std::vector<U32> seen;
    EXPECT_TRUE(support::eventually([&] { return gateway_mails(seen).size() >= 2; }));
    EXPECT_EQ(seen[0], static_cast<U32>(GW_BP_SelfTest_Data));
    EXPECT_EQ(seen[1], static_cast<U32>(GW_BP_Trend_Data));
}

TEST_F(BarometerDriver, AShortReplyIsAFailureAndIsRetried) {
    // The history read answered with one register: slots 2 to 24 would be
    // whatever the buffer held.
    link_.shortHistory = 1;
    link_.history[0] = 10180;
    mail(CMD_ID_RUN_SYSTEM);
    mail(CMD_ID_UNIT_FOUND);
    ASSERT_TRUE(support::eventually([] { return ibar_is(1018.0f); }));
    const auto s = sent();
    int historyReads = 0;
    for (const auto& r : s)
        historyReads += r == kHistoryRead;
    EXPECT_EQ(historyReads, 2);
}

TEST_F(BarometerDriver, FailuresAreRetriedThriceThenDroppedAtOnce) {
    mail(CMD_ID_RUN_SYSTEM);
    {
        std::lock_guard<std::mutex> l(link_.lock);
        link_.failNext = 100;
    }
    mail(CMD_ID_UNIT_FOUND);
    // The status read: sent once and three times again, then dropped.
    ASSERT_TRUE(support::eventually([] { return sent().size() >= 4; }));
    EXPECT_TRUE(support::holds_for([] { return sent().size() <= 4; }, 500, 10));
    // A further request of the same run of failures goes once only.
    H_DATABASE_bUpdateValueBoolean(FCID("SBTS"), FALSE, P_NORMAL);
    ASSERT_TRUE(support::eventually([] { return sent().size() >= 5; }));
    EXPECT_TRUE(support::holds_for([] { return sent().size() <= 5; }, 500, 10));
    EXPECT_EQ(sent()[4], (std::vector<U8>{1, 16, 0, 15, 0, 1, 2, 0, 0x02}));
    // A good reply ends the run: the next request is retried again.
    {
        std::lock_guard<std::mutex> l(link_.lock);
        link_.failNext = 0;
    }
    H_DATABASE_bUpdateValueBoolean(FCID("SBTS"), TRUE, P_NORMAL);
    ASSERT_TRUE(support::eventually([] { return sent().size() >= 6; }));
    {
        std::lock_guard<std::mutex> l(link_.lock);
        link_.failNext = 2;
    }
    H_DATABASE_bUpdateValueBoolean(FCID("SBTS"), FALSE, P_NORMAL);
    EXPECT_TRUE(support::eventually([] { return sent().size() >= 9; }));
}

TEST_F(BarometerDriver, AnImplausibleHistoryIsReadFourTimesMoreThenTaken) {
    link_.history = std::vector<U16>(24, 0);
    mail(CMD_ID_RUN_SYSTEM);
    mail(CMD_ID_UNIT_FOUND);
    // 1 s between the reads; the fifth is taken, its newest sample made
    // plausible for the view.
    std::vector<U32> seen;
    ASSERT_TRUE(support::eventually([&] { return gateway_mails(seen).size() >= 2; }, 15000));
    EXPECT_EQ(seen[1], static_cast<U32>(GW_BP_Trend_Data));
    int historyReads = 0;
    for (const auto& r : sent())
        historyReads += r == kHistoryRead;
    EXPECT_EQ(historyReads, 5);
    EXPECT_EQ(baro_snapshot().slots[0], BAROMETER_PLAUSIBLE_SAMPLE);
    EXPECT_TRUE(ibar_is(0.0f));
}

} // namespace test_barometer
