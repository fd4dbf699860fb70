// Waiting for a condition with a generous limit: tests never assert on how
// long something took, only that it happened before a limit no healthy
// machine reaches.
#pragma once

#include <functional>

namespace support {

// The limit every test waits with unless it has a reason for another.
constexpr int kWaitLimitMs = 30000;

// How much longer than its limit a wait may take: the load of the machine
// per core this process may run on (at least 1, at most 8), or
// KORVID_WAIT_SCALE. A limit tells a stuck program from a healthy one; on a
// machine five times over-committed a healthy one is five times slower.
double wait_scale();

constexpr int kLongestStretchedMs = 600000;

// Polls `cond` until it is true (true) or `limit_ms` times wait_scale()
// passed (the last answer of `cond`): every `poll_ms` at first, then less
// often, down to every 100 ms (or `poll_ms` when that is longer). The load
// stretches a wait to at most kLongestStretchedMs (a longer limit is kept
// as it is): a test program is stopped after 15 minutes, and a wait that
// fails must say so, and what it saw, before that.
bool eventually(const std::function<bool()>& cond, int limit_ms = kWaitLimitMs, int poll_ms = 5);

// Polls `cond` every `poll_ms` for `window_ms`: false as soon as it is
// false, true when it held at every look. The window is not stretched by
// the load: it stands for periods of the unit's own timers (a question that
// must not come back within two of them), which a busy machine does not
// lengthen.
bool holds_for(const std::function<bool()>& cond, int window_ms, int poll_ms = 100);

} // namespace support
