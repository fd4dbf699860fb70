// The chart task's card set-up of a card of 372 small charts (goal: under
// 2 s), beside the scan alone (the files opened and their map directories
// read); an 800 x 480 picture of the harbour card drawn by the layer
// plotter; and the chart task's background render of the harbour at scale
// 14 into a pooled 1024 x 768 image, which covers an 800 x 480 pane (goal:
// under 300 ms: the task renders one image per pane per second), beside
// that plotter picture; and the information panel filled at the harbour's
// port (goal: under 200 ms); the bird's-eye layer's copy of a published 3D
// frame (goal: under 2 ms).
#include "chart/task/t_chart.h"
#include "chart/views/t_chart_3d.h"
#include "chart/views/t_chart_3d_internal.h"
#include "chart/views/t_chart_highway.h"
#include "chart/pool/t_chart_pool.h"
#include "chart/views/t_chart_setup.h"
#include "chart/views/t_chart_view.h"
#include "chart/views/t_nav_info.h"
#include "chartcard.h"
#include "chartrender.h"
#include "chart_task_jobs.h"

#include "core/runtime/h_database.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_task.h"
#include "core/runtime/l_timer.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_convert.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "graphics/raster/gp_gl.h"
#include "support/paths.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kCharts = 372;

std::string s_root;

using bench_chart::chart_task;
using bench_chart::in_chart_task;
using bench_chart::set_up_harbour;

void start() {
    static bool done = false;
    if (done) return;
    done = true;
    char dir[] = "/tmp/korvid-bench-charttask-XXXXXX";
    s_root = mkdtemp(dir);
    setenv("KORVID_ROOT", s_root.c_str(), 1);
    setenv("KORVID_SCHED", "normal", 1);
    opt_nolog = TRUE;
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    L_TIMER_Release(L_TIMER_Allocate());
    U_CHART_CACHE_vInit();
    H_DATABASE_bUpdateEverythingBoolean(FCID("CSD0"), TRUE, P_NORMAL, D_UNKNOWN, nullptr,
                                        DB_NO_TIMEOUT);
    // 372 charts of one map each, the card's whole allowance for a slot.
    const chartcard::BYTES card = chartcard::write_card(chartcard::parse_scene(
        "{\"maps\":[{\"code\":1,\"type\":1,\"metres\":[1000000,5000000,1100000,5100000],"
        "\"resolution\":[4096,4096]}]}"));
    const fs::path folder = s_root + "/mnt/mmc0/DIZEVUZO/CHARTS";
    fs::create_directories(folder);
    for (int i = 0; i < kCharts; ++i) {
        char name[32];
        snprintf(name, sizeof name, "C%03d.NV2", i);
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(card.data()), static_cast<long>(card.size()));
    }
    L_TASK_vSetStartFunction(CHARTTASK, chart_task);
    L_TASK_Start(CHARTTASK);
}

void BM_SetUp372Charts(benchmark::State& state) {
    start();
    for (auto _ : state) {
        S32 charts = 0;
        in_chart_task([&] {
            T_CHART_vForgetCharts();
            T_CHART_vResetMalloc();
            T_CHART_vSetupCharts(0, FALSE);
            charts = s_Charts.nNumCharts;
        });
        if (charts != kCharts) std::abort();
    }
}
BENCHMARK(BM_SetUp372Charts)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: the scan alone, without the texts, port services and scales.
void BM_Scan372Charts(benchmark::State& state) {
    start();
    for (auto _ : state) {
        S32 charts = 0;
        in_chart_task([&] {
            T_CHART_vForgetCharts();
            T_CHART_vResetMalloc();
            charts = T_CHART_READB_nInitCharts(s_Charts.list, s_Charts.pMapDirectory);
        });
        if (charts != kCharts) std::abort();
    }
}
BENCHMARK(BM_Scan372Charts)->Unit(benchmark::kMillisecond)->UseRealTime();

