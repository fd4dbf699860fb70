// The chart views are not built yet: no view on screen shows a chart.
#include "chart/t_nav.h"

BOOLEAN T_NAV_bIsMyChartView(S32) {
    return FALSE;
}

BOOLEAN T_NAV_bIsMyBirdsEyeView(S32) {
    return FALSE;
}
