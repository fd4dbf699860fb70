// The platform tasks' rows of the main menu: the speed task's units and trip
// log reset (once a speed arrives) and its speed calibration (once a water
// speed does), the display's video out and the battery's low battery alarm
// (once the unit runs), and the tone task's alarm tone and sound control (as
// the task starts).
//
// A row's place is its MENU_PRIORITY. The rows are named by ROW, in the
// order of the table.
#pragma once

#include "lang/system.h"
#include "lang/units.h"
#include "platform/services/dd_lcd.h"
#include "platform/services/t_tone.h"
#include "ui/client/menu_rows.h"

namespace service_rows {

// The home market's speed units are the second and third of all.
inline constexpr auto kSpeedUnits =
    menu_choices({{&lang::kph_LC, U_KPH}, {&lang::mph_LC, U_MPH}, {&lang::kts_LC, U_KNOTS}});
inline constexpr MENU_CHOICE_LIST kHomeSpeedUnits = {kSpeedUnits.texts + 1, kSpeedUnits.values + 1,
                                                     2};
inline constexpr auto kHomeDistanceUnits =
    menu_choices({{&lang::Statute_Miles, U_STAT_MILES}, {&lang::Nautical_Miles, U_NAUT_MILES_FT}});
inline constexpr auto kDistanceUnits =
    menu_choices({{&lang::Meters_Kilometers, U_KM},
                  {&lang::Meters_Nautical_Miles, U_NAUT_MILES_M},
                  {&lang::Feet_Statute_Miles, U_STAT_MILES},
                  {&lang::Feet_Nautical_Miles, U_NAUT_MILES_FT}});
// Every standard a model may offer; each offers "Off" and those of its market.
inline constexpr auto kVideoModes = menu_choices({{&lang::Off, M_VIDEO_MODE_LCD},
                                                  {&lang::Video_NTSC, M_VIDEO_MODE_NTSC},
                                                  {&lang::Video_NTSC_J, M_VIDEO_MODE_NTSC_J},
                                                  {&lang::Video_PAL, M_VIDEO_MODE_PAL},
                                                  {&lang::Video_PAL_M, M_VIDEO_MODE_PAL_M}});
inline constexpr auto kPitches = menu_choices(
    {{&lang::High, PITCH_HIGH}, {&lang::Medium, PITCH_NORMAL}, {&lang::Low, PITCH_LOW}});
inline constexpr auto kToneModes = menu_choices({{&lang::No_Sounds, TONE_MODE_SILENT},
                                                 {&lang::Alarms_Only, TONE_MODE_ALARMS_ONLY},
                                                 {&lang::All_Sounds, TONE_MODE_ALL}});

// Percent of the wheel's speed.
inline constexpr MENU_LIMITS kSpeedCalibration[] = {{U_NONE, -20.0f, 20.0f, 1.0f}};
// Volts; the minimum is "Off".
inline constexpr MENU_LIMITS kLowBattery[] = {{U_NONE, 8.0f, 13.5f, 0.5f}};

enum class ROW : U8 {
    UNITS_SPEED,         // a domestic model offers the home market's units only
    UNITS_DISTANCE_HOME, // a domestic model
    UNITS_DISTANCE,      // a model for abroad
    TRIP_LOG_RESET,
    SPEED_CALIBRATION,
    VIDEO_OUT, // the model's own standards are the choices
    ALARM_TONE,
    SOUND_CONTROL,
    LOW_BATTERY_ALARM,
};

inline constexpr MENU_ROW_ENTRY<ROW> kRows[] = {
    {ROW::UNITS_SPEED, menu_selector(&lang::Units_Speed, &lang::Setup, MENU_UNITS_SPEED,
                                     FCID("SUSP"), kSpeedUnits, M_BASIC)},
    {ROW::UNITS_DISTANCE_HOME,
     menu_selector(&lang::Units_Distance, &lang::Setup, MENU_UNITS_DISTANCE, FCID("SUDS"),
                   kHomeDistanceUnits, M_BASIC)},
    {ROW::UNITS_DISTANCE, menu_selector(&lang::Units_Distance, &lang::Setup, MENU_UNITS_DISTANCE,
                                        FCID("SUDS"), kDistanceUnits, M_BASIC)},
    {ROW::TRIP_LOG_RESET,
     menu_action(&lang::Triplog_Reset, &lang::Setup, MENU_RESET_TRIP_LOG, TRUE, M_BASIC)},
    {ROW::SPEED_CALIBRATION,
     menu_progress(&lang::Speed_Calibration, &lang::Setup, MENU_SPEED_CALIBRATION, FCID("SCAS"),
                   kSpeedCalibration, M_ADVANCED, &lang::Percent)},
    {ROW::VIDEO_OUT, menu_selector(&lang::Video_Out, &lang::Setup, MENU_VIDEO_OUT, FCID("SVOM"),
                                   kVideoModes, M_ADVANCED)
                         .starting(MENU_ROW_DEFAULT::U32, M_VIDEO_MODE_LCD)},
    {ROW::ALARM_TONE, menu_selector(&lang::Alarm_Tone, &lang::Alarms, MENU_TONE_FREQUENCY,
                                    FCID("STON"), kPitches, M_BASIC)},
    {ROW::SOUND_CONTROL, menu_selector(&lang::Sound_Control, &lang::Setup, MENU_TONE_MODE,
                                       FCID("STMD"), kToneModes, M_BASIC)},
    {ROW::LOW_BATTERY_ALARM,
     menu_slider(&lang::Low_Battery_Alarm, &lang::Alarms, MENU_LOW_BATT_ALARM, FCID("SLBV"),
                 kLowBattery, &lang::Off, &lang::V, M_BASIC)},
};

static_assert(menu_rows_in_order(kRows), "the table lists its rows in the order ROW names them");

constexpr const MENU_ROW& row(ROW name) {
    return menu_row_named(kRows, name);
}

} // namespace service_rows
