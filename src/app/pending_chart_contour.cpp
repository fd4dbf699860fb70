// The chart views are not built yet: no lake-chart folder is open, so none
// is offered for contour following and no pick finds a contour; there is
// no chart image to draw again.
#include "chart/t_chart.h"
#include "chart/u_chart_generic.h"

int T_CHART_nGetFTCPaths(char (*)[8]) {
    return 0;
}
void T_CHART_vSetQuillonPath(const char*) {}
void T_CHART_vReRenderAll(void) {}
FTC_FOLLOWER* U_CHART_GENERIC_vTNWPilotInit(double, double, int, double, char*, int*, int*, int*,
                                            int*) {
    return nullptr;
}
