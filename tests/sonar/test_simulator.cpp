// The sonar simulator: the recording reader on files written here byte by
// byte (good, bad and empty recordings), the scene's depth profile, clock
// and fish, and the build's own recording through the chain tool.
#include "sonar_test.h"

#include "core/runtime/h_database.h"
#include "host/base/host_board.h"
#include "sonar/tasks/s_synthsim.h"
#include "sonar/tasks/s_synthsim_internal.h"
#include "support/paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One recorded ping, field by field as the recording stores it.
struct Rec {
    U8 beam = 1;
    U32 hz = 200000;
    S32 lon = 111, lat = 222;
    U8 cycles = 9, power = 236;
    U32 samples = 100; // the count field
    U32 period = 26;
    U8 fill = 0x11;   // every sample
    S64 written = -1; // sample bytes actually written (-1: the count)
};

void put32(std::vector<U8>& v, U32 x) {
    for (int s = 24; s >= 0; s -= 8)
        v.push_back(static_cast<U8>(x >> s));
}

void put_record(std::vector<U8>& son, const Rec& r) {
    son.push_back(r.beam);
    put32(son, r.hz);
    put32(son, static_cast<U32>(r.lon));
    put32(son, static_cast<U32>(r.lat));
    son.push_back(r.cycles);
    son.push_back(r.power);
    put32(son, r.samples);
    put32(son, r.period);
    son.insert(son.end(), static_cast<size_t>(r.written < 0 ? r.samples : r.written), r.fill);
}

// Writes the records in file order with an index of their offsets (or of
// `offsets` when given) and plays that recording.
std::string use(const std::vector<Rec>& recs, const std::vector<U32>* offsets = nullptr,
                const std::string& name = "rec") {
    std::vector<U8> son, idx;
    for (const Rec& r : recs) {
        if (!offsets) put32(idx, static_cast<U32>(son.size()));
        put_record(son, r);
    }
    if (offsets)
        for (U32 o : *offsets)
            put32(idx, o);
    const std::string base = stest::root() + "/" + name;
    stest::write_file(base + ".SON", son);
    stest::write_file(base + ".IDX", idx);
    s_synthsim_use_recording((base + ".SON").c_str(), (base + ".IDX").c_str());
    return base;
}

// Plays pings and returns the fill byte of each (its first sample), or -1
// for no ping.
std::vector<int> play(int pings) {
    std::vector<int> got;
    for (int i = 0; i < pings; ++i) {
        stest::Ping p;
        got.push_back(s_synthsim_play_next(&p.d) ? p.raw[0] : -1);
    }
    return got;
}

void set_position(bool latValid, bool lonValid) {
    H_DATABASE_bUpdateValueS32(FCID("ILAT"), 5000, P_HIGHEST);
    H_DATABASE_bUpdateValueS32(FCID("ILON"), -7000, P_HIGHEST);
    if (!latValid) H_DATABASE_vDeleteEntry(FCID("ILAT"));
    if (!lonValid) H_DATABASE_vDeleteEntry(FCID("ILON"));
}

