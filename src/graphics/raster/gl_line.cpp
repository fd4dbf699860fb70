// Lines and spans: solid, patterned and brush lines from the pen, line
// clipping, the undulated and cross line styles, the word-wide span fills and
// the self-clipping line of the page renderer.
//
// An unclipped line never draws its end point, so a polyline drawn segment by
// segment sets every vertex exactly once.
#include "graphics/raster/gl_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace {

inline SINT sgn(SINT v) {
    return (v > 0) - (v < 0);
}

bool in_buffer(const GR_CONTEXT* gc, SINT x, SINT row) {
    return x >= 0 && x < gc->pixdim.pw && row >= 0 && row < gc->pixdim.ph;
}

// Bresenham from (x0, r0) towards (x1, r1), the end excluded: calls
// f(x, row, stepx, stepy) for each of the max(|dx|, |drow|) points, with the
// step that led to the point ((0, 0) for the first).
template <class F> void bresenham(SINT x0, SINT r0, SINT x1, SINT r1, bool diagYMajor, F&& f) {
    const S64 dx = std::llabs(static_cast<S64>(x1) - x0);
    const S64 dy = std::llabs(static_cast<S64>(r1) - r0);
    const SINT sx = sgn(x1 - x0);
    const SINT sy = sgn(r1 - r0);
    const bool xMajor = diagYMajor ? dx > dy : dx >= dy;
    const S64 major = xMajor ? dx : dy;
    const S64 minor = xMajor ? dy : dx;
    S64 d = 2 * minor - major;
    SINT x = x0;
    SINT r = r0;
    SINT stx = 0;
    SINT sty = 0;
    for (S64 i = 0; i < major; ++i) {
        f(x, r, stx, sty);
        bool minorStep = false;
        if (d >= 0) {
            minorStep = true;
            d += 2 * minor - 2 * major;
        } else {
            d += 2 * minor;
        }
        if (xMajor) {
            x += sx;
            stx = sx;
            sty = minorStep ? sy : 0;
            if (minorStep) r += sy;
        } else {
            r += sy;
            sty = sy;
            stx = minorStep ? sx : 0;
            if (minorStep) x += sx;
        }
    }
}

// Out-code of a point against the clip area (1: beyond the last row, 2: before
// the first row, 4: beyond the last column, 8: before the first column).
SINT outcode(const GR_CONTEXT* gc, double x, double r) {
    SINT c = 0;
    if (r > gc->cliplim.py) c |= 1;
    if (r < gc->cliporig.py) c |= 2;
    if (x > gc->cliplim.px) c |= 4;
    if (x < gc->cliporig.px) c |= 8;
    return c;
}

// Draws one pixel of an explicitly unclipped line: the buffer bounds still
// hold, so a caller's stray coordinates cannot write outside the buffer.
inline void plot_checked(GR_CONTEXT* gc, SINT x, SINT r, bool clip, ERRORCODE& res) {
    if (clip ? gf_Inside(gc, x, r) : in_buffer(gc, x, r))
        gf_PutPixel(gc, x, r);
    else
        res = GR_WARN_CLIPPED;
}

bool special_style(const GR_CONTEXT* gc, UINT16 sel) {
    return (gc->ptrnattrib.type | (gc->ptrnattrib.index << 8)) == sel;
}

} // namespace

// ---- spans ----------------------------------------------------------------

void gf_HorLine(GR_CONTEXT* gc, SINT x, SINT row, SINT len) {
    if (len == 0) return;
    SINT a = len > 0 ? x : x + len + 1;
    SINT b = len > 0 ? x + len - 1 : x;
    U32* rowp = gc->vsptr + static_cast<ptrdiff_t>(row) * gc->scrdim.rowsize;
    if (a & 1) {
        gf_SetBit(rowp + (a >> 1), 16, gc->colour, gc->mode);
        ++a;
    }
    if (a > b) return;
    if (!(b & 1)) {
        gf_SetBit(rowp + (b >> 1), 0, gc->colour, gc->mode);
        --b;
    }
    // Whole words of two pixels from a (even) to b (odd).
    const U32 c = (gc->colour & 0xFFFFu) * 0x00010001u;
    U32* p = rowp + (a >> 1);
    U32* e = rowp + (b >> 1) + 1;
    switch (gc->mode) {
    case GR_MODE_REPLACE:
        for (; p < e; ++p)
            *p = c;
        break;
    case GR_MODE_AND:
        for (; p < e; ++p)
            *p &= c;
        break;
    case GR_MODE_OR:
        for (; p < e; ++p)
            *p |= c;
        break;
    case GR_MODE_XOR:
        for (; p < e; ++p)
            *p ^= c;
        break;
    default:
        break;
    }
}

