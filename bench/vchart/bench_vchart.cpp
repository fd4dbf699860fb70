// Opening a vector chart card of 500 maps (directory count, load, every
// header read and derived; goal: under 20 ms), 10^6 metre-to-pixel
// conversions (goal: under 50 ms) and decoding every coordinate of a
// 200,000-point coastline card at scaling 0 (goal: under 50 ms), each beside
// a peer in the same run: the same card's bytes read by plain pread in the
// card's own order, 10^6 conversions done in double precision without the
// integer rounding, and the coastline's step bytes decoded from memory by a
// plain loop, without the card access.
#include "chartcard.h"
#include "vchart/Gp2Chart.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kMaps = 500;
constexpr int kConversions = 1000000;

struct FIXTURE {
    std::string path;
    U32 id;
    int fd;
    size_t size;
    FIXTURE() {
        chartcard::SCENE scene;
        for (int i = 0; i < kMaps; ++i) {
            chartcard::MAP m;
            m.code = static_cast<uint16_t>(i);
            m.west = -2000000 + i * 7000;
            m.south = 3000000 + i * 3000;
            m.east = m.west + 60000;
            m.north = m.south + 40000;
            m.resolution_x = 40 + i % 50;
            m.resolution_y = 30 + i % 40;
            scene.maps.push_back(m);
        }
        const chartcard::BYTES card = chartcard::write_card(scene);
        size = card.size();
        char tmpl[] = "/tmp/korvid-bench-vchart-XXXXXX";
        const int out = mkstemp(tmpl);
        if (out < 0 || write(out, card.data(), card.size()) != static_cast<ssize_t>(card.size()))
            std::abort();
        close(out);
        path = tmpl;
        U_CHART_CACHE_vInit();
        id = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, path.c_str(), CHART_FILETYPE_NV2);
        fd = open(path.c_str(), O_RDONLY);
        if (id == U_CHART_CACHE_NO_CHART || fd < 0) std::abort();
    }
    ~FIXTURE() {
        U_CHART_CACHE_vCloseAllChartFiles();
        close(fd);
        unlink(path.c_str());
    }
};

FIXTURE& fixture() {
    static FIXTURE f;
    return f;
}

void BM_Open500MapCard(benchmark::State& state) {
    FIXTURE& f = fixture();
    std::vector<MAPHEADER2> headers(kMaps);
    for (auto _ : state) {
        CHARTCONFIG2 config{static_cast<SINT>(f.id)};
        SINT count = 0;
        ch2_GetMapDirectoryCount(&config, &count);
        MAPDIRECTORY2 dir{0, count, headers.data()};
        ch2_ClearMapDirectory(&dir);
        if (ch2_LoadMapDirectory(&config, &dir, nullptr) != GP_OK || dir.iNumOfMaps != kMaps)
            std::abort();
        benchmark::DoNotOptimize(headers.data());
    }
}
BENCHMARK(BM_Open500MapCard)->Unit(benchmark::kMillisecond);

