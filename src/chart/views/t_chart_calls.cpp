// The overlay libraries' calls the chart view makes (chart/views/t_chart_view.h).
// They sit alone so that an overlay library, in handing them in, pulls
// nothing else of the chart view in.
#include "chart/views/t_chart_view.h"
#include "core/runtime/handed_calls.h"

namespace {

constexpr CHART_OVERLAY_CALLS kNoOverlay = {
    [](NAV_VIEW_INFO*, BOOLEAN, BOOLEAN) {},
    [](NAV_VIEW_INFO*, BOOLEAN) {},
    [](NAV_VIEW_INFO*, U16*) {},
    [](NAV_VIEW_INFO*) {},
    [](NAV_VIEW_INFO*) {},
};
constexpr CHART_WEATHER_CALLS kNoWeather = {
    [](NAV_VIEW_INFO*) {},
};

constinit HandedCalls<CHART_OVERLAY_CALLS> s_overlay{kNoOverlay};
constinit HandedCalls<CHART_WEATHER_CALLS> s_weather{kNoWeather};

} // namespace

void T_CHART_vSetOverlayCalls(const CHART_OVERLAY_CALLS* pCalls) {
    s_overlay.hand_in(pCalls);
}

void T_CHART_vSetWeatherCalls(const CHART_WEATHER_CALLS* pCalls) {
    s_weather.hand_in(pCalls);
}

const CHART_OVERLAY_CALLS& chart_overlay_calls(void) {
    return s_overlay.get();
}

const CHART_WEATHER_CALLS& chart_weather_calls(void) {
    return s_weather.get();
}
