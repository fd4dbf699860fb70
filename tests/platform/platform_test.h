// Shared helpers of the platform tests: one temporary root for the whole
// program (the host board reads KORVID_ROOT once), waits with generous
// limits, and kernel tasks that run a test's body.
#pragma once

#include "core/l_task.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace ptest {

// The temporary KORVID_ROOT of this test program.
const std::string& root();

inline bool eventually(const std::function<bool()>& cond, int limit_ms = 15000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    while (std::chrono::steady_clock::now() < end) {
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return cond();
}

// Runs `body` as kernel task `task`; returns once it started.
void run_as_task(TASK task, std::function<void()> body);
// Starts a task with its real entry, once per program.
void start_task_once(TASK task, TASK_ENTRY_FP entry);
// Lines of a file (empty when it does not exist).
std::string read_file(const std::string& path);

} // namespace ptest
