// The nearest-object search at a busy spot of a 2,000-feature card (1,200
// points, 400 areas, 400 lines, all within a few hundred metres; every
// result loaded into the object list and described, as chartobjects does;
// goal: under 20 ms), beside its peer in the same run: the same card's
// features walked once by the feature reader alone, the floor under any
// search of it.
#include "chart/access/u_chart_cache_internal.h"
#include "chartcard.h"
#include "chartobjects.h"
#include "chartrender.h"
#include "vchart/Gp2Chart.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

constexpr int kPoints = 1200;
constexpr int kAreas = 400;
constexpr int kLines = 400;

chartcard::FEATURE feature(int object, int id) {
    chartcard::FEATURE f;
    f.object = object;
    chartcard::ATTRIBUTE a;
    a.number = id;
    f.attributes["uniqid"] = a;
    return f;
}

// spread: card units between neighbouring features (a unit is 0.28 Mercator
// metres: the map is 40,000 units over 0.1 degrees of longitude).
struct FIXTURE {
    std::string path;
    U32 id;
    chartobjects::OPTIONS opt;
    explicit FIXTURE(int spread) {
        chartcard::MAP m;
        m.code = 1;
        m.west = chartcard::easting_of(10.5);
        m.east = chartcard::easting_of(10.6);
        m.south = chartcard::northing_of(57.70);
        m.north = chartcard::northing_of(57.75);
        m.resolution_x = m.resolution_y = 40000;
        chartcard::LAYER points, areas, lines;
        points.code = 104;
        areas.code = 38;
        lines.code = 37;
        // Points on a spiral round the middle, 20,000 units a side.
        for (int i = 0; i < kPoints; ++i) {
            chartcard::FEATURE f = feature(10, i + 1);
            const int x = 20000 + (i % 40 - 20) * spread, y = 20000 + (i / 40 - 15) * spread;
            f.east =
                m.west + static_cast<int32_t>(static_cast<int64_t>(x) * (m.east - m.west) / 40000);
            f.north = m.south +
                      static_cast<int32_t>(static_cast<int64_t>(y) * (m.north - m.south) / 40000);
            chartcard::ITEM item;
            item.type = 40;
            item.members.push_back(f);
            points.items.push_back(item);
        }
        for (int i = 0; i < kAreas; ++i) {
            chartcard::FEATURE f = feature(41, i + 1);
            const int32_t x = 20000 + (i % 20 - 10) * 2 * spread,
                          y = 20000 + (i / 20 - 10) * 2 * spread;
            const int32_t s = 6 * spread;
            f.paths.push_back(
                {{{{{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}, {x, y}}, false}}});
            chartcard::ITEM item;
            item.type = 24;
            item.members.push_back(f);
            areas.items.push_back(item);
        }
        for (int i = 0; i < kLines; ++i) {
            chartcard::FEATURE f = feature(42, i + 1);
            const int32_t y = 20000 + (i - 200) * spread / 12;
            const int32_t w = std::min(33 * spread, 19000);
            f.paths.push_back({{{{{20000 - w, y}, {20000, y + 30}, {20000 + w, y}}, false}}});
            chartcard::ITEM item;
            item.type = 24;
            item.members.push_back(f);
            lines.items.push_back(item);
        }
        m.layers = {areas, lines, points};
        chartcard::SCENE scene;
        scene.maps.push_back(m);
        const chartcard::BYTES card = chartcard::write_card(scene);
        char tmpl[] = "/tmp/korvid-bench-objects-XXXXXX";
        const int out = mkstemp(tmpl);
        if (out < 0 || write(out, card.data(), card.size()) != static_cast<ssize_t>(card.size()))
            std::abort();
        close(out);
        path = tmpl;
        // The cache is set up once for both cards.
        static const bool cache = [] {
            U_CHART_CACHE_vInit();
            return true;
        }();
        (void)cache;
        id = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, path.c_str(), CHART_FILETYPE_NV2);
        if (id == U_CHART_CACHE_NO_CHART) std::abort();
        opt.east = (m.west + m.east) / 2;
        opt.north = (m.south + m.north) / 2;
        opt.radius = 0.2;
    }
    ~FIXTURE() { unlink(path.c_str()); }
};

// A harbour's busy spot (points 800 units, 120 m, apart: some thirty within
// the radius, nine areas holding it, a few lines near it) and a crowd (12
// units apart: every feature within the radius).
FIXTURE& fixture(int spread) {
    static FIXTURE busy(800), crowd(12);
    return spread == 800 ? busy : crowd;
}

void BM_NearestObjectsAtABusySpot(benchmark::State& state) {
    FIXTURE& f = fixture(static_cast<int>(state.range(0)));
    size_t described = 0;
    for (auto _ : state) {
        std::vector<chartobjects::LINE> lines;
        if (chartobjects::describe(static_cast<SINT>(f.id), f.opt, &lines) != GP_OK) std::abort();
        described = lines.size();
        benchmark::DoNotOptimize(lines.data());
    }
    state.counters["descriptions"] = static_cast<double>(described);
    state.counters["fetches"] = static_cast<double>(chart_cache_fetches());
}
BENCHMARK(BM_NearestObjectsAtABusySpot)->Arg(800)->Arg(12)->Unit(benchmark::kMillisecond);

// The peer: every feature of the map read once, nothing measured or kept.
void BM_WalkEveryFeature(benchmark::State& state) {
    FIXTURE& f = fixture(800);
    CHARTCONFIG2 config{static_cast<SINT>(f.id)};
    MAPHEADER2 header{};
    MAPDIRECTORY2 dir{0, 1, &header};
    ch2_ClearMapDirectory(&dir);
    if (ch2_LoadMapDirectory(&config, &dir, nullptr) != GP_OK) std::abort();
    MAPCONTEXT2 map{};
    POINT centre;
    chartrender::place(&map, header, f.opt.east, f.opt.north, f.opt.zoom, &centre);
    for (auto _ : state) {
        int n = 0;
        LAYERCONTEXT2 layer;
        for (ERRORCODE r = ch2_GetLayer(&map, &layer, 1); r == GP_OK;
             r = ch2_GetLayer(&map, &layer, 0)) {
            FEATURECONTEXT2 feat{};
            while (ch2_GetFeature(&map, &layer, &feat, 0) == GP_OK)
                ++n;
        }
        if (n != kPoints + kAreas + kLines) std::abort();
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_WalkEveryFeature)->Unit(benchmark::kMillisecond);

} // namespace
