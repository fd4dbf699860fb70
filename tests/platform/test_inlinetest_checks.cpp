// The factory test's single checks: the keypad sequence, the backlight
// levels, the judgement of a sonar test ping and the stored parameters.
#include "platform_test.h"

#include "core/runtime/h_database.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/lsvc.h"
#include "platform/services/h_inlinetest.h"
#include "platform/services/t_inlinetest.h"
#include "support/log_flood.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <gtest/gtest.h>
#include <vector>

namespace {

MSG_KEY_CHANGE key(U32 mask, KEY_STATE state, CURSOR_POSITION cursor = CURSOR_UP) {
    MSG_KEY_CHANGE k{};
    k.key = mask;
    k.state = state;
    k.cursor = cursor;
    return k;
}

struct Press {
    U32 mask;
    CURSOR_POSITION direction;
};

// The order the station's operator presses the keys in.
constexpr Press kOrder[] = {
    {KEY_MASK_VIEW, CURSOR_UP},       {KEY_MASK_MENU, CURSOR_UP},
    {KEY_MASK_EXIT, CURSOR_UP},       {KEY_MASK_SOFT_KEY_1, CURSOR_UP},
    {KEY_MASK_SOFT_KEY_2, CURSOR_UP}, {KEY_MASK_SOFT_KEY_3, CURSOR_UP},
    {KEY_MASK_POWER, CURSOR_UP},      {KEY_MASK_GOTO, CURSOR_UP},
    {KEY_MASK_MARK, CURSOR_UP},       {KEY_MASK_INFO, CURSOR_UP},
    {KEY_MASK_ZOOM_OUT, CURSOR_UP},   {KEY_MASK_ZOOM_IN, CURSOR_UP},
    {KEY_MASK_CURSOR, CURSOR_NORTH},  {KEY_MASK_CURSOR, CURSOR_SOUTH},
    {KEY_MASK_CURSOR, CURSOR_EAST},   {KEY_MASK_CURSOR, CURSOR_WEST},
};

TEST(InlineTestChecks, EveryKeyDownAndUpInOrderCompletesTheKeypad) {
    U32 step = FIRST_KEY;
    std::string last, previous;
    for (const Press& p : kOrder) {
        const MSG_KEY_CHANGE down = key(p.mask, KEY_DOWN, p.direction);
        const MSG_KEY_CHANGE up = key(p.mask, KEY_UP, CURSOR_UP);
        H_INLINETEST_vHandleKeypadTest(&down, &step, &last, &previous);
        H_INLINETEST_vHandleKeypadTest(&up, &step, &last, &previous);
    }
    EXPECT_EQ(step, KEYPAD_TEST_DONE);
    EXPECT_EQ(last, "Cursor Key--Released");
    EXPECT_EQ(previous, "Cursor West Key--Pressed");
}

TEST(InlineTestChecks, AWrongKeyGoesBackToTheExpectedKeysPress) {
    std::string last, previous;
    // At the MENU press, VIEW pressed and released changes nothing.
    U32 step = 2;
    const MSG_KEY_CHANGE view_down = key(KEY_MASK_VIEW, KEY_DOWN),
                         view_up = key(KEY_MASK_VIEW, KEY_UP);
    H_INLINETEST_vHandleKeypadTest(&view_down, &step, &last, &previous);
    EXPECT_EQ(step, 2u);
    EXPECT_EQ(last, "View Key--Pressed");
    H_INLINETEST_vHandleKeypadTest(&view_up, &step, &last, &previous);
    EXPECT_EQ(step, 2u);
    EXPECT_EQ(previous, "View Key--Pressed");
    EXPECT_EQ(last, "View Key--Released");
    // Held MENU: another key sends it back to its press.
    step = 3;
    H_INLINETEST_vHandleKeypadTest(&view_down, &step, &last, &previous);
    EXPECT_EQ(step, 2u);
    // The north cursor step is not passed by a press to the east.
    step = 24;
    const MSG_KEY_CHANGE east = key(KEY_MASK_CURSOR, KEY_DOWN, CURSOR_EAST);
    H_INLINETEST_vHandleKeypadTest(&east, &step, &last, &previous);
    EXPECT_EQ(step, 24u);
    EXPECT_EQ(last, "Cursor East Key--Pressed");

    struct Case {
        U32 from, to;
    };
    for (const Case& c :
         {Case{0, 0}, Case{1, 0}, Case{30, 30}, Case{31, 30}, Case{32, 0}, Case{99, 0}}) {
        U32 s = c.from;
        H_INLINETEST_vResetCurrentKeyTest(&s);
        EXPECT_EQ(s, c.to) << c.from;
    }
}

TEST(InlineTestChecks, TheBacklightTestCyclesThroughThreeLevels) {
    std::vector<S32> seen;
    for (int i = 0; i < 4; ++i) {
        H_INLINETEST_eTestBackLight();
        S32 v = -1;
        H_DATABASE_bFetchS32(FCID("CBAK"), &v, nullptr, nullptr);
        seen.push_back(v);
    }
    // The step survives between runs, so the cycle may start anywhere.
    const std::vector<S32> levels = {3, 6, 10};
    size_t at = 0;
    while (at < levels.size() && levels[at] != seen[0])
        ++at;
    ASSERT_LT(at, levels.size());
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], levels[(at + i) % levels.size()]) << i;
}

