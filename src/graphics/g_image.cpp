#include "graphics/graphics.h"
#include "graphics/g_internal.h"

#include "core/runtime/byte_cursor.h"

#include <algorithm>
#include <cmath>

using namespace g_internal;

namespace {

// --- 16-bit run-coded rows -------------------------------------------------
// Calls fn(x, row, colour) for every pixel; rows from the bottom.
template <typename Fn> void decode16(const IMAGE* img, S32 rows, S32 cols, Fn fn) {
    const auto* p = static_cast<const U16*>(img->data);
    const S32 w = img->s32Width;
    for (S32 i = 0; i < rows; ++i) {
        COLOR last = 0x0000;
        S32 x = 0;
        while (x < w) {
            const U16 v = *p++;
            if (v != 0xFFFF) {
                if (x < cols) fn(x, i, v);
                last = v;
                ++x;
                continue;
            }
            const U32 n = *p++;
            // A run past the row's end stops there.
            for (U32 k = 0; k < n && x < w; ++k, ++x)
                if (x < cols) fn(x, i, last);
        }
    }
}

// --- 32-bit records --------------------------------------------------------
struct Rec {
    U8 r, g, b, a;
};

// Calls fn(x, row, rec, is_run) for every pixel of the image; transparent
// pixels are passed too (alpha 0), so callers just skip them.
template <typename Fn> void decode32(const IMAGE32* img, S32 rows, Fn fn) {
    const U8* p = static_cast<const U8*>(img->data);
    const S32 w = img->s32Width;
    Rec prev{0, 0, 0, 255};
    for (S32 i = 0; i < rows; ++i) {
        S32 x = 0;
        while (x < w) {
            const U8* at = p;
            const Rec rec{at[0], at[1], at[2], at[3]};
            p += 4;
            if (rec.r == 0x5A && rec.a == 0) {
                // A run: its length stands little-endian where green and blue do.
                const U32 n = ByteReader(at + 1, 2).u16le();
                for (U32 k = 0; k < n && x < w; ++k, ++x)
                    fn(x, i, prev, true);
                continue;
            }
            fn(x, i, rec, false);
            prev = rec;
            ++x;
        }
    }
}

float clamp_fraction(float f) {
    if (!(f >= 0.0f)) return 0.0f; // negative or not a number
    return f > 1.0f ? 1.0f : f;
}

// Bounds of the 800 x 480 screen area that the direct writers honour,
// narrowed to the bitmap's buffer.
struct Screen {
    S32 w, h;
};
Screen screen_of(const BITMAP* b) {
    // Rows are further checked against the buffer when written.
    return {std::min<S32>(G_SCREEN_WIDTH, static_cast<S32>(b->__u32PixelWidthOfBuffer)),
            std::min(G_SCREEN_HEIGHT, b->pixels_high_full_screen)};
}

inline bool direct_ok(const BITMAP* b, const Screen& s, S64 x, S64 y) {
    return x >= 0 && y >= 0 && x < s.w && y < s.h && in_buffer(b, x, row_of(b, y));
}

inline COLOR* direct_at(const BITMAP* b, S64 x, S64 y) {
    return pixels(b) + row_of(b, y) * b->__u32PixelWidthOfBuffer + x;
}

// Clipped put of a 32-bit record with the exact blend.
void put_exact(const BITMAP* b, const Clip& c, S64 x, S64 y, const Rec& r) {
    if (r.a == 0 || x < c.left || x > c.right || y < c.bottom || y > c.top) return;
    COLOR* p = at(b, static_cast<S32>(x), static_cast<S32>(y));
    *p = r.a == 255 ? rgb888_to_565(r.r, r.g, r.b) : blend_exact(r.r, r.g, r.b, r.a, *p);
}

void put_shift_direct(const BITMAP* b, const Screen& s, S64 x, S64 y, const Rec& r) {
    if (r.a == 0 || !direct_ok(b, s, x, y)) return;
    COLOR* p = direct_at(b, x, y);
    *p = r.a == 255 ? rgb888_to_565(r.r, r.g, r.b) : blend_shift(r.r, r.g, r.b, r.a, *p);
}

// --- rotation ----------------------------------------------------------------
template <bool Exact>
void rotate(BITMAP* pDest, const IMAGE32* img, const POINT* anchor, const POINT* centre,
            double angle) {
    if (img == nullptr || img->data == nullptr || img->s32Width <= 0 || img->s32Height <= 0) return;
    if (!std::isfinite(angle)) return;
    const S64 w = img->s32Width, h = img->s32Height;
    const S64 cx = centre->x, cy = centre->y, ax = anchor->x, ay = anchor->y;
    const double sn = std::sin(angle), cs = std::cos(angle);
    double minx = 1e300, maxx = -1e300, miny = 1e300, maxy = -1e300;
    const double offx[2] = {static_cast<double>(-cx), static_cast<double>(w - cx)};
    const double offy[2] = {static_cast<double>(-cy), static_cast<double>(h - cy)};
    for (double dx : offx)
        for (double dy : offy) {
            const double X = ax + dx * cs - dy * sn, Y = ay + dx * sn + dy * cs;
            minx = std::min(minx, X), maxx = std::max(maxx, X);
            miny = std::min(miny, Y), maxy = std::max(maxy, Y);
        }
    const Screen scr = screen_of(pDest);
    const Clip clip = logical_clip(pDest);
    auto to_s64 = [](double v) { return static_cast<S64>(std::clamp(v, -1e15, 1e15)); };
    const S64 x0 = std::clamp<S64>(to_s64(minx) - 1, 0, scr.w),
              x1 = std::clamp<S64>(to_s64(maxx) + 2, 0, scr.w);
    const S64 y0 = std::clamp<S64>(to_s64(miny) - 1, 0, scr.h),
              y1 = std::clamp<S64>(to_s64(maxy) + 2, 0, scr.h);
    const S64 S = std::clamp<S64>(static_cast<S64>(sn * 65536), -65536, 65536);
    const S64 C = std::clamp<S64>(static_cast<S64>(cs * 65536), -65536, 65536);
    const U8* data = static_cast<const U8*>(img->data);
    for (S64 X = x0; X < x1; ++X) {
        for (S64 Y = y0; Y < y1; ++Y) {
            const S64 u = S * (Y - ay) + C * (X - ax) + cx * 65536;
            const S64 v = C * (Y - ay) + S * (ax - X) + cy * 65536;
            if (!(u > -65536 && v > -65536 && u <= w * 65536 + 0xFFFF && v <= h * 65536 + 0xFFFF))
                continue;
            const S64 i = u >> 16, j = v >> 16;
            const S64 fx = ((u & ~S64{0xFFFF}) - u + 65536) >> 8;
            const S64 fy = ((v & ~S64{0xFFFF}) - v + 65536) >> 8;
            const S64 si[4] = {i, i, i + 1, i + 1}, sj[4] = {j, j + 1, j, j + 1};
            const S64 wt[4] = {fx * fy, fx * (256 - fy), (256 - fx) * fy, (256 - fx) * (256 - fy)};
            U64 A = 0, sr = 0, sg = 0, sb = 0;
            for (int k = 0; k < 4; ++k) {
                if (si[k] < 0 || si[k] >= w || sj[k] < 0 || sj[k] >= h) continue;
                const U8* rec = data + 4 * (sj[k] * w + si[k]);
                if (rec[3] == 0) continue;
                const U64 wa = static_cast<U64>(wt[k]) * rec[3];
                A += wa;
                sr += wa * rec[0];
                sg += wa * rec[1];
                sb += wa * rec[2];
            }
            if (A <= 0x10000) continue;
            COLOR* p;
            if constexpr (Exact) {
                if (X < clip.left || X > clip.right || Y < clip.bottom || Y > clip.top) continue;
                p = at(pDest, static_cast<S32>(X), static_cast<S32>(Y));
            } else {
                if (!direct_ok(pDest, scr, X, Y)) continue;
                p = direct_at(pDest, X, Y);
            }
            const U64 d = *p;
            const U64 dr = (d >> 11) & 0x1F, dg = (d >> 5) & 0x3F, db = d & 0x1F;
            U64 r, g, b;
            if constexpr (Exact) {
                if (A <= 0xFDFFFF) {
                    r = (dr * (0x1000000 - A) + (sr >> 3)) / 0xFF0000;
                    g = (dg * (0x1000000 - A) + (sg >> 2)) / 0xFF0000;
                    b = (db * (0x1000000 - A) + (sb >> 3)) / 0xFF0000;
                } else {
                    r = (sr >> 3) / 0xFF0000, g = (sg >> 2) / 0xFF0000, b = (sb >> 3) / 0xFF0000;
                }
            } else {
                if (A < 0xFE0000) {
                    r = (dr * (0x1000000 - A) + (sr >> 3)) >> 24;
                    g = (dg * (0x1000000 - A) + (sg >> 2)) >> 24;
                    b = (db * (0x1000000 - A) + (sb >> 3)) >> 24;
                } else {
                    r = sr >> 27, g = sg >> 26, b = sb >> 27;
                }
            }
            r = std::min<U64>(r, 31), g = std::min<U64>(g, 63), b = std::min<U64>(b, 31);
            *p = static_cast<COLOR>((r << 11) | (g << 5) | b);
        }
    }
}

bool usable(const void* img_data, S32 w, S32 h) {
    return img_data != nullptr && w > 0 && h > 0;
}

// Sector test state, rewritten by every call of the gauge fill.
ARC_CONDITIONS parts[4];
S32 x_end_test, y_end_test;
float s_ke, s_be;

} // namespace

