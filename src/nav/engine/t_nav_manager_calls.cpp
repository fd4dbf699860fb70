// The waypoint manager's and the weather panes' calls the engine makes
// (nav/engine/t_nav_manager_calls.h).
#include "nav/engine/t_nav_manager_calls.h"

#include "core/runtime/handed_calls.h"

namespace {

constexpr NAV_MANAGER_CALLS kNoManager = {
    [] {},
    [] {},
    [] {},
    [](U32) {},
    [] {},
    [](FOURCHARID) {},
    [] {},
    [] {},
    [] {},
    [] {},
    [] {},
    []() -> BOOLEAN { return FALSE; },
    [](const MSG_KEY_CHANGE*) -> BOOLEAN { return FALSE; },
    [](const MSG_KEY_CHANGE*) -> BOOLEAN { return FALSE; },
    [](U32, BOOLEAN) {},
    [] {},
    [] {},
    [] {},
    [](ULONG, int) {},
    [](NAV_SELECT_WAYPOINT_FP, LANG_TEXT*, LANG_TEXT*, U32) -> BOOLEAN { return FALSE; },
    [](NAV_SELECT_POINT_FP, LANG_TEXT*, LANG_TEXT*, U32, BOOLEAN) -> BOOLEAN { return FALSE; },
    [](void (*)(S32), LANG_TEXT*, LANG_TEXT*) -> BOOLEAN { return FALSE; },
    [](U16) -> BOOLEAN { return FALSE; },
    [](U16) -> BOOLEAN { return FALSE; },
    [](U16, U32) {},
    [] {},
    [] {},
};

constexpr NAV_WEATHER_CALLS kNoWeather = {
    []() -> BOOLEAN { return FALSE; },
};

constinit HandedCalls<NAV_MANAGER_CALLS> s_calls{kNoManager};
constinit HandedCalls<NAV_WEATHER_CALLS> s_weather{kNoWeather};

} // namespace

void T_NAV_vSetManagerCalls(const NAV_MANAGER_CALLS* pCalls) {
    s_calls.hand_in(pCalls);
}

void T_NAV_vSetWeatherCalls(const NAV_WEATHER_CALLS* pCalls) {
    s_weather.hand_in(pCalls);
}

const NAV_MANAGER_CALLS& nav_manager(void) {
    return s_calls.get();
}

const NAV_WEATHER_CALLS& nav_weather(void) {
    return s_weather.get();
}
