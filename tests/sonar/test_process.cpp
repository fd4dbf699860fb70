// The processing task's steps: depth selection and publication, the return
// accumulators, the column rule and what a ping does to them.
#include "sonar_test.h"

#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/system_state.h"
#include "platform/services/t_mmc_record.h"
#include "sonar/signal/s_depth.h"
#include "sonar/signal/s_tvg.h"
#include "sonar/tasks/t_n_history.h"
#include "sonar/tasks/t_n_process.h"
#include "sonar/tasks/t_n_process_internal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

namespace {

std::vector<std::pair<S32, BEAM>> g_columns;
void record_columns(S32 n, BEAM b) {
    g_columns.emplace_back(n, b);
}

class Process : public ::testing::Test {
  protected:
    void SetUp() override {
        static PING_DESCRIPTOR* store[21];
        ASSERT_EQ(L_QUEUE_Define(Q_PING, sizeof(PING_DESCRIPTOR*), 21, store, 0), 0);
        g_u32SpeedOfSoundInWater = 1463;
        process_reset();
        g_columns.clear();
        saved_add_columns = g_pfnProcessAddColumns;
        g_pfnProcessAddColumns = record_columns;
    }
    void TearDown() override { g_pfnProcessAddColumns = saved_add_columns; }
    void (*saved_add_columns)(S32, BEAM) = nullptr;
    static void set_u32(const char* k, U32 v) {
        H_DATABASE_bUpdateValueU32(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]), v, P_NORMAL);
    }
    static void set_f(const char* k, F32 v) {
        H_DATABASE_bUpdateValueFloat(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]), v, P_NORMAL);
    }
    static S32 queued() { return L_QUEUE_Inquire(Q_PING); }
};

// Readings (H, L, S) and the depth chosen, in order, from fresh counters.
struct Selection {
    const char* name;
    U32 water;
    U8 beamSelection;
    std::vector<std::tuple<F32, F32, F32, F32>> readings; // H, L, S, expected
};

TEST_F(Process, DepthSelectionFollowsItsCountersReadingByReading) {
    std::vector<std::tuple<F32, F32, F32, F32>> salt;
    for (int i = 0; i < 5; ++i)
        salt.emplace_back(100.0f, 160.0f, 0.0f, 160.0f);
    salt.emplace_back(100.0f, 160.0f, 0.0f, 100.0f);
    salt.emplace_back(100.0f, 160.0f, 0.0f, 100.0f);
    for (int i = 0; i < 3; ++i)
        salt.emplace_back(100.0f, 160.0f, 0.0f, 160.0f);
    // Short-transmit depths within 6 m win whatever the others say.
    std::vector<std::tuple<F32, F32, F32, F32>> shortTx(7, {20.0f, 200.0f, 4.0f, 4.0f});
    const Selection rows[] = {
        {"fresh, 200 kHz only", WATER_FRESH, 1, {{20, 0, 0, 20}, {20, 0, 0, 20}, {20, 0, 0, 20}}},
        {"200 kHz deeper than 150 m in a single-beam view", WATER_FRESH, 1, {{200, 0, 0, 200}}},
        {"deep salt, both beams", WATER_SALT_DEEP, 1, salt},
        {"fresh, both beams", WATER_FRESH, 1, {{100, 160, 0, 100}}},
        {"fresh, low frequency alone", WATER_FRESH, 0, {{0, 120, 0, 0}}},
        {"deep salt, low frequency alone", WATER_SALT_DEEP, 0, {{0, 120, 0, 120}}},
        {"short transmit wins from the sixth reading", WATER_FRESH, 1, shortTx},
    };
    for (const Selection& r : rows) {
        process_reset();
        g_process.u32WaterType = r.water;
        g_process.BeamSelected = r.beamSelection;
        int n = 0;
        for (const auto& [h, l, s, want] : r.readings)
            EXPECT_FLOAT_EQ(T_N_PROCESS_fSelectBestDepthInMeters(h, l, s), want)
                << r.name << ", reading " << ++n;
    }
}

TEST_F(Process, SelectionInSamplesConvertsBothWays) {
    // 20 m of 200 kHz depth and no low-frequency depth, in 26 us samples.
    const U32 s20 = (static_cast<U32>(20.0 * 2000000.0 / 1463) + 13) / 26;
    EXPECT_NEAR(static_cast<double>(T_N_PROCESS_u32SelectBestDepthInSamples(s20, 0)), s20, 1.0);
    EXPECT_EQ(T_N_PROCESS_u32SelectBestDepthInSamples(0, 0), 0u);
}

