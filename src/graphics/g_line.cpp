#include "graphics/graphics.h"
#include "graphics/g_internal.h"

#include <cmath>
#include <utility>

using namespace g_internal;

namespace {

// Symmetric double-step line (Wu and Rokne, in Wyvill's formulation): walks
// from both ends towards the middle, two pixels per end and step.
template <typename Plot> void double_step(S64 a1, S64 b1, S64 a2, S64 b2, Plot plot_xy) {
    S64 dx = a2 - a1, dy = b2 - b1;
    const int sign_x = dx < 0 ? -1 : 1, sign_y = dy < 0 ? -1 : 1;
    dx = dx < 0 ? -dx : dx;
    dy = dy < 0 ? -dy : dy;
    const S64 step = sign_x == sign_y ? 1 : -1;
    bool reverse = false;
    if (dy > dx) {
        std::swap(a1, b1);
        std::swap(a2, b2);
        std::swap(dx, dy);
        reverse = true;
    }
    auto plot = [&](S64 u, S64 v) {
        if (reverse)
            plot_xy(v, u);
        else
            plot_xy(u, v);
    };
    S64 x, y, x1, y1;
    if (a1 > a2) {
        x = a2, y = b2, x1 = a1, y1 = b1;
    } else {
        x = a1, y = b1, x1 = a2, y1 = b2;
    }
    const S64 xend = (dx - 1) / 4;
    const S64 pixels_left = (dx - 1) % 4;
    plot(x, y);
    if (pixels_left < 0) return;
    plot(x1, y1);
    const S64 incr2 = 4 * dy - 2 * dx;
    if (incr2 < 0) {
        const S64 c = 2 * dy, incr1 = 2 * c;
        S64 D = incr1 - dx;
        for (S64 i = 0; i < xend; i++) {
            ++x;
            --x1;
            if (D < 0) {
                plot(x, y);
                plot(++x, y);
                plot(x1, y1);
                plot(--x1, y1);
                D += incr1;
            } else {
                if (D < c) {
                    plot(x, y);
                    plot(++x, y += step);
                    plot(x1, y1);
                    plot(--x1, y1 -= step);
                } else {
                    plot(x, y += step);
                    plot(++x, y);
                    plot(x1, y1 -= step);
                    plot(--x1, y1);
                }
                D += incr2;
            }
        }
        if (pixels_left) {
            if (D < 0) {
                plot(++x, y);
                if (pixels_left > 1) plot(++x, y);
                if (pixels_left > 2) plot(--x1, y1);
            } else if (D < c) {
                plot(++x, y);
                if (pixels_left > 1) plot(++x, y += step);
                if (pixels_left > 2) plot(--x1, y1);
            } else {
                plot(++x, y += step);
                if (pixels_left > 1) plot(++x, y);
                if (pixels_left > 2) plot(--x1, y1 -= step);
            }
        }
    } else {
        const S64 c = 2 * (dy - dx), incr1 = 2 * c;
        S64 D = incr1 + dx;
        for (S64 i = 0; i < xend; i++) {
            ++x;
            --x1;
            if (D > 0) {
                plot(x, y += step);
                plot(++x, y += step);
                plot(x1, y1 -= step);
                plot(--x1, y1 -= step);
                D += incr1;
            } else {
                if (D < c) {
                    plot(x, y);
                    plot(++x, y += step);
                    plot(x1, y1);
                    plot(--x1, y1 -= step);
                } else {
                    plot(x, y += step);
                    plot(++x, y);
                    plot(x1, y1 -= step);
                    plot(--x1, y1);
                }
                D += incr2;
            }
        }
        if (pixels_left) {
            if (D > 0) {
                plot(++x, y += step);
                if (pixels_left > 1) plot(++x, y += step);
                if (pixels_left > 2) plot(--x1, y1 -= step);
            } else if (D < c) {
                plot(++x, y);
                if (pixels_left > 1) plot(++x, y += step);
                if (pixels_left > 2) plot(--x1, y1);
            } else {
                plot(++x, y += step);
                if (pixels_left > 1) plot(++x, y);
                if (pixels_left > 2) {
                    if (D > c)
                        plot(--x1, y1 -= step);
                    else
                        plot(--x1, y1);
                }
            }
        }
    }
}

// Lines far outside the bitmap would take billions of steps; beyond this
// margin the segment is first cut to a box around the clip rectangle. Lines
// that stay within it are drawn exactly.
constexpr S64 kMargin = 1 << 14;

bool cut_to_box(double& x0, double& y0, double& x1, double& y1, double l, double b, double r,
                double t) {
    double u0 = 0, u1 = 1;
    const double dx = x1 - x0, dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - l, r - x0, y0 - b, t - y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
        } else {
            const double u = q[i] / p[i];
            if (p[i] < 0) {
                if (u > u1) return false;
                if (u > u0) u0 = u;
            } else {
                if (u < u0) return false;
                if (u < u1) u1 = u;
            }
        }
    }
    const double nx0 = x0 + u0 * dx, ny0 = y0 + u0 * dy;
    x1 = x0 + u1 * dx, y1 = y0 + u1 * dy;
    x0 = nx0, y0 = ny0;
    return true;
}

