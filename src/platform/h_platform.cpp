// Platform bring-up.
#include "platform/h_platform.h"

#include "core/l_utils.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "graphics/raster/gp_gl.h"

// Services of subsystems that may not be part of this build yet (memory
// cards, chart cache, vector chart symbols, 3D photo toolkit): weak
// references, skipped while nothing defines them.
void DD_SD_vInit(void) __attribute__((weak));
void U_CHART_CACHE_vInit(void) __attribute__((weak));
void plt_InstallPatternsAndBitmaps(void) __attribute__((weak));
void T_CHART_3D_vInitImageToolkit(void) __attribute__((weak));
// The raster library may still be on its way: weak as well.
ERRORCODE gr_SetColorPalette(const U16* palette) __attribute__((weak));
ERRORCODE gr_AddFont(FONT* font, FONTINDEX slot) __attribute__((weak));
SINT fnt_INIT_Zidideziv06x09(FONT* font) __attribute__((weak));
SINT fnt_INIT_Zidideziv06x11(FONT* font) __attribute__((weak));
SINT fnt_INIT_Zidideziv09x15(FONT* font) __attribute__((weak));

namespace {

// The built-in raster fonts, owned here for the life of the process.
FONT s_fonts[3];

} // namespace

void H_PLATFORM_vSetup(void) {
    G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);
    if (DD_SD_vInit) DD_SD_vInit();
    if (U_CHART_CACHE_vInit) U_CHART_CACHE_vInit();
    if (gr_SetColorPalette) gr_SetColorPalette(&gCOLOR_pcolColorTable[148]);
    if (gr_AddFont && fnt_INIT_Zidideziv06x09 && fnt_INIT_Zidideziv06x11 &&
        fnt_INIT_Zidideziv09x15) {
        fnt_INIT_Zidideziv06x09(&s_fonts[0]);
        gr_AddFont(&s_fonts[0], 0);
        fnt_INIT_Zidideziv06x11(&s_fonts[1]);
        gr_AddFont(&s_fonts[1], 1);
        fnt_INIT_Zidideziv09x15(&s_fonts[2]);
        gr_AddFont(&s_fonts[2], 2);
    }
    if (plt_InstallPatternsAndBitmaps) plt_InstallPatternsAndBitmaps();
    if (T_CHART_3D_vInitImageToolkit) T_CHART_3D_vInitImageToolkit();
}