TEST(SimulatorRecording, FieldsSamplesPositionAndTheLoop) {
    std::vector<Rec> recs(3);
    recs[0] = {0, 83000, 1, 2, 8, 200, 1000, 26, 0x21};
    recs[1] = {1, 200000, 3, 4, 5, 236, PING_MAX_SAMPLES, 26, 0x22};
    recs[2] = {3, 455000, -5, -6, 40, 100, 0, 13, 0};
    use(recs);
    set_position(true, true);

    stest::Ping a;
    a.raw.assign(a.raw.size(), 0xEE);
    ASSERT_TRUE(s_synthsim_play_next(&a.d));
    EXPECT_EQ(a.d.Beam, 0);
    EXPECT_EQ(a.d.u32TransmitFrequencyHertz, 83000u);
    EXPECT_EQ(a.d.u8TransmitCycles, 8);
    EXPECT_EQ(a.d.u8TransmitPower, 200);
    EXPECT_EQ(a.d.u32NumberOfSamples, 1000u);
    EXPECT_EQ(a.d.u32SamplePeriodMicroSeconds, 26u);
    EXPECT_EQ(a.raw[999], 0x21);
    EXPECT_EQ(a.raw[1000], 0xEE); // nothing past the record's samples
    // The recorded position gives way to the unit's own.
    EXPECT_TRUE(a.d.Location.bPositionValid);
    EXPECT_EQ(a.d.Location.s32LatitudeMM, 5000);
    EXPECT_EQ(a.d.Location.s32LongitudeMM, -7000);
    EXPECT_FALSE(a.d.bSimulated);

    // 55,000 samples are read whole.
    stest::Ping b;
    ASSERT_TRUE(s_synthsim_play_next(&b.d));
    EXPECT_EQ(b.d.u32NumberOfSamples, PING_MAX_SAMPLES);
    EXPECT_EQ(b.raw[PING_MAX_SAMPLES - 1], 0x22);

    // Without a position fix the location is invalid whatever was recorded.
    set_position(true, false);
    stest::Ping c;
    ASSERT_TRUE(s_synthsim_play_next(&c.d));
    EXPECT_EQ(c.d.Beam, 3);
    EXPECT_EQ(c.d.u32NumberOfSamples, 0u);
    EXPECT_EQ(c.d.u32SamplePeriodMicroSeconds, 13u);
    EXPECT_FALSE(c.d.Location.bPositionValid);

    // After the last entry the first record comes again, lap after lap.
    EXPECT_EQ(s_synthsim_laps(), 0u);
    EXPECT_EQ(play(7), (std::vector<int>{0x21, 0x22, 0, 0x21, 0x22, 0, 0x21}));
    EXPECT_EQ(s_synthsim_laps(), 3u);
    EXPECT_FALSE(s_synthsim_recording_ended());
    H_DATABASE_vDeleteEntry(FCID("ILAT"));
    s_synthsim_close();
}

TEST(SimulatorRecording, BadRecordsAreSkippedAndTheRestPlays) {
    // Good records A (fill 1) and B (fill 2) around a bad one; every row
    // must play A, B, A, B: the bad record is never delivered, never stops
    // the unit and never leaves its bytes in a delivered ping.
    Rec A, B;
    A.fill = 1;
    B.fill = 2;
    struct Row {
        const char* name;
        Rec bad;
        bool last; // the bad record lies at the end of the data
    };
    auto rec = [](U8 beam, U32 samples, U8 fill = 0x99, S64 written = -1) {
        Rec r;
        r.beam = beam;
        r.samples = samples;
        r.fill = fill;
        r.written = written;
        return r;
    };
    const Row rows[] = {
        {"beam 4", rec(4, 100), false},
        {"beam 255", rec(255, 100), false},
        {"55,001 samples", rec(1, PING_MAX_SAMPLES + 1), false},
        {"sample count 0xFFFFFFFF", rec(1, 0xFFFFFFFFu, 0x99, 10), false},
        {"samples cut short", rec(1, 500, 0x99, 40), true},
        {"head cut short", rec(1, 0, 0x99, 0), true},
    };
    for (const Row& r : rows) {
        std::vector<U8> son, idx;
        std::vector<Rec> order = r.last ? std::vector<Rec>{A, B} : std::vector<Rec>{A, r.bad, B};
        std::vector<U32> offsets;
        for (const Rec& x : order) {
            offsets.push_back(static_cast<U32>(son.size()));
            put_record(son, x);
        }
        if (r.last) {
            offsets.push_back(static_cast<U32>(son.size()));
            put_record(son, r.bad);
            if (std::string(r.name) == "head cut short") son.resize(son.size() - 10);
        }
        for (U32 o : offsets)
            put32(idx, o);
        const std::string base = stest::root() + "/bad";
        stest::write_file(base + ".SON", son);
        stest::write_file(base + ".IDX", idx);
        s_synthsim_use_recording((base + ".SON").c_str(), (base + ".IDX").c_str());
        EXPECT_EQ(play(4), (std::vector<int>{1, 2, 1, 2})) << r.name;
        EXPECT_FALSE(s_synthsim_recording_ended()) << r.name;
    }
    // Index entries that point nowhere: past the data, past any file size,
    // and a torn last entry.
    std::vector<U32> offsets = {0, 0xFFFFFF00u, 0x80000001u};
    use({A}, &offsets);
    EXPECT_EQ(play(3), (std::vector<int>{1, 1, 1}));
    s_synthsim_close();
}

