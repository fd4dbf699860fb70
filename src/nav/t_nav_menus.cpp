// The navigation menus of the main menu: the chart, time, position, alarm
// and navigation settings that the first fix brings (registered again when
// the kind of chart card changes), by table.
#include "nav/t_nav_internal.h"

#include "core/model_features.h"
#include "lang.h"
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

constexpr Choice kOffOn[] = {{&Off, 0}, {&On, 1}};
constexpr Choice kHiddenVisible[] = {{&Hidden, 0}, {&Visible, 1}};
constexpr Choice kDateFormats[] = {{&Fmt_mmddyy, 0}, {&Fmt_ddmmyy, 1}, {&Fmt_yymmdd, 2}};
constexpr Choice kTimeFormats[] = {{&Hour_12, 3}, {&Hour_24, 4}};
constexpr Choice kPositionFormats[] = {{&Pos_Degrees, 5}, {&Pos_Minutes, 6}, {&Pos_Seconds, 7}};
constexpr Choice kProjection[] = {
    {&Hidden, 0}, {&Proj_Standard, 1}, {&Proj_Single_Vector, 2}, {&Proj_COG_SOG, 3}};
constexpr Choice kOrientation[] = {{&North_Up, 0}, {&Head_Up, 1}, {&Course_Up, 2}};
constexpr Choice kNorthReference[] = {{&True_North, 30}, {&Magnetic_North, 31}};
constexpr Choice kTrackInterval[] = {{&Sec_1, 1},   {&Sec_5, 5},   {&Sec_10, 10},
                                     {&Sec_15, 15}, {&Sec_30, 30}, {&Sec_60, 60}};
