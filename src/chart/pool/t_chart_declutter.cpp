// The temporary declutter: ten seconds of a chart without its detail.
#include "chart/pool/t_chart_pool.h"

#include "core/runtime/l_sema.h"
#include "core/runtime/l_timer.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"

namespace {

constexpr S32 kDeclutterMs = 10000;

TIMER_INFO* s_clkChartDeclutter;

} // namespace

void T_CHART_vChartDeclutter(void) {
    if (!s_bChartDeclutterEnable) {
        if (!s_clkChartDeclutter) s_clkChartDeclutter = L_TIMER_Allocate();
        if (s_clkChartDeclutter) {
            s_bChartDeclutterEnable = true;
            L_TIMER_Start(s_clkChartDeclutter, kDeclutterMs, 0, SEMA_CHART_CHART_DECLUTTER);
            log_me("chart: decluttered for %d s", kDeclutterMs / 1000);
            s_bInvalidateChartImages = true;
        }
    }
    L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_CHART_vChartDeclutterHandleZoom(void) {
    if (!s_bChartDeclutterEnable) return;
    if (s_clkChartDeclutter) L_TIMER_Stop(s_clkChartDeclutter);
    s_bChartDeclutterEnable = false;
}

BOOLEAN T_CHART_bDeclutterTimerExists(void) {
    return s_clkChartDeclutter ? TRUE : FALSE;
}
