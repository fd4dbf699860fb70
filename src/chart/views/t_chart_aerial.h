// What the background render draws into a chart image besides the chart
// itself: the card's aerial photos blended under or over the chart, the
// areas no chart area filled, and the symbols of port-service sites. The
// two layer-code call-backs run in the chart task inside the plotter's
// layer loop, on the image and view the render is drawing (s_pChartImage,
// s_pNVI); each hands over to its successor once it has acted, and the
// chain ends in the grid's call-back.
#pragma once

#include "chart/views/t_chart_nav.h"
#include "chart/pool/t_chart_pool.h"
#include "core/runtime/types.h"
#include "graphics/raster/gp_gl.h"
#include "vchart/Pl_defs.h"

// The chart task's 3D overlay style (the setting SPCO).
typedef enum : U32 {
    PREMIER_OVERLAY_HIDDEN = 0,
    PREMIER_OVERLAY_LAND = 1,
    PREMIER_OVERLAY_LAND_AND_WATER = 2,
} PREMIER_OVERLAY_STYLE;

// The image the background render draws and the view it draws it for,
// both set by the render for the time of a detailed render; and the
// render's polygon filler, whose inverse mask holds the pixels no chart
// area has filled.
extern CHART_IMAGE* s_pChartImage;
extern NAV_VIEW_INFO* s_pNVI;
extern GL_POLYFILL s_PolyFill_Chart;

// Waits for the first layer the overlay style draws photos under (style
// LAND: the first layer other than 62; LAND_AND_WATER: the first that is
// not an area layer), then draws the photos of the image's chart device
// into the image and hands over to the unfilled areas (style LAND) or the
// grid. With style HIDDEN it hands over to the grid at once.
void T_CHART_vLayerCodeCallbackDrawAerialPhotos(PLTK_WINDOWINFO* pChartWinInfo, UCHAR ucLayerCode);
// Waits while layers 62 and 38 are drawn, then fills what no chart area
// covered with raster colour 15 and hands over to the grid.
void T_CHART_vLayerCodeCallbackFillUnfilledAreas(PLTK_WINDOWINFO* pChartWinInfo, UCHAR ucLayerCode);
// (The grid's call-back, the successor of both, is in t_chart_view.h.)

// Draws the ports (below scale 16) and the tide and current stations (below
// scale 19) of every port-services table into the view: GP_OK, or 0x8100
// when the card went during the call.
ERRORCODE T_CHART_eRenderBluePageInfo(NAV_VIEW_INFO* pNVI);