void G_IMAGE_vPut(BITMAP* pDest, const IMAGE* pImage, const POINT* pptLowerLeft) {
    if (pImage == nullptr || !usable(pImage->data, pImage->s32Width, pImage->s32Height)) return;
    decode16(pImage, pImage->s32Height, pImage->s32Width, [&](S32 x, S32 i, COLOR c) {
        G_PIXEL_vPut(pDest, sat(S64{pptLowerLeft->x} + x), sat(S64{pptLowerLeft->y} + i), c);
    });
}

void G_IMAGE_PART_vPutNew(BITMAP* pDest, const IMAGE* pImage, const POINT* pptLowerLeft,
                          float fwidthPercent, float fHightPercent) {
    if (pImage == nullptr || !usable(pImage->data, pImage->s32Width, pImage->s32Height)) return;
    const S32 rows = static_cast<S32>(clamp_fraction(fHightPercent) * pImage->s32Height);
    const S32 cols = static_cast<S32>(clamp_fraction(fwidthPercent) * pImage->s32Width);
    decode16(pImage, rows, cols, [&](S32 x, S32 i, COLOR c) {
        G_PIXEL_vPut(pDest, sat(S64{pptLowerLeft->x} + x), sat(S64{pptLowerLeft->y} + i), c);
    });
}

