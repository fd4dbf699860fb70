// Opening a vector chart card of 500 maps (directory count, load, every
// header read and derived; goal: under 20 ms) and 10^6 metre-to-pixel
// conversions (goal: under 50 ms), each beside a peer in the same run: the
// same card's bytes read by plain pread in the card's own order, and 10^6
// conversions done in double precision without the integer rounding.
#include "chartcard.h"
#include "vchart/Gp2Chart.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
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

} // namespace

BENCHMARK_MAIN();
