#include "graphics/graphics.h"
#include "graphics/g_fontdata.h"
#include "graphics/g_internal.h"

#include "core/runtime/l_utils.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

using namespace g_internal;

namespace {

// For each byte of glyph bits (the leftmost pixel in the top bit), the 16-bit
// lanes of the eight pixels it sets, four to a word in memory order.
struct EightMask {
    U64 lo, hi;
};
constexpr std::array<EightMask, 256> kEightMasks = [] {
    std::array<EightMask, 256> t{};
    for (U32 v = 0; v < 256; ++v)
        for (U32 k = 0; k < 8; ++k)
            if ((v & (0x80u >> k)) != 0)
                (k < 4 ? t[v].lo : t[v].hi) |= U64{0xFFFF} << (16 * (k % 4));
    return t;
}();

// Eight pixels of one glyph byte at once, the clear ones kept: a glyph row
// costs a few word operations instead of a test and a store per pixel.
void put_eight(COLOR* q, U8 bits, U64 colour4) {
    static_assert(std::endian::native == std::endian::little, "lanes are in memory order");
    const EightMask& m = kEightMasks[bits];
    U64 lo, hi;
    std::memcpy(&lo, q, 8);
    std::memcpy(&hi, q + 4, 8);
    lo = (lo & ~m.lo) | (colour4 & m.lo);
    hi = (hi & ~m.hi) | (colour4 & m.hi);
    std::memcpy(q, &lo, 8);
    std::memcpy(q + 4, &hi, 8);
}

} // namespace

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
    // Glyph rows r run downwards from `top`: only those inside the clip are
    // visited, and a glyph whose columns all lie inside it is written
    // without a test per pixel (labels are most of a busy chart's text).
    const S64 first = std::max<S64>(0, top - c.top);
    const S64 last = std::min<S64>(S64{pFont->u32Height} - 1, top - c.bottom);
    if (c.empty() || first > last) return;
    const S64 x_first = pAnchor->x, x_last = x_first + 8 * S64{bytes_per_row} - 1;
    if (x_last < c.left || x_first > c.right) return;
    const bool whole_width = x_first >= c.left && x_last <= c.right;
    const U64 colour4 = U64{colorFont} * 0x0001000100010001ull;
    for (S64 r = first; r <= last; ++r) {
        const BYTE* p = d->pBuffer + r * bytes_per_row;
        COLOR* row = at(pDest, 0, static_cast<S32>(top - r));
        for (U32 b = 0; b < bytes_per_row; ++b) {
            U32 bits = p[b];
            // A blank byte (the glyph's empty rows, the pad bits of its
            // last byte) leaves the picture as it is.
            if (bits == 0) continue;
            const S64 x0 = x_first + 8 * S64{b};
            if (whole_width) {
                put_eight(row + x0, static_cast<U8>(bits), colour4);
                continue;
            }
            while (bits != 0) {
                const int k = std::countl_zero(bits) - 24;
                bits &= ~(0x80u >> k);
                const S64 x = x0 + k;
                if (x >= c.left && x <= c.right) row[x] = colorFont;
            }
        }
    }
}
