// The calls the navigation overlays hand the libraries below them at
// start-up.
#include "chart/overlay/t_nav_overlay.h"
#include "chart/views/t_chart_view.h"
#include "chart/overlay_render/t_nav_render.h"
#include "ui/framework/ui_calls.h"

namespace {
// The chart view, below the overlays, draws a pane's overlay and saved
// tracks, the waypoint manager's chart window's items and a bird's-eye
// pane's heading posts and overlay through these.
constexpr CHART_OVERLAY_CALLS kChartCalls = {
    T_NAV_vDrawChartOverlay,   T_NAV_vRenderSavedTracks,  T_NAV_vDrawChartTwrSelected,
    T_NAV_vDrawHighwayCompass, T_NAV_vDrawHighwayOverlay,
};
// The readout framework names the active target through this.
constexpr UI_OVERLAY_CALLS kReadoutCalls = {T_NAV_INFOBOX_vGetQuillonActiveStr};
} // namespace

// Linked into every program that links this library (see its CMakeLists).
extern const bool korvid_chart_overlay_handovers;
const bool korvid_chart_overlay_handovers =
    (T_CHART_vSetOverlayCalls(&kChartCalls), T_INFO_vSetOverlayCalls(&kReadoutCalls), true);