void gf_VertLine(GR_CONTEXT* gc, SINT x, SINT row, SINT len) {
    if (len == 0) return;
    const SINT a = len > 0 ? row : row + len + 1;
    const SINT b = len > 0 ? row + len - 1 : row;
    for (SINT r = a; r <= b; ++r)
        gf_PutPixel(gc, x, r);
}

// ---- clipping -------------------------------------------------------------

BOOL gf_ClipLine(const GR_CONTEXT* gc, SINT* x0, SINT* row0, SINT* x1, SINT* row1, SINT* drawLast,
                 SINT* skipFirst) {
    *drawLast = 0;
    *skipFirst = 0;
    const SINT c0 = outcode(gc, *x0, *row0);
    const SINT c1 = outcode(gc, *x1, *row1);
    if (!c0 && !c1) return TRUE;
    if (c0 & c1) return FALSE;
    const SINT L = gc->cliporig.px, R = gc->cliplim.px, T = gc->cliporig.py, B = gc->cliplim.py;

    // Horizontal and vertical lines: clamp the outside end to the border.
    if (*row0 == *row1 || *x0 == *x1) {
        const bool hor = *row0 == *row1;
        SINT& s = hor ? *x0 : *row0;
        SINT& e = hor ? *x1 : *row1;
        const SINT lo = hor ? L : T;
        const SINT hi = hor ? R : B;
        auto clamp = [&](SINT v) { return v < lo ? lo : (v > hi ? hi : v); };
        if (c0 && c1) {
            s = clamp(s);
            e = clamp(e);
        } else if (c0) {
            // The given end stays undrawn: start one pixel from it.
            const SINT ns = e + sgn(s - e);
            if (ns < lo || ns > hi) return FALSE;
            const SINT ne = clamp(s);
            s = ns;
            e = ne;
        } else {
            e = clamp(e);
        }
        *drawLast = 1;
        return TRUE;
    }

    const double fx0 = *x0, fr0 = *row0, fx1 = *x1, fr1 = *row1;
    const double ddx = fx1 - fx0, ddr = fr1 - fr0;
    if (c0 && c1) {
        // Crossings with the four borders, ordered along the line.
        double t[4];
        double px[4], pr[4];
        int n = 0;
        auto add = [&](double tt, double x, double r) {
            if (tt < 0.0 || tt > 1.0) return;
            if (x < L || x > R || r < T || r > B) return;
            for (int i = 0; i < n; ++i)
                if (px[i] == x && pr[i] == r) return;
            if (n < 4) t[n] = tt, px[n] = x, pr[n] = r, ++n;
        };
        for (double rr : {static_cast<double>(T), static_cast<double>(B)}) {
            const double tt = (rr - fr0) / ddr;
            add(tt, fx0 + tt * ddx, rr);
        }
        for (double xx : {static_cast<double>(L), static_cast<double>(R)}) {
            const double tt = (xx - fx0) / ddx;
            add(tt, xx, fr0 + tt * ddr);
        }
        if (n != 2) return FALSE;
        const int first = t[0] <= t[1] ? 0 : 1;
        *x0 = static_cast<SINT>(px[first]);
        *row0 = static_cast<SINT>(pr[first]);
        *x1 = static_cast<SINT>(px[1 - first]);
        *row1 = static_cast<SINT>(pr[1 - first]);
        *drawLast = 1;
        return TRUE;
    }

    // One end inside: cut at the border the outside end lies beyond (the
    // nearest crossing when it lies beyond two).
    const bool startOut = c0 != 0;
    const SINT code = startOut ? c0 : c1;
    const double ix = startOut ? fx1 : fx0, ir = startOut ? fr1 : fr0;
    const double ox = startOut ? fx0 : fx1, orr = startOut ? fr0 : fr1;
    double best = 2.0;
    if (code & 1) best = std::min(best, (B - ir) / (orr - ir));
    if (code & 2) best = std::min(best, (T - ir) / (orr - ir));
    if (code & 4) best = std::min(best, (R - ix) / (ox - ix));
    if (code & 8) best = std::min(best, (L - ix) / (ox - ix));
    double cx = ix + best * (ox - ix);
    double cr = ir + best * (orr - ir);
    // Exact border values where the crossing lies on one.
    if (code & 1 && best == (B - ir) / (orr - ir)) cr = B;
    if (code & 2 && best == (T - ir) / (orr - ir)) cr = T;
    if (code & 4 && best == (R - ix) / (ox - ix)) cx = R;
    if (code & 8 && best == (L - ix) / (ox - ix)) cx = L;
    *x0 = static_cast<SINT>(ix);
    *row0 = static_cast<SINT>(ir);
    *x1 = static_cast<SINT>(cx);
    *row1 = static_cast<SINT>(cr);
    *drawLast = 1;
    if (startOut) *skipFirst = 1;
    return TRUE;
}