TEST(SimulatorRecording, NoGoodRecordEndsTheData) {
    Rec bad;
    bad.beam = 9;
    const std::vector<U32> none, beyond = {4096, 8192};
    struct Row {
        const char* name;
        std::vector<Rec> recs;
        const std::vector<U32>* offsets;
    } rows[] = {
        {"every record bad", {bad, bad, bad}, nullptr},
        {"empty index", {Rec{}}, &none},
        {"empty data", {}, &beyond},
        {"index past the data", {Rec{}}, &beyond},
    };
    for (const Row& r : rows) {
        use(r.recs, r.offsets, "none");
        // The descriptor keeps what it held; no reset, no endless rewinding.
        for (int call = 0; call < 3; ++call) {
            stest::Ping p;
            p.d.Beam = 77;
            p.raw[0] = 0x5A;
            EXPECT_EQ(S_SYNTHSIM_fSynthesizeReturn(&p.d), 0.0f) << r.name;
            EXPECT_EQ(p.d.Beam, 77) << r.name;
            EXPECT_EQ(p.raw[0], 0x5A) << r.name;
        }
        EXPECT_TRUE(s_synthsim_recording_ended()) << r.name;
    }
    s_synthsim_close();
}

TEST(SimulatorRecording, FlashStoreFilesMissingThenPresent) {
    namespace fs = std::filesystem;
    const std::string dir = host_map_path("/usr/korvid/SONARSIM");
    const std::string son = host_map_path(SYNTHSIM_DATA_PATH);
    const std::string idx = host_map_path(SYNTHSIM_INDEX_PATH);
    ASSERT_EQ(son, stest::root() + "/usr/korvid/SONARSIM/200_83.SON");
    fs::remove_all(dir);
    s_synthsim_close(); // back to the flash store's files
    std::vector<U8> data, index;
    Rec r;
    r.fill = 7;
    put32(index, 0);
    put_record(data, r);

    // No data file: no ping, tried again on the next call.
    stest::Ping p;
    p.d.Beam = 77;
    EXPECT_EQ(S_SYNTHSIM_fSynthesizeReturn(&p.d), 0.0f);
    EXPECT_EQ(p.d.Beam, 77);
    fs::create_directories(dir);
    stest::write_file(son, data);
    stest::write_file(idx, index);
    EXPECT_EQ(play(2), (std::vector<int>{7, 7}));

    // No index file when first opened: no ping now or later.
    s_synthsim_close();
    fs::remove(idx);
    EXPECT_EQ(play(1), (std::vector<int>{-1}));
    stest::write_file(idx, index);
    EXPECT_EQ(play(1), (std::vector<int>{-1}));
    s_synthsim_close();
    fs::remove_all(dir);
}

TEST(SimulatorScene, DepthProfileHardnessSlopeAndSides) {
    struct Row {
        BEAM beam;
        U32 count;
        F32 depth;
        U8 hardness;
        F32 slope;
    } rows[] = {
        {1, 0, 4.8f, 64, 0.0f},
        {1, 1250, 8.5f, 64, 0.0f},  // both ends of the section at 8.5 m
        {1, 550, 6.65f, 64, -3.7f}, // half way down the first slope, steepest
        {0, 550, 6.65f, 64, -3.7f},
        {1, 3050, 3.35f, 122, -0.3f}, // hardness half way from 64 to 180
        {2, 1100, 9.5f, 64, 0.0f},    // the left beam's offset
        {3, 1100, 7.5f, 64, 0.0f},    // the right beam's
        {1, 7200, 4.8f, 64, 0.0f},
    };
    for (const Row& r : rows) {
        U8 hardness = 0;
        F32 slope = 99;
        const F32 d = fGetCurrentDepthAndHardness(r.beam, r.count, &hardness, &slope);
        EXPECT_NEAR(d, r.depth, 0.001) << "beam " << int(r.beam) << " count " << r.count;
        EXPECT_NEAR(hardness, r.hardness, 1) << r.count;
        EXPECT_NEAR(slope, r.slope, 0.01) << r.count;
    }
}

