// The navigation's rows of the main menu other than the Chart tab's (those
// are in the chart's table, chart/views/chart_rows.h, which the navigation
// declares from too): the time, position, alarm and navigation settings
// that the first fix brings, and the Premier tab of a card with photos.
//
// Each row says when it is shown and whether its item is kept in the chart
// profiles (a change through the menu is saved in the current profile);
// the navigation's set-up writes the defaults of those that have one.
#pragma once

#include "lang/accessory.h"
#include "lang/chart.h"
#include "lang/gps.h"
#include "lang/nav.h"
#include "lang/system.h"
#include "lang/units.h"
#include "lang/wpmanager.h"
#include "ui/client/menu_rows.h"

#include <cstddef>

namespace nav_rows {

enum class SHOWN : U8 {
    FIRST_FIX,        // from the first fix on
    TIME_ZONE,        // from the first fix on; a domestic model offers its own zones only
    FIRST_FIX_ABROAD, // from the first fix on, on a model for abroad
};

struct NAV_ROW {
    MENU_ROW row;
    SHOWN shown;
    BOOLEAN profile; // its item is kept in the chart profiles
};

inline constexpr auto kOffOn = menu_choices({{&lang::Off, 0}, {&lang::On, 1}});
inline constexpr auto kHiddenVisible = menu_choices({{&lang::Hidden, 0}, {&lang::Visible, 1}});
inline constexpr auto kDateFormats =
    menu_choices({{&lang::Fmt_mmddyy, 0}, {&lang::Fmt_ddmmyy, 1}, {&lang::Fmt_yymmdd, 2}});
inline constexpr auto kTimeFormats = menu_choices({{&lang::Hour_12, 3}, {&lang::Hour_24, 4}});
inline constexpr auto kPositionFormats =
    menu_choices({{&lang::Pos_Degrees, 5}, {&lang::Pos_Minutes, 6}, {&lang::Pos_Seconds, 7}});
inline constexpr auto kProjection = menu_choices({{&lang::Hidden, 0},
                                                  {&lang::Proj_Standard, 1},
                                                  {&lang::Proj_Single_Vector, 2},
                                                  {&lang::Proj_COG_SOG, 3}});
inline constexpr auto kOrientation =
    menu_choices({{&lang::North_Up, 0}, {&lang::Head_Up, 1}, {&lang::Course_Up, 2}});
inline constexpr auto kNorthReference =
    menu_choices({{&lang::True_North, 30}, {&lang::Magnetic_North, 31}});
inline constexpr auto kTrackInterval = menu_choices({{&lang::Sec_1, 1},
                                                     {&lang::Sec_5, 5},
                                                     {&lang::Sec_10, 10},
                                                     {&lang::Sec_15, 15},
                                                     {&lang::Sec_30, 30},
                                                     {&lang::Sec_60, 60}});
// The home market's seven zones are the second to the eighth of all.
inline constexpr auto kTimeZones = menu_choices({
    {&lang::TZ_UTCM11, -660},       {&lang::TZ_HST_UTCM10, -600}, {&lang::TZ_AKST_UTCM9, -540},
    {&lang::TZ_PST_UTCM8, -480},    {&lang::TZ_MST_UTCM7, -420},  {&lang::TZ_CST_UTCM6, -360},
    {&lang::TZ_EST_UTCM5, -300},    {&lang::TZ_AST_UTCM4, -240},  {&lang::TZ_NST_UTCM3_30, -210},
    {&lang::TZ_UTCM3, -180},        {&lang::TZ_UTCM2, -120},      {&lang::TZ_UTCM1, -60},
    {&lang::TZ_GMT_UTC, 0},         {&lang::TZ_CET_UTCP1, 60},    {&lang::TZ_EET_UTCP2, 120},
    {&lang::TZ_MSK_UTCP3, 180},     {&lang::TZ_UTCP3_30, 210},    {&lang::TZ_UTCP4, 240},
    {&lang::TZ_UTCP4_30, 270},      {&lang::TZ_UTCP5, 300},       {&lang::TZ_UTCP5_30, 330},
    {&lang::TZ_UTCP5_45, 345},      {&lang::TZ_UTCP6, 360},       {&lang::TZ_UTCP6_30, 390},
    {&lang::TZ_UTCP7, 420},         {&lang::TZ_AWST_UTCP8, 480},  {&lang::TZ_UTCP9, 540},
    {&lang::TZ_ACST_UTCP9_30, 570}, {&lang::TZ_AEST_UTCP10, 600}, {&lang::TZ_UTCP11, 660},
    {&lang::TZ_NFT_UTCP11_30, 690}, {&lang::TZ_NZST_UTCP12, 720}, {&lang::TZ_CHAST_UTCP12_45, 765},
    {&lang::TZ_UTCP13, 780},        {&lang::TZ_UTCP14, 840},
});
inline constexpr MENU_CHOICE_LIST kHomeTimeZones = {kTimeZones.texts + 1, kTimeZones.values + 1, 7};
inline constexpr auto kDatums = menu_choices({
    {&lang::Datum_Australian_Geod_1966, 7},
    {&lang::Datum_Australian_Geod_1984, 8},
    {&lang::Datum_Bermuda_1957, 10},
    {&lang::Datum_Cape_Canaveral_Mean, 11},
    {&lang::Datum_Chatham_1971, 1},
    {&lang::Datum_European_1950_Mean, 2},
    {&lang::Datum_European_1979_Mean, 3},
    {&lang::Datum_Geodetic_Datum_1949, 12},
    {&lang::Datum_Ireland_1965, 4},
    {&lang::Datum_L_C_5_Astro_1961, 13},
    {&lang::Datum_N_American_1927_Alaska, 14},
    {&lang::Datum_N_American_1927_Bahamas, 15},
    {&lang::Datum_N_American_1927_Canada, 16},
    {&lang::Datum_N_American_1927_Canal, 17},
    {&lang::Datum_N_American_1927_Carrib, 18},
    {&lang::Datum_N_American_1927_Central, 19},
    {&lang::Datum_N_American_1927_Cuba, 20},
    {&lang::Datum_N_American_1927_Grnland, 21},
    {&lang::Datum_N_American_1927_Mean, 22},
    {&lang::Datum_N_American_1927_Mexico, 23},
    {&lang::Datum_N_American_1927_San_Salv, 24},
    {&lang::Datum_N_American_1983, 25},
    {&lang::Datum_Old_Hawaiian_Mean, 26},
    {&lang::Datum_Ord_Surv_Gr_Brit_36, 5},
    {&lang::Datum_Puerto_Rico, 27},
    {&lang::Datum_Rome_1940, 6},
    {&lang::Datum_S_American_1969_Mean, 28},
    {&lang::Datum_Swiss_CH_1903, 9},
    {&lang::Datum_Tokyo_Mean, 29},
    {&lang::Datum_WGS_84_Default, 0},
});

inline constexpr MENU_LIMITS kAlarmDistance[] = {
    {U_METRES, 0, 1000, 10}, {U_FEET, 0, 3000, 25}, {U_NONE, 0, 1000, 10}};
inline constexpr MENU_LIMITS kRotation[] = {{U_NONE, 0, 89, 1}};
inline constexpr MENU_LIMITS kCastingRings[] = {
    {U_METRES, 0, 50, 1}, {U_FEET, 0, 150, 1}, {U_NONE, 0, 50, 1}};
inline constexpr MENU_LIMITS kColourRange[] = {{U_METRES, 20, 1000, 20},
                                               {U_FEET, 50, 3000, 50},
                                               {U_FATHOMS, 10, 500, 10},
                                               {U_NONE, 10, 500, 10}};
inline constexpr MENU_LIMITS kMinDistance[] = {
    {U_METRES, 1, 100, 1}, {U_FEET, 1, 300, 1}, {U_NONE, 1, 100, 1}};

constexpr BOOLEAN kProfile = TRUE, kNoProfile = FALSE;

inline constexpr NAV_ROW kRows[] = {
    {menu_selector(&lang::Daylight_Saving_Time, &lang::Setup, MENU_DST, FCID("SDST"), kOffOn,
                   M_ADVANCED),
     SHOWN::FIRST_FIX, kNoProfile},
    {menu_selector(&lang::Position_Format, &lang::Setup, MENU_POSITION_FORMAT, FCID("SIPF"),
                   kPositionFormats, M_ADVANCED),
     SHOWN::FIRST_FIX, kNoProfile},
    {menu_selector(&lang::Map_Datum, &lang::Nav, MENU_MAP_DATUM, FCID("SDTM"), kDatums, M_ADVANCED),
     SHOWN::FIRST_FIX, kProfile},
    {menu_selector(&lang::Course_Projection_Line, &lang::Nav, MENU_COURSE_PROJECTION_LINE,
                   FCID("SCCP"), kProjection, M_BASIC),
     SHOWN::FIRST_FIX, kProfile},
    {menu_selector(&lang::View_Outline_3D, &lang::Nav, MENU_3D_VIEW_OUTLINE, FCID("SPVO"),
                   kHiddenVisible, M_BASIC),
     SHOWN::FIRST_FIX, kNoProfile},
    {menu_selector(&lang::Continuous_Navigation_Mode, &lang::Nav, MENU_CONT_NAV_MODE, FCID("SNCM"),
                   kOffOn, M_BASIC),
     SHOWN::FIRST_FIX, kProfile},
    {menu_selector(&lang::North_Up_Indicator, &lang::Nav, MENU_NORTH_UP_INDICATOR, FCID("SNUP"),
                   kOffOn, M_BASIC),
     SHOWN::FIRST_FIX, kProfile},
    {menu_selector(&lang::Chart_Orientation, &lang::Nav, MENU_CHART_ORIENTATION, FCID("SCOR"),
                   kOrientation, M_BASIC),
     SHOWN::FIRST_FIX, kProfile},
    {menu_selector(&lang::North_Reference, &lang::Nav, MENU_NORTH_REFERENCE, FCID("SUHD"),
                   kNorthReference, M_BASIC),
     SHOWN::FIRST_FIX, kProfile},
    {menu_selector(&lang::Trackpoint_Interval, &lang::Nav, MENU_TRACKPOINT_INTERVAL, FCID("SNTI"),
                   kTrackInterval, M_BASIC),
     SHOWN::FIRST_FIX, kNoProfile},
    {menu_selector(&lang::Waypoint_Proximity_Flags, &lang::Nav, MENU_WAYPOINT_PROXIMITY,
                   FCID("SNWP"), kHiddenVisible, M_ADVANCED),
     SHOWN::FIRST_FIX, kNoProfile},
    {menu_selector(&lang::Waypoint_Decluttering, &lang::Nav, MENU_WAYPOINT_DECLUTTERING,
                   FCID("SNWD"), kOffOn, M_ADVANCED),
     SHOWN::FIRST_FIX, kProfile},
    {menu_slider(&lang::Off_Course_Alarm_Menu, &lang::Alarms, MENU_OFF_COURSE_ALARM, FCID("SNAO"),
                 kAlarmDistance, &lang::Off, nullptr, M_BASIC),
     SHOWN::FIRST_FIX, kNoProfile},
    {menu_slider(&lang::Arrival_Alarm_Menu, &lang::Alarms, MENU_ARRIVAL_ALARM, FCID("SNAA"),
                 kAlarmDistance, &lang::Off, nullptr, M_BASIC),
     SHOWN::FIRST_FIX, kNoProfile},
    {menu_slider(&lang::Drift_Alarm_Menu, &lang::Alarms, MENU_DRIFT_ALARM, FCID("CNDA"),
                 kAlarmDistance, &lang::Off, nullptr, M_BASIC),
     SHOWN::FIRST_FIX, kNoProfile},
    {menu_slider(&lang::Trolling_Grid_Rotation, &lang::Nav, MENU_GRID_ROTATION, FCID("SNGA"),
                 kRotation, nullptr, &lang::Degrees, M_BASIC),
     SHOWN::FIRST_FIX, kProfile},
    {menu_slider(&lang::Casting_Rings, &lang::Nav, MENU_CASTING_RINGS, FCID("SNCR"), kCastingRings,
                 &lang::Off, nullptr, M_BASIC),
     SHOWN::FIRST_FIX, kNoProfile},
    {menu_slider(&lang::Track_Color_Range, &lang::Nav, MENU_TRACK_COLOR_BY_DEPTH_RANGE,
                 FCID("SNTN"), kColourRange, nullptr, nullptr, M_BASIC),
     SHOWN::FIRST_FIX, kNoProfile},
    {menu_slider(&lang::Track_Min_Distance, &lang::Nav, MENU_TRACK_MIN_DISTANCE, FCID("SNTD"),
                 kMinDistance, nullptr, nullptr, M_ADVANCED),
     SHOWN::FIRST_FIX, kNoProfile},
    {menu_selector(&lang::Local_Time_Zone, &lang::Setup, MENU_TIME_ZONE, FCID("SLTZ"), kTimeZones,
                   M_ADVANCED),
     SHOWN::TIME_ZONE, kNoProfile},
    {menu_selector(&lang::Date_Format, &lang::Setup, MENU_DATE_FORMAT, FCID("SIDF"), kDateFormats,
                   M_ADVANCED),
     SHOWN::FIRST_FIX_ABROAD, kNoProfile},
    {menu_selector(&lang::Time_Format, &lang::Setup, MENU_TIME_FORMAT, FCID("SITF"), kTimeFormats,
                   M_ADVANCED),
     SHOWN::FIRST_FIX_ABROAD, kNoProfile},
};

// The Premier tab, there while the card has photos, in the order of the tab.
inline constexpr auto kAerialOverlay =
    menu_choices({{&lang::Hidden, 0}, {&lang::Land, 1}, {&lang::Land_Water, 2}});
inline constexpr auto kPremierRows = menu_rows_placed<MENU_ROW>({
    menu_selector(&lang::Chart_Aerial_Overlay, &lang::Premier, MENU_PREMIER_2D_AERIAL_OVERLAY,
                  FCID("SPCO"), kAerialOverlay, M_BASIC),
    menu_selector(&lang::Premier_3D, &lang::Premier, MENU_PREMIER_3D_ENABLED, FCID("SP3E"),
                  kHiddenVisible, M_BASIC),
    menu_selector(&lang::Aerial_Overlay_3D, &lang::Premier, MENU_PREMIER_3D_AERIAL_OVERLAY,
                  FCID("SP3O"), kHiddenVisible, M_BASIC),
});

// The row of `key` (a look-up at compile time of a key no row edits does not
// build), or of the title `text` (an action row has no key).
constexpr const MENU_ROW& row(FOURCHARID key) {
    for (const NAV_ROW& r : kRows)
        if (r.row.key == key) return r.row;
    throw "no row edits this key";
}
inline const MENU_ROW& row(LANG_TEXT* text) {
    for (const NAV_ROW& r : kRows)
        if (r.row.text == text) return r.row;
    throw "no row has this title";
}

} // namespace nav_rows
