// Grey-scale tables, categorisation, the resampler and the stored-column
// helpers, the tables and the resampler against an independent Python
// reference (history_oracle.py).
#include "sonar_test.h"

#include "core/runtime/h_database.h"
#include "core/runtime/system_state.h"
#include "graphics/color.h"
#include "sonar/signal/s_fresamp.h"
#include "sonar/tasks/s_grayscale.h"
#include "sonar/tasks/s_tsu.h"
#include "support/paths.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <random>
#include <sstream>

using stest::hex;

using stest::set_u32;

namespace {

// A colour table whose entry i holds colour i, so a grey-scale table reads
// as the entries it took.
struct IdentityColours {
    std::array<COLOR, 256> table{};
    COLOR* saved;
    IdentityColours() : saved(gCOLOR_pcolColorTable) {
        for (U32 i = 0; i < 256; ++i)
            table[i] = static_cast<COLOR>(i);
        gCOLOR_pcolColorTable = table.data();
    }
    ~IdentityColours() { gCOLOR_pcolColorTable = saved; }
};

std::vector<std::string> run_oracle(const std::string& cases) {
    const std::string path = stest::root() + "/history_cases.txt";
    FILE* f = fopen(path.c_str(), "w");
    if (!f) return {};
    fputs(cases.c_str(), f);
    fclose(f);
    const std::string cmd = std::string("/usr/bin/python3 '") + KORVID_SONAR_TEST_DIR +
                            "/history_oracle.py' '" + path + "'";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return {};
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    if (pclose(p) != 0) return {};
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string s; std::getline(in, s);)
        lines.push_back(s);
    return lines;
}

std::string entries(const GRAYSCALE_TABLE& t) {
    std::string s;
    for (U32 i = 0; i < 256; ++i)
        s += (i ? " " : "") + std::to_string(t.acColor[i]);
    return s;
}

} // namespace

TEST(GrayScale, TablesMatchTheReference) {
    IdentityColours colours;
    set_u32("CCST", STATE_NORMAL_RUN);
    struct TwoD {
        U32 type;
        BOOLEAN clear;
        U8 sens, mode, white;
    };
    std::vector<TwoD> twod;
    for (U32 type : {2u, 11u, 15u, 17u})
        for (BOOLEAN clear : {FALSE, TRUE})
            for (U8 sens : {1, 7, 10, 19, 20})
                for (U8 mode : {0, 1, 2, 3})
                    twod.push_back({type, clear, sens, mode, static_cast<U8>(mode == 1 ? 140 : 0)});
    twod.push_back({2, FALSE, 10, 1, 255});
    struct Side {
        U32 freq;
        U8 sens, gamma, contrast;
    };
    std::vector<Side> side;
    for (U32 freq : {455u, 800u})
        for (U8 sens : {1, 10, 20})
            for (U8 gamma : {0, 5, 10, 15, 20})
                for (U8 contrast : {0, 5, 8, 9, 10, 14, 19})
                    side.push_back({freq, sens, gamma, contrast});
    std::string cases;
    for (const TwoD& c : twod)
        cases += "2d " + std::to_string(c.type) + " " + std::to_string(c.clear) + " " +
                 std::to_string(c.sens) + " " + std::to_string(c.mode) + " " +
                 std::to_string(c.white) + "\n";
    for (const Side& c : side)
        cases += "ss " + std::to_string(c.freq) + " " + std::to_string(c.sens) + " " +
                 std::to_string(c.gamma) + " " + std::to_string(c.contrast) + "\n";
    const std::vector<std::string> want = run_oracle(cases);
    ASSERT_EQ(want.size(), twod.size() + side.size());
    size_t k = 0;
    GRAYSCALE_TABLE t{};
    for (const TwoD& c : twod) {
        set_u32("SSTS", c.type);
        H_DATABASE_bUpdateValueBoolean(FCID("YTVG"), c.clear, P_NORMAL);
        S_GRAYSCALE_vRecalulateGrayScaleTable(&t, c.sens, 10, 10,
                                              static_cast<POST_PROCESS_MODE>(c.mode), c.white, 0);
        EXPECT_EQ(t.ePostProcessMode, c.mode);
        EXPECT_EQ(entries(t), want[k++])
            << "type " << c.type << " clear " << int(c.clear) << " sensitivity " << int(c.sens)
            << " mode " << int(c.mode);
    }
    for (const Side& c : side) {
        set_u32("YSSF", c.freq == 800 ? FCID("SSF5") : FCID("SSF4"));
        S_GRAYSCALE_vRecalulateGrayScaleTable(&t, c.sens, c.gamma, c.contrast,
                                              POST_PROCESS_SIDESCAN, 0, 0);
        EXPECT_EQ(entries(t), want[k++])
            << c.freq << " kHz sensitivity " << int(c.sens) << " gamma " << int(c.gamma)
            << " contrast " << int(c.contrast);
    }
}

