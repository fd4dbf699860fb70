#include "graphics/graphics.h"
#include "graphics/g_internal.h"

#include <algorithm>
#include <vector>

using namespace g_internal;

namespace {

struct Box {
    S32 x, y, xr, yt; // inclusive corners
};

Box box_of(const POINT* a, U32 w, U32 h) {
    return {sat(a->x), sat(a->y), sat(S64{a->x} + w - 1), sat(S64{a->y} + h - 1)};
}

void edges(const BITMAP* b, COLOR color, const POINT* a, U32 w, U32 h, int alpha) {
    const Box k = box_of(a, w, h);
    const POINT p0{k.x, k.y}, p1{k.x, k.yt}, p2{k.xr, k.y}, p3{k.xr, k.yt};
    if (alpha < 0) {
        G_LINE_vDraw(b, color, &p0, &p1);
        G_LINE_vDraw(b, color, &p2, &p3);
        G_LINE_vDraw(b, color, &p0, &p2);
        G_LINE_vDraw(b, color, &p1, &p3);
    } else {
        const U8 a8 = static_cast<U8>(alpha);
        G_LINE_vDrawAlpha(b, color, &p0, &p1, a8);
        G_LINE_vDrawAlpha(b, color, &p2, &p3, a8);
        G_LINE_vDrawAlpha(b, color, &p0, &p2, a8);
        G_LINE_vDrawAlpha(b, color, &p1, &p3, a8);
    }
}

void filled(const BITMAP* b, COLOR color, const POINT* a, U32 w, U32 h, int alpha) {
    if (w == 0 || h == 0) return;
    const Box k = box_of(a, w, h);
    const Clip c = logical_clip(b);
    const S32 y0 = std::max(k.y, c.bottom), y1 = std::min(k.yt, c.top);
    for (S32 y = y0; y <= y1; ++y) {
        if (alpha < 0)
            hspan(b, k.x, k.xr, y, color);
        else
            hspan_alpha(b, k.x, k.xr, y, color, static_cast<U8>(alpha));
    }
}

// Rounded outline: straight edges, then the corners from a midpoint circle
// of doubled radius.
void rounded(const BITMAP* b, COLOR color, const POINT* a, U32 w, U32 h, U32 r, int alpha) {
    if (r > kMaxBoxRadius) return;
    const Box k = box_of(a, w, h);
    const S32 L = sat(S64{k.x} + r), R = sat(S64{k.xr} - r), B = sat(S64{k.y} + r),
              T = sat(S64{k.yt} - r);
    const POINT lines[8] = {{R, k.y},  {L, k.y},  {R, k.yt}, {L, k.yt},
                            {k.xr, T}, {k.xr, B}, {k.x, T},  {k.x, B}};
    for (int i = 0; i < 8; i += 2) {
        if (alpha < 0)
            G_LINE_vDraw(b, color, &lines[i], &lines[i + 1]);
        else
            G_LINE_vDrawAlpha(b, color, &lines[i], &lines[i + 1], static_cast<U8>(alpha));
    }
    auto put = [&](S64 x, S64 y) {
        if (x < -(S64{1} << 31) || x > (S64{1} << 31) - 1 || y < -(S64{1} << 31) ||
            y > (S64{1} << 31) - 1)
            return;
        if (alpha < 0)
            G_PIXEL_vPut(b, static_cast<S32>(x), static_cast<S32>(y), color);
        else
            G_PIXEL_vPutAlpha(b, static_cast<S32>(x), static_cast<S32>(y), color,
                              static_cast<U8>(alpha));
    };
    S64 X = 2 * S64{r}, Y = 0, E = -2 * S64{r};
    while (X >= Y) {
        const S64 ea = X / 2, eb = Y / 2;
        put(L - ea, T + eb);
        put(L - ea, B - eb);
        put(L - eb, T + ea);
        put(L - eb, B - ea);
        put(R + ea, T + eb);
        put(R + ea, B - eb);
        put(R + eb, T + ea);
        put(R + eb, B - ea);
        E += 2 * Y + 1;
        Y += 1;
        if (E > 0) {
            E -= 2 * X - 1;
            X -= 1;
        }
    }
}

// Visits the corner rows of a filled rounded box: fn(offset, half-extent).
template <typename Fn> void corner_steps(U32 r, Fn fn) {
    S64 X = 2 * S64{r}, Y = 0, C = -2 * S64{r};
    for (;;) {
        if ((Y & 1) == 0) {
            const S64 ea = X / 2, eb = Y / 2;
            fn(ea, eb);
            fn(eb, ea);
        }
        C += Y;
        Y += 1;
        if (C >= 0) {
            if (X - 1 < Y) break;
            C -= X;
            X -= 1;
        } else if (X < Y) {
            break;
        }
    }
}

} // namespace

