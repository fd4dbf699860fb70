// Pixel formats and the bilinear blend shared by the copy, rotation and
// transform kernels of the image transform library.
#pragma once

#include "terrain/iit/itl.h"

#include <cstring>

namespace itl {

inline U8* pixel_at(const ItlImage* im, int x, int y) {
    return im->data + (static_cast<size_t>(y) * im->width + x) * im->depth;
}

inline U16 rgb565(const U8* p) {
    return static_cast<U16>((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | (p[2] >> 3));
}

// Pixel formats: one source and one destination each, as a kernel's pair.
struct Rgb24 {
    static constexpr int depth = 3;
};
struct Rgb16 {
    static constexpr int depth = 2;
};

// Writes source pixel s into destination pixel d with the format change.
template <class S, class D> inline void put_pixel(const U8* s, U8* d) {
    if constexpr (S::depth == D::depth) {
        std::memcpy(d, s, S::depth);
    } else {
        const U16 v = rgb565(s);
        std::memcpy(d, &v, 2);
    }
}

// The three channels of a pixel spread apart so that one 32-bit
// multiply-add weights them all (each with room for a factor of 32).
inline U32 spread16(U16 v) {
    return ((v & 0x7E0u) << 5) | ((static_cast<U32>(v) >> 11) << 22) | (v & 0x1Fu);
}
inline U32 spread24(const U8* p) {
    return static_cast<U32>(p[0] >> 3) | static_cast<U32>(p[1] >> 2) << 10 |
           static_cast<U32>(p[2] >> 3) << 22;
}

// The four neighbours of (x, y) blended with gBiLin[fy][fx]; a neighbour of
// weight 0 is not read, so callers may sit on the last column or row when
// its fraction is 0.
template <class S, class D>
inline void put_linear(const ItlImage* src, int x, int y, int fx, int fy, U8* d) {
    const U32 w = gBiLin[fy][fx];
    const U32 wt[4] = {w & 0xFF, (w >> 8) & 0xFF, (w >> 16) & 0xFF, w >> 24};
    const U8* px[4] = {pixel_at(src, x, y), wt[1] ? pixel_at(src, x + 1, y) : nullptr,
                       wt[2] ? pixel_at(src, x, y + 1) : nullptr,
                       wt[3] ? pixel_at(src, x + 1, y + 1) : nullptr};
    if constexpr (S::depth == 3 && D::depth == 3) {
        for (int c = 0; c < 3; ++c) {
            U32 sum = 0;
            for (int k = 0; k < 4; ++k)
                if (wt[k]) sum += wt[k] * px[k][c];
            d[c] = static_cast<U8>(sum >> 5);
        }
    } else if constexpr (S::depth == 3) {
        U32 sum = 0;
        for (int k = 0; k < 4; ++k)
            if (wt[k]) sum += wt[k] * spread24(px[k]);
        const U16 v = static_cast<U16>(((sum << 6) & 0xF800) | ((sum >> 10) & 0x7E0) | (sum >> 27));
        std::memcpy(d, &v, 2);
    } else {
        U32 sum = 0;
        for (int k = 0; k < 4; ++k) {
            if (!wt[k]) continue;
            U16 v;
            std::memcpy(&v, px[k], 2);
            sum += wt[k] * spread16(v);
        }
        const U16 v =
            static_cast<U16>(((sum >> 10) & 0x7E0) | ((sum >> 16) & 0xF800) | ((sum >> 5) & 0x1F));
        std::memcpy(d, &v, 2);
    }
}

// A mapping from destination offsets (dx, dy) to source offsets in fixed
// point with `bits` fraction bits: X = dx m0 + dy m1, Y = dx m2 + dy m3.
struct Mapping {
    S64 m0, m1, m2, m3;
    int bits;
    // The nearest rotation samples the last column and row; the transform
    // and every linear mapping keep one pixel off them.
    bool nearest_reaches_edge;
};

// Runs the mapping kernel of the depth pair and method; an unsupported pair
// does nothing.
void map_image(const ItlImage* src, ItlImage* dst, int scx, int scy, int dcx, int dcy,
               const Mapping& m, int method);

} // namespace itl
