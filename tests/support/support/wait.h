// Waiting for a condition with a generous limit: tests never assert on how
// long something took, only that it happened before a limit no healthy
// machine reaches.
#pragma once

#include <functional>

namespace support {

// The limit every test waits with unless it has a reason for another.
constexpr int kWaitLimitMs = 30000;

// Polls `cond` every `poll_ms` until it is true (true) or `limit_ms` passed
// (the last answer of `cond`).
bool eventually(const std::function<bool()>& cond, int limit_ms = kWaitLimitMs, int poll_ms = 5);

} // namespace support
