// A refinement pass over the topography-and-bathymetry dataset (written by
// damwrite at start) at screen error 22 and 0, and height probes, as the 3D
// chart task sets the library up. Triangles per second are reported as
// counters, so the two passes can be compared side by side.
#include "terrain/damlib/DamLib.h"
#include "support/paths.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Fixture {
    std::vector<unsigned char> load = std::vector<unsigned char>(1 << 20);
    std::vector<unsigned char> blocks = std::vector<unsigned char>(4096u * 4096u);
    std::vector<int> vertices, texCoords;
    double ox = 0, oy = 0;
    DamRect extent{};
    Fixture() {
        char tmpl[] = "/tmp/bench_terrain.XXXXXX";
        const std::string dir = mkdtemp(tmpl) != nullptr ? tmpl : "/tmp";
        const std::string cmd = std::string("/usr/bin/python3 ") + TERRAIN_BENCH_ASC + " " + dir +
                                "/topo.asc && " + TERRAIN_BENCH_DAMWRITE + " " + dir +
                                "/topo.asc " + dir + "/TOPO.DDS --tile 64 --blocks variable";
        if (std::system(cmd.c_str()) != 0) std::abort();
        if (InitDamLib(1 << 20, load.data(), 4096, 4096, blocks.data()) != 1) std::abort();
        if (OpenDataset((dir + "/TOPO.DDS").c_str()) != 1) std::abort();
        SetDataPath((dir + "/3D/").c_str());
        for (int t = 0; t < GetTileNum(); ++t)
            if (LoadTile(t) != 1) std::abort();
        GetDatasetOrigin(&ox, &oy);
        GetDatasetExtents(&extent);
        SetVerticalExageration(1.0f);
        SetFieldOfViewParams(60, 60, 800);
        SetCameraViewDirection(1, 1, -0.7f);
        SetCameraPos(-1000, -1000, 3000);
        vertices.resize(3 * 6 * 65 * 65);
        texCoords.resize(2 * 6 * 65 * 65);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void refine(benchmark::State& state) {
    Fixture& f = fixture();
    SetScreenError(static_cast<float>(state.range(0)));
    const int capacity = static_cast<int>(f.vertices.size() / 3);
    int64_t triangles = 0;
    for (auto _ : state) {
        BeginNewRefinement();
        for (int t = 0; t < GetTileNum(); ++t)
            triangles +=
                RefineTileMesh_Fix(t, f.vertices.data(), nullptr, f.texCoords.data(), capacity) / 3;
        benchmark::ClobberMemory();
    }
    state.counters["triangles/s"] =
        benchmark::Counter(static_cast<double>(triangles), benchmark::Counter::kIsRate);
    state.counters["triangles/pass"] =
        static_cast<double>(triangles) / static_cast<double>(state.iterations());
}
BENCHMARK(refine)->Arg(22)->Arg(0)->Unit(benchmark::kMillisecond);

// 10,000 heights on a grid over the dataset.
void probes(benchmark::State& state) {
    Fixture& f = fixture();
    const DamRect& e = f.extent;
    for (auto _ : state) {
        int z = 0, w = 0, tile = 0;
        for (int i = 0; i < 100; ++i)
            for (int j = 0; j < 100; ++j) {
                const double x = e.west + (e.east - e.west) * (i + 0.5) / 100;
                const double y = e.south + (e.north - e.south) * (j + 0.5) / 100;
                benchmark::DoNotOptimize(GetZValue(x, y, 0, &z, &w, &tile));
            }
    }
    state.counters["probes/s"] = benchmark::Counter(
        10000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(probes)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
