// Tile decoding driver and line output: maps the region to every component,
// decodes the tiles that meet it line by line, applies the inverse component
// transform, level shift and clipping, and hands each line piece inside the
// region to the caller's write call-back.
#include "core/runtime/byte_cursor.h"
#include "jpeg2000/jp2d_internal.h"
#include "jpeg2000/jp2d_wavelet.h"

#include <cmath>

namespace {

constexpr U32 kWindowMargin = 8;

struct Comp_Region {
    U32 x0, x1, y0, y1; // absolute coordinates at the decoded resolution
};

using jp2_lift::Path;

// The inverse wavelet of one tile-component: the band buffers of the
// resolutions decoded and the synthesis levels above the lowest.
template <Path P> struct JP2_Wavelet_Decomp {
    U32 R;
    JP2_Band_Buffer<P>* bands;    // 1 + 3R
    JP2_Wavelet_Level<P>* levels; // R
    JP2_Decode_Context* cx;
};

template <Path P>
JP2_Error JP2_Wavelet_Decomp_New(JP2_Wavelet_Decomp<P>& wd, JP2_Memory* m,
                                 const JP2_Comp_Decode& cd, U32 res, const Comp_Region& reg,
                                 U32 k) {
    const U32 R = wd.R = res;
    wd.bands = jp2_alloc_array<JP2_Band_Buffer<P>>(m, 1 + 3 * U64(R));
    if (!wd.bands) return JP2_ERR_MEMORY;
    if (R) {
        wd.levels = jp2_alloc_array<JP2_Wavelet_Level<P>>(m, R);
        if (!wd.levels) return JP2_ERR_MEMORY;
    }
    U64 fx0 = U64(reg.x0) << k, fx1 = U64(reg.x1) << k;
    U64 fy0 = U64(reg.y0) << k, fy1 = U64(reg.y1) << k;
    for (U32 r = 0; r <= R; ++r) {
        const JP2_Resolution& rs = cd.res[r];
        U32 nb = r == 0 ? cd.NL : cd.NL - r + 1;
        auto lo = [&](U64 v) {
            U64 b = nb >= 64 ? 0 : v >> nb;
            return static_cast<U32>(b > kWindowMargin ? b - kWindowMargin : 0);
        };
        auto hi = [&](U64 v) {
            U64 b = nb >= 64 ? 1 : (v + (U64(1) << nb) - 1) >> nb;
            b += kWindowMargin;
            return static_cast<U32>(b > 0xFFFFFFFFull ? 0xFFFFFFFFull : b);
        };
        JP2_Band_Window w{lo(fx0), hi(fx1), lo(fy0), hi(fy1)};
        for (U32 b = 0; b < rs.nbands; ++b) {
            JP2_Error e =
                JP2_Band_Buffer_New(wd.bands[r == 0 ? 0 : 1 + 3 * (r - 1) + b], m, &rs.bands[b], w);
            if (e) return e;
        }
    }
    for (U32 r = 1; r <= R; ++r) {
        JP2_Wavelet_Level<P>& lv = wd.levels[r - 1];
        lv.child = r > 1 ? &wd.levels[r - 2] : nullptr;
        lv.ll = r == 1 ? &wd.bands[0] : nullptr;
        lv.hl = &wd.bands[1 + 3 * (r - 1)];
        lv.lh = &wd.bands[2 + 3 * (r - 1)];
        lv.hh = &wd.bands[3 + 3 * (r - 1)];
        JP2_Error e = lv.init(m, cd.res[r], cd.res[r - 1]);
        if (e) return e;
    }
    return JP2_OK;
}

template <Path P> void JP2_Wavelet_Decomp_Delete(JP2_Wavelet_Decomp<P>& wd, JP2_Memory* m) {
    if (wd.bands)
        for (U32 i = 0; i < 1 + 3 * wd.R; ++i)
            JP2_Band_Buffer_Delete(wd.bands[i], m);
    if (wd.levels)
        for (U32 i = 0; i < wd.R; ++i)
            wd.levels[i].release(m);
    jp2_free(m, wd.bands);
    jp2_free(m, wd.levels);
}

// The next line of the tile-component at the decoded resolution: from the
// top synthesis level, or straight from the LL band when none is synthesised.
template <Path P>
const jp2_lift::Sample<P>* JP2_Wavelet_Decomp_Next_Line(JP2_Wavelet_Decomp<P>& wd) {
    return wd.R ? JP2_Wavelet_Synthesis_Next_Line(wd.levels[wd.R - 1], *wd.cx)
                : JP2_Band_Buffer_Get_Next_Line(wd.bands[0], *wd.cx);
}

// Reduction left over when a tile-component has fewer levels than the
// reduction asks for (or a palette, whose indices must not be filtered):
// groups of decoded samples and rows become one output sample, averaged, or
// for palette indices the last sample of each run in the group's first row.
struct Scale {
    bool active;
    bool select;
    U32 in_x0, in_y0, in_w, in_h;
    U32 out_x0, out_y0, out_w, out_h;
    S64* acc;
    U32* count;
    S32* line;
    S64 row; // output row being gathered, -1 for none
};

// Magnification: each decoded row becomes m rows interpolated towards the
// next row, each sample m samples stepping towards its right neighbour.
struct Magnify {
    U32 m;
    bool have; // a previous row is held
    U32 row;   // its decoded row index
    S32* prev;
    S32* tmp;
    S32* line; // m samples per decoded sample
};

struct Comp_State {
    Path path;
    JP2_Wavelet_Decomp<Path::Float97> pf;
    JP2_Wavelet_Decomp<Path::Wide53> pw;
    JP2_Wavelet_Decomp<Path::Narrow53> pn;
    U32 rx0, rx1, ry0, ry1; // tile-component bounds at the decoded resolution
    U32 level_shift;        // decomposition levels skipped: rows lie 2^shift apart
    U32 next_row;
    S32* line; // integer samples after the component transform
    U8* out;   // packed output samples
    Scale scale;
    Magnify mag;
};

U32 bytes_per_sample(S32 precision) {
    U32 b = precision < 0 ? U32(-precision) : U32(precision);
    return b <= 8 ? 1 : b <= 16 ? 2 : 4;
}

// Level shift, clipping to the precision and packing into the output format.
void _JP2_Format_Cast_Long(const JP2_Decomp* d, U32 c, const S32* line, U8* out, U32 n) {
    S32 prec = d->image->precision[c];
    bool sgn = prec < 0;
    U32 bits = sgn ? U32(-prec) : U32(prec);
    S32 lo = sgn ? -(S32(1) << (bits - 1)) : 0;
    S32 hi = sgn ? (S32(1) << (bits - 1)) - 1 : S32((U32(1) << bits) - 1);
    S32 shift = sgn ? 0 : S32(1) << (bits - 1);
    U32 bps = bytes_per_sample(prec);
    if (bps == 1) { // the common case, one byte a sample: no byte order to mind
        for (U32 i = 0; i < n; ++i) {
            S64 v = S64(line[i]) + shift;
            out[i] = static_cast<U8>(v < lo ? lo : v > hi ? hi : v);
        }
        return;
    }
    // Byte order 1 is the opposite of this host's.
    constexpr ByteOrder opposite =
        ByteOrder::native == ByteOrder::little ? ByteOrder::big : ByteOrder::little;
    const ByteOrder order = d->byte_order == 1 ? opposite : ByteOrder::native;
    ByteWriter w(out, size_t(n) * bps);
    for (U32 i = 0; i < n; ++i) {
        S64 v = S64(line[i]) + shift;
        S32 s = static_cast<S32>(v < lo ? lo : v > hi ? hi : v);
        w.uint(static_cast<U32>(s), bps, order);
    }
}

// Pulls the next line of the component into its integer line, or float
// samples into fl when given (for the irreversible component transform).
bool fetch(Comp_State& cs, U32 n, F32* fl) {
    switch (cs.path) {
    case Path::Float97: {
        const F32* src = JP2_Wavelet_Decomp_Next_Line(cs.pf);
        if (!src) return false;
        if (fl) {
            std::memcpy(fl, src, sizeof(F32) * n);
        } else {
            for (U32 i = 0; i < n; ++i)
                cs.line[i] = static_cast<S32>(std::lrintf(src[i]));
        }
        return true;
    }
    case Path::Wide53: {
        const S32* src = JP2_Wavelet_Decomp_Next_Line(cs.pw);
        if (!src) return false;
        std::memcpy(cs.line, src, sizeof(S32) * n);
        return true;
    }
    case Path::Narrow53: {
        const S16* src = JP2_Wavelet_Decomp_Next_Line(cs.pn);
        if (!src) return false;
        for (U32 i = 0; i < n; ++i)
            cs.line[i] = src[i];
        return true;
    }
    }
    return false;
}

S32 clamp_to_int(F32 v) {
    if (!(v > -2147483520.0f)) return -2147483647 - 1 + 128;
    if (v > 2147483520.0f) return 2147483520;
    return static_cast<S32>(std::lrintf(v));
}

// Writes the part of one output row (columns x0 to x1) that lies in the region.
JP2_Error JP2_Clip_and_Write_Decomp_Array(JP2_Decomp* d, U32 c, const S32* line, U8* out, U32 row,
                                          U32 x0, U32 x1, const Comp_Region& reg) {
    if (row < reg.y0 || row >= reg.y1) return JP2_OK;
    U32 a = x0 > reg.x0 ? x0 : reg.x0;
    U32 b = x1 < reg.x1 ? x1 : reg.x1;
    if (a >= b) return JP2_OK;
    if (d->progress && d->progress(d->progress_param)) return JP2_ERR_STOPPED;
    _JP2_Format_Cast_Long(d, c, line + (a - x0), out, b - a);
    return d->write(out, static_cast<S16>(d->channel_of[c]), row - reg.y0, a - reg.x0, b - a,
                    d->write_param);
}

JP2_Error flush_scaled(JP2_Decomp* d, U32 c, Comp_State& cs, const Comp_Region& reg) {
    Scale& sc = cs.scale;
    if (sc.row < 0) return JP2_OK;
    for (U32 o = 0; o < sc.out_w; ++o) {
        S64 n = sc.count[o] ? sc.count[o] : 1, v = sc.acc[o];
        sc.line[o] = static_cast<S32>(v >= 0 ? (v + n / 2) / n : -((-v + n / 2) / n));
        sc.acc[o] = 0;
        sc.count[o] = 0;
    }
    U32 row = static_cast<U32>(sc.row);
    sc.row = -1;
    return JP2_Clip_and_Write_Decomp_Array(d, c, sc.line, cs.out, row, sc.out_x0,
                                           sc.out_x0 + sc.out_w, reg);
}

// The m output rows of the held row, interpolated towards next.
JP2_Error JP2_Scale_Upwards(JP2_Decomp* d, U32 c, Comp_State& cs, const S32* next,
                            const Comp_Region& reg) {
    Magnify& mg = cs.mag;
    const U32 n = cs.rx1 - cs.rx0;
    const S64 m = mg.m;
    for (U32 i = 0; i < mg.m; ++i) {
        for (U32 x = 0; x < n; ++x)
            mg.tmp[x] = static_cast<S32>(mg.prev[x] + (S64(i) * (S64(next[x]) - mg.prev[x])) / m);
        for (U32 x = 0; x < n; ++x) {
            S64 step = ((x + 1 < n ? S64(mg.tmp[x + 1]) : S64(mg.tmp[x])) - mg.tmp[x]) / m;
            for (U32 j = 0; j < mg.m; ++j)
                mg.line[U64(x) * mg.m + j] = static_cast<S32>(mg.tmp[x] + S64(j) * step);
        }
        JP2_Error e = JP2_Clip_and_Write_Decomp_Array(d, c, mg.line, cs.out, mg.row * mg.m + i,
                                                      cs.rx0 * mg.m, cs.rx1 * mg.m, reg);
        if (e) return e;
    }
    return JP2_OK;
}

// Gathers a decoded line into the output row of the scale stage: sample i
// joins output sample i * out_w / in_w, summed for the mean, or for palette
// indices the last one standing for it.
void JP2_Scale_Downwards(Scale& sc, const S32* line) {
    for (U32 i = 0; i < sc.in_w; ++i) {
        U32 o = static_cast<U32>((U64(i) * sc.out_w) / sc.in_w);
        if (sc.select) {
            sc.acc[o] = line[i];
            sc.count[o] = 1;
        } else {
            sc.acc[o] += line[i];
            ++sc.count[o];
        }
    }
}

// Hands the decoded line of the component's current row on: straight to the
// output, into the scale stage or into the magnification.
JP2_Error _JP2_Format_Decomp_Single_Line(JP2_Decomp* d, U32 c, Comp_State& cs,
                                         const Comp_Region& reg) {
    Magnify& mg = cs.mag;
    if (mg.m > 1) {
        JP2_Error e = mg.have ? JP2_Scale_Upwards(d, c, cs, cs.line, reg) : JP2_OK;
        std::memcpy(mg.prev, cs.line, sizeof(S32) * (cs.rx1 - cs.rx0));
        mg.have = true;
        mg.row = cs.next_row;
        return e;
    }
    Scale& sc = cs.scale;
    if (!sc.active)
        return JP2_Clip_and_Write_Decomp_Array(d, c, cs.line, cs.out, cs.next_row, cs.rx0, cs.rx1,
                                               reg);
    S64 orow = sc.out_y0 + (U64(cs.next_row - sc.in_y0) * sc.out_h) / sc.in_h;
    JP2_Error e = JP2_OK;
    if (orow != sc.row) {
        e = flush_scaled(d, c, cs, reg);
        sc.row = orow;
    } else if (sc.select) {
        return JP2_OK; // palette indices: the group's first row stands for it
    }
    JP2_Scale_Downwards(sc, cs.line);
    return e;
}

// What one tile's decode holds: per component its pipeline, lines and
// scaling state, and the tile's packet structures.
struct Tile_Run {
    JP2_Decomp* d;
    U32 t;
    U32 k;                   // reduction exponent
    const Comp_Region* regs; // the region to write, at the output scale
    const Comp_Region* wins; // what must be decoded for it, at the decoded scale
    JP2_Tile_Decode td;
    JP2_EBCOT_Scratch scratch;
    JP2_Decode_Context cx;
    Comp_State* cs;
    JP2_Decode_Context* cxs;
    F32* fl;  // three float lines for the irreversible component transform
    U32 maxw; // widest component line
    bool mct; // the component transform applies to this tile
};

// The scale stage of a component whose tile has fewer levels than the
// reduction skips.
JP2_Error JP2_Scale_Init_Structure(JP2_Memory* m, Comp_State& s, const JP2_Tile_Component& tc,
                                   const JP2_Resolution& res, U32 k, bool palette) {
    Scale& sc = s.scale;
    sc.active = true;
    sc.select = palette;
    sc.in_x0 = res.x0;
    sc.in_w = res.x1 - res.x0;
    sc.in_y0 = res.y0;
    sc.in_h = res.y1 - res.y0;
    sc.out_x0 = jp2_ceil_div_pow2(tc.tcx0, k);
    sc.out_w = jp2_ceil_div_pow2(tc.tcx1, k) - sc.out_x0;
    sc.out_y0 = jp2_ceil_div_pow2(tc.tcy0, k);
    sc.out_h = jp2_ceil_div_pow2(tc.tcy1, k) - sc.out_y0;
    sc.row = -1;
    if (sc.out_w == 0 || sc.out_h == 0) {
        sc.active = false;
        s.ry1 = s.ry0; // nothing of this component at the output scale
        return JP2_OK;
    }
    sc.acc = jp2_alloc_array<S64>(m, sc.out_w);
    sc.count = jp2_alloc_array<U32>(m, sc.out_w);
    sc.line = jp2_alloc_array<S32>(m, sc.out_w);
    return sc.acc && sc.count && sc.line ? JP2_OK : JP2_ERR_MEMORY;
}

// The sample path of component c in this tile. The 9/7 transform always
// takes the float path (see Path). 5/3 components deep enough to need it,
// signed ones (whose precision byte reads as 129 and more) and all of them
// when the caller asks take the 32-bit integers: 12 bits of 5/3
// coefficients, with the component transform's extra bit and the wavelet's
// growth, no longer fit 16 bits.
Path choose_path(const Tile_Run& run, U32 c) {
    const JP2_Decomp* d = run.d;
    const JP2_Tile_Component& tc = d->image->tiles[run.t].comps[c];
    const U8 prec = static_cast<U8>(d->image->precision[c]);
    if (tc.cod.transform != 1) return Path::Float97;
    return d->wide || prec >= 12 ? Path::Wide53 : Path::Narrow53;
}

// Bounds, scale stage, wavelet pipeline and line buffers of component c.
JP2_Error set_up_component(Tile_Run& run, U32 c) {
    JP2_Decomp* d = run.d;
    JP2_Memory* m = d->memory;
    const JP2_Tile_Component& tc = d->image->tiles[run.t].comps[c];
    Comp_State& s = run.cs[c];
    run.cxs[c] = run.cx;
    run.cxs[c].tc = &tc;
    // Levels the reduction skips; what they cannot give is left to the scale stage.
    const U32 k = run.k;
    const U32 kc = d->has_palette ? 0 : (k < tc.cod.NL ? k : tc.cod.NL);
    const U32 R = tc.cod.NL - kc;
    const JP2_Resolution& res = run.td.comps[c].res[R];
    s.level_shift = kc;
    s.rx0 = res.x0;
    s.rx1 = res.x1;
    s.ry0 = res.y0;
    s.ry1 = res.y1;
    if (kc == k && run.wins[c].y1 < s.ry1) s.ry1 = run.wins[c].y1; // rows below the region
    s.next_row = s.ry0;
    JP2_Error e = JP2_OK;
    if (kc != k && res.x1 > res.x0 && res.y1 > res.y0)
        e = JP2_Scale_Init_Structure(m, s, tc, res, k, d->has_palette);
    if (e) return e;
    s.path = choose_path(run, c);
    auto build = [&](auto& wd) {
        wd.cx = &run.cxs[c];
        return JP2_Wavelet_Decomp_New(wd, m, run.td.comps[c], R, run.wins[c], k);
    };
    e = s.path == Path::Float97 ? build(s.pf) : s.path == Path::Wide53 ? build(s.pw) : build(s.pn);
    if (e) return e;
    const U32 n = s.rx1 - s.rx0;
    if (n > run.maxw) run.maxw = n;
    if (!n) return JP2_OK;
    const U32 mag = d->magnification;
    s.line = jp2_alloc_array<S32>(m, n);
    s.out = jp2_alloc_array<U8>(m, U64(n) * 4 * mag);
    if (!s.line || !s.out) return JP2_ERR_MEMORY;
    if (mag > 1) {
        s.mag.m = mag;
        s.mag.prev = jp2_alloc_array<S32>(m, n);
        s.mag.tmp = jp2_alloc_array<S32>(m, n);
        s.mag.line = jp2_alloc_array<S32>(m, U64(n) * mag);
        if (!s.mag.prev || !s.mag.tmp || !s.mag.line) return JP2_ERR_MEMORY;
    }
    return JP2_OK;
}

// The component transform needs three components of one geometry and depth;
// the irreversible one works on float lines.
JP2_Error set_up_component_transform(Tile_Run& run) {
    const JP2_Image* im = run.d->image;
    const Comp_State* cs = run.cs;
    for (U32 c = 1; c < 3; ++c) {
        if (im->precision[c] != im->precision[0]) return JP2_ERR_MCT_PRECISION;
        if (im->XRsiz[c] != im->XRsiz[0] || im->YRsiz[c] != im->YRsiz[0])
            return JP2_ERR_MCT_SUBSAMPLING;
        if (cs[c].path != cs[0].path) return JP2_ERR_SYNTAX;
        // Lines combined sample by sample must have one geometry.
        if (cs[c].rx0 != cs[0].rx0 || cs[c].rx1 != cs[0].rx1 || cs[c].ry0 != cs[0].ry0 ||
            cs[c].ry1 != cs[0].ry1 || cs[c].level_shift != cs[0].level_shift)
            return JP2_ERR_MCT_SUBSAMPLING;
    }
    if (cs[0].path == Path::Float97 && run.maxw) {
        run.fl = jp2_alloc_array<F32>(run.d->memory, 3 * U64(run.maxw));
        if (!run.fl) return JP2_ERR_MEMORY;
    }
    return JP2_OK;
}

// The next line of components 0 to 2, transformed back together and written.
JP2_Error write_transformed_row(Tile_Run& run) {
    Comp_State* cs = run.cs;
    const U32 n = cs[0].rx1 - cs[0].rx0;
    if (n == 0) { // a tile-component without columns at this resolution
        for (U32 j = 0; j < 3; ++j)
            ++cs[j].next_row;
        return JP2_OK;
    }
    F32* fl = run.fl;
    const U32 maxw = run.maxw;
    bool ok = true;
    for (U32 j = 0; j < 3; ++j)
        ok &= fetch(cs[j], n, fl ? fl + U64(j) * maxw : nullptr);
    if (!ok) return JP2_ERR_SYNTAX;
    for (U32 j = 0; j < 3; ++j)
        if (run.cxs[j].error) return run.cxs[j].error;
    if (fl) {
        const F32 *y = fl, *u = fl + maxw, *v = fl + 2 * U64(maxw);
        for (U32 i = 0; i < n; ++i) {
            cs[0].line[i] = clamp_to_int(y[i] + 1.402f * v[i]);
            cs[1].line[i] = clamp_to_int(y[i] - 0.34413f * u[i] - 0.71414f * v[i]);
            cs[2].line[i] = clamp_to_int(y[i] + 1.772f * u[i]);
        }
    } else {
        S32 *y = cs[0].line, *u = cs[1].line, *v = cs[2].line;
        for (U32 i = 0; i < n; ++i) {
            S32 g = jp2_lift::wsub(y[i], jp2_lift::wadd(u[i], v[i]) >> 2);
            S32 r = jp2_lift::wadd(v[i], g), b = jp2_lift::wadd(u[i], g);
            y[i] = r;
            u[i] = g;
            v[i] = b;
        }
    }
    JP2_Error e = JP2_OK;
    for (U32 j = 0; j < 3 && !e; ++j) {
        e = _JP2_Format_Decomp_Single_Line(run.d, j, cs[j], run.regs[j]);
        ++cs[j].next_row;
    }
    return e;
}

// The next line of component c, written.
JP2_Error write_component_row(Tile_Run& run, U32 c) {
    Comp_State& s = run.cs[c];
    const U32 n = s.rx1 - s.rx0;
    JP2_Error e = JP2_OK;
    if (n) {
        if (!fetch(s, n, nullptr)) return JP2_ERR_SYNTAX;
        if (run.cxs[c].error) return run.cxs[c].error;
        e = _JP2_Format_Decomp_Single_Line(run.d, c, s, run.regs[c]);
    }
    ++s.next_row;
    return e;
}

// The line of component c at the current row, produced, converted and
// written; with the component transform components 0 to 2 go together, with
// component 0.
JP2_Error JP2_Format_Decomp(Tile_Run& run, U32 c) {
    if (run.mct && c < 3) return c == 0 ? write_transformed_row(run) : JP2_OK;
    return write_component_row(run, c);
}

// Walks the reference-grid rows of the tile: at each row, every component
// with a line there produces it, in component order.
JP2_Error write_rows(Tile_Run& run) {
    const JP2_Image* im = run.d->image;
    Comp_State* cs = run.cs;
    for (;;) {
        // The next reference-grid row that some component has a line on.
        U64 ref = ~U64(0);
        for (U32 c = 0; c < im->Csiz; ++c)
            if (cs[c].next_row < cs[c].ry1) {
                U64 r = (U64(cs[c].next_row) * im->YRsiz[c]) << cs[c].level_shift;
                if (r < ref) ref = r;
            }
        if (ref == ~U64(0)) return JP2_OK;
        for (U32 c = 0; c < im->Csiz; ++c) {
            const Comp_State& s = cs[c];
            if (s.next_row >= s.ry1 || ((U64(s.next_row) * im->YRsiz[c]) << s.level_shift) != ref)
                continue;
            JP2_Error e = JP2_Format_Decomp(run, c);
            if (e) return e;
        }
    }
}

// What the scale stage still gathers, and the magnified last rows, which
// interpolate towards themselves.
JP2_Error flush_components(Tile_Run& run) {
    for (U32 c = 0; c < run.d->image->Csiz; ++c) {
        Comp_State& s = run.cs[c];
        JP2_Error e = JP2_OK;
        if (s.scale.active) e = flush_scaled(run.d, c, s, run.regs[c]);
        if (!e && s.mag.have) e = JP2_Scale_Upwards(run.d, c, s, s.mag.prev, run.regs[c]);
        if (e) return e;
    }
    return JP2_OK;
}

void JP2_Scale_Free_Structure(JP2_Memory* m, Comp_State& s) {
    jp2_free(m, s.scale.acc);
    jp2_free(m, s.scale.count);
    jp2_free(m, s.scale.line);
    jp2_free(m, s.mag.prev);
    jp2_free(m, s.mag.tmp);
    jp2_free(m, s.mag.line);
}

void release_run(Tile_Run& run) {
    JP2_Memory* m = run.d->memory;
    if (run.cs) {
        for (U32 c = 0; c < run.d->image->Csiz; ++c) {
            Comp_State& s = run.cs[c];
            JP2_Scale_Free_Structure(m, s);
            JP2_Wavelet_Decomp_Delete(s.pf, m);
            JP2_Wavelet_Decomp_Delete(s.pw, m);
            JP2_Wavelet_Decomp_Delete(s.pn, m);
            jp2_free(m, s.line);
            jp2_free(m, s.out);
        }
    }
    jp2_free(m, run.fl);
    jp2_free(m, run.cs);
    jp2_free(m, run.cxs);
    JP2_EBCOT_Scratch_Free(m, &run.scratch);
    JP2_Tile_Free_Resolution_to_Block_Arrays(m, run.d->image, &run.td);
}

// Decodes tile t line by line into the write call-back. The first error
// stops the decode and is the result.
JP2_Error JP2_Decomp_Decode_Tile(JP2_Decomp* d, U32 t, U32 k, const Comp_Region* regs,
                                 const Comp_Region* wins) {
    const JP2_Image* im = d->image;
    Tile_Run run{};
    run.d = d;
    run.t = t;
    run.k = k;
    run.regs = regs;
    run.wins = wins;
    run.cx = JP2_Decode_Context{d, &run.td, nullptr, &run.scratch, JP2_OK};
    run.cs = jp2_alloc_array<Comp_State>(d->memory, im->Csiz);
    run.cxs = jp2_alloc_array<JP2_Decode_Context>(d->memory, im->Csiz);
    JP2_Error e = run.cs && run.cxs ? JP2_OK : JP2_ERR_MEMORY;
    if (!e) e = JP2_Tile_Allocate_Resolution_to_Block_Arrays(d, t, &run.td);
    if (!e) e = JP2_Tile_Read_Packets(d, t, &run.td);
    run.mct = !d->mct_off && im->tiles[t].mct && im->Csiz >= 3;
    for (U32 c = 0; !e && c < im->Csiz; ++c)
        e = set_up_component(run, c);
    if (!e && run.mct) e = set_up_component_transform(run);
    if (!e) e = write_rows(run);
    if (!e) e = flush_components(run);
    release_run(run);
    return e;
}

// The region (in output pixels of component 0; all zero for the whole image)
// mapped to every component: regs what is written, wins what must be
// decoded for it. JP2_ERR_EMPTY_REGION when it leaves a component empty.
JP2_Error JP2_Partial_Decoding_Valid_Region(JP2_Decomp* d, const JP2_Rect& region, U32 k,
                                            Comp_Region* regs, Comp_Region* wins) {
    const JP2_Image* im = d->image;
    const U32 mag = d->magnification;
    JP2_Rect r = region;
    if (r.x0 == r.x1 && r.y0 == r.y1) r = {0, d->out_w[0], 0, d->out_h[0]};
    JP2_Error e = JP2_OK;
    auto clampv = [](U64 v, U64 lo, U64 hi) { return v < lo ? lo : v > hi ? hi : v; };
    if (mag == 1) {
        // Through the reference grid: component 0's pixels at the decoded scale.
        U64 step0x = U64(im->XRsiz[0]) << k, step0y = U64(im->YRsiz[0]) << k;
        U64 kx = (im->XOsiz + step0x - 1) / step0x, ky = (im->YOsiz + step0y - 1) / step0y;
        U64 gx0 = (r.x0 + kx) * step0x, gx1 = (r.x1 + kx) * step0x;
        U64 gy0 = (r.y0 + ky) * step0y, gy1 = (r.y1 + ky) * step0y;
        for (U32 c = 0; c < im->Csiz; ++c) {
            U64 sx = U64(im->XRsiz[c]) << k, sy = U64(im->YRsiz[c]) << k;
            U64 ix0 = (im->XOsiz + sx - 1) / sx, ix1 = (im->Xsiz + sx - 1) / sx;
            U64 iy0 = (im->YOsiz + sy - 1) / sy, iy1 = (im->Ysiz + sy - 1) / sy;
            regs[c].x0 = static_cast<U32>(clampv((gx0 + sx - 1) / sx, ix0, ix1));
            regs[c].x1 = static_cast<U32>(clampv((gx1 + sx - 1) / sx, ix0, ix1));
            regs[c].y0 = static_cast<U32>(clampv((gy0 + sy - 1) / sy, iy0, iy1));
            regs[c].y1 = static_cast<U32>(clampv((gy1 + sy - 1) / sy, iy0, iy1));
            wins[c] = regs[c];
        }
    } else {
        // Magnified: the region scales to each component by its sub-sampling;
        // decoding covers the full-resolution samples it needs, plus the next
        // row and column that the interpolation reaches for.
        for (U32 c = 0; c < im->Csiz; ++c) {
            U64 rx = im->XRsiz[0], ry = im->YRsiz[0], cx = im->XRsiz[c], cy = im->YRsiz[c];
            U64 ix0 = (im->XOsiz + cx - 1) / cx, iy0 = (im->YOsiz + cy - 1) / cy;
            U64 x0 = clampv(U64(r.x0) * rx / cx, 0, d->out_w[c]);
            U64 x1 = clampv((U64(r.x1) * rx + cx - 1) / cx, 0, d->out_w[c]);
            U64 y0 = clampv(U64(r.y0) * ry / cy, 0, d->out_h[c]);
            U64 y1 = clampv((U64(r.y1) * ry + cy - 1) / cy, 0, d->out_h[c]);
            U64 ox = ix0 * mag, oy = iy0 * mag;
            regs[c] = {static_cast<U32>(ox + x0), static_cast<U32>(ox + x1),
                       static_cast<U32>(oy + y0), static_cast<U32>(oy + y1)};
            wins[c] = {
                static_cast<U32>(ix0 + x0 / mag), static_cast<U32>(ix0 + (x1 + mag - 1) / mag + 1),
                static_cast<U32>(iy0 + y0 / mag), static_cast<U32>(iy0 + (y1 + mag - 1) / mag + 1)};
        }
    }
    for (U32 c = 0; c < im->Csiz; ++c)
        if (regs[c].x0 >= regs[c].x1 || regs[c].y0 >= regs[c].y1) e = JP2_ERR_EMPTY_REGION;
    return e;
}

// Which tiles the decoding pass needs: those that meet the region.
void JP2_Partial_Decoding_Init(JP2_Decomp* d, U32 k, const Comp_Region* wins) {
    JP2_Image* im = d->image;
    for (U32 t = 0; t < im->tile_count; ++t) {
        bool wanted = false;
        for (U32 c = 0; c < im->Csiz; ++c) {
            const JP2_Tile_Component& tc = im->tiles[t].comps[c];
            U32 x0 = jp2_ceil_div_pow2(tc.tcx0, k), x1 = jp2_ceil_div_pow2(tc.tcx1, k);
            U32 y0 = jp2_ceil_div_pow2(tc.tcy0, k), y1 = jp2_ceil_div_pow2(tc.tcy1, k);
            if (x0 < wins[c].x1 && wins[c].x0 < x1 && y0 < wins[c].y1 && wins[c].y0 < y1)
                wanted = true;
        }
        im->tiles[t].wanted = wanted;
    }
}

} // namespace

JP2_Error JP2_Write_Decode_Region(JP2_Decomp* d, const JP2_Rect& region) {
    JP2_Image* im = d->image;
    JP2_Memory* m = d->memory;
    if (!d->write) return JP2_ERR_NO_WRITE_CALLBACK;
    U32 k = 0;
    while ((1u << k) < d->reduction)
        ++k;
    Comp_Region* regs = jp2_alloc_array<Comp_Region>(m, 2 * U64(im->Csiz));
    if (!regs) return JP2_ERR_MEMORY;
    Comp_Region* wins = regs + im->Csiz;
    JP2_Error e = JP2_Partial_Decoding_Valid_Region(d, region, k, regs, wins);
    if (!e) JP2_Partial_Decoding_Init(d, k, wins);
    if (!e) e = JP2_Codestream_Read_Tile_Parts(d);
    // A tile without tile-parts has nothing to show: its lines are not written.
    for (U32 t = 0; t < im->tile_count && !e; ++t)
        if (im->tiles[t].wanted && im->tiles[t].part_count)
            e = JP2_Decomp_Decode_Tile(d, t, k, regs, wins);
    jp2_free(m, regs);
    return e;
}
