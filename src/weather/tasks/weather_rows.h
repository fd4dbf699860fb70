// The satellite weather's row of the main menu: the sub-menu of the
// Accessories tab that opens the weather settings while a weather receiver
// is there.
//
// A row's place is its MENU_PRIORITY. The rows are named by ROW, in the
// order of the table.
#pragma once

#include "lang/system.h"
#include "lang/weather.h"
#include "ui/client/menu_rows.h"

namespace weather_rows {

enum class ROW : U8 {
    XM_WEATHER,
};

inline constexpr MENU_ROW_ENTRY<ROW> kRows[] = {
    {ROW::XM_WEATHER,
     menu_sub_menu(&lang::XM_Weather, &lang::Accessories_tab, MENU_XMWEATHER_LINK, M_BASIC)},
};

static_assert(menu_rows_in_order(kRows), "the table lists its rows in the order ROW names them");

constexpr const MENU_ROW& row(ROW name) {
    return menu_row_named(kRows, name);
}

} // namespace weather_rows
