// What the chart view calls of the navigation overlays, which are not built
// yet. Apart from the chart's other stand-ins (and from pending_chart_view.cpp,
// which a test fake replaces whole): only programs with the chart view pull
// these in.
#include "chart/t_chart_view.h"

// No overlay is drawn over a chart pane and no saved track into a picture.
void T_NAV_vDrawChartOverlay(NAV_VIEW_INFO*, BOOLEAN, BOOLEAN) {}
void T_NAV_vRenderSavedTracks(NAV_VIEW_INFO*, BOOLEAN) {}
