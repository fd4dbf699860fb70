#include "graphics/graphics.h"
#include "graphics/g_internal.h"

#include <cstdint>
#include <cstring>
#include <utility>

using namespace g_internal;

void G_PIXEL_vPut(const BITMAP* pDest, PIXEL nX, PIXEL nY, COLOR color) {
    const Clip c = logical_clip(pDest);
    if (nX > c.right || nY > c.top || nX < c.left || nY < c.bottom) return;
    *at(pDest, nX, nY) = color;
}

void G_PIXEL_vPutAlpha(const BITMAP* pDest, PIXEL nX, PIXEL nY, COLOR color, U8 u8Alpha) {
    const Clip c = logical_clip(pDest);
    if (nX > c.right || nY > c.top || nX < c.left || nY < c.bottom) return;
    COLOR* p = at(pDest, nX, nY);
    *p = u8Alpha == 0 ? color : blend_alpha(color, *p, u8Alpha);
}

void G_PIXEL_vPutDirect(const BITMAP* pDest, PIXEL nX, PIXEL nY, COLOR color) {
    if (!in_buffer(pDest, nX, nY)) return;
    pixels(pDest)[static_cast<S64>(nY) * pDest->__u32PixelWidthOfBuffer + nX] = color;
}

COLOR G_PIXEL_colorGetPhysicalPixel(const BITMAP* pSrc, PIXEL nX, PIXEL nY) {
    if (!in_buffer(pSrc, nX, nY)) return 0;
    return pixels(pSrc)[static_cast<S64>(nY) * pSrc->__u32PixelWidthOfBuffer + nX];
}

namespace g_internal {

void hspan(const BITMAP* b, S32 x0, S32 x1, S32 y, COLOR color) {
    const Clip c = logical_clip(b);
    if (x0 > x1) std::swap(x0, x1);
    if (y < c.bottom || y > c.top || x1 < c.left || x0 > c.right) return;
    if (x0 < c.left) x0 = c.left;
    if (x1 > c.right) x1 = c.right;
    COLOR* p = at(b, x0, y);
    S32 n = x1 - x0 + 1;
    // Two pixels per 32-bit store once the address is aligned.
    if ((reinterpret_cast<uintptr_t>(p) & 2) != 0 && n > 0) {
        *p++ = color;
        --n;
    }
    const U32 pair = static_cast<U32>(color) * 0x10001u;
    for (; n >= 2; n -= 2, p += 2)
        std::memcpy(p, &pair, sizeof pair);
    if (n != 0) *p = color;
}

void hspan_alpha(const BITMAP* b, S32 x0, S32 x1, S32 y, COLOR color, U8 alpha) {
    if (alpha == 0) return hspan(b, x0, x1, y, color);
    const Clip c = logical_clip(b);
    if (x0 > x1) std::swap(x0, x1);
    if (y < c.bottom || y > c.top || x1 < c.left || x0 > c.right) return;
    if (x0 < c.left) x0 = c.left;
    if (x1 > c.right) x1 = c.right;
    COLOR* p = at(b, x0, y);
    for (S32 x = x0; x <= x1; ++x, ++p)
        *p = blend_alpha(color, *p, alpha);
}

void vspan(const BITMAP* b, S32 x, S32 y0, S32 y1, COLOR color) {
    const Clip c = logical_clip(b);
    if (y0 > y1) std::swap(y0, y1);
    if (x < c.left || x > c.right || y1 < c.bottom || y0 > c.top) return;
    if (y0 < c.bottom) y0 = c.bottom;
    if (y1 > c.top) y1 = c.top;
    const U32 stride = b->__u32PixelWidthOfBuffer;
    COLOR* p = at(b, x, y1);
    for (S32 y = y1; y >= y0; --y, p += stride)
        *p = color;
}

void vspan_alpha(const BITMAP* b, S32 x, S32 y0, S32 y1, COLOR color, U8 alpha) {
    if (alpha == 0) return vspan(b, x, y0, y1, color);
    const Clip c = logical_clip(b);
    if (y0 > y1) std::swap(y0, y1);
    if (x < c.left || x > c.right || y1 < c.bottom || y0 > c.top) return;
    if (y0 < c.bottom) y0 = c.bottom;
    if (y1 > c.top) y1 = c.top;
    const U32 stride = b->__u32PixelWidthOfBuffer;
    COLOR* p = at(b, x, y1);
    for (S32 y = y1; y >= y0; --y, p += stride)
        *p = blend_alpha(color, *p, alpha);
}

} // namespace g_internal
