// Aerial photos and port-service sites drawn into a chart picture by the
// background render.
#pragma once

#include "chart/t_chart_nav.h"
#include "vchart/Pl_defs.h"

// Layer-code call-back of a detailed render that lays the aerial photos
// under the chart's lines; hands on to the latitude/longitude grid's.
void T_CHART_vLayerCodeCallbackDrawAerialPhotos(PLTK_WINDOWINFO* pChartWinInfo, UCHAR ucLayerCode);
// The port-service icons of the picture's area: success, or 0x8100 when
// the card went during the call.
ERRORCODE T_CHART_eRenderBluePageInfo(NAV_VIEW_INFO* pNVI);
