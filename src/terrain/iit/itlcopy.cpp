// The copy kernels: plain (equal sizes), nearest neighbour and linear, for
// 24 -> 24, 24 -> 16 and 16 -> 16 bits. Positions step through the source
// in Q18; a destination pixel costs integer adds, shifts and one table read.
#include "terrain/iit/itl_internal.h"

#include <cstring>

using namespace itl;

namespace {

template <class S, class D>
void copy_plain(const ItlImage* src, ItlImage* dst, ItlRect* s, ItlRect* d) {
    if (!itlCheckRects(src, dst, s, d)) return;
    for (int y = 0; y < s->height; ++y) {
        const U8* sp = pixel_at(src, s->left, s->top + y);
        U8* dp = pixel_at(dst, d->left, d->top + y);
        if constexpr (S::depth == D::depth) {
            std::memcpy(dp, sp, static_cast<size_t>(s->width) * S::depth);
        } else {
            for (int x = 0; x < s->width; ++x)
                put_pixel<S, D>(sp + x * S::depth, dp + x * D::depth);
        }
    }
}

template <class S, class D, bool Linear>
void copy_scaled(const ItlImage* src, ItlImage* dst, ItlRect* s, ItlRect* d) {
    if (!itlCheckRects(src, dst, s, d)) return;
    const S64 sx = (static_cast<S64>(s->width) << 18) / d->width;
    const S64 sy = (static_cast<S64>(s->height) << 18) / d->height;
    for (int i = 0; i < d->height; ++i) {
        const S64 ay = i * sy;
        const int y = s->top + static_cast<int>(ay >> 18);
        const int fy = y >= src->height - 1 ? 0 : static_cast<int>((ay >> 15) & 7);
        U8* dp = pixel_at(dst, d->left, d->top + i);
        for (int j = 0; j < d->width; ++j, dp += D::depth) {
            const S64 ax = j * sx;
            const int x = s->left + static_cast<int>(ax >> 18);
            if constexpr (Linear) {
                const int fx = x >= src->width - 1 ? 0 : static_cast<int>((ax >> 15) & 7);
                put_linear<S, D>(src, x, y, fx, fy, dp);
            } else {
                put_pixel<S, D>(pixel_at(src, x, y), dp);
            }
        }
    }
}

} // namespace

void itlCopyImage_24to24(const ItlImage* a, ItlImage* b, ItlRect* s, ItlRect* d) {
    copy_plain<Rgb24, Rgb24>(a, b, s, d);
}
void itlCopyImage_24to16(const ItlImage* a, ItlImage* b, ItlRect* s, ItlRect* d) {
    copy_plain<Rgb24, Rgb16>(a, b, s, d);
}
void itlCopyImage_16to16(const ItlImage* a, ItlImage* b, ItlRect* s, ItlRect* d) {
    copy_plain<Rgb16, Rgb16>(a, b, s, d);
}
void itlCopyImage_24to24Near(const ItlImage* a, ItlImage* b, ItlRect* s, ItlRect* d) {
    copy_scaled<Rgb24, Rgb24, false>(a, b, s, d);
}
void itlCopyImage_24to16Near(const ItlImage* a, ItlImage* b, ItlRect* s, ItlRect* d) {
    copy_scaled<Rgb24, Rgb16, false>(a, b, s, d);
}
void itlCopyImage_16to16Near(const ItlImage* a, ItlImage* b, ItlRect* s, ItlRect* d) {
    copy_scaled<Rgb16, Rgb16, false>(a, b, s, d);
}
void itlCopyImage_24to24Linear(const ItlImage* a, ItlImage* b, ItlRect* s, ItlRect* d) {
    copy_scaled<Rgb24, Rgb24, true>(a, b, s, d);
}
void itlCopyImage_24to16Linear(const ItlImage* a, ItlImage* b, ItlRect* s, ItlRect* d) {
    copy_scaled<Rgb24, Rgb16, true>(a, b, s, d);
}
void itlCopyImage_16to16Linear(const ItlImage* a, ItlImage* b, ItlRect* s, ItlRect* d) {
    copy_scaled<Rgb16, Rgb16, true>(a, b, s, d);
}