TEST(InlineTestChecks, ASonarPingIsJudgedBySignalDepthAndNoise) {
    std::array<U8, SONAR_TEST_SAMPLES> signal{};
    std::array<U8, SONAR_TEST_NOISE_SAMPLES> noise{};
    signal[10] = 255; // the transmit ring-down, not an echo
    signal[800] = 180;
    signal[900] = 180; // equal later echo: the first one counts
    noise.fill(12);
    noise[0] = 62; // mean 13
    V3_BEAM_DATA beam{};
    beam.s16MinSignalLevel = 100;
    beam.s16MaxSignalLevel = 200;
    beam.s16MinDepth = 40;
    beam.s16MaxDepth = 60;
    beam.s16NoiseFloor = 13;
    SONAR_DISPLAY_DATA d = inlinetest_judge_ping(signal.data(), noise.data(), &beam);
    EXPECT_EQ(d.u16Signal, 180);
    EXPECT_EQ(d.u16Depth, 800 * 26 / 416);
    EXPECT_EQ(d.u16Noise, 13);
    EXPECT_TRUE(d.bSignalPass && d.bDepthPass && d.bNoisePass);

    beam.s16NoiseFloor = 12;
    beam.s16MaxDepth = 49;
    beam.s16MinSignalLevel = 181;
    d = inlinetest_judge_ping(signal.data(), noise.data(), &beam);
    EXPECT_FALSE(d.bSignalPass);
    EXPECT_FALSE(d.bDepthPass);
    EXPECT_FALSE(d.bNoisePass);
}

TEST(InlineTestChecks, TheParametersAreStoredFieldByFieldLittleEndian) {
    V3_TEST_PARAMETERS p{};
    p.u32Version_X10 = 30;
    p.s16MaxSpeed = 100;
    p.s16MinSpeed = -2;
    p.s16MinCNOvalue = 7;
    p.u8NumberMMC_Slots = 2;
    p.u8NumberSonarBeams = 1;
    p.aBeamData[0].s16TransmitFrequency = 200;
    p.aBeamData[7].s16BeamReserve[5] = 0x1234;
    SONAR_DATA_BLOCK block;
    std::fill(std::begin(block.au16Data), std::end(block.au16Data), 0xFFFF);
    inlinetest_store_parameters(&p, &block);
    const auto& w = block.au16Data;
    EXPECT_EQ(w[0], 30);
    EXPECT_EQ(w[1], 0);
    EXPECT_EQ(w[2], 100);
    EXPECT_EQ(w[3], 0xFFFE);
    EXPECT_EQ(w[11], 7);          // the eleventh S16
    EXPECT_EQ(w[13], 2 | 1 << 8); // slots, then beams
    EXPECT_EQ(w[20], 200);        // the first beam after six reserves
    EXPECT_EQ(w[V3_TEST_PARAMETERS_BYTES / 2 - 1], 0x1234);
    for (size_t i = V3_TEST_PARAMETERS_BYTES / 2; i < std::size(w); ++i)
        ASSERT_EQ(w[i], 0) << i;
}

// A station line can send refused commands without end: a flood of them
// leaves a line and a count, not two lines each.
TEST(InlineTestChecks, RefusedStationCommandsLogAFewLines) {
    static char replies[4096];
    ASSERT_EQ(L_QUEUE_Define(Q_TRANSMIT_UART0, 1, sizeof replies, replies, 0), 0);
    std::string out;
    const size_t tried = support::lines_logged(
        [] {
            for (int i = 0; i < 2000; ++i) {
                for (char c : std::string("#ltouch /tmp/korvid-station-was-here\r"))
                    inlinetest_feed(static_cast<U8>(c));
                char reply;
                while (L_QUEUE_Get(Q_TRANSMIT_UART0, &reply) == 0) {
                }
            }
        },
        "system command", &out);
    size_t failed = 0;
    for (size_t at = out.find("syscmd failed"); at != std::string::npos;
         at = out.find("syscmd failed", at + 1))
        ++failed;
    EXPECT_LE(tried + failed, 3u) << out;
}

} // namespace
