// A stand-in chart task for benchmarks: its thread runs the jobs handed to
// it one at a time, as the card reads need the chart task's recovery point.
#pragma once

#include "chart/pool/t_chart_pool.h"
#include "chart/views/t_chart_setup.h"
#include "support/paths.h"

#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>

namespace bench_chart {

inline std::atomic<std::function<void()>*> s_job{nullptr};

// The entry of the chart task's thread (L_TASK_vSetStartFunction).
inline void chart_task() {
    for (;;) {
        if (std::function<void()>* job = s_job.load()) {
            (*job)();
            s_job = nullptr;
        }
        usleep(100);
    }
}

// Runs `body` in the chart task's thread and waits for it.
inline void in_chart_task(std::function<void()> body) {
    s_job = &body;
    while (s_job.load())
        usleep(100);
}

#if defined(CHARTFIXTURE) && defined(HARBOUR_SPEC)
// Writes the harbour card into the folder `card` with chartfixture and sets
// the charts up from it in the chart task; false when no chart came of it.
inline bool set_up_harbour(const std::string& card) {
    const std::string cmd =
        std::string(CHARTFIXTURE) + " " + HARBOUR_SPEC + " " + card + " > /dev/null";
    if (system(cmd.c_str()) != 0) return false;
    in_chart_task([] {
        T_CHART_vForgetCharts();
        T_CHART_vResetMalloc();
        T_CHART_vInit();
        T_CHART_vSetupCharts(0, FALSE);
    });
    return s_Charts.nNumCharts >= 1;
}
#endif

} // namespace bench_chart
