// The sonar's rows of the main menu: those the transducer enable tables
// declare and take away as the connected transducer and the model allow,
// the choice of transducer, the imaging frequency of a side-looking
// transducer and the alarm of a depth sensor on the network; and the
// temperature task's: the offsets and alarms of the local sensors as they
// come up (the second is the auxiliary one), the alarms of the linked
// unit's sensors and of the network's four temperature sources, and the
// unit of temperature (not on a domestic model). A title can have several
// rows (the beam choices of each kind of transducer, the deepest range of
// each depth class): the one declared names its row.
//
// A row's place is its MENU_PRIORITY. The rows are named by ROW, in the
// order of the table.
#pragma once

#include "graphics/icons.h"
#include "lang/dialogs.h"
#include "lang/sonar.h"
#include "lang/startup.h"
#include "lang/system.h"
#include "lang/units.h"
#include "ui/client/menu_rows.h"

#include <cstddef>

namespace sonar_rows {

inline constexpr auto kOffOn = menu_choices({{&lang::Off, 0}, {&lang::On, 1}});
inline constexpr auto kBottomView = menu_choices({{&lang::Ridgeprint, 0}, {&lang::WhiteLine, 1}});
inline constexpr auto kTvg = menu_choices({{&lang::Max_Mode, FALSE}, {&lang::Clear_Mode, TRUE}});
inline constexpr auto kZkv =
    menu_choices({{&lang::Wide, 100}, {&lang::Narrow, 66}, {&lang::Off, 0}});
inline constexpr auto kZoomWidth =
    menu_choices({{&lang::Narrow, 320}, {&lang::Medium, 240}, {&lang::Wide, 160}});
inline constexpr auto kColours = menu_choices({{&lang::Gray, 5},
                                               {&lang::Green, 7},
                                               {&lang::Inverse, 6},
                                               {&lang::Original_Palette, 4},
                                               {&lang::Palette_1, 1},
                                               {&lang::Palette_2, 2},
                                               {&lang::Palette_3, 3}});
inline constexpr auto kBeam83 =
    menu_choices({{&lang::Beam_200_83kHz, 4}, {&lang::kHz_200, 1}, {&lang::kHz_83, 0}});
inline constexpr auto kBeam50 =
    menu_choices({{&lang::Beam_200_50kHz, 4}, {&lang::kHz_200, 1}, {&lang::kHz_50, 0}});
inline constexpr auto kBeam200And83 = menu_choices({{&lang::kHz_200, 1}, {&lang::kHz_83, 0}});
inline constexpr auto kBeam200And50 = menu_choices({{&lang::kHz_200, 1}, {&lang::kHz_50, 0}});
inline constexpr auto kBeam200And455 = menu_choices({{&lang::kHz_200, 1}, {&lang::kHz_455, 2}});
inline constexpr auto kNoise = menu_choices({{&lang::Off, 0},
                                             {&lang::Low, 25},
                                             {&lang::Medium, 50},
                                             {&lang::High_1, 75},
                                             {&lang::High_2, 100},
                                             {&lang::High_3, 125}});
inline constexpr auto kWater =
    menu_choices({{&lang::Fresh, 0}, {&lang::Salt_shallow, 2}, {&lang::Salt_deep, 1}});
inline constexpr auto kDepthLines = menu_choices({{&lang::Off, 0}, {&lang::On, 3}});
inline constexpr auto kPower =
    menu_choices({{&lang::Auto_Sonar, 0}, {&lang::Low, 1}, {&lang::Medium, 2}, {&lang::High, 3}});
inline constexpr auto kBandwidth = menu_choices(
    {{&lang::Auto_Sonar, 0}, {&lang::Narrow, 1}, {&lang::Medium, 3}, {&lang::Wide, 2}});
inline constexpr auto kFreq800 =
    menu_choices({{&lang::kHz_455, FCID("SSF4")}, {&lang::kHz_800, FCID("SSF5")}});
inline constexpr auto kFreq262 =
    menu_choices({{&lang::kHz_455, FCID("SSF4")}, {&lang::kHz_262, FCID("SSF3")}});
// The fish alarm's choices are pictures: none, and the sizes of fish it
// sounds for.
inline constexpr const ICON* kFishAlarmIcons[] = {&Off_icon, &LRMSfish_icon, &LRMfish_icon,
                                                  &LRfish_icon};
inline constexpr auto kFishAlarmValues =
    menu_choices({{nullptr, 0}, {nullptr, 1}, {nullptr, 2}, {nullptr, 3}});
inline constexpr auto kTempUnits =
    menu_choices({{&lang::Degrees_C, U_CELSIUS}, {&lang::Degrees_F, U_FAHRENHEIT}});

inline constexpr MENU_LIMITS k1To10[] = {{U_NONE, 1, 10, 1}};
inline constexpr MENU_LIMITS kBalance[] = {{U_NONE, -10, 10, 1}};
inline constexpr MENU_LIMITS k200kHzAdj[] = {{U_NONE, 50, 400, 1}};
inline constexpr MENU_LIMITS kLFAdj[] = {{U_NONE, 10, 200, 1}};
inline constexpr MENU_LIMITS kCycles[] = {{U_NONE, 0, 80, 1}};
inline constexpr MENU_LIMITS kWhiteLine[] = {{U_NONE, 1, 256, 1}};
inline constexpr MENU_LIMITS kCutoff[] = {{U_NONE, 1, 255, 1}};
inline constexpr MENU_LIMITS kDepthAlarm[] = {
    {U_FEET, 0, 100, 1}, {U_METRES, 0, 30, 0.5f}, {U_FATHOMS, 0, 50, 0.1f}, {U_NONE, 1, 10, 1}};
inline constexpr MENU_LIMITS kDepthOffset[] = {
    {U_FEET, -10, 10, 0.1f}, {U_METRES, -3, 3, 0.1f}, {U_FATHOMS, -4, 4, 0.1f}, {U_NONE, 1, 10, 1}};
// A temperature alarm's set point; a temperature offset, in the display unit.
inline constexpr MENU_LIMITS kTempAlarm[] = {{U_FAHRENHEIT, 32, 120, 1}, {U_CELSIUS, 0, 50, 1}, {}};
inline constexpr MENU_LIMITS kTempOffset[] = {{U_NONE, -10, 10, 0.5f}};
inline constexpr MENU_STEP_LEVELS kDepthSteps[] = {
    {U_FEET, 50, 150}, {U_METRES, 15, 45}, {U_FATHOMS, 10, 25}, {U_NONE, 15, 45}};
// The deepest range a ping may reach, by depth class (the lower range of the
// sonar views has the same limits).
inline constexpr MENU_LIMITS kMaxDepth3280ft[] = {
    {U_FEET, 1, 3280, 1}, {U_METRES, 0, 1000, 1}, {U_FATHOMS, 0, 545, 1}, {U_NONE, 1, 10, 1}};
inline constexpr MENU_LIMITS kMaxDepth1500ft[] = {
    {U_FEET, 1, 1500, 1}, {U_METRES, 0, 500, 1}, {U_FATHOMS, 0, 250, 1}, {U_NONE, 1, 10, 1}};
inline constexpr MENU_LIMITS kMaxDepth1000ft[] = {
    {U_FEET, 1, 1000, 1}, {U_METRES, 0, 330, 1}, {U_FATHOMS, 0, 170, 1}, {U_NONE, 1, 10, 1}};
inline constexpr MENU_LIMITS kMaxDepth240ft[] = {
    {U_FEET, 1, 240, 1}, {U_METRES, 0, 75, 1}, {U_FATHOMS, 0, 40, 1}, {U_NONE, 1, 10, 1}};

enum class ROW : U8 {
    FISH_ALARM,
    DEPTH_ALARM,
    FISH_SENSITIVITY,
    FISH_ID,
    BOTTOM_VIEW,
    SURFACE_CLUTTER,
    EMBERSET,
    ZKV_WINDOW,
    DEPTH_OFFSET,
    ADJ_200KHZ,
    ADJ_LF,
    ZOOM_WIDTH,
    SONAR_COLORS,
    COLOR_BAR,
    SENSITIVITY_455KHZ,
    SENSITIVITY_83KHZ,
    SENSITIVITY_50KHZ,
    BEAM_SELECT_83KHZ,      // a 2D transducer with an 83 kHz beam
    BEAM_SELECT_50KHZ,      // a 2D transducer with a 50 kHz beam
    BEAM_SELECT_200_83KHZ,  // a down-imaging transducer with 200 and 83 kHz
    BEAM_SELECT_200_50KHZ,  // a down-imaging transducer with 200 and 50 kHz
    BEAM_SELECT_200_455KHZ, // a down-imaging transducer with 200 and 455 kHz
    NOISE_FILTER,
    NOISE_FILTER_UNIT_2, // the second transducer's
    WATER_TYPE,
    DEPTH_LINES,
    TEMPERATURE_GRAPH,
    TRANSMIT_POWER,
    TRANSMIT_CYCLES,
    WHITELINE_LEVEL,
    CUTOFF_50KHZ,
    CUTOFF_83KHZ,
    CUTOFF_200KHZ,
    CUTOFF_455KHZ,
    BANDWIDTH_50_83KHZ,
    BANDWIDTH_200KHZ,
    BANDWIDTH_FV,
    IMAGING_FREQUENCY_800KHZ,
    IMAGING_FREQUENCY_262KHZ,
    REMOTE_DEPTH_ALARM,
    MAX_DEPTH_3280FT,
    MAX_DEPTH_1500FT,
    MAX_DEPTH_1000FT,
    MAX_DEPTH_240FT,
    CONNECTED_TRANSDUCER, // the transducers the model knows are the choices
    TEMP_OFFSET,
    AUX_TEMP_OFFSET,
    TEMP_ALARM,
    AUX_TEMP_ALARM,
    REMOTE_TEMP_ALARM, // the linked unit's sensors
    REMOTE_AUX_TEMP_ALARM,
    TEMP1_ALARM, // the network's temperature sources
    TEMP2_ALARM,
    TEMP3_ALARM,
    TEMP4_ALARM,
    UNITS_TEMP,
};

inline constexpr MENU_ROW_ENTRY<ROW> kRows[] = {
    {ROW::FISH_ALARM, menu_icon_selector(&lang::Vivu_DO_Alarm, &lang::Alarms, MENU_FISH_ID_ALARM,
                                         FCID("YSFA"), kFishAlarmIcons, kFishAlarmValues, M_BASIC)},
    {ROW::DEPTH_ALARM, menu_slider(&lang::Depth_Alarm, &lang::Alarms, MENU_DEPTH_ALARM,
                                   FCID("YSDA"), kDepthAlarm, &lang::Off, nullptr, M_BASIC)},
    {ROW::FISH_SENSITIVITY, menu_progress(&lang::Vivu_DO_Sensitivity, &lang::Sonar,
                                          MENU_FISH_ID_SENSITIVITY, FCID("YSFS"), k1To10, M_BASIC)},
    {ROW::FISH_ID, menu_selector(&lang::Tallyfin_Plus, &lang::Sonar, MENU_FISH_ID, FCID("YSFI"),
                                 kOffOn, M_BASIC)},
    {ROW::BOTTOM_VIEW, menu_selector(&lang::Bottom_View, &lang::Sonar, MENU_BOTTOM_VIEW,
                                     FCID("SSBV"), kBottomView, M_BASIC)},
    {ROW::SURFACE_CLUTTER, menu_progress(&lang::Surface_Clutter, &lang::Sonar, MENU_SURFACE_CLUTTER,
                                         FCID("SSCL"), k1To10, M_BASIC)},
    {ROW::EMBERSET, menu_selector(&lang::Emberset, &lang::Sonar, MENU_SONAR_TVG_SELECT,
                                  FCID("YTVG"), kTvg, M_BASIC)},
    {ROW::ZKV_WINDOW,
     menu_selector(&lang::ZKV_Window, &lang::Sonar, MENU_ZKV_WINDOW, FCID("SSRW"), kZkv, M_BASIC)},
    {ROW::DEPTH_OFFSET, menu_slider(&lang::Depth_Offset, &lang::Setup, MENU_DEPTH_OFFSET,
                                    FCID("YDPO"), kDepthOffset, nullptr, nullptr, M_ADVANCED)},
    {ROW::ADJ_200KHZ, menu_slider(&lang::Adj_200kHz, &lang::Sonar, MENU_200KHZ_FREQUENCY,
                                  FCID("CSF2"), k200kHzAdj, nullptr, nullptr, M_BASIC)},
    {ROW::ADJ_LF, menu_slider(&lang::Adj_LF, &lang::Sonar, MENU_LF_FREQUENCY, FCID("CSFL"), kLFAdj,
                              nullptr, nullptr, M_BASIC)},
    {ROW::ZOOM_WIDTH, menu_selector(&lang::Zoom_Width, &lang::Sonar, MENU_ZOOM_WIDTH_WINDOW,
                                    FCID("SSZW"), kZoomWidth, M_BASIC)},
    {ROW::SONAR_COLORS, menu_selector(&lang::Sonar_Colors, &lang::Sonar, MENU_SONAR_COLORS,
                                      FCID("SSPL"), kColours, M_BASIC)},
    {ROW::COLOR_BAR, menu_selector(&lang::Color_Bar, &lang::Sonar, MENU_COLOR_INTENSITY_BAR,
                                   FCID("SSCI"), kOffOn, M_BASIC)},
    {ROW::SENSITIVITY_455KHZ,
     menu_slider(&lang::Sensitivity_455kHz, &lang::Sonar, MENU_455KHZ_QB_SENSITIVITY, FCID("SSS4"),
                 kBalance, nullptr, nullptr, M_ADVANCED)},
    {ROW::SENSITIVITY_83KHZ,
     menu_slider(&lang::Sensitivity_83kHz, &lang::Sonar, MENU_83KHZ_SENSITIVITY, FCID("SSS8"),
                 kBalance, nullptr, nullptr, M_ADVANCED)},
    {ROW::SENSITIVITY_50KHZ,
     menu_slider(&lang::Sensitivity_50kHz, &lang::Sonar, MENU_50KHZ_SENSITIVITY, FCID("SSS5"),
                 kBalance, nullptr, nullptr, M_ADVANCED)},
    {ROW::BEAM_SELECT_83KHZ, menu_selector(&lang::Beam_Select, &lang::Sonar, MENU_BEAM_SELECT,
                                           FCID("YSSV"), kBeam83, M_BASIC)},
    {ROW::BEAM_SELECT_50KHZ, menu_selector(&lang::Beam_Select, &lang::Sonar, MENU_BEAM_SELECT,
                                           FCID("YSSV"), kBeam50, M_BASIC)},
    {ROW::BEAM_SELECT_200_83KHZ, menu_selector(&lang::Beam_Select, &lang::Sonar, MENU_BEAM_SELECT,
                                               FCID("YSSV"), kBeam200And83, M_BASIC)},
    {ROW::BEAM_SELECT_200_50KHZ, menu_selector(&lang::Beam_Select, &lang::Sonar, MENU_BEAM_SELECT,
                                               FCID("YSSV"), kBeam200And50, M_BASIC)},
    {ROW::BEAM_SELECT_200_455KHZ, menu_selector(&lang::Beam_Select, &lang::Sonar, MENU_BEAM_SELECT,
                                                FCID("YSSV"), kBeam200And455, M_BASIC)},
    {ROW::NOISE_FILTER, menu_selector(&lang::Noise_Filter, &lang::Sonar, MENU_NOISE_FILTER,
                                      FCID("YSNF"), kNoise, M_ADVANCED)},
    {ROW::NOISE_FILTER_UNIT_2, menu_selector(&lang::Noise_Filter, &lang::Sonar, MENU_NOISE_FILTER,
                                             FCID("YSNU"), kNoise, M_ADVANCED)},
    {ROW::WATER_TYPE, menu_selector(&lang::Water_Type, &lang::Sonar, MENU_WATER_TYPE, FCID("YSWA"),
                                    kWater, M_ADVANCED)},
    {ROW::DEPTH_LINES, menu_selector(&lang::Depth_Lines, &lang::Sonar, MENU_DEPTH_LINES,
                                     FCID("SSDL"), kDepthLines, M_ADVANCED)},
    {ROW::TEMPERATURE_GRAPH,
     menu_selector(&lang::Temperature_Graph_Menu, &lang::Sonar, MENU_TEMPERATURE_OVERLAY,
                   FCID("SSTO"), kOffOn, M_BASIC)},
    {ROW::TRANSMIT_POWER, menu_selector(&lang::Transmit_Power, &lang::Sonar, MENU_TRANSMIT_POWER,
                                        FCID("SSTP"), kPower, M_ADVANCED)},
    {ROW::TRANSMIT_CYCLES,
     menu_slider(&lang::Transmit_Cycles, &lang::Sonar, MENU_TRANSMIT_CYCLES, FCID("SSTC"), kCycles,
                 &lang::Auto_Sonar, nullptr, M_ADVANCED)},
    {ROW::WHITELINE_LEVEL, menu_progress(&lang::WhiteLine_Level, &lang::Sonar, MENU_WHITELINE_LEVEL,
                                         FCID("SSWF"), kWhiteLine, M_ADVANCED)},
    {ROW::CUTOFF_50KHZ, menu_progress(&lang::Cutoff_50kHz, &lang::Sonar, MENU_50KHZ_CUTOFF,
                                      FCID("SSN5"), kCutoff, M_ADVANCED)},
    {ROW::CUTOFF_83KHZ, menu_progress(&lang::Cutoff_83kHz, &lang::Sonar, MENU_83KHZ_CUTOFF,
                                      FCID("SSN8"), kCutoff, M_ADVANCED)},
    {ROW::CUTOFF_200KHZ, menu_progress(&lang::Cutoff_200kHz, &lang::Sonar, MENU_200KHZ_CUTOFF,
                                       FCID("SSN2"), kCutoff, M_ADVANCED)},
    {ROW::CUTOFF_455KHZ, menu_progress(&lang::Cutoff_455kHz, &lang::Sonar, MENU_455KHZ_CUTOFF,
                                       FCID("SSN4"), kCutoff, M_ADVANCED)},
    {ROW::BANDWIDTH_50_83KHZ,
     menu_selector(&lang::Bandwidth_50_83, &lang::Sonar, MENU_BANDWIDTH_50_83, FCID("SSW1"),
                   kBandwidth, M_ADVANCED)},
    {ROW::BANDWIDTH_200KHZ, menu_selector(&lang::Bandwidth_200, &lang::Sonar, MENU_BANDWIDTH_200,
                                          FCID("SSW2"), kBandwidth, M_ADVANCED)},
    {ROW::BANDWIDTH_FV, menu_selector(&lang::Bandwidth_FV, &lang::Sonar, MENU_BANDWIDTH_FV,
                                      FCID("SSW3"), kBandwidth, M_ADVANCED)},
    {ROW::IMAGING_FREQUENCY_800KHZ,
     menu_selector(&lang::Imaging_Frequency, &lang::Sonar, MENU_SIDE_VIEW_FREQUENCY_SELECT,
                   FCID("YSSF"), kFreq800, M_BASIC)},
    {ROW::IMAGING_FREQUENCY_262KHZ,
     menu_selector(&lang::Imaging_Frequency, &lang::Sonar, MENU_SIDE_VIEW_FREQUENCY_SELECT,
                   FCID("YSSF"), kFreq262, M_BASIC)},
    {ROW::REMOTE_DEPTH_ALARM,
     menu_slider(&lang::Remote_Depth_Alarm, &lang::Alarms, MENU_REMOTE_DEPTH_ALARM, FCID("CRDA"),
                 kDepthAlarm, &lang::Off, nullptr, M_BASIC)},
    {ROW::MAX_DEPTH_3280FT,
     menu_step_slider(&lang::Max_Depth, &lang::Sonar, MENU_MAX_DEPTH_TO_PING, FCID("YSMD"),
                      kMaxDepth3280ft, kDepthSteps, &lang::Auto_Sonar, M_ADVANCED)},
    {ROW::MAX_DEPTH_1500FT,
     menu_step_slider(&lang::Max_Depth, &lang::Sonar, MENU_MAX_DEPTH_TO_PING, FCID("YSMD"),
                      kMaxDepth1500ft, kDepthSteps, &lang::Auto_Sonar, M_ADVANCED)},
    {ROW::MAX_DEPTH_1000FT,
     menu_step_slider(&lang::Max_Depth, &lang::Sonar, MENU_MAX_DEPTH_TO_PING, FCID("YSMD"),
                      kMaxDepth1000ft, kDepthSteps, &lang::Auto_Sonar, M_ADVANCED)},
    {ROW::MAX_DEPTH_240FT,
     menu_step_slider(&lang::Max_Depth, &lang::Sonar, MENU_MAX_DEPTH_TO_PING, FCID("YSMD"),
                      kMaxDepth240ft, kDepthSteps, &lang::Auto_Sonar, M_ADVANCED)},
    {ROW::CONNECTED_TRANSDUCER,
     menu_selector(&lang::Connected_Transducer, &lang::Sonar, MENU_TRANSDUCER_SELECT, FCID("SSTS"),
                   kChoicesAtRunTime, M_BASIC)},
    {ROW::TEMP_OFFSET, menu_slider(&lang::Temp_Offset, &lang::Setup, MENU_TEMP_OFFSET, FCID("SCAT"),
                                   kTempOffset, nullptr, nullptr, M_ADVANCED)},
    {ROW::AUX_TEMP_OFFSET, menu_slider(&lang::Aux_Temp_Offset, &lang::Setup, MENU_TEMP_OFFSET,
                                       FCID("SCAX"), kTempOffset, nullptr, nullptr, M_ADVANCED)},
    {ROW::TEMP_ALARM, menu_slider(&lang::Temp_Alarm, &lang::Alarms, MENU_TEMPERATURE_ALARM,
                                  FCID("SATM"), kTempAlarm, &lang::Off, nullptr, M_BASIC)},
    {ROW::AUX_TEMP_ALARM,
     menu_slider(&lang::Aux_Temp_Alarm, &lang::Alarms, MENU_AUX_TEMPERATURE_ALARM, FCID("SATX"),
                 kTempAlarm, &lang::Off, nullptr, M_BASIC)},
    {ROW::REMOTE_TEMP_ALARM,
     menu_slider(&lang::Remote_Temp_Alarm, &lang::Alarms, MENU_REMOTE_TEMPERATURE_ALARM,
                 FCID("SRTM"), kTempAlarm, &lang::Off, nullptr, M_BASIC)},
    {ROW::REMOTE_AUX_TEMP_ALARM,
     menu_slider(&lang::Remote_Aux_Temp_Alarm, &lang::Alarms, MENU_REMOTE_AUX_TEMPERATURE_ALARM,
                 FCID("SRTX"), kTempAlarm, &lang::Off, nullptr, M_BASIC)},
    {ROW::TEMP1_ALARM, menu_slider(&lang::Temp1_Alarm, &lang::Alarms, MENU_TEMPERATURE_ALARM,
                                   FCID("SATM"), kTempAlarm, &lang::Off, nullptr, M_BASIC)},
    {ROW::TEMP2_ALARM, menu_slider(&lang::Temp2_Alarm, &lang::Alarms, MENU_AUX_TEMPERATURE_ALARM,
                                   FCID("SATX"), kTempAlarm, &lang::Off, nullptr, M_BASIC)},
    {ROW::TEMP3_ALARM, menu_slider(&lang::Temp3_Alarm, &lang::Alarms, MENU_REMOTE_TEMPERATURE_ALARM,
                                   FCID("SRTM"), kTempAlarm, &lang::Off, nullptr, M_BASIC)},
    {ROW::TEMP4_ALARM,
     menu_slider(&lang::Temp4_Alarm, &lang::Alarms, MENU_REMOTE_AUX_TEMPERATURE_ALARM, FCID("SRTX"),
                 kTempAlarm, &lang::Off, nullptr, M_BASIC)},
    {ROW::UNITS_TEMP, menu_selector(&lang::Units_Temp, &lang::Setup, MENU_UNITS_TEMP, FCID("SUTE"),
                                    kTempUnits, M_BASIC)},
};

static_assert(menu_rows_in_order(kRows), "the table lists its rows in the order ROW names them");

constexpr const MENU_ROW& row(ROW name) {
    return menu_row_named(kRows, name);
}

} // namespace sonar_rows
