// Text in glyph-table fonts (upright or turned, zoomed, along any printing
// direction), 4-bit bitmaps in four directions, and the three built-in fonts.
#include "graphics/raster/gl_internal.h"

#include "core/runtime/byte_cursor.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace {

const UCHAR* glyph_of(const FONT* f, UCHAR c) {
    // The glyph table starts with one little-endian offset per character.
    const UCHAR* e = f->TablePtr + 4 * ((c - f->FirstChar) & 0xFF);
    return f->TablePtr + ByteReader(e, 4).u32le();
}

SINT glyph_width(const FONT* f, const UCHAR* g) {
    return g[0] < f->PixWidth ? g[0] : f->PixWidth;
}

inline bool glyph_bit(const FONT* f, const UCHAR* g, SINT i, SINT j) {
    return (g[1 + i * f->RowSize + (j >> 3)] >> (j & 7)) & 1;
}

// One glyph or bitmap pixel: the ink colour, or the background unless
// transparent; pixels outside the clip area only mark the result.
// The clip, the buffer and the write mode are taken once: the pixel
// writes cannot change them.
struct PixelWriter {
    explicit PixelWriter(GR_CONTEXT* gc)
        : L(gc->cliporig.px), R(gc->cliplim.px), T(gc->cliporig.py), B(gc->cliplim.py),
          base(gc->vsptr), stride(gc->scrdim.rowsize), mode(gc->mode) {}
    S64 L, R, T, B;
    U32* base;
    ptrdiff_t stride;
    UCHAR mode;
    ERRORCODE res = GR_OK;
    void put(S64 x, S64 row, GL_COLOUR colour) {
        if (x < L || x > R || row < T || row > B) {
            res = GR_WARN_CLIPPED;
            return;
        }
        put_inside(x, row, colour);
    }
    void put_inside(S64 x, S64 row, GL_COLOUR colour) {
        U32* w = base + static_cast<ptrdiff_t>(row) * stride + (x >> 1);
        gf_SetBit(w, static_cast<SINT>(x & 1) * 16, colour, mode);
    }
    // Whether columns x0..x1 of rows r0..r1 all lie in the clip area.
    bool holds(S64 x0, S64 x1, S64 r0, S64 r1) const {
        return x0 >= L && x1 <= R && r0 >= T && r1 <= B;
    }
};

// Copies at most n characters and always terminates (n + 1 bytes at most).
void copy_name(UCHAR* dst, const char* src, SINT n) {
    if (n <= 0) return;
    SINT i = 0;
    for (; i < n && src[i]; ++i)
        dst[i] = static_cast<UCHAR>(src[i]);
    dst[i] = 0;
}

SINT init_font(FONT* f, const char* name, const UCHAR* table, SINT w, SINT h, SINT rowSize,
               SINT desc) {
    if (!f) return 1;
    std::memset(f->FontDescr, 0, sizeof f->FontDescr);
    copy_name(f->FontDescr, name, 19);
    f->TablePtr = table;
    f->PixWidth = w;
    f->PixHeight = h;
    f->RowSize = rowSize;
    f->BlockSize = 1 + h * rowSize;
    f->FirstChar = 0;
    f->LastChar = 255;
    f->Descender = desc;
    return 0;
}

} // namespace

SINT fnt_INIT_Zidideziv06x09(FONT* f) {
    return init_font(f, "Zidideziv06x09", gl_font06x09, 6, 9, 1, 2);
}
SINT fnt_INIT_Zidideziv06x11(FONT* f) {
    return init_font(f, "Zidideziv06x11", gl_font06x11, 6, 11, 1, 2);
}
SINT fnt_INIT_Zidideziv09x15(FONT* f) {
    return init_font(f, "Zidideziv09x15", gl_font09x15, 9, 15, 2, 3);
}

// ---- glyphs ---------------------------------------------------------------

ERRORCODE gf_PrintFastChar(GR_CONTEXT* gc, UCHAR c) {
    const FONT* f = gc->fntattrib.Fptr;
    const UCHAR* g = glyph_of(f, c);
    const SINT w = glyph_width(f, g);
    const GL_COLOUR ink = gc->colour;
    const bool transparent = gc->transpflag != 0;
    PixelWriter out(gc);
    const S64 px = gc->cp.px, pr = gc->cp.py;
    if (transparent && w > 0 && out.holds(px, px + w - 1, pr - (f->PixHeight - 1), pr)) {
        // A transparent glyph wholly in the clip area (most of a chart's
        // soundings and labels): its set bits only, found a byte at a time.
        for (SINT i = 0; i < f->PixHeight; ++i) {
            const UCHAR* bits = g + 1 + i * f->RowSize;
            for (SINT b = 0; 8 * b < w; ++b) {
                U32 v = bits[b];
                if (8 * b + 8 > w) v &= (1u << (w - 8 * b)) - 1;
                for (; v != 0; v &= v - 1)
                    out.put_inside(px + 8 * b + std::countr_zero(v), pr - i, ink);
            }
        }
        gc->cp.px = gf_Saturate(px + w);
        return out.res;
    }
    for (SINT i = 0; i < f->PixHeight; ++i)
        for (SINT j = 0; j < w; ++j) {
            if (glyph_bit(f, g, i, j))
                out.put(px + j, pr - i, ink);
            else if (!transparent)
                out.put(px + j, pr - i, gl_pucPalette[0]);
        }
    gc->cp.px = gf_Saturate(px + w);
    return out.res;
}

