// The accessories' rows of the main menu: the sub-menus of the Accessories
// tab that a barometer, a downrigger link and a wireless remote open while
// they are there, and the downriggers' zone alarm.
//
// A row's place is its MENU_PRIORITY. The rows are named by ROW, in the
// order of the table.
#pragma once

#include "lang/accessory.h"
#include "lang/system.h"
#include "lang/unitlink.h"
#include "ui/client/menu_rows.h"

namespace accessory_rows {

inline constexpr MENU_LIMITS kZoneAlarm[] = {
    {U_FEET, 0, 100, 1}, {U_METRES, 0, 35, 0.5f}, {U_NONE, 0, 100, 1}};

enum class ROW : U8 {
    BAROMETER,
    DOWNRIGGER,
    WIRELESS_REMOTE,
    DOWNRIGGER_ZONE_ALARM,
};

inline constexpr MENU_ROW_ENTRY<ROW> kRows[] = {
    {ROW::BAROMETER,
     menu_sub_menu(&lang::Barovane, &lang::Accessories_tab, MENU_BAROMETER, M_BASIC)},
    {ROW::DOWNRIGGER,
     menu_sub_menu(&lang::DurmelLink, &lang::Accessories_tab, MENU_DOWNRIGGER, M_BASIC)},
    {ROW::WIRELESS_REMOTE,
     menu_sub_menu(&lang::Wireless_Remote, &lang::Accessories_tab, MENU_BTREMOTE, M_BASIC)},
    {ROW::DOWNRIGGER_ZONE_ALARM,
     menu_slider(&lang::Downrigger_Zone_Alarm, &lang::Alarms, MENU_DOWNRIGGER_ZONE_ALARM,
                 FCID("SDDA"), kZoneAlarm, &lang::Off, nullptr, M_BASIC)},
};

static_assert(menu_rows_in_order(kRows), "the table lists its rows in the order ROW names them");

constexpr const MENU_ROW& row(ROW name) {
    return menu_row_named(kRows, name);
}

} // namespace accessory_rows
