// The calls the chart views hand the libraries below them at start-up.
#include "chart/pool/t_chart_pool.h"
#include "chart/views/t_chart_layer.h"
#include "chart/views/t_chart_nav.h"
#include "chart/access/u_chart_cache.h"
#include "core/runtime/h_profile.h"
#include "platform/services/h_platform.h"
#include "ui/framework/ui_calls.h"
#include "vchart/Pl_defs.h"

namespace {
// The view keys, below the chart, take the screenshot preview away when the
// view changes through this.
constexpr UI_CHART_CALLS kViewCalls = {T_NAV_vUnRegisterSnapshotPreviewLayer};
// A chart profile switch, in the core, re-derives the chart's layer items
// through this.
constexpr PROFILE_CHART_CALLS kProfileCalls = {T_CHART_LAYER_vSetupDatabaseItems};
// The platform's set-up starts the chart card cache, the plotter's symbols
// and the photo toolkit, and its flash-store compare borrows the chart
// pool's pixel store, through these.
constexpr PLATFORM_CHART_CALLS kPlatformCalls = {
    U_CHART_CACHE_vInit, [] { plt_InstallPatternsAndBitmaps(); }, T_CHART_3D_vInitImageToolkit,
    T_CHART_vpAlloc, T_CHART_vReturnPixelStore};
static_assert(PLATFORM_BORROWED_STORE_BYTES <= T_CHART_PIXEL_STORE_LENDABLE,
              "the pool lends the platform what it borrows");
} // namespace

// Linked into every program that links this library (see its CMakeLists).
extern const bool korvid_chart_handovers;
const bool korvid_chart_handovers =
    (T_VIEW_vSetChartCalls(&kViewCalls), H_PROFILE_vSetChartCalls(&kProfileCalls),
     H_PLATFORM_vSetChartCalls(&kPlatformCalls), true);