// ---- line kinds -----------------------------------------------------------

ERRORCODE gf_DrawSolidLine(GR_CONTEXT* gc, SINT x0, SINT row0, SINT x1, SINT row1, SINT clip) {
    gc->cp = {x1, row1};
    ERRORCODE res = GR_OK;
    if (std::abs(x1 - x0) <= 1 && std::abs(row1 - row0) <= 1) {
        if (!gf_Inside(gc, x0, row0)) return GR_WARN_CLIPPED;
        gf_PutPixel(gc, x0, row0);
        return GR_OK;
    }
    SINT drawLast = 0, skipFirst = 0;
    if (clip) {
        const SINT ox0 = x0, or0 = row0, ox1 = x1, or1 = row1;
        if (!gf_ClipLine(gc, &x0, &row0, &x1, &row1, &drawLast, &skipFirst)) return GR_WARN_CLIPPED;
        if (ox0 != x0 || or0 != row0 || ox1 != x1 || or1 != row1 || skipFirst)
            res = GR_WARN_CLIPPED;
    }
    const bool bounded = clip || (in_buffer(gc, x0, row0) && in_buffer(gc, x1, row1));
    if (bounded && row0 == row1 && !skipFirst) {
        gf_HorLine(gc, x0, row0, x1 - x0);
    } else if (bounded && x0 == x1 && !skipFirst) {
        gf_VertLine(gc, x0, row0, row1 - row0);
    } else {
        bool first = true;
        bresenham(x0, row0, x1, row1, false, [&](SINT x, SINT r, SINT, SINT) {
            if (!(first && skipFirst)) plot_checked(gc, x, r, clip, res);
            first = false;
        });
    }
    if (drawLast) plot_checked(gc, x1, row1, clip, res);
    return res;
}

ERRORCODE gf_DrawPttrnLine(GR_CONTEXT* gc, SINT x0, SINT row0, SINT x1, SINT row1, SINT clip) {
    if (special_style(gc, 0xFF00)) return gf_DrawUndulatedLine(gc, x0, row0, x1, row1);
    if (special_style(gc, 0xFE00)) return gf_DrawCrossLine(gc, x0, row0, x1, row1, 1);
    gc->cp = {x1, row1};
    if (std::abs(x1 - x0) <= 1 && std::abs(row1 - row0) <= 1) {
        if (!gf_CheckPattern(gc) || !gf_Inside(gc, x0, row0)) return GR_WARN_CLIPPED;
        gf_PutPixel(gc, x0, row0);
        return GR_OK;
    }
    ERRORCODE res = GR_OK;
    SINT drawLast = 0, skipFirst = 0;
    if (clip) {
        const SINT ox0 = x0, or0 = row0, ox1 = x1, or1 = row1;
        if (!gf_ClipLine(gc, &x0, &row0, &x1, &row1, &drawLast, &skipFirst)) return GR_WARN_CLIPPED;
        if (ox0 != x0 || or0 != row0 || ox1 != x1 || or1 != row1 || skipFirst)
            res = GR_WARN_CLIPPED;
    }
    bool first = true;
    bresenham(x0, row0, x1, row1, false, [&](SINT x, SINT r, SINT, SINT) {
        const bool draw = gf_CheckPattern(gc) != 0;
        if (draw && !(first && skipFirst)) plot_checked(gc, x, r, clip, res);
        first = false;
    });
    if (drawLast) plot_checked(gc, x1, row1, clip, res);
    return res;
}

