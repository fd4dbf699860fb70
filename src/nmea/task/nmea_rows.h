// The NMEA task's rows of the main menu: the NMEA 0183 output, the heading
// compass's rows while one is heard (its offset and heading line, for a
// super user its heading rate and the calibration, whose start row gives
// way to its stop row while it runs), and the choice of the GPS receiver on
// a unit off the network.
//
// A row's place is its MENU_PRIORITY. Its default is the one the task's
// set-up writes. The rows are named by ROW, in the order of the table.
#pragma once

#include "lang/gps.h"
#include "lang/system.h"
#include "nmea/task/t_nmea.h"
#include "ui/client/menu_rows.h"

namespace nmea_rows {

inline constexpr auto kOffOn = menu_choices({{&lang::Off, FALSE}, {&lang::On, TRUE}});
inline constexpr MENU_LIMITS kHeadingOffset[] = {{U_NONE, -30.0f, 30.0f, 1.0f}};
inline constexpr MENU_LIMITS kHeadingRate[] = {{U_NONE, 1.0f, 10.0f, 1.0f}};
// Automatic, then the receivers in the order they are offered; the row
// offers automatic and those that are there.
inline constexpr auto kGpsReceivers =
    menu_choices({{&lang::Auto_GPS, ID_AUTO_SELECT},
                  {&lang::Peerweave_GPS, ID_GATEWAY_ATTACHED_GPS},
                  {&lang::External_GPS, ID_EXTERNAL_GPS},
                  {&lang::Remote_External_GPS, ID_REMOTE_EXTERNAL_GPS},
                  {&lang::Remote_Internal_GPS, ID_REMOTE_INTERNAL_GPS}});

enum class ROW : U8 {
    NMEA_OUTPUT,
    HEADING_OFFSET,
    HEADING_LINE,
    HDG_FREQUENCY,
    COMPASS_CALIBRATION_START,
    COMPASS_CALIBRATION_STOP,
    GPS_RECEIVER_OVERRIDE,
};

inline constexpr MENU_ROW_ENTRY<ROW> kRows[] = {
    {ROW::NMEA_OUTPUT, menu_selector(&lang::NMEA_0183_Output, &lang::Setup, MENU_NMEA_OUTPUT,
                                     FCID("SNOE"), kOffOn, M_ADVANCED)
                           .starting(MENU_ROW_DEFAULT::BOOL, FALSE)},
    {ROW::HEADING_OFFSET, menu_slider(&lang::Heading_Offset, &lang::Nav, MENU_HEADING_OFFSET,
                                      FCID("SCHO"), kHeadingOffset, nullptr, nullptr, M_ADVANCED)
                              .starting(MENU_ROW_DEFAULT::U32, 0)},
    {ROW::HEADING_LINE, menu_selector(&lang::Heading_Line, &lang::Nav, MENU_HEADING_LINE,
                                      FCID("SNHL"), kOffOn, M_ADVANCED)
                            .starting(MENU_ROW_DEFAULT::BOOL, FALSE)},
    {ROW::HDG_FREQUENCY, menu_slider(&lang::HDG_Frequency, &lang::Setup, NO_PRIORITY, FCID("CHDR"),
                                     kHeadingRate, nullptr, nullptr, M_BASIC)
                             .starting(MENU_ROW_DEFAULT::U32, 5)},
    {ROW::COMPASS_CALIBRATION_START,
     menu_action(&lang::Compass_Calibration_Start, &lang::Accessories_tab, MENU_COMPASS_CALIBRATION,
                 FALSE, M_ADVANCED)},
    {ROW::COMPASS_CALIBRATION_STOP,
     menu_action(&lang::Compass_Calibration_Stop, &lang::Accessories_tab, MENU_COMPASS_CALIBRATION,
                 FALSE, M_ADVANCED)},
    {ROW::GPS_RECEIVER_OVERRIDE,
     menu_selector(&lang::GPS_Receiver_Override, &lang::Nav, MENU_GPS_RECEIVER_OVERRIDE,
                   FCID("SGPP"), kGpsReceivers, M_ADVANCED)
         .starting(MENU_ROW_DEFAULT::U32, ID_AUTO_SELECT)},
};

static_assert(menu_rows_in_order(kRows), "the table lists its rows in the order ROW names them");

constexpr const MENU_ROW& row(ROW name) {
    return menu_row_named(kRows, name);
}

// The row's default as the set-up writes it.
constexpr U32 starts(ROW name) {
    return static_cast<U32>(row(name).starts);
}

} // namespace nmea_rows