struct HARBOUR {
    SINT id = -1;
    chartrender::OPTIONS options;
    HARBOUR() {
        start();
        const std::string dir = s_root + "/harbour";
        const std::string cmd =
            std::string(CHARTFIXTURE) + " " + HARBOUR_SPEC + " " + dir + " > /dev/null";
        if (system(cmd.c_str()) != 0) std::abort();
        const U32 opened = U_CHART_CACHE_u32OpenChartFile(
            DEVICE_MOVINAND, (dir + "/DIZEVUZO/CHARTS/HARBOUR.NV2").c_str(), CHART_FILETYPE_NV2);
        if (opened == U_CHART_CACHE_NO_CHART) std::abort();
        id = static_cast<SINT>(opened);
        // The harbour's detail map around its mole, 800 x 480 pixels.
        options.map = 1;
        options.east = chartcard::easting_of(10.31);
        options.north = chartcard::northing_of(43.50);
        options.zoom = 17;
    }
};

HARBOUR& harbour() {
    static HARBOUR h;
    return h;
}

void BM_RenderHarbourPane(benchmark::State& state) {
    HARBOUR& h = harbour();
    chartrender::PICTURE picture;
    for (auto _ : state) {
        ERRORCODE e = 0;
        in_chart_task([&] { e = chartrender::render(h.id, h.options, &picture); });
        if (gp_is_error(e)) std::abort();
    }
}
BENCHMARK(BM_RenderHarbourPane)->Unit(benchmark::kMillisecond)->UseRealTime();