void gf_PutBrushPixel(GR_CONTEXT* gc, SINT x, SINT row, SINT dx, SINT drow) {
    const SINT h = gc->PixelSize - 1;
    auto put = [&](SINT px, SINT pr) {
        if (gf_Inside(gc, px, pr)) gf_PutPixel(gc, px, pr);
    };
    auto hrow = [&](SINT r, SINT a, SINT b) {
        for (SINT c = a; c <= b; ++c)
            put(c, r);
    };
    auto vcol = [&](SINT c) {
        for (SINT r = row - h; r <= row + h; ++r)
            put(c, r);
    };
    if (x == gc->cp.px && row == gc->cp.py) {
        for (SINT r = row - h; r <= row + h; ++r)
            hrow(r, x - h, x + h);
        return;
    }
    if (dx == 0 && drow == 0) return;
    if (dx == 0) {
        hrow(row + drow * h, x - h, x + h);
    } else if (drow == 0) {
        vcol(x + dx * h);
    } else if (dx > 0) {
        hrow(row + drow * h, x - h, x + h - 1);
        vcol(x + h);
    } else {
        hrow(row + drow * h, x - h + 1, x + h);
        vcol(x - h);
    }
}

ERRORCODE gf_DrawBrushLine(GR_CONTEXT* gc, SINT x0, SINT row0, SINT x1, SINT row1) {
    if (x0 == x1 && row0 == row1) return GR_OK;
    bresenham(x0, row0, x1, row1, false,
              [&](SINT x, SINT r, SINT sx, SINT sy) { gf_PutBrushPixel(gc, x, r, sx, sy); });
    gc->cp = {x1, row1};
    return GR_OK;
}

// ---- undulated line -------------------------------------------------------

namespace {

// The circle of radius 2, point-symmetric: entry i + 6 is entry i negated.
constexpr SINT kRingX[12] = {0, 1, 2, 2, 2, 1, 0, -1, -2, -2, -2, -1};
constexpr SINT kRingY[12] = {2, 2, 1, 0, -1, -2, -2, -2, -1, 0, 1, 2};
constexpr SINT kS1[4] = {0, 1, 1, 2};
constexpr SINT kS2[4] = {2, 2, 2, 1};

ERRORCODE put_clipped(GR_CONTEXT* gc, SINT x, SINT r) {
    if (!gf_Inside(gc, x, r)) return GR_WARN_CLIPPED;
    gf_PutPixel(gc, x, r);
    return GR_OK;
}

} // namespace

ERRORCODE gf_DrawUndulatedLine(GR_CONTEXT* gc, SINT x0, SINT row0, SINT x1, SINT row1) {
    gc->ptrnattrib.status = 0;
    if (x0 == x1 && row0 == row1) {
        if (gf_Inside(gc, x0, row0)) {
            if (gc->DrTool == BRUSH && gc->PixelSize > 1) {
                const PIXELPOS pen = gc->cp;
                gc->cp = {x0, row0};
                gf_PutBrushPixel(gc, x0, row0, 0, 0);
                gc->cp = pen;
            } else {
                gf_PutPixel(gc, x0, row0);
            }
        }
        gr_SetPatternStatus(gc, 1);
        return GR_OK;
    }
    const SINT adx = std::abs(x1 - x0), ady = std::abs(row1 - row0);
    const bool xMajor = adx > ady; // an exact diagonal counts as y-major
    const bool fromStart = xMajor ? x0 <= x1 : row0 <= row1;
    const SINT sx = fromStart ? x0 : x1, sr = fromStart ? row0 : row1;
    const SINT ex = fromStart ? x1 : x0, er = fromStart ? row1 : row0;
    const bool everyFourth = std::max(adx, ady) < 21 || std::min(adx, ady) < 21 || adx == ady;

    bool clockwise = true;
    auto half_circle = [&](SINT px, SINT pr) {
        const SINT dx = x1 - px, dr = row1 - pr;
        const SINT major = std::abs(xMajor ? dx : dr);
        const SINT minor = std::abs(xMajor ? dr : dx);
        if (major == 0) return; // the arc point is the end point
        const SINT k = std::min<SINT>(3, 3 * minor / major);
        const SINT vx = (xMajor ? kS2[k] : kS1[k]) * (dx < 0 ? -1 : 1);
        const SINT vr = (xMajor ? kS1[k] : kS2[k]) * (dr < 0 ? -1 : 1);
        const SINT cx = px + vx, cr = pr + vr;
        SINT start = -1;
        for (SINT i = 0; i < 12; ++i)
            if (kRingX[i] == -vx && kRingY[i] == -vr) start = i;
        if (start < 0) return;
        const SINT step = clockwise ? 1 : 11;
        for (SINT n = 0, i = start; n <= 6; ++n, i = (i + step) % 12)
            put_clipped(gc, cx + kRingX[i], cr + kRingY[i]);
        clockwise = !clockwise;
    };

    SINT n = 0;
    SINT lastX = sx, lastR = sr;
    bresenham(sx, sr, ex, er, true, [&](SINT x, SINT r, SINT, SINT) {
        bool arc;
        if (n == 0)
            arc = fromStart;
        else if (everyFourth)
            arc = n % 4 == 0;
        else {
            const S64 ddx = x - lastX, ddr = r - lastR;
            arc = ddx * ddx + ddr * ddr >= 17;
        }
        if (arc) {
            half_circle(x, r);
            lastX = x;
            lastR = r;
        }
        ++n;
    });
    gr_SetPatternStatus(gc, 1);
    return GR_OK;
}