TEST(GrayScale, ClipChoiceByModeFrequencyAndPlayback) {
    IdentityColours colours;
    set_u32("CCST", STATE_NORMAL_RUN);
    set_u32("SSTS", 2);
    GRAYSCALE_TABLE t{};
    // Sensitivity 10, dual-beam transducer, "Max Mode": clips 63 and 143.
    H_DATABASE_bUpdateValueBoolean(FCID("YTVG"), FALSE, P_NORMAL);
    S_GRAYSCALE_vRecalulateGrayScaleTable(&t, 10, 10, 10, POST_PROCESS_NONE, 0, 0);
    EXPECT_EQ(t.acColor[63], 0);
    EXPECT_EQ(t.acColor[64], 1);
    EXPECT_EQ(t.acColor[143], 31);
    // Sensitivity 20: every sample from 1 to 80 spreads over entries 1..31.
    S_GRAYSCALE_vRecalulateGrayScaleTable(&t, 20, 10, 10, POST_PROCESS_NONE, 0, 0);
    EXPECT_EQ(t.acColor[0], 0);
    EXPECT_EQ(t.acColor[1], 1);
    EXPECT_EQ(t.acColor[80], 31);
    // White line at 140 with U = 143: 144 and above are the white line.
    S_GRAYSCALE_vRecalulateGrayScaleTable(&t, 10, 10, 10, POST_PROCESS_WHITE_LINE, 140, 0);
    EXPECT_EQ(t.acColor[143], 31);
    EXPECT_EQ(t.acColor[144], 35);
    S_GRAYSCALE_vRecalulateGrayScaleTable(&t, 10, 10, 10, POST_PROCESS_WHITE_LINE, 255, 0);
    EXPECT_EQ(t.acColor[254], 31);
    EXPECT_EQ(t.acColor[255], 35);

    // Side-scan: 262 kHz takes the 455 kHz clips (L 40, U 228 at 10) ...
    set_u32("YSSF", FCID("SSF3"));
    S_GRAYSCALE_vRecalulateGrayScaleTable(&t, 10, 10, 10, POST_PROCESS_SIDESCAN, 0, 0);
    EXPECT_EQ(t.acColor[40], 231);
    EXPECT_EQ(t.acColor[228], 200);
    EXPECT_EQ(t.acColor[227], 204); // about four levels short of the strongest
    // ... and a recording above 750 kHz the 800 kHz ones, whatever YSSF says.
    set_u32("CCST", STATE_PLAYBACK);
    set_u32("CPFS", 800000);
    S_GRAYSCALE_vRecalulateGrayScaleTable(&t, 10, 10, 10, POST_PROCESS_SIDESCAN, 0, 0);
    EXPECT_EQ(t.acColor[20], 231);
    EXPECT_EQ(t.acColor[118], 200);
    EXPECT_EQ(S_GRAYSCALE_pu8GetSSSensitivityLE(FCID("SSF5"), 10), 20);
    EXPECT_EQ(S_GRAYSCALE_pu8GetSSSensitivityUE(FCID("SSF4"), 20), 160);
    set_u32("CCST", STATE_NORMAL_RUN);

    // Degenerate clips give end colours, never a division by zero.
    COLOR c[256];
    S_GRAYSCALE_vCreateGrayScaleTable(c, 32, 100, 100);
    EXPECT_EQ(c[100], 0);
    EXPECT_EQ(c[101], 31);
    S_GRAYSCALE_vCreateWhiteLineGrayScaleTable(c, 32, 100, 101, 200);
    EXPECT_EQ(c[101], 31); // the one step above the lower clip is the whole range
    S_GRAYSCALE_vCreateSideScanTable(c, 32, 50, 50, 15, 10);
    EXPECT_EQ(c[50], 200);
    S_GRAYSCALE_vCreateSideScanTable(c, 32, 50, 51, 10, 14);
    EXPECT_EQ(c[49], 231);
}

TEST(GrayScale, CategorizeWithBottomBlackAndGain) {
    IdentityColours colours;
    GRAYSCALE_TABLE t{};
    for (U32 i = 0; i < 256; ++i)
        t.acColor[i] = static_cast<COLOR>(1000 + i);
    t.ePostProcessMode = POST_PROCESS_BOTTOM_BLACK;
    const U8 in[6] = {0, 5, 100, 250, 255, 7};
    COLOR out[6];
    struct Case {
        U32 bottom;
        S8 gain;
        std::array<COLOR, 6> want;
    } cases[] = {
        // A bottom at 0, or at or past the end, colours the whole column.
        {0, 0, {1000, 1005, 1100, 1250, 1255, 1007}},
        {6, 0, {1000, 1005, 1100, 1250, 1255, 1007}},
        {9, 0, {1000, 1005, 1100, 1250, 1255, 1007}},
        {3, 0, {1000, 1005, 1100, 32, 32, 32}},
        // Silence is never lifted; the sum is clipped at both ends.
        {0, 10, {1000, 1015, 1110, 1255, 1255, 1017}},
        {0, -10, {1000, 1000, 1090, 1240, 1245, 1000}},
    };
    for (const Case& c : cases) {
        S_GRAYSCALE_vCategorize(in, out, 6, &t, c.bottom, c.gain);
        for (U32 i = 0; i < 6; ++i)
            EXPECT_EQ(out[i], c.want[i])
                << "bottom " << c.bottom << " gain " << int(c.gain) << " sample " << i;
    }
    // Outside bottom-black mode the start row is ignored.
    t.ePostProcessMode = POST_PROCESS_WHITE_LINE;
    S_GRAYSCALE_vCategorize(in, out, 6, &t, 3, 0);
    EXPECT_EQ(out[5], 1007);
}

