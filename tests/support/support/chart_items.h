// The Chart tab's rows as the table their owners declare them from gives
// them (chart/views/chart_rows.h): by English title, in the order of the
// tab, for what the unit has. The menu tests compare the tab with it.
#pragma once

#include "chart/views/chart_rows.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace support {

// What decides the rows of the Chart tab.
struct ChartTab {
    bool firstFix = true;      // the first fix's rows
    bool chartTask = true;     // the chart task's own rows (the choice of card)
    bool lakeCard = false;     // a lake chart card; else a vector card, or none
    bool lakeList = false;     // the lake card's list has lakes
    bool liveChart = false;    // live-chart layer folders on a card
    bool mapOffset = false;    // a map offset is set
    bool customDetail = false; // the chart detail level is "Custom"
};

inline bool shown(chart_rows::SHOWN when, const ChartTab& t) {
    using chart_rows::SHOWN;
    switch (when) {
    case SHOWN::FIRST_FIX:
        return t.firstFix;
    case SHOWN::VECTOR_CARD:
    case SHOWN::CHART_DETAIL:
        return !t.lakeCard;
    case SHOWN::EVERY_CARD:
        return true;
    case SHOWN::LAKE_CARD:
        return t.lakeCard;
    case SHOWN::LAKE_LIST:
        return t.lakeCard && t.lakeList;
    case SHOWN::LIVE_CHART:
        return t.liveChart;
    case SHOWN::NO_MAP_OFFSET:
        return !t.lakeCard && !t.mapOffset;
    case SHOWN::MAP_OFFSET:
        return !t.lakeCard && t.mapOffset;
    case SHOWN::WITH_TAB:
        return t.chartTask;
    case SHOWN::CUSTOM_DETAIL:
        return t.chartTask && t.customDetail && !t.lakeCard;
    }
    return false;
}

// The titles in the order of the tab: by place, rows of one place in the
// order of their table.
inline std::vector<std::string> chart_tab_rows(const ChartTab& t) {
    std::vector<std::pair<MENU_PRIORITY, std::string>> rows;
    for (const chart_rows::CHART_ROW& r : chart_rows::kRows)
        if (r.row.tab == &lang::Chart && shown(r.shown, t))
            rows.emplace_back(r.row.place, (*r.row.text)[LANGUAGE_ENGLISH]);
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return menu_place_before(a.first, b.first);
    });
    std::vector<std::string> out;
    for (const auto& r : rows)
        out.push_back(r.second);
    return out;
}

inline std::set<std::string> chart_tab_titles(const ChartTab& t) {
    const std::vector<std::string> rows = chart_tab_rows(t);
    return {rows.begin(), rows.end()};
}

} // namespace support
