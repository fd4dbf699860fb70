// Platform bring-up.
#include "platform/services/h_platform.h"

#include "graphics/color.h"
#include "graphics/graphics.h"
#include "graphics/raster/gp_gl.h"
#include "platform/services/dd_sd.h"

namespace {

// The built-in raster fonts, owned here for the life of the process.
FONT s_fonts[3];

} // namespace

void H_PLATFORM_vSetup(void) {
    const PLATFORM_CHART_CALLS& chart = platform_chart_calls();
    G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);
    DD_SD_vInit();
    chart.pfInitChartCache();
    gr_SetColorPalette(&gCOLOR_pcolColorTable[148]);
    fnt_INIT_Zidideziv06x09(&s_fonts[0]);
    gr_AddFont(&s_fonts[0], 0);
    fnt_INIT_Zidideziv06x11(&s_fonts[1]);
    gr_AddFont(&s_fonts[1], 1);
    fnt_INIT_Zidideziv09x15(&s_fonts[2]);
    gr_AddFont(&s_fonts[2], 2);
    chart.pfInstallChartSymbols();
    chart.pfInitImageToolkit();
}
