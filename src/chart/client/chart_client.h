// What the user interface, the platform and the tasks that only ask about
// the view call of the chart. UNKNOWN_VIEW and UNKNOWN_SPLIT ask the view
// predicates about the view and split on screen.
#pragma once

#include "core/runtime/message.h"
#include "core/runtime/types.h"
#include "ui/client/u_view.h"

// ---------------------------------------------------------- view predicates

// Which views hold a 2D chart pane, a bird's-eye pane, or the
// chart-plus-chart split.
BOOLEAN T_NAV_bIsMyChartView(S32 eView);
BOOLEAN T_NAV_bIsMyBirdsEyeView(S32 eView);
BOOLEAN T_NAV_bIsMyChartPlusChartView(S32 eView);
// The pane the main chart scale (SNCS) draws: the full chart view and the
// chart side of the split views, the right pane of chart-plus-chart.
BOOLEAN T_NAV_bIsMyChartMainView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);
// The weather view, and the weather pane of chart plus weather.
BOOLEAN T_NAV_WEATHER_bIsMyWeatherView(LAYER_ID eView);
// TRUE for the chart panes that take the cursor.
BOOLEAN T_NAV_bIsMyChartCursorView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);
// The left pane of the chart-plus-chart split.
BOOLEAN T_NAV_bIsMyChartPlusChartLeftView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);
// The 3D panes in which the cursor key steers along the cursor's heading.
BOOLEAN T_NAV_bIsMyBirdsEyeCursorView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);
// The weather panes that take the cursor.
BOOLEAN T_NAV_WEATHER_bIsMyWeatherCursorView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);

// ---------------------------------------------------------------- 3D chart

// The freeze mail (CMD_ID_FREEZE_3D_LAYER).
typedef struct {
    GENERIC_MESSAGE header;
    BOOLEAN bFreeze;
} MSG_FREEZE_3D_LAYER;

// Reads the graphics plane ("/dev/fb0", 800 x 480 RGB565, 768000 bytes) into
// the buffer; when the device cannot be opened the buffer is left as it was.
// The screen dump calls it first, then lays the overlay over it.
void T_CHART_3D_vDumpActiveDisplayBuffer(U32* pu32Buffer);
// TRUE stops the 3D chart from changing its picture while the screen is
// frozen; FALSE resumes.
void T_CHART_3D_vToggleDisplayUpdateFreeze(BOOLEAN bFreeze);

// -------------------------------------------------------------- store demo

// The lake chart's store-demo flag (IPCG): the given value in the
// point-of-sale state, FALSE in every other.
void U_CHART_GENERIC_vSetPOSMode(BOOLEAN bOn);
BOOLEAN U_CHART_GENERIC_bIsPOSMode(void);
