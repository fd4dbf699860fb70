// bench_chart_3d: the renderer's share of one 3D chart frame on llvmpipe
// (Mesa's OpenGL ES 2, EGL surfaceless) with a full drawing order of 64
// tiles that the renderer already holds, as a frame runs once the picture
// has filled in: clear, 64 tiles drawn from the cache, the read-back into
// the graphics plane as RGB565, the overlay's colour key, the swap (goal:
// inside one 16.7 ms frame of the display). Each tile is a 512 x 512
// texture on a mesh of 32 x 32 cells. The renderer runs on a thread of its
// own, as in the 3D chart task (a thread's heap gives memory back to the
// system otherwise than the main thread's). Times are wall-clock; the CPU
// column is the whole process's, the rasteriser's threads with it. The last
// line gives the frame's median against the display's frame. Skipped (exit
// 77) when no EGL display can be had.
#include "graphics/qv3d/ogles_shaders.h"
#include "graphics/qv3d/qvDisplay.h"
#include "graphics/qv3d/qvDisplay_internal.h"
#include "graphics/qv3d/qvMatrix.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int W = DD_LCD_GL_WIDTH, H = DD_LCD_GL_HEIGHT;
constexpr int N = QV_TILE_TEXTURE_SIZE;
constexpr int kSide = 8;             // tiles a side: 64 tiles
constexpr int kGrid = 32;            // mesh cells a tile side
constexpr double kTileUnits = 400.0; // world units across a tile
constexpr U16 kClear = 0x9E5C;
constexpr double kDisplayFrameMs = 1000.0 / 60.0;

std::unique_ptr<qvDisplay> s_display;
std::vector<U32> s_front(static_cast<size_t>(W) * H / 2), s_back(static_cast<size_t>(W) * H / 2);
std::vector<U8> s_readBack;
std::vector<U16> s_plane(static_cast<size_t>(W) * H);

double depth_at(double x, double y) {
    return -30 + 12 * std::sin(x / 300) * std::cos(y / 240) + 6 * std::sin((x + y) / 90);
}

// Tile t's mesh in the terrain library's fixed point (11 fraction bits),
// the grid of tiles centred on the origin.
void tile_mesh(int t, std::vector<S32>& verts, std::vector<S32>& uv) {
    const double west = (t % kSide - kSide / 2) * kTileUnits;
    const double south = (t / kSide - kSide / 2) * kTileUnits;
    verts.clear(), uv.clear();
    auto vertex = [&](int i, int j) {
        const double x = west + i * kTileUnits / kGrid, y = south + j * kTileUnits / kGrid;
        verts.push_back(static_cast<S32>(std::lround(x * 2048)));
        verts.push_back(static_cast<S32>(std::lround(y * 2048)));
        verts.push_back(static_cast<S32>(std::lround(depth_at(x, y) * 2048)));
        uv.push_back(static_cast<S32>(std::lround(i * 65536.0 / kGrid)));
        uv.push_back(static_cast<S32>(std::lround((kGrid - j) * 65536.0 / kGrid)));
    };
    for (int j = 0; j < kGrid; ++j)
        for (int i = 0; i < kGrid; ++i) {
            vertex(i, j), vertex(i + 1, j), vertex(i + 1, j + 1);
            vertex(i, j), vertex(i + 1, j + 1), vertex(i, j + 1);
        }
}

// The plane's copy of the finished frame, as the 3D task makes it.
void read_back() {
    read_graphics_plane(s_plane.data(), W, H, s_readBack);
}

void frame(bool readBack = true) {
    qvDisplay* d = s_display.get();
    qvDisplay_BeginScene(d);
    qvDisplay_ClearScene(d);
    for (int t = 0; t < kSide * kSide; ++t)
        qvDisplay_DrawTile(d, t, nullptr, 0, nullptr, nullptr, 0);
    if (readBack)
        read_back();
    else
        glFinish();
    qvDisplay_DrawColorKey(d);
    qvDisplay_EndScene(d);
    qvDisplay_SwapBuffers(d);
}

