// bench_chart_3d_unit: the frame the 3D chart task itself draws on llvmpipe
// (Mesa's OpenGL ES 2, EGL surfaceless), through the task's own calls on
// its own thread: the view prepared as each cycle prepares it (fix, scale,
// camera, the tiles around the centre and their order, the terrain meshes
// refined at the task's screen error), then one frame: clear, the tiles
// drawn from the renderer's cache, the read-back into the graphics plane,
// the colour key, the perspective overlay and the swap. Timed once every
// tile of the frame is held by the renderer, as the picture stands once it
// has filled in (goal: the drawing at most half of one 16.7 ms frame of
// the display).
//
// Two datasets on one card: a stretch of coast (written by damwrite from
// coast3d_asc.py's grid) large enough that the task draws as many tiles as
// it ever does around its centre, and the bay of the whole-unit 3D tests
// (chartfixture). The boat lies in the middle of a tile heading 30 degrees;
// the camera is the bird's-eye view's at the default scale 18 and at the
// lowest (16) and highest (21) eye the zoom keys reach in 3D (the tilt is
// fixed), both also with the relief exaggerated 8 times (the exaggeration
// slider's top). Each timed frame prepares the view first, as the first
// frame of a render pass does. Counters: the tiles of the drawing order, those in view and the
// triangles drawn a frame. Times are wall-clock; the CPU column is the
// whole process's, the rasteriser's threads with it. A frame waits for the
// display's vertical sync before it draws, so the wall-clock time of every
// camera is the display's 16.7 ms: the drawing itself is the CPU time of a
// frame, which the wait does not take. The last line gives the default
// camera's median CPU time a frame on the coast against the display's
// frame, and the worst camera's beside it. Run it pinned to two cores
// (taskset -c).
// Skipped (exit 77) without an EGL display.
#include "chart/views/t_chart_3d.h"
#include "chartcard.h"
#include "chart/views/t_chart_3d_internal.h"
#include "core/runtime/h_database.h"
#include "core/runtime/l_task.h"
#include "core/runtime/l_timer.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_convert.h"
#include "graphics/color.h"
#include "graphics/qv3d/qvDisplay_internal.h"
#include "graphics/raster/gp_gl.h"
#include "host/devices/host_emul.h"
#include "support/paths.h"
#include "terrain/damlib/DamLib.h"
#include "ui/client/u_view.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sched.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr double kDisplayFrameMs = 1000.0 / 60.0;
// The coast's south-west corner in map metres (east of the bay) and the
// middle of its tile (5, 5), tiles of 64 cells of 64 map metres.
constexpr S32 kCoastWest = 1170000, kCoastSouth = 5380000;
constexpr S32 kCoastFix = 5 * 4096 + 2048;
constexpr S32 kDefaultScale = 18;

struct CAMERA {
    const char* dataset;
    S32 lat, lon; // the fix, map metres
    S32 scale;
    U32 exaggeration; // SPVT
    std::string name() const {
        return std::string("UnitFrame/") + dataset + "/scale:" + std::to_string(scale) +
               "/exaggeration:" + std::to_string(exaggeration);
    }
};

CAMERA coast(S32 scale, U32 exaggeration = 1) {
    return CAMERA{"coast", kCoastSouth + kCoastFix, kCoastWest + kCoastFix, scale, exaggeration};
}

std::string s_root;
std::atomic<bool> s_done{false};
int s_status = 0;

