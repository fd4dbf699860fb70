// Screens of a running unit for golden comparisons: a part of a screenshot,
// and a screenshot that holds still.
#pragma once

#include "support/unit.h"
#include "support/wait.h"

#include <vector>

namespace support {

// The pixels of a part of an 800-wide screen, top row first.
inline std::vector<U16> crop(const std::vector<U16>& px, int x, int y, int w, int h) {
    std::vector<U16> out;
    for (int r = y; r < y + h; ++r)
        out.insert(out.end(), px.begin() + r * 800 + x, px.begin() + r * 800 + x + w);
    return out;
}

// Waits until two screenshots in a row agree and gives that picture; each
// turn first runs `between` (a feed that keeps the unit's inputs fresh).
template <typename F> bool steady_screen(Unit& u, std::vector<U16>& px, F between) {
    std::vector<U16> before;
    return eventually(
        [&] {
            between();
            return u.screenshot(px) && px == before ? true : (before = px, false);
        },
        30000, 400);
}

} // namespace support
