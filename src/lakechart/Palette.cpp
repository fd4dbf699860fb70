// Palettes of the library's bitmaps: find-or-add a colour, conversions from
// and to the 4-byte entries of tiles and BMP files, and the colour map of
// one copy, which looks each source index up once.
#include "lakechart/lakechart_internal.h"

#include <algorithm>
#include <cstring>

void PaletteClear(ClPalette* p) {
    std::memset(p, 0, sizeof(*p));
}

void PaletteCopy(ClPalette* dst, const ClPalette* src) {
    std::memcpy(dst, src, sizeof(*dst));
}

namespace {

int find_colour(const ClPalette* p, unsigned colour) {
    const unsigned char r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    for (int i = 0; i < p->nColorCount; ++i)
        if (p->colors[i].ucRed == r && p->colors[i].ucGreen == g && p->colors[i].ucBlue == b)
            return i;
    return -1;
}

} // namespace

int PaletteColorAdd(ClPalette* p, unsigned colour, int* pIndex) {
    const int found = find_colour(p, colour);
    if (found >= 0) {
        *pIndex = found;
        return 1;
    }
    if (p->nColorCount >= 256) {
        *pIndex = 0;
        return 0;
    }
    ClColor& c = p->colors[p->nColorCount];
    c.ucRed = colour & 0xFF;
    c.ucGreen = (colour >> 8) & 0xFF;
    c.ucBlue = (colour >> 16) & 0xFF;
    *pIndex = p->nColorCount++;
    return 1;
}

void PaletteCopyFromRgbQuad(ClPalette* p, const RGBQUAD4* quads, int n) {
    p->nColorCount = std::clamp(n, 0, 256);
    for (int i = 0; i < p->nColorCount; ++i)
        p->colors[i] = ClColor{quads[i].r, quads[i].g, quads[i].b};
}

void PaletteCopyToRgbQuad(RGBQUAD4* quads, int n, const ClPalette* p) {
    const int count = std::min(n, p->nColorCount);
    for (int i = 0; i < count; ++i)
        quads[i] = RGBQUAD4{p->colors[i].ucBlue, p->colors[i].ucGreen, p->colors[i].ucRed, 0};
}

void PaletteMapInit(PaletteMap* map) {
    std::memset(map, 0, sizeof(*map));
}

int PaletteColorIndexGet(ClPalette* p, PaletteMap* map, unsigned colour, int source, int* pIndex) {
    const int s = source & 0xFF;
    if (map->mapped[s >> 3] & (1u << (s & 7))) {
        *pIndex = map->index[s];
        return 1;
    }
    int index = find_colour(p, colour);
    if (index < 0) {
        if (p->nColorCount >= 256) return 0;
        PaletteColorAdd(p, colour, &index);
    }
    map->index[s] = static_cast<unsigned char>(index);
    map->mapped[s >> 3] |= static_cast<unsigned char>(1u << (s & 7));
    *pIndex = index;
    return 1;
}
