// bench_chart_3d_unit: the frame the 3D chart task itself draws on llvmpipe
// (Mesa's OpenGL ES 2, EGL surfaceless), through the task's own calls on
// its own thread: the view prepared as each cycle prepares it (fix, scale,
// camera, the tiles around the centre and their order, the terrain meshes
// refined at the task's screen error), then one frame: clear, the tiles
// drawn from the renderer's cache, the read-back into the graphics plane,
// the colour key, the perspective overlay and the swap. Timed once every
// tile of the frame is held by the renderer, as the picture stands once it
// has filled in (so no tile is uploaded in a timed frame).
//
// Two datasets on one card: a stretch of coast (written by damwrite from
// coast3d_asc.py's grid) large enough that the task draws as many tiles as
// it ever does around its centre, and the bay of the whole-unit 3D tests
// (chartfixture). The boat lies in the middle of a tile heading 30 degrees;
// the camera is the bird's-eye view's at the default scale 18 and at the
// lowest (16) and highest (21) eye the zoom keys reach in 3D (the tilt is
// fixed), both also with the relief exaggerated 8 times (the exaggeration
// slider's top). Each timed frame prepares the view first, as the first
// frame of a render pass does. Counters: the tiles of the drawing order,
// those in view and the triangles drawn a frame.
//
// Times: a frame waits for the display's vertical sync before it draws, so
// the wall-clock time of every camera is the display's 16.7 ms; the drawing
// is the CPU time of a frame, which the wait does not take. The CPU column
// is the whole process's. The goal (a frame's drawing at most half of one
// display frame) counts our own work: the view's preparation, the
// geometry (the renderer's vertex work and triangle set-up, done on the
// thread that draws), uploads, the clear, the read-back and the overlay.
// The rasteriser's fragment work (its texel fetches above all) stands for
// the board's graphics core and is reported apart.
//
// The two are told apart by thread, each read on its own CPU clock:
// llvmpipe transforms, sets up and sorts the triangles on the thread that
// calls it and fills them in on threads of its own ("llvmpipe-0" ...). So
// the task thread's time is our work and the rasteriser threads' time the
// fragment work, with one exception: those threads also clear each block
// of the picture as they start on it. That clear is ours: it is timed on
// its own, on frames that only clear (the same blocks, cleared the same
// way), and moved from the rasteriser's figure to ours ("clear_ms", within
// "own_ms"; "fragment_ms" is the rest of the rasteriser's). Drawing the
// frame once more in a tiny viewport or scissor and subtracting would not
// be honest: the set-up drops or bins the triangles differently there, and
// that change in our own work would pass for fragment work. "rest_ms" is
// what the process's other threads took meanwhile (timers, the driver's
// cache thread). llvmpipe starts one rasteriser thread for each core the
// process may run on unless LP_NUM_THREADS says otherwise; the summary
// gives both. Run it pinned to two cores (taskset -c).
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
#include "graphics/qv3d/ogles_shaders.h"
#include "graphics/qv3d/qvDisplay_internal.h"
#include "graphics/raster/gp_gl.h"
#include "host/devices/host_emul.h"
#include "support/paths.h"
#include "terrain/damlib/DamLib.h"
#include "ui/client/u_view.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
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