TEST_F(Process, DepthIsPublishedAtMostFourTimesASecondAndNeverAsZero) {
    T_N_PROCESS_vUpdateDepthInDatabase(0.0f);
    BOOLEAN valid = TRUE;
    F32 v = 0;
    EXPECT_FALSE(H_DATABASE_bFetchFloat(FCID("IDEP"), &v, &valid, nullptr) && valid);
    // Distinct depths as fast as they come for a second: at most one in
    // every 250 ms reaches IDEP (a slow machine only sees fewer).
    H_DATABASE_bRegisterForDataWithConditions(FCID("IDEP"), M_PROCESS, TRUE, FALSE, TRUE);
    const U64 start = L_CLOCK_qwGetTimeInMillis();
    F32 d = 10.0f;
    while (L_CLOCK_qwGetTimeInMillis() - start < 1000) {
        T_N_PROCESS_vUpdateDepthInDatabase(d);
        d += 0.01f;
        L_CLOCK_Sleep(5);
    }
    int published = 0;
    while (MSGHEADER* m = L_MBOX_Receive(M_PROCESS)) {
        ++published;
        H_MEMORY_vDumpMail(m);
    }
    EXPECT_GE(published, 1);
    EXPECT_LE(published, 5);
    DB_ATTRIBUTES a{};
    ASSERT_TRUE(H_DATABASE_bFetchFloat(FCID("IDEP"), &v, &valid, &a));
    EXPECT_EQ(a.u32TimeOut, 6u);
}

TEST_F(Process, BottomSearchStartsWhereTheWaterSaysSo) {
    stest::Ping p(1000, 1);
    const U32 c = 1463;
    // {water, YSLD, stop time, expected start in metres}
    const struct {
        U32 water;
        F32 lower;
        U32 stopUs;
        double metres;
    } rows[] = {
        {WATER_SALT_DEEP, 0.0f, static_cast<U32>(30 * 2000000.0 / c), 0.6096},
        {WATER_SALT_DEEP, 0.0f, static_cast<U32>(100 * 2000000.0 / c), 3.048},
        {WATER_SALT_DEEP, 600.0f, 0, 22.0},
        {WATER_SALT_DEEP, 100.0f, 0, 5.0},
        {WATER_FRESH, 0.0f, 0, 0.3048},
    };
    set_f("SSSD", 0.3048f);
    for (const auto& r : rows) {
        g_process.u32WaterType = r.water;
        g_process.fLowerDepth = r.lower;
        const U32 us = process_depth_search_start_us(&p.d, r.stopUs);
        EXPECT_NEAR(us * c * 5e-7, r.metres, 0.001) << r.water << " " << r.lower;
    }
}

TEST_F(Process, AccumulatorMergesMaximaAndKeepsTheLastColumnForAForcedRead) {
    const U8 a[] = {10, 50, 10, 90};
    std::vector<U8> p1(100, 5), p2(120, 7), p3(80, 9);
    memcpy(p1.data(), a, 4);
    stest::Ping ping(0, 1);
    FISH_TARGET_LIST none{};
    for (auto* v : {&p1, &p2, &p3}) {
        ping.d.u32NumberOfSamples = static_cast<U32>(v->size());
        process_merge_ping(1, v->data(), &ping.d, &none);
    }
    std::vector<U8> store(200);
    TSU_STORE_COLUMN col{};
    col.au8Data = store.data();
    col.u32TSUDataLength = static_cast<U32>(store.size());
    BOOLEAN noisy = TRUE;
    EXPECT_EQ(T_N_PROCESS_eGetDataForDisplay(1, &col, nullptr, 0, 0, nullptr, 0, 0, nullptr, 0, 0,
                                             FALSE, &noisy),
              1u);
    EXPECT_FALSE(noisy);
    ASSERT_EQ(col.u32SamplesInStore, 120u);
    EXPECT_EQ(store[0], 10); // max(10, 7, 9)
    EXPECT_EQ(store[3], 90);
    EXPECT_EQ(store[79], 9);
    EXPECT_EQ(store[80], 7); // only the 120-sample ping reached here
    EXPECT_EQ(store[119], 7);
    // Nothing merged since: 2 and nothing delivered; forced: the same column.
    store.assign(store.size(), 0);
    EXPECT_EQ(T_N_PROCESS_eGetDataForDisplay(1, &col, nullptr, 0, 0, nullptr, 0, 0, nullptr, 0, 0,
                                             FALSE, nullptr),
              2u);
    EXPECT_EQ(store[3], 0);
    EXPECT_EQ(T_N_PROCESS_eGetDataForDisplay(1, &col, nullptr, 0, 0, nullptr, 0, 0, nullptr, 0, 0,
                                             TRUE, nullptr),
              1u);
    EXPECT_EQ(store[3], 90);
    // A beam that never pinged.
    EXPECT_EQ(T_N_PROCESS_eGetDataForDisplay(2, &col, nullptr, 0, 0, nullptr, 0, 0, nullptr, 0, 0,
                                             FALSE, nullptr),
              0u);
    // A store smaller than the column holds every second sample's maximum.
    ping.d.u32NumberOfSamples = 120;
    process_merge_ping(1, p2.data(), &ping.d, &none);
    col.u32TSUDataLength = 50;
    EXPECT_EQ(T_N_PROCESS_eGetDataForDisplay(1, &col, nullptr, 0, 0, nullptr, 0, 0, nullptr, 0, 0,
                                             FALSE, nullptr),
              1u);
    EXPECT_EQ(col.u8SampleFactor, 3);
    EXPECT_EQ(col.u32SamplesInStore, 40u);
}

