// The calls the chart views hand the libraries below them at start-up.
#include "chart/pool/t_chart_pool.h"
#include "chart/pool/u_chart_generic.h"
#include "chart/views/chart_profile_rows.h"
#include "chart/views/t_chart_info_menu.h"
#include "chart/views/t_chart_layer.h"
#include "chart/views/t_chart_nav.h"
#include "chart/views/t_chart_nav_views_internal.h"
#include "chart/views/t_chart_setup.h"
#include "chart/views/t_nav_snapshot.h"
#include "chart/access/u_chart_cache.h"
#include "core/runtime/h_profile.h"
#include "lakechart/FollowTheContour.h"
#include "nav/engine/t_nav_manager_calls.h"
#include "platform/services/h_platform.h"
#include "ui/framework/ui_calls.h"
#include "vchart/Pl_defs.h"

namespace {
// The view keys, below the chart, take the screenshot preview away when the
// view changes through this.
constexpr UI_CHART_CALLS kViewCalls = {T_NAV_vUnRegisterSnapshotPreviewLayer};
// A chart profile switch, in the core, re-derives the chart's layer items
// through this; the profiles keep the items of the menu rows it names.
constexpr PROFILE_CHART_CALLS kProfileCalls = {T_CHART_LAYER_vSetupDatabaseItems,
                                               chart_rows::kProfileRows.data(),
                                               static_cast<U32>(chart_rows::kProfileRows.size())};
// The platform's set-up starts the chart card cache, the plotter's symbols
// and the photo toolkit, and its flash-store compare borrows the chart
// pool's pixel store, through these.
constexpr PLATFORM_CHART_CALLS kPlatformCalls = {
    U_CHART_CACHE_vInit, [] { plt_InstallPatternsAndBitmaps(); }, T_CHART_3D_vInitImageToolkit,
    T_CHART_vpAlloc, T_CHART_vReturnPixelStore};
// The navigation engine, below the chart, has the chart register its panes
// and readout boxes, set up its menus, take INFO's keys, draw the engine's
// notices and preview screenshots through these.
constexpr NAV_CHART_CALLS kEngineCalls = {
    chart_register_views,
    chart_register_pane,
    chart_follow_pilot_book,
    chart_publish_boxes,
    T_CHART_vCallRegisterChartSelectMenuItem,
    T_CHART_LAYER_bIsCustomNeeded,
    T_CHART_LAYER_vSetupCustomChartLayerMenu,
    T_NAV_INFO_bHandleKeys,
    T_CHART_INFO_vHandlePortInfoMenu,
    T_CHART_INFO_vAddNearestTargetVessel,
    T_NAV_vBusyNoticeDisplay,
    T_NAV_vTrackMemoryWarning,
    T_NAV_vBusyFormatNoticeDisplay,
    T_NAV_bShowSnapshotPreview,
    T_NAV_bSnapshotPreviewShown,
    T_NAV_vSetSnapshotThumbnailPreview,
    T_NAV_vUnRegisterSnapshotPreviewLayer,
};
// The engine's menus, keys, cursor and contour following ask the pool about
// the chart cards and have it redraw, declutter and follow contours through
// these.
constexpr NAV_CHART_CARD_CALLS kCardCalls = {
    T_CHART_vReRenderAll,
    T_CHART_vChartDeclutter,
    T_CHART_vChartDeclutterHandleZoom,
    T_CHART_vGetGridwiseMask,
    U_CHART_GENERIC_bIsChartCardOpen,
    U_CHART_GENERIC_bIsLakeChartCard,
    U_CHART_GENERIC_bIsFolderOnCard,
    U_CHART_GENERIC_nLakeListGetNumberOfRecords,
    U_CHART_GENERIC_bLakeListIsRecordValid,
    U_CHART_GENERIC_fLakeListGetLatitude,
    U_CHART_GENERIC_fLakeListGetLongitude,
    U_CHART_GENERIC_fLakeListGetChartScale,
    T_CHART_nGetFTCPaths,
    T_CHART_vSetQuillonPath,
    U_CHART_GENERIC_vTNWPilotInit,
    IsFTCCompatible,
    TNWQuillonRequestTrack,
    TNWQuillonClear,
    GetFTCTrack,
    GetFTCTrackDepths,
    TNWQuillonEnableSelectedContourHighlight,
    TNWQuillonEnableSelectionImage,
};
static_assert(PLATFORM_BORROWED_STORE_BYTES <= T_CHART_PIXEL_STORE_LENDABLE,
              "the pool lends the platform what it borrows");
} // namespace

// Linked into every program that links this library (see its CMakeLists).
extern const bool korvid_chart_handovers;
const bool korvid_chart_handovers =
    (T_VIEW_vSetChartCalls(&kViewCalls), H_PROFILE_vSetChartCalls(&kProfileCalls),
     H_PLATFORM_vSetChartCalls(&kPlatformCalls), T_NAV_vSetChartCalls(&kEngineCalls),
     T_NAV_vSetChartCardCalls(&kCardCalls), true);
