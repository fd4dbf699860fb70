// The calls the weather panes' overlay hands the libraries below it at
// start-up.
#include "chart/views/t_chart_view.h"
#include "chart/weather/t_nav_weather.h"
#include "nav/engine/t_nav_manager_calls.h"

namespace {
// The chart view, below the weather panes, draws their navigation overlay
// through this.
constexpr CHART_WEATHER_CALLS kChartCalls = {T_NAV_WEATHER_vRenderWeatherNavOverlay};
// The navigation task's INFO key in a weather pane comes here.
constexpr NAV_WEATHER_CALLS kEngineCalls = {
    []() -> BOOLEAN {
        T_NAV_WEATHER_vHandleXMWeatherInfo();
        return TRUE;
    },
};
} // namespace

// Linked into every program that links this library (see its CMakeLists).
extern const bool korvid_chart_weather_handovers;
const bool korvid_chart_weather_handovers =
    (T_CHART_vSetWeatherCalls(&kChartCalls), T_NAV_vSetWeatherCalls(&kEngineCalls), true);
