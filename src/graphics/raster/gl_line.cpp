// Lines and spans: solid, patterned and brush lines from the pen, line
// clipping, the undulated and cross line styles, the word-wide span fills and
// the self-clipping line of the page renderer.
//
// An unclipped line never draws its end point, so a polyline drawn segment by
// segment sets every vertex exactly once.
//
// Line arithmetic is done in 64 bits: the chart code hands over coordinates
// anywhere in the 32-bit range, and their differences do not fit in 32.
#include "graphics/raster/gl_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace {

inline int sgn(S64 v) {
    return (v > 0) - (v < 0);
}

bool in_buffer(const GR_CONTEXT* gc, S64 x, S64 row) {
    return x >= 0 && x < gc->pixdim.pw && row >= 0 && row < gc->pixdim.ph;
}

// TRUE when both extents are at most one pixel.
bool adjacent(SINT x0, SINT r0, SINT x1, SINT r1) {
    return std::llabs(S64{x1} - x0) <= 1 && std::llabs(S64{r1} - r0) <= 1;
}

__int128 floor_div(__int128 a, __int128 b) {
    __int128 q = a / b;
    if (a % b != 0 && (a < 0) != (b < 0)) --q;
    return q;
}

// Device points, inclusive.
struct Box {
    S64 x0, r0, x1, r1;
};

// A line far outside the picture would take billions of steps to walk. A
// walk leaves out the steps whose points lie beyond this margin around what
// can show them (the clip area, or the buffer for unclipped lines, widened
// by the reach of the brush or the line style); the steps it walks are
// exactly those of the whole line, so nothing that shows changes.
constexpr S64 kMargin = S64{1} << 14;

Box walk_box(const GR_CONTEXT* gc, bool clip, S64 reach) {
    const S64 m = kMargin + reach;
    if (clip)
        return {gc->cliporig.px - m, gc->cliporig.py - m, gc->cliplim.px + m, gc->cliplim.py + m};
    return {-m, -m, gc->pixdim.pw - 1 + m, gc->pixdim.ph - 1 + m};
}

// Steps [first, last) of a walk.
struct Window {
    S64 first, last;
};

// The steps k in [0, steps) of a walk whose point can lie in the box: along
// the major axis the point is a0 + k sa, across it about b0 + k num / den
// (den > 0). A walked point may lie up to a pixel and a half off that ideal
// line, so the window is widened by two pixels across and a step each way.
Window step_window(S64 steps, S64 a0, int sa, S64 alo, S64 ahi, S64 b0, S64 num, S64 den, S64 blo,
                   S64 bhi) {
    __int128 lo = 0, hi = __int128{steps} - 1;
    if (sa > 0) {
        lo = std::max<__int128>(lo, __int128{alo} - a0);
        hi = std::min<__int128>(hi, __int128{ahi} - a0);
    } else if (sa < 0) {
        lo = std::max<__int128>(lo, __int128{a0} - ahi);
        hi = std::min<__int128>(hi, __int128{a0} - alo);
    } else if (a0 < alo || a0 > ahi) {
        return {0, 0};
    }
    blo -= 2;
    bhi += 2;
    if (num == 0) {
        if (b0 < blo || b0 > bhi) return {0, 0};
    } else {
        __int128 ka = floor_div((__int128{blo} - b0) * den, num);
        __int128 kb = floor_div((__int128{bhi} - b0) * den, num);
        if (ka > kb) std::swap(ka, kb);
        lo = std::max<__int128>(lo, ka - 1);
        hi = std::min<__int128>(hi, kb + 1);
    }
    if (lo > hi) return {0, 0};
    return {static_cast<S64>(lo), static_cast<S64>(hi) + 1};
}

// A Bresenham walk from (x0, r0) towards (x1, r1), the end excluded, over
// the window of its steps that a box can show. The major axis is the one
// with the larger extent (an exact diagonal is y-major when diagYMajor).
struct Line {
    S64 x0, r0;
    S64 major, minor;
    int sa, sb; // steps along the major and the minor axis
    bool xMajor;
    Window w;
    bool whole() const { return w.first == 0 && w.last == major; }
};

