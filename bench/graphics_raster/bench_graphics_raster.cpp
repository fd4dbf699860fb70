// Raster library and tile path timings: a full-screen fill of a coastline
// with thousands of vertices and islands, 10,000 patterned line segments,
// and a frame of 64 cached tiles through OpenGL ES (llvmpipe).
#include "graphics/qv3d/ogles_shaders.h"
#include "graphics/qv3d/qvDisplay.h"
#include "terrain/damlib/DamLib.h"
#include "graphics/raster/gp_gl.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int W = 800, H = 480;

// A closed ring around (cx, cy) whose radius wanders like a coastline.
std::vector<SINT> coast(double cx, double cy, double r, int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> step(0.0, 0.02);
    std::vector<SINT> v;
    double k = 1.0;
    for (int i = 0; i <= n; ++i) {
        const double a = 2 * M_PI * (i % n) / n;
        if (i < n) k = std::clamp(k + step(rng), 0.6, 1.4);
        const double rr = r * k * (1 + 0.2 * std::sin(7 * a) + 0.1 * std::sin(23 * a));
        v.push_back(static_cast<SINT>(cx + rr * std::cos(a) * 1.8));
        v.push_back(static_cast<SINT>(cy + rr * std::sin(a)));
    }
    v[2 * n] = v[0];
    v[2 * n + 1] = v[1];
    return v;
}

void BM_CoastlineFill(benchmark::State& state) {
    std::vector<U32> screen(W / 2 * H), mask((W + 31) / 32 * H);
    GR_CONTEXT gc{};
    gr_InitGC(&gc, W, H, screen.data());
    auto pf = std::make_unique<GL_POLYFILL>();
    pf->inversefillmask = nullptr;
    gr_PolyFillInit(pf.get(), W, H, mask.data());
    // The coast reaches past the screen on every side; forty islands inside.
    std::vector<std::vector<SINT>> rings = {coast(400, 240, 300, 8000, 1)};
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> x(100, 700), y(60, 420), r(5, 30);
    for (int i = 0; i < 40; ++i)
        rings.push_back(coast(x(rng), y(rng), r(rng), 120, 100 + i));
    size_t vertices = 0;
    for (const auto& ring : rings)
        vertices += ring.size() / 2;
    for (auto _ : state) {
        gr_PolyFillStart(pf.get(), nullptr, 1);
        for (const auto& ring : rings)
            gr_PolyFillAddVertices(pf.get(), ring.data(), static_cast<SINT>(ring.size() / 2));
        gr_PolyFillProcess(pf.get(), nullptr);
        gr_PolyFillDraw(pf.get(), &gc, static_cast<SLONG>(0x8000ABCDu), nullptr);
        benchmark::DoNotOptimize(screen.data());
    }
    state.counters["vertices"] = static_cast<double>(vertices);
}
BENCHMARK(BM_CoastlineFill)->Unit(benchmark::kMillisecond);

void BM_PatternedLines(benchmark::State& state) {
    std::vector<U32> screen(W / 2 * H);
    GR_CONTEXT gc{};
    gr_InitGC(&gc, W, H, screen.data());
    static const UCHAR dashes[2] = {0x3F, 0x0F};
    gr_InitPattern(dashes, 4, 16, 1, 2);
    gr_SetPatternType(&gc, 4);
    gr_SetPatternStatus(&gc, 1);
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> x(-50, W + 50), y(-50, H + 50);
    std::vector<std::pair<int, int>> pts(10001);
    for (auto& p : pts)
        p = {x(rng), y(rng)};
    for (auto _ : state) {
        gr_SetAbsPenPos(&gc, pts[0].first, pts[0].second);
        for (size_t i = 1; i < pts.size(); ++i)
            gr_DrawAbsLine(&gc, pts[i].first, pts[i].second);
        benchmark::DoNotOptimize(screen.data());
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_PatternedLines)->Unit(benchmark::kMillisecond);

// 64 cached tiles, each a 32 x 32 mesh with its own texture, drawn as one
// frame: the frame matrix, a clear, 64 draws and the finish.
void BM_TileFrame(benchmark::State& state) {
    setenv("EGL_PLATFORM", "surfaceless", 0);
    auto d = std::make_unique<qvDisplay>();
    qvDisplay_Init(d.get(), W, H, nullptr, nullptr, nullptr);
    if (!DD_LCD_bGraphicsLibReady()) {
        state.SkipWithError("no EGL display");
        return;
    }
    std::vector<U16> texture(512 * 512);
    constexpr int G = 32;
    for (int t = 0; t < 64; ++t) {
        for (size_t i = 0; i < texture.size(); ++i)
            texture[i] = static_cast<U16>(i * 31 + t * 977);
        std::vector<S32> v, uv;
        const int tx = t % 8, ty = t / 8;
        for (int j = 0; j < G; ++j)
            for (int i = 0; i < G; ++i)
                for (auto [a, b] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}}) {
                    v.push_back(((tx - 4) * G + i + a) * 512);
                    v.push_back(((ty - 4) * G + j + b) * 512);
                    v.push_back(static_cast<S32>(2048 * std::sin(0.3 * (i + a + j + b))));
                    uv.push_back((i + a) * 65536 / G);
                    uv.push_back((j + b) * 65536 / G);
                }
        qvDisplay_DrawTile(d.get(), t, v.data(), static_cast<S32>(v.size() / 3), texture.data(),
                           uv.data(), 1);
    }
    qvMatrix_Identity(&d->OpenGlMatrix);
    d->OpenGlMatrix.m[0][0] = d->OpenGlMatrix.m[2][1] = 0x1000; // fit the 64 tiles
    for (auto _ : state) {
        qvDisplay_BeginScene(d.get());
        qvDisplay_ClearScene(d.get());
        for (int t = 0; t < 64; ++t)
            qvDisplay_DrawTile(d.get(), t, nullptr, 0, nullptr, nullptr, 0);
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_TileFrame)->Unit(benchmark::kMillisecond);

} // namespace
