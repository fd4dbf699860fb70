// The chart task (CHARTTASK, mailbox M_CHART): its mail handler, the
// render checkpoint, the chart set-up sequence, palettes and auto zoom, and
// the background render of the chart panes' pictures into the image pool.
#pragma once

#include "chart/views/t_chart_view.h"
#include "core/runtime/types.h"
#include "ui/client/u_view.h"

void T_CHART_vMain(void);
// Drains the mailbox; TRUE when called from the render checkpoint (a
// setting change then aborts the render).
void T_CHART_vHandleMail(BOOLEAN bDetailedRenderInProgress);
// The checkpoint of a detailed render: serves pending mail and the view
// task's request for the chart libraries; TRUE when the render must stop.
BOOL T_CHART_bCheckpointDetailed(void);
// The whole chart set-up sequence: every chart file closed and set up anew.
void T_CHART_vReloadCharts(U32 nLanguage, BOOLEAN bZipmenu);
// Re-points the lake instance at the chart-plus-chart pane's card.
void T_CHART_vSwitchDualMMC(SPLIT_WINDOW_TYPE CurrentSide);
// Loads the chart colours of a palette setting (2 blue, 3 black, else white).
void T_CHART_vHandlePaletteChange(U32 u32Palette);
// One second's speed sample into the range history: TRUE when a new range
// holds on its third sample (a jump over two ranges is absorbed).
BOOLEAN T_CHART_bCrossSpeedRangeAt(double dMph);
// The same for the speed over ground now, only while auto zoom is on.
BOOLEAN T_CHART_bCrossSpeedRange(void);
void T_CHART_vResetSpeedHistory(void);

// ------------------------------------------------------ background render

// One background render of a pane kind at a scale (chart task, redraw
// tick): at most one image rendered. FALSE when nothing was attempted.
BOOLEAN T_CHART_bBackgroundRender(U32 nChartScale, CHART_TYPE eChartType, BOOLEAN bChartView);
// TRUE when rendering the view into pChartImage would not improve on
// pExistingChartImage.
BOOLEAN T_CHART_bIsChartImageSuitable(NAV_VIEW_INFO* pNVI, CHART_IMAGE* pChartImage,
                                      CHART_IMAGE* pExistingChartImage, S32 nOverZoom,
                                      S32 nSuitability, BOOLEAN bCoveredByView, BOOLEAN bChartView,
                                      BOOLEAN bCoveredByImage);
// Draws the chosen map into the view's image: GP_OK, T_CHART_RENDER_ABANDONED
// or the chart library's error.
ERRORCODE T_CHART_eRenderDetailedMap(MAPCONTEXT2* pMapContext, RESOURCECONTEXT2* pResourceContext,
                                     NAV_VIEW_INFO* pNVI, BOOLEAN bChartView);
// The live-chart overlay blend of one pixel: the overlay over the base with
// weight a of 256; magenta overlay pixels are transparent.
COLOR T_CHART_colorBlend(COLOR overlay, COLOR base, U32 a);
