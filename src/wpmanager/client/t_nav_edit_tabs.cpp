// The scroll tab beside a list: an up mark when rows lie above, a down mark
// when rows lie below. The edit dialogs, the chart-object information panel
// and the weather diagnostics screen draw it.
#include "graphics/color.h"
#include "graphics/graphics.h"

namespace {

void line(BITMAP* b, COLOR c, S32 x0, S32 y0, S32 x1, S32 y1) {
    const POINT a{x0, y0}, e{x1, y1};
    G_LINE_vDraw(b, c, &a, &e);
}

} // namespace

void T_NAV_vDrawScrollTab(BITMAP* pBitmap, const POINT* pAnchor, BOOLEAN bUp, BOOLEAN bDown) {
    if (pBitmap == nullptr || pAnchor == nullptr || (!bUp && !bDown)) return;
    const COLOR outside = gCOLOR_pcolColorTable[128], inside = gCOLOR_pcolColorTable[131];
    const COLOR face = gCOLOR_pcolColorTable[129], mark = gCOLOR_pcolColorTable[130];
    const S32 x = pAnchor->x, y = pAnchor->y;
    // The outline: entry 128 around, entry 131 one pixel in.
    line(pBitmap, outside, x - 70, y + 2, x + 1, y + 2);
    line(pBitmap, outside, x - 70, y - 14, x - 70, y + 2);
    line(pBitmap, outside, x + 1, y - 14, x + 1, y + 2);
    line(pBitmap, outside, x - 70, y - 14, x + 1, y - 14);
    line(pBitmap, inside, x - 69, y + 1, x, y + 1);
    line(pBitmap, inside, x - 69, y - 13, x - 69, y + 1);
    line(pBitmap, inside, x, y - 13, x, y + 1);
    line(pBitmap, inside, x - 69, y - 13, x, y - 13);
    G_PIXEL_vPut(pBitmap, x - 68, y - 12, inside);
    G_PIXEL_vPut(pBitmap, x - 1, y - 12, inside);
    const POINT at{x - 67, y - 10};
    G_BOX_vDrawFilled(pBitmap, face, &at, 66, 11);
    line(pBitmap, face, x - 66, y - 11, x - 3, y - 11);
    for (S32 i = 0; i < 8; ++i) {
        if (bUp) line(pBitmap, mark, x - 65 + 2 * i, y - 9 + i, x - 36 - 2 * i, y - 9 + i);
        if (bDown) line(pBitmap, mark, x - 33 + 2 * i, y - 2 - i, x - 4 - 2 * i, y - 2 - i);
    }
}
