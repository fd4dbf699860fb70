// The unit link's row of the main menu: the sub-menu of the Accessories tab
// that leads to the unit-link items once a gateway has been found.
//
// A row's place is its MENU_PRIORITY. The rows are named by ROW, in the
// order of the table.
#pragma once

#include "lang/system.h"
#include "lang/unitlink.h"
#include "ui/client/menu_rows.h"

namespace gateway_rows {

enum class ROW : U8 {
    NAV_LINK,
};

inline constexpr MENU_ROW_ENTRY<ROW> kRows[] = {
    {ROW::NAV_LINK, menu_sub_menu(&lang::NavLink, &lang::Accessories_tab, MENU_GATEWAY, M_BASIC)},
};

static_assert(menu_rows_in_order(kRows), "the table lists its rows in the order ROW names them");

constexpr const MENU_ROW& row(ROW name) {
    return menu_row_named(kRows, name);
}

} // namespace gateway_rows
