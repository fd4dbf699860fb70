// The chart subsystem is not built yet: the calls the platform makes, with
// the least behaviour that keeps it correct.
#include "chart/t_chart.h"
#include "chart/t_chart_3d.h"
#include "chart/t_chart_3d_internal.h"
#include "chart/t_chart_nav.h"
#include "core/lsvc.h"
#include "core/h_database.h"
#include "graphics/color.h"
#include "graphics/graphics.h"

#include "core/l_utils.h"

#include <algorithm>

// The perspective overlay of the 3D frame is not built: the frame is shown
// without one.
void T_CHART_vDrawPremierHighwayViewOverlay(NAV_VIEW_INFO*, LAYER_ID) {}
