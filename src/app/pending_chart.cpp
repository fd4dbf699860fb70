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

#include "core/l_utils.h"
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

// Nothing is navigated to through the chart view yet: no target text.
void T_NAV_INFOBOX_vGetQuillonActiveStr(char* pacStr, U8*, BOOLEAN) {
    if (pacStr) pacStr[0] = '\0';
}

// No AIS dialogs yet: the AIS actions are refused with the bad click.
void T_NAV_vAisCPALimit(void) {
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
}
void T_NAV_vAisTargetList(void) {
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
}
// The bird's-eye pane is left plain white.
namespace {
void fill_pane(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow, COLOR colour) {
    const WINDOW_LOCATION& w = pWindow->drawWindow;
    if (w.s32ClipRight < w.s32ClipLeft || w.s32ClipTop < w.s32ClipBottom) return;
    const POINT at{w.s32ClipLeft, w.s32ClipBottom};
    G_BOX_vDrawFilled(pBitmap, colour, &at, static_cast<U32>(w.s32ClipRight - w.s32ClipLeft + 1),
                      static_cast<U32>(w.s32ClipTop - w.s32ClipBottom + 1));
}
} // namespace
void T_CHART_3D_vDrawPremier(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow) {
    if (pBitmap && pWindow) fill_pane(pBitmap, pWindow, 0xFFFF);
}
void T_NAV_INFOBOX_vDrawInfoLayer_Instrumentation_BigDigitsViews(BITMAP*,
                                                                 WINDOW_SPECIFICATION_POINTER) {}
