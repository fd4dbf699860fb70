// The calls the chart views hand the libraries below them at start-up.
#include "chart/t_chart_layer.h"
#include "chart/t_chart_nav.h"
#include "core/h_profile.h"
#include "ui/ui_calls.h"

namespace {
// The view keys, below the chart, take the screenshot preview away when the
// view changes through this.
constexpr UI_CHART_CALLS kViewCalls = {T_NAV_vUnRegisterSnapshotPreviewLayer};
// A chart profile switch, in the core, re-derives the chart's layer items
// through this.
constexpr PROFILE_CHART_CALLS kProfileCalls = {T_CHART_LAYER_vSetupDatabaseItems};
} // namespace

// Linked into every program that links this library (see its CMakeLists).
extern const bool korvid_chart_handovers;
const bool korvid_chart_handovers =
    (T_VIEW_vSetChartCalls(&kViewCalls), H_PROFILE_vSetChartCalls(&kProfileCalls), true);