// The peer: the card's bytes read by pread in 4-byte pieces.
void BM_Pread500MapCard(benchmark::State& state) {
    FIXTURE& f = fixture();
    for (auto _ : state) {
        U32 sum = 0;
        for (size_t at = 0; at + 4 <= f.size; at += 4) {
            unsigned char b[4];
            if (pread(f.fd, b, 4, static_cast<off_t>(at)) != 4) std::abort();
            sum += b[0];
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_Pread500MapCard)->Unit(benchmark::kMillisecond);

MAPCONTEXT2 a_map() {
    MAPCONTEXT2 m{};
    ch2_ClearMapHeader(&m);
    m.sMapHeader.iMapId = 0;
    m.sMapHeader.slLeftInMercatorMeters = 100000;
    m.sMapHeader.slBottomInMercatorMeters = 6000000;
    m.sMapHeader.slRightInMercatorMeters = 160000;
    m.sMapHeader.slTopInMercatorMeters = 6040000;
    m.sMapHeader.slResolutionX = 60 * 16384;
    m.sMapHeader.slResolutionY = 40 * 16384;
    return m;
}

void BM_MillionMeterToPixel(benchmark::State& state) {
    const MAPCONTEXT2 m = a_map();
    for (auto _ : state) {
        S64 sum = 0;
        for (int i = 0; i < kConversions; ++i) {
            POINT p;
            ch2_MeterToPixel(&m, {100000 + (i * 37) % 60000, 6000000 + (i * 91) % 40000}, &p);
            sum += p.x + p.y;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_MillionMeterToPixel)->Unit(benchmark::kMillisecond);

// The peer: the same scaling in double precision.
void BM_MillionScalingsInDoubles(benchmark::State& state) {
    const MAPCONTEXT2 m = a_map();
    const double sx = double(m.sMapHeader.slResolutionX) / 60000.0;
    const double sy = double(m.sMapHeader.slResolutionY) / 40000.0;
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < kConversions; ++i)
            sum += ((i * 37) % 60000) * sx + ((i * 91) % 40000) * sy;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_MillionScalingsInDoubles)->Unit(benchmark::kMillisecond);

constexpr int kCoastPoints = 200000;
constexpr int kPointsPerRun = 1000;

// A synthetic coastline: a wandering walk of mostly short steps with some
// longer ones, as a coast digitised at a fine scale is, in runs of 1000
// points, one land-area feature with every run in one ring.
struct COAST {
    std::string path;
    U32 id;
    std::vector<uint8_t> steps; // every run's step bytes, for the peer
    COAST() {
        std::vector<chartcard::CARD_POINT> pts{{30000, 30000}};
        uint32_t seed = 46;
        auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return static_cast<int>((seed >> 16) & 0x7FFF);
        };
        while (static_cast<int>(pts.size()) < kCoastPoints) {
            const int r = next();
            const int span = r % 10 == 0 ? 60 : 5;
            chartcard::CARD_POINT p{pts.back().x + next() % (2 * span + 1) - span,
                                    pts.back().y + next() % (2 * span + 1) - span};
            p.x = std::clamp(p.x, 0, 65535);
            p.y = std::clamp(p.y, 0, 65535);
            if (p.x != pts.back().x || p.y != pts.back().y) pts.push_back(p);
        }
        chartcard::FEATURE land;
        land.object = 74; // LNDARE
        chartcard::PATH ring;
        for (int at = 0; at < kCoastPoints; at += kPointsPerRun - 1) {
            const int end = std::min(kCoastPoints, at + kPointsPerRun);
            chartcard::RUN run;
            run.points.assign(pts.begin() + at, pts.begin() + end);
            ring.runs.push_back(run);
            const chartcard::BYTES b = chartcard::encode_steps(run.points);
            steps.insert(steps.end(), b.begin(), b.end());
            if (end == kCoastPoints) break;
        }
        land.paths.push_back(ring);
        chartcard::ITEM item;
        item.type = 24;
        item.members.push_back(land);
        chartcard::LAYER layer;
        layer.code = 62;
        layer.items.push_back(item);
        chartcard::SCENE scene;
        chartcard::MAP m;
        m.east = m.north = 1000000;
        m.resolution_x = m.resolution_y = 65535;
        m.layers.push_back(layer);
        scene.maps.push_back(m);
        const chartcard::BYTES card = chartcard::write_card(scene);
        char tmpl[] = "/tmp/korvid-bench-coast-XXXXXX";
        const int out = mkstemp(tmpl);
        if (out < 0 || write(out, card.data(), card.size()) != static_cast<ssize_t>(card.size()))
            std::abort();
        close(out);
        path = tmpl;
        fixture(); // the cache is set up once, by the first fixture
        id = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, path.c_str(), CHART_FILETYPE_NV2);
        if (id == U_CHART_CACHE_NO_CHART) std::abort();
    }
    ~COAST() { unlink(path.c_str()); }
};

COAST& coast() {
    static COAST c;
    return c;
}

void BM_DecodeCoastline200k(benchmark::State& state) {
    COAST& c = coast();
    CHARTCONFIG2 config{static_cast<SINT>(c.id)};
    MAPHEADER2 header{};
    MAPDIRECTORY2 dir{0, 1, &header};
    if (ch2_LoadMapDirectory(&config, &dir, nullptr) != GP_OK) std::abort();
    auto map = std::make_unique<MAPCONTEXT2>();
    auto layer = std::make_unique<LAYERCONTEXT2>();
    for (auto _ : state) {
        ch2_ClearMapHeader(map.get());
        ch2_SetMapHeader(map.get(), &header);
        map->sChartView = {};
        S64 points = 0;
        if (ch2_GetLayer(map.get(), layer.get(), 1) != GP_OK) std::abort();
        FEATURECONTEXT2 f{};
        while (ch2_GetFeature(map.get(), layer.get(), &f, 0) == GP_OK) {
            VECTORCONTEXT2 v{};
            MAPDATA2 d{};
            while (layer->usCurrentState != LAYERSTATE_ENDOF_RECORD2) {
                ch2_GetVector(map.get(), layer.get(), &f, &v, &d);
                points += d.iCount / 2;
            }
        }
        // Each run's first point repeats the last of the one before, and
        // each full buffer's last point starts the next.
        if (points < kCoastPoints) std::abort();
        benchmark::DoNotOptimize(points);
    }
}
BENCHMARK(BM_DecodeCoastline200k)->Unit(benchmark::kMillisecond);

// The peer: the same step bytes walked in memory with a plain switch.
void BM_WalkCoastlineStepsInMemory(benchmark::State& state) {
    const std::vector<uint8_t>& b = coast().steps;
    auto nib = [](int n) { return n < 8 ? n : n - 16; };
    for (auto _ : state) {
        S64 x = 0, y = 0, points = 0;
        for (size_t i = 0; i < b.size();) {
            const uint8_t code = b[i++];
            if (code == 0) continue;
            if (code == 0x88) {
                x = b[i] | b[i + 1] << 8;
                y = b[i + 2] | b[i + 3] << 8;
                i += 4;
            } else if (code == 0x89) {
                x += static_cast<int8_t>(b[i]);
                y += static_cast<int8_t>(b[i + 1]);
                i += 2;
            } else if ((code & 0xF0) == 0x80) {
                x += static_cast<int8_t>(b[i++]);
                y += nib(code & 15);
            } else if ((code & 0x0F) == 0x08) {
                x += nib(code >> 4);
                y += static_cast<int8_t>(b[i++]);
            } else {
                x += nib(code >> 4);
                y += nib(code & 15);
            }
            ++points;
        }
        benchmark::DoNotOptimize(x + y + points);
    }
}
BENCHMARK(BM_WalkCoastlineStepsInMemory)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