// The harbour card alone in slot 0, set up as the chart task sets a card up,
// the boat by the mole and the full chart view on screen.
void harbour_card_set_up() {
    static bool done = false;
    if (done) return;
    done = true;
    start();
    const fs::path folder = s_root + "/mnt/mmc0/DIZEVUZO/CHARTS";
    fs::remove_all(folder);
    if (!set_up_harbour(s_root + "/mnt/mmc0")) std::abort();
    s_bChartsAvailable = true;
    const auto put = [](FOURCHARID key, S32 v) {
        H_DATABASE_bUpdateEverythingS32(key, v, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    };
    put(FCID("ILAT"), chartcard::northing_of(43.50));
    put(FCID("ILON"), chartcard::easting_of(10.31));
    H_DATABASE_bUpdateEverythingFloat(FCID("IHDG"), 0.0f, P_NORMAL, D_UNKNOWN, nullptr,
                                      DB_NO_TIMEOUT);
    put(FCID("SCOR"), 0);
    put(FCID("CVEW"), CHART_VIEW_PRIORITY);
    T_CHART_vSetBorderPixels(320, 320, 240, 240);
}

void BM_BackgroundRenderHarbour(benchmark::State& state) {
    harbour_card_set_up();
    for (auto _ : state) {
        T_CHART_vInvalidateChartImages();
        in_chart_task([] { T_CHART_bBackgroundRender(14, CHART_TYPE_MAIN, TRUE); });
    }
    BOOLEAN covered = FALSE;
    POINT rel{};
    const POINT centre{chartcard::easting_of(10.31), chartcard::northing_of(43.50)};
    const CHART_IMAGE* p =
        T_CHART_pGetChartImage(&centre, 0, 14, &rel, &covered, TRUE, FALSE, "", 0, CHART_TYPE_MAIN);
    if (!p || !p->bRenderComplete) std::abort();
}
BENCHMARK(BM_BackgroundRenderHarbour)->Unit(benchmark::kMillisecond)->UseRealTime();

// The chart view layer on the full chart view with a covering cached
// picture of the harbour: placing the picture into the frame (a new picture
// was announced), and a refresh that changes nothing (one copy of the saved
// frame; goal: under 2 ms), beside one block copy of a whole frame.
struct CHART_VIEW_FRAME {
    std::vector<U32> pixels = std::vector<U32>(800 * 480 / 2);
    BITMAP header{};
    BITMAP* frame = nullptr;
    WINDOW_SPECIFICATION pane_window{};
    CHART_VIEW_FRAME() {
        harbour_card_set_up();
        H_DATABASE_bUpdateEverythingS32(FCID("SNCS"), 14, P_NORMAL, D_UNKNOWN, nullptr,
                                        DB_NO_TIMEOUT);
        H_DATABASE_bUpdateEverythingU32(FCID("IPFI"), 1, P_NORMAL, D_UNKNOWN, nullptr,
                                        DB_NO_TIMEOUT);
        frame = G_BUFFERS_pCreateBitmap(800, 480, &header, pixels.data());
        pane_window.currentLayer = CHART_VIEW_PRIORITY;
        pane_window.activeWindow = SPLIT_FULL_WINDOW;
        pane_window.drawWindowType = SPLIT_FULL_WINDOW;
        pane_window.drawWindow = WINDOW_LOCATION{0, 479, 799, 0};
        in_chart_task([] { T_CHART_bBackgroundRender(14, CHART_TYPE_MAIN, TRUE); });
        in_chart_task([this] { T_CHART_vDrawChartView(frame, &pane_window); });
        if (T_CHART_eSavedState(FALSE) != SBS_COMPLETE) std::abort();
    }
};

CHART_VIEW_FRAME& chart_view_frame() {
    static CHART_VIEW_FRAME f;
    return f;
}

void chart_view_bench(benchmark::State& state, bool announced) {
    CHART_VIEW_FRAME& f = chart_view_frame();
    for (auto _ : state) {
        double seconds = 0;
        in_chart_task([&] {
            if (announced) s_stateMain.bBitmapUpdateAvailable = true;
            const auto t0 = std::chrono::steady_clock::now();
            T_CHART_vDrawChartView(f.frame, &f.pane_window);
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        });
        state.SetIterationTime(seconds);
    }
    if (T_CHART_eSavedState(FALSE) != SBS_COMPLETE) std::abort();
}

void BM_ChartViewPlacesCoveringPicture(benchmark::State& state) {
    chart_view_bench(state, true);
}
BENCHMARK(BM_ChartViewPlacesCoveringPicture)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_ChartViewUnchangedFrame(benchmark::State& state) {
    chart_view_bench(state, false);
}
BENCHMARK(BM_ChartViewUnchangedFrame)->Unit(benchmark::kMillisecond)->UseManualTime();

// The peer: one block copy of a whole 800 x 480 frame.
void BM_FrameBlockCopy(benchmark::State& state) {
    std::vector<U32> from(800 * 480 / 2, 0x12345678u), to(800 * 480 / 2);
    for (auto _ : state) {
        memcpy(to.data(), from.data(), to.size() * sizeof(U32));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FrameBlockCopy)->Unit(benchmark::kMillisecond);

// The bird's-eye pane drawn anew in 2D perspective by the harbour (land,
// coast lines, navaids, grid, sky; goal: under 50 ms, shown beside the
// time), the saved frame given up before each drawing.
void BM_HighwayPaneAtHarbour(benchmark::State& state) {
    harbour_card_set_up();
    const auto put = [](FOURCHARID key, S32 v) {
        H_DATABASE_bUpdateEverythingS32(key, v, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    };
    put(FCID("SNBS"), 16);
    put(FCID("IPFI"), 1);
    put(FCID("ILAT"), static_cast<S32>(chartcard::northing_of(43.50)));
    put(FCID("ILON"), static_cast<S32>(chartcard::easting_of(10.33)));
    H_DATABASE_bUpdateEverythingFloat(FCID("IHDG"), 60.0f, P_NORMAL, D_UNKNOWN, nullptr,
                                      DB_NO_TIMEOUT);
    // The raster palette the view task's drawing uses.
    gr_SetColorPalette(&gCOLOR_pcolColorTable[148]);
    std::vector<U32> pixels(800 * 480 / 2);
    BITMAP header{};
    BITMAP* frame = G_BUFFERS_pCreateBitmap(800, 480, &header, pixels.data());
    WINDOW_SPECIFICATION pane_window{};
    pane_window.currentLayer = BIRDS_EYE_VIEW_PRIORITY;
    pane_window.activeWindow = SPLIT_FULL_WINDOW;
    pane_window.drawWindowType = SPLIT_FULL_WINDOW;
    pane_window.drawWindow = WINDOW_LOCATION{0, 479, 799, 0};
    for (auto _ : state) {
        double seconds = 0;
        in_chart_task([&] {
            s_stateMain.bInvalidateSavedBitmap = true;
            const auto t0 = std::chrono::steady_clock::now();
            T_CHART_vDrawHighwayView(frame, &pane_window);
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        });
        state.SetIterationTime(seconds);
    }
    state.counters["goal_ms"] = 50;
}
BENCHMARK(BM_HighwayPaneAtHarbour)->Unit(benchmark::kMillisecond)->UseManualTime();

// The bird's-eye layer showing a published 3D frame: the copy of the
// newest complete frame into the screen bitmap under the frame's lock
// (goal: under 2 ms, so that the frame composition is not slowed).
void BM_Premier3DLayerCopy(benchmark::State& state) {
    std::vector<U32> pixels(800 * 480 / 2);
    BITMAP header{};
    BITMAP* frame = G_BUFFERS_pCreateBitmap(800, 480, &header, pixels.data());
    WINDOW_SPECIFICATION pane_window{};
    pane_window.currentLayer = BIRDS_EYE_VIEW_PRIORITY;
    pane_window.drawWindow = WINDOW_LOCATION{0, 479, 799, 0};
    in_chart_task([&] { t_chart_3d_publish_frame(800, 0x1234); });
    for (auto _ : state) {
        double seconds = 0;
        in_chart_task([&] {
            const auto t0 = std::chrono::steady_clock::now();
            T_CHART_3D_vDrawPremier(frame, &pane_window);
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        });
        state.SetIterationTime(seconds);
    }
    state.counters["goal_ms"] = 2;
}
BENCHMARK(BM_Premier3DLayerCopy)->Unit(benchmark::kMillisecond)->UseManualTime();

// The information panel filled for the harbour (goal: under 200 ms from the
// request to the last line): the port-services card of portinfo.json set up
// in slot 0, the panel opened and filled at the port, as the chart
// information task does for INFO at the cursor.
void BM_InfoPanelFillAtHarbour(benchmark::State& state) {
    harbour_card_set_up();
    const fs::path card = s_root + "/mnt/mmc0";
    fs::remove_all(card / "DIZEVUZO");
    const std::string cmd =
        std::string(CHARTFIXTURE) + " " + PORTINFO_SPEC + " " + card.string() + " > /dev/null";
    if (system(cmd.c_str()) != 0) std::abort();
    in_chart_task([] {
        T_CHART_vForgetCharts();
        T_CHART_vResetMalloc();
        T_CHART_vSetupCharts(0, FALSE);
    });
    H_DATABASE_bUpdateEverythingS32(FCID("SNCS"), 17, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    const POSITION q{43.5, 10.33};
    POINT p{};
    nv_DegrToMeter(&q, &p);
    U32 lines = 0;
    for (auto _ : state) {
        in_chart_task([&] {
            T_NAV_INFO_vSetup(FALSE, TRUE);
            T_NAV_INFO_vFill(&p, &q);
        });
    }
    const std::string dump = T_NAV_INFO_sDumpText();
    for (size_t at = dump.find("\nline "); at != std::string::npos;
         at = dump.find("\nline ", at + 1))
        ++lines;
    // A fill that found no port measured nothing worth a figure.
    if (dump.find("line 0 PORT: Harbour") == std::string::npos) std::abort();
    state.counters["lines"] = lines;
    in_chart_task([] { T_NAV_INFO_vReset(0); });
}
BENCHMARK(BM_InfoPanelFillAtHarbour)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
