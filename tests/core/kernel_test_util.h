// Helpers shared by the kernel tests.
#pragma once

#include "core/l_task.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace ktest {

// Waits for a condition with a generous limit (never a timing assertion).
inline bool eventually(const std::function<bool()>& cond, int limit_ms = 10000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    while (std::chrono::steady_clock::now() < end) {
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return cond();
}

// Runs `body` as kernel task `task` (its entry is replaced for the test) and
// returns once it started.
void run_as_task(TASK task, std::function<void()> body);
// Waits until the task's body returned.
bool wait_task_done(TASK task, int limit_ms = 10000);

} // namespace ktest
