// chartobjects CARD --map I --at E,N [--lang en|fr|es|de|it] [--unit m|ft|fm]
//              [--radius NM] [--zoom S] [--list]
//
// What the chart-information panel says about a position (Mercator metres)
// of a vector chart card: the nearest points within the radius, the areas
// that hold the position and the nearest lines, a line per description,
// "point: TEXT", "area: TEXT" or "line: TEXT" (the language's ISO 8859-1
// bytes as they are). --list prints the search's raw results instead:
// "point OBJ dist D" (nautical miles), "area OBJ dist D", "line OBJ dist D"
// (view pixels). A card named /mnt/mmcN/... is found where the unit finds
// it (under KORVID_ROOT). Exit status 1 for bad arguments or a card that
// does not open, 2 when a read of the card fails or the search fails.
#include "chart/access/u_chart_cache.h"
#include "chartobjects.h"
#include "core/runtime/l_task.h"
#include "core/runtime/l_utils.h"

#include <atomic>
#include <cstdio>
#include <unistd.h>

namespace {

struct JOB {
    const char* card = nullptr;
    chartobjects::OPTIONS opt;
    int status = 0;
    std::atomic<bool> done{false};
};

JOB s_job;

void chart_task() {
    U_CHART_CACHE_vInit();
    const U32 id = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, s_job.card, CHART_FILETYPE_NV2);
    std::vector<chartobjects::LINE> lines;
    ERRORCODE r = GP_OK;
    if (id == U_CHART_CACHE_NO_CHART) {
        std::fprintf(stderr, "chartobjects: cannot open %s\n", s_job.card);
        s_job.status = 1;
    } else if (!chart_recover(FALSE, [&] {
                   r = chartobjects::describe(static_cast<SINT>(id), s_job.opt, &lines);
                   return TRUE;
               })) {
        std::printf("card lost\n");
        s_job.status = 2;
    } else if (gp_is_error(r)) {
        std::fprintf(stderr, "chartobjects: the search failed: 0x%08X\n", r);
        s_job.status = 2;
    }
    for (const chartobjects::LINE& l : lines) {
        if (s_job.opt.list)
            std::printf("%s %d dist %.4f\n", l.kind.c_str(), l.object, l.distance);
        else
            std::printf("%s: %s\n", l.kind.c_str(), l.text.c_str());
    }
    U_CHART_CACHE_vCloseAllChartFiles();
    std::fflush(stdout);
    s_job.done = true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || !chartobjects::parse(argc - 2, argv + 2, &s_job.opt)) {
        std::fprintf(stderr, "usage: chartobjects CARD --map I --at E,N [--lang en|fr|es|de|it] "
                             "[--unit m|ft|fm] [--radius NM] [--zoom S] [--list]\n");
        return 1;
    }
    s_job.card = argv[1];
    // The unit's log stays out of the listing.
    opt_nolog = TRUE;
    // The reads are the chart task's: it has a recovery point.
    L_TASK_vSetStartFunction(CHARTTASK, chart_task);
    if (L_TASK_Start(CHARTTASK) != 0) {
        std::fprintf(stderr, "chartobjects: the chart task did not start\n");
        return 1;
    }
    while (!s_job.done.load())
        usleep(1000);
    // The task's thread may still be leaving.
    _exit(s_job.status);
}