// Pings of beams with the chart speed and depth, and the columns each adds.
TEST_F(Process, ColumnsPerPingFollowTheChartSpeed) {
    set_u32("SSSP", 3);
    g_process.fCurrentDepth = 20.0f;
    std::vector<S32> perPing;
    for (int i = 0; i < 10; ++i) {
        g_columns.clear();
        vAddNewColumns(0, 1);
        perPing.push_back(g_columns.empty() ? 0 : g_columns[0].first);
    }
    EXPECT_EQ(perPing, (std::vector<S32>{0, 1, 0, 1, 1, 0, 1, 0, 1, 1}));
    // Deeper than 50 m the speed doubles and the counters start again.
    g_process.fCurrentDepth = 60.0f;
    perPing.clear();
    for (int i = 0; i < 5; ++i) {
        g_columns.clear();
        vAddNewColumns(0, 1);
        perPing.push_back(g_columns.empty() ? 0 : g_columns[0].first);
    }
    EXPECT_EQ(perPing, (std::vector<S32>{1, 1, 1, 1, 2}));
}

TEST_F(Process, BeamsMissingFromASequenceCatchUp) {
    set_u32("SSSP", 5); // one column a ping
    for (BEAM b : {0, 1, 2, 3, 0, 1})
        vAddNewColumns(0, b);
    g_columns.clear();
    vAddNewColumns(0, 0); // the third sequence starts
    const std::vector<std::pair<S32, BEAM>> want = {{1, 0}, {1, 2}, {1, 3}};
    EXPECT_EQ(g_columns, want);
}

TEST_F(Process, ColumnRuleAsksWhetherTheBeamsSourceIsShown) {
    set_u32("YST1", 1);
    set_u32("YST2", 0);
    set_u32("YST3", 5);
    g_process.bSonarEnabled = TRUE;
    EXPECT_TRUE(bCheckAddColumns(1, 1, 1));
    EXPECT_TRUE(bCheckAddColumns(3, 1, 1)); // through the side-looking source
    EXPECT_FALSE(bCheckAddColumns(255, 1, 1));
    set_u32("YST3", 0);
    EXPECT_FALSE(bCheckAddColumns(3, 1, 1));
    g_process.bSonarEnabled = FALSE;
    EXPECT_FALSE(bCheckAddColumns(0, 1, 1));
    g_process.u32SonarNetworkElementSelect = 1; // the 2D source from the network
    EXPECT_TRUE(bCheckAddColumns(0, 1, 1));
}

TEST_F(Process, PingsAreProcessedOrReturnedByTheirOrigin) {
    set_u32("SSSP", 5);
    set_u32("YST1", 1);
    stest::Ping p(2000, 1);
    for (U32 i = 0; i < 2000; ++i)
        p.raw[i] = static_cast<U8>(i % 50);
    p.d.u8TransmitCycles = 20;
    p.d.bIsLocal = TRUE;
    g_process.bSonarEnabled = FALSE;
    process_ping(&p.d);
    EXPECT_EQ(queued(), 1); // back untouched
    EXPECT_TRUE(g_columns.empty());
    // A network ping is processed while the own sonar is off.
    p.d.bIsLocal = FALSE;
    g_process.u32SonarNetworkElementSelect = 1; // the 2D source comes from the network
    process_ping(&p.d);
    EXPECT_EQ(queued(), 2);
    EXPECT_EQ(g_columns.size(), 1u);
    // A ping without transmission adds columns but leaves depth and
    // accumulator alone.
    g_process.bSonarEnabled = TRUE;
    g_columns.clear();
    T_N_PROCESS_vClearAllAccumulators();
    H_DATABASE_vDeleteEntry(FCID("IDE2"));
    p.d.u8TransmitCycles = 0;
    process_ping(&p.d);
    EXPECT_EQ(g_columns.size(), 1u);
    EXPECT_EQ(T_N_PROCESS_eGetDataForDisplay(1, nullptr, nullptr, 0, 0, nullptr, 0, 0, nullptr, 0,
                                             0, FALSE, nullptr),
              0u);
    F32 v = 0;
    BOOLEAN valid = FALSE;
    H_DATABASE_bFetchFloat(FCID("IDE2"), &v, &valid, nullptr);
    EXPECT_FALSE(valid);
}

