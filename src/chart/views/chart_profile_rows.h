// The main-menu rows whose items the chart profiles keep, gathered from the
// Chart tab's table and the navigation's rows (their `profile` field): what
// the chart hands the profiles, which save a change made through one of
// these rows in the current profile.
#pragma once

#include "chart/views/chart_rows.h"
#include "core/runtime/h_profile.h"
#include "nav/engine/nav_rows.h"

#include <array>
#include <cstddef>

namespace chart_rows {

inline constexpr size_t kProfileRowCount = [] {
    size_t n = 0;
    for (const CHART_ROW& r : kRows)
        n += r.profile ? 1 : 0;
    for (const nav_rows::NAV_ROW& r : nav_rows::kRows)
        n += r.profile ? 1 : 0;
    return n;
}();

inline constexpr std::array<PROFILE_MENU_ROW, kProfileRowCount> kProfileRows = [] {
    std::array<PROFILE_MENU_ROW, kProfileRowCount> out{};
    size_t n = 0;
    for (const CHART_ROW& r : kRows)
        if (r.profile) out[n++] = {r.row.place, r.row.key};
    for (const nav_rows::NAV_ROW& r : nav_rows::kRows)
        if (r.profile) out[n++] = {r.row.place, r.row.key};
    return out;
}();

} // namespace chart_rows