void gf_ComputeNewCurPosInHorMode(GR_CONTEXT* gc, SINT W, SINT H) {
    const SINT a = gc->PrintDir;
    SINT dx, dy;
    if (a == 90 || a == 270) {
        dx = 0;
        dy = a == 90 ? H : -H;
    } else {
        const double rad = a * 0.017453292519944003;
        const double t = std::fabs(std::tan(rad));
        const double diag = std::atan(static_cast<double>(H) / W) * 57.29577951308;
        // Angle from the x axis within the quadrant.
        const int quadrant = a < 90 ? 1 : a < 180 ? 2 : a < 270 ? 3 : 4;
        const double b = quadrant == 1   ? a
                         : quadrant == 2 ? 180 - a
                         : quadrant == 3 ? a - 180
                                         : 360 - a;
        bool side = b < diag;
        if (b == diag) side = quadrant == 2 || quadrant == 4;
        const SINT sx = std::cos(rad) < 0 ? -1 : 1;
        const SINT sy = std::sin(rad) < 0 ? -1 : 1;
        if (side) {
            dx = sx * W;
            dy = sy * static_cast<SINT>(W * t + 0.5);
        } else {
            dy = sy * H;
            dx = sx * static_cast<SINT>(H / t + 0.5);
        }
    }
    gc->cp.px = gf_Saturate(S64{gc->cp.px} + dx);
    gc->cp.py = gf_Saturate(S64{gc->cp.py} - dy);
}

ERRORCODE gf_PrintChar(GR_CONTEXT* gc, UCHAR c) {
    const FONT* f = gc->fntattrib.Fptr;
    const UCHAR* g = glyph_of(f, c);
    const SINT w = glyph_width(f, g);
    const SINT zx = gc->fntattrib.zx, zy = gc->fntattrib.zy;
    const SINT dir = gc->fntattrib.fntdir;
    const GL_COLOUR ink = gc->colour;
    const S64 px = gc->cp.px, pr = gc->cp.py;
    PixelWriter out(gc);
    for (SINT i = 0; i < f->PixHeight; ++i)
        for (SINT j = 0; j < w; ++j) {
            const bool set = glyph_bit(f, g, i, j);
            if (!set && gc->transpflag) continue;
            const GL_COLOUR col = set ? ink : gl_pucPalette[0];
            for (SINT k = 0; k < zy; ++k)
                for (SINT m = 0; m < zx; ++m) {
                    switch (dir) {
                    case 2:
                        out.put(px - (i * zy + k), pr - j * zx - m, col);
                        break;
                    case 3:
                        out.put(px + (i * zy + k), pr + j * zx + m, col);
                        break;
                    default:
                        out.put(px + j * zx + m, pr - i * zy - k, col);
                        break;
                    }
                }
        }
    if (gc->PrintDir == 0 || dir != 0) {
        switch (dir) {
        case 0:
            gc->cp.px = gf_Saturate(px + zx * w);
            break;
        case 1:
            gc->cp.py = gf_Saturate(pr + zy * f->PixHeight);
            break;
        case 2:
            gc->cp.py = gf_Saturate(pr - zx * w);
            break;
        default:
            gc->cp.py = gf_Saturate(pr + zx * w);
            break;
        }
    } else {
        gf_ComputeNewCurPosInHorMode(gc, zx * w, zy * f->PixHeight);
    }
    return out.res;
}

ERRORCODE gr_PrintString(GR_CONTEXT* gc, const char* s) {
    if (!s || !*s) return GR_OK;
    const FONTATTRIB& fa = gc->fntattrib;
    const bool fast = fa.fntdir == 0 && fa.zx == 1 && fa.zy == 1 && gc->PrintDir == 0;
    const size_t n = std::strlen(s);
    const bool reversed = !fast && fa.fntdir == 0 && gc->PrintDir >= 90 && gc->PrintDir <= 269;
    ERRORCODE res = GR_OK;
    for (size_t k = 0; k < n; ++k) {
        const UCHAR c = static_cast<UCHAR>(s[reversed ? n - 1 - k : k]);
        res = fast ? gf_PrintFastChar(gc, c) : gf_PrintChar(gc, c);
        if (gr_Failed(res)) break;
    }
    return res;
}