void general_line(const BITMAP* b, COLOR color, S32 xa, S32 ya, S32 xb, S32 yb) {
    const Clip c = logical_clip(b);
    if (c.empty()) return;
    auto put = [&](S64 x, S64 y) {
        if (x < c.left || x > c.right || y < c.bottom || y > c.top) return;
        *at(b, static_cast<S32>(x), static_cast<S32>(y)) = color;
    };
    const S64 l = c.left - kMargin, r = c.right + kMargin, bo = c.bottom - kMargin,
              t = c.top + kMargin;
    if (xa >= l && xa <= r && xb >= l && xb <= r && ya >= bo && ya <= t && yb >= bo && yb <= t) {
        double_step(xa, ya, xb, yb, put);
        return;
    }
    double x0 = xa, y0 = ya, x1 = xb, y1 = yb;
    if (!cut_to_box(x0, y0, x1, y1, l, bo, r, t)) return;
    double_step(std::llround(x0), std::llround(y0), std::llround(x1), std::llround(y1), put);
}

} // namespace

void G_LINE_vDraw(const BITMAP* pDest, COLOR color, const POINT* pStart, const POINT* pEnd) {
    if (pStart->x == pEnd->x) {
        vspan(pDest, pStart->x, pStart->y, pEnd->y, color);
    } else if (pStart->y == pEnd->y) {
        hspan(pDest, pStart->x, pEnd->x, pStart->y, color);
    } else {
        general_line(pDest, color, pStart->x, pStart->y, pEnd->x, pEnd->y);
    }
}

void G_LINE_vDrawAlpha(const BITMAP* pDest, COLOR color, const POINT* pStart, const POINT* pEnd,
                       U8 u8Alpha) {
    if (pStart->x == pEnd->x) {
        vspan_alpha(pDest, pStart->x, pStart->y, pEnd->y, color, u8Alpha);
    } else if (pStart->y == pEnd->y) {
        hspan_alpha(pDest, pStart->x, pEnd->x, pStart->y, color, u8Alpha);
    } else {
        // Slanted lines are drawn opaque.
        general_line(pDest, color, pStart->x, pStart->y, pEnd->x, pEnd->y);
    }
}

void G_LINE_vDrawPatterned(const BITMAP* pDest, COLOR color, POINT* pStart, POINT* pEnd,
                           PATTERN pattern) {
    const bool vertical = pStart->x == pEnd->x;
    const bool horizontal = pStart->y == pEnd->y;
    if (!vertical && !horizontal) return;
    // The full-screen clip, held inside the buffer.
    Clip c{pDest->s32ClipLeft_full_screen, pDest->s32ClipBottom_full_screen,
           pDest->s32ClipRight_full_screen, pDest->s32ClipTop_full_screen};
    const S32 H = pDest->pixels_high_full_screen;
    if (c.left < 0) c.left = 0;
    if (c.right > static_cast<S32>(pDest->__u32PixelWidthOfBuffer) - 1)
        c.right = static_cast<S32>(pDest->__u32PixelWidthOfBuffer) - 1;
    if (c.top > H - 1) c.top = H - 1;
    if (c.bottom < H - static_cast<S32>(pDest->__u32PixelHeightOfBuffer))
        c.bottom = H - static_cast<S32>(pDest->__u32PixelHeightOfBuffer);
    if (c.empty()) return;

    // Fixed coordinate and the varying pair.
    S32 fixed = vertical ? pStart->x : pStart->y;
    S32 lo = vertical ? c.bottom : c.left, hi = vertical ? c.top : c.right;
    S32 flo = vertical ? c.left : c.bottom, fhi = vertical ? c.right : c.top;
    if (fixed < flo || fixed > fhi) return;
    S32& a = vertical ? pStart->y : pStart->x;
    S32& e = vertical ? pEnd->y : pEnd->x;
    const bool same_side = (a < lo && e < lo) || (a > hi && e > hi);
    a = a < lo ? lo : (a > hi ? hi : a);
    e = e < lo ? lo : (e > hi ? hi : e);
    if (same_side) return;
    auto put = [&](S32 v) {
        const S32 x = vertical ? fixed : v, y = vertical ? v : fixed;
        G_PIXEL_vPutDirect(pDest, x, H - 1 - y, color);
    };
    if (a == e) {
        put(a);
        return;
    }
    const U32 wide = static_cast<U32>(pattern) * 0x10001u;
    U32 mask = 0x80000000u;
    const S32 dir = e > a ? 1 : -1;
    for (S32 v = a;; v += dir) {
        if (wide & mask) put(v);
        mask = mask == 1 ? 0x80000000u : mask >> 1;
        if (v == e) break;
    }
}