void G_IMAGE_PART_vPut(BITMAP* pDest, const IMAGE* pImage, const POINT* pptLowerLeft,
                       float fwidthPercent, float fHightPercent) {
    if (pImage == nullptr || !usable(pImage->data, pImage->s32Width, pImage->s32Height)) return;
    // Fractions above 1 would read past the raw pixels; they are held at 1.
    const S32 rows = static_cast<S32>(clamp_fraction(fHightPercent) * pImage->s32Height);
    const S32 b = static_cast<S32>(clamp_fraction(fwidthPercent) * pImage->s32Width);
    const auto* p = static_cast<const U16*>(pImage->data);
    for (S32 i = 0; i < rows; ++i)
        for (S32 x = 0; x < b; ++x)
            G_PIXEL_vPut(pDest, sat(S64{pptLowerLeft->x} + x), sat(S64{pptLowerLeft->y} + i),
                         p[static_cast<S64>(i) * b + x]);
}

void G_IMAGE32_vPut(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptLowerLeft) {
    if (pImage32 == nullptr || !usable(pImage32->data, pImage32->s32Width, pImage32->s32Height))
        return;
    const Screen s = screen_of(pDest);
    decode32(pImage32, pImage32->s32Height, [&](S32 x, S32 i, const Rec& r, bool) {
        put_shift_direct(pDest, s, S64{pptLowerLeft->x} + x, S64{pptLowerLeft->y} + i, r);
    });
}

