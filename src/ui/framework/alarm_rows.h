// The alarm task's rows of the Alarms tab: the NMEA 2000 instrument alarms'
// three entries, each opening the sub-menu of its own name (there while
// NMEA 2000 data is present, in the simulator and in the store
// demonstration), and the alarm timer's, whose start row reads "Stop Timer"
// while the timer runs.
//
// A row's place is its MENU_PRIORITY. The rows are named by ROW, in the
// order of the table.
#pragma once

#include "lang/readouts.h"
#include "lang/system.h"
#include "ui/client/menu_rows.h"

#include <cstddef>

namespace alarm_rows {

enum class ROW : U8 {
    ENGINE_GROUP,
    ENVIRONMENT_GROUP,
    DEPTH_GROUP,
    TIMER_SETUP,
    START_TIMER,
    STOP_TIMER,
};

inline constexpr MENU_ROW_ENTRY<ROW> kRows[] = {
    {ROW::ENGINE_GROUP,
     menu_sub_menu(&lang::NMEA2K_Engine, &lang::Alarms, MENU_ENGINE_GROUP, M_BASIC)},
    {ROW::ENVIRONMENT_GROUP,
     menu_sub_menu(&lang::NMEA2K_Environment, &lang::Alarms, MENU_ENVIRONMENT_GROUP, M_BASIC)},
    {ROW::DEPTH_GROUP,
     menu_sub_menu(&lang::NMEA2K_Depth, &lang::Alarms, MENU_SONAR_GROUP, M_BASIC)},
    {ROW::TIMER_SETUP,
     menu_action(&lang::Timer_Setup, &lang::Alarms, MENU_ALARM_TIMER_SETUP, FALSE, M_BASIC)},
    {ROW::START_TIMER,
     menu_action(&lang::Start_Timer, &lang::Alarms, MENU_ALARM_TIMER_START, FALSE, M_BASIC)},
    {ROW::STOP_TIMER,
     menu_action(&lang::Stop_Timer, &lang::Alarms, MENU_ALARM_TIMER_START, FALSE, M_BASIC)},
};

static_assert(menu_rows_in_order(kRows), "the table lists its rows in the order ROW names them");

constexpr const MENU_ROW& row(ROW name) {
    return menu_row_named(kRows, name);
}

} // namespace alarm_rows
