// What the chart view calls of the navigation overlays and of the aerial
// photos, which are not built yet. Apart from the chart's other stand-ins
// (and from pending_chart_view.cpp, which a test fake replaces whole): only
// programs with the chart view pull these in.
#include "chart/t_chart_aerial.h"
#include "chart/t_chart_view.h"

// No overlay is drawn over a chart pane and no saved track into a picture.
void T_NAV_vDrawChartOverlay(NAV_VIEW_INFO*, BOOLEAN, BOOLEAN) {}
void T_NAV_vRenderSavedTracks(NAV_VIEW_INFO*, BOOLEAN) {}

// Until the aerial photos land: no photo is laid, the grid's call-back takes
// over at once (so the picture is still published at its first line layer),
// and no port-service icon is drawn.
void T_CHART_vLayerCodeCallbackDrawAerialPhotos(PLTK_WINDOWINFO* pChartWinInfo, UCHAR ucLayerCode) {
    pChartWinInfo->LayerCodeCallback = T_CHART_vLayerCodeCallbackLatLonLines;
    T_CHART_vLayerCodeCallbackLatLonLines(pChartWinInfo, ucLayerCode);
}
ERRORCODE T_CHART_eRenderBluePageInfo(NAV_VIEW_INFO*) {
    return 0x80000000u;
}