void G_IMAGE32_vPutOld(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptLowerLeft) {
    if (pImage32 == nullptr || !usable(pImage32->data, pImage32->s32Width, pImage32->s32Height))
        return;
    const Clip c = logical_clip(pDest);
    decode32(pImage32, pImage32->s32Height, [&](S32 x, S32 i, const Rec& r, bool) {
        put_exact(pDest, c, S64{pptLowerLeft->x} + x, S64{pptLowerLeft->y} + i, r);
    });
}

void G_IMAGE32_PART_vPutNew(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptLowerLeft,
                            float fwidthPercent, float fHightPercent) {
    if (pImage32 == nullptr || !usable(pImage32->data, pImage32->s32Width, pImage32->s32Height))
        return;
    const S32 rows = static_cast<S32>(clamp_fraction(fHightPercent) * pImage32->s32Height);
    const S32 cols = static_cast<S32>(clamp_fraction(fwidthPercent) * pImage32->s32Width);
    // Written directly; pixels outside the buffer are dropped.
    const Screen s{static_cast<S32>(pDest->__u32PixelWidthOfBuffer),
                   pDest->pixels_high_full_screen};
    decode32(pImage32, rows, [&](S32 x, S32 i, const Rec& r, bool) {
        if (x >= cols || r.a == 0) return;
        const S64 X = S64{pptLowerLeft->x} + x, Y = S64{pptLowerLeft->y} + i;
        if (!direct_ok(pDest, s, X, Y)) return;
        COLOR* p = direct_at(pDest, X, Y);
        *p = r.a == 255 ? rgb888_to_565(r.r, r.g, r.b) : blend_exact(r.r, r.g, r.b, r.a, *p);
    });
}

void G_IMAGE32_PART_vPut(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptLowerLeft,
                         const POINT* pptCenter, U32 u32RotatedAngle) {
    if (pImage32 == nullptr || !usable(pImage32->data, pImage32->s32Width, pImage32->s32Height))
        return;
    const double t = std::tan(u32RotatedAngle * 0.017453292519943295);
    const double cx = pptCenter->x, cy = pptCenter->y;
    const bool lower_half = u32RotatedAngle >= 1 && u32RotatedAngle <= 180;
    auto to_u32 = [](double v) -> U32 {
        if (!(v >= 0)) return 0;
        if (v > 4294967295.0) return 4294967295u;
        return static_cast<U32>(v);
    };
    const Clip c = logical_clip(pDest);
    decode32(pImage32, pImage32->s32Height, [&](S32 x, S32 i, const Rec& r, bool run) {
        const S64 X = S64{pptLowerLeft->x} + x, Y = S64{pptLowerLeft->y} + i;
        if (!run) {
            bool draw;
            if (lower_half) {
                const U32 yl = to_u32(cy - (cx - X) / t);
                draw = X < cx && Y < S64{yl};
            } else {
                const U32 yl = to_u32(cy + (X - cx) / t);
                draw = X <= cx || Y >= S64{yl};
            }
            if (!draw) return;
        }
        put_exact(pDest, c, X, Y, r);
    });
}

void G_IMAGE32_vPutRotated(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptAnchor,
                           const POINT* pptRotateCenter, double dRotateAngle) {
    rotate<false>(pDest, pImage32, pptAnchor, pptRotateCenter, dRotateAngle);
}