void put(FOURCHARID key, S32 v) {
    H_DATABASE_bUpdateEverythingS32(key, v, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

// The card of slot 0 with both datasets; false when a tool failed.
bool write_card() {
    const fs::path card = s_root + "/mnt/mmc0";
    const fs::path charts = card / "DIZEVUZO/CHARTS";
    const std::string asc = s_root + "/coast.asc";
    const std::string cmd = std::string(CHARTFIXTURE) + " " + BAY_SPEC + " " + card.string() +
                            " > /dev/null && " + "/usr/bin/python3 " + COAST_ASC + " " + asc + " " +
                            std::to_string(kCoastWest) + " " + std::to_string(kCoastSouth) +
                            " && " + DAMWRITE + " " + asc + " " + (charts / "COAST.DDS").string() +
                            " --images jpeg --image-size 512 > /dev/null";
    return system(cmd.c_str()) == 0;
}

// The unit's start as far as the 3D chart needs it, then the task's own
// set-up; false without an EGL display.
bool set_up() {
    put(FCID("CVEW"), BIRDS_EYE_VIEW_PRIORITY);
    H_DATABASE_bUpdateEverythingBoolean(FCID("CSD0"), TRUE, P_NORMAL, D_UNKNOWN, nullptr,
                                        DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingBoolean(FCID("SP3E"), TRUE, P_NORMAL, D_UNKNOWN, nullptr,
                                        DB_NO_TIMEOUT);
    // The raster palette the overlay's drawing uses.
    gr_SetColorPalette(&gCOLOR_pcolColorTable[148]);
    t_chart_3d_set_up_drawing();
    if (!qvDisplay_StartGraphics(&s_Display)) return false;
    T_CHART_3D_vSetup3dCharts();
    return true;
}

bool all_tiles_held(int n) {
    int held = 0;
    for (int i = 0; i < QV_TILE_CACHE_SIZE; ++i)
        held += qvDisplay_TileCacheEntry(i)->active != 0;
    return held == n;
}

// The camera's picture filled in: the fix and scale as the settings hand
// them over (a new scale re-refines every mesh, as its mail does), then
// render passes until a frame draws every tile from the renderer's cache.
bool show(const CAMERA& c) {
    put(FCID("SNBS"), c.scale);
    H_DATABASE_bUpdateEverythingU32(FCID("SPVT"), c.exaggeration, P_NORMAL, D_UNKNOWN, nullptr,
                                    DB_NO_TIMEOUT);
    put(FCID("ILAT"), c.lat);
    put(FCID("ILON"), c.lon);
    H_DATABASE_bUpdateEverythingFloat(FCID("IHDG"), 30.0f, P_NORMAL, D_UNKNOWN, nullptr,
                                      DB_NO_TIMEOUT);
    s_bReloadTiles = true;
    for (int pass = 0; pass < 20; ++pass) {
        if (!t_chart_3d_prepare_view(&s_NVI)) return false;
        BeginNewRefinement();
        for (int frame = 0; frame < 200; ++frame) {
            T_CHART_3D_vRenderFrame(&s_NVI);
            if (!s_bReloadTiles && all_tiles_held(s_NVI.nNumTiles)) {
                // The renderer compiles what the first complete frame needs.
                T_CHART_3D_vRenderFrame(&s_NVI);
                return true;
            }
        }
    }
    return false;
}

// The fingerprint (FNV-1a, low 32 bits) of the picture as the display
// shows it: the published overlay, and the graphics plane where the overlay
// has the colour key. A change that leaves the picture alone leaves it
// alone too; what lies hidden under the overlay is not part of it.
U32 picture_hash() {
    U32 h = 2166136261u;
    const U16* plane = host_fb_graphics_plane();
    const auto* overlay = reinterpret_cast<const U16*>(s_Display.FrontBuffer);
    for (size_t i = 0; i < 800 * 480; ++i)
        h = (h ^ (overlay[i] == QV_COLOUR_KEY ? plane[i] : overlay[i])) * 16777619u;
    return h;
}

std::map<std::string, U32> s_pictures;

void BM_UnitFrame(benchmark::State& state, CAMERA c) {
    if (!show(c)) {
        state.SkipWithError("the 3D chart drew no complete frame");
        return;
    }
    for (auto _ : state) {
        t_chart_3d_prepare_view(&s_NVI);
        T_CHART_3D_vRenderFrame(&s_NVI);
    }
    int inView = 0;
    S64 triangles = 0;
    for (int i = 0; i < QV_TILE_CACHE_SIZE; ++i) {
        const qvTileCache* e = qvDisplay_TileCacheEntry(i);
        if (!e->active || !qvDisplay_TileInView(e)) continue;
        ++inView;
        triangles += e->vcount / 3;
    }
    state.counters["tiles"] = s_NVI.nNumTiles;
    state.counters["tiles_in_view"] = inView;
    state.counters["triangles"] = static_cast<double>(triangles);
    s_pictures[c.name()] = picture_hash();
}

// The console's report, keeping each camera's median (or its one run) of
// the CPU time a frame.
class FrameReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            const std::string& name = r.run_name.function_name;
            if (r.run_type == Run::RT_Aggregate ? r.aggregate_name == "median"
                                                : !frameMs.count(name))
                frameMs[name] = r.GetAdjustedCPUTime();
        }
    }
    std::map<std::string, double> frameMs;
};

