// The NMEA 2000 instrument alarms in the "Alarms" tab: depth, temperature,
// fuel and engine conditions, offered while NMEA 2000 data is present (and
// in the simulator and the store demonstration), with their factory
// defaults. The instrument views raise the alarms; these are only their
// settings. Runs in the alarm task's thread.
#include "core/runtime/h_database.h"
#include "core/runtime/system_state.h"
#include "lang/readouts.h"
#include "lang/system.h"
#include "ui/framework/alarm_rows.h"
#include "ui/framework/t_alarm_internal.h"
#include "ui/client/u_menu.h"

namespace {

constexpr FOURCHARID kSNID = FCID("SNID"), kCCST = FCID("CCST");

// Sliders read "Off" at their lowest position.
constexpr MENU_LIMITS kDepthLimits[] = {{U_FEET, 0.0f, 100.0f, 1.0f},
                                        {U_METRES, 0.0f, 30.0f, 0.5f},
                                        {U_FATHOMS, 0.0f, 50.0f, 0.1f},
                                        {U_NONE, 1.0f, 10.0f, 1.0f}};
constexpr MENU_LIMITS kAirLimits[] = {{U_FAHRENHEIT, -41.0f, 140.0f, 1.0f},
                                      {U_CELSIUS, -41.0f, 60.0f, 1.0f},
                                      {U_NONE, -1.0f, 100.0f, 1.0f}};
constexpr MENU_LIMITS kWaterLimits[] = {{U_FAHRENHEIT, 32.0f, 120.0f, 1.0f},
                                        {U_CELSIUS, 0.0f, 50.0f, 1.0f},
                                        {U_NONE, -1.0f, 100.0f, 1.0f}};
constexpr MENU_LIMITS kFuelLimits[] = {{U_NONE, 0.0f, 100.0f, 1.0f}};

// The three entries of the tab, each opening the sub-menu of its own name.
constexpr alarm_rows::ROW kGroups[] = {alarm_rows::ROW::ENGINE_GROUP,
                                       alarm_rows::ROW::ENVIRONMENT_GROUP,
                                       alarm_rows::ROW::DEPTH_GROUP};

// The float settings and their sliders, in the order they are offered.
struct Slider {
    LANG_TEXT* title;
    LANG_TEXT* group;
    MENU_PRIORITY priority;
    FOURCHARID key;
    DATA_TYPE type;
    F32 factory;
    const MENU_LIMITS* limits;
    LANG_TEXT* suffix;
};
const Slider kSliders[] = {
    {&lang::NMEA2K_Shallow_Water_Alarm, &lang::NMEA2K_Depth, MENU_SONAR_GROUP_SHALLOW_WATER2,
     FCID("SDA1"), D_DEPTH, 0.0f, kDepthLimits, nullptr},
    {&lang::NMEA2K_Deep_Water_Alarm, &lang::NMEA2K_Depth, MENU_SONAR_GROUP_DEEP_WATER2,
     FCID("SDA2"), D_DEPTH, 0.0f, kDepthLimits, nullptr},
    {&lang::NMEA2K_Temperature_Alarm_Air, &lang::NMEA2K_Environment,
     MENU_ENVIRONMENT_GROUP_ST_HIGH1, FCID("SATP"), D_TEMPERATURE, -41.0f, kAirLimits, nullptr},
    {&lang::NMEA2K_Temperature_Alarm_Water, &lang::NMEA2K_Environment,
     MENU_ENVIRONMENT_GROUP_ST_HIGH2, FCID("SWTP"), D_TEMPERATURE, 0.0f, kWaterLimits, nullptr},
    {&lang::Total_Fuel_Alarm, &lang::NMEA2K_Engine, MENU_ENGINE_GROUP_TOTAL_FUEL, FCID("SAI1"),
     D_PERCENT, 0.0f, kFuelLimits, &lang::Percent_suffix},
};

// The engine conditions, each switched "Off" (0) or "On" (1).
struct Switch {
    LANG_TEXT* title;
    MENU_PRIORITY priority;
    FOURCHARID key;
};
const Switch kSwitches[] = {
    {&lang::Check_Engine_Alarm, MENU_ENGINE_GROUP_CHECK_ENGINE, FCID("SAI2")},
    {&lang::Engine_Over_Temperature_Alarm, MENU_ENGINE_GROUP_OVER_TEMPERATURE, FCID("SAI4")},
    {&lang::Engine_Low_Oil_Pressure_Alarm, MENU_ENGINE_GROUP_LOW_OIL_PRESSURE, FCID("SAI5")},
    {&lang::Engine_Low_Oil_Level_Alarm, MENU_ENGINE_GROUP_LOW_OIL_LEVEL, FCID("SAI6")},
    {&lang::Engine_Low_Fuel_Pressure_Alarm, MENU_ENGINE_GROUP_LOW_FUEL_PRESSURE, FCID("SAI7")},
    {&lang::Engine_Low_System_Voltage_Alarm, MENU_ENGINE_GROUP_LOW_SYSTEM_VOLTAGE, FCID("SAI8")},
    {&lang::Engine_Low_Coolant_Level_Alarm, MENU_ENGINE_GROUP_LOW_COOLANT_LEVEL, FCID("SAI9")},
    {&lang::Engine_Water_Flow_Alarm, MENU_ENGINE_GROUP_WATER_FLOW, FCID("SAIA")},
    {&lang::Engine_Charge_Indicator_Alarm, MENU_ENGINE_GROUP_CHARGE_INDICATOR, FCID("SAIC")},
};
LANG_TEXT* const kOffOn[] = {&lang::Off, &lang::On};
constexpr U32 kOffOnValues[] = {0, 1};

// Whether the entries are in the tab now; changed only by the alarm task.
bool s_shown = false;

bool wanted() {
    U32 snid = 0, state = 0;
    BOOLEAN valid = FALSE;
    if (H_DATABASE_bFetchU32(kSNID, &snid, &valid, nullptr) && valid && snid != 0) return true;
    valid = FALSE;
    return H_DATABASE_bFetchU32(kCCST, &state, &valid, nullptr) && valid &&
           (state == STATE_SIMULATION || state == STATE_POINT_OF_SALE);
}

// Depths and temperatures are written back under their own type, so that
// the slider shows them in the user's unit; a setting never stored gets its
// default, so that its slider has a value to show.
void retype(const Slider& s) {
    F32 v = s.factory;
    const bool stored = H_DATABASE_bFetchFloat(s.key, &v, nullptr, nullptr) != FALSE;
    if (!stored) v = s.factory;
    if (stored && s.type == D_PERCENT) return;
    H_DATABASE_bUpdateEverythingFloat(s.key, v, P_NORMAL, s.type, nullptr, DB_NO_TIMEOUT);
}

void show() {
    for (alarm_rows::ROW g : kGroups)
        register_menu_sub_menu_row(alarm_rows::row(g));
    for (const Slider& s : kSliders) {
        retype(s);
        U_MENU_bRegisterSubMenuSliderMenu(s.title, s.group, nullptr, s.priority, s.key, s.limits,
                                          &lang::Off, nullptr, s.suffix, M_BASIC);
    }
    for (const Switch& s : kSwitches)
        U_MENU_bRegisterSubMenuSelectorMenu(s.title, &lang::NMEA2K_Engine, nullptr, s.priority,
                                            s.key, 2, kOffOn, kOffOnValues, M_BASIC);
}

void hide() {
    for (const Slider& s : kSliders)
        U_MENU_bUnregisterSubMenuItem(s.group, s.title);
    for (const Switch& s : kSwitches)
        U_MENU_bUnregisterSubMenuItem(&lang::NMEA2K_Engine, s.title);
    for (alarm_rows::ROW g : kGroups)
        unregister_menu_row(alarm_rows::row(g));
}

} // namespace

void T_ALARM_vRegisterMenu(void) {
    // A threshold restored from the store comes back without its quantity;
    // it gets it here, value untouched, so that it reads as a depth or a
    // temperature before its slider is first shown.
    for (const Slider& s : kSliders)
        db_type_stored(s.key, s.type);
    const bool want = wanted();
    if (want == s_shown) return;
    s_shown = want;
    if (want)
        show();
    else
        hide();
}

void alarm_n2k_defaults(void) {
    for (const Slider& s : kSliders)
        H_DATABASE_bUpdateEverythingFloat(s.key, s.factory, P_NORMAL, s.type, nullptr,
                                          DB_NO_TIMEOUT);
    for (const Switch& s : kSwitches)
        H_DATABASE_bUpdateEverythingU32(s.key, 0, P_NORMAL, D_UNSIGNED32, nullptr, DB_NO_TIMEOUT);
}
