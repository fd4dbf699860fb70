// The system's own rows of the Setup tab: the language (on a model that
// offers one, all languages or the three of its market), whether the sonar
// runs, and the demonstration, declared once the unit runs. The quick set-up
// after a factory reset offers the language row as it is.
//
// A row's place is its MENU_PRIORITY. The rows are named by ROW, in the
// order of the table.
#pragma once

#include "lang/nav.h"
#include "lang/sonar.h"
#include "lang/startup.h"
#include "lang/system.h"
#include "lang/views.h"
#include "ui/client/menu_rows.h"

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

enum class ROW : U8 {
    LANGUAGE,       // a model for abroad
    LANGUAGE_THREE, // the model of the three languages' market
    SONAR_ENABLED,
    DEMONSTRATION,
};

struct SYSTEM_ROW {
    ROW name;
    MENU_ROW row;
};

inline constexpr SYSTEM_ROW kRows[] = {
    {ROW::LANGUAGE, menu_selector(&lang::Language, &lang::Setup, MENU_SET_LANGUAGE, FCID("SLNG"),
                                  kAllLanguages, M_BASIC)},
    {ROW::LANGUAGE_THREE, menu_selector(&lang::Language, &lang::Setup, MENU_SET_LANGUAGE,
                                        FCID("SLNG"), kThreeLanguages, M_BASIC)},
    {ROW::SONAR_ENABLED,
     menu_selector(&lang::Sonar, &lang::Setup, MENU_SONAR_ENABLED, FCID("SSEN"), kOffOn, M_BASIC)},
    {ROW::DEMONSTRATION, menu_selector(&lang::Demonstration, &lang::Setup, MENU_DEMO_ENABLED,
                                       FCID("SDEN"), kOffVisible, M_BASIC)},
};

static_assert(menu_rows_in_order(kRows), "the table lists its rows in the order ROW names them");

constexpr const MENU_ROW& row(ROW name) {
    return menu_row_named(kRows, name);
}

} // namespace system_rows