void run_in_task() {
    if (!set_up()) {
        std::fprintf(stderr, "bench_chart_3d_unit: no EGL display with OpenGL ES 2; skipped\n");
        s_status = 77;
        s_done = true;
        return;
    }
    // The whole-unit tests' fix in the bay.
    const CAMERA bay{"bay", static_cast<S32>(chartcard::northing_of(43.5)),
                     static_cast<S32>(chartcard::easting_of(10.0 + 20.0 / 60)), kDefaultScale, 1};
    const CAMERA cameras[] = {coast(kDefaultScale), coast(16),    coast(21),
                              coast(16, 8),         coast(21, 8), bay};
    for (const CAMERA& c : cameras) {
        benchmark::RegisterBenchmark(c.name().c_str(), BM_UnitFrame, c)
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime()
            ->UseRealTime()
            ->Repetitions(3);
    }
    FrameReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const auto& [name, hash] : s_pictures)
        std::printf("picture %s 0x%08x\n", name.c_str(), static_cast<unsigned>(hash));
    const auto ms = [&](const CAMERA& c) {
        const auto it = reporter.frameMs.find(c.name());
        return it == reporter.frameMs.end() ? -1.0 : it->second;
    };
    const CAMERA* worst = &cameras[0];
    for (const CAMERA& c : cameras)
        if (ms(c) > ms(*worst)) worst = &c;
    // The figures hold for this many cores (the rasteriser starts a thread
    // for each): run it pinned to two.
    cpu_set_t cpus;
    const int cores = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 0;
    if (ms(cameras[0]) >= 0)
        std::printf("unit frame's drawing %.2f ms CPU (coast, scale %d): %.2f of the display's "
                    "%.1f ms frame; worst %.2f ms (%s): %.2f; on %d cores\n",
                    ms(cameras[0]), kDefaultScale, ms(cameras[0]) / kDisplayFrameMs,
                    kDisplayFrameMs, ms(*worst), worst->name().c_str(),
                    ms(*worst) / kDisplayFrameMs, cores);
    s_done = true;
}

} // namespace

int main(int argc, char** argv) {
    setenv("EGL_PLATFORM", "surfaceless", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    benchmark::Initialize(&argc, argv);
    char dir[] = "/tmp/korvid-bench-chart3d-XXXXXX";
    s_root = mkdtemp(dir);
    setenv("KORVID_ROOT", s_root.c_str(), 1);
    setenv("KORVID_SCHED", "normal", 1);
    opt_nolog = TRUE;
    if (!write_card()) {
        std::fprintf(stderr, "bench_chart_3d_unit: the card could not be written\n");
        return 1;
    }
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    L_TIMER_Release(L_TIMER_Allocate());
    L_TASK_vSetStartFunction(CHART3DTASK, run_in_task);
    L_TASK_Start(CHART3DTASK);
    while (!s_done)
        usleep(10000);
    benchmark::Shutdown();
    fs::remove_all(s_root);
    return s_status;
}
