// Command frames against an independent struct builder, and the receive
// frames a Python writer makes, through the demultiplexer.
#include "sonar_test.h"

#include "sonar/client/s_coproc.h"
#include "sonar/client/s_demultiplex.h"
#include "sonar/signal/s_depth.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

using stest::hex;

namespace {

struct Case {
    const char* name;
    U32 c; // speed of sound
    std::vector<int> a;
};

TXPOWER P(int v) {
    return static_cast<TXPOWER>(v);
}

// Calls the builder a case names, on a cleared frame.
std::vector<U8> build(const Case& k) {
    MULTI_TX m{};
    const auto& a = k.a;
    auto u8 = [&](int i) { return static_cast<U8>(a[i]); };
    auto u16 = [&](int i) { return static_cast<U16>(a[i]); };
    const std::string n = k.name;
    g_u32SpeedOfSoundInWater = k.c;
    if (n == "SingleDown")
        S_COPROC_vBuildTxSequenceForSingleDown(&m, u8(0), P(a[1]), u8(2), u16(3), u16(4), u8(5),
                                               u8(6), 236);
    else if (n == "SingleDownAltShort")
        S_COPROC_vBuildTxSequenceForSingleDownAltShortTransmit(&m, u8(0), P(a[1]), u8(2), u16(3),
                                                               u16(4), u8(5), u8(6), u8(7), u8(8));
    else if (n == "ShortTransmit")
        S_COPROC_vBuildTxSequenceForShortTransmit(&m, u8(0), P(a[1]), u8(2), u16(3), u16(4));
    else if (n == "200AltShort")
        S_COPROC_vBuildTxSequence200kHzAltShortTransmit(&m, u8(0), P(a[1]), u8(2), u16(3), u16(4),
                                                        u8(5), u8(6));
    else if (n == "200AltLFAltShortTransmit")
        S_COPROC_vBuildTxSequence200kHzAltLFAltShortTransmit(&m, u8(0), P(a[1]), u8(2), u16(3),
                                                             u16(4), u8(5), P(a[6]), u8(7), u16(8),
                                                             u16(9), u8(10), u8(11), u8(12));
    else if (n == "200AltLFAltShortTx")
        S_COPROC_vBuildTxSequence200kHzAltLFAltShortTx(&m, u8(0), P(a[1]), u8(2), u16(3), u16(4),
                                                       u8(5), P(a[6]), u8(7), u16(8), u16(9),
                                                       u8(10), u8(11));
    else if (n == "200ParLF")
        S_COPROC_vBuildTxSequence200kHzParLF(&m, u8(0), u8(1), u16(2), u16(3), P(a[4]), u8(5),
                                             u8(6), u16(7), u16(8), P(a[9]), u8(10), u8(11));
    else if (n == "200ParLFAltShort")
        S_COPROC_vBuildTxSequence200kHzParLFAltShortTransmit(&m, u8(0), u8(1), u16(2), u16(3),
                                                             P(a[4]), u8(5), u8(6), u16(7), u16(8),
                                                             P(a[9]), u8(10), u8(11), u8(12));
    else if (n == "200ParHF")
        S_COPROC_vBuildTxSequence200kHzParHighFrequency(&m, u8(0), P(a[1]), u8(2), u16(3), u16(4),
                                                        u8(5), P(a[6]), u8(7), u16(8), u16(9),
                                                        u8(10));
    else if (n == "200ParHFAltShort")
        S_COPROC_vBuildTxSequence200kHzParHighFrequencyAltShortTransmit(
            &m, u8(0), P(a[1]), u8(2), u16(3), u16(4), u8(5), P(a[6]), u8(7), u16(8), u16(9),
            u8(10), u8(11));
    else if (n == "200AltLFParHF")
        S_COPROC_vBuildTxSequence200kHzAltLFParHighFrequency(
            &m, u8(0), P(a[1]), u8(2), u16(3), u16(4), u8(5), P(a[6]), u8(7), u16(8), u16(9),
            u8(10), P(a[11]), u8(12), u16(13), u16(14), u8(15));
    else if (n == "200AltLFParHFAltShort")
        S_COPROC_vBuildTxSequence200kHzAltLFParHighFrequencyAltShortTx(
            &m, u8(0), P(a[1]), u8(2), u16(3), u16(4), u8(5), P(a[6]), u8(7), u16(8), u16(9),
            u8(10), P(a[11]), u8(12), u16(13), u16(14), u8(15), u8(16));
    else if (n == "MSS")
        S_COPROC_vBuildSingleBeamMSSPing455kHzLR(&m, u8(0), u8(1), P(a[2]), u8(3), u16(4), u16(5));
    else if (n == "SS")
        S_COPROC_vBuildSingleBeamSSPing455kHzLR(&m, u8(0), u8(1), P(a[2]), u8(3), u16(4), u16(5),
                                                u8(6));
    else
        ADD_FAILURE() << "no builder " << n;
    std::vector<U8> out(COPROC_MULTI_TX_SIZE);
    S_COPROC_vEncodeMultiTx(&m, out.data());
    g_u32SpeedOfSoundInWater = 1463;
    return out;
}

// Every builder, with and without the no-transmit and short-transmit flags,
// at the frequency edges (59/60 kHz LF, 150/151 kHz single down), bandwidths
// with stray high bits and sample counts that differ between groups.
const std::vector<Case> kCases = {
    {"SingleDown", 1463, {12, 3, 2, 4000, 200, 1, 0}},
    {"SingleDown", 1463, {12, 3, 2, 4000, 200, 0, 1}},
    {"SingleDown", 1463, {9, 2, 7, 300, 150, 1, 0}},
    {"SingleDown", 1463, {9, 2, 7, 300, 151, 1, 0}},
    {"SingleDown", 1463, {9, 2, 1, 300, 60, 0, 0}},
    {"SingleDown", 1463, {9, 2, 1, 300, 59, 0, 0}},
    {"SingleDownAltShort", 1463, {8, 1, 1, 2000, 83, 0, 0, 236, 1}},
    {"SingleDownAltShort", 1500, {8, 1, 1, 2000, 200, 1, 1, 236, 1}},
    {"SingleDownAltShort", 1463, {8, 1, 1, 2000, 200, 1, 0, 236, 0}},
    {"ShortTransmit", 1463, {1, 1, 6, 1052, 400}},
    {"200AltShort", 1463, {10, 3, 1, 5000, 200, 0, 1}},
    {"200AltShort", 1463, {10, 3, 1, 5000, 200, 1, 0}},
    {"200AltLFAltShortTransmit", 1463, {10, 3, 1, 5000, 200, 8, 2, 2, 6000, 83, 0, 236, 1}},
    {"200AltLFAltShortTransmit", 1463, {10, 3, 1, 5000, 200, 8, 2, 2, 6000, 59, 1, 236, 0}},
    {"200AltLFAltShortTx", 1500, {10, 3, 1, 5000, 200, 8, 2, 2, 6000, 50, 1, 1}},
    {"200AltLFAltShortTx", 1463, {10, 3, 1, 5000, 200, 8, 2, 2, 6000, 60, 0, 0}},
    {"200ParLF", 1463, {10, 1, 3000, 200, 3, 8, 2, 7000, 83, 2, 1, 236}},
    {"200ParLF", 1463, {10, 5, 9000, 200, 3, 8, 6, 7000, 50, 2, 0, 236}},
    {"200ParLFAltShort", 1463, {10, 1, 3000, 200, 3, 8, 2, 7000, 59, 2, 1, 236, 1}},
    {"200ParHF", 1463, {10, 3, 1, 5000, 200, 40, 2, 3, 8000, 455, 0}},
    {"200ParHF", 1463, {10, 3, 1, 9000, 200, 40, 2, 3, 8000, 455, 1}},
    {"200ParHFAltShort", 1463, {10, 3, 1, 5000, 200, 40, 2, 3, 8000, 455, 0, 1}},
    {"200AltLFParHF", 1463, {10, 3, 1, 5000, 200, 8, 2, 2, 6000, 83, 40, 1, 3, 8000, 455, 0}},
    {"200AltLFParHF", 1463, {10, 3, 1, 5000, 200, 8, 2, 2, 6000, 50, 40, 1, 3, 8000, 455, 1}},
    {"200AltLFParHFAltShort",
     1500,
     {10, 3, 1, 5000, 200, 8, 2, 2, 6000, 83, 40, 1, 3, 8000, 455, 0, 1}},
    {"MSS", 1463, {2, 40, 2, 3, 8000, 455}},
    {"MSS", 1463, {3, 40, 2, 3, 8000, 455}},
    {"SS", 1463, {2, 40, 2, 3, 8000, 455, 0}},
    {"SS", 1463, {3, 40, 2, 3, 8000, 800, 1}},
};

TEST(CommandFrames, EveryBuilderMatchesAnIndependentStructBuilder) {
    const std::string cases = stest::root() + "/tx_cases.txt",
                      out = stest::root() + "/tx_frames.txt";
    {
        std::ofstream f(cases);
        for (const Case& k : kCases) {
            f << k.name << ' ' << k.c;
            for (int v : k.a)
                f << ' ' << v;
            f << '\n';
        }
    }
    ASSERT_EQ(stest::oracle("tx '" + cases + "' '" + out + "'"), "") << "python3 oracle failed";
    std::ifstream f(out);
    std::string line;
    for (const Case& k : kCases) {
        ASSERT_TRUE(std::getline(f, line));
        EXPECT_EQ(hex(build(k)), line) << k.name << " case " << (&k - kCases.data());
    }
}

TEST(CommandFrames, ShortSequenceCoversTwentyMetresAndFollowsTheBuildersOwn) {
    // (trunc(40,000,000 / 1463) + 13) / 26 = 1052 samples.
    const auto f = build(
        {"200AltLFAltShortTransmit", 1463, {10, 3, 1, 5000, 200, 8, 2, 2, 6000, 83, 0, 236, 1}});
    EXPECT_EQ(f[186], 3);
    EXPECT_EQ(f[62 + 23] | f[62 + 24] << 8, 1052);
    EXPECT_EQ(f[62 + 3], TXMODE_DMA);
    // Without it the slot after the builder's sequences keeps the caller's
    // cleared bytes.
    const auto g = build(
        {"200AltLFAltShortTransmit", 1463, {10, 3, 1, 5000, 200, 8, 2, 2, 6000, 83, 0, 236, 0}});
    EXPECT_EQ(g[186], 2);
    EXPECT_EQ(std::vector<U8>(g.begin() + 62, g.begin() + 93), std::vector<U8>(31, 0));
}

TEST(CommandFrames, EchoedSequenceCopiesOnlyBetweenDifferentRecords) {
    TX_SEQUENCE a{}, b{};
    a.u16Samples = 1234;
    a.TxPulse[1].u16TxFreq = 455;
    S_COPROC_vCopyAndConvertEndianTxSequence(&a, &b);
    EXPECT_EQ(b.u16Samples, 1234);
    EXPECT_EQ(b.TxPulse[1].u16TxFreq, 455);
    S_COPROC_vCopyAndConvertEndianTxSequence(&a, &a);
    EXPECT_EQ(a.u16Samples, 1234);
    // Receive-code table: path 3 never enters the code.
    EXPECT_EQ(S_COPROC_u8SetRxFrequencies(RXFREQ_455KHZ, RXFREQ_200KHZ, RXFREQ_50KHZ), 11);
    EXPECT_EQ(S_COPROC_u8SetRxFrequencies(RXFREQ_UNUSED, RXFREQ_200KHZ, RXFREQ_83KHZ), 9);
    EXPECT_EQ(S_COPROC_u8SetRxFrequencies(RXFREQ_200KHZ, RXFREQ_200KHZ, RXFREQ_200KHZ), 8);
    EXPECT_EQ(S_COPROC_u8SetRxFrequencies(RXFREQ_UNUSED, RXFREQ_455KHZ, RXFREQ_50KHZ), 3);
    EXPECT_EQ(S_COPROC_u8SetRxFrequencies(RXFREQ_UNUSED, RXFREQ_UNUSED, RXFREQ_83KHZ), 1);
    EXPECT_EQ(S_COPROC_u8SetRxFrequencies(RXFREQ_UNUSED, RXFREQ_800KHZ, RXFREQ_800KHZ), 0);
}

std::string hex_of(const U8* p, size_t n) {
    return hex(std::vector<U8>(p, p + n));
}

TEST(ReceiveFrames, PythonFramesRoundTripThroughTheDemultiplexer) {
    ASSERT_EQ(stest::oracle("rx '" + stest::root() + "'"), "") << "python3 oracle failed";
    for (int k = 0; k < 5; ++k) {
        const std::string base = stest::root() + "/frame_" + std::to_string(k);
        std::vector<U8> frame = stest::read_file(base + ".bin");
        std::ifstream expect(base + ".txt");
        U32 noise = 0, samples = 0;
        std::string head;
        std::getline(expect, head);
        std::istringstream(head) >> noise >> samples;
        frame.resize(COPROC_PING_BLOCK_SIZE); // the device block is always this big
        TX_SEQUENCE echo{};
        const U8* data = nullptr;
        ASSERT_TRUE(S_DEMULTIPLEX_bExtractTxSequence(frame.data(), &echo, &data));
        EXPECT_EQ(data, frame.data() + 35);
        EXPECT_EQ(echo.u16NoiseSamples, noise);
        EXPECT_EQ(echo.u16Samples, samples);
        EXPECT_EQ(echo.TxPulse[0].u16TxFreq, 200);
        for (U8 ch = 0; ch < 3; ++ch) {
            std::vector<U8> n(noise + 1, 0xEE), s(samples + 1, 0xEE);
            S_DEMULTIPLEX_vGetExtractRxData(data, ch, static_cast<U16>(noise),
                                            static_cast<U16>(samples), n.data(), s.data());
            std::string wantNoise, wantSamples;
            std::getline(expect, wantNoise);
            std::getline(expect, wantSamples);
            EXPECT_EQ(hex_of(n.data(), noise), wantNoise)
                << "frame " << k << " channel " << int(ch);
            EXPECT_EQ(hex_of(s.data(), samples), wantSamples)
                << "frame " << k << " channel " << int(ch);
            EXPECT_EQ(n[noise], 0xEE);
            EXPECT_EQ(s[samples], 0xEE); // nothing written past the counts
        }
    }
}

TEST(ReceiveFrames, SkippedNoiseStillOffsetsTheSamplesAndShortFramesAreClamped) {
    std::vector<U8> frame(COPROC_PING_BLOCK_SIZE);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<U8>(i * 7);
    const U8* data = frame.data() + 35;
    U8 s[4];
    S_DEMULTIPLEX_vGetExtractRxData(data, 1, 50, 4, nullptr, s);
    EXPECT_EQ(s[0], frame[35 + 150 + 1]);
    U8 n[3] = {9, 9, 9};
    S_DEMULTIPLEX_vGetExtractRxData(data, 0, 0, 1, n, s);
    EXPECT_EQ(n[0], 9);
    EXPECT_EQ(s[0], frame[35]);
    // Channel 2's last sample of a full frame.
    std::vector<U8> all(55000);
    S_DEMULTIPLEX_vGetExtractRxData(data, 2, 50, 55000, nullptr, all.data());
    EXPECT_EQ(all.back(), frame[35 + 3 * 55049 + 2]);

    // What a frame really carries bounds the counts: {bytes, noise, samples}
    // in, {noise, samples, whole} out.
    struct {
        U32 bytes;
        U16 noise, samples, wantNoise, wantSamples;
        bool whole;
    } const rows[] = {
        {35 + 3 * 150, 50, 100, 50, 100, true},
        {35 + 3 * 100, 50, 100, 50, 50, false},
        {35 + 3 * 100 + 2, 50, 100, 50, 50, false},
        {35 + 3 * 20, 50, 100, 20, 0, false},
        {20, 50, 100, 0, 0, false},
        {0, 0, 0, 0, 0, true},
    };
    for (const auto& r : rows) {
        U16 no = r.noise, sa = r.samples;
        EXPECT_EQ(S_DEMULTIPLEX_bClampCountsToFrame(r.bytes, &no, &sa), r.whole) << r.bytes;
        EXPECT_EQ(no, r.wantNoise) << r.bytes;
        EXPECT_EQ(sa, r.wantSamples) << r.bytes;
    }
}

} // namespace
