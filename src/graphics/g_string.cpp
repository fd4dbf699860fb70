#include "graphics/graphics.h"
#include "graphics/g_internal.h"

U32 G_STRING_u32GetHeight(const FONT_DEF* pFont) {
    return G_FONTS_u32GetHeight(pFont);
}

U32 G_STRING_u32GetWidth(const FONT_DEF* pFont, const BYTE* pString) {
    if (pString == nullptr) return 0;
    U32 width = 0;
    for (; *pString != 0; ++pString)
        width += G_FONTS_u32GetWidth(pFont, *pString);
    return width;
}

void G_STRING_vPut(BITMAP* pDest, COLOR colorFont, POINT* pAnchor, const FONT_DEF* pFont,
                   const BYTE* pString) {
    if (pString == nullptr) return;
    if (pDest != nullptr && pAnchor != nullptr && pFont != nullptr &&
        pFont->ppCharDesc != nullptr) {
        g_internal::put_text(pDest, colorFont, pAnchor, pFont, pString);
        return;
    }
    for (; *pString != 0; ++pString) {
        G_FONTS_vPut(pDest, colorFont, pAnchor, pFont, *pString);
        pAnchor->x =
            static_cast<PIXEL>(static_cast<S64>(pAnchor->x) + G_FONTS_u32GetWidth(pFont, *pString));
    }
}
