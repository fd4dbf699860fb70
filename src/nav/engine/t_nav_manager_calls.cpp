// The calls the engine makes of the waypoint manager, the weather panes and
// the chart (nav/engine/t_nav_manager_calls.h).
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

constexpr NAV_CHART_CALLS kNoChart = {
    [] {},
    [](LAYER_ID, SPLIT_WINDOW_TYPE, FOURCHARID, FOURCHARID) {},
    [](BOOLEAN) {},
    [] {},
    [] {},
    []() -> BOOLEAN { return FALSE; },
    [](BOOLEAN) {},
    [](const MSG_KEY_CHANGE*) -> BOOLEAN { return FALSE; },
    [](const POINT*, const POSITION*) {},
    [] {},
    [](BITMAP*, WINDOW_SPECIFICATION_POINTER) {},
    [](BITMAP*, WINDOW_SPECIFICATION_POINTER) {},
    [](BITMAP*, WINDOW_SPECIFICATION_POINTER) {},
    [](BITMAP*) -> BOOLEAN { return FALSE; },
    []() -> BOOLEAN { return FALSE; },
    [](THUMBNAIL_HEADER_TYPE*) {},
    [] {},
};

constexpr NAV_CHART_CARD_CALLS kNoCard = {
    [] {},
    [] {},
    [] {},
    [](U32) -> U32 { return 0; },
    []() -> BOOLEAN { return FALSE; },
    [](U32) -> BOOLEAN { return FALSE; },
    [](U32, U32, U32) -> BOOLEAN { return FALSE; },
    []() -> S32 { return 0; },
    [](S32) -> BOOLEAN { return FALSE; },
    [](S32) { return 0.0; },
    [](S32) { return 0.0; },
    [](S32) -> S32 { return 0; },
    [](char (*)[8]) { return 0; },
    [](const char*) {},
    [](double, double, int, double, char*, int*, int*, int*, int*) -> FTC_FOLLOWER* {
        return nullptr;
    },
    []() -> BOOLEAN { return FALSE; },
    [](FTC_FOLLOWER*, int, double, double, DPOINT, double, int, int, int) -> FTC_FOLLOWER* {
        return nullptr;
    },
    [](FTC_FOLLOWER*) {},
    [](FTC_FOLLOWER*, int* pnCount) -> FTC_POINT* {
        *pnCount = 0;
        return nullptr;
    },
    [](FTC_FOLLOWER*, int* pnCount) -> int* {
        *pnCount = 0;
        return nullptr;
    },
    [](FTC_FOLLOWER*, unsigned, int) {},
    [](FTC_FOLLOWER*, const FTC_RGBQUAD*, int, int) { return 0; },
};

constinit HandedCalls<NAV_MANAGER_CALLS> s_calls{kNoManager};
constinit HandedCalls<NAV_WEATHER_CALLS> s_weather{kNoWeather};
constinit HandedCalls<NAV_CHART_CALLS> s_chart{kNoChart};
constinit HandedCalls<NAV_CHART_CARD_CALLS> s_card{kNoCard};

} // namespace

void T_NAV_vSetManagerCalls(const NAV_MANAGER_CALLS* pCalls) {
    s_calls.hand_in(pCalls);
}

void T_NAV_vSetWeatherCalls(const NAV_WEATHER_CALLS* pCalls) {
    s_weather.hand_in(pCalls);
}

void T_NAV_vSetChartCalls(const NAV_CHART_CALLS* pCalls) {
    s_chart.hand_in(pCalls);
}

void T_NAV_vSetChartCardCalls(const NAV_CHART_CARD_CALLS* pCalls) {
    s_card.hand_in(pCalls);
}

const NAV_MANAGER_CALLS& nav_manager(void) {
    return s_calls.get();
}

const NAV_WEATHER_CALLS& nav_weather(void) {
    return s_weather.get();
}

const NAV_CHART_CALLS& nav_chart(void) {
    return s_chart.get();
}

const NAV_CHART_CARD_CALLS& nav_chart_card(void) {
    return s_card.get();
}
