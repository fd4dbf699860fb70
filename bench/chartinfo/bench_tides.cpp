// A day of events and a 25-hour series for one tide and one current
// station of the packed fixture.

#include "chartinfo/tides/gp_tc.h"
#include "tidecard.h"
#include "support/paths.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

struct FIXTURE {
    TC_CARD card;
    std::unique_ptr<BPTABLE> table = std::make_unique<BPTABLE>();
    FIXTURE() {
        std::string error;
        if (!tc_card_read_file(TC_BENCH_CARD, &card, &error)) std::abort();
        tc_card_bind(table.get(), &card);
    }
};

FIXTURE& fixture() {
    static FIXTURE f;
    return f;
}

constexpr SINT BOSTON = 1;
constexpr SINT CHARLESTON_CURRENT = 23;

void BM_DailyTides(benchmark::State& state) {
    FIXTURE& f = fixture();
    UT_DATE day = 30624;
    for (auto _ : state) {
        DAILY_TIDES out;
        benchmark::DoNotOptimize(tc_DailyTidesByPortCode(f.table.get(), BOSTON, day, &out));
    }
}
BENCHMARK(BM_DailyTides);

void BM_TideSeries25h(benchmark::State& state) {
    FIXTURE& f = fixture();
    for (auto _ : state) {
        TIDE out[100];
        benchmark::DoNotOptimize(
            tc_GetTidesByPortCode(f.table.get(), BOSTON, UT_DATETIME{30624, 0}, 25, 5, out));
    }
}
BENCHMARK(BM_TideSeries25h);

void BM_DailyCurrents(benchmark::State& state) {
    FIXTURE& f = fixture();
    for (auto _ : state) {
        DAILY_CURRENTS out;
        benchmark::DoNotOptimize(
            tc_DailyCurrentsByPortCode(f.table.get(), CHARLESTON_CURRENT, 30624, &out));
    }
}
BENCHMARK(BM_DailyCurrents);

void BM_CurrentSeries25h(benchmark::State& state) {
    FIXTURE& f = fixture();
    for (auto _ : state) {
        CURRENT out[100];
        benchmark::DoNotOptimize(tc_GetCurrentsByPortCode(f.table.get(), CHARLESTON_CURRENT,
                                                          UT_DATETIME{30624, 0}, 25, 5, out));
    }
}
BENCHMARK(BM_CurrentSeries25h);

void BM_SunAndMoon(benchmark::State& state) {
    for (auto _ : state) {
        UT_TIME a, b;
        benchmark::DoNotOptimize(tc_GetSunriseSunset(0, 30624, 51.5, -0.1, &a, &b));
        benchmark::DoNotOptimize(tc_GetMoonriseMoonset(0, 30624, 51.5, -0.1, &a, &b));
    }
}
BENCHMARK(BM_SunAndMoon);

} // namespace

BENCHMARK_MAIN();
