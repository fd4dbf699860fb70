// The drawing elements the edit dialogs share with other screens: the title
// box, the more tab of the AIS target list, and the name helpers the chart
// overlays measure and draw item names with (the scroll tab has a file of
// its own).
// They read no dialog state, so they stand below their callers.

#include "graphics/graphics.h"
#include "ui/client/u_fonts.h"
#include "ui/client/ui_draw.h"
#include "wpmanager/client/t_nav_edit_panel.h"

using ui_draw::col;

namespace {

constexpr U32 kBoxFill = 128;
constexpr U32 kFace = 129;
constexpr U32 kMark = 130;
constexpr U32 kFrame = 131;

void line(BITMAP* b, U32 entry, S32 x0, S32 y0, S32 x1, S32 y1) {
    const POINT a{x0, y0}, e{x1, y1};
    G_LINE_vDraw(b, col(entry), &a, &e);
}

// A triangle of six lines, each one pixel further from the base
// and two pixels shorter at each end; step is +1 (pointing up) or -1.
void triangle(BITMAP* b, S32 x0, S32 x1, S32 y, S32 lines, S32 step) {
    for (S32 i = 0; i < lines; ++i)
        line(b, kMark, x0 + 2 * i, y + step * i, x1 - 2 * i, y + step * i);
}

} // namespace

U32 T_NAV_EDIT_u32GetWidthWaypointName(const FONT_DEF* pFont, const BYTE* pName) {
    if (pFont == nullptr || pName == nullptr) return 0;
    return G_STRING_u32GetWidth(pFont, pName);
}

void T_NAV_EDIT_vRenderWyptRteTrkName(BITMAP* pBitmap, COLOR color, POINT* pAnchor,
                                      const FONT_DEF* pFont, const BYTE* pName) {
    if (pBitmap == nullptr || pAnchor == nullptr || pFont == nullptr || pName == nullptr) return;
    G_STRING_vPut(pBitmap, color, pAnchor, pFont, pName);
}

void T_NAV_vDrawTitleBoxString(BITMAP* pBitmap, const char* pcTitle) {
    if (pBitmap == nullptr || pcTitle == nullptr) return;
    const S32 W = pBitmap->pixels_wide;
    const FONT_DEF* font = std_16x17_font_def_ptr;
    S32 tw = ui_draw::width(font, pcTitle);
    S32 baseline = 426;
    if (tw >= W - 38) {
        font = std_11x14_font_def_ptr;
        tw = ui_draw::width(font, pcTitle);
        baseline = 428;
    }
    S32 bw;
    if (W < 384)
        bw = 384;
    else if (tw + 38 < W)
        bw = tw > 344 ? tw + 39 : 384;
    else
        bw = W;
    const S32 left = (W - 160 - bw) / 2 + 160;
    ui_draw::box(pBitmap, kBoxFill, left, 410, bw, 50, 6, true);
    ui_draw::box(pBitmap, kFrame, left + 1, 411, bw - 2, 48, 5, false);
    ui_draw::box(pBitmap, kFrame, left + 2, 412, bw - 4, 46, 3, false);
    POINT at{(W - 160 - tw) / 2 + 160, baseline};
    G_STRING_vPut(pBitmap, col(kFrame), &at, font, reinterpret_cast<const BYTE*>(pcTitle));
}

void T_NAV_vDrawTitleBox(BITMAP* pBitmap, LANG_TEXT* pTitle, U32 nLang) {
    if (pTitle == nullptr) return;
    if (nLang >= NUMBER_OF_LANGUAGES) nLang = 0;
    const char* text = (*pTitle)[nLang] ? (*pTitle)[nLang] : (*pTitle)[0];
    T_NAV_vDrawTitleBoxString(pBitmap, text ? text : "");
}

void T_NAV_vDrawMoreDownTab(BITMAP* pBitmap, const POINT* pAnchor, BOOLEAN bUp, BOOLEAN bDown) {
    if (pBitmap == nullptr || pAnchor == nullptr) return;
    const S32 x = pAnchor->x, y = pAnchor->y;
    ui_draw::box(pBitmap, kBoxFill, x - 1, y - 1, 61, 17, 3, true);
    G_PIXEL_vPut(pBitmap, x + 59, y + 14, col(kBoxFill));
    ui_draw::box(pBitmap, kFrame, x, y, 59, 19, 3, true);
    ui_draw::box(pBitmap, kFace, x + 2, y + 2, 55, 15, 2, true);
    if (bUp) triangle(pBitmap, x + 5, x + 27, y + 5, 6, 1);
    if (bDown) triangle(pBitmap, x + 31, x + 53, y + 10, 6, -1);
}