Line plan_line(S64 x0, S64 r0, S64 x1, S64 r1, bool diagYMajor, const Box& box) {
    Line l{};
    const S64 dx = std::llabs(x1 - x0), dy = std::llabs(r1 - r0);
    l.x0 = x0;
    l.r0 = r0;
    l.xMajor = diagYMajor ? dx > dy : dx >= dy;
    l.major = l.xMajor ? dx : dy;
    l.minor = l.xMajor ? dy : dx;
    l.sa = l.xMajor ? sgn(x1 - x0) : sgn(r1 - r0);
    l.sb = l.xMajor ? sgn(r1 - r0) : sgn(x1 - x0);
    // Every point of a line whose ends lie in the box lies in it too: the
    // window is the whole line (what step_window works out the long way).
    if (x0 >= box.x0 && x0 <= box.x1 && x1 >= box.x0 && x1 <= box.x1 && r0 >= box.r0 &&
        r0 <= box.r1 && r1 >= box.r0 && r1 <= box.r1) {
        l.w = {0, l.major};
        return l;
    }
    const S64 den = std::max<S64>(l.major, 1);
    l.w = l.xMajor ? step_window(l.major, x0, l.sa, box.x0, box.x1, r0, l.sb * l.minor, den, box.r0,
                                 box.r1)
                   : step_window(l.major, r0, l.sa, box.r0, box.r1, x0, l.sb * l.minor, den, box.x0,
                                 box.x1);
    return l;
}

// One point of a walk: its position, the step that led to it ((0, 0) for
// the start) and its index along the line.
struct WalkPoint {
    S64 x, r;
    int stx, sty;
    S64 k;
};

// Calls f for every point of the window. The decision variable starts at
// 2 minor - major and stays in [2 minor - 2 major, 2 minor), so the minor
// steps taken before step k are floor((2 minor k + major) / (2 major)):
// a walk can start at any step with the state the whole walk has there.
template <class F> void walk(const Line& l, F&& f) {
    if (l.w.first >= l.w.last) return;
    const __int128 m2 = __int128{2} * l.minor, M2 = __int128{2} * l.major;
    auto taken = [&](S64 k) { return static_cast<S64>((m2 * k + l.major) / M2); };
    S64 k = l.w.first;
    // Most walks start at the line's start, where no minor step is taken.
    const S64 n = k ? taken(k) : 0;
    S64 d = k ? static_cast<S64>(m2 - l.major + m2 * k - M2 * n) : 2 * l.minor - l.major;
    S64 a = (l.xMajor ? l.x0 : l.r0) + l.sa * k;
    S64 b = (l.xMajor ? l.r0 : l.x0) + l.sb * n;
    int sta = k ? l.sa : 0;
    int stb = (k && n != taken(k - 1)) ? l.sb : 0;
    for (; k < l.w.last; ++k) {
        if (l.xMajor)
            f(WalkPoint{a, b, sta, stb, k});
        else
            f(WalkPoint{b, a, stb, sta, k});
        const bool minorStep = d >= 0;
        d += minorStep ? 2 * l.minor - 2 * l.major : 2 * l.minor;
        a += l.sa;
        sta = l.sa;
        stb = minorStep ? l.sb : 0;
        if (minorStep) b += l.sb;
    }
}

