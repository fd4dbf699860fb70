// A small drawing surface for the raster tests: a zeroed buffer of two
// RGB565 pixels per word with a graphic context on it, and readers that
// answer in device rows or logical y.
#pragma once

#include "graphics/raster/gl_internal.h"

#include <set>
#include <utility>
#include <vector>

struct RasterCanvas {
    int w, h;
    std::vector<U32> buf;
    GR_CONTEXT gc{};

    RasterCanvas(int width, int height)
        : w(width), h(height), buf(((width + 1) / 2) * height + 1, 0) {
        gr_InitGC(&gc, width, height, buf.data());
    }
    U16 at(int x, int row) const { return gf_GetPixel(&gc, x, row); }
    U16 logical(int x, int y) const { return at(x, h - 1 - y); }
    // Device points whose pixel is not 0.
    std::set<std::pair<int, int>> set_points() const {
        std::set<std::pair<int, int>> s;
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < w; ++x)
                if (at(x, r)) s.insert({x, r});
        return s;
    }
    void clear() { std::fill(buf.begin(), buf.end(), 0u); }
};

// A 16-entry palette: index i holds 0x1000 + i, so pixels show which index
// drew them; entry 0 is the text background.
inline const U16* test_palette() {
    static U16 pal[256];
    for (int i = 0; i < 256; ++i)
        pal[i] = static_cast<U16>(0x1000 + i);
    return pal;
}
