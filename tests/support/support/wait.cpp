#include "support/wait.h"

#include <chrono>
#include <thread>

namespace support {

bool eventually(const std::function<bool()>& cond, int limit_ms, int poll_ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    while (std::chrono::steady_clock::now() < end) {
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(poll_ms));
    }
    return cond();
}

} // namespace support
