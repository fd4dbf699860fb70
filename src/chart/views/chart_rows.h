// The Chart tab of the main menu: every row it can show, in the order a
// person sees them (the table gives the places of rows the catalogue has
// none for, menu_rows_placed). A new row shown from the first fix, with a
// vector card, with any card or with a lake card is this one entry: it is
// declared, taken away, defaulted, heard and kept in the profiles with the
// others of its kind (an action row names its function in the navigation's
// kRowActions, nav/engine/t_nav_menus.cpp). Rows of the other kinds have
// code of their own that declares them by their entry.
//
// Each row says when it is shown, and so who declares it: the navigation
// the first fix's rows (with its own rows of the other tabs, nav_rows.h)
// and the chart card's set, which it declares again whenever the kind of
// card changes; the chart its own rows (the choice of card, whose choices
// are the cards found, and the custom layers' sub-menu). A row says too
// whether a change of its item redraws the chart (the chart task hears it
// and draws its images anew) and whether its item is kept in the chart
// profiles (a change through the menu is saved in the current profile).
// Defaults: the navigation's set-up writes the first fix's rows', the
// chart's set-up the others'.
#pragma once

#include "lang/accessory.h"
#include "lang/chart.h"
#include "lang/gps.h"
#include "lang/nav.h"
#include "lang/system.h"
#include "lang/units.h"
#include "lang/wpmanager.h"
#include "ui/client/menu_rows.h"