void G_IMAGE32_vPutRotatedOld(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptAnchor,
                              const POINT* pptRotateCenter, double dRotateAngle) {
    rotate<true>(pDest, pImage32, pptAnchor, pptRotateCenter, dRotateAngle);
}

void G_IMAGE32_vPutCondition(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptLowerLeft,
                             U32 u32Radius, float fStartAngle, float fEndAngle, const POINT* archor,
                             S32 direction) {
    if (pImage32 == nullptr || !usable(pImage32->data, pImage32->s32Width, pImage32->s32Height))
        return;
    auto to_u32 = [](float f) -> U32 {
        if (!(f >= 0)) return 0;
        if (f > 4294967295.0f) return 4294967295u;
        return static_cast<U32>(f);
    };
    const U32 us = to_u32(fStartAngle), ue = to_u32(fEndAngle);
    const U32 qs = (us / 90) % 4, qe = (ue / 90) % 4;
    for (auto& p : parts)
        p = NO_PART;
    if (qs != qe) {
        parts[qs] = STARTS_HERE;
        parts[qe] = ENDS_HERE;
        for (U32 k = (qs + 1) % 4; k != qe; k = (k + 1) % 4)
            parts[k] = ENTIRELY_FILLED;
    } else {
        parts[qs] = (us % 360 < ue % 360) ? ALL_HERE : STARTS_ENDS_HERE;
    }
    constexpr double K = 0.017453;
    const double ax = archor->x, ay = archor->y, r = u32Radius;
    const double te = fEndAngle * K;
    x_end_test = sat(static_cast<S64>(std::clamp(ax - r * std::cos(te), -1e12, 1e12)));
    y_end_test = sat(static_cast<S64>(std::clamp(ay - direction * r * std::sin(te), -1e12, 1e12)));
    if (x_end_test == archor->x) {
        s_ke = static_cast<float>(direction * 10000);
        s_be = 0;
    } else {
        s_ke =
            static_cast<float>(y_end_test - archor->y) / static_cast<float>(x_end_test - archor->x);
        s_be = static_cast<float>(y_end_test) - s_ke * static_cast<float>(x_end_test);
    }
    const bool flag = direction < 1;
    const bool wide_end = std::abs(S64{x_end_test} - archor->x) > 2;
    const Clip c = logical_clip(pDest);
    const Screen scr = screen_of(pDest);
    decode32(pImage32, pImage32->s32Height, [&](S32 x, S32 i, const Rec& rec, bool) {
        if (rec.a == 0) return;
        const S64 X = S64{pptLowerLeft->x} + x, Y = S64{pptLowerLeft->y} + i;
        const bool up = (archor->y >= Y) ? flag : !flag;
        int index;
        if (wide_end && X > archor->x) {
            index = up ? 2 : 1;
        } else {
            if (X > archor->x) return;
            index = up ? 3 : 0;
        }
        bool draw = false;
        switch (parts[index]) {
        case STARTS_HERE:
        case ENTIRELY_FILLED:
            draw = true;
            break;
        case ENDS_HERE:
        case ALL_HERE:
        case STARTS_ENDS_HERE: {
            const float G = (s_be - static_cast<float>(Y) + static_cast<float>(X) * s_ke) *
                            static_cast<float>(direction);
            draw = (index == 0 || index == 3) ? G <= 0 : G >= 0;
            break;
        }
        default:
            break;
        }
        if (!draw) return;
        if (X < 0 || Y < 0 || X >= scr.w || Y >= scr.h) return;
        if (X < c.left || X > c.right || Y < c.bottom || Y > c.top) return;
        COLOR* p = at(pDest, static_cast<S32>(X), static_cast<S32>(Y));
        *p = rec.a == 255 ? rgb888_to_565(rec.r, rec.g, rec.b)
                          : blend_shift(rec.r, rec.g, rec.b, rec.a, *p);
    });
}
