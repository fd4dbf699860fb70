// Helpers shared by the modules of the 2D library (not for other subsystems).
#pragma once

#include "graphics/g_types.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace g_internal {

inline COLOR* pixels(const BITMAP* b) {
    return reinterpret_cast<COLOR*>(b->pBuffer);
}

// True when buffer row `row`, column `x` lies inside the allocated buffer.
inline bool in_buffer(const BITMAP* b, S64 x, S64 row) {
    return x >= 0 && row >= 0 && x < static_cast<S64>(b->__u32PixelWidthOfBuffer) &&
           row < static_cast<S64>(b->__u32PixelHeightOfBuffer);
}

// The logical clip rectangle, narrowed to the buffer so that a clip field
// set beyond the bitmap can never lead a write outside it.
struct Clip {
    S32 left, bottom, right, top;
    bool empty() const { return left > right || bottom > top; }
};

inline Clip logical_clip(const BITMAP* b) {
    Clip c{b->s32ClipLeft, b->s32ClipBottom, b->s32ClipRight, b->s32ClipTop};
    const S32 maxx = static_cast<S32>(b->__u32PixelWidthOfBuffer) - 1;
    // logical y maps to row H-1-y; rows 0..bufrows-1 are valid.
    const S32 H = b->pixels_high_full_screen;
    const S32 miny = H - static_cast<S32>(b->__u32PixelHeightOfBuffer);
    if (c.left < 0) c.left = 0;
    if (c.right > maxx) c.right = maxx;
    if (c.bottom < miny) c.bottom = miny;
    if (c.top > H - 1) c.top = H - 1;
    return c;
}

inline S64 row_of(const BITMAP* b, S64 y) {
    return static_cast<S64>(b->pixels_high_full_screen) - 1 - y;
}

inline COLOR* at(const BITMAP* b, S32 x, S32 y) {
    return pixels(b) + row_of(b, y) * b->__u32PixelWidthOfBuffer + x;
}

// Blend with alpha weighting the existing pixel (0 = opaque new colour).
inline COLOR blend_alpha(COLOR c, COLOR d, U32 a) {
    const U32 na = 256 - a;
    const U32 r = (((c >> 11) & 0x1F) * na + ((d >> 11) & 0x1F) * a) >> 8;
    const U32 g = (((c >> 5) & 0x3F) * na + ((d >> 5) & 0x3F) * a) >> 8;
    const U32 bl = ((c & 0x1F) * na + (d & 0x1F) * a) >> 8;
    return static_cast<COLOR>((r << 11) | (g << 5) | bl);
}

// 32-bit pixel blends, alpha weighting the new colour (255 = opaque).
inline COLOR blend_shift(U32 red, U32 green, U32 blue, U32 a, COLOR d) {
    const U32 na = 255 - a;
    const U32 r = (a * (red >> 3) + na * ((d >> 11) & 0x1F)) >> 8;
    const U32 g = (a * (green >> 2) + na * ((d >> 5) & 0x3F)) >> 8;
    const U32 bl = (a * (blue >> 3) + na * (d & 0x1F)) >> 8;
    return static_cast<COLOR>((r << 11) | (g << 5) | bl);
}

inline COLOR blend_exact(U32 red, U32 green, U32 blue, U32 a, COLOR d) {
    const U32 na = 255 - a;
    const U32 r = (a * (red >> 3) + na * ((d >> 11) & 0x1F)) / 255;
    const U32 g = (a * (green >> 2) + na * ((d >> 5) & 0x3F)) / 255;
    const U32 bl = (a * (blue >> 3) + na * (d & 0x1F)) / 255;
    return static_cast<COLOR>((r << 11) | (g << 5) | bl);
}

// Exact blend of one RGB565 colour over another with coverage a (0..255).
inline COLOR blend_exact565(COLOR c, COLOR d, U32 a) {
    const U32 na = 255 - a;
    const U32 r = (a * ((c >> 11) & 0x1F) + na * ((d >> 11) & 0x1F)) / 255;
    const U32 g = (a * ((c >> 5) & 0x3F) + na * ((d >> 5) & 0x3F)) / 255;
    const U32 bl = (a * (c & 0x1F) + na * (d & 0x1F)) / 255;
    return static_cast<COLOR>((r << 11) | (g << 5) | bl);
}

inline COLOR rgb888_to_565(U32 red, U32 green, U32 blue) {
    return static_cast<COLOR>(((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3));
}

// Eight pixels from q at once: those whose 16-bit lane is set in mask take
// that lane of colour, the others keep theirs. Lanes run four to a word in
// memory order, words lo then hi.
inline void put_lanes(COLOR* q, const U64 mask[2], const U64 colour[2]) {
    static_assert(std::endian::native == std::endian::little, "lanes are in memory order");
    U64 lo, hi;
    std::memcpy(&lo, q, 8);
    std::memcpy(&hi, q + 4, 8);
    lo = (lo & ~mask[0]) | (colour[0] & mask[0]);
    hi = (hi & ~mask[1]) | (colour[1] & mask[1]);
    std::memcpy(q, &lo, 8);
    std::memcpy(q + 4, &hi, 8);
}

// Horizontal span in logical row y from x0 to x1 (any order), clipped.
void hspan(const BITMAP* b, S32 x0, S32 x1, S32 y, COLOR color);
void hspan_alpha(const BITMAP* b, S32 x0, S32 x1, S32 y, COLOR color, U8 alpha);
void vspan(const BITMAP* b, S32 x, S32 y0, S32 y1, COLOR color);
void vspan_alpha(const BITMAP* b, S32 x, S32 y0, S32 y1, COLOR color, U8 alpha);

// The glyphs of a string in a bitmap font with a glyph table, the anchor
// advanced past each: what G_FONTS_vPut draws character by character, with
// the clip and the rows worked out once. Every pointer is valid.
void put_text(BITMAP* pDest, COLOR colorFont, POINT* pAnchor, const FONT_DEF* pFont,
              const BYTE* pString);

} // namespace g_internal

namespace g_internal {
// Coordinates computed in 64 bits are pressed into the 32-bit range well
// outside any bitmap, so later arithmetic cannot overflow.
inline S32 sat(S64 v) {
    constexpr S64 lim = S64{1} << 30;
    return static_cast<S32>(v < -lim ? -lim : (v > lim ? lim : v));
}
// Radii beyond this draw nothing: no bitmap is that large, and the step
// loops would otherwise run for seconds.
constexpr U32 kMaxRadius = 1u << 24;
constexpr U32 kMaxBoxRadius = 1u << 16;
} // namespace g_internal

namespace g_internal {
// The part of the buffer that holds pixels of the bitmap: the even rounding
// column and row are left out.
inline S64 used_width(const BITMAP* b) {
    return std::min<S64>(b->__u32PixelWidthOfBuffer, std::max<S64>(b->pixels_wide_full_screen, 0));
}
inline S64 used_rows(const BITMAP* b) {
    return std::min<S64>(b->__u32PixelHeightOfBuffer, std::max<S64>(b->pixels_high_full_screen, 0));
}
inline bool in_pixels(const BITMAP* b, S64 x, S64 row) {
    return x >= 0 && row >= 0 && x < used_width(b) && row < used_rows(b);
}
} // namespace g_internal

namespace g_internal {
// One pixel of anti-aliased outline text: strong coverage is the text
// colour, faint coverage leaves the pixel, the rest blends exactly.
inline COLOR tt_pixel(COLOR text, COLOR old, U32 coverage) {
    if (coverage < 48) return old;
    if (coverage > 208) return text;
    return blend_exact565(text, old, coverage);
}
} // namespace g_internal