// The renderer with every tile uploaded; false without an EGL display.
bool set_up() {
    s_display = std::make_unique<qvDisplay>();
    qvDisplay* d = s_display.get();
    qvDisplay_Init(d, W, H, s_front.data(), s_back.data(), nullptr);
    if (!DD_LCD_bGraphicsLibReady()) return false;
    qvDisplay_MatrixMode(d, QV_PROJECTION);
    qvDisplay_LoadIdentity(d);
    qvDisplay_Perspective(d, 35.0f, float(W) / float(H), 0.1f, 10000.0f);
    qvDisplay_MatrixMode(d, QV_MODELVIEW);
    qvDisplay_LoadIdentity(d);
    // The eye 600 units above the sea, south of the grid's middle, looking
    // north over it and tilted down as the bird's-eye camera is.
    const S32 eye[3] = {0, -600 << 16, -1600 << 16};
    const S32 centre[3] = {-eye[0], -eye[1], -eye[2]};
    qvMatrix m;
    qvMatrix_Set(&m, 0, 245396, 0, centre);
    qvDisplay_LoadMatrixx(d, &m);
    qvDisplay_CombineMatrices(d);
    d->OpenGlMatrix = d->Combine;
    qvDisplay_SetClearColor(d, kClear);
    std::vector<U16> texture(static_cast<size_t>(N) * N);
    std::vector<S32> verts, uv;
    qvDisplay_BeginScene(d);
    qvDisplay_ClearScene(d);
    for (int t = 0; t < kSide * kSide; ++t) {
        for (size_t i = 0; i < texture.size(); ++i)
            texture[i] = static_cast<U16>(0x0010 * (t % 31) + (i % N < 4 ? 0xFFFF : 0x03E0));
        tile_mesh(t, verts, uv);
        qvDisplay_DrawTile(d, t, verts.data(), static_cast<S32>(verts.size() / 3), texture.data(),
                           uv.data(), 1);
    }
    qvDisplay_EndScene(d);
    for (int t = 0; t < kSide * kSide; ++t)
        if (!qvDisplay_CheckCache(t)) return false;
    // The renderer compiles its shaders for the first frame drawn: not a
    // frame's cost.
    frame();
    return true;
}

void BM_Chart3DFrameOf64CachedTiles(benchmark::State& state) {
    for (auto _ : state)
        frame();
    // The picture is the ground, not the clear colour, for most of its rows.
    size_t ground = 0;
    for (U16 p : s_plane)
        ground += p != kClear;
    state.counters["ground_share"] = static_cast<double>(ground) / static_cast<double>(W * H);
    // The triangles a frame hands the rasteriser: those of the tiles in view.
    double triangles = 0;
    for (int i = 0; i < QV_TILE_CACHE_SIZE; ++i)
        if (const qvTileCache* e = qvDisplay_TileCacheEntry(i);
            e->active && qvDisplay_TileInView(e))
            triangles += e->vcount / 3;
    state.counters["triangles"] = triangles;
}
BENCHMARK(BM_Chart3DFrameOf64CachedTiles)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Repetitions(3);

// The peers: the same frame without the read-back (what the rasteriser
// takes), and the read-back alone.
void BM_Chart3DDrawingOnly(benchmark::State& state) {
    for (auto _ : state)
        frame(false);
}
BENCHMARK(BM_Chart3DDrawingOnly)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_Chart3DReadBackOnly(benchmark::State& state) {
    for (auto _ : state)
        read_back();
}
BENCHMARK(BM_Chart3DReadBackOnly)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// The console's report, keeping the frame's median (or its one run) for the
// last line.
class FrameReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_name.function_name != "BM_Chart3DFrameOf64CachedTiles") continue;
            if (r.run_type == Run::RT_Aggregate ? r.aggregate_name == "median" : frameMs < 0)
                frameMs = r.GetAdjustedRealTime();
        }
    }
    double frameMs = -1;
};

// The picture's fingerprint (FNV-1a of the plane, low 32 bits): a change to
// the renderer that leaves the picture alone leaves it alone too.
U32 picture_hash() {
    U32 h = 2166136261u;
    for (U16 p : s_plane)
        h = (h ^ p) * 16777619u;
    return h;
}

} // namespace

int main(int argc, char** argv) {
    setenv("EGL_PLATFORM", "surfaceless", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    benchmark::Initialize(&argc, argv);
    int status = 0;
    std::thread renderer([&] {
        if (!set_up()) {
            std::fprintf(stderr, "bench_chart_3d: no EGL display with OpenGL ES 2; skipped\n");
            status = 77;
            return;
        }
        FrameReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        frame();
        std::printf("picture 0x%08x\n", static_cast<unsigned>(picture_hash()));
        if (reporter.frameMs >= 0)
            std::printf("frame %.2f ms: %.2f of the display's %.1f ms frame\n", reporter.frameMs,
                        reporter.frameMs / kDisplayFrameMs, kDisplayFrameMs);
    });
    renderer.join();
    benchmark::Shutdown();
    return status;
}