double clock_ms(clockid_t c) {
    timespec t{};
    clock_gettime(c, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The rasteriser's threads by their schedstat files, whose first field is
// the time the thread has run, in ns (the clock CLOCK_THREAD_CPUTIME_ID
// reads for a thread itself). Found once the context has started them.
std::vector<std::string> s_rasterThreads;

void find_raster_threads() {
    for (const fs::directory_entry& e : fs::directory_iterator("/proc/self/task")) {
        std::ifstream comm(e.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name.rfind("llvmpipe-", 0) == 0)
            s_rasterThreads.push_back((e.path() / "schedstat").string());
    }
}

double raster_ms() {
    double ms = 0;
    for (const std::string& path : s_rasterThreads) {
        std::ifstream stat(path);
        unsigned long long ns = 0;
        stat >> ns;
        ms += static_cast<double>(ns) / 1e6;
    }
    return ms;
}

// CPU time so far: this thread's, the rasteriser's threads' and the whole
// process's, in ms.
struct CPU_MS {
    double own, raster, process;
};

CPU_MS cpu_now() {
    return CPU_MS{clock_ms(CLOCK_THREAD_CPUTIME_ID), raster_ms(),
                  clock_ms(CLOCK_PROCESS_CPUTIME_ID)};
}

// The rasteriser's CPU for the clear of one whole frame, over frames that
// only clear (as each frame's first pass does) and wait for the rasteriser:
// the median of a few batches, as the clear is bound by the memory that
// other work on the machine shares. It holds the rasteriser's fixed cost of
// a picture too (waking its threads, walking its blocks), so what it moves
// to our own work is, if anything, too much.
double raster_clear_ms() {
    constexpr int kBatches = 5, kFrames = 30;
    std::vector<double> ms;
    for (int b = 0; b < kBatches; ++b) {
        const double before = raster_ms();
        for (int i = 0; i < kFrames; ++i) {
            qvDisplay_ClearScene(&s_Display);
            glFinish();
        }
        ms.push_back((raster_ms() - before) / kFrames);
    }
    std::nth_element(ms.begin(), ms.begin() + kBatches / 2, ms.end());
    return ms[kBatches / 2];
}

void BM_UnitFrame(benchmark::State& state, CAMERA c) {
    if (!show(c)) {
        state.SkipWithError("the 3D chart drew no complete frame");
        return;
    }
    const CPU_MS before = cpu_now();
    for (auto _ : state) {
        t_chart_3d_prepare_view(&s_NVI);
        T_CHART_3D_vRenderFrame(&s_NVI);
    }
    const CPU_MS after = cpu_now();
    const double frames = static_cast<double>(state.iterations());
    const double own = (after.own - before.own) / frames;
    const double raster = (after.raster - before.raster) / frames;
    const double clear = s_rasterThreads.empty() ? 0.0 : raster_clear_ms();
    state.counters["own_ms"] = own + clear;
    state.counters["clear_ms"] = clear;
    state.counters["fragment_ms"] = std::max(raster - clear, 0.0);
    state.counters["rest_ms"] = (after.process - before.process) / frames - own - raster;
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
// the CPU time a frame and of the split of it.
class FrameReporter : public benchmark::ConsoleReporter {
  public:
    // Colours only on a terminal, as the library's own console report.
    FrameReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
    struct FRAME {
        double cpu, own, clear, fragment, rest;
    };
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            const std::string& name = r.run_name.function_name;
            if (r.error_occurred || !(r.run_type == Run::RT_Aggregate ? r.aggregate_name == "median"
                                                                      : !frames.count(name)))
                continue;
            const auto counter = [&](const char* key) {
                const auto it = r.counters.find(key);
                return it == r.counters.end() ? 0.0 : it->second.value;
            };
            frames[name] = FRAME{r.GetAdjustedCPUTime(), counter("own_ms"), counter("clear_ms"),
                                 counter("fragment_ms"), counter("rest_ms")};
        }
    }
    std::map<std::string, FRAME> frames;
};

void run_in_task() {
    if (!set_up()) {
        std::fprintf(stderr, "bench_chart_3d_unit: no EGL display with OpenGL ES 2; skipped\n");
        s_status = 77;
        s_done = true;
        return;
    }
    find_raster_threads();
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
    // The figures hold for this many cores and rasteriser threads.
    cpu_set_t cpus;
    const int cores = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 0;
    const char* threads = getenv("LP_NUM_THREADS");
    std::printf("on %d cores; %zu rasteriser threads (LP_NUM_THREADS %s)\n", cores,
                s_rasterThreads.size(), threads ? threads : "unset: one a core");
    if (s_rasterThreads.empty())
        std::printf("the rasteriser fills the triangles in on the drawing thread: our own work "
                    "holds the fragment work\n");
    std::printf("a frame's CPU, ms: our own work (of it the rasteriser's clear), its share of "
                "the display's %.1f ms frame (goal at most 0.50); the rasteriser's fragment "
                "work, apart; the process's other threads; the whole process\n",
                kDisplayFrameMs);
    for (const CAMERA& c : cameras) {
        const auto it = reporter.frames.find(c.name());
        if (it == reporter.frames.end()) continue;
        const FrameReporter::FRAME& f = it->second;
        std::printf("%-42s own %5.2f (clear %4.2f) = %.2f of the frame; fragment %5.2f; "
                    "rest %4.2f; whole %5.2f\n",
                    c.name().c_str(), f.own, f.clear, f.own / kDisplayFrameMs, f.fragment, f.rest,
                    f.cpu);
    }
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
