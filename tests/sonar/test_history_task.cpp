// The history task: its settings handlers rebuild what a change colours,
// ranges and beams, the transducer change waits for two quiet seconds, and
// a stored depth unit it cannot show falls back to the model's unit.
#include "sonar_test.h"

#include "core/h_database.h"
#include "core/l_mutex.h"
#include "core/l_task.h"
#include "core/l_timer.h"
#include "core/lsvc.h"
#include "core/model_features.h"
#include "core/system_state.h"
#include "sonar/s_depth.h"
#include "sonar/s_transducer_internal.h"
#include "sonar/t_n_history_internal.h"
#include "support/task.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

using support::eventually;

using stest::set_u32;

namespace {

struct Enables {
    std::mutex lock;
    std::vector<std::pair<char, U32>> calls; // 'e' enable, '2' 2D, 'i' imaging, 'c' composite
};
Enables g_enables;

void record(char what, U32 v) {
    std::lock_guard<std::mutex> l(g_enables.lock);
    g_enables.calls.push_back({what, v});
}
void rec_enable(BOOLEAN b) {
    record('e', b);
}
void rec_2d(U8 t) {
    record('2', t);
}
void rec_imaging(U8 t) {
    record('i', t);
}
void rec_composite(U8 t, U32) {
    record('c', t);
}

std::vector<std::pair<char, U32>> calls() {
    std::lock_guard<std::mutex> l(g_enables.lock);
    return g_enables.calls;
}

void set_f(const char (&key)[5], F32 v) {
    H_DATABASE_bUpdateValueFloat(FCID(key), v, P_NORMAL);
}
U32 get_u32(const char (&key)[5]) {
    U32 v = 0;
    H_DATABASE_bFetchU32(FCID(key), &v, nullptr, nullptr);
    return v;
}
F32 get_f(const char (&key)[5]) {
    F32 v = 0;
    H_DATABASE_bFetchFloat(FCID(key), &v, nullptr, nullptr);
    return v;
}

// Every mail written before this has been handled once it returns.
bool handled() {
    static U32 marker = 1000;
    const U32 m = ++marker;
    set_u32("SSDL", m);
    return eventually([m] { return SonarViewInfo.u32DepthLines == m; });
}

void start_history_task() {
    static bool started = false;
    if (started) return;
    started = true;
    g_HistoryTransducer = {rec_enable, rec_2d, rec_imaging, rec_composite};
    set_u32("CCST", STATE_NORMAL_RUN);
    set_u32("ITXD", 1);
    set_u32("SSTS", 2);
    set_u32("CSFL", 50);
    set_u32("ELPM", 1);
    // The neighbours the task waits for.
    for (auto [key, mbox] :
         {std::pair{FCID("TVUE"), M_VIEW}, {FCID("TPNG"), M_PING}, {FCID("TSNR"), M_PROCESS}})
        if (db_task_mailbox(key) == 0)
            H_DATABASE_bUpdateEverythingU32(key, mbox, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
    support::start_task_once(HISTORYTASK, T_N_HISTORY_vMain);
    ASSERT_TRUE(eventually([] { return db_task_mailbox(FCID("TSMG")) == M_HISTORY; }));
    ASSERT_TRUE(eventually([] { return gbSonarWindowsSetup.load() != FALSE; }));
    ASSERT_TRUE(handled());
    // The first selection with the sonar on enables the transducers at once;
    // later ones wait for the delay.
    set_u32("ELPM", 0);
    set_u32("ELPM", 1);
    ASSERT_TRUE(handled());
}

void clear_triggers() {
    L_MUTEX_LockWait(RES_S_INFO);
    for (SONAR_WINDOW& w : SonarViewInfo.Window)
        w.bTriggerTotalScreenUpdate = FALSE;
    bForceResample = FALSE;
    L_MUTEX_Unlock(RES_S_INFO);
}

bool all_triggered() {
    for (const SONAR_WINDOW& w : SonarViewInfo.Window)
        if (!w.bTriggerTotalScreenUpdate) return false;
    return bForceResample.load() != FALSE;
}

} // namespace

TEST(HistoryTask, ColouringSettingsRebuildTheTableAndTheWindows) {
    start_history_task();
    set_u32("YTVG", FALSE);
    set_u32("SSBV", POST_PROCESS_NONE);
    set_u32("SSS2", 10);
    ASSERT_TRUE(handled());
    clear_triggers();
    set_u32("SSS2", 16);
    ASSERT_TRUE(handled());
    GRAYSCALE_TABLE want{};
    S_GRAYSCALE_vRecalulateGrayScaleTable(&want, 16, 10, 10, POST_PROCESS_NONE, 140, 0);
    EXPECT_EQ(0,
              std::memcmp(want.acColor, StandardBeamGrayScaleTable.acColor, sizeof want.acColor));
    EXPECT_TRUE(all_triggered());

    clear_triggers();
    set_u32("SSBV", POST_PROCESS_BOTTOM_BLACK);
    ASSERT_TRUE(handled());
    EXPECT_EQ(SonarViewInfo.BottomView, POST_PROCESS_BOTTOM_BLACK);
    EXPECT_EQ(StandardBeamGrayScaleTable.ePostProcessMode, POST_PROCESS_BOTTOM_BLACK);
    EXPECT_TRUE(all_triggered());

    // Low-frequency balance: the 50 kHz one at 50 kHz, the 83 kHz one not.
    set_u32("CSFL", 50);
    H_DATABASE_bUpdateValueS32(FCID("SSS5"), 20, P_NORMAL);
    ASSERT_TRUE(handled());
    EXPECT_EQ(s_sBeamInfo[0].s8Gain, 127);
    H_DATABASE_bUpdateValueS32(FCID("SSS8"), -2, P_NORMAL);
    ASSERT_TRUE(handled());
    EXPECT_EQ(s_sBeamInfo[0].s8Gain, 127);
    set_u32("CSFL", 83);
    H_DATABASE_bUpdateValueS32(FCID("SSS8"), -3, P_NORMAL);
    ASSERT_TRUE(handled());
    EXPECT_EQ(s_sBeamInfo[0].s8Gain, 15);

    // The 455 kHz balance lifts the side beams of a type-2 transducer.
    s_transducer_set_current(1, 2);
    clear_triggers();
    H_DATABASE_bUpdateValueS32(FCID("SSS4"), 3, P_NORMAL);
    ASSERT_TRUE(handled());
    EXPECT_EQ(s_sBeamInfo[2].s8Gain, 15);
    EXPECT_EQ(s_sBeamInfo[3].s8Gain, 15);
    EXPECT_TRUE(all_triggered());
    s_transducer_set_current(1, 0);
}

TEST(HistoryTask, RangesAndWindowsFollowTheSettings) {
    start_history_task();
    set_u32("YUDP", U_METRES);
    set_u32("YSSV", 1);
    set_u32("CVEW", SONAR_VIEW_PRIORITY);
    set_f("SSUD", 0.0f);
    set_f("YSLD", 30.0f);
    ASSERT_TRUE(handled());
    const SONAR_WINDOW& w = SonarViewInfo.Window[0];
    EXPECT_EQ(w.Beam, 1);
    EXPECT_EQ(w.u32HistoryHeight, HISTORY_HEIGHT);
    EXPECT_EQ(get_u32("CSRB"), 1u);
    EXPECT_TRUE(w.bManualDepthRange);
    EXPECT_EQ(w.u32LowerDigits, 30u);
    EXPECT_EQ(w.u32LowerSample,
              (static_cast<U32>(30 * 2000000.0 / g_u32SpeedOfSoundInWater) + 13) / 26);
    EXPECT_FLOAT_EQ(SonarViewInfo.fMinDepthRangeDifference, 3.0f);

    // The upper range moves the manual lower range out of its way ...
    set_f("SSUD", 29.0f);
    ASSERT_TRUE(handled());
    EXPECT_FLOAT_EQ(get_f("YSLD"), 32.0f);
    EXPECT_FLOAT_EQ(w.fLowerDisplayedMetres, 32.0f);
    EXPECT_EQ(w.u32UpperDigits, 29u);
    // ... and a lower range under it pulls the upper range up to the gap.
    set_f("YSLD", 10.0f);
    ASSERT_TRUE(handled());
    EXPECT_FLOAT_EQ(get_f("SSUD"), 7.0f);
    set_f("YSLD", 2.0f);
    ASSERT_TRUE(handled());
    EXPECT_FLOAT_EQ(get_f("SSUD"), 0.0f);

    // The automatic range leaves manual range.
    set_f("YSLD", 0.0f);
    ASSERT_TRUE(handled());
    EXPECT_FALSE(w.bManualDepthRange);

    // Salt water is faster.
    set_u32("YSWA", 1);
    ASSERT_TRUE(handled());
    EXPECT_EQ(g_u32SpeedOfSoundInWater, 1500u);
    set_u32("YSWA", 0);
    ASSERT_TRUE(handled());
    EXPECT_EQ(g_u32SpeedOfSoundInWater, 1463u);
}

TEST(HistoryTask, BeamSelectFallsBackToWhatTheTransducerHas) {
    start_history_task();
    set_u32("CVEW", SONAR_VIEW_PRIORITY);
    const struct {
        U32 transducer, select;
        BEAM want;
    } cases[] = {
        // Consecutive values differ, so every one is a change.
        {1, 3, BEAM_COMBINED},
        {1, 9, BEAM_COMBINED},
        {1, 0, 0},
        {1, 2, 1},
        {7, 0, 1},
        {1, 4, BEAM_COMBINED},
        {7, 3, 1},
        {7, 4, 1},
    };
    for (const auto& c : cases) {
        set_u32("YST1", c.transducer);
        set_u32("YSSV", c.select);
        // Twice: a fallback rewrites YSSV, which comes back as a mail.
        ASSERT_TRUE(handled());
        ASSERT_TRUE(handled());
        EXPECT_EQ(s_beamSelect, c.want) << "transducer " << c.transducer << " select " << c.select;
        if (c.want == 1 && c.select != 1) {
            EXPECT_EQ(get_u32("YSSV"), 1u);
        }
        EXPECT_EQ(SonarViewInfo.Window[0].Beam, s_beamSelect);
    }
    set_u32("YST1", 2);
    set_u32("YSSV", 1);
    ASSERT_TRUE(handled());
}

TEST(HistoryTask, TransducerChangesWaitForTwoQuietSeconds) {
    start_history_task();
    set_u32("YST1", 2);
    ASSERT_TRUE(handled());
    // Let a change still pending from earlier settle first.
    ASSERT_TRUE(eventually([] { return L_TIMER_GetRemaining(history_transducer_timer()) == 0; }));
    {
        std::lock_guard<std::mutex> l(g_enables.lock);
        g_enables.calls.clear();
    }
    set_u32("YST1", 7);
    set_u32("YST1", 11);
    ASSERT_TRUE(handled());
    auto count_2d = [] {
        U32 n = 0;
        for (auto& c : calls())
            n += c.first == '2';
        return n;
    };
    // The delay runs from the second change; nothing is enabled before it.
    if (count_2d() == 0) {
        EXPECT_GT(L_TIMER_GetRemaining(history_transducer_timer()), 0);
    }
    ASSERT_TRUE(eventually([&] { return count_2d() == 1; }));
    ASSERT_TRUE(eventually([] { return L_TIMER_GetRemaining(history_transducer_timer()) == 0; }));
    ASSERT_TRUE(handled());
    const auto c = calls();
    EXPECT_EQ(count_2d(), 1u);
    // Other beams than before: the sonar goes off, then on, then the 2D
    // transducer of the second change is enabled.
    ASSERT_GE(c.size(), 3u);
    EXPECT_EQ(c[0], std::make_pair('e', U32{FALSE}));
    EXPECT_EQ(c[1], std::make_pair('e', U32{TRUE}));
    EXPECT_EQ(c[2], std::make_pair('2', U32{11}));
    set_u32("YST1", 2);
    ASSERT_TRUE(handled());
}

TEST(HistoryTask, UnknownDepthUnitFallsBackToTheModelsUnit) {
    start_history_task();
    set_u32("YUDP", U_METRES);
    ASSERT_TRUE(handled());
    // A unit the depth code cannot show (here knots) once reset the unit at
    // every start; it now takes the model's own depth unit.
    set_u32("YUDP", U_KNOTS);
    ASSERT_TRUE(handled());
    const UNIT_TYPE model = MODEL_bDomesticModel() ? U_FEET : U_METRES;
    ASSERT_TRUE(eventually([&] { return SonarViewInfo.unitsDepth == model; }));
    EXPECT_EQ(get_u32("YUDP"), static_cast<U32>(model));
    EXPECT_NE(SonarViewInfo.fMinDepthRangeDifference, 0.0f);
    set_u32("YUDP", U_FATHOMS);
    ASSERT_TRUE(handled());
    EXPECT_EQ(SonarViewInfo.unitsDepth, U_FATHOMS);
    EXPECT_NEAR(SonarViewInfo.fMinDepthRangeDifference, 3.6576f, 1e-4);
    set_u32("YUDP", U_METRES);
    ASSERT_TRUE(handled());
}
