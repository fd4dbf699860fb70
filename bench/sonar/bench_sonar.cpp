// The per-ping signal code timed on the longest ping there is: 55,000
// samples (1.43 s of echo at 26 us a sample, about 1,000 m) of a 200 kHz
// beam with noise, surface clutter, a thermocline, fish and a soft bottom
// with its second return. The goal is well under 1 ms for the bottom
// finder and the filters together.
#include "core/runtime/h_database.h"
#include "platform/record_parse/ping_descriptor.h"
#include "sonar/signal/s_depth.h"
#include "sonar/signal/s_filter.h"
#include "sonar/signal/s_fishid.h"
#include "sonar/signal/s_tvg.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr U32 kSamples = PING_MAX_SAMPLES;
// The search starts past the surface clutter, as the clutter setting asks.
constexpr U32 kStartSearchUs = 2000;

struct Ping {
    std::vector<U8> raw, tvgd, filtered, previous, averaged;
    PING_DESCRIPTOR d{};
    Ping()
        : raw(kSamples), tvgd(kSamples), filtered(kSamples), previous(kSamples),
          averaged(kSamples) {
        d.Beam = 1;
        d.u32TransmitFrequencyHertz = 200000;
        d.u32SamplePeriodMicroSeconds = 26;
        d.u32NumberOfSamples = kSamples;
        d.u8TransmitCycles = 10;
        d.pu8RawSonarData = raw.data();
        d.pu8TvgdData = tvgd.data();
        // Gain-corrected picture first, then the gain taken off as the
        // coprocessor would deliver it.
        std::mt19937 rng(5);
        std::uniform_int_distribution<int> noise(0, 12);
        const U32 bottom = 40000;
        for (U32 i = 0; i < kSamples; ++i) {
            int v = noise(rng);
            if (i < 60) v += 120 - static_cast<int>(i) * 2; // clutter
            if (i > 20000 && i < 20400) v += 25;            // thermocline
            for (U32 fish : {9000u, 15000u, 31000u})
                if (i >= fish && i < fish + 12) v += 60;
            if (i >= bottom)
                v += static_cast<int>(220 * std::exp(-static_cast<double>(i - bottom) / 150.0));
            tvgd[i] = static_cast<U8>(std::clamp(v, 0, 255));
        }
        S_TVG_ReverseTvgSonar(&d, tvgd.data(), raw.data());
    }
};

Ping& ping() {
    static Ping p;
    return p;
}

// Ping times go on from run to run, 100 ms apart, as the tracker expects.
U32 next_stamp() {
    static U32 stamp = 0;
    return stamp += 100;
}

void BM_Gain(benchmark::State& state) {
    Ping& p = ping();
    for (auto _ : state) {
        S_TVG_TvgRawSonar(&p.d, p.raw.data(), p.tvgd.data(), 5, TRUE, WATER_FRESH, 0);
        benchmark::DoNotOptimize(p.tvgd.data());
    }
}
BENCHMARK(BM_Gain)->Unit(benchmark::kMicrosecond);

void BM_Filters(benchmark::State& state) {
    Ping& p = ping();
    for (auto _ : state) {
        S_FILTER_vFilterAndNoiseRemoval(kSamples, p.raw.data(), p.filtered.data(),
                                        p.previous.data(), TRUE, 8);
        S_FILTER_vGetExponentialAverageData(kSamples, p.d.Beam, p.filtered.data(),
                                            p.averaged.data(), 4);
        benchmark::DoNotOptimize(p.averaged.data());
    }
}
BENCHMARK(BM_Filters)->Unit(benchmark::kMicrosecond);

void BM_BottomFinder(benchmark::State& state) {
    Ping& p = ping();
    S_TVG_TvgRawSonar(&p.d, p.raw.data(), p.tvgd.data(), 5, TRUE, WATER_FRESH, 0);
    U32 us = 0;
    for (auto _ : state) {
        p.d.u32TimeStampMilliSeconds = next_stamp();
        benchmark::DoNotOptimize(us = S_DEPTH_u32FindDepth(&p.d, kStartSearchUs, 0));
    }
    state.counters["depth_m"] = g_u32SpeedOfSoundInWater * 5e-7 * us;
}
BENCHMARK(BM_BottomFinder)->Unit(benchmark::kMicrosecond);

// What the processing task does with every ping of a beam.
void BM_WholeChain(benchmark::State& state) {
    Ping& p = ping();
    FISH_TARGET_LIST fish{};
    for (auto _ : state) {
        p.d.u32TimeStampMilliSeconds = next_stamp();
        S_TVG_TvgRawSonar(&p.d, p.raw.data(), p.tvgd.data(), 5, TRUE, WATER_FRESH, 0);
        S_FILTER_vFilterAndNoiseRemoval(kSamples, p.raw.data(), p.filtered.data(),
                                        p.previous.data(), TRUE, 8);
        S_FILTER_vGetExponentialAverageData(kSamples, p.d.Beam, p.filtered.data(),
                                            p.averaged.data(), 4);
        const U32 us = S_DEPTH_u32FindDepth(&p.d, kStartSearchUs, 0);
        p.d.fDepthMetres = static_cast<F32>(g_u32SpeedOfSoundInWater * 5e-7 * us);
        S_FISHID_vScanForFish(&fish, &p.d, WATER_FRESH, 5);
        benchmark::DoNotOptimize(fish.u8NumberOfTargets);
    }
    state.counters["depth_m"] = p.d.fDepthMetres;
    state.counters["fish"] = fish.u8NumberOfTargets;
}
BENCHMARK(BM_WholeChain)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    H_DATABASE_vInit();
    // The lower range in use covers the whole ping.
    H_DATABASE_bUpdateValueFloat(FCID("YSLD"), 1100.0f, P_NORMAL);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
