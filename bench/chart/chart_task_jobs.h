// A stand-in chart task for benchmarks: its thread runs the jobs handed to
// it one at a time, as the card reads need the chart task's recovery point.
#pragma once

#include <atomic>
#include <functional>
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

} // namespace bench_chart