void G_BOX_vDraw(const BITMAP* pDest, COLOR color, const POINT* pAnchor, U32 u32Width,
                 U32 u32Height) {
    edges(pDest, color, pAnchor, u32Width, u32Height, -1);
}

void G_BOX_vDrawAlpha(const BITMAP* pDest, COLOR color, const POINT* pAnchor, U32 u32Width,
                      U32 u32Height, U8 u8Alpha) {
    edges(pDest, color, pAnchor, u32Width, u32Height, u8Alpha);
}

void G_BOX_vDrawFilled(const BITMAP* pDest, COLOR color, const POINT* pAnchor, U32 u32Width,
                       U32 u32Height) {
    filled(pDest, color, pAnchor, u32Width, u32Height, -1);
}

void G_BOX_vDrawFilledAlpha(const BITMAP* pDest, COLOR color, const POINT* pAnchor, U32 u32Width,
                            U32 u32Height, U8 u8Alpha) {
    filled(pDest, color, pAnchor, u32Width, u32Height, u8Alpha);
}

void G_BOX_vDrawRounded(const BITMAP* pDest, COLOR color, const POINT* pAnchor, U32 u32Width,
                        U32 u32Height, U32 u32Radius) {
    rounded(pDest, color, pAnchor, u32Width, u32Height, u32Radius, -1);
}

void G_BOX_vDrawRoundedAlpha(const BITMAP* pDest, COLOR color, const POINT* pAnchor, U32 u32Width,
                             U32 u32Height, U32 u32Radius, U8 u8Alpha) {
    rounded(pDest, color, pAnchor, u32Width, u32Height, u32Radius, u8Alpha);
}

void G_BOX_vDrawRoundedFilled(const BITMAP* pDest, COLOR color, const POINT* pAnchor, U32 u32Width,
                              U32 u32Height, U32 u32Radius) {
    if (u32Radius > kMaxBoxRadius) return;
    const Box k = box_of(pAnchor, u32Width, u32Height);
    const S64 r = u32Radius;
    const S64 L = k.x + r, R = k.xr - r, B = k.y + r, T = k.yt - r;
    const Clip c = logical_clip(pDest);
    for (S64 y = std::max<S64>(B, c.bottom); y <= std::min<S64>(T, c.top); ++y)
        hspan(pDest, k.x, k.xr, static_cast<S32>(y), color);
    corner_steps(u32Radius, [&](S64 off, S64 ext) {
        const S32 x0 = sat(L - ext), x1 = sat(R + ext);
        hspan(pDest, x0, x1, sat(T + off), color);
        hspan(pDest, x0, x1, sat(B - off), color);
    });
}

void G_BOX_vDrawRoundedFilledAlpha(const BITMAP* pDest, COLOR color, const POINT* pAnchor,
                                   U32 u32Width, U32 u32Height, U32 u32Radius, U8 u8Alpha) {
    if (u32Radius > kMaxBoxRadius) return;
    const Box k = box_of(pAnchor, u32Width, u32Height);
    const S64 r = u32Radius;
    const S64 L = k.x + r, R = k.xr - r, B = k.y + r, T = k.yt - r;
    const Clip c = logical_clip(pDest);
    for (S64 y = std::max<S64>(B + 1, c.bottom); y <= std::min<S64>(T - 1, c.top); ++y)
        hspan_alpha(pDest, k.x, k.xr, static_cast<S32>(y), color, u8Alpha);
    // Each corner row once, with the widest span the steps give it.
    std::vector<S64> widest(static_cast<size_t>(r) + 1, -1);
    corner_steps(u32Radius, [&](S64 off, S64 ext) {
        if (off >= 0 && off <= r && ext > widest[static_cast<size_t>(off)])
            widest[static_cast<size_t>(off)] = ext;
    });
    for (S64 d = 0; d <= r; ++d) {
        const S64 ext = widest[static_cast<size_t>(d)];
        if (ext < 0) continue;
        const S32 x0 = sat(L - ext), x1 = sat(R + ext);
        hspan_alpha(pDest, x0, x1, sat(T + d), color, u8Alpha);
        hspan_alpha(pDest, x0, x1, sat(B - d), color, u8Alpha);
    }
}
