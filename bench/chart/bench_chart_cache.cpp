// 4 MiB of a chart file read in longs: through the block cache once its
// blocks are in (goal: under 40 ms), beside a plain pread of each long from
// the same file.
#include "chart/access/u_chart_cache.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr U32 kBytes = 4u << 20;

struct FIXTURE {
    std::string path;
    U32 id;
    int fd;
    FIXTURE() {
        char tmpl[] = "/tmp/korvid-bench-chart-XXXXXX";
        const int out = mkstemp(tmpl);
        if (out < 0) std::abort();
        path = tmpl;
        std::vector<unsigned char> bytes(kBytes);
        for (U32 i = 0; i < kBytes; ++i)
            bytes[i] = static_cast<unsigned char>(i * 131u + (i >> 9));
        if (write(out, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            std::abort();
        close(out);
        U_CHART_CACHE_vInit();
        id = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, path.c_str(), CHART_FILETYPE_NV2);
        fd = open(path.c_str(), O_RDONLY);
        if (id == U_CHART_CACHE_NO_CHART || fd < 0) std::abort();
        // Every block in the cache: the benchmark measures cached reads.
        CHARTCONTEXT2 ctx{static_cast<SINT>(id), 0, 0};
        while (ctx.Address < kBytes)
            ch2_ReadLong(&ctx);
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

void BM_CachedReadLong4MiB(benchmark::State& state) {
    FIXTURE& f = fixture();
    for (auto _ : state) {
        CHARTCONTEXT2 ctx{static_cast<SINT>(f.id), 0, 0};
        U32 sum = 0;
        while (ctx.Address < kBytes)
            sum += ch2_ReadLong(&ctx);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes);
}
BENCHMARK(BM_CachedReadLong4MiB)->Unit(benchmark::kMillisecond);

void BM_PreadLong4MiB(benchmark::State& state) {
    FIXTURE& f = fixture();
    for (auto _ : state) {
        U32 sum = 0;
        for (U32 at = 0; at < kBytes; at += 4) {
            unsigned char b[4];
            if (pread(f.fd, b, 4, at) != 4) std::abort();
            sum += b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<U32>(b[3]) << 24);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes);
}
BENCHMARK(BM_PreadLong4MiB)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
