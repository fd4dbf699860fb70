// The chart subsystem is not built yet: the calls the platform makes, with
// the least behaviour that keeps it correct.
#include "chart/t_chart.h"
#include "chart/t_chart_3d.h"
#include "chart/t_chart_nav.h"
#include "core/l_sema.h"
#include "core/lsvc.h"
#include "core/h_database.h"
#include "graphics/color.h"
#include "graphics/graphics.h"

#include "host/host_dev.h"

#include <fcntl.h>

// The screen dump needs the graphics plane whether or not a 3D chart is
// drawn; reading it is all the 3D chart does for the dump.
void T_CHART_3D_vDumpActiveDisplayBuffer(U32* pu32Buffer) {
    constexpr size_t kPlaneBytes = 800 * 480 * 2;
    if (!pu32Buffer) return;
    int fd = host_open("/dev/fb0", O_RDONLY);
    if (fd <= 0) return;
    auto* out = reinterpret_cast<unsigned char*>(pu32Buffer);
    size_t done = 0;
    while (done < kPlaneBytes) {
        ssize_t n = host_read(fd, out + done, kPlaneBytes - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    host_close(fd);
}

// No view on screen shows a chart.
BOOLEAN T_NAV_bIsMyChartView(S32) {
    return FALSE;
}
BOOLEAN T_NAV_bIsMyBirdsEyeView(S32) {
    return FALSE;
}

// Nothing is navigated to through the chart view yet: no target text.
void T_NAV_INFOBOX_vGetQuillonActiveStr(char* pacStr, U8*, BOOLEAN) {
    if (pacStr) pacStr[0] = '\0';
}

// The chart panes that take the cursor, answered from the view numbers alone
// until the chart views are built.
BOOLEAN T_NAV_bIsMyChartCursorView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
    if (eView == UNKNOWN_VIEW) eView = U_VIEW_eCurrentView();
    if (eSplit == UNKNOWN_SPLIT) eSplit = U_VIEW_eCurrentSplit();
    switch (eView) {
    case CHART_VIEW_PRIORITY:
    case CHART_PLUS_CHART_VIEW_PRIORITY:
    case CHART_PLUS_XMWEATHER_VIEW_PRIORITY:
    case XMWEATHER_VIEW_PRIORITY:
        return TRUE;
    case CHART_PLUS_2D_VIEW_PRIORITY:
    case CHART_PLUS_DOWNRIGGER_VIEW_PRIORITY:
    case CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY:
        return eSplit == SPLIT_RIGHT_WINDOW ? TRUE : FALSE;
    case CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY:
    case RADAR_PLUS_CHART_VIEW_PRIORITY:
        return eSplit == SPLIT_LEFT_WINDOW ? TRUE : FALSE;
    default:
        return FALSE;
    }
}

// The 3D panes that take the cursor, from the view numbers alone.
BOOLEAN T_NAV_bIsMyBirdsEyeCursorView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
    if (eView == UNKNOWN_VIEW) eView = U_VIEW_eCurrentView();
    if (eSplit == UNKNOWN_SPLIT) eSplit = U_VIEW_eCurrentSplit();
    return eView == BIRDS_EYE_VIEW_PRIORITY ||
                   (eView == CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY && eSplit == SPLIT_LEFT_WINDOW)
               ? TRUE
               : FALSE;
}
BOOLEAN T_NAV_bIsMyChartPlusChartLeftView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
    if (eView == UNKNOWN_VIEW) eView = U_VIEW_eCurrentView();
    if (eSplit == UNKNOWN_SPLIT) eSplit = U_VIEW_eCurrentSplit();
    return eView == CHART_PLUS_CHART_VIEW_PRIORITY && eSplit == SPLIT_LEFT_WINDOW ? TRUE : FALSE;
}
// No weather view takes the cursor and no information panel is open.
BOOLEAN T_NAV_WEATHER_bIsMyWeatherCursorView(LAYER_ID, SPLIT_WINDOW_TYPE) {
    return FALSE;
}
BOOLEAN T_NAV_INFO_bHandleKeys(const MSG_KEY_CHANGE*) {
    return FALSE;
}
// No port is known.
void T_CHART_INFO_vHandlePortInfoMenu(const POINT*, const POSITION*) {}
// No notice to draw, no weather pane, no AIS dialogs and no chart
// information panel yet: the AIS actions are refused with the bad click.
void T_NAV_vBusyNoticeDisplay(BITMAP*, WINDOW_SPECIFICATION_POINTER) {}
void T_NAV_vAisCPALimit(void) {
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
}
void T_NAV_vAisTargetList(void) {
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
}
void T_CHART_INFO_vAddNearestTargetVessel(void) {}
// No chart card is ever read, so a chart pane is what a unit without charts
// shows: the chart background, and for the active pane the scale of its
// zoom step published as ICPM, which the cursor, snapping and path search
// measure pixels with. The bird's-eye pane is left plain white.
namespace {
void fill_pane(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow, COLOR colour) {
    const WINDOW_LOCATION& w = pWindow->drawWindow;
    if (w.s32ClipRight < w.s32ClipLeft || w.s32ClipTop < w.s32ClipBottom) return;
    const POINT at{w.s32ClipLeft, w.s32ClipBottom};
    G_BOX_vDrawFilled(pBitmap, colour, &at, static_cast<U32>(w.s32ClipRight - w.s32ClipLeft + 1),
                      static_cast<U32>(w.s32ClipTop - w.s32ClipBottom + 1));
}
} // namespace
void T_CHART_vDrawChartView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow) {
    if (!pBitmap || !pWindow) return;
    fill_pane(pBitmap, pWindow, gCOLOR_pcolColorTable ? gCOLOR_pcolColorTable[100] : 0xFFFF);
    const bool left = pWindow->currentLayer == CHART_PLUS_CHART_VIEW_PRIORITY &&
                      pWindow->drawWindowType == SPLIT_LEFT_WINDOW;
    const bool active = pWindow->currentLayer != CHART_PLUS_CHART_VIEW_PRIORITY ||
                        pWindow->drawWindowType == pWindow->activeWindow;
    S32 scale = 0;
    BOOLEAN valid = FALSE;
    if (!active ||
        !H_DATABASE_bFetchS32(left ? FCID("SNCL") : FCID("SNCS"), &scale, &valid, nullptr) ||
        !valid || scale < 2 || scale > 32)
        return;
    H_DATABASE_bUpdateEverythingS32(FCID("ICPM"), static_cast<S32>(1u << (32 - scale)), P_NORMAL,
                                    D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}
void T_CHART_3D_vDrawPremier(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow) {
    if (pBitmap && pWindow) fill_pane(pBitmap, pWindow, 0xFFFF);
}
void T_NAV_INFOBOX_vDrawInfoLayer_Instrumentation_BigDigitsViews(BITMAP*,
                                                                 WINDOW_SPECIFICATION_POINTER) {}

// The overlays over the radar picture draw nothing until the overlays are
// built.
void T_NAV_vDrawRadarOverlay(NAV_VIEW_INFO*) {}
void T_NAV_vDrawRadarAisOverlay(NAV_VIEW_INFO*) {}
