// The owners' calls the user interface's tasks make (ui/framework/ui_calls.h). They
// sit alone so that an owner, in handing them in, pulls nothing else of the
// user interface in.
#include "ui/framework/ui_calls.h"

#include "core/runtime/handed_calls.h"

namespace {

constexpr UI_ENGINE_CALLS kNoEngine = {
    [] {},
    []() -> BOOLEAN { return FALSE; },
    []() -> BOOLEAN { return FALSE; },
    [] {},
};
constexpr UI_CHART_CALLS kNoChart = {
    [] {},
};
constexpr UI_OVERLAY_CALLS kNoOverlay = {
    [](char* pacStr, U8*, BOOLEAN) { pacStr[0] = '\0'; },
};
constexpr UI_SONAR_CALLS kNoSonar = {
    []() -> BOOLEAN { return FALSE; },
};

constinit HandedCalls<UI_ENGINE_CALLS> s_engine{kNoEngine};
constinit HandedCalls<UI_CHART_CALLS> s_chart{kNoChart};
constinit HandedCalls<UI_OVERLAY_CALLS> s_overlay{kNoOverlay};
constinit HandedCalls<UI_SONAR_CALLS> s_sonar{kNoSonar};

} // namespace

void T_VIEW_vSetEngineCalls(const UI_ENGINE_CALLS* pCalls) {
    s_engine.hand_in(pCalls);
}

void T_VIEW_vSetChartCalls(const UI_CHART_CALLS* pCalls) {
    s_chart.hand_in(pCalls);
}

void T_INFO_vSetOverlayCalls(const UI_OVERLAY_CALLS* pCalls) {
    s_overlay.hand_in(pCalls);
}

void T_STARTUP_vSetSonarCalls(const UI_SONAR_CALLS* pCalls) {
    s_sonar.hand_in(pCalls);
}

const UI_ENGINE_CALLS& ui_engine(void) {
    return s_engine.get();
}

const UI_CHART_CALLS& ui_chart(void) {
    return s_chart.get();
}

const UI_OVERLAY_CALLS& ui_overlay(void) {
    return s_overlay.get();
}

const UI_SONAR_CALLS& ui_sonar(void) {
    return s_sonar.get();
}
