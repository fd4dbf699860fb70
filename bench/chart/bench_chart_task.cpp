// The chart task's card set-up of a card of 372 small charts (goal: under
// 2 s), beside the scan alone (the files opened and their map directories
// read); and an 800 x 480 picture of the harbour card drawn by the layer
// plotter, as a pane's background render draws it, beside the same map
// read layer by layer without drawing.
#include "chart/t_chart.h"
#include "chart/t_chart_pool.h"
#include "chart/t_chart_setup.h"
#include "chartcard.h"
#include "chartrender.h"

#include "core/h_database.h"
#include "core/l_mbox.h"
#include "core/l_task.h"
#include "core/l_timer.h"
#include "core/l_utils.h"
#include "core/lsvc.h"
#include "core/u_convert.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kCharts = 372;

std::string s_root;
std::atomic<std::function<void()>*> s_job{nullptr};

// The chart task's thread runs the jobs: the card reads need its recovery
// point.
void chart_task() {
    for (;;) {
        if (std::function<void()>* job = s_job.load()) {
            (*job)();
            s_job = nullptr;
        }
        usleep(100);
    }
}

void in_chart_task(std::function<void()> body) {
    s_job = &body;
    while (s_job.load())
        usleep(100);
}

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

} // namespace

BENCHMARK_MAIN();
