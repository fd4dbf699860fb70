// Clipped nearest-neighbour stretch of a source rectangle (a tile, a
// symbol) into a destination rectangle of a bitmap, translating the
// source's colours into the destination's palette through one colour map
// per copy. Rectangles are image points (rows downward); both images store
// their rows bottom-up.
#include "lakechart/lakechart_internal.h"

#include <algorithm>
#include <climits>

namespace {

// Expanding: every destination pixel of the clipped rectangle takes the
// source pixel its 8.8 position truncates to.
void ExpandCopyBitmap(Bitmap* dst, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh,
                      const unsigned char* src, int srcHeight, int srcWidth, const int* lut) {
    const long long xstep = static_cast<long long>(sw) * 256 / dw;
    const long long ystep = static_cast<long long>(sh) * 256 / dh;
    const int x0 = dx < 0 ? 0 : dx, x1 = dx + dw > dst->iWidth ? dst->iWidth : dx + dw;
    const int y0 = dy < 0 ? 0 : dy, y1 = dy + dh > dst->iHeight ? dst->iHeight : dy + dh;
    for (int y = y0; y < y1; ++y) {
        const long long v = sy + (((y - dy) * ystep) >> 8);
        if (v < 0 || v >= srcHeight || v >= sy + sh) continue;
        const unsigned char* srow = src + static_cast<size_t>(srcHeight - 1 - v) * srcWidth;
        unsigned char* drow = dst->pData + static_cast<size_t>(dst->iHeight - 1 - y) * dst->iWidth;
        for (int x = x0; x < x1; ++x) {
            const long long u = sx + (((x - dx) * xstep) >> 8);
            if (u < 0 || u >= srcWidth || u >= sx + sw) continue;
            const int index = lut[srow[u]];
            if (index >= 0) drow[x] = static_cast<unsigned char>(index);
        }
    }
}

int distance(const ClColor& a, const ClColor& b) {
    const int dr = a.ucRed - b.ucRed, dg = a.ucGreen - b.ucGreen, db = a.ucBlue - b.ucBlue;
    return dr * dr + dg * dg + db * db;
}

// Shrinking: each source pixel goes to the destination pixel its position
// rounds to. The first source row that reaches a destination row writes it
// whole; a later source row on the same destination row replaces a pixel
// only where its colour, darkened by the area ratio, is nearer its own
// colour than the pixel's: thin dark lines (contours) survive the shrink
// instead of vanishing between sampled rows.
void ShrinkCopyBitmap(Bitmap* dst, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh,
                      const unsigned char* src, int srcHeight, int srcWidth, const int* lut,
                      const RGBQUAD4* quads) {
    const long long invx = 65536LL * dw / (static_cast<long long>(sw) * 256);
    const long long invy = 65536LL * dh / (static_cast<long long>(sh) * 256);
    const long long g = (invx * invy) >> 8;
    const int v0 = sy < 0 ? 0 : sy, v1 = sy + sh > srcHeight ? srcHeight : sy + sh;
    const int u0 = sx < 0 ? 0 : sx, u1 = sx + sw > srcWidth ? srcWidth : sx + sw;
    long long lastRow = LLONG_MIN;
    for (int v = v0; v < v1; ++v) {
        const long long y = dy + (((v - sy) * invy + 128) >> 8);
        if (y < 0 || y >= dst->iHeight || y >= dy + dh) continue;
        const bool first = y != lastRow;
        lastRow = y;
        const unsigned char* srow = src + static_cast<size_t>(srcHeight - 1 - v) * srcWidth;
        unsigned char* drow = dst->pData + static_cast<size_t>(dst->iHeight - 1 - y) * dst->iWidth;
        for (int u = u0; u < u1; ++u) {
            const long long x = dx + (((u - sx) * invx + 128) >> 8);
            if (x < 0 || x >= dst->iWidth || x >= dx + dw) continue;
            const int index = lut[srow[u]];
            if (index < 0) continue;
            if (!first) {
                const RGBQUAD4& q = quads[srow[u]];
                const ClColor c{q.r, q.g, q.b};
                auto scaled = [g](unsigned char v) {
                    return static_cast<unsigned char>(std::min<long long>((v * g) >> 8, 255));
                };
                const ClColor cs{scaled(c.ucRed), scaled(c.ucGreen), scaled(c.ucBlue)};
                if (distance(cs, c) >= distance(cs, dst->palette.colors[drow[x]])) continue;
            }
            drow[x] = static_cast<unsigned char>(index);
        }
    }
}

} // namespace

int TransparentStretchVXBits(Bitmap* dst, int dx, int dy, int dw, int dh, int sx, int sy, int sw,
                             int sh, const unsigned char* src, int srcHeight, int srcWidth,
                             int /*colourCount*/, const RGBQUAD4* quads, int transparent,
                             RGBQUAD4 transparentColour) {
    if (dst->pData == nullptr || src == nullptr || dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 ||
        srcWidth <= 0 || srcHeight <= 0)
        return 0;
    if (dx >= dst->iWidth || dy >= dst->iHeight || dx + dw <= 0 || dy + dh <= 0) return 0;
    if (sx >= srcWidth || sy >= srcHeight || sx + sw <= 0 || sy + sh <= 0) return 0;
    // Destination index of each source index, looked up once per copy;
    // -1 for a transparent colour or one the full palette cannot take.
    PaletteMap map;
    PaletteMapInit(&map);
    int lut[256];
    for (int i = 0; i < 256; ++i) {
        const RGBQUAD4& q = quads[i];
        if (transparent && q.b == transparentColour.b && q.g == transparentColour.g &&
            q.r == transparentColour.r) {
            lut[i] = -1;
            continue;
        }
        lut[i] = -2; // not yet looked up
    }
    // Only the indexes the source rectangle uses enter the palette.
    const int ry0 = sy < 0 ? 0 : sy, ry1 = sy + sh > srcHeight ? srcHeight : sy + sh;
    const int rx0 = sx < 0 ? 0 : sx, rx1 = sx + sw > srcWidth ? srcWidth : sx + sw;
    for (int y = ry0; y < ry1; ++y) {
        const unsigned char* row = src + static_cast<size_t>(srcHeight - 1 - y) * srcWidth;
        for (int x = rx0; x < rx1; ++x) {
            const int s = row[x];
            if (lut[s] != -2) continue;
            const RGBQUAD4& q = quads[s];
            int index = -1;
            lut[s] = PaletteColorIndexGet(&dst->palette, &map, cl_colour(q.r, q.g, q.b), s, &index)
                         ? index
                         : -1;
        }
    }
    for (int& v : lut)
        if (v == -2) v = -1;
    if (static_cast<long long>(sw) * 256 / dw > 256)
        ShrinkCopyBitmap(dst, dx, dy, dw, dh, sx, sy, sw, sh, src, srcHeight, srcWidth, lut, quads);
    else
        ExpandCopyBitmap(dst, dx, dy, dw, dh, sx, sy, sw, sh, src, srcHeight, srcWidth, lut);
    return 0;
}

int StretchVXBits(ClInstance* inst, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh,
                  const unsigned char* src, int srcWidth, int srcHeight, int colourCount,
                  const RGBQUAD4* quads) {
    return TransparentStretchVXBits(&inst->chartImage, dx, dy, dw, dh, sx, sy, sw, sh, src,
                                    srcHeight, srcWidth, colourCount, quads, 0, RGBQUAD4{});
}
