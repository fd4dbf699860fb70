// Rotation about a point in Q12, and the mapping kernels it shares with the
// transform: every destination pixel is mapped back into the source by
// fixed-point increments and taken when its source lies inside.
#include "terrain/iit/itl_internal.h"

#include <array>
#include <cmath>

using namespace itl;

namespace {

template <class S, class D, bool Linear>
void map_kernel(const ItlImage* src, ItlImage* dst, int scx, int scy, int dcx, int dcy,
                const Mapping& m) {
    const int fracShift = m.bits - 3;
    const int xLimit = Linear || !m.nearest_reaches_edge ? src->width - 1 : src->width;
    const int yLimit = Linear || !m.nearest_reaches_edge ? src->height - 1 : src->height;
    for (int y = 0; y < dst->height; ++y) {
        const S64 dy = y - dcy;
        S64 X = -static_cast<S64>(dcx) * m.m0 + dy * m.m1;
        S64 Y = -static_cast<S64>(dcx) * m.m2 + dy * m.m3;
        U8* dp = pixel_at(dst, 0, y);
        for (int x = 0; x < dst->width; ++x, X += m.m0, Y += m.m2, dp += D::depth) {
            S64 col, row;
            if constexpr (Linear) {
                col = scx + (X >> m.bits);
                row = scy + (Y >> m.bits);
            } else {
                col = scx + (((X >> (m.bits - 1)) + 1) >> 1);
                row = scy + (((Y >> (m.bits - 1)) + 1) >> 1);
            }
            if (col < 0 || col >= xLimit || row < 0 || row >= yLimit) continue;
            if constexpr (Linear) {
                put_linear<S, D>(src, static_cast<int>(col), static_cast<int>(row),
                                 static_cast<int>((X >> fracShift) & 7),
                                 static_cast<int>((Y >> fracShift) & 7), dp);
            } else {
                put_pixel<S, D>(pixel_at(src, static_cast<int>(col), static_cast<int>(row)), dp);
            }
        }
    }
}

typedef void (*MapKernel)(const ItlImage*, ItlImage*, int, int, int, int, const Mapping&);

struct MapEntry {
    int key;
    MapKernel kernel;
};

constexpr std::array kMapKernels = {
    MapEntry{itl_key(3, 3, ITL_METHOD_NEAREST), map_kernel<Rgb24, Rgb24, false>},
    MapEntry{itl_key(3, 2, ITL_METHOD_NEAREST), map_kernel<Rgb24, Rgb16, false>},
    MapEntry{itl_key(2, 2, ITL_METHOD_NEAREST), map_kernel<Rgb16, Rgb16, false>},
    MapEntry{itl_key(3, 3, ITL_METHOD_LINEAR), map_kernel<Rgb24, Rgb24, true>},
    MapEntry{itl_key(3, 2, ITL_METHOD_LINEAR), map_kernel<Rgb24, Rgb16, true>},
    MapEntry{itl_key(2, 2, ITL_METHOD_LINEAR), map_kernel<Rgb16, Rgb16, true>},
};

} // namespace

void itl::map_image(const ItlImage* src, ItlImage* dst, int scx, int scy, int dcx, int dcy,
                    const Mapping& m, int method) {
    const int key = itl_key(src->depth, dst->depth, method);
    for (const MapEntry& e : kMapKernels) {
        if (e.key == key) {
            e.kernel(src, dst, scx, scy, dcx, dcy, m);
            return;
        }
    }
}

void itlRotateImage(const ItlImage* src, ItlImage* dst, int srcCx, int srcCy, int dstCx, int dstCy,
                    float angle, int method) {
    const float a = angle * 0.017453292f;
    const double c = std::cos(static_cast<double>(a));
    const double s = std::sin(static_cast<double>(a));
    const S64 C = (static_cast<int>(c * 8192) + 1) >> 1;
    const S64 Sn = (static_cast<int>(s * 8192) + 1) >> 1;
    map_image(src, dst, srcCx, srcCy, dstCx, dstCy, Mapping{C, -Sn, Sn, C, 12, true}, method);
}
