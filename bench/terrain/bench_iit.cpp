// Photo reads through the image toolkit, set up as the unit sets it up: a
// 1024 x 768 region of a 4096 x 4096 TPG and tiled JPEG 2000 photo into a
// 16-bit image, at full size and at 1/4, with a cold cache (emptied before
// every read) and a warm one (every tile already decoded).
//
//   KORVID_IIT_BENCH_DIR=dir bench_iit   reads dir/photo.tpg and dir/tiled.jp2
//                                        (see compare.sh, which makes them)
#include "terrain/iit/iit.h"
#include "terrain/iit/iitcache.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kSizes[3] = {256, 128, 64};
constexpr int kCounts[3] = {64, 128, 256};

struct Toolkit {
    std::vector<unsigned char> buffer = std::vector<unsigned char>(3 * 1024 * 1024);
    std::vector<unsigned char> blocks[3];
    Toolkit() {
        void* b[3];
        for (int i = 0; i < 3; ++i) {
            blocks[i].resize(iitCacheBlockSize(kSizes[i], kCounts[i]));
            b[i] = blocks[i].data();
        }
        iitInitToolkit(buffer.data(), static_cast<int>(buffer.size()), 3, kSizes, kCounts, b);
    }
    ~Toolkit() { iitShutdown(); }
};

void read_region(benchmark::State& state, const char* file, int reduce, bool warm) {
    const char* dir = std::getenv("KORVID_IIT_BENCH_DIR");
    const std::string path = std::string(dir ? dir : ".") + "/" + file;
    Toolkit tk;
    const int dw = 1024 / reduce, dh = 768 / reduce;
    std::vector<unsigned char> pixels(static_cast<size_t>(dw) * dh * 2);
    ItlImage dest = {pixels.data(), dw, dh, 2, static_cast<unsigned int>(pixels.size())};
    // Off the tile grid, as a panned chart asks.
    const ItlRect src = {1000, 1500, 1024, 768}, dst = {0, 0, dw, dh};
    if (iitReadImage(path.c_str(), &dest, &src, &dst) != IIT_OK) {
        state.SkipWithError("no input: run bench/terrain/compare.sh");
        return;
    }
    const int cacheSize = 256 / reduce;
    for (auto _ : state) {
        if (!warm) iitEmptyCache(cacheSize);
        benchmark::DoNotOptimize(iitReadImage(path.c_str(), &dest, &src, &dst));
    }
}

void BM_Tpg_Cold(benchmark::State& s) {
    read_region(s, "photo.tpg", 1, false);
}
void BM_Tpg_Warm(benchmark::State& s) {
    read_region(s, "photo.tpg", 1, true);
}
void BM_Tpg_Quarter_Cold(benchmark::State& s) {
    read_region(s, "photo.tpg", 4, false);
}
void BM_Tpg_Quarter_Warm(benchmark::State& s) {
    read_region(s, "photo.tpg", 4, true);
}
void BM_Jp2_Cold(benchmark::State& s) {
    read_region(s, "tiled.jp2", 1, false);
}
void BM_Jp2_Warm(benchmark::State& s) {
    read_region(s, "tiled.jp2", 1, true);
}
void BM_Jp2_Quarter_Cold(benchmark::State& s) {
    read_region(s, "tiled.jp2", 4, false);
}
void BM_Jp2_Quarter_Warm(benchmark::State& s) {
    read_region(s, "tiled.jp2", 4, true);
}

} // namespace

BENCHMARK(BM_Tpg_Cold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tpg_Warm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tpg_Quarter_Cold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tpg_Quarter_Warm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jp2_Cold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jp2_Warm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jp2_Quarter_Cold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jp2_Quarter_Warm)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
