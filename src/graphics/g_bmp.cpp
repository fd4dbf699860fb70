#include "graphics/graphics.h"
#include "graphics/g_internal.h"

#include "core/runtime/dd_util.h"
#include "core/runtime/l_utils.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

using namespace g_internal;

void G_BMP_vSet(const BITMAP* pDest, const COLOR color) {
    if (pDest->pBuffer == nullptr) return;
    const size_t n =
        static_cast<size_t>(pDest->__u32PixelWidthOfBuffer) * pDest->__u32PixelHeightOfBuffer;
    COLOR* p = pixels(pDest);
    // Rows are whole 32-bit words (even stride); fill two pixels per store.
    const U32 pair = static_cast<U32>(color) * 0x10001u;
    U32* w = pDest->pBuffer;
    for (size_t i = 0; i < n / 2; ++i)
        std::memcpy(w + i, &pair, sizeof pair);
    if (n & 1) p[n - 1] = color;
}

void G_BMP_vCopyRegion(BITMAP* pbitmapSource, BITMAP* pbitmapDestination, PIXEL pixSource,
                       PIXEL pixDestination, U32 u32Length) {
    if (u32Length == 0) return;
    const S32 rows = pbitmapSource->pixels_high_full_screen;
    if (rows > G_SCREEN_HEIGHT) log_me("WOW %d %d", rows, G_SCREEN_HEIGHT);
    if (rows <= 0) return;
    // Only rows and columns that exist in both buffers are copied.
    const S64 nrows = std::min<S64>({rows, pbitmapSource->__u32PixelHeightOfBuffer,
                                     pbitmapDestination->__u32PixelHeightOfBuffer});
    S64 s = pixSource, d = pixDestination, len = u32Length;
    if (s < 0) len += s, d -= s, s = 0;
    if (d < 0) len += d, s -= d, d = 0;
    len = std::min<S64>(len, S64{pbitmapSource->__u32PixelWidthOfBuffer} - s);
    len = std::min<S64>(len, S64{pbitmapDestination->__u32PixelWidthOfBuffer} - d);
    if (len <= 0) return;
    const COLOR* src = pixels(pbitmapSource);
    COLOR* dst = pixels(pbitmapDestination);
    const size_t bytes = static_cast<size_t>(len) * sizeof(COLOR);
    for (S64 row = 0; row < nrows; ++row) {
        COLOR* to = dst + row * pbitmapDestination->__u32PixelWidthOfBuffer + d;
        const COLOR* from = src + row * pbitmapSource->__u32PixelWidthOfBuffer + s;
        // The fast copy takes areas apart; a copy inside one buffer may overlap.
        const auto t = reinterpret_cast<uintptr_t>(to), f = reinterpret_cast<uintptr_t>(from);
        if (t < f + bytes && f < t + bytes)
            std::memmove(to, from, bytes);
        else
            DD_UTIL_FastMemcpyProxy(to, from, bytes);
    }
}

void G_BMP_vPlaceLogicalOnLogical(const BITMAP* pDestBitmap, const POINT* pLogicalDest,
                                  const BITMAP* pSrcBitmap, const POINT* pLogicalSrc, U32 u32Width,
                                  U32 u32Height) {
    // Row by row; each run is narrowed to the columns and rows that exist in
    // both bitmaps, so a rectangle leaving either bitmap is cut, not overrun.
    for (S64 j = 0; j < S64{u32Height}; ++j) {
        const S64 srow = row_of(pSrcBitmap, S64{pLogicalSrc->y} + j);
        const S64 drow = row_of(pDestBitmap, S64{pLogicalDest->y} + j);
        if (srow < 0 || drow < 0 || srow >= used_rows(pSrcBitmap) ||
            drow >= used_rows(pDestBitmap)) {
            // Rows move away from the buffers monotonically; keep scanning
            // only while one might come back in range.
            if (srow < 0 || drow < 0) break;
            continue;
        }
        S64 sx = pLogicalSrc->x, dx = pLogicalDest->x, len = u32Width;
        if (sx < 0) len += sx, dx -= sx, sx = 0;
        if (dx < 0) len += dx, sx -= dx, dx = 0;
        len = std::min<S64>(len, used_width(pSrcBitmap) - sx);
        len = std::min<S64>(len, used_width(pDestBitmap) - dx);
        if (len <= 0) return;
        std::memmove(pixels(pDestBitmap) + drow * pDestBitmap->__u32PixelWidthOfBuffer + dx,
                     pixels(pSrcBitmap) + srow * pSrcBitmap->__u32PixelWidthOfBuffer + sx,
                     static_cast<size_t>(len) * sizeof(COLOR));
    }
}

void G_BMP_vCopyPhysicalToLogical(const BITMAP* pDestBitmap, const POINT* pLogicalDest,
                                  const BITMAP* pSrcBitmap, const POINT* pSrc, U32 u32Width,
                                  U32 u32Height, const COLOR colorTransparency) {
    const Clip c = logical_clip(pDestBitmap);
    if (c.empty()) return;
    // Only the part of the rectangle that can land inside the clip is walked.
    const S64 j0 = std::max<S64>(0, S64{c.bottom} - pLogicalDest->y);
    const S64 j1 = std::min<S64>(S64{u32Height} - 1, S64{c.top} - pLogicalDest->y);
    const S64 i0 = std::max<S64>(0, S64{c.left} - pLogicalDest->x);
    const S64 i1 = std::min<S64>(S64{u32Width} - 1, S64{c.right} - pLogicalDest->x);
    for (S64 j = j0; j <= j1; ++j) {
        const S64 srow = S64{pSrc->y} + u32Height - 1 - j;
        for (S64 i = i0; i <= i1; ++i) {
            const S64 scol = S64{pSrc->x} + i;
            if (!in_pixels(pSrcBitmap, scol, srow)) continue;
            const COLOR px = pixels(pSrcBitmap)[srow * pSrcBitmap->__u32PixelWidthOfBuffer + scol];
            if (colorTransparency != G_BMP_NO_TRANSPARENCY && px == colorTransparency) continue;
            *at(pDestBitmap, static_cast<S32>(pLogicalDest->x + i),
                static_cast<S32>(pLogicalDest->y + j)) = px;
        }
    }
}
