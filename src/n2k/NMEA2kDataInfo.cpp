// The catalogue of displayable items, in the order the menus list them.
#include "n2k/CNMEA2kData.h"

#include "lang/gps.h"
#include "lang/n2k.h"
#include "lang/readouts.h"
#include "lang/system.h"
#include "lang/units.h"

namespace {

// Slot masks of this unit's views: bits 0-9 gauge view, 10-15 two-engine
// view, 16-21 one-engine view, 22-30 data view.
constexpr U64 A = 0x7FFFFCFF, B = 0x7FD8630F, C = 0x7FD8600F;
constexpr U32 NONE = NUMBER_OF_UNIT_TYPES;

} // namespace

const DATA_SOURCE_PROPERTY sNema2KDataProperty[N2K_CATALOGUE_ROWS] = {
    // clang-format off
    {DI_SEA_TEMPERATURE, D_TEMPERATURE, &lang::Temp, &lang::Degrees_C, 140, -40, 10, 3, U_CELSIUS, U_CELSIUS, 0, A, 0},
    {DI_TANK_FUEL0_LEVEL, D_PERCENT, &lang::Mid_Fuel_0, &lang::Percent, 100, 0, 5, 1, U_NONE, U_NONE, 0, A, 0},
    {DI_TANK_FUEL1_LEVEL, D_PERCENT, &lang::Mid_Fuel_1, &lang::Percent, 100, 0, 5, 1, U_NONE, U_NONE, 0, A, 0},
    {DI_APPARENT_WIND_SPEED, D_SPEED, &lang::Mid_AWS, &lang::kph_LC, 160, 0, 9, 3, U_KPH, U_MPS, 0, A, 0},
    {DI_APPARENT_WIND_ANGLE, D_ELEVATION_ANGLE, &lang::Mid_AWA, &lang::Mid_Degree_R, 360, 0, 7, 3, U_DEG_GEOMETRIC, U_DEG_GEOMETRIC, 0, B, 0},
    {DI_SPEED_THROUGH_WATER, D_SPEED, &lang::STW, &lang::kph_LC, 200, 0, 11, 2, U_KPH, U_MPS, 0, A, 0},
    {DI_SPEED_OVER_GROUND_GPS_SPEED, D_SPEED, &lang::SOG, &lang::kph_LC, 200, 0, 11, 2, U_KPH, U_MPS, 0, A, 0},
    {DI_DEPTH, D_DEPTH, &lang::NMEA2K_DEPTH, &lang::m, 0, 0, 0, 0, U_METRES, U_METRES, 0, C, 0},
    {DI_COURSE_OVER_GROUND_TRUE, D_HEADING, &lang::COG, &lang::Mid_Degree_T, 360, 0, 7, 5, U_DEG_TRUE, U_DEG_TRUE, 0, B, 0},
    {DI_HEADING_TRUE, D_HEADING, &lang::Mid_Hdg, &lang::Mid_Degree_T, 360, 0, 7, 5, U_DEG_TRUE, U_DEG_TRUE, 0, B, 0},
    {DI_HEADING_MAGNETIC, D_HEADING, &lang::Mid_Hdg, &lang::Mid_Degree_M, 360, 0, 7, 5, U_DEG_TRUE, U_DEG_TRUE, 0, B, 0},
    {DI_TRIM_TABS_POSITION, D_PERCENT, &lang::Mid_Trim_Tab_P_Abb, &lang::Percent, 100, 0, 11, 2, U_NONE, U_NONE, 0, A, 0},
    {DI_TRIM_STARBOARD_TABS_POSITION, D_PERCENT, &lang::Mid_Trim_Tab_Star_P_Abb, &lang::Percent, 100, 0, 11, 2, U_NONE, U_NONE, 0, A, 0},
    {DI_ENGINE_HOURS, D_TIME, &lang::ENGINE1_HOURS, nullptr, 0, 0, 0, 0, U_MINUTES, U_MINUTES, 0, C, 0},
    {DI_ENGINE_HOURS1, D_TIME, &lang::ENGINE2_HOURS, nullptr, 0, 0, 0, 0, U_MINUTES, U_MINUTES, 0, C, 0},
    {DI_POSITION_1, D_POSITION_LAT, &lang::NMEA2K_POS, nullptr, 0, 0, 0, 0, U_LATLON, U_LATLON, 0, C, 0},
    {DI_RATE_OF_TURN, D_ELEVATION_ANGLE, &lang::Mid_ROT, &lang::Mid_Degree_sec, 0, 0, 0, 0, U_NONE, U_NONE, 0, C, 0},
    {DI_PITCH, D_ELEVATION_ANGLE, &lang::Pitch, &lang::Degrees, 40, -40, 7, 5, U_DEG_GEOMETRIC, U_DEG_GEOMETRIC, 0, B, 0},
    {DI_ROLL, D_ELEVATION_ANGLE, &lang::Roll, &lang::Degrees, 40, -40, 7, 5, U_DEG_GEOMETRIC, U_DEG_GEOMETRIC, 0, B, 0},
    {DI_ALTITUDE, D_DEPTH, &lang::Mid_Alt, &lang::m, 360, 0, 7, 5, U_METRES, U_METRES, 0, C, 0},
    {DI_AIR_TEMPERATURE_OUTSIDE, D_TEMPERATURE, &lang::Mid_Temp_Air_Abb, &lang::Degrees_C, 140, -40, 10, 3, U_CELSIUS, U_CELSIUS, 0, A, 0},
    {DI_BAROMETRIC_PRESSURE, D_PRESSURE, &lang::Mid_Barometer_Abb, &lang::Mid_mBar, 1050, 950, 6, 8, U_HECTOPASCALS, U_INCHESHG, 0, A, 0},
    {DI_HUMIDITY_OUTSIDE, D_PERCENT, &lang::Mid_Humidity_Abb, &lang::Percent, 100, 0, 11, 2, U_NONE, U_NONE, 0, C, 0},
    {DI_TRUE_WIND_SPEED, D_SPEED, &lang::Mid_TWS, &lang::kph_LC, 160, 0, 9, 3, U_KPH, U_MPS, 0, A, 0},
    {DI_TRUE_WIND_ANGLE, D_ELEVATION_ANGLE, &lang::Mid_TWA, &lang::Mid_Degree_R, 360, 0, 9, 3, U_DEG_GEOMETRIC, U_DEG_GEOMETRIC, 0, B, 0},
    {DI_GROUND_WIND_DIRECTION, D_HEADING, &lang::Mid_Ground_Wind_Abb, &lang::Mid_Degree_T, 360, 0, 7, 5, U_DEG_GEOMETRIC, U_DEG_GEOMETRIC, 0, B, 0},
    {DI_ENGINE0_RPM, D_UNKNOWN, &lang::Mid_Tach_0, &lang::RPM, 7000, 0, 7, 2, U_NONE, U_NONE, 0, A, 0},
    {DI_ENGINE1_RPM, D_UNKNOWN, &lang::Mid_Tach_1, &lang::RPM, 7000, 0, 7, 2, U_NONE, U_NONE, 0, A, 0},
    {DI_FUEL_RATE_GAL_PER_HR, D_VOLUME, &lang::Mid_Fuel_Rate_1, &lang::Mid_L_hr, 800, 0, 9, 4, U_USGALLONS, U_LITRES, 0, A, 0},
    {DI_FUEL_RATE_GAL_PER_HR1, D_VOLUME, &lang::Mid_Fuel_Rate_2, &lang::Mid_L_hr, 800, 0, 9, 4, U_USGALLONS, U_LITRES, 0, A, 0},
    {DI_ENGINE0_OIL_PRESSURE, D_PRESSURE, &lang::Mid_Oil_P_0, &lang::Mid_kpa, 400, 0, 9, 4, U_KPA, U_PSI, 0, A, 0},
    {DI_ENGINE1_OIL_PRESSURE, D_PRESSURE, &lang::Mid_Oil_P_1, &lang::Mid_kpa, 400, 0, 9, 4, U_KPA, U_PSI, 0, A, 0},
    {DI_ENGINE0_OIL_TEMPERATURE, D_TEMPERATURE, &lang::Mid_Temp_Oil_0_Abb, &lang::Degrees_C, 300, 100, 6, 3, U_CELSIUS, U_CELSIUS, 0, A, 0},
    {DI_ENGINE1_OIL_TEMPERATURE, D_TEMPERATURE, &lang::Mid_Temp_Oil_1_Abb, &lang::Degrees_C, 300, 100, 6, 3, U_CELSIUS, U_CELSIUS, 0, A, 0},
    {DI_COOLANT_PRESSURE, D_PRESSURE, &lang::Mid_Coolant_P_0_Abb, &lang::Mid_kpa, 200, 0, 11, 3, U_KPA, U_PSI, 0, A, 0},
    {DI_COOLANT_PRESSURE1, D_PRESSURE, &lang::Mid_Coolant_P_1_Abb, &lang::Mid_kpa, 200, 0, 11, 3, U_KPA, U_PSI, 0, A, 0},
    {DI_BOOST_PRESSURE, D_PRESSURE, &lang::Mid_Boost0, &lang::Mid_kpa, 200, 0, 11, 3, U_KPA, U_PSI, 0, A, 0},
    {DI_BOOST_PRESSURE1, D_PRESSURE, &lang::Mid_Boost1, &lang::Mid_kpa, 200, 0, 11, 3, U_KPA, U_PSI, 0, A, 0},
    {DI_ENGINE0_TEMPERATURE, D_TEMPERATURE, &lang::Mid_Temp_Eng_0_Abb, &lang::Degrees_C, 300, 100, 11, 3, U_CELSIUS, U_CELSIUS, 0, A, 0},
    {DI_ENGINE1_TEMPERATURE, D_TEMPERATURE, &lang::Mid_Temp_Eng_1_Abb, &lang::Degrees_C, 300, 100, 11, 3, U_CELSIUS, U_CELSIUS, 0, A, 0},
    {DI_ENGINE_TRIM_ANGLE, D_PERCENT, &lang::Mid_Trim_Eng_0_Abb, &lang::Percent, 100, 0, 11, 4, U_NONE, U_NONE, 0, A, 0},
    {DI_ENGINE_TRIM_ANGLE1, D_PERCENT, &lang::Mid_Trim_Eng_1_Abb, &lang::Percent, 100, 0, 11, 4, U_NONE, U_NONE, 0, A, 0},
    {DI_CURRENT_LOCAL_TIME, D_TIME, &lang::Time, &lang::Mid_AM_PM, 0, 0, 0, 0, U_NONE, NONE, 0, C, 0},
    {DI_CURRENT_LOCAL_DATE, D_DATETIME, &lang::Date, &lang::Mid_mm_dd_yy, 0, 0, 0, 0, U_NONE, NONE, 0, C, 0},
    {DI_UTC_TIME, D_TIME, &lang::Mid_UTC, &lang::Mid_AM_PM, 0, 0, 0, 0, U_NONE, NONE, 0, C, 0},
    // clang-format on
};
