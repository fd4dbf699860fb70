// chartrender CARD --map I --center E,N --zoom S --out PNG [--unit m|ft|fm]
//             [--safety D] [--contour D] [--sectors on|off|auto] [--night]
//             [--bright] [--rotate DEG] [--detail basic|navigation|underwater|all]
//             [--present us|int]
//
// Draws map I of a vector chart card as the chart view would show it: an
// 800 x 480 picture with the map point E,N (Mercator metres) at its centre,
// one window pixel 2^S absolute pixels of the map. Prints "render RESULT"
// (the plotter's last result, CH2_WARN_END_OF_LAYERS when every layer was
// drawn). Exit 0 when the picture was written, 1 when the card cannot be
// opened or the picture not written, 2 for bad arguments, 3 when a card
// read failed (the card lost its end).
#include "chartrender.h"

#include "chart/access/u_chart_cache.h"
#include "core/runtime/l_task.h"
#include "core/runtime/l_utils.h"
#include "vchart/Gp_error.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

struct JOB {
    std::string card, out;
    chartrender::OPTIONS options;
    int status = 0;
    std::atomic<bool> done{false};
};

JOB s_job;

void chart_task() {
    U_CHART_CACHE_vInit();
    const U32 id =
        U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, s_job.card.c_str(), CHART_FILETYPE_NV2);
    if (id == U_CHART_CACHE_NO_CHART) {
        std::fprintf(stderr, "chartrender: cannot open %s\n", s_job.card.c_str());
        s_job.status = 1;
    } else {
        chartrender::PICTURE picture;
        ERRORCODE result = 0;
        if (!chart_recover([&] {
                result = chartrender::render(static_cast<SINT>(id), s_job.options, &picture);
            })) {
            std::printf("card lost\n");
            s_job.status = 3;
        } else {
            const char* name = gp_error_name(result);
            if (name)
                std::printf("render %s\n", name);
            else
                std::printf("render 0x%08X\n", result);
            if (!chartrender::write_png(s_job.out, picture)) {
                std::fprintf(stderr, "chartrender: cannot write %s\n", s_job.out.c_str());
                s_job.status = 1;
            }
        }
    }
    U_CHART_CACHE_vCloseAllChartFiles();
    std::fflush(stdout);
    s_job.done = true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || !chartrender::parse(argc - 2, argv + 2, &s_job.options, &s_job.out)) {
        std::fprintf(
            stderr,
            "usage: chartrender CARD --map I --center E,N --zoom S --out PNG [--unit m|ft|fm]\n"
            "       [--safety D] [--contour D] [--sectors on|off|auto] [--night] [--bright]\n"
            "       [--rotate DEG] [--detail basic|navigation|underwater|all] [--present "
            "us|int]\n");
        return 2;
    }
    s_job.card = argv[1];
    opt_nolog = TRUE;
    // The card is read as the chart task reads it, under its recovery point.
    L_TASK_vSetStartFunction(CHARTTASK, chart_task);
    if (L_TASK_Start(CHARTTASK) != 0) {
        std::fprintf(stderr, "chartrender: the chart task did not start\n");
        return 1;
    }
    while (!s_job.done.load())
        usleep(1000);
    // The task's thread may still be leaving.
    _exit(s_job.status);
}
