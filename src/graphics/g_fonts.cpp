#include "graphics/graphics.h"
#include "graphics/g_fontdata.h"
#include "graphics/g_internal.h"

#include "core/l_utils.h"

using namespace g_internal;

const FONT_DEF* const f15x21_font_def_ptr = &f15x21_font_def;
const FONT_DEF* const f18x32_font_def_ptr = &f18x32_font_def;
const FONT_DEF* const f21x38_font_def_ptr = &f21x38_font_def;
const FONT_DEF* const f34x62_font_def_ptr = &f34x62_font_def;

U32 G_FONTS_u32GetHeight(const FONT_DEF* pFont) {
    return pFont ? pFont->u32Height : 0;
}
U32 G_FONTS_u32GetAscenderHeight(const FONT_DEF* pFont) {
    return pFont ? pFont->u32Ascender : 0;
}
U32 G_FONTS_u32GetDescenderHeight(const FONT_DEF* pFont) {
    return pFont ? pFont->u32Descender : 0;
}
U32 G_FONTS_u32GetMaxWidth(const FONT_DEF* pFont) {
    return pFont ? pFont->u32MaxWidth : 0;
}
U32 G_FONTS_u32GetInterCharSpacing(const FONT_DEF* pFont) {
    return pFont ? pFont->u32InterCharSpacing : 0;
}

U32 G_FONTS_u32GetCoreHeight(const FONT_DEF* pFont) {
    if (pFont == nullptr) return 0;
    return pFont->u32Height - pFont->u32Ascender - pFont->u32Descender;
}

U32 G_FONTS_u32GetWidth(const FONT_DEF* pFont, BYTE ucCharacter) {
    if (pFont == nullptr) return 0;
    if (pFont->ppCharDesc == nullptr) return 6;
    const CHAR_DESC* d = pFont->ppCharDesc[ucCharacter];
    if (d == nullptr) return pFont->u32Height;
    return d->u32Width;
}

void G_FONTS_vPut(BITMAP* pDest, COLOR colorFont, const POINT* pAnchor, const FONT_DEF* pFont,
                  BYTE ucCharacter) {
    if (pAnchor == nullptr || pFont == nullptr) {
        ERROR_error("./Working/SOURCE/g_fonts", 78, "G_FONTS_vPut received bad pointer");
        U_RESET_vReset(FALSE, FALSE);
    }
    if (pFont->ppCharDesc == nullptr) {
        G_BOX_vDrawFilled(pDest, colorFont, pAnchor, 6, 6);
        return;
    }
    const CHAR_DESC* d = pFont->ppCharDesc[ucCharacter];
    if (d == nullptr) {
        // A missing glyph shows as a solid box.
        if (pFont->u32Height > 0)
            G_BOX_vDrawFilled(pDest, colorFont, pAnchor, pFont->u32Height - 1,
                              pFont->u32Height - 1);
        return;
    }
    if (d->pBuffer == nullptr) return;
    const Clip c = logical_clip(pDest);
    const U32 bytes_per_row = (d->u32Width + 7) / 8;
    const S64 top = S64{pAnchor->y} + pFont->u32Height - pFont->u32Descender - 1;
    const BYTE* p = d->pBuffer;
    for (U32 r = 0; r < pFont->u32Height; ++r) {
        const S64 y = top - r;
        for (U32 b = 0; b < bytes_per_row; ++b) {
            U8 bits = *p++;
            if (bits == 0 || y < c.bottom || y > c.top) continue;
            const S64 x0 = S64{pAnchor->x} + 8 * S64{b};
            for (int k = 0; bits != 0; ++k, bits = static_cast<U8>(bits << 1)) {
                if ((bits & 0x80) == 0) continue;
                const S64 x = x0 + k;
                if (x < c.left || x > c.right) continue;
                *at(pDest, static_cast<S32>(x), static_cast<S32>(y)) = colorFont;
            }
        }
    }
}
