// The radar's rows of the main menu, in the Accessories tab: the sub-menu
// that opens the radar's settings while a radar is there, and the stop of
// its transmission while it transmits.
//
// A row's place is its MENU_PRIORITY. The rows are named by ROW, in the
// order of the table.
#pragma once

#include "lang/radar.h"
#include "lang/system.h"
#include "ui/client/menu_rows.h"

namespace radar_rows {

enum class ROW : U8 {
    RADAR,
    STOP_TRANSMISSION,
};

inline constexpr MENU_ROW_ENTRY<ROW> kRows[] = {
    {ROW::RADAR, menu_sub_menu(&lang::Radar_Menu, &lang::Accessories_tab, MENU_RADAR, M_BASIC)},
    {ROW::STOP_TRANSMISSION, menu_action(&lang::Radar_Stop_Transmission, &lang::Accessories_tab,
                                         MENU_RADAR_STOP_TRANS, FALSE, M_BASIC)},
};

static_assert(menu_rows_in_order(kRows), "the table lists its rows in the order ROW names them");

constexpr const MENU_ROW& row(ROW name) {
    return menu_row_named(kRows, name);
}

} // namespace radar_rows
