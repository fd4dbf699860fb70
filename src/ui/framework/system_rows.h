// The system's own rows of the main menu, declared once the unit runs: on
// the Setup tab the language (on a model that offers one, all languages or
// the three of its market), whether the sonar runs, the demonstration, the
// readouts' digits and unit of depth (a domestic model offers no metres),
// the user mode, the restoring of the factory defaults, the store demo's
// balloons (while its script runs) and the simulation and playback banners
// (in service mode); on the Accessories tab the screen snapshot. The quick
// set-up after a factory reset offers the language row as it is.
//
// A row's place is its MENU_PRIORITY. The rows are named by ROW, in the
// order of the table.
#pragma once

#include "lang/menus.h"
#include "lang/nav.h"
#include "lang/readouts.h"
#include "lang/review.h"
#include "lang/sonar.h"
#include "lang/startup.h"
#include "lang/system.h"
#include "lang/views.h"
#include "ui/client/menu_rows.h"
#include "ui/framework/t_info.h"

#include <cstddef>

namespace system_rows {

inline constexpr auto kAllLanguages = menu_choices({
    {&lang::Language_English, 0},     {&lang::Language_Danish, 1},
    {&lang::Language_Dutch, 2},       {&lang::Language_Finnish, 3},
    {&lang::Language_French, 4},      {&lang::Language_German, 5},
    {&lang::Language_Greek, 6},       {&lang::Language_Hungarian, 7},
    {&lang::Language_Italian, 8},     {&lang::Language_Norwegian, 9},
    {&lang::Language_Polish, 10},     {&lang::Language_Portuguese, 11},
    {&lang::Language_Spanish, 12},    {&lang::Language_Swedish, 13},
    {&lang::Language_Czech, 14},      {&lang::Language_Croatian, 15},
    {&lang::Language_Russian, 16},    {&lang::Language_Bulgarian, 17},
    {&lang::Language_Estonian, 18},   {&lang::Language_Latvian, 19},
    {&lang::Language_Lithuanian, 20}, {&lang::Language_Turkish, 21},
});
inline constexpr auto kThreeLanguages = menu_choices(
    {{&lang::Language_English, 0}, {&lang::Language_Croatian, 15}, {&lang::Language_Russian, 16}});
inline constexpr auto kOffOn = menu_choices({{&lang::Off, 0}, {&lang::On, 1}});
inline constexpr auto kOffVisible = menu_choices({{&lang::Off, 0}, {&lang::Visible, 1}});
inline constexpr auto kHiddenVisible = menu_choices({{&lang::Hidden, 0}, {&lang::Visible, 1}});
inline constexpr auto kDigitsFormats = menu_choices({{&lang::Small_tenths, SMALL_TENTHS},
                                                     {&lang::Large_tenths, LARGE_TENTHS},
                                                     {&lang::No_tenths, NO_TENTHS}});
inline constexpr auto kDepthUnits =
    menu_choices({{&lang::Meters, U_METRES}, {&lang::Feet, U_FEET}, {&lang::Fathoms, U_FATHOMS}});
// A domestic model's units of depth: those after metres.
inline constexpr MENU_CHOICE_LIST kDomesticDepthUnits = {kDepthUnits.texts + 1,
                                                         kDepthUnits.values + 1, 2};
inline constexpr auto kUserModes =
    menu_choices({{&lang::Normal, M_BASIC}, {&lang::Advanced, M_ADVANCED}});
// The screen snapshot's setting: off, or on (the mark key takes a picture).
inline constexpr U32 kCaptureOff = 0, kCaptureOn = 2;
inline constexpr auto kCapture = menu_choices({{&lang::Off, kCaptureOff}, {&lang::On, kCaptureOn}});

enum class ROW : U8 {
    LANGUAGE,       // a model for abroad
    LANGUAGE_THREE, // the model of the three languages' market
    SONAR_ENABLED,
    DEMONSTRATION,
    DIGITS_FORMAT,
    UNITS_DEPTH, // all three; a domestic model offers kDomesticDepthUnits
    USER_MODE,
    RESTORE_DEFAULTS,
    DEMO_BALLOONS,
    SIMULATION_MESSAGES,
    SCREEN_SNAPSHOT,
    SELECT_READOUTS, // the info task's readout slots, or an instrument view's
};

inline constexpr MENU_ROW_ENTRY<ROW> kRows[] = {
    {ROW::LANGUAGE, menu_selector(&lang::Language, &lang::Setup, MENU_SET_LANGUAGE, FCID("SLNG"),
                                  kAllLanguages, M_BASIC)},
    {ROW::LANGUAGE_THREE, menu_selector(&lang::Language, &lang::Setup, MENU_SET_LANGUAGE,
                                        FCID("SLNG"), kThreeLanguages, M_BASIC)},
    {ROW::SONAR_ENABLED,
     menu_selector(&lang::Sonar, &lang::Setup, MENU_SONAR_ENABLED, FCID("SSEN"), kOffOn, M_BASIC)},
    {ROW::DEMONSTRATION, menu_selector(&lang::Demonstration, &lang::Setup, MENU_DEMO_ENABLED,
                                       FCID("SDEN"), kOffVisible, M_BASIC)},
    {ROW::DIGITS_FORMAT, menu_selector(&lang::Digits_Format, &lang::Setup, MENU_DIGITS_FORMAT,
                                       FCID("SFMT"), kDigitsFormats, M_ADVANCED)
                             .starting(MENU_ROW_DEFAULT::U32, SMALL_TENTHS)},
    {ROW::UNITS_DEPTH, menu_selector(&lang::Units_Depth, &lang::Setup, MENU_UNITS_DEPTH,
                                     FCID("YUDP"), kDepthUnits, M_BASIC)},
    {ROW::USER_MODE, menu_selector(&lang::User_Mode, &lang::Setup, MENU_USER_MODE, FCID("CUSR"),
                                   kUserModes, M_BASIC)},
    {ROW::RESTORE_DEFAULTS, menu_action(&lang::Restore_Defaults, &lang::Setup,
                                        MENU_RESTORE_FACTORY_DEFAULTS, TRUE, M_BASIC)},
    {ROW::DEMO_BALLOONS, menu_selector(&lang::Demo_Balloons, &lang::Setup, MENU_PRIORITY_0,
                                       FCID("SDBV"), kHiddenVisible, M_ADVANCED)
                             .starting(MENU_ROW_DEFAULT::U32, TRUE)},
    {ROW::SIMULATION_MESSAGES, menu_selector(&lang::Simulation_Playback_Messages, &lang::Setup,
                                             MENU_SIM_MSG_MODE, FCID("SMSG"), kOffOn, M_BASIC)},
    {ROW::SCREEN_SNAPSHOT, menu_selector(&lang::Screen_Snapshot, &lang::Accessories_tab,
                                         MENU_SCREEN_CAPTURE, FCID("SCSC"), kCapture, M_BASIC)},
    {ROW::SELECT_READOUTS,
     menu_sub_menu(&lang::Select_Readouts, &lang::Setup, MENU_DIGITAL_READOUTS, M_ADVANCED)},
};

static_assert(menu_rows_in_order(kRows), "the table lists its rows in the order ROW names them");

constexpr const MENU_ROW& row(ROW name) {
    return menu_row_named(kRows, name);
}

} // namespace system_rows