// ---- cross line -----------------------------------------------------------

ERRORCODE gf_DrawCrossLine(GR_CONTEXT* gc, SINT x0, SINT row0, SINT x1, SINT row1, SINT gap) {
    gc->ptrnattrib.status = 0;
    ERRORCODE res = GR_OK;
    auto put = [&](S64 x, S64 r) {
        if (x < INT32_MIN || x > INT32_MAX || r < INT32_MIN || r > INT32_MAX ||
            !gf_Inside(gc, static_cast<SINT>(x), static_cast<SINT>(r))) {
            res = GR_WARN_CLIPPED;
            return;
        }
        gf_PutPixel(gc, static_cast<SINT>(x), static_cast<SINT>(r));
    };
    const S64 dx = static_cast<S64>(x1) - x0, dr = static_cast<S64>(row1) - row0;
    const bool xMajor = std::llabs(dx) >= std::llabs(dr);
    const S64 major = xMajor ? dx : dr;
    const S64 minorDiff = xMajor ? dr : dx;
    const S64 steps = std::llabs(major);
    const SINT majorStep = major >= 0 ? 1 : -1;
    const S64 inc = steps ? (minorDiff * 65536) / steps : 0;
    S64 minorFix = (static_cast<S64>(xMajor ? row0 : x0) << 16) + 0x8000;
    S64 majorPos = xMajor ? x0 : row0;
    // Fractional tick offsets, truncated toward zero.
    auto trunc16 = [](S64 v) { return v / 65536; };
    for (S64 k = 0; k <= steps; ++k) {
        const S64 minor = minorFix >> 16;
        const S64 x = xMajor ? majorPos : minor;
        const S64 r = xMajor ? minor : majorPos;
        const S64 pos = k % 7;
        if (pos == 0) {
            put(x, r);
            const S64 m = inc; // average minor step per major step, 16.16
            if (xMajor) {
                put(trunc16((x << 16) + m), r - 1);
                put(trunc16((x << 16) - m), r + 1);
                put(trunc16((x << 16) + 2 * m), r - 2);
                put(trunc16((x << 16) - 2 * m), r + 2);
            } else {
                put(x + 1, trunc16((r << 16) - m));
                put(x - 1, trunc16((r << 16) + m));
                put(x + 2, trunc16((r << 16) - 2 * m));
                put(x - 2, trunc16((r << 16) + 2 * m));
            }
        } else if (!(gap && (pos == 3 || pos == 4))) {
            put(x, r);
        }
        minorFix += inc;
        majorPos += majorStep;
    }
    gr_SetPatternStatus(gc, 1);
    return res;
}

// ---- dispatch -------------------------------------------------------------

ERRORCODE gf_DrawAbsLine(GR_CONTEXT* gc, SINT x, SINT row) {
    const SINT x0 = gc->cp.px, r0 = gc->cp.py;
    const bool brush = gc->DrTool == BRUSH && gc->PixelSize > 1;
    if (gc->ptrnattrib.status) return gf_DrawPttrnLine(gc, x0, r0, x, row, 1);
    if (brush) return gf_DrawBrushLine(gc, x0, r0, x, row);
    return gf_DrawSolidLine(gc, x0, r0, x, row, 1);
}

ERRORCODE gf_DrawRelLine(GR_CONTEXT* gc, SINT dx, SINT drow) {
    return gf_DrawAbsLine(gc, gc->cp.px + dx, gc->cp.py + drow);
}

ERRORCODE gr_DrawAbsLine(GR_CONTEXT* gc, SINT x, SINT y) {
    return gf_DrawAbsLine(gc, x, gc->pixdim.ph - 1 - y);
}

