// Menu control pieces that other drawings share.
#include "ui/u_menu.h"

#include "graphics/graphics.h"

namespace {

// dx: -1 for a left arrow, +1 for a right one.
void arrow(BITMAP* pBitmap, const POINT* pAnchor, U32 size, COLOR color, S32 dx) {
    if (!pBitmap || !pAnchor || size == 0) return;
    const S32 l = static_cast<S32>(size % 2 ? size : size - 1);
    for (S32 i = 0; i < (l + 1) / 2; ++i) {
        POINT a{pAnchor->x + dx * i, pAnchor->y + i};
        POINT b{pAnchor->x + dx * i, pAnchor->y + l - 1 - i};
        G_LINE_vDraw(pBitmap, color, &a, &b);
    }
}

} // namespace

void U_MENU_vDrawArrowLeft(BITMAP* pBitmap, const POINT* pAnchor, U32 arrowHeight, COLOR color) {
    arrow(pBitmap, pAnchor, arrowHeight, color, -1);
}

void U_MENU_vDrawArrowRight(BITMAP* pBitmap, const POINT* pAnchor, U32 arrowHeight, COLOR color) {
    arrow(pBitmap, pAnchor, arrowHeight, color, +1);
}