TEST(SimulatorScene, CounterAdvancesOneCountPer20MsAndWraps) {
    struct Row {
        U32 from, elapsedMs, to;
    } rows[] = {
        {0, 30, 1},                                              // one count
        {0, 19, 0},                                              // none, and the time is lost
        {0, 1, 0},        {100, 1000, 150}, {7190, 1000, 40},    // past the end into 1..7200
        {7190, 20, 7191}, {7199, 20, 7200}, {7190, 300000, 590}, // several laps at once
    };
    for (const Row& r : rows) {
        s_synthsim_set_counter(r.from);
        s_synthsim_advance(r.elapsedMs);
        EXPECT_EQ(s_synthsim_counter(), r.to) << r.from << " + " << r.elapsedMs << " ms";
    }
    // The depth query answers for beam 1 where its clock has taken it.
    const F32 d = S_SYNTHSIM_fSynthesizeReturn(nullptr);
    EXPECT_EQ(d, fGetCurrentDepthAndHardness(1, s_synthsim_counter(), nullptr, nullptr));
    s_synthsim_set_counter(0);
}

TEST(SimulatorScene, FishArchAndTheFishPassedSinceTheLastPing) {
    // One fish of size 1 at 4 m on beam 1: reach 10 x 4 = 40 counts.
    const SYNTHSIM_FISH fish[] = {{1000, 4.0f, 1}};
    auto draw = [&](U32 prev, U32 now, U8 listed = 0) {
        auto p = std::make_unique<stest::Ping>(SYNTHSIM_SAMPLES, 1, 200000);
        p->d.SimulatedFishList.u8NumberOfTargets = listed;
        vSearchAndAddFish(&p->d, prev, now, fish, 1);
        return p;
    };
    // Top sample of the drawn echo, or -1.
    auto top = [](const stest::Ping& p) {
        for (U32 i = 0; i < SYNTHSIM_SAMPLES; ++i)
            if (p.raw[i]) return static_cast<int>(i);
        return -1;
    };
    // 4 m: (U32)(4 x 2e6 / 1463) us = 5468, sample (5468 + 13) / 26 = 210.
    const auto over = draw(0, 1000);
    EXPECT_EQ(top(*over) - 1, 210); // the first sample of the ramp is 0
    U8 peak = *std::max_element(over->raw.begin(), over->raw.end());
    EXPECT_EQ(peak, 120);
    // Deeper and fainter toward the edges of its reach, gone beyond it.
    const auto edge = draw(0, 1039);
    EXPECT_GT(top(*edge), top(*over));
    EXPECT_LT(*std::max_element(edge->raw.begin(), edge->raw.end()), 20);
    EXPECT_GT(top(*draw(0, 961)), 0);
    EXPECT_EQ(top(*draw(0, 1041)), -1);
    EXPECT_EQ(top(*draw(0, 959)), -1);

    // Listed once, when its count was passed since the last ping.
    const auto passed = draw(990, 1000);
    ASSERT_EQ(passed->d.SimulatedFishList.u8NumberOfTargets, 1);
    const FISH_TARGET& t = passed->d.SimulatedFishList.target[0];
    EXPECT_EQ(t.u32DepthInSamples, 210u);
    EXPECT_EQ(t.u8Size, 1);
    EXPECT_EQ(t.u8Peak, 120);
    EXPECT_EQ(t.beam, 1);
    EXPECT_TRUE(t.bIdPlusThisFish);
    EXPECT_EQ(draw(1000, 1010)->d.SimulatedFishList.u8NumberOfTargets, 0);
    EXPECT_EQ(draw(990, 1000, 5)->d.SimulatedFishList.u8NumberOfTargets, 6);
    EXPECT_EQ(draw(990, 1000, 6)->d.SimulatedFishList.u8NumberOfTargets, 6);
}

