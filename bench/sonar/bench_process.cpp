// One ping through the processing task end to end (filters, both gain
// passes, depth search and publication, fish scan, the merge into the
// accumulator and the column rule), on a ping as the unit takes it at 12 m
// (a 27 m listening range, 1,420 samples) and on the longest ping there is
// (55,000 samples).
#include "core/runtime/h_database.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/u_convert.h"
#include "sonar/signal/s_depth.h"
#include "sonar/tasks/t_n_process_internal.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

void no_columns(S32, BEAM) {}

struct Ping {
    std::vector<U8> raw, tvgd;
    PING_DESCRIPTOR d{};
    explicit Ping(U32 samples) : raw(PING_MAX_SAMPLES), tvgd(PING_MAX_SAMPLES) {
        d.Beam = 1;
        d.u32TransmitFrequencyHertz = 200000;
        d.u32SamplePeriodMicroSeconds = 26;
        d.u8TransmitCycles = 10;
        d.u8NoiseLevel = 8;
        d.u8PeakNoiseLevel = 14;
        d.bIsLocal = TRUE;
        d.pu8RawSonarData = raw.data();
        d.pu8TvgdData = tvgd.data();
        std::mt19937 rng(3);
        std::uniform_int_distribution<int> noise(2, 14);
        const U32 bottom = 631; // 12 m
        for (U32 i = 0; i < samples; ++i) {
            double v = noise(rng);
            if (i < 50) v += 200.0 * (1.0 - i / 50.0);
            if (i >= bottom) v += 200.0 * std::exp(-(i - bottom) / 60.0);
            raw[i] = static_cast<U8>(std::min(v, 255.0));
        }
        d.u32NumberOfSamples = samples;
    }
};

void run(benchmark::State& state) {
    static PING_DESCRIPTOR* store[21];
    L_QUEUE_Define(Q_PING, sizeof(PING_DESCRIPTOR*), 21, store, 0);
    process_reset();
    g_pfnProcessAddColumns = no_columns;
    Ping p(static_cast<U32>(state.range(0)));
    const std::vector<U8> raw = p.raw;
    U32 stamp = 1000;
    for (auto _ : state) {
        p.d.u32NumberOfSamples = static_cast<U32>(state.range(0));
        p.d.u32TimeStampMilliSeconds = stamp += 50;
        process_ping(&p.d);
        PING_DESCRIPTOR* back = nullptr;
        L_QUEUE_Get(Q_PING, &back);
        benchmark::DoNotOptimize(back);
    }
}
BENCHMARK(run)
    ->Name("BM_ProcessOnePing")
    ->Arg(1420)
    ->Arg(PING_MAX_SAMPLES)
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    H_DATABASE_bUpdateValueU32(FCID("SSSP"), 5, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("YST1"), 1, P_NORMAL);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
