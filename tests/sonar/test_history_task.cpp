// The history task: its settings handlers rebuild what a change colours,
// ranges and beams, the transducer change waits for two quiet seconds, a
// stored depth unit it cannot show falls back to the model's unit, and the
// cursor and zoom keys do what their views ask.
#include "sonar_test.h"

#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_errors.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_task.h"
#include "core/runtime/l_timer.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/model_features.h"
#include "core/runtime/system_state.h"
#include "platform/services/t_mmc_record.h"
#include "sonar/signal/s_depth.h"
#include "sonar/client/s_transducer.h"
#include "sonar/tasks/t_n_history_internal.h"
#include "support/mail.h"
#include "support/task.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// Once per test: the kernel reset before each test ends the task.
void start_history_task() {
    if (db_task_mailbox(FCID("TSMG")) == M_HISTORY) return;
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

void clear_calls() {
    std::lock_guard<std::mutex> l(g_enables.lock);
    g_enables.calls.clear();
}

// The task on the 2D transducer 2 with no change pending, and no enable
// calls recorded yet.
void settled_on_transducer_two() {
    start_history_task();
    set_u32("YST1", 2);
    ASSERT_TRUE(handled());
    // The timer's run out, and the task has handled its end: the 2D
    // transducer 2 enabled after the sonar went off for ELPM 0 (the timer
    // reads 0 a moment before its mail comes, and a loaded machine handles
    // later mail first). Earlier tests and the start-up request of all
    // settings (its ISEN) enabled transducer 2 before that.
    ASSERT_TRUE(eventually([] { return L_TIMER_GetRemaining(history_transducer_timer()) == 0; }));
    ASSERT_TRUE(eventually([] {
        const auto c = calls();
        const auto off = std::find(c.rbegin(), c.rend(), std::make_pair('e', U32{FALSE}));
        return off != c.rend() && std::find(c.rbegin(), off, std::make_pair('2', U32{2})) != off;
    }));
    ASSERT_TRUE(handled());
    clear_calls();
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
    ASSERT_NO_FATAL_FAILURE(settled_on_transducer_two());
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

// The source masks come again after the first enable (the start-up request
// of all settings): a selection that has not changed leaves the tables, and
// with them the sonar views on screen, as they are.
TEST(HistoryTask, ARepeatedSelectionDoesNotRebuildTheViews) {
    ASSERT_NO_FATAL_FAILURE(settled_on_transducer_two());
    set_u32("ELPM", 1);
    set_u32("ENPM", 0);
    ASSERT_TRUE(handled());
    EXPECT_GT(L_TIMER_GetRemaining(history_transducer_timer()), 0);
    ASSERT_TRUE(eventually([] { return L_TIMER_GetRemaining(history_transducer_timer()) == 0; }));
    ASSERT_TRUE(handled());
    EXPECT_TRUE(calls().empty());
    // A real change still runs them once the delay has passed.
    set_u32("ELPM", 3);
    ASSERT_TRUE(eventually([] { return !calls().empty(); }));
    EXPECT_EQ(calls().front(), std::make_pair('e', U32{TRUE}));
    set_u32("ELPM", 1);
    ASSERT_TRUE(eventually([] { return L_TIMER_GetRemaining(history_transducer_timer()) == 0; }));
    ASSERT_TRUE(handled());
}

// ISEN comes again with the sonar still on and nothing else changed (the
// start-up request of all settings repeats it): the views stay; off and on
// again runs the tables once more.
TEST(HistoryTask, TheSonarSwitchedOnAgainKeepsTheViewsUnlessItWasOff) {
    ASSERT_NO_FATAL_FAILURE(settled_on_transducer_two());
    set_u32("ISEN", 1);
    ASSERT_TRUE(handled());
    clear_calls();
    // The same value once more, as the settings store sends it at start-up.
    auto* m = static_cast<MESSAGE_NEW_DATA*>(H_MEMORY_pvCalloc(1, sizeof(MESSAGE_NEW_DATA)));
    m->Header.Cmd = CMD_ID_NEW_DATA;
    m->FourCharId = FCID("ISEN");
    m->dbValue.u32Val = 1;
    m->bValid = TRUE;
    L_MBOX_Send(M_HISTORY, &m->Header.msghdr, MSG_PRIORITY_NORMAL, 0);
    ASSERT_TRUE(handled());
    EXPECT_TRUE(calls().empty());
    set_u32("ISEN", 0);
    set_u32("ISEN", 1);
    ASSERT_TRUE(handled());
    const auto c = calls();
    ASSERT_GE(c.size(), 2u);
    EXPECT_EQ(c[0], std::make_pair('e', U32{FALSE}));
    EXPECT_EQ(c[1], std::make_pair('e', U32{TRUE}));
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

// The depth's notifications reach the history task while the processing
// task moves on and the column add takes the newest depth for the ranges: a
// notification that comes late never brings back what the settings no
// longer hold.
TEST(HistoryTask, ALateDepthNotificationLeavesTheNewestDepth) {
    start_history_task();
    const auto late = [](F32 depth, BOOLEAN valid) {
        auto* m = static_cast<MESSAGE_NEW_DATA*>(H_MEMORY_pvCalloc(1, sizeof(MESSAGE_NEW_DATA)));
        m->Header.Cmd = CMD_ID_NEW_DATA;
        m->FourCharId = FCID("IDEP");
        m->dbValue.fVal = depth;
        m->bValid = valid;
        L_MBOX_Send(M_HISTORY, &m->Header.msghdr, MSG_PRIORITY_NORMAL, 0);
        return handled();
    };
    set_f("IDEP", 20.0f);
    ASSERT_TRUE(handled());
    ASSERT_TRUE(late(10.0f, TRUE)) << "an older depth";
    EXPECT_EQ(s_fCurrentDepth.load(), 20.0f);
    ASSERT_TRUE(late(0.0f, FALSE)) << "an older lapse";
    EXPECT_EQ(s_fCurrentDepth.load(), 20.0f);
    // The published depth lapses as it does when no ping comes: by its
    // time-out. An older depth that arrives after that brings none back.
    H_DATABASE_bUpdateEverythingFloat(FCID("IDEP"), 20.0f, P_NORMAL, D_DEPTH, nullptr, 1);
    ASSERT_TRUE(eventually([] {
        BOOLEAN valid = TRUE;
        return H_DATABASE_bFetchFloat(FCID("IDEP"), nullptr, &valid, nullptr) && !valid;
    }));
    ASSERT_TRUE(late(10.0f, TRUE)) << "an older depth after the lapse";
    EXPECT_EQ(s_fCurrentDepth.load(), 0.0f);
    H_DATABASE_bUpdateEverythingFloat(FCID("IDEP"), 0.0f, P_NORMAL, D_DEPTH, nullptr,
                                      DB_NO_TIMEOUT);
}

// --- The cursor and zoom keys ---------------------------------------------------

namespace {

// The keyboard task is not running here: its mailbox takes the history
// task's registrations so that the tests can read them.
void stand_in_keyboard() {
    if (db_task_mailbox(FCID("TKBD")) != M_KEYB)
        H_DATABASE_bUpdateEverythingU32(FCID("TKBD"), M_KEYB, P_NORMAL, D_MAILBOX, nullptr,
                                        DB_NO_TIMEOUT);
}

struct Registration {
    U32 cmd, keys;
    MBOX mailbox;
    KEY_STATE state;
    CURSOR_MODE mode;
    BOOLEAN repeat;
    bool operator==(const Registration&) const = default;
};

std::vector<Registration> registrations() {
    std::vector<Registration> out;
    while (MSGHEADER* h = L_MBOX_Receive(M_KEYB)) {
        const auto* g = reinterpret_cast<GENERIC_MESSAGE*>(h);
        if (g->Cmd == CMD_ID_REGISTER_FOR_KEYS) {
            const auto* r = reinterpret_cast<MSG_REGISTER_FOR_KEYS*>(h);
            out.push_back({CMD_ID_REGISTER_FOR_KEYS, r->keys, r->mailbox, r->state, r->cursor_mode,
                           r->repeat});
        } else if (g->Cmd == CMD_ID_UNREGISTER_FOR_KEYS) {
            const auto* r = reinterpret_cast<MSG_UNREGISTER_FOR_KEYS*>(h);
            out.push_back({CMD_ID_UNREGISTER_FOR_KEYS, r->keys, r->mailbox, KEY_STATE{},
                           CURSOR_MODE{}, FALSE});
        }
        H_MEMORY_vDumpMail(h);
    }
    return out;
}

Registration reg(U32 keys, KEY_STATE state, CURSOR_MODE mode, BOOLEAN repeat) {
    return {CMD_ID_REGISTER_FOR_KEYS, keys, M_HISTORY, state, mode, repeat};
}
Registration unreg(U32 keys) {
    return {CMD_ID_UNREGISTER_FOR_KEYS, keys, M_HISTORY, KEY_STATE{}, CURSOR_MODE{}, FALSE};
}

// A key event as the keyboard task sends it to the history task.
void key_mail(U32 key, U32 count = 1, CURSOR_POSITION dir = CURSOR_UP) {
    MSG_KEY_CHANGE* m = support::key_mail(support::key_change(key, KEY_DOWN, dir, count));
    L_MBOX_Send(M_HISTORY, &m->header.msghdr, MSG_PRIORITY_HIGHEST, 0);
}

void clear_clicks() {
    L_SEMA_SetPending(SEMA_KEYCLICK_GOOD);
    L_SEMA_SetPending(SEMA_KEYCLICK_BAD);
}
// 'g' good, 'b' bad, '-' none, '2' both.
char click() {
    const bool good = L_SEMA_GetWaitingTaskID(SEMA_KEYCLICK_GOOD) == -lsSEMA_DONE;
    const bool bad = L_SEMA_GetWaitingTaskID(SEMA_KEYCLICK_BAD) == -lsSEMA_DONE;
    return good && bad ? '2' : good ? 'g' : bad ? 'b' : '-';
}

S32 get_s32(const char (&key)[5]) {
    S32 v = -1;
    H_DATABASE_bFetchS32(FCID(key), &v, nullptr, nullptr);
    return v;
}
bool get_bool(const char (&key)[5]) {
    BOOLEAN v = FALSE;
    return H_DATABASE_bFetchBoolean(FCID(key), &v, nullptr, nullptr) && v;
}

void set_cursor_window(WINDOW_LOCATION w) {
    L_MUTEX_LockWait(RES_S_INFO);
    CursorWindow = w;
    L_MUTEX_Unlock(RES_S_INFO);
}

void set_window_range(U32 window, float upper, float lower) {
    L_MUTEX_LockWait(RES_S_INFO);
    SonarViewInfo.Window[window].fUpperDisplayedMetres = upper;
    SonarViewInfo.Window[window].fLowerDisplayedMetres = lower;
    L_MUTEX_Unlock(RES_S_INFO);
}

// Beam 1's column store with a recognisable ping in every column: column
// i was recorded at depth 1 + i / 100 m at map position (-i, 10 i), only
// the even ones with a valid position. The store is given back afterwards.
struct MarkedStore {
    FULL_SCREEN_TSU& tsu = TSUStore[1];
    U32 next_free;
    std::vector<std::pair<SONAR_PING_LOCATION, float>> saved;
    explicit MarkedStore(U32 u32NextFreeColumn) {
        L_MUTEX_LockWait(RES_TSU);
        next_free = tsu.u32NextFreeColumn;
        for (U32 i = 0; i < TSU_COLUMNS; ++i) {
            TSU_STORE_COLUMN& c = tsu.aTsuStore[i];
            saved.push_back({c.Location, c.fDepthMetres});
            c.Location = {i % 2 == 0, -static_cast<S32>(i), static_cast<S32>(10 * i)};
            c.fDepthMetres = 1.0f + static_cast<float>(i) / 100.0f;
        }
        tsu.u32NextFreeColumn = u32NextFreeColumn;
        L_MUTEX_Unlock(RES_TSU);
    }
    void set_next_free(U32 n) {
        L_MUTEX_LockWait(RES_TSU);
        tsu.u32NextFreeColumn = n;
        L_MUTEX_Unlock(RES_TSU);
    }
    ~MarkedStore() {
        L_MUTEX_LockWait(RES_TSU);
        for (U32 i = 0; i < TSU_COLUMNS; ++i) {
            tsu.aTsuStore[i].Location = saved[i].first;
            tsu.aTsuStore[i].fDepthMetres = saved[i].second;
        }
        tsu.u32NextFreeColumn = next_free;
        L_MUTEX_Unlock(RES_TSU);
    }
};

// The readouts name the marked column i.
void expect_column(U32 i) {
    EXPECT_FLOAT_EQ(get_f("ICDP"), 1.0f + static_cast<float>(i) / 100.0f) << "column " << i;
    EXPECT_EQ(get_s32("ICLN"), -static_cast<S32>(i)) << "column " << i;
    EXPECT_EQ(get_s32("ICLT"), static_cast<S32>(10 * i)) << "column " << i;
    EXPECT_TRUE(get_bool("ICLV"));
}

void enter_view(S32 view, SPLIT_WINDOW_TYPE split = SPLIT_FULL_WINDOW) {
    H_DATABASE_bUpdateValueS32(FCID("CVAS"), split, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), view, P_NORMAL);
    ASSERT_TRUE(handled());
}

// Beam 1 over a manual range from the surface to 30 m.
void start_with_range_of_30_metres() {
    start_history_task();
    stand_in_keyboard();
    set_u32("YUDP", U_METRES);
    set_f("SSUD", 0.0f);
    set_f("YSLD", 30.0f);
    set_u32("YSSV", 1);
}

// One key mail of a cursor walk and where it leaves the cursor.
struct CursorStep {
    CURSOR_POSITION dir;
    U32 count;
    S32 x, y;
    char click;
};

void walk(const std::vector<CursorStep>& steps) {
    for (const CursorStep& s : steps) {
        clear_clicks();
        key_mail(KEY_MASK_CURSOR, s.count, s.dir);
        ASSERT_TRUE(handled());
        EXPECT_EQ(get_s32("ICPX"), s.x) << "dir " << s.dir << " count " << s.count;
        EXPECT_EQ(get_s32("ICPY"), s.y) << "dir " << s.dir << " count " << s.count;
        EXPECT_EQ(click(), s.click) << "dir " << s.dir << " count " << s.count;
    }
}

} // namespace

TEST(HistoryKeys, RegistrationFollowsTheViewAndSplit) {
    start_history_task();
    stand_in_keyboard();
    enter_view(SONAR_FLASHER_PRIORITY);
    registrations();
    const Registration zoom =
        reg(KEY_MASK_ZOOM_IN | KEY_MASK_ZOOM_OUT, KEY_DOWN, NOT_CURSOR_KEY, FALSE);
    const Registration cursor = reg(KEY_MASK_CURSOR, KEY_DOWN, CURSOR_8, TRUE);
    const struct {
        S32 view;
        SPLIT_WINDOW_TYPE split;
        BOOLEAN cursor_view;
        std::vector<Registration> want;
    } cases[] = {
        {SONAR_ZOOM_VIEW_PRIORITY, SPLIT_FULL_WINDOW, TRUE, {zoom, cursor}},
        // The cursor key stays; the zoom keys go.
        {SONAR_VIEW_PRIORITY,
         SPLIT_FULL_WINDOW,
         TRUE,
         {unreg(KEY_MASK_ZOOM_IN | KEY_MASK_ZOOM_OUT)}},
        {SONAR_DUAL_BEAM_VIEW_PRIORITY, SPLIT_FULL_WINDOW, TRUE, {}},
        // Chart and sonar side by side: the cursor belongs to the sonar
        // only while the left split is active.
        {CHART_PLUS_2D_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, FALSE, {unreg(KEY_MASK_CURSOR)}},
        {CHART_PLUS_2D_VIEW_PRIORITY, SPLIT_LEFT_WINDOW, TRUE, {cursor}},
        {SONAR_FLASHER_PRIORITY, SPLIT_FULL_WINDOW, FALSE, {unreg(KEY_MASK_CURSOR)}},
    };
    for (const auto& c : cases) {
        enter_view(c.view, c.split);
        EXPECT_EQ(registrations(), c.want) << "view " << c.view << " split " << c.split;
        EXPECT_EQ(T_N_HISTORY_bIsMyCursorView(UNKNOWN_VIEW, UNKNOWN_SPLIT), c.cursor_view)
            << "view " << c.view << " split " << c.split;
    }
    EXPECT_TRUE(T_N_HISTORY_bIsMyCursorView(SONAR_2D_PLUS_FV_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW));
    EXPECT_FALSE(T_N_HISTORY_bIsMyCursorView(SONAR_3D_PLUS_2D_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW));
    EXPECT_TRUE(T_N_HISTORY_bIsMyCursorView(SONAR_SIDESCAN_PLUS_2D_PRIORITY, SPLIT_LEFT_WINDOW));
}

TEST(HistoryKeys, ZoomKeysStepTheLevelWithinItsLimits) {
    start_history_task();
    stand_in_keyboard();
    enter_view(SONAR_ZOOM_VIEW_PRIORITY);
    const struct {
        BOOLEAN bottom_lock;
        U32 level, key, want;
        char click;
    } cases[] = {
        {FALSE, 0, KEY_MASK_ZOOM_IN, 1, 'g'},  {FALSE, 2, KEY_MASK_ZOOM_IN, 3, 'g'},
        {FALSE, 3, KEY_MASK_ZOOM_IN, 3, 'b'},  {FALSE, 1, KEY_MASK_ZOOM_OUT, 0, 'g'},
        {FALSE, 0, KEY_MASK_ZOOM_OUT, 0, 'b'}, {TRUE, 1, KEY_MASK_ZOOM_IN, 1, 'b'},
        {TRUE, 1, KEY_MASK_ZOOM_OUT, 1, 'b'},
    };
    for (const auto& c : cases) {
        set_u32("SSBL", c.bottom_lock);
        set_u32("SSZL", c.level);
        ASSERT_TRUE(handled());
        clear_clicks();
        key_mail(c.key);
        // The level the key writes comes back as a mail of its own.
        ASSERT_TRUE(handled());
        ASSERT_TRUE(handled());
        EXPECT_EQ(get_u32("SSZL"), c.want) << "level " << c.level << " key " << c.key;
        EXPECT_EQ(SonarViewInfo.u32ZoomLevel, c.want) << "level " << c.level << " key " << c.key;
        EXPECT_EQ(click(), c.click) << "level " << c.level << " key " << c.key;
    }
    set_u32("SSBL", FALSE);
    set_u32("SSZL", 0);
    ASSERT_TRUE(handled());
}

// The full-screen view: the first CURSOR key places the cursor right of the
// readout column, later ones move it up to 200 pixels per mail inside the
// pane; the readouts name the stored ping under it, the newest at the right
// edge, wrapping round the store.
TEST(HistoryKeys, CursorWalksTheFullScreenViewAndReadsTheColumnUnderIt) {
    start_with_range_of_30_metres();
    enter_view(SONAR_VIEW_PRIORITY);
    set_cursor_window({0, 479, 799, 0});
    MarkedStore store(100);
    registrations();
    ASSERT_FALSE(get_bool("ICAC"));

    // Centred between the readout column (x 160) and the right edge.
    walk({{CURSOR_EAST, 1, 479, 239, 'g'}});
    EXPECT_TRUE(get_bool("ICAC"));
    EXPECT_EQ(registrations(),
              std::vector<Registration>{reg(KEY_MASK_EXIT, KEY_DOWN, CURSOR_8, TRUE)});
    expect_column(100 + 479 - 799 - 1 + 820);
    EXPECT_NEAR(get_f("ICCD"), 239.0f * -30.0f / 479.0f + 30.0f, 1e-4);

    walk({
        {CURSOR_EAST, 1, 480, 239, 'g'},
        {CURSOR_NORTH_WEST, 5, 475, 244, '-'},
        {CURSOR_SOUTH, 500, 475, 44, '-'}, // at most 200 a mail
        {CURSOR_SOUTH_EAST, 100, 575, 0, '-'},
        {CURSOR_EAST, 400, 775, 0, '-'},
        {CURSOR_NORTH_EAST, 200, 799, 200, '-'},
        {CURSOR_WEST, 2, 797, 200, '-'},
        {CURSOR_NORTH, 400, 797, 400, '-'},
        {CURSOR_NORTH, 200, 797, 479, '-'},
        {CURSOR_SOUTH_WEST, 1, 796, 478, 'g'},
    });
    EXPECT_NEAR(get_f("ICCD"), 478.0f * -30.0f / 479.0f + 30.0f, 1e-4);
    walk({{CURSOR_EAST, 3, 799, 478, '-'}});
    expect_column(99);
    // Odd columns carry no valid position: their stored values still count.
    walk({{CURSOR_WEST, 2, 797, 478, '-'}});
    expect_column(97);
    store.set_next_free(0);
    walk({{CURSOR_EAST, 2, 799, 478, '-'}});
    expect_column(819);

    // A range change moves the depth under the cursor, nothing else.
    set_f("YSLD", 40.0f);
    ASSERT_TRUE(handled());
    const float lower = SonarViewInfo.Window[0].fLowerDisplayedMetres;
    ASSERT_GT(lower, 30.0f);
    EXPECT_NEAR(get_f("ICCD"), 478.0f * -lower / 479.0f + lower, 1e-4);
    expect_column(819);

    // The picture stands still while the cursor is out.
    T_N_HISTORY_vAddColumns(1, 1);
    EXPECT_EQ(store.tsu.u32NextFreeColumn, 0u);

    clear_clicks();
    key_mail(KEY_MASK_EXIT);
    ASSERT_TRUE(handled());
    EXPECT_FALSE(get_bool("ICAC"));
    EXPECT_EQ(click(), 'g');
    EXPECT_EQ(registrations(), std::vector<Registration>{unreg(KEY_MASK_EXIT)});
    // The next CURSOR key starts again from the centre.
    walk({{CURSOR_WEST, 1, 479, 239, 'g'}});
    // Any view change puts it away.
    enter_view(SONAR_DUAL_BEAM_VIEW_PRIORITY);
    EXPECT_FALSE(get_bool("ICAC"));
    set_f("YSLD", 30.0f);
    ASSERT_TRUE(handled());
}

// Views of two panes: moves skip the dividers, and the readouts take the
// column and range of the pane the cursor is in.
TEST(HistoryKeys, CursorSkipsTheDividerBetweenPanes) {
    start_with_range_of_30_metres();
    set_u32("SSZW", 320);
    set_u32("SSBL", FALSE);
    MarkedStore store(300);

    // Zoom view: zoomed pane 0..476, divider 477..479, whole range 480..799.
    enter_view(SONAR_ZOOM_VIEW_PRIORITY);
    set_cursor_window({0, 479, 799, 0});
    set_window_range(1, 10.0f, 15.0f);
    walk({{CURSOR_EAST, 1, 479, 239, 'g'}, {CURSOR_WEST, 1, 476, 239, 'g'}});
    // The newest column stands at the zoomed pane's right edge, with the
    // zoomed range.
    expect_column(299);
    EXPECT_NEAR(get_f("ICCD"), 239.0f * -5.0f / 479.0f + 15.0f, 1e-4);
    walk({{CURSOR_EAST, 2, 480, 239, '-'}});
    expect_column(800);
    EXPECT_NEAR(get_f("ICCD"), 239.0f * -30.0f / 479.0f + 30.0f, 1e-4);
    walk({{CURSOR_WEST, 3, 476, 239, '-'}});
    // Bottom lock: the height above the locked bottom, negative below it.
    set_u32("SSBL", TRUE);
    ASSERT_TRUE(handled());
    set_window_range(1, 5.0f, 1.0f);
    walk({{CURSOR_SOUTH, 239, 476, 39, '-'}, {CURSOR_SOUTH, 239, 476, 0, '-'}});
    EXPECT_FLOAT_EQ(get_f("ICCD"), -1.0f);
    walk({{CURSOR_NORTH, 200, 476, 200, '-'}});
    EXPECT_NEAR(get_f("ICCD"), 200.0f * 6.0f / 479.0f - 1.0f, 1e-4);
    set_u32("SSBL", FALSE);
    ASSERT_TRUE(handled());

    // Dual beam: left pane 160..477, right pane 481..799.
    enter_view(SONAR_DUAL_BEAM_VIEW_PRIORITY);
    EXPECT_FALSE(get_bool("ICAC"));
    set_cursor_window({160, 479, 799, 0});
    walk({{CURSOR_NORTH, 1, 479, 239, 'g'}, {CURSOR_WEST, 1, 477, 239, 'g'}});
    expect_column(299);
    walk({{CURSOR_EAST, 1, 481, 239, 'g'}});
    expect_column(801);
    walk({{CURSOR_WEST, 400, 281, 239, '-'}});
    expect_column(300 + 281 - 477 - 1);
    walk({{CURSOR_WEST, 400, 160, 239, '-'}});
    enter_view(SONAR_VIEW_PRIORITY);
}

// In playback the cursor pauses the recording and gives back its mode.
TEST(HistoryKeys, CursorPausesPlayback) {
    start_history_task();
    stand_in_keyboard();
    enter_view(SONAR_VIEW_PRIORITY);
    set_cursor_window({0, 479, 799, 0});
    set_u32("CCST", STATE_PLAYBACK);
    set_u32("CPSP", PLAYBACK_MODE_REVERSE);
    ASSERT_TRUE(handled());
    key_mail(KEY_MASK_CURSOR);
    ASSERT_TRUE(handled());
    EXPECT_TRUE(get_bool("ICAC"));
    EXPECT_EQ(get_u32("CPSP"), static_cast<U32>(PLAYBACK_MODE_PAUSED));
    key_mail(KEY_MASK_EXIT);
    ASSERT_TRUE(handled());
    EXPECT_FALSE(get_bool("ICAC"));
    EXPECT_EQ(get_u32("CPSP"), static_cast<U32>(PLAYBACK_MODE_REVERSE));
    set_u32("CCST", STATE_NORMAL_RUN);
    ASSERT_TRUE(handled());
}