ERRORCODE gr_DrawRelLine(GR_CONTEXT* gc, SINT dx, SINT dy) {
    return gf_DrawRelLine(gc, dx, -dy);
}

ERRORCODE gr_ClipAndDrawAbsLine(GR_CONTEXT* gc, SINT x, SINT y, SINT clip) {
    const SINT row = gc->pixdim.ph - 1 - y;
    const SINT x0 = gc->cp.px, r0 = gc->cp.py;
    if (gc->ptrnattrib.status) return gf_DrawPttrnLine(gc, x0, r0, x, row, clip);
    if (gc->DrTool == BRUSH && gc->PixelSize > 1) return gf_DrawBrushLine(gc, x0, r0, x, row);
    return gf_DrawSolidLine(gc, x0, r0, x, row, clip);
}

ERRORCODE gr_SetPixel(GR_CONTEXT* gc, SINT x, SINT y) {
    gc->cp = {x, gc->pixdim.ph - 1 - y};
    if (!gf_Inside(gc, gc->cp.px, gc->cp.py)) return GR_WARN_CLIPPED;
    if (!gf_CheckPattern(gc)) return GR_OK;
    if (gc->DrTool == BRUSH && gc->PixelSize > 1)
        gf_PutBrushPixel(gc, gc->cp.px, gc->cp.py, 0, 0);
    else
        gf_PutPixel(gc, gc->cp.px, gc->cp.py);
    return GR_OK;
}

// ---- self-clipping line ---------------------------------------------------

ERRORCODE gr_SmartDrawLine(GR_CONTEXT* gc, SINT clip, SINT x0, SINT y0, SINT x1, SINT y1) {
    const SINT H = gc->pixdim.ph;
    double fx0 = x0, fr0 = static_cast<double>(H) - 1 - y0;
    double fx1 = x1, fr1 = static_cast<double>(H) - 1 - y1;
    if (clip == 1) {
        const double L = gc->cliporig.px, R = gc->cliplim.px, T = gc->cliporig.py,
                     B = gc->cliplim.py;
        SINT c0 = outcode(gc, fx0, fr0), c1 = outcode(gc, fx1, fr1);
        while (c0 | c1) {
            if (c0 & c1) return GR_WARN_CLIPPED;
            const bool first = c0 != 0;
            const SINT c = first ? c0 : c1;
            double& ox = first ? fx0 : fx1;
            double& orr = first ? fr0 : fr1;
            const double px = first ? fx1 : fx0, pr = first ? fr1 : fr0;
            if (c & 1) {
                ox = ox + (px - ox) * (B - orr) / (pr - orr);
                orr = B;
            } else if (c & 2) {
                ox = ox + (px - ox) * (T - orr) / (pr - orr);
                orr = T;
            } else if (c & 4) {
                orr = orr + (pr - orr) * (R - ox) / (px - ox);
                ox = R;
            } else {
                orr = orr + (pr - orr) * (L - ox) / (px - ox);
                ox = L;
            }
            (first ? c0 : c1) = outcode(gc, ox, orr);
        }
    } else {
        // Without clipping the buffer bounds still hold.
        if (!in_buffer(gc, x0, static_cast<SINT>(fr0)) ||
            !in_buffer(gc, x1, static_cast<SINT>(fr1)))
            return GR_WARN_CLIPPED;
    }
    SINT ax = static_cast<SINT>(fx0), ar = static_cast<SINT>(fr0);
    SINT bx = static_cast<SINT>(fx1), br = static_cast<SINT>(fr1);
    if (ax == bx) {
        gf_VertLine(gc, ax, ar, br - ar);
        return GR_OK;
    }
    if (ar == br) {
        gf_HorLine(gc, ax, ar, bx - ax);
        return GR_OK;
    }
    const bool xMajor = std::abs(bx - ax) > std::abs(br - ar);
    if (xMajor ? ax > bx : ar > br) {
        std::swap(ax, bx);
        std::swap(ar, br);
    }
    const SINT rowsize = gc->scrdim.rowsize;
    bresenham(ax, ar, bx, br, true, [&](SINT x, SINT r, SINT, SINT) {
        gf_SetBit(gc->vsptr + static_cast<ptrdiff_t>(r) * rowsize + (x >> 1), (x & 1) * 16,
                  gc->colour, gc->mode);
    });
    return GR_OK;
}
