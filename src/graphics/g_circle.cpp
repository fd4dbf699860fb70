#include "graphics/graphics.h"
#include "graphics/g_internal.h"

#include <algorithm>

using namespace g_internal;

namespace {

// Midpoint circle of radius D / 2 at half resolution; fn(a, b) per point of
// the first octant.
template <typename Fn> void circle_points(U32 u32Diameter, Fn fn) {
    S64 X = u32Diameter, Y = 0, E = -S64{u32Diameter};
    fn(X / 2, S64{0});
    for (;;) {
        E += 2 * Y + 1;
        Y += 1;
        if (E >= 0) {
            E -= 2 * X - 1;
            X -= 1;
        }
        if (X < Y) break;
        if ((Y & 1) == 0) fn(X / 2, Y / 2);
    }
}

void put64(const BITMAP* b, S64 x, S64 y, COLOR color) {
    G_PIXEL_vPut(b, sat(x), sat(y), color);
}

} // namespace

void G_CIRCLE_vDrawWithNoBound(const BITMAP* pDest, COLOR color, const POINT* pCenter,
                               U32 u32Diameter) {
    if (u32Diameter > 2 * kMaxRadius) return;
    const S64 cx = pCenter->x, cy = pCenter->y;
    circle_points(u32Diameter, [&](S64 a, S64 b) {
        put64(pDest, cx + b, cy + a, color);
        put64(pDest, cx + b, cy - a, color);
        put64(pDest, cx - b, cy - a, color);
        put64(pDest, cx - b, cy + a, color);
        put64(pDest, cx + a, cy + b, color);
        put64(pDest, cx + a, cy - b, color);
        put64(pDest, cx - a, cy - b, color);
        put64(pDest, cx - a, cy + b, color);
    });
}

void G_CIRCLE_vDraw(const BITMAP* pDest, COLOR color, const POINT* pCenter, U32 u32Diameter) {
    if (u32Diameter > 2 * kMaxRadius) return;
    const S64 cx = pCenter->x, cy = pCenter->y;
    const S64 maxx = pDest->pixels_wide - 1, maxy = pDest->pixels_high - 1;
    // Parts of the circle that leave the bitmap are pressed onto its border.
    auto put = [&](S64 x, S64 y) {
        x = std::clamp<S64>(x, 0, std::max<S64>(maxx, 0));
        y = std::clamp<S64>(y, 0, std::max<S64>(maxy, 0));
        G_PIXEL_vPut(pDest, static_cast<S32>(x), static_cast<S32>(y), color);
    };
    circle_points(u32Diameter, [&](S64 a, S64 b) {
        put(cx + b, cy + a);
        put(cx + b, cy - a);
        put(cx - b, cy - a);
        put(cx - b, cy + a);
        put(cx + a, cy + b);
        put(cx + a, cy - b);
        put(cx - a, cy - b);
        put(cx - a, cy + b);
    });
}

void G_CIRCLE_vDrawFilled(const BITMAP* pDest, COLOR color, const POINT* pCenter, U32 u32Diameter) {
    if ((u32Diameter & 0x80000000u) != 0 || u32Diameter > 2 * kMaxRadius) return;
    const S64 cx = pCenter->x, cy = pCenter->y;
    circle_points(u32Diameter, [&](S64 a, S64 b) {
        hspan(pDest, sat(cx - b), sat(cx + b), sat(cy + a), color);
        hspan(pDest, sat(cx - a), sat(cx + a), sat(cy + b), color);
        hspan(pDest, sat(cx - b), sat(cx + b), sat(cy - a), color);
        hspan(pDest, sat(cx - a), sat(cx + a), sat(cy - b), color);
    });
}
