// The chart task's own calls: its mail handler, the render checkpoint, the
// chart set-up sequence, palettes and auto zoom (for the chart modules and
// the tests).
#pragma once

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
// TRUE while heading-up orientation holds a frozen heading (in *pfHeading).
BOOLEAN T_CHART_bHeadingFrozen(F32* pfHeading);
// Freezes the heading course up starts from (or lets it go).
void T_CHART_vFreezeHeading(BOOLEAN bFrozen, F32 fHeading);
// What the bird's-eye pane shares with the chart view's main pane: the
// saved frame (an 800 x 480 bitmap on its buffer), whether the waypoint
// manager's chart window holds the chart, and the view drawn last (a
// different one invalidates the saved frames).
BITMAP* T_CHART_pSavedFrame(BITMAP* pHeader);
BOOLEAN T_CHART_bChartInPopupWindow(void);
void T_CHART_vNoteView(S32 eView);
