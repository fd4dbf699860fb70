// The re-render other tasks ask for when what they draw into the cached
// chart images changed (a module of its own, so that a test program may
// record the call in its place).
#include "chart/pool/t_chart_pool.h"

void T_CHART_vReRenderAll(void) {
    s_stateMain.bInvalidateSavedBitmap = true;
    s_stateLeft.bInvalidateSavedBitmap = true;
    s_stateXMWeather.bInvalidateSavedBitmap = true;
    s_bInvalidateChartImages = true;
}
