// The chart view chooser: which map of the open charts is drawn for a
// requested scale index and centre, with its map context set up and a
// suitability the image cache compares. Reads the card (the layer count):
// the caller holds the chart-library lock under its recovery point.
#pragma once

#include "chart/access/u_chart_cache.h"
#include "core/runtime/types.h"
#include "graphics/g_types.h"
#include "vchart/Gp2Chart.h"

// No chart is open or no map serves the view.
constexpr ERRORCODE T_CHART_NO_CHART = 0x10008108u;

// Chooses the map for scale nChartScale at the centre (map metres) among
// the open charts of the file type; sets *pMapContext up (its video size
// set before) and the centre's relative pixel. GP_OK, T_CHART_NO_CHART, or
// the chart library's error.
ERRORCODE T_CHART_eChooseView(CHART_FILETYPE eChartFileType, S32 nChartScale,
                              const POINT* pptCenterMM, MAPCONTEXT2* pMapContext,
                              POINT* pptCenterRel, S32 nAllowedOverzoomLevels, S32* pnSuitability,
                              BOOLEAN* pbCovered, BOOLEAN bChartView);
// Clears the map context's header, zoom, view and chart view, switches its
// layers off and stores the video size.
void T_CHART_vInitializeMapContext(MAPCONTEXT2* pMapContext, S32 nSizeX, S32 nSizeY);
// The map and resource context of the chart pane the user works in.
BOOLEAN T_CHART_bGetCurrentMapContext(CHART_FILETYPE eChartFileType, const POINT* pptCenterMM,
                                      MAPCONTEXT2* pMapContext,
                                      RESOURCECONTEXT2** ppResourceContext);
BOOLEAN T_CHART_bGetResourceContext(RESOURCECONTEXT2** pResourceContext, SINT nChartId);
BOOLEAN T_CHART_bGetMapDirectory(MAPDIRECTORY2** pMapDirectory, int nChartId);