namespace chart_rows {

enum class SHOWN : U8 {
    FIRST_FIX,     // from the first fix on
    VECTOR_CARD,   // with a vector chart card, or none
    CHART_DETAIL,  // with a vector chart card, or none (T_NAV_vRegisterChartDetailMenuItem)
    EVERY_CARD,    // with any card
    LAKE_CARD,     // with a lake chart card
    LAKE_LIST,     // with a lake chart card whose lake list has entries
    LIVE_CHART,    // with live-chart layer folders on a card (the folders are the choices)
    NO_MAP_OFFSET, // with a vector chart card, or none, while no map offset is set
    MAP_OFFSET,    // with a vector chart card, or none, while a map offset is set
    WITH_TAB,      // the chart's own: whenever the Chart tab is
    CUSTOM_DETAIL, // the chart's own: while the chart detail level is "Custom"
};

// The navigation declares the first fix's rows and writes their defaults.
constexpr bool first_fix_row(SHOWN shown) {
    return shown == SHOWN::FIRST_FIX;
}
// The chart declares its own rows and writes their defaults after its
// layer items.
constexpr bool chart_own_row(SHOWN shown) {
    return shown == SHOWN::WITH_TAB || shown == SHOWN::CUSTOM_DETAIL;
}

struct CHART_ROW {
    MENU_ROW row;
    SHOWN shown;
    BOOLEAN redraws;
    BOOLEAN profile; // its item is kept in the chart profiles
};

inline constexpr auto kOffOn = menu_choices({{&lang::Off, 0}, {&lang::On, 1}});
inline constexpr auto kHiddenVisible = menu_choices({{&lang::Hidden, 0}, {&lang::Visible, 1}});
inline constexpr auto kMapBorders =
    menu_choices({{&lang::Hidden, 0}, {&lang::MMC_SD_Only, 1}, {&lang::All_Visible, 2}});
// The last, "Custom", only while custom layers can be set.
inline constexpr auto kDetail = menu_choices({{&lang::Detail_Basic, 0},
                                              {&lang::Detail_Navigation, 1},
                                              {&lang::Detail_Underwater, 2},
                                              {&lang::Detail_All, 3},
                                              {&lang::Detail_Custom, 4}});

inline constexpr MENU_LIMITS kOffsetSpeed[] = {
    {U_KPH, 8, 95, 1}, {U_MPH, 5, 60, 1}, {U_KNOTS, 5, 50, 1}, {U_NONE, 1, 10, 1}};
inline constexpr MENU_LIMITS kShadedDepth[] = {
    {U_METRES, 0, 60, 1}, {U_FEET, 0, 180, 1}, {U_FATHOMS, 0, 30, 1}, {U_NONE, 0, 10, 1}};
inline constexpr MENU_LIMITS kDepthColors[] = {{U_NONE, 0, 10, 1}};
inline constexpr MENU_LIMITS kHighlightDepth[] = {
    {U_METRES, 0, 260, 0.25f}, {U_FEET, 0, 800, 1}, {U_FATHOMS, 0, 130, 1}, {U_NONE, 0, 260, 1}};
inline constexpr MENU_LIMITS kHighlightRange[] = {
    {U_METRES, 0, 20, 0.25f}, {U_FEET, 0, 60, 1}, {U_FATHOMS, 0, 10, 1}, {U_NONE, 0, 10, 1}};
inline constexpr MENU_LIMITS kWaterLevel[] = {{U_METRES, -60, 10, 0.25f},
                                              {U_FEET, -200, 30, 1},
                                              {U_FATHOMS, -33, 5, 1},
                                              {U_NONE, -20, 10, 1}};
inline constexpr MENU_LIMITS kShallowWater[] = {
    {U_METRES, 0, 10, 0.25f}, {U_FEET, 0, 30, 1}, {U_FATHOMS, 0, 5, 1}, {U_NONE, 0, 10, 1}};
// Percent; the quick pop-up's slider has the same.
inline constexpr MENU_LIMITS kTransparency[] = {{U_NONE, 0, 100, 10}};

constexpr MENU_ROW_DEFAULT kU32 = MENU_ROW_DEFAULT::U32, kBool = MENU_ROW_DEFAULT::BOOL,
                           kDepth = MENU_ROW_DEFAULT::DEPTH, kSpeed = MENU_ROW_DEFAULT::SPEED;
constexpr BOOLEAN kRedraws = TRUE, kKeeps = FALSE;
constexpr BOOLEAN kProfile = TRUE, kNoProfile = FALSE;
// 5 mph in metres per second.
constexpr double kOffsetSpeedDefault = 2.2352045;

inline constexpr auto kRows = menu_rows_placed<CHART_ROW>({
    {menu_selector(&lang::Lat_Lon_Grid, &lang::Chart, MENU_LAT_LON_GRID, FCID("SCLG"),
                   kHiddenVisible, M_BASIC)
         .starting(kBool, FALSE),
     SHOWN::EVERY_CARD, kRedraws, kProfile},
    {menu_selector(&lang::Navaids_On_Birds_Eye_View, &lang::Chart, MENU_NAVAIDS_ON_BIRDS_EYE_VIEW,
                   FCID("SCSN"), kHiddenVisible, M_BASIC)
         .starting(kU32, 1),
     SHOWN::EVERY_CARD, kRedraws, kProfile},
    {menu_selector(&lang::Chart_Select, &lang::Chart, MENU_CHART_SELECT, FCID("SCSL"),
                   kChoicesAtRunTime, M_BASIC)
         .starting(kU32, 0),
     SHOWN::WITH_TAB, kKeeps, kNoProfile},
    {menu_action(&lang::Set_Simulation_Position, &lang::Chart, MENU_SET_SIMULATION_POSITION, TRUE,
                 M_ADVANCED),
     SHOWN::EVERY_CARD, kKeeps, kNoProfile},
    // One place, never both.
    {menu_action(&lang::Set_Map_Offset, &lang::Chart, MENU_MAP_OFFSET, TRUE, M_ADVANCED),
     SHOWN::NO_MAP_OFFSET, kKeeps, kNoProfile},
    {menu_action(&lang::Clear_Map_Offset, &lang::Chart, MENU_MAP_OFFSET, TRUE, M_ADVANCED),
     SHOWN::MAP_OFFSET, kKeeps, kNoProfile},
    {menu_slider(&lang::Shaded_Depth, &lang::Chart, MENU_SHADED_DEPTH, FCID("SCSD"), kShadedDepth,
                 &lang::Off, nullptr, M_BASIC)
         .starting(kDepth, 5, 15),
     SHOWN::VECTOR_CARD, kRedraws, kProfile},
    {menu_selector(&lang::Chart_Detail_Level, &lang::Chart, MENU_CHART_DETAIL_LEVEL, FCID("SCDL"),
                   kDetail, M_BASIC)
         .starting(kU32, 3),
     SHOWN::CHART_DETAIL, kKeeps, kProfile},
    {menu_sub_menu(&lang::Custom_Chart_Layers, &lang::Chart, MENU_CUSTOM_DETAIL_SETUP, M_BASIC),
     SHOWN::CUSTOM_DETAIL, kKeeps, kNoProfile},
    {menu_selector(&lang::Map_Borders, &lang::Chart, MENU_MAP_BORDERS, FCID("SCMB"), kMapBorders,
                   M_BASIC)
         .starting(kU32, 1),
     SHOWN::VECTOR_CARD, kRedraws, kProfile},
    {menu_selector(&lang::Spot_Soundings, &lang::Chart, MENU_SPOT_SOUNDINGS, FCID("SCSS"),
                   kHiddenVisible, M_BASIC)
         .starting(kBool, TRUE),
     SHOWN::VECTOR_CARD, kRedraws, kProfile},
    {menu_selector(&lang::Auto_Zoom, &lang::Chart, MENU_AUTO_ZOOM, FCID("SAZM"), kOffOn, M_ADVANCED)
         .starting(kBool, FALSE),
     SHOWN::FIRST_FIX, kKeeps, kProfile},
    {menu_selector(&lang::Auto_Range, &lang::Chart, MENU_AUTO_RANGE, FCID("SARS"), kOffOn,
                   M_ADVANCED)
         .starting(kBool, FALSE),
     SHOWN::FIRST_FIX, kKeeps, kProfile},
    {menu_selector(&lang::Vessel_Offset, &lang::Chart, MENU_VESSEL_OFFSET, FCID("SVOS"), kOffOn,
                   M_ADVANCED)
         .starting(kU32, 0),
     SHOWN::FIRST_FIX, kKeeps, kProfile},
    {menu_slider(&lang::Offset_Speed, &lang::Chart, MENU_OFFSET_SPEED, FCID("SNOS"), kOffsetSpeed,
                 nullptr, nullptr, M_ADVANCED)
         .starting(kSpeed, kOffsetSpeedDefault),
     SHOWN::FIRST_FIX, kKeeps, kProfile},
    {menu_selector(&lang::Contour_Lines, &lang::Chart, MENU_CONTOUR_LINES, FCID("SCCL"),
                   kHiddenVisible, M_BASIC)
         .starting(kU32, 1),
     SHOWN::LAKE_CARD, kRedraws, kNoProfile},
    {menu_slider(&lang::Depth_Colors, &lang::Chart, MENU_DEPTH_COLORS, FCID("SCDC"), kDepthColors,
                 &lang::Off, nullptr, M_BASIC)
         .starting(kU32, 4),
     SHOWN::LAKE_CARD, kRedraws, kNoProfile},
    {menu_slider(&lang::Depth_Highlight, &lang::Chart, MENU_HIGHLIGHT_DEPTH, FCID("SCHD"),
                 kHighlightDepth, &lang::Off, nullptr, M_BASIC)
         .starting(kDepth, 0, 0),
     SHOWN::LAKE_CARD, kRedraws, kNoProfile},
    {menu_slider(&lang::Depth_Highlight_Range, &lang::Chart, MENU_HIGHLIGHT_DEPTH_RANGE,
                 FCID("SCHR"), kHighlightRange, nullptr, nullptr, M_BASIC)
         .starting(kDepth, 2, 5),
     SHOWN::LAKE_CARD, kRedraws, kNoProfile},
    {menu_slider(&lang::Water_Level_Offset, &lang::Chart, MENU_LAKE_LEVEL_OFFSET, FCID("SCLO"),
                 kWaterLevel, nullptr, nullptr, M_BASIC)
         .starting(kDepth, 0, 0),
     SHOWN::LAKE_CARD, kRedraws, kNoProfile},
    {menu_slider(&lang::Shallow_Water_Highlight, &lang::Chart, MENU_SAFETY_DEPTH, FCID("SCHZ"),
                 kShallowWater, nullptr, nullptr, M_BASIC)
         .starting(kDepth, 0, 0),
     SHOWN::LAKE_CARD, kRedraws, kNoProfile},
    {menu_selector(&lang::Base_Layer, &lang::Chart, MENU_GRIDWISE_BASE_LAYER_MENU, FCID("CCAB"),
                   kChoicesAtRunTime, M_BASIC)
         .starting(kU32, 1),
     SHOWN::LIVE_CHART, kKeeps, kNoProfile},
    {menu_selector(&lang::Overlay_Layer, &lang::Chart, MENU_GRIDWISE_OVERLAY_LAYER_MENU,
                   FCID("CCAO"), kChoicesAtRunTime, M_BASIC)
         .starting(kU32, 0),
     SHOWN::LIVE_CHART, kKeeps, kNoProfile},
    {menu_slider(&lang::Overlay_Transparency, &lang::Chart, MENU_GRIDWISE_MAIN_TRANSPARENCY,
                 FCID("CALT"), kTransparency, nullptr, nullptr, M_BASIC)
         .starting(kU32, 50),
     SHOWN::LIVE_CHART, kKeeps, kNoProfile},
    {menu_action(&lang::Lake_List, &lang::Chart, MENU_CHART_LOCATIONS, FALSE, M_BASIC),
     SHOWN::LAKE_LIST, kKeeps, kNoProfile},
});

// Whether a row edits `key`.
constexpr bool edits(FOURCHARID key) {
    for (const CHART_ROW& r : kRows)
        if (r.row.key == key) return true;
    return false;
}
// The row of `key` (a look-up at compile time of a key no row edits does not
// build), or of the title `text` (an action row has no key).
constexpr const MENU_ROW& row(FOURCHARID key) {
    for (const CHART_ROW& r : kRows)
        if (r.row.key == key) return r.row;
    throw "no row edits this key";
}
constexpr const MENU_ROW& row(LANG_TEXT* text) {
    for (const CHART_ROW& r : kRows)
        if (r.row.text == text) return r.row;
    throw "no row has this title";
}

// Calls `fn` with the row of each entry shown `when`, in the table's order.
template <typename Fn> void each_row(SHOWN when, Fn fn) {
    for (const CHART_ROW& r : kRows)
        if (r.shown == when) fn(r.row);
}

} // namespace chart_rows
