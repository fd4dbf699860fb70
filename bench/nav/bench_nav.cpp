// Cost per call of the navigation maths that run for every fix, every drawn
// track point and every cursor move.

#include "nav/maths/datum.h"
#include "nav/maths/magvar.h"
#include "nav/maths/nv_navig.h"
#include "nav/maths/u_nav_position.h"
#include "nav/maths/u_nav_track.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

constexpr size_t kPoints = 4096; // cycled, so the inputs vary

std::vector<POSITION> positions() {
    std::mt19937_64 g(1);
    std::uniform_real_distribution<double> lat(-79.8, 79.8), lon(-180, 180);
    std::vector<POSITION> v(kPoints);
    for (auto& p : v)
        p = POSITION{lat(g), lon(g)};
    return v;
}

std::vector<POINT> map_points() {
    std::vector<POINT> v;
    for (const auto& p : positions()) {
        POINT pt{};
        nv_DegrToMeter(&p, &pt);
        v.push_back(pt);
    }
    return v;
}

void BM_DegrToMeter(benchmark::State& state) {
    auto in = positions();
    size_t i = 0;
    for (auto _ : state) {
        POINT pt{};
        benchmark::DoNotOptimize(nv_DegrToMeter(&in[i++ % kPoints], &pt));
        benchmark::DoNotOptimize(pt);
    }
}
BENCHMARK(BM_DegrToMeter);

void BM_MeterToDegr(benchmark::State& state) {
    auto in = map_points();
    size_t i = 0;
    for (auto _ : state) {
        POSITION p{};
        benchmark::DoNotOptimize(nv_MeterToDegr(&in[i++ % kPoints], &p));
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_MeterToDegr);

// The navigation tick's bearing and distance: rhumb bearing on map metres,
// both ends back to degrees, the distance along the course.
void BM_CalcRngBrg(benchmark::State& state) {
    auto in = map_points();
    size_t i = 0;
    for (auto _ : state) {
        RANGE_BEARING rb{};
        benchmark::DoNotOptimize(nv_CalcRngBrg(&in[i % kPoints], &in[(i + 1) % kPoints], 3.5, &rb));
        benchmark::DoNotOptimize(rb);
        ++i;
    }
}
BENCHMARK(BM_CalcRngBrg);

// From two positions in degrees: both conversions and the full rhumb computation.
void BM_RhumbFromDegrees(benchmark::State& state) {
    auto in = positions();
    size_t i = 0;
    for (auto _ : state) {
        POINT a{}, b{};
        nv_DegrToMeter(&in[i % kPoints], &a);
        nv_DegrToMeter(&in[(i + 1) % kPoints], &b);
        RANGE_BEARING rb{};
        benchmark::DoNotOptimize(nv_CalcRngBrg(&a, &b, 0, &rb));
        benchmark::DoNotOptimize(rb);
        ++i;
    }
}
BENCHMARK(BM_RhumbFromDegrees);

void BM_PolarToGeographic(benchmark::State& state) {
    auto in = map_points();
    size_t i = 0;
    for (auto _ : state) {
        POINT out{};
        benchmark::DoNotOptimize(
            nv_PolarToGeographic(in[i % kPoints], 12.5, static_cast<double>(i % 360), &out));
        benchmark::DoNotOptimize(out);
        ++i;
    }
}
BENCHMARK(BM_PolarToGeographic);

void BM_DatumShift(benchmark::State& state) {
    auto in = positions();
    size_t i = 0;
    for (auto _ : state) {
        double lat = 0, lon = 0;
        WGS84_2_Datum(in[i % kPoints].lat, in[i % kPoints].lon, &lat, &lon,
                      DATUM_European_1950_mean);
        benchmark::DoNotOptimize(lat);
        benchmark::DoNotOptimize(lon);
        ++i;
    }
}
BENCHMARK(BM_DatumShift);

void BM_MagneticVariation(benchmark::State& state) {
    auto in = positions();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            dMagneticVariation(0, in[i % kPoints].lat, in[i % kPoints].lon, 1500000000u));
        ++i;
    }
}
BENCHMARK(BM_MagneticVariation);

void BM_FormatPosition(benchmark::State& state) {
    auto in = positions();
    size_t i = 0;
    char buf[NAV_POSITION_TEXT_SIZE];
    for (auto _ : state) {
        U_NAV_vFormatPosition(19, in[i++ % kPoints].lat, buf, F_DD_MM_MMM, 0, IPS_SPACE);
        benchmark::DoNotOptimize(buf);
    }
}
BENCHMARK(BM_FormatPosition);

// Reading a full current track, as every chart redraw does.
void BM_ScanFullTrack(benchmark::State& state) {
    auto t = std::make_unique<TRACK_V3>();
    std::mt19937 g(2);
    std::uniform_int_distribution<S32> step(-300, 300);
    S32 x = 0, y = 0;
    for (int n = 0; n < TRACK_MAX_POINTS; ++n) {
        x += step(g);
        y += step(g);
        U_NAV_vAddTrackPoint(t.get(), x, y, 100, FALSE);
    }
    for (auto _ : state) {
        U16 it = 0, depth = 0;
        POINT p{};
        while (U_NAV_eScanTrack(t.get(), &it, &p, &depth) != TRACKPOINT_INVALID)
            benchmark::DoNotOptimize(p);
    }
    state.SetItemsProcessed(state.iterations() * TRACK_MAX_POINTS);
}
BENCHMARK(BM_ScanFullTrack);

} // namespace
