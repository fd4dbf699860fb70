// The navigation menus of the main menu: the chart, time, position, alarm
// and navigation settings that the first fix brings (registered again when
// the kind of chart card changes), by table.
#include "nav/t_nav_internal.h"

#include "chart/u_chart_generic.h"
#include "chart/t_chart_setup.h"
#include "core/model_features.h"
#include "lang/accessory.h"
#include "lang/chart.h"
#include "lang/nav.h"
#include "lang/gps.h"
#include "lang/wpmanager.h"
#include "lang/system.h"
#include "lang/units.h"
#include "nav/t_nav.h"
#include "nav/t_nav_items.h"
#include "ui/u_menu.h"

namespace {

struct Choice {
    LANG_TEXT* text;
    S32 value;
};

struct Selector {
    LANG_TEXT* name;
    LANG_TEXT* tab;
    MENU_PRIORITY prio;
    FOURCHARID key;
    const Choice* choices;
    U32 count;
    MENU_USER_LEVEL level;
};

struct Slider {
    LANG_TEXT* name;
    LANG_TEXT* tab;
    MENU_PRIORITY prio;
    FOURCHARID key;
    const MENU_LIMITS* limits;
    BOOLEAN offAtLow; // the slider shows "Off" at its minimum
    LANG_TEXT* suffix;
    MENU_USER_LEVEL level;
};

constexpr Choice kOffOn[] = {{&lang::Off, 0}, {&lang::On, 1}};
constexpr Choice kHiddenVisible[] = {{&lang::Hidden, 0}, {&lang::Visible, 1}};
constexpr Choice kDateFormats[] = {
    {&lang::Fmt_mmddyy, 0}, {&lang::Fmt_ddmmyy, 1}, {&lang::Fmt_yymmdd, 2}};
constexpr Choice kTimeFormats[] = {{&lang::Hour_12, 3}, {&lang::Hour_24, 4}};
constexpr Choice kPositionFormats[] = {
    {&lang::Pos_Degrees, 5}, {&lang::Pos_Minutes, 6}, {&lang::Pos_Seconds, 7}};
constexpr Choice kProjection[] = {{&lang::Hidden, 0},
                                  {&lang::Proj_Standard, 1},
                                  {&lang::Proj_Single_Vector, 2},
                                  {&lang::Proj_COG_SOG, 3}};
constexpr Choice kOrientation[] = {
    {&lang::North_Up, 0}, {&lang::Head_Up, 1}, {&lang::Course_Up, 2}};
constexpr Choice kNorthReference[] = {{&lang::True_North, 30}, {&lang::Magnetic_North, 31}};
constexpr Choice kTrackInterval[] = {{&lang::Sec_1, 1},   {&lang::Sec_5, 5},   {&lang::Sec_10, 10},
                                     {&lang::Sec_15, 15}, {&lang::Sec_30, 30}, {&lang::Sec_60, 60}};
// The home market's seven zones are the second to the eighth of all.
constexpr Choice kTimeZones[] = {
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
};
constexpr Choice kDatums[] = {
    {&lang::Datum_Australian_Geod_1966, 7u},
    {&lang::Datum_Australian_Geod_1984, 8u},
    {&lang::Datum_Bermuda_1957, 10u},
    {&lang::Datum_Cape_Canaveral_Mean, 11u},
    {&lang::Datum_Chatham_1971, 1u},
    {&lang::Datum_European_1950_Mean, 2u},
    {&lang::Datum_European_1979_Mean, 3u},
    {&lang::Datum_Geodetic_Datum_1949, 12u},
    {&lang::Datum_Ireland_1965, 4u},
    {&lang::Datum_L_C_5_Astro_1961, 13u},
    {&lang::Datum_N_American_1927_Alaska, 14u},
    {&lang::Datum_N_American_1927_Bahamas, 15u},
    {&lang::Datum_N_American_1927_Canada, 16u},
    {&lang::Datum_N_American_1927_Canal, 17u},
    {&lang::Datum_N_American_1927_Carrib, 18u},
    {&lang::Datum_N_American_1927_Central, 19u},
    {&lang::Datum_N_American_1927_Cuba, 20u},
    {&lang::Datum_N_American_1927_Grnland, 21u},
    {&lang::Datum_N_American_1927_Mean, 22u},
    {&lang::Datum_N_American_1927_Mexico, 23u},
    {&lang::Datum_N_American_1927_San_Salv, 24u},
    {&lang::Datum_N_American_1983, 25u},
    {&lang::Datum_Old_Hawaiian_Mean, 26u},
    {&lang::Datum_Ord_Surv_Gr_Brit_36, 5u},
    {&lang::Datum_Puerto_Rico, 27u},
    {&lang::Datum_Rome_1940, 6u},
    {&lang::Datum_S_American_1969_Mean, 28u},
    {&lang::Datum_Swiss_CH_1903, 9u},
    {&lang::Datum_Tokyo_Mean, 29u},
    {&lang::Datum_WGS_84_Default, 0u},
};

constexpr MENU_LIMITS kOffsetSpeed[] = {
    {U_KPH, 8, 95, 1}, {U_MPH, 5, 60, 1}, {U_KNOTS, 5, 50, 1}, {U_NONE, 1, 10, 1}};
constexpr MENU_LIMITS kAlarmDistance[] = {
    {U_METRES, 0, 1000, 10}, {U_FEET, 0, 3000, 25}, {U_NONE, 0, 1000, 10}};
constexpr MENU_LIMITS kRotation[] = {{U_NONE, 0, 89, 1}};
constexpr MENU_LIMITS kCastingRings[] = {
    {U_METRES, 0, 50, 1}, {U_FEET, 0, 150, 1}, {U_NONE, 0, 50, 1}};
constexpr MENU_LIMITS kColourRange[] = {{U_METRES, 20, 1000, 20},
                                        {U_FEET, 50, 3000, 50},
                                        {U_FATHOMS, 10, 500, 10},
                                        {U_NONE, 10, 500, 10}};
constexpr MENU_LIMITS kMinDistance[] = {
    {U_METRES, 1, 100, 1}, {U_FEET, 1, 300, 1}, {U_NONE, 1, 100, 1}};

// The chart card's items: the map borders' choices and the depth sliders'
// limits by display unit.
constexpr Choice kMapBorders[] = {
    {&lang::Hidden, 0}, {&lang::MMC_SD_Only, 1}, {&lang::All_Visible, 2}};
constexpr MENU_LIMITS kShadedDepth[] = {
    {U_METRES, 0, 60, 1}, {U_FEET, 0, 180, 1}, {U_FATHOMS, 0, 30, 1}, {U_NONE, 0, 10, 1}};
constexpr MENU_LIMITS kDepthColors[] = {{U_NONE, 0, 10, 1}};
constexpr MENU_LIMITS kHighlightDepth[] = {
    {U_METRES, 0, 260, 0.25f}, {U_FEET, 0, 800, 1}, {U_FATHOMS, 0, 130, 1}, {U_NONE, 0, 260, 1}};
constexpr MENU_LIMITS kHighlightRange[] = {
    {U_METRES, 0, 20, 0.25f}, {U_FEET, 0, 60, 1}, {U_FATHOMS, 0, 10, 1}, {U_NONE, 0, 10, 1}};
constexpr MENU_LIMITS kWaterLevel[] = {{U_METRES, -60, 10, 0.25f},
                                       {U_FEET, -200, 30, 1},
                                       {U_FATHOMS, -33, 5, 1},
                                       {U_NONE, -20, 10, 1}};
constexpr MENU_LIMITS kShallowWater[] = {
    {U_METRES, 0, 10, 0.25f}, {U_FEET, 0, 30, 1}, {U_FATHOMS, 0, 5, 1}, {U_NONE, 0, 10, 1}};

template <size_t N> constexpr U32 n_of(const Choice (&)[N]) {
    return N;
}

#define SEL(name, tab, prio, key, list, level)                                                     \
    Selector {                                                                                     \
        &name, &tab, prio, FCID(key), list, n_of(list), level                                      \
    }

const Selector kSelectors[] = {
    SEL(lang::Auto_Zoom, lang::Chart, MENU_AUTO_ZOOM, "SAZM", kOffOn, M_ADVANCED),
    SEL(lang::Auto_Range, lang::Chart, MENU_AUTO_RANGE, "SARS", kOffOn, M_ADVANCED),
    SEL(lang::Vessel_Offset, lang::Chart, MENU_VESSEL_OFFSET, "SVOS", kOffOn, M_ADVANCED),
    SEL(lang::Daylight_Saving_Time, lang::Setup, MENU_DST, "SDST", kOffOn, M_ADVANCED),
    SEL(lang::Position_Format, lang::Setup, MENU_POSITION_FORMAT, "SIPF", kPositionFormats,
        M_ADVANCED),
    SEL(lang::Map_Datum, lang::Nav, MENU_MAP_DATUM, "SDTM", kDatums, M_ADVANCED),
    SEL(lang::Course_Projection_Line, lang::Nav, MENU_COURSE_PROJECTION_LINE, "SCCP", kProjection,
        M_BASIC),
    SEL(lang::View_Outline_3D, lang::Nav, MENU_3D_VIEW_OUTLINE, "SPVO", kHiddenVisible, M_BASIC),
    SEL(lang::Continuous_Navigation_Mode, lang::Nav, MENU_CONT_NAV_MODE, "SNCM", kOffOn, M_BASIC),
    SEL(lang::North_Up_Indicator, lang::Nav, MENU_NORTH_UP_INDICATOR, "SNUP", kOffOn, M_BASIC),
    SEL(lang::Chart_Orientation, lang::Nav, MENU_CHART_ORIENTATION, "SCOR", kOrientation, M_BASIC),
    SEL(lang::North_Reference, lang::Nav, MENU_NORTH_REFERENCE, "SUHD", kNorthReference, M_BASIC),
    SEL(lang::Trackpoint_Interval, lang::Nav, MENU_TRACKPOINT_INTERVAL, "SNTI", kTrackInterval,
        M_BASIC),
    SEL(lang::Waypoint_Proximity_Flags, lang::Nav, MENU_WAYPOINT_PROXIMITY, "SNWP", kHiddenVisible,
        M_ADVANCED),
    SEL(lang::Waypoint_Decluttering, lang::Nav, MENU_WAYPOINT_DECLUTTERING, "SNWD", kOffOn,
        M_ADVANCED),
};

const Slider kSliders[] = {
    {&lang::Offset_Speed, &lang::Chart, MENU_OFFSET_SPEED, FCID("SNOS"), kOffsetSpeed, FALSE,
     nullptr, M_ADVANCED},
    {&lang::Off_Course_Alarm_Menu, &lang::Alarms, MENU_OFF_COURSE_ALARM, FCID("SNAO"),
     kAlarmDistance, TRUE, nullptr, M_BASIC},
    {&lang::Arrival_Alarm_Menu, &lang::Alarms, MENU_ARRIVAL_ALARM, FCID("SNAA"), kAlarmDistance,
     TRUE, nullptr, M_BASIC},
    {&lang::Drift_Alarm_Menu, &lang::Alarms, MENU_DRIFT_ALARM, FCID("CNDA"), kAlarmDistance, TRUE,
     nullptr, M_BASIC},
    {&lang::Trolling_Grid_Rotation, &lang::Nav, MENU_GRID_ROTATION, FCID("SNGA"), kRotation, FALSE,
     &lang::Degrees, M_BASIC},
    {&lang::Casting_Rings, &lang::Nav, MENU_CASTING_RINGS, FCID("SNCR"), kCastingRings, TRUE,
     nullptr, M_BASIC},
    {&lang::Track_Color_Range, &lang::Nav, MENU_TRACK_COLOR_BY_DEPTH_RANGE, FCID("SNTN"),
     kColourRange, FALSE, nullptr, M_BASIC},
    {&lang::Track_Min_Distance, &lang::Nav, MENU_TRACK_MIN_DISTANCE, FCID("SNTD"), kMinDistance,
     FALSE, nullptr, M_ADVANCED},
};

// Both chart-card sets.
const Selector kLatLonGrid =
    SEL(lang::Lat_Lon_Grid, lang::Chart, MENU_LAT_LON_GRID, "SCLG", kHiddenVisible, M_BASIC);
const Selector kNavaids = SEL(lang::Navaids_On_Birds_Eye_View, lang::Chart,
                              MENU_NAVAIDS_ON_BIRDS_EYE_VIEW, "SCSN", kHiddenVisible, M_BASIC);
// A vector chart card's own.
const Selector kVectorSelectors[] = {
    SEL(lang::Map_Borders, lang::Chart, MENU_MAP_BORDERS, "SCMB", kMapBorders, M_BASIC),
    kLatLonGrid,
    SEL(lang::Spot_Soundings, lang::Chart, MENU_SPOT_SOUNDINGS, "SCSS", kHiddenVisible, M_BASIC),
    kNavaids,
};
const Slider kShadedDepthSlider = {
    &lang::Shaded_Depth, &lang::Chart, MENU_SHADED_DEPTH, FCID("SCSD"),
    kShadedDepth,        TRUE,         nullptr,           M_BASIC};
// A lake chart card's own, in this order; the contour lines are the only
// selector among them.
const Slider kLakeSliders[] = {
    {&lang::Depth_Colors, &lang::Chart, MENU_DEPTH_COLORS, FCID("SCDC"), kDepthColors, TRUE,
     nullptr, M_BASIC},
    {&lang::Depth_Highlight, &lang::Chart, MENU_HIGHLIGHT_DEPTH, FCID("SCHD"), kHighlightDepth,
     TRUE, nullptr, M_BASIC},
    {&lang::Depth_Highlight_Range, &lang::Chart, MENU_HIGHLIGHT_DEPTH_RANGE, FCID("SCHR"),
     kHighlightRange, FALSE, nullptr, M_BASIC},
    {&lang::Water_Level_Offset, &lang::Chart, MENU_LAKE_LEVEL_OFFSET, FCID("SCLO"), kWaterLevel,
     FALSE, nullptr, M_BASIC},
    {&lang::Shallow_Water_Highlight, &lang::Chart, MENU_SAFETY_DEPTH, FCID("SCHZ"), kShallowWater,
     FALSE, nullptr, M_BASIC},
};
const Selector kContourLines =
    SEL(lang::Contour_Lines, lang::Chart, MENU_CONTOUR_LINES, "SCCL", kHiddenVisible, M_BASIC);

// The right pane of chart-plus-chart chooses its card when both slots hold
// lake-chart data.
LANG_TEXT* const kChartCards[] = {&lang::Left_Chart_Card, &lang::Right_Chart_Card};
constexpr U32 kChartCardValues[] = {0, 1};

// The menu task keeps the addresses of a selector's lists for as long as the
// item is declared, so each selector's lists live here, one set per key
// (registered again on a chart card change, then rewritten in place).
struct SelectorLists {
    FOURCHARID key;
    LANG_TEXT* texts[64];
    U32 values[64];
};
SelectorLists s_aSelectorLists[32];

void register_selector(const Selector& s, const Choice* choices, U32 count) {
    SelectorLists* lists = nullptr;
    for (SelectorLists& l : s_aSelectorLists)
        if (l.key == s.key || (l.key == 0 && !lists)) {
            lists = &l;
            if (l.key == s.key) break;
        }
    if (!lists) return;
    lists->key = s.key;
    if (count > 64) count = 64;
    for (U32 i = 0; i < count; ++i) {
        lists->texts[i] = choices[i].text;
        lists->values[i] = static_cast<U32>(choices[i].value);
    }
    U_MENU_bRegisterMainSelectorMenu(s.name, s.tab, s.prio, s.key, count, lists->texts,
                                     lists->values, s.level);
}

void register_slider(const Slider& s) {
    U_MENU_bRegisterMainSliderMenu(s.name, s.tab, s.prio, s.key, s.limits,
                                   s.offAtLow ? &lang::Off : nullptr, nullptr, s.suffix, s.level);
}

void register_set_simulation_position(void) {
    U_MENU_bRegisterMainActionMenu(&lang::Set_Simulation_Position, &lang::Chart,
                                   MENU_SET_SIMULATION_POSITION,
                                   T_NAV_vSetBoatSimulationStartPosition, TRUE, M_ADVANCED);
}

void remove_chart_card_choice(void) {
    U_MENU_bUnregisterHotMenuItem(&lang::Chart_Card, CHART_PLUS_CHART_VIEW_PRIORITY,
                                  SPLIT_RIGHT_WINDOW);
}

void register_lake_chart_set(void) {
    // The vector chart's own items go: a lake card has no shaded depth, map
    // borders or spot soundings to set.
    U_MENU_bUnregisterMainMenuItem(&lang::Shaded_Depth, &lang::Chart);
    U_MENU_bUnregisterMainMenuItem(&lang::Map_Borders, &lang::Chart);
    U_MENU_bUnregisterMainMenuItem(&lang::Spot_Soundings, &lang::Chart);
    T_NAV_vRegisterChartDetailMenuItem();
    register_selector(kLatLonGrid, kLatLonGrid.choices, kLatLonGrid.count);
    register_selector(kNavaids, kNavaids.choices, kNavaids.count);
    register_set_simulation_position();
    if (U_CHART_GENERIC_bIsLakeChartCard(0) && U_CHART_GENERIC_bIsLakeChartCard(1))
        U_MENU_bRegisterHotSelectorMenu(&lang::Chart_Card, nullptr, MENU_SELECT_TN_CHART_CARD,
                                        FCID("CACR"), 2, kChartCards, kChartCardValues, M_BASIC,
                                        CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
    else
        remove_chart_card_choice();
    const U32 folders0 = T_CHART_vGetGridwiseMask(0), folders1 = T_CHART_vGetGridwiseMask(1);
    if (folders0 != 0 || folders1 != 0) {
        for (BOOLEAN zip : {FALSE, TRUE}) {
            T_NAV_vRegisterBaseChartMenuItem(folders0, folders1, zip);
            T_NAV_vRegisterOverlayChartMenuItem(folders0, folders1, zip);
        }
    }
    T_NAV_vRegisterLakeList();
    register_slider(kLakeSliders[0]);
    register_selector(kContourLines, kContourLines.choices, kContourLines.count);
    for (size_t i = 1; i < std::size(kLakeSliders); ++i)
        register_slider(kLakeSliders[i]);
    U_MENU_bUnregisterMainMenuItem(&lang::Set_Map_Offset, &lang::Chart);
    U_MENU_bUnregisterMainMenuItem(&lang::Clear_Map_Offset, &lang::Chart);
}

void register_vector_chart_set(void) {
    register_slider(kShadedDepthSlider);
    T_NAV_vRegisterChartDetailMenuItem();
    for (const Selector& s : kVectorSelectors)
        register_selector(s, s.choices, s.count);
    register_set_simulation_position();
    // The lake chart's own items go, its lake list with them.
    for (const Slider& s : kLakeSliders)
        U_MENU_bUnregisterMainMenuItem(s.name, &lang::Chart);
    U_MENU_bUnregisterMainMenuItem(kContourLines.name, &lang::Chart);
    U_MENU_bUnregisterMainMenuItem(&lang::Lake_List, &lang::Chart);
    navengine::remove_live_chart_menu_items();
    remove_chart_card_choice();
    navengine::register_map_offset_menu();
}

} // namespace

namespace navengine {

void register_chart_card_menu_items(void) {
    U32 ipcs = 0;
    if (db_read_valid_u32(FCID("IPCS"), &ipcs) && ipcs == CSM_TARNWELL)
        register_lake_chart_set();
    else
        register_vector_chart_set();
}

// While navigation goes through the autopilot, its own alarms and modes
// stand in for the unit's off-course and arrival alarms and its continuous
// navigation: the autopilot took these items away when it was found, and a
// first fix that comes later must not bring them back next to its own.
static bool autopilot_owns(FOURCHARID key) {
    U32 ipne = 0;
    const bool autopilot = db_read_valid_u32(FCID("IPNE"), &ipne) && ipne != 0;
    return autopilot && (key == FCID("SNAO") || key == FCID("SNAA") || key == FCID("SNCM"));
}

void register_main_menu_items(void) {
    for (const Selector& s : kSelectors)
        if (!autopilot_owns(s.key)) register_selector(s, s.choices, s.count);
    for (const Slider& s : kSliders)
        if (!autopilot_owns(s.key)) register_slider(s);
    const BOOLEAN home = MODEL_bDomesticModel();
    const Selector zone =
        SEL(lang::Local_Time_Zone, lang::Setup, MENU_TIME_ZONE, "SLTZ", kTimeZones, M_ADVANCED);
    if (home) {
        register_selector(zone, kTimeZones + 1, 7);
    } else {
        register_selector(zone, kTimeZones, zone.count);
        register_selector(
            SEL(lang::Date_Format, lang::Setup, MENU_DATE_FORMAT, "SIDF", kDateFormats, M_ADVANCED),
            kDateFormats, n_of(kDateFormats));
        register_selector(
            SEL(lang::Time_Format, lang::Setup, MENU_TIME_FORMAT, "SITF", kTimeFormats, M_ADVANCED),
            kTimeFormats, n_of(kTimeFormats));
    }
}

} // namespace navengine
