// Spot soundings: a depth value in the user's unit, whole units in the
// 6 x 11 font with the tenths in the 6 x 9 font lowered beside them, and an
// underscore under a drying height.
#include "vchart/Pl_defs.h"
#include "vchart/Pl_priv.h"
#include "vchart/gp_util.h"

#include <cmath>

namespace {

constexpr FONTINDEX kSmallFont = 0;
constexpr FONTINDEX kFont = 1;

// Through metres: from feet, from fathoms; to feet, to fathoms.
constexpr DOUBLE kFeetToMetres = 0.3048000000012192;
constexpr DOUBLE kFathomsToMetres = 1.8280867578532185;
constexpr DOUBLE kMetresToFeet = 3.280839895;
constexpr DOUBLE kMetresToFathoms = 0.54701999;

// Above these (metres, feet, fathoms) tenths are never printed.
constexpr DOUBLE kTenthsLimit[3] = {30.0, 98.42519685, 16.4105997};

} // namespace

ERRORCODE ConvertSpotSoundings(DOUBLE dValue, SINT iSource, SINT iTarget, SINT* piWhole,
                               SINT* piTenths, UCHAR* pucFlags) {
    DOUBLE b = std::fabs(dValue);
    if (iSource != iTarget) {
        if (iSource == 1) b *= kFeetToMetres;
        if (iSource == 2) b *= kFathomsToMetres;
        if (iTarget == 1) b *= kMetresToFeet;
        if (iTarget == 2) b *= kMetresToFathoms;
    }
    // A value beyond any depth (a damaged card) is held where the
    // thousandths still fit 32 bits rather than overflowing them.
    const DOUBLE thousandths = std::fmin(0.5 + b * 1000, 4.0e9);
    const UINT32 m = std::isnan(thousandths) ? 0 : static_cast<UINT32>(thousandths);
    *piWhole = static_cast<SINT>(m / 1000);
    *piTenths = static_cast<SINT>((m % 1000) / 100);
    UCHAR flags = dValue < 0 ? 2 : 0;
    const SINT unit = iTarget >= 0 && iTarget <= 2 ? iTarget : 0;
    if (*piTenths == 0 || b > kTenthsLimit[unit]) flags |= 1;
    *pucFlags = flags;
    return GP_OK;
}

ERRORCODE PrintSpotSoundings(PLTK_WINDOWINFO* pWindow, SINT x, SINT y, BOOL bUnderline, SINT iWhole,
                             SINT iTenths) {
    GR_CONTEXT* gc = pWindow->ptrGC;
    char text[34];
    ut_itoa(iWhole, text, 10);
    const SINT w = gr_GetFontWidth(kFont);
    const SINT h = gr_GetFontHeight(kFont);
    const SINT d = gr_GetFontDescender(kFont);
    const SINT n = ut_strlen(text);
    if (gr_Failed(gr_SetFontType(gc, kFont))) return GP_OK;
    const SINT x0 = x - (n * w + (iTenths >= 0 ? w : 0)) / 2;
    const SINT y0 = y - (h - d) / 2;
    gr_SetAbsPenPos(gc, x0, y0);
    if (gr_Failed(gr_PrintString(gc, text))) return GP_OK;
    if (bUnderline) {
        gr_SetAbsPenPos(gc, x0, y0 - 1);
        if (gr_Failed(gr_PrintString(gc, "_"))) return GP_OK;
    }
    if (iTenths >= 0) {
        char tenths[2] = {static_cast<char>('0' + iTenths % 10), 0};
        if (gr_Failed(gr_SetFontType(gc, kSmallFont))) return GP_OK;
        gr_SetAbsPenPos(gc, x0 + n * w, y0 - 2);
        gr_PrintString(gc, tenths);
    }
    return GP_OK;
}