TEST(SimulatorScene, SynthesisedPingsOfEveryBeam) {
    for (BEAM beam : {BEAM(0), BEAM(1), BEAM(2), BEAM(3), BEAM_SHORT_TRANSMIT}) {
        s_synthsim_set_counter(1200); // weed, a fish nearby
        stest::Ping p(0, beam, beam >= 2 && beam <= 3 ? 455000 : 200000);
        const F32 d = s_synthsim_synthesize_at_counter(&p.d);
        EXPECT_EQ(p.d.u32NumberOfSamples, SYNTHSIM_SAMPLES);
        EXPECT_EQ(d, p.d.fDepthMetres);
        EXPECT_EQ(d, fGetCurrentDepthAndHardness(beam, 1200, nullptr, nullptr));
        EXPECT_TRUE(p.d.bSimulated);
        EXPECT_TRUE(p.d.SimulatedFishList.bSimulatedFishList);
        // The bottom echo starts at its depth's sample.
        const U32 b = static_cast<U32>((static_cast<U32>(d * 2000000.0f / 1463.0f) + 13) / 26);
        EXPECT_GT(p.raw[b + 3], 0) << int(beam);
    }
    s_synthsim_set_counter(0);
}

// ---- the build's recording through the chain tool

#if defined(KORVID_SONARCHAIN) && defined(KORVID_SIM_RECORDING)
std::string run(const std::string& cmd, int* status) {
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    *status = pclose(p);
    return out;
}

TEST(SimulatorRecording, ChainFindsAPlausibleStableBottom) {
    int status = -1;
    const std::string out =
        run(std::string("'") + KORVID_SONARCHAIN + "' '" + KORVID_SIM_RECORDING + "'", &status);
    ASSERT_EQ(status, 0);
    std::istringstream in(out);
    std::string s;
    U32 n = 0, missing = 0, jumps = 0, fish = 0;
    std::vector<double> err[2];
    double last[2] = {-1, -1};
    while (std::getline(in, s)) {
        unsigned ping = 0, beam = 9, k = 0;
        char depth[16] = "";
        ASSERT_EQ(sscanf(s.c_str(), "ping %u beam %u depth %15s fish %u", &ping, &beam, depth, &k),
                  4)
            << s;
        // Exactly the line's form: metres with two decimals, or "-".
        char again[96];
        snprintf(again, sizeof again, "ping %u beam %u depth %s fish %u", ping, beam, depth, k);
        ASSERT_EQ(s, again);
        ASSERT_EQ(ping, n);
        // The recording alternates the 200 kHz and 83 kHz beams.
        ASSERT_EQ(beam, SYNTHSIM_RECORDING_BEAMS[n % 2]);
        fish += k;
        const U32 count = (n / 2) * SYNTHSIM_RECORDING_STEP;
        ++n;
        if (std::string(depth) == "-") {
            ++missing;
            continue;
        }
        char* end = nullptr;
        const double d = strtod(depth, &end);
        ASSERT_TRUE(*end == 0 && end - depth >= 4 && end[-3] == '.') << s;
        err[beam].push_back(std::fabs(
            d - fGetCurrentDepthAndHardness(static_cast<BEAM>(beam), count, nullptr, nullptr)));
        if (last[beam] >= 0 && std::fabs(d - last[beam]) > 1.0) ++jumps;
        last[beam] = d;
    }
    EXPECT_EQ(n, 2 * SYNTHSIM_SCENE_COUNTS / SYNTHSIM_RECORDING_STEP);
    // A bottom nearly always, close to the scene's profile and without
    // jumping about; the scene's fish show up too.
    EXPECT_LE(missing, n / 100);
    EXPECT_LE(jumps, n / 100);
    EXPECT_GT(fish, 50u);
    for (auto& e : err) {
        ASSERT_FALSE(e.empty());
        std::sort(e.begin(), e.end());
        EXPECT_LT(e[e.size() / 2], 0.1) << "median error";
        EXPECT_LT(e[e.size() * 95 / 100], 0.4) << "95th percentile error";
    }
    // No recording, no pings: a failure, not an empty success.
    run(std::string("'") + KORVID_SONARCHAIN + "' '" + stest::root() + "/nothing.SON' 2>/dev/null",
        &status);
    EXPECT_NE(status, 0);
}
#endif

} // namespace
