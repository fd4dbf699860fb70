// The recording fake of the chart view (fakes/chart_view.h).
#include "fakes/chart_view.h"

#include "chart/client/chart_client.h"
#include "chart/views/t_chart_nav.h"

FakeChartView g_fake_chart_view;

void T_CHART_3D_vToggleDisplayUpdateFreeze(BOOLEAN bFreeze) {
    if (bFreeze) ++g_fake_chart_view.freezes_3d;
}
// The waypoint manager's chart preview, as its stand-in: it draws nothing.
void T_CHART_vEnableChartInPopupWindow(BOOLEAN) {}
void T_CHART_vDrawChartInPopupWindow(BITMAP*, WINDOW_SPECIFICATION_POINTER, const POINT*,
                                     const U16*) {}