// The home market's seven zones are the second to the eighth of all.
constexpr Choice kTimeZones[] = {
    {&TZ_UTCM11, -660},       {&TZ_HST_UTCM10, -600}, {&TZ_AKST_UTCM9, -540},
    {&TZ_PST_UTCM8, -480},    {&TZ_MST_UTCM7, -420},  {&TZ_CST_UTCM6, -360},
    {&TZ_EST_UTCM5, -300},    {&TZ_AST_UTCM4, -240},  {&TZ_NST_UTCM3_30, -210},
    {&TZ_UTCM3, -180},        {&TZ_UTCM2, -120},      {&TZ_UTCM1, -60},
    {&TZ_GMT_UTC, 0},         {&TZ_CET_UTCP1, 60},    {&TZ_EET_UTCP2, 120},
    {&TZ_MSK_UTCP3, 180},     {&TZ_UTCP3_30, 210},    {&TZ_UTCP4, 240},
    {&TZ_UTCP4_30, 270},      {&TZ_UTCP5, 300},       {&TZ_UTCP5_30, 330},
    {&TZ_UTCP5_45, 345},      {&TZ_UTCP6, 360},       {&TZ_UTCP6_30, 390},
    {&TZ_UTCP7, 420},         {&TZ_AWST_UTCP8, 480},  {&TZ_UTCP9, 540},
    {&TZ_ACST_UTCP9_30, 570}, {&TZ_AEST_UTCP10, 600}, {&TZ_UTCP11, 660},
    {&TZ_NFT_UTCP11_30, 690}, {&TZ_NZST_UTCP12, 720}, {&TZ_CHAST_UTCP12_45, 765},
    {&TZ_UTCP13, 780},        {&TZ_UTCP14, 840},
};
constexpr Choice kDatums[] = {
    {&Datum_Australian_Geod_1966, 7u},
    {&Datum_Australian_Geod_1984, 8u},
    {&Datum_Bermuda_1957, 10u},
    {&Datum_Cape_Canaveral_Mean, 11u},
    {&Datum_Chatham_1971, 1u},
    {&Datum_European_1950_Mean, 2u},
    {&Datum_European_1979_Mean, 3u},
    {&Datum_Geodetic_Datum_1949, 12u},
    {&Datum_Ireland_1965, 4u},
    {&Datum_L_C_5_Astro_1961, 13u},
    {&Datum_N_American_1927_Alaska, 14u},
    {&Datum_N_American_1927_Bahamas, 15u},
    {&Datum_N_American_1927_Canada, 16u},
    {&Datum_N_American_1927_Canal, 17u},
    {&Datum_N_American_1927_Carrib, 18u},
    {&Datum_N_American_1927_Central, 19u},
    {&Datum_N_American_1927_Cuba, 20u},
    {&Datum_N_American_1927_Grnland, 21u},
    {&Datum_N_American_1927_Mean, 22u},
    {&Datum_N_American_1927_Mexico, 23u},
    {&Datum_N_American_1927_San_Salv, 24u},
    {&Datum_N_American_1983, 25u},
    {&Datum_Old_Hawaiian_Mean, 26u},
    {&Datum_Ord_Surv_Gr_Brit_36, 5u},
    {&Datum_Puerto_Rico, 27u},
    {&Datum_Rome_1940, 6u},
    {&Datum_S_American_1969_Mean, 28u},
    {&Datum_Swiss_CH_1903, 9u},
    {&Datum_Tokyo_Mean, 29u},
    {&Datum_WGS_84_Default, 0u},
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

template <size_t N> constexpr U32 n_of(const Choice (&)[N]) {
    return N;
}

#define SEL(name, tab, prio, key, list, level)                                                     \
    Selector {                                                                                     \
        &name, &tab, prio, FCID(key), list, n_of(list), level                                      \
    }

const Selector kSelectors[] = {
    SEL(Auto_Zoom, Chart_Tab, MENU_AUTO_ZOOM, "SAZM", kOffOn, M_ADVANCED),
    SEL(Auto_Range, Chart_Tab, MENU_AUTO_RANGE, "SARS", kOffOn, M_ADVANCED),
    SEL(Vessel_Offset, Chart_Tab, MENU_VESSEL_OFFSET, "SVOS", kOffOn, M_ADVANCED),
    SEL(Daylight_Saving_Time, Setup, MENU_DST, "SDST", kOffOn, M_ADVANCED),
    SEL(Position_Format, Setup, MENU_POSITION_FORMAT, "SIPF", kPositionFormats, M_ADVANCED),
    SEL(Map_Datum, Nav_Tab, MENU_MAP_DATUM, "SDTM", kDatums, M_ADVANCED),
    SEL(Course_Projection_Line, Nav_Tab, MENU_COURSE_PROJECTION_LINE, "SCCP", kProjection, M_BASIC),
    SEL(View_Outline_3D, Nav_Tab, MENU_3D_VIEW_OUTLINE, "SPVO", kHiddenVisible, M_BASIC),
    SEL(Continuous_Navigation_Mode, Nav_Tab, MENU_CONT_NAV_MODE, "SNCM", kOffOn, M_BASIC),
    SEL(North_Up_Indicator, Nav_Tab, MENU_NORTH_UP_INDICATOR, "SNUP", kOffOn, M_BASIC),
    SEL(Chart_Orientation, Nav_Tab, MENU_CHART_ORIENTATION, "SCOR", kOrientation, M_BASIC),
    SEL(North_Reference, Nav_Tab, MENU_NORTH_REFERENCE, "SUHD", kNorthReference, M_BASIC),
    SEL(Trackpoint_Interval, Nav_Tab, MENU_TRACKPOINT_INTERVAL, "SNTI", kTrackInterval, M_BASIC),
    SEL(Waypoint_Proximity_Flags, Nav_Tab, MENU_WAYPOINT_PROXIMITY, "SNWP", kHiddenVisible,
        M_ADVANCED),
    SEL(Waypoint_Decluttering, Nav_Tab, MENU_WAYPOINT_DECLUTTERING, "SNWD", kOffOn, M_ADVANCED),
};

const Slider kSliders[] = {
    {&Offset_Speed, &Chart_Tab, MENU_OFFSET_SPEED, FCID("SNOS"), kOffsetSpeed, FALSE, nullptr,
     M_ADVANCED},
    {&Off_Course_Alarm_Menu, &Alarms, MENU_OFF_COURSE_ALARM, FCID("SNAO"), kAlarmDistance, TRUE,
     nullptr, M_BASIC},
    {&Arrival_Alarm_Menu, &Alarms, MENU_ARRIVAL_ALARM, FCID("SNAA"), kAlarmDistance, TRUE, nullptr,
     M_BASIC},
    {&Drift_Alarm_Menu, &Alarms, MENU_DRIFT_ALARM, FCID("CNDA"), kAlarmDistance, TRUE, nullptr,
     M_BASIC},
    {&Trolling_Grid_Rotation, &Nav_Tab, MENU_GRID_ROTATION, FCID("SNGA"), kRotation, FALSE,
     &Degrees, M_BASIC},
    {&Casting_Rings, &Nav_Tab, MENU_CASTING_RINGS, FCID("SNCR"), kCastingRings, TRUE, nullptr,
     M_BASIC},
    {&Track_Color_Range, &Nav_Tab, MENU_TRACK_COLOR_BY_DEPTH_RANGE, FCID("SNTN"), kColourRange,
     FALSE, nullptr, M_BASIC},
    {&Track_Min_Distance, &Nav_Tab, MENU_TRACK_MIN_DISTANCE, FCID("SNTD"), kMinDistance, FALSE,
     nullptr, M_ADVANCED},
};

void register_selector(const Selector& s, const Choice* choices, U32 count) {
    LANG_TEXT* texts[64];
    U32 values[64];
    if (count > 64) count = 64;
    for (U32 i = 0; i < count; ++i) {
        texts[i] = choices[i].text;
        values[i] = static_cast<U32>(choices[i].value);
    }
    U_MENU_bRegisterMainSelectorMenu(s.name, s.tab, s.prio, s.key, count, texts, values, s.level);
}

} // namespace

namespace navengine {

void register_main_menu_items(void) {
    for (const Selector& s : kSelectors)
        register_selector(s, s.choices, s.count);
    for (const Slider& s : kSliders)
        U_MENU_bRegisterMainSliderMenu(s.name, s.tab, s.prio, s.key, s.limits,
                                       s.offAtLow ? &Off : nullptr, nullptr, s.suffix, s.level);
    const BOOLEAN home = MODEL_bDomesticModel();
    const Selector zone =
        SEL(Local_Time_Zone, Setup, MENU_TIME_ZONE, "SLTZ", kTimeZones, M_ADVANCED);
    if (home) {
        register_selector(zone, kTimeZones + 1, 7);
    } else {
        register_selector(zone, kTimeZones, zone.count);
        register_selector(
            SEL(Date_Format, Setup, MENU_DATE_FORMAT, "SIDF", kDateFormats, M_ADVANCED),
            kDateFormats, n_of(kDateFormats));
        register_selector(
            SEL(Time_Format, Setup, MENU_TIME_FORMAT, "SITF", kTimeFormats, M_ADVANCED),
            kTimeFormats, n_of(kTimeFormats));
    }
    register_map_offset_menu();
}

} // namespace navengine
