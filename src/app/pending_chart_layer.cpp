// The chart task is not built yet: nothing reads the layer switches, so the
// settings-profile code has nothing to re-derive after a chart profile switch.
#include "chart/t_chart_layer.h"

void T_CHART_LAYER_vSetupDatabaseItems(BOOLEAN) {}
