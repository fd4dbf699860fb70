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

// Nothing is navigated to through the chart view yet: no target text.
void T_NAV_INFOBOX_vGetQuillonActiveStr(char* pacStr, U8*, BOOLEAN) {
    if (pacStr) pacStr[0] = '\0';
}

namespace {
void fill_pane(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow, COLOR colour) {
    const WINDOW_LOCATION& w = pWindow->drawWindow;
    if (w.s32ClipRight < w.s32ClipLeft || w.s32ClipTop < w.s32ClipBottom) return;
    const POINT at{w.s32ClipLeft, w.s32ClipBottom};
    G_BOX_vDrawFilled(pBitmap, colour, &at, static_cast<U32>(w.s32ClipRight - w.s32ClipLeft + 1),
                      static_cast<U32>(w.s32ClipTop - w.s32ClipBottom + 1));
}
} // namespace
// The perspective overlay of the 3D frame is not built: the frame is shown
// without one.
void T_CHART_vDrawPremierHighwayViewOverlay(NAV_VIEW_INFO*, LAYER_ID) {}
void T_NAV_INFOBOX_vDrawInfoLayer_Instrumentation_BigDigitsViews(BITMAP*,
                                                                 WINDOW_SPECIFICATION_POINTER) {}

// The weather pane is filled plainly; the scale of its zoom level is
// published as the weather chart's scale, as the chart would.
void T_CHART_vDrawWeatherView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow) {
    if (pBitmap && pWindow) fill_pane(pBitmap, pWindow, 0xFFFF);
    S32 zoom = 0;
    if (!db_read_valid_s32(FCID("SNCW"), &zoom) || zoom < 8 || zoom > 31) return;
    const S32 scale = static_cast<S32>(U32{1} << (32 - zoom));
    S32 now = 0;
    if (db_read_valid_s32(FCID("IWPM"), &now) && now == scale) return;
    H_DATABASE_bUpdateEverythingS32(FCID("IWPM"), scale, P_NORMAL, D_UNKNOWN, nullptr,
                                    DB_NO_TIMEOUT);
}
