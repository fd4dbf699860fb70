// A frame of the full chart view beside one of the full 2D sonar view, each
// composed by the running view task: the chart view placing a covering
// cached picture of chartfixture's harbour at scale 14 (the saved frame
// copied once when nothing changed, and the picture placed anew when a new
// one was announced), the sonar view an ordinary redraw of a full history.
// The goal is a chart frame within 10 % of the sonar frame. Each frame
// waits for the display's vertical blank, so the count of frames is fixed
// rather than grown until the frames' own time adds up.
#include "chart/task/t_chart.h"
#include "chart/pool/t_chart_pool.h"
#include "chart/views/t_chart_setup.h"
#include "chart/views/t_chart_view.h"
#include "chartcard.h"
#include "core/runtime/h_database.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_task.h"
#include "core/runtime/l_timer.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/u_convert.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "platform/services/h_display.h"
#include "ui/framework/t_view.h"
#include "ui/client/u_view.h"

#include "../chart/chart_task_jobs.h"
#include "../sonar/history_setup.h"
#include "view_bench.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using bench_chart::chart_task;
using bench_chart::in_chart_task;
using bench_chart::set_up_harbour;
using bench_view::g_frameEnd;
using bench_view::g_frameStart;
using bench_view::now_ns;

// The two views, each stamped where the frame begins.
void chart_view(BITMAP* b, WINDOW_SPECIFICATION_POINTER w) {
    g_frameStart = now_ns();
    T_CHART_vDrawChartView(b, w);
}
void sonar_view(BITMAP* b, WINDOW_SPECIFICATION_POINTER w) {
    g_frameStart = now_ns();
    T_N_HISTORY_vDrawFullScreenSonar(b, w);
}
// The last layer of every view, where the frame ends.
void frame_end(BITMAP*, WINDOW_SPECIFICATION_POINTER) {
    g_frameEnd = now_ns();
}

void put(FOURCHARID key, S32 v) {
    H_DATABASE_bUpdateEverythingS32(key, v, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

void start() {
    static bool done = false;
    if (done) return;
    done = true;
    const std::string root = bench_view::start_kernel("korvid-bench-ui-views");
    // The sonar history, full, with its own colours; the chart's colour
    // table after it, as the unit's.
    bench_history::setup(1);
    for (U32 i = 0; i < TSU_COLUMNS; ++i)
        T_N_HISTORY_vAddColumns(1, 1);
    G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);
    // The harbour card in slot 0, set up and rendered at scale 14 around the
    // boat by the mole, north up.
    L_TASK_vSetStartFunction(CHARTTASK, chart_task);
    L_TASK_Start(CHARTTASK);
    U_CHART_CACHE_vInit();
    H_DATABASE_bUpdateEverythingBoolean(FCID("CSD0"), TRUE, P_NORMAL, D_UNKNOWN, nullptr,
                                        DB_NO_TIMEOUT);
    if (!set_up_harbour(root + "/mnt/mmc0")) std::abort();
    s_bChartsAvailable = true;
    put(FCID("ILAT"), chartcard::northing_of(43.50));
    put(FCID("ILON"), chartcard::easting_of(10.31));
    H_DATABASE_bUpdateEverythingFloat(FCID("IHDG"), 0.0f, P_NORMAL, D_UNKNOWN, nullptr,
                                      DB_NO_TIMEOUT);
    put(FCID("SCOR"), 0);
    put(FCID("SNCS"), 14);
    put(FCID("CVEW"), CHART_VIEW_PRIORITY);
    H_DATABASE_bUpdateEverythingU32(FCID("IPFI"), 1, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    T_CHART_vSetBorderPixels(320, 320, 240, 240);
    in_chart_task([] { T_CHART_bBackgroundRender(14, CHART_TYPE_MAIN, TRUE); });
    // The view task with the two views and the closing layer.
    H_DISPLAY_vInitScreen();
    L_TASK_vSetStartFunction(VIEWTASK, T_VIEW_vMain);
    L_TASK_Start(VIEWTASK);
    while (!db_task_mailbox(FCID("TVUE")))
        usleep(1000);
    U_VIEW_bRegisterLayer(chart_view, CHART_VIEW_PRIORITY, USED_BY_NONE, 0, 0, TRUE, nullptr,
                          nullptr, nullptr);
    U_VIEW_bRegisterLayer(sonar_view, SONAR_VIEW_PRIORITY, USED_BY_NONE, 0, 0, TRUE, nullptr,
                          nullptr, nullptr);
    U_VIEW_bRegisterLayer(frame_end, BUTTON_MESSAGE_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr,
                          nullptr, nullptr);
    while (!T_VIEW_bIsLayerActive(BUTTON_MESSAGE_LAYER))
        usleep(1000);
}

// Shows `view` and times the view task's frames of it: from the view
// layer's start to the last layer's end. `before` runs ahead of each frame.
void compose(benchmark::State& state, LAYER_ID view, const std::function<void()>& before) {
    start();
    put(FCID("CVEW"), view);
    usleep(300000);
    for (auto _ : state) {
        before();
        g_frameEnd = 0;
        // A request that meets a frame being drawn can be taken by it: asked
        // again when no frame follows within 100 ms.
        for (auto asked = std::chrono::steady_clock::time_point{}; g_frameEnd == 0;) {
            if (std::chrono::steady_clock::now() - asked > std::chrono::milliseconds(100)) {
                T_VIEW_vRequestExpeditedViewUpdate();
                asked = std::chrono::steady_clock::now();
            }
            std::this_thread::yield();
        }
        state.SetIterationTime(static_cast<double>(g_frameEnd - g_frameStart) * 1e-9);
    }
}

void BM_ComposeSonarView(benchmark::State& state) {
    compose(state, SONAR_VIEW_PRIORITY, [] {});
}
BENCHMARK(BM_ComposeSonarView)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(200);

void BM_ComposeChartViewUnchanged(benchmark::State& state) {
    compose(state, CHART_VIEW_PRIORITY, [] {});
    if (T_CHART_eSavedState(FALSE) != SBS_COMPLETE)
        state.SkipWithError(
            ("saved frame state " + std::to_string(T_CHART_eSavedState(FALSE))).c_str());
}
BENCHMARK(BM_ComposeChartViewUnchanged)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(200);

void BM_ComposeChartViewPlacesPicture(benchmark::State& state) {
    compose(state, CHART_VIEW_PRIORITY, [] { s_stateMain.bBitmapUpdateAvailable = true; });
}
BENCHMARK(BM_ComposeChartViewPlacesPicture)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(200);

} // namespace

// The view and chart tasks draw on to the end: the program leaves without
// running the destructors of the statics they read.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fflush(nullptr);
    _exit(0);
}
