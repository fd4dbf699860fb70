// The navigation side of the weather panes (view 105 and the weather pane of
// view 106): their overlay, the boat and the weather cities, and the INFO
// key there, which asks the weather task about the cursor's point.
#pragma once

#include "chart/views/t_chart_nav.h"

// The weather pane's navigation overlay: the boat, then a marker on every
// weather city within 800 pixels of the pane's centre on both axes.
void T_NAV_WEATHER_vRenderWeatherNavOverlay(NAV_VIEW_INFO* pNVI);
// INFO in a weather cursor pane: with the cursor, the weather at the cursor
// in the information panel; without it, the weather info menu.
void T_NAV_WEATHER_vHandleXMWeatherInfo(void);