SINT gf_GetPStrLen(GR_CONTEXT* gc, const FONT* f, const char* s, char kind) {
    const UCHAR* p = reinterpret_cast<const UCHAR*>(s);
    size_t n;
    if (kind == 'S' || kind == 's') {
        n = std::strlen(s);
    } else if (kind == 'L' || kind == 'l') {
        n = p[0];
        ++p;
    } else {
        return -1;
    }
    SINT len = 0;
    for (size_t k = 0; k < n; ++k)
        len += gc->fntattrib.zx * glyph_of(f, p[k])[0];
    return len;
}

SINT gr_GetPStrLen(GR_CONTEXT* gc, const char* s, char kind) {
    return gf_GetPStrLen(gc, gc->fntattrib.Fptr, s, kind);
}

ERRORCODE gr_StringPixelDim(GR_CONTEXT* gc, const char* s, PIXELDIM* out) {
    if (gc->fntattrib.fntdir != 0 || gc->PrintDir != 0) return GR_ERR_DIRECTION;
    out->pw = gf_GetPStrLen(gc, gc->fntattrib.Fptr, s, 'S');
    out->ph = gc->fntattrib.zy * gc->fntattrib.Fptr->PixHeight;
    return GR_OK;
}

// ---- bitmaps --------------------------------------------------------------

namespace {

const UCHAR* select_entry(GR_CONTEXT* gc, SINT entry) {
    const BITMAP_INFO& t = BitmapInfo[gc->bmpattrib.type];
    gc->bmpattrib.index = static_cast<BMAPTABLENDX>(entry);
    gc->bmpattrib.ptr = t.data + static_cast<ptrdiff_t>(entry) * t.size;
    return gc->bmpattrib.ptr;
}

// Calls f(i, j, colour) for every drawn pixel of the entry (row i from the
// bottom, pixel j from the left).
template <class F> void for_each_bitmap_pixel(GR_CONTEXT* gc, const UCHAR* e, F&& f) {
    const BITMAP_INFO& t = BitmapInfo[gc->bmpattrib.type];
    const bool transparent = gc->transpflag != 0;
    const GL_COLOUR clear = gc->bmpattrib.transpcolour;
    for (SINT i = 0; i < t.height; ++i) {
        const UCHAR* row = e + static_cast<ptrdiff_t>(i) * t.rowsize;
        for (SINT j = 0; j < t.width; ++j) {
            const UCHAR b = row[j >> 1];
            const U32 v = (j & 1) ? (b & 0x0F) : (b >> 4);
            if (transparent && v == clear) continue;
            f(i, j, static_cast<GL_COLOUR>(gl_pucPalette[v]));
        }
    }
}

} // namespace

ERRORCODE gf_PrintFastBitmap(GR_CONTEXT* gc, SINT entry) {
    const UCHAR* e = select_entry(gc, entry);
    PixelWriter out(gc);
    const S64 px = gc->cp.px, pr = gc->cp.py;
    const BITMAP_INFO& t = BitmapInfo[gc->bmpattrib.type];
    if (t.width > 0 && out.holds(px, px + t.width - 1, pr - (t.height - 1), pr)) {
        for_each_bitmap_pixel(
            gc, e, [&](SINT i, SINT j, GL_COLOUR c) { out.put_inside(px + j, pr - i, c); });
        return out.res;
    }
    for_each_bitmap_pixel(gc, e, [&](SINT i, SINT j, GL_COLOUR c) { out.put(px + j, pr - i, c); });
    return out.res;
}

ERRORCODE gf_PrintBitmap(GR_CONTEXT* gc, SINT entry) {
    const UCHAR* e = select_entry(gc, entry);
    PixelWriter out(gc);
    const S64 px = gc->cp.px, pr = gc->cp.py;
    const SINT zx = gc->bmpattrib.zx, zy = gc->bmpattrib.zy;
    const SINT dir = gc->bmpattrib.bmpdir;
    for_each_bitmap_pixel(gc, e, [&](SINT i, SINT j, GL_COLOUR c) {
        for (SINT k = 0; k < zy; ++k)
            for (SINT m = 0; m < zx; ++m) {
                const SINT along = j * zx + m;  // along the pixel direction
                const SINT across = i * zy + k; // along the row direction
                switch (dir) {
                case 1:
                    out.put(px + across, pr + along, c);
                    break;
                case 2:
                    out.put(px - along, pr + across, c);
                    break;
                case 3:
                    out.put(px - across, pr - along, c);
                    break;
                default:
                    out.put(px + along, pr - across, c);
                    break;
                }
            }
    });
    return out.res;
}

ERRORCODE gr_PrintBitmapWithType(GR_CONTEXT* gc, BMAPTYPE slot, SINT entry) {
    gc->bmpattrib.type = slot;
    const BITMAPATTRIB& b = gc->bmpattrib;
    if (b.bmpdir == 0 && b.zx == 1 && b.zy == 1) return gf_PrintFastBitmap(gc, entry);
    return gf_PrintBitmap(gc, entry);
}
