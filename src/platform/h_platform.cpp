// Platform bring-up.
#include "platform/h_platform.h"

#include "chart/t_chart_3d.h"
#include "chart/u_chart_cache.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "graphics/raster/gp_gl.h"
#include "platform/dd_sd.h"
#include "vchart/Pl_defs.h"

namespace {

// The built-in raster fonts, owned here for the life of the process.
FONT s_fonts[3];

} // namespace

void H_PLATFORM_vSetup(void) {
    G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);
    DD_SD_vInit();
    U_CHART_CACHE_vInit();
    gr_SetColorPalette(&gCOLOR_pcolColorTable[148]);
    fnt_INIT_Zidideziv06x09(&s_fonts[0]);
    gr_AddFont(&s_fonts[0], 0);
    fnt_INIT_Zidideziv06x11(&s_fonts[1]);
    gr_AddFont(&s_fonts[1], 1);
    fnt_INIT_Zidideziv09x15(&s_fonts[2]);
    gr_AddFont(&s_fonts[2], 2);
    plt_InstallPatternsAndBitmaps();
    T_CHART_3D_vInitImageToolkit();
}
