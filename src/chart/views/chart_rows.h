// The chart's own rows of the Chart tab: the choice of chart card, whose
// choices are the cards found, and the custom layers' sub-menu, there while
// the chart detail level is "Custom". Their owner declares them itself.
// A row's place is its MENU_PRIORITY; a place the catalogue does not hold is
// named here, beside the table.
#pragma once

#include "lang/chart.h"
#include "lang/wpmanager.h"
#include "ui/client/menu_rows.h"

namespace chart_rows {

enum class SHOWN : U8 {
    WITH_TAB,      // whenever the Chart tab is
    CUSTOM_DETAIL, // while the chart detail level is "Custom"
};

struct CHART_ROW {
    MENU_ROW row;
    SHOWN shown;
};

inline constexpr CHART_ROW kRows[] = {
    {menu_selector(&lang::Chart_Select, &lang::Chart, MENU_CHART_SELECT, FCID("SCSL"),
                   kChoicesAtRunTime, M_BASIC)
         .starting(MENU_ROW_DEFAULT::U32, 0),
     SHOWN::WITH_TAB},
    {menu_sub_menu(&lang::Custom_Chart_Layers, &lang::Chart, MENU_CUSTOM_DETAIL_SETUP, M_BASIC),
     SHOWN::CUSTOM_DETAIL},
};

inline const MENU_ROW& row(LANG_TEXT* text) {
    for (const CHART_ROW& r : kRows)
        if (r.row.text == text) return r.row;
    throw "no row has this title";
}

} // namespace chart_rows