TEST_F(Process, DepthOffsetMovesOrClearsTheSamples) {
    set_u32("SSSP", 5);
    struct Row {
        F32 offset;
        U32 count;
        U32 wantCount;
        S32 firstNonZero; // -1 when all are zero
    } rows[] = {
        {0.02f, 1000, 1000, 0},      // inside the dead band: only the feet
        {1.0f, 1000, 1000 + 53, 53}, // 1 m deeper: 53 samples of 26 us
        {-1.0f, 1000, 1000 - 53, 0}, // towards the surface
        {-50.0f, 1000, 0, -1},       // more than the whole ping
        {2000.0f, 1000, 55000, -1},  // beyond the largest ping
    };
    for (const Row& r : rows) {
        process_reset();
        set_f("YDPO", r.offset);
        stest::Ping p(r.count, 1);
        std::fill(p.raw.begin(), p.raw.begin() + r.count, 7);
        p.d.u8TransmitCycles = 10;
        p.d.bIsLocal = TRUE;
        process_ping(&p.d);
        EXPECT_EQ(p.d.u32NumberOfSamples, r.wantCount) << r.offset;
        S32 first = -1;
        for (U32 i = 0; i < PING_MAX_SAMPLES && first < 0; ++i)
            if (p.raw[i]) first = static_cast<S32>(i);
        EXPECT_EQ(first, r.firstNonZero) << r.offset;
        EXPECT_FLOAT_EQ(p.d.fDepthOffsetFeet, r.offset > 0 ? r.offset * 3.2808333f : 0.0f);
    }
}

TEST_F(Process, PingPeriodAveragesAndRestartsOnAJump) {
    for (U32 t = 1000; t <= 1000 + 100 * 70; t += 100)
        process_measure_ping_period(t);
    U32 v = 0;
    ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("CSPT"), &v, nullptr, nullptr));
    EXPECT_EQ(v, 100u);
    process_measure_ping_period(1000 + 100 * 70 + 200);
    ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("CSPT"), &v, nullptr, nullptr));
    EXPECT_EQ(v, 200u);
}

TEST_F(Process, TurningToReversePlaybackRefillsSixPingsWithoutScrolling) {
    set_u32("SSSP", 5);
    set_u32("YST1", 1);
    g_process.u32SystemState = STATE_PLAYBACK;
    g_process.u32PlaybackMode = PLAYBACK_MODE_FORWARD;
    auto* m =
        static_cast<MSG_NEW_PLAYBACK_STATE*>(H_MEMORY_pvMalloc(sizeof(MSG_NEW_PLAYBACK_STATE)));
    m->header.Cmd = CMD_ID_NEW_PLAYBACK_STATE;
    m->u32NewPlaybackState = PLAYBACK_MODE_REVERSE;
    process_handle_mail(&m->header);
    H_MEMORY_vFree(m);
    EXPECT_TRUE(g_process.bReverseScroll);
    stest::Ping p(100, 1);
    p.d.bIsLocal = TRUE;
    for (int i = 0; i < 7; ++i)
        process_ping(&p.d);
    EXPECT_EQ(g_columns.size(), 1u); // the seventh
}

TEST_F(Process, SideFrequencyNeedsTheModelsBeam) {
    g_process.u32SupportedBeams = 0x1000; // 262 kHz, no 800 kHz
    g_process.fcidSideViewFreq = FCID("SSF4");
    MESSAGE_NEW_DATA m{};
    m.Header.Cmd = CMD_ID_NEW_DATA;
    m.FourCharId = FCID("YSSF");
    m.dbValue.u32Val = FCID("SSF5");
    process_handle_mail(&m.Header);
    EXPECT_EQ(g_process.fcidSideViewFreq, FCID("SSF4"));
    m.dbValue.u32Val = FCID("SSF3");
    process_handle_mail(&m.Header);
    EXPECT_EQ(g_process.fcidSideViewFreq, FCID("SSF3"));
}

} // namespace
