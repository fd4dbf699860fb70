#include "support/wait.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sched.h>
#include <thread>

namespace support {

double wait_scale() {
    if (const char* s = std::getenv("KORVID_WAIT_SCALE")) {
        const double v = std::strtod(s, nullptr);
        if (v >= 1) return v;
    }
    double load = 0;
    std::ifstream("/proc/loadavg") >> load;
    cpu_set_t set;
    CPU_ZERO(&set);
    const int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    return std::clamp(load / std::max(cores, 1), 1.0, 8.0);
}

bool eventually(const std::function<bool()>& cond, int limit_ms, int poll_ms) {
    using Clock = std::chrono::steady_clock;
    const long stretched =
        std::max(static_cast<long>(limit_ms),
                 std::min(static_cast<long>(limit_ms * wait_scale()), long{kLongestStretchedMs}));
    const auto end = Clock::now() + std::chrono::milliseconds(stretched);
    // Quick at first, for what is nearly there, then gentler: many conditions
    // ask the unit for a dump, and a unit asked every few milliseconds for
    // half a minute has less time for what the test waits for.
    const int slowest = std::max(poll_ms, 100);
    int poll = std::max(poll_ms, 1);
    while (Clock::now() < end) {
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(poll));
        poll = std::min(slowest, poll + poll / 2 + 1);
    }
    return cond();
}

bool holds_for(const std::function<bool()>& cond, int window_ms, int poll_ms) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(window_ms);
    while (Clock::now() < end) {
        if (!cond()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::max(poll_ms, 1)));
    }
    return cond();
}

} // namespace support
