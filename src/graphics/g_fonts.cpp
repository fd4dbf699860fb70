#include "graphics/graphics.h"
#include "graphics/g_fontdata.h"
#include "graphics/g_internal.h"

#include "core/runtime/l_utils.h"

#include <algorithm>
#include <array>
#include <bit>

using namespace g_internal;

namespace {

// For each byte of glyph bits (the leftmost pixel in the top bit), the 16-bit
// lanes of the eight pixels it sets.
constexpr std::array<std::array<U64, 2>, 256> kEightMasks = [] {
    std::array<std::array<U64, 2>, 256> t{};
    for (U32 v = 0; v < 256; ++v)
        for (U32 k = 0; k < 8; ++k)
            if ((v & (0x80u >> k)) != 0) t[v][k / 4] |= U64{0xFFFF} << (16 * (k % 4));
    return t;
}();

// Eight pixels of one glyph byte at once, the clear ones kept: a glyph row
// costs a few word operations instead of a test and a store per pixel.
void put_eight(COLOR* q, U8 bits, const U64 colour4[2]) {
    put_lanes(q, kEightMasks[bits].data(), colour4);
}

// What the glyphs of one line of text share: the clip, the rows of the
// font's cell inside it (glyph rows run downwards from `top`) and the
// address of the first, worked out once for a whole string.
struct TextRows {
    Clip c;
    S64 first, last;
    COLOR* first_row; // column 0 of glyph row `first`
    S64 stride;       // pixels from one glyph row to the next
    COLOR colour;
    U64 colour4[2]; // the colour in every lane
    bool visible;   // some row of the cell lies inside the clip
};

TextRows text_rows(const BITMAP* b, COLOR colour, const FONT_DEF* f, S32 anchor_y) {
    TextRows t{};
    t.c = logical_clip(b);
    const S64 top = S64{anchor_y} + f->u32Height - f->u32Descender - 1;
    t.first = std::max<S64>(0, top - t.c.top);
    t.last = std::min<S64>(S64{f->u32Height} - 1, top - t.c.bottom);
    t.visible = !t.c.empty() && t.first <= t.last;
    if (t.visible) t.first_row = at(b, 0, static_cast<S32>(top - t.first));
    t.stride = b->__u32PixelWidthOfBuffer;
    t.colour = colour;
    t.colour4[0] = t.colour4[1] = U64{colour} * 0x0001000100010001ull;
    return t;
}

// The rows of a glyph whose columns all lie inside the clip, B bytes a row
// (0: the glyph's own count).
template <U32 B> void put_inside(const TextRows& t, const BYTE* p, U32 bytes, COLOR* q) {
    const U32 n = B != 0 ? B : bytes;
    for (S64 r = t.first; r <= t.last; ++r, p += n, q += t.stride)
        for (U32 b = 0; b < n; ++b)
            // A blank byte (the glyph's empty rows, the pad bits of its
            // last byte) leaves the picture as it is: skipped, which costs
            // less than writing the pixels back.
            if (p[b] != 0) put_eight(q + 8 * b, p[b], t.colour4);
}

// One glyph with its cell's left column at x. Only the rows inside the clip
// are visited, and a glyph whose columns all lie inside it is written
// without a test per pixel (labels are most of a busy chart's text).
void put_glyph(const TextRows& t, const CHAR_DESC* d, S64 x_first) {
    if (!t.visible) return;
    const Clip& c = t.c;
    const U32 bytes_per_row = (d->u32Width + 7) / 8;
    const S64 x_last = x_first + 8 * S64{bytes_per_row} - 1;
    if (x_last < c.left || x_first > c.right) return;
    const BYTE* p = d->pBuffer + t.first * bytes_per_row;
    if (x_first >= c.left && x_last <= c.right) {
        COLOR* q = t.first_row + x_first;
        switch (bytes_per_row) {
        case 1:
            return put_inside<1>(t, p, 1, q);
        case 2:
            return put_inside<2>(t, p, 2, q);
        default:
            return put_inside<0>(t, p, bytes_per_row, q);
        }
    }
    COLOR* row = t.first_row;
    for (S64 r = t.first; r <= t.last; ++r, p += bytes_per_row, row += t.stride) {
        for (U32 b = 0; b < bytes_per_row; ++b) {
            U32 bits = p[b];
            const S64 x0 = x_first + 8 * S64{b};
            while (bits != 0) {
                const int k = std::countl_zero(bits) - 24;
                bits &= ~(0x80u >> k);
                const S64 x = x0 + k;
                if (x >= c.left && x <= c.right) row[x] = t.colour;
            }
        }
    }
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
    put_glyph(text_rows(pDest, colorFont, pFont, pAnchor->y), d, pAnchor->x);
}

void g_internal::put_text(BITMAP* pDest, COLOR colorFont, POINT* pAnchor, const FONT_DEF* pFont,
                          const BYTE* pString) {
    const TextRows rows = text_rows(pDest, colorFont, pFont, pAnchor->y);
    for (; *pString != 0; ++pString) {
        const CHAR_DESC* d = pFont->ppCharDesc[*pString];
        if (d == nullptr) {
            G_FONTS_vPut(pDest, colorFont, pAnchor, pFont, *pString);
            pAnchor->x = static_cast<PIXEL>(S64{pAnchor->x} + pFont->u32Height);
            continue;
        }
        if (d->pBuffer != nullptr) put_glyph(rows, d, pAnchor->x);
        pAnchor->x = static_cast<PIXEL>(S64{pAnchor->x} + d->u32Width);
    }
}