TEST(Resampler, MatchesTheReference) {
    std::mt19937 rng(23);
    struct Case {
        U32 in, extent, out;
    };
    std::vector<Case> cases = {{10, 10, 2},   {2, 2, 4},        {0, 0, 5},         {5, 0, 5},
                               {5, 3, 5},     {800, 800, 800},  {2048, 1500, 480}, {100, 40, 480},
                               {55, 55, 480}, {3000, 3000, 7},  {480, 480, 1},     {7, 9, 3},
                               {1, 1, 480},   {2047, 2047, 479}};
    for (int i = 0; i < 40; ++i) {
        const U32 in = rng() % 2100, out = 1 + rng() % 800;
        cases.push_back({in, static_cast<U32>(rng() % (in + 20)), out});
    }
    std::vector<std::vector<U8>> inputs;
    std::string lines;
    for (const Case& c : cases) {
        std::vector<U8> v(c.in);
        for (U8& b : v)
            b = static_cast<U8>(rng() % 4 ? rng() % 40 : rng());
        lines += "resample " + std::to_string(c.in) + " " + std::to_string(c.extent) + " " +
                 std::to_string(c.out) + " " + hex(v) + "\n";
        inputs.push_back(std::move(v));
    }
    const std::vector<std::string> want = run_oracle(lines);
    ASSERT_EQ(want.size(), cases.size());
    for (size_t k = 0; k < cases.size(); ++k) {
        std::vector<U8> out(cases[k].out, 0xAA);
        S_FRESAMPLE_vFastResample(inputs[k].data(), cases[k].in, cases[k].extent, out.data(),
                                  cases[k].out);
        EXPECT_EQ(hex(out), want[k])
            << cases[k].in << " -> " << cases[k].out << " extent " << cases[k].extent;
    }
    // The worked cases.
    const U8 shrink[10] = {0, 0, 9, 0, 0, 0, 0, 0, 0, 5};
    U8 two[2];
    S_FRESAMPLE_vFastResample(shrink, 10, 10, two, 2);
    EXPECT_EQ(two[0], 9);
    EXPECT_EQ(two[1], 5);
    const U8 stretch[2] = {7, 8};
    U8 four[4];
    S_FRESAMPLE_vFastResample(stretch, 2, 2, four, 4);
    EXPECT_EQ(std::vector<U8>(four, four + 4), (std::vector<U8>{7, 7, 8, 8}));
    EXPECT_EQ(S_FRESAMPLE_u8FindMax(shrink + 3, shrink + 2), 0);
    EXPECT_EQ(S_FRESAMPLE_u8FindMax(shrink, shrink + 9), 9);
}

TEST(StoreColumn, CopyKeepsOwnBufferAndResetKeepsSmoothedDepth) {
    U8 a[8] = {1, 2, 3, 4, 5, 6, 7, 8}, b[8] = {};
    TSU_STORE_COLUMN src{2, 8, a, {TRUE, 10, 20}, 4.5f, 77, TRUE, 1234, 8, 9};
    TSU_STORE_COLUMN dst{};
    dst.au8Data = b;
    dst.u32TSUDataLength = 8;
    S_TSU_vCopyTsuColumn(&dst, &src);
    EXPECT_EQ(dst.au8Data, b);
    EXPECT_EQ(std::vector<U8>(b, b + 8), std::vector<U8>(a, a + 8));
    EXPECT_EQ(dst.u8SampleFactor, 2);
    EXPECT_EQ(dst.u32TimeStamp, 1234u);
    EXPECT_EQ(dst.u32PingIndex, 9u);
    EXPECT_TRUE(dst.Location.bPositionValid);

    S_TSU_vResetColumn(&dst);
    EXPECT_EQ(dst.u8SampleFactor, 1);
    EXPECT_EQ(dst.u32SamplesInStore, 0u);
    EXPECT_EQ(dst.fDepthMetres, 0.0f);
    EXPECT_FALSE(dst.Location.bPositionValid);
    EXPECT_FALSE(dst.bNoiseTooHighForBlend);
    EXPECT_EQ(dst.u32SmoothedDepthInSamples, 77u);
    EXPECT_EQ(dst.Location.s32LatitudeMM, 20);
    EXPECT_EQ(std::vector<U8>(b, b + 8), std::vector<U8>(8, 0));
}
