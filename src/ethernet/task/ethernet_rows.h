// The Ethernet task's rows of the main menu: the Network tab's, there while
// the network is enabled: the unit's name, the choice of network sources and
// whether the unit shares its waypoints.
//
// A row's place is its MENU_PRIORITY. The rows are named by ROW, in the
// order of the table.
#pragma once

#include "lang/network.h"
#include "lang/system.h"
#include "ui/client/menu_rows.h"

namespace ethernet_rows {

inline constexpr auto kOffOn = menu_choices({{&lang::Off, 0}, {&lang::On, 1}});

enum class ROW : U8 {
    UNIT_NAME,
    NETWORK_SOURCE_SETUP,
    SHARE_WAYPOINTS,
};

inline constexpr MENU_ROW_ENTRY<ROW> kRows[] = {
    {ROW::UNIT_NAME,
     menu_action(&lang::Unit_Name, &lang::Network_tab, MENU_UNIT_NAME, FALSE, M_BASIC)},
    {ROW::NETWORK_SOURCE_SETUP, menu_action(&lang::Network_Source_Setup, &lang::Network_tab,
                                            MENU_NETWORK_SOURCE_SETUP, FALSE, M_BASIC)},
    {ROW::SHARE_WAYPOINTS,
     menu_selector(&lang::Share_Waypoints, &lang::Network_tab, MENU_SHARE_NAVIGATION_DATA,
                   FCID("SEND"), kOffOn, M_BASIC)},
};

static_assert(menu_rows_in_order(kRows), "the table lists its rows in the order ROW names them");

constexpr const MENU_ROW& row(ROW name) {
    return menu_row_named(kRows, name);
}

} // namespace ethernet_rows
