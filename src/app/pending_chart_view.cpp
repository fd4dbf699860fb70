// What the user-interface framework calls of the chart view and its
// navigation overlays, which are not built yet. Apart from the chart's other
// stand-ins so that a test program can record these calls itself.
#include "chart/t_chart_3d.h"
#include "chart/t_chart_aerial.h"
#include "chart/t_chart_nav.h"

// No snapshot preview is shown.
void T_NAV_vUnRegisterSnapshotPreviewLayer(void) {}