// Moves the line-pattern cursor on by n pixels, as n calls of
// gf_CheckPattern would: the cursor goes round every zoom x 8 x bytes
// pixels (its byte index is a byte, so 256 bytes at most).
void advance_pattern(GR_CONTEXT* gc, S64 n) {
    const PATTERNATTRIB& p = gc->ptrnattrib;
    if (!p.status || n <= 0) return;
    const S64 bytes = std::clamp<S64>(PatternInfo[p.type].size, 1, 256);
    const S64 period = S64{p.zx ? p.zx : 1} * 8 * bytes;
    for (S64 i = n % period; i > 0; --i)
        gf_CheckPattern(gc);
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
inline void plot_checked(GR_CONTEXT* gc, S64 x, S64 r, bool clip, ERRORCODE& res) {
    if (clip ? gf_Inside(gc, x, r) : in_buffer(gc, x, r))
        gf_PutPixel(gc, static_cast<SINT>(x), static_cast<SINT>(r));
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
            const S64 ns = S64{e} + sgn(S64{s} - e);
            if (ns < lo || ns > hi) return FALSE;
            const SINT ne = clamp(s);
            s = static_cast<SINT>(ns);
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
    if (adjacent(x0, row0, x1, row1)) {
        if (!gf_Inside(gc, x0, row0)) return GR_WARN_CLIPPED;
        gf_PutPixel(gc, x0, row0);
        return GR_OK;
    }
    SINT drawLast = 0, skipFirst = 0;
    // Ends inside the clip area are what clipping leaves as they are.
    if (clip && !(gf_Inside(gc, x0, row0) && gf_Inside(gc, x1, row1))) {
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
    } else if (clip ? gf_Inside(gc, x0, row0) && gf_Inside(gc, x1, row1)
                    : in_buffer(gc, x0, row0) && in_buffer(gc, x1, row1)) {
        // Every point of the walk lies in the box of its ends, so none needs
        // the test plot_checked makes; the colour, the mode and the rows'
        // address are taken once rather than after every pixel's store.
        const Line l = plan_line(x0, row0, x1, row1, false, walk_box(gc, clip, 0));
        U32* const buffer = gc->vsptr;
        const ptrdiff_t rowsize = gc->scrdim.rowsize;
        const U32 colour = gc->colour;
        const UCHAR mode = gc->mode;
        walk(l, [&](const WalkPoint& p) {
            if (!(p.k == 0 && skipFirst))
                gf_SetBit(buffer + p.r * rowsize + (p.x >> 1), static_cast<SINT>(p.x & 1) * 16,
                          colour, mode);
        });
    } else {
        const Line l = plan_line(x0, row0, x1, row1, false, walk_box(gc, clip, 0));
        if (!l.whole()) res = GR_WARN_CLIPPED;
        walk(l, [&](const WalkPoint& p) {
            if (!(p.k == 0 && skipFirst)) plot_checked(gc, p.x, p.r, clip, res);
        });
    }
    if (drawLast) plot_checked(gc, x1, row1, clip, res);
    return res;
}

ERRORCODE gf_DrawPttrnLine(GR_CONTEXT* gc, SINT x0, SINT row0, SINT x1, SINT row1, SINT clip) {
    if (special_style(gc, 0xFF00)) return gf_DrawUndulatedLine(gc, x0, row0, x1, row1);
    if (special_style(gc, 0xFE00)) return gf_DrawCrossLine(gc, x0, row0, x1, row1, 1);
    gc->cp = {x1, row1};
    if (adjacent(x0, row0, x1, row1)) {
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
    // The cursor advances for every pixel of the path, walked or not.
    const Line l = plan_line(x0, row0, x1, row1, false, walk_box(gc, clip, 0));
    if (!l.whole()) res = GR_WARN_CLIPPED;
    advance_pattern(gc, l.w.first);
    walk(l, [&](const WalkPoint& p) {
        const bool draw = gf_CheckPattern(gc) != 0;
        if (draw && !(p.k == 0 && skipFirst)) plot_checked(gc, p.x, p.r, clip, res);
    });
    advance_pattern(gc, l.major - std::max(l.w.first, l.w.last));
    if (drawLast) plot_checked(gc, x1, row1, clip, res);
    return res;
}

namespace {

// The brush at a point given in 64 bits; rows and columns are cut to the
// clip area before they are walked, which is what testing every pixel gives.
// The write mode is a template argument and each row's address is taken
// once: a wide track or a light's sector is drawn a brush edge at a time.
template <UCHAR Mode>
void brush_pixel_in(GR_CONTEXT* gc, S64 x, S64 row, int dx, int drow, bool stampAtPen = true) {
    const S64 h = gc->PixelSize - 1;
    const S64 L = gc->cliporig.px, R = gc->cliplim.px, T = gc->cliporig.py, B = gc->cliplim.py;
    const U32 colour = gc->colour;
    const ptrdiff_t stride = gc->scrdim.rowsize;
    auto put = [&](U32* rowp, S64 c) {
        gf_SetBit(rowp + (c >> 1), static_cast<SINT>(c & 1) * 16, colour, Mode);
    };
    auto hrow = [&](S64 r, S64 a, S64 b) {
        if (r < T || r > B) return;
        U32* rowp = gc->vsptr + static_cast<ptrdiff_t>(r) * stride;
        for (S64 c = std::max(a, L); c <= std::min(b, R); ++c)
            put(rowp, c);
    };
    auto vcol = [&](S64 c) {
        if (c < L || c > R) return;
        const S64 r0 = std::max(row - h, T), r1 = std::min(row + h, B);
        U32* rowp = gc->vsptr + static_cast<ptrdiff_t>(r0) * stride;
        for (S64 r = r0; r <= r1; ++r, rowp += stride)
            put(rowp, c);
    };
    if (stampAtPen && x == gc->cp.px && row == gc->cp.py) {
        for (S64 r = std::max(row - h, T); r <= std::min(row + h, B); ++r)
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

// Calls f.template operator()<Mode>() with the write mode as a constant;
// nothing for a mode that writes nothing.
template <class F> void with_mode(UCHAR mode, F&& f) {
    switch (mode) {
    case GR_MODE_REPLACE:
        f.template operator()<GR_MODE_REPLACE>();
        break;
    case GR_MODE_AND:
        f.template operator()<GR_MODE_AND>();
        break;
    case GR_MODE_OR:
        f.template operator()<GR_MODE_OR>();
        break;
    case GR_MODE_XOR:
        f.template operator()<GR_MODE_XOR>();
        break;
    default:
        break;
    }
}

// Whether the line from (x0, r0) to (x1, r1) is one step long.
bool one_step(S64 x0, S64 r0, S64 x1, S64 r1) {
    return std::llabs(x1 - x0) <= 1 && std::llabs(r1 - r0) <= 1;
}

void brush_pixel(GR_CONTEXT* gc, S64 x, S64 row, int dx, int drow) {
    with_mode(gc->mode, [&]<UCHAR Mode>() { brush_pixel_in<Mode>(gc, x, row, dx, drow); });
}

} // namespace

void gf_PutBrushPixel(GR_CONTEXT* gc, SINT x, SINT row, SINT dx, SINT drow) {
    brush_pixel(gc, x, row, dx, drow);
}

ERRORCODE gf_DrawBrushLine(GR_CONTEXT* gc, SINT x0, SINT row0, SINT x1, SINT row1) {
    if (x0 == x1 && row0 == row1) return GR_OK;
    if (one_step(x0, row0, x1, row1)) {
        // The walk of a line of one step is its start alone.
        brush_pixel(gc, x0, row0, 0, 0);
        gc->cp = {x1, row1};
        return GR_OK;
    }
    const Line l = plan_line(x0, row0, x1, row1, false, walk_box(gc, true, gc->PixelSize - 1));
    with_mode(gc->mode, [&]<UCHAR Mode>() {
        walk(l, [&](const WalkPoint& p) { brush_pixel_in<Mode>(gc, p.x, p.r, p.stx, p.sty); });
    });
    gc->cp = {x1, row1};
    return GR_OK;
}

namespace {

// The step by which a brush line's walk from (x0, r0) would reach its end
// (x1, r1): along the major axis always, along the minor one when the
// minor extent is more than half the major.
std::pair<int, int> last_step(S64 x0, S64 r0, S64 x1, S64 r1) {
    const S64 dx = std::llabs(x1 - x0), dr = std::llabs(r1 - r0);
    const bool xMajor = dx >= dr;
    const S64 major = xMajor ? dx : dr, minor = xMajor ? dr : dx;
    const bool minorStep = 2 * minor > major;
    const int sx = x1 > x0 ? 1 : x1 < x0 ? -1 : 0, sr = r1 > r0 ? 1 : r1 < r0 ? -1 : 0;
    return xMajor ? std::pair{sx, minorStep ? sr : 0} : std::pair{minorStep ? sx : 0, sr};
}

bool redraw_changes_nothing(UCHAR mode) {
    return mode == GR_MODE_REPLACE || mode == GR_MODE_OR || mode == GR_MODE_AND;
}

} // namespace

ERRORCODE gf_DrawJoinedAbsLine(GR_CONTEXT* gc, SINT fromX, SINT fromRow, SINT x, SINT row) {
    const SINT x0 = gc->cp.px, r0 = gc->cp.py;
    const bool brush = gc->DrTool == BRUSH && gc->PixelSize > 1;
    if (gc->ptrnattrib.status || !brush || !redraw_changes_nothing(gc->mode) ||
        (fromX == x0 && fromRow == r0))
        return gf_DrawAbsLine(gc, x, row);
    if (x0 == x && r0 == row) return GR_OK;
    // The line before covered the brush at every point of its walk; its end,
    // this line's start, lacks only the edge its last step would have drawn.
    // The whole brush there again would write the same pixels a second time
    // (a light's sector arc is a joint every pixel or so).
    const std::pair<int, int> last = last_step(fromX, fromRow, x0, r0);
    const int stx = last.first, sty = last.second;
    if (one_step(x0, r0, x, row)) {
        // A line of one step walks its start alone (most of an arc's).
        with_mode(gc->mode,
                  [&]<UCHAR Mode>() { brush_pixel_in<Mode>(gc, x0, r0, stx, sty, false); });
        gc->cp = {x, row};
        return GR_OK;
    }
    const Line l = plan_line(x0, r0, x, row, false, walk_box(gc, true, gc->PixelSize - 1));
    with_mode(gc->mode, [&]<UCHAR Mode>() {
        walk(l, [&](const WalkPoint& p) {
            if (p.k == 0)
                brush_pixel_in<Mode>(gc, p.x, p.r, stx, sty, false);
            else
                brush_pixel_in<Mode>(gc, p.x, p.r, p.stx, p.sty);
        });
    });
    gc->cp = {x, row};
    return GR_OK;
}

ERRORCODE gr_DrawJoinedAbsLine(GR_CONTEXT* gc, SINT fromX, SINT fromY, SINT x, SINT y) {
    return gf_DrawJoinedAbsLine(gc, fromX, gf_RowOf(gc, fromY), x, gf_RowOf(gc, y));
}

// ---- undulated line -------------------------------------------------------

namespace {

// The circle of radius 2, point-symmetric: entry i + 6 is entry i negated.
constexpr SINT kRingX[12] = {0, 1, 2, 2, 2, 1, 0, -1, -2, -2, -2, -1};
constexpr SINT kRingY[12] = {2, 2, 1, 0, -1, -2, -2, -2, -1, 0, 1, 2};
constexpr SINT kS1[4] = {0, 1, 1, 2};
constexpr SINT kS2[4] = {2, 2, 2, 1};
// How far a half circle reaches from its arc point.
constexpr S64 kWaveReach = 5;

void put_clipped(GR_CONTEXT* gc, S64 x, S64 r) {
    if (gf_Inside(gc, x, r)) gf_PutPixel(gc, static_cast<SINT>(x), static_cast<SINT>(r));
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
    const S64 adx = std::llabs(S64{x1} - x0), ady = std::llabs(S64{row1} - row0);
    const bool xMajor = adx > ady; // an exact diagonal counts as y-major
    const bool fromStart = xMajor ? x0 <= x1 : row0 <= row1;
    const SINT sx = fromStart ? x0 : x1, sr = fromStart ? row0 : row1;
    const SINT ex = fromStart ? x1 : x0, er = fromStart ? row1 : row0;
    const bool everyFourth = std::max(adx, ady) < 21 || std::min(adx, ady) < 21 || adx == ady;
    const Line l = plan_line(sx, sr, ex, er, true, walk_box(gc, true, kWaveReach));

    // Successive half circles lie on alternating sides. When the walk
    // leaves out the line's far beginning, the side of its first arc is that
    // of the whole walk where arcs fall on every fourth step; elsewhere the
    // first walked point starts the waves afresh.
    bool clockwise = true;
    const bool skipped = l.w.first > 0;
    if (skipped && everyFourth) clockwise = ((l.w.first - 1) / 4 + (fromStart ? 1 : 0)) % 2 == 0;

    auto half_circle = [&](S64 px, S64 pr) {
        const S64 dx = S64{x1} - px, dr = S64{row1} - pr;
        const S64 major = std::llabs(xMajor ? dx : dr);
        const S64 minor = std::llabs(xMajor ? dr : dx);
        if (major == 0) return; // the arc point is the end point
        const int k = static_cast<int>(std::min<S64>(3, 3 * minor / major));
        const S64 vx = (xMajor ? kS2[k] : kS1[k]) * (dx < 0 ? -1 : 1);
        const S64 vr = (xMajor ? kS1[k] : kS2[k]) * (dr < 0 ? -1 : 1);
        const S64 cx = px + vx, cr = pr + vr;
        SINT start = -1;
        for (SINT i = 0; i < 12; ++i)
            if (kRingX[i] == -vx && kRingY[i] == -vr) start = i;
        if (start < 0) return;
        const SINT step = clockwise ? 1 : 11;
        for (SINT n = 0, i = start; n <= 6; ++n, i = (i + step) % 12)
            put_clipped(gc, cx + kRingX[i], cr + kRingY[i]);
        clockwise = !clockwise;
    };

    S64 lastX = sx, lastR = sr;
    walk(l, [&](const WalkPoint& p) {
        bool arc;
        if (p.k == 0)
            arc = fromStart;
        else if (everyFourth)
            arc = p.k % 4 == 0;
        else if (skipped && p.k == l.w.first)
            arc = true;
        else {
            const S64 ddx = p.x - lastX, ddr = p.r - lastR;
            arc = ddx * ddx + ddr * ddr >= 17;
        }
        if (arc) {
            half_circle(p.x, p.r);
            lastX = p.x;
            lastR = p.r;
        }
    });
    gr_SetPatternStatus(gc, 1);
    return GR_OK;
}

// ---- cross line -----------------------------------------------------------

ERRORCODE gf_DrawCrossLine(GR_CONTEXT* gc, SINT x0, SINT row0, SINT x1, SINT row1, SINT gap) {
    gc->ptrnattrib.status = 0;
    ERRORCODE res = GR_OK;
    auto put = [&](S64 x, S64 r) {
        if (!gf_Inside(gc, x, r)) {
            res = GR_WARN_CLIPPED;
            return;
        }
        gf_PutPixel(gc, static_cast<SINT>(x), static_cast<SINT>(r));
    };
    const S64 dx = S64{x1} - x0, dr = S64{row1} - row0;
    const bool xMajor = std::llabs(dx) >= std::llabs(dr);
    const S64 major = xMajor ? dx : dr;
    const S64 minorDiff = xMajor ? dr : dx;
    const S64 steps = std::llabs(major);
    const int majorStep = major >= 0 ? 1 : -1;
    const S64 inc = steps ? (minorDiff * 65536) / steps : 0; // minor step per major step, 16.16
    const S64 major0 = xMajor ? x0 : row0, minor0 = xMajor ? row0 : x0;
    // Ticks reach two pixels across the line.
    const Box box = walk_box(gc, true, 3);
    const Window w = xMajor ? step_window(steps + 1, major0, majorStep, box.x0, box.x1, minor0, inc,
                                          65536, box.r0, box.r1)
                            : step_window(steps + 1, major0, majorStep, box.r0, box.r1, minor0, inc,
                                          65536, box.x0, box.x1);
    if (w.first > 0 || w.last < steps + 1) res = GR_WARN_CLIPPED;
    // Fractional tick offsets, truncated toward zero.
    auto trunc16 = [](S64 v) { return v / 65536; };
    for (S64 k = w.first; k < w.last; ++k) {
        const S64 minor = (minor0 * 65536 + 0x8000 + k * inc) >> 16;
        const S64 majorPos = major0 + k * majorStep;
        const S64 x = xMajor ? majorPos : minor;
        const S64 r = xMajor ? minor : majorPos;
        const S64 pos = k % 7;
        if (pos == 0) {
            put(x, r);
            const S64 m = inc; // average minor step per major step, 16.16
            if (xMajor) {
                put(trunc16(x * 65536 + m), r - 1);
                put(trunc16(x * 65536 - m), r + 1);
                put(trunc16(x * 65536 + 2 * m), r - 2);
                put(trunc16(x * 65536 - 2 * m), r + 2);
            } else {
                put(x + 1, trunc16(r * 65536 - m));
                put(x - 1, trunc16(r * 65536 + m));
                put(x + 2, trunc16(r * 65536 - 2 * m));
                put(x - 2, trunc16(r * 65536 + 2 * m));
            }
        } else if (!(gap && (pos == 3 || pos == 4))) {
            put(x, r);
        }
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
    return gf_DrawAbsLine(gc, gf_Saturate(S64{gc->cp.px} + dx), gf_Saturate(S64{gc->cp.py} + drow));
}

ERRORCODE gr_DrawAbsLine(GR_CONTEXT* gc, SINT x, SINT y) {
    return gf_DrawAbsLine(gc, x, gf_RowOf(gc, y));
}

ERRORCODE gr_DrawRelLine(GR_CONTEXT* gc, SINT dx, SINT dy) {
    return gf_DrawRelLine(gc, dx, gf_Saturate(-S64{dy}));
}

ERRORCODE gr_DrawPolyline(GR_CONTEXT* gc, const SINT* xy, SINT points) {
    for (SINT i = 0; i + 1 < points; ++i) {
        // What gr_SetAbsPenPos does; its result is at most a warning.
        gc->cp = {xy[2 * i], gf_RowOf(gc, xy[2 * i + 1])};
        const ERRORCODE r = gf_DrawAbsLine(gc, xy[2 * i + 2], gf_RowOf(gc, xy[2 * i + 3]));
        if (gr_Failed(r)) return r;
    }
    return GR_OK;
}

ERRORCODE gr_ClipAndDrawAbsLine(GR_CONTEXT* gc, SINT x, SINT y, SINT clip) {
    const SINT row = gf_RowOf(gc, y);
    const SINT x0 = gc->cp.px, r0 = gc->cp.py;
    if (gc->ptrnattrib.status) return gf_DrawPttrnLine(gc, x0, r0, x, row, clip);
    if (gc->DrTool == BRUSH && gc->PixelSize > 1) return gf_DrawBrushLine(gc, x0, r0, x, row);
    return gf_DrawSolidLine(gc, x0, r0, x, row, clip);
}

ERRORCODE gr_SetPixel(GR_CONTEXT* gc, SINT x, SINT y) {
    gc->cp = {x, gf_RowOf(gc, y)};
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
    const S64 r0 = S64{gc->pixdim.ph} - 1 - y0, r1 = S64{gc->pixdim.ph} - 1 - y1;
    double fx0 = x0, fr0 = static_cast<double>(r0);
    double fx1 = x1, fr1 = static_cast<double>(r1);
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
        if (!in_buffer(gc, x0, r0) || !in_buffer(gc, x1, r1)) return GR_WARN_CLIPPED;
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
    walk(plan_line(ax, ar, bx, br, true, walk_box(gc, false, 0)), [&](const WalkPoint& p) {
        gf_SetBit(gc->vsptr + static_cast<ptrdiff_t>(p.r) * rowsize + (p.x >> 1),
                  static_cast<SINT>(p.x & 1) * 16, gc->colour, gc->mode);
    });
    return GR_OK;
}
