// The chart's panes in the navigation views and the readout boxes it draws,
// which the navigation engine has registered through the calls the chart
// hands it (nav/engine/t_nav_manager_calls.h).
#pragma once

#include "core/runtime/types.h"
#include "ui/client/u_view.h"

// The chart view, the bird's-eye view and its split with the chart (none on
// a lake-chart card, IPCS 1), the chart-plus-chart view, and the readout
// layers over them and over the chart-and-sonar view.
void chart_register_views(void);
// The chart pane of a combined view, under the view's key and its split's.
void chart_register_pane(LAYER_ID eView, SPLIT_WINDOW_TYPE eWhere, FOURCHARID key,
                         FOURCHARID splitKey);
// The chart-and-pilot-book view with its readouts comes with a pilot book;
// without one it goes, and the chart view replaces it on screen.
void chart_follow_pilot_book(BOOLEAN bPresent);
// Makes the readout boxes the chart draws known to the readout framework and
// publishes them as pointer items (BPOS, BTIM, BTMO, BCTD, BTSP).
void chart_publish_boxes(void);
