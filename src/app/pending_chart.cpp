// Calls into the chart view and its navigation overlays, which are not
// built yet: no 3D chart renders, no snapshot preview is shown, and the
// MARK key marks nothing.
#include "chart/t_chart_3d.h"
#include "chart/t_nav.h"

void T_CHART_3D_vToggleDisplayUpdateFreeze(BOOLEAN) {}
void T_NAV_vUnRegisterSnapshotPreviewLayer(void) {}
void T_NAV_vHandleMark(void) {}
