// Line-based inverse wavelet of one tile-component. Band buffers hold one
// code-block row of their band and decode code-blocks on demand; each
// synthesis level keeps a small ring of lines per lifting stage and pulls
// rows from the level below and from its three bands only as its output
// rows are asked for. Memory is a few lines per level, never a whole band.
#pragma once

#include "jpeg2000/jp2d_internal.h"
#include "jpeg2000/jp2d_wavelet_lifting.h"

#include <cstring>

// Window of a band in band coordinates: code-blocks outside it are not decoded
// and rows outside it read as zero.
struct JP2_Band_Window {
    U32 x0, x1, y0, y1;
};

struct JP2_Decode_Context {
    JP2_Decomp* d;
    const JP2_Tile_Decode* td;
    const JP2_Tile_Component* tc;
    JP2_EBCOT_Scratch* scratch;
    JP2_Error error;
};

template <jp2_lift::Path P> struct JP2_Band_Buffer {
    using T = jp2_lift::Sample<P>;
    const JP2_Band* band;
    JP2_Band_Window win;
    U32 width, rows;
    T* store;
    T* zero;
    U32 next_row;
    S64 loaded; // block row held in the store, -1 for none
};

// The band buffer of band b, for what the window needs of it.
template <jp2_lift::Path P>
JP2_Error JP2_Band_Buffer_New(JP2_Band_Buffer<P>& bb, JP2_Memory* m, const JP2_Band* b,
                              const JP2_Band_Window& w) {
    bb.band = b;
    bb.win = w;
    bb.width = b->x1 > b->x0 ? b->x1 - b->x0 : 0;
    bb.rows = 1u << b->ycb;
    if (b->y1 > b->y0 && b->y1 - b->y0 < bb.rows) bb.rows = b->y1 - b->y0;
    bb.next_row = b->y0;
    bb.loaded = -1;
    if (bb.width == 0 || b->y1 <= b->y0) return JP2_OK;
    // Cleared as each code-block row is loaded.
    bb.store = jp2_alloc_array_uninit<jp2_lift::Sample<P>>(m, U64(bb.width) * bb.rows);
    bb.zero = jp2_alloc_array<jp2_lift::Sample<P>>(m, bb.width);
    return bb.store && bb.zero ? JP2_OK : JP2_ERR_MEMORY;
}

template <jp2_lift::Path P> void JP2_Band_Buffer_Delete(JP2_Band_Buffer<P>& bb, JP2_Memory* m) {
    jp2_free(m, bb.store);
    jp2_free(m, bb.zero);
}

// The next row of the band (null for a band without samples): a row of
// code-blocks is decoded into the store when its first row is asked for.
template <jp2_lift::Path P>
const jp2_lift::Sample<P>* JP2_Band_Buffer_Get_Next_Line(JP2_Band_Buffer<P>& bb,
                                                         JP2_Decode_Context& cx) {
    using T = jp2_lift::Sample<P>;
    const JP2_Band* band = bb.band;
    if (!bb.store || bb.next_row >= band->y1) return nullptr;
    U32 y = bb.next_row++;
    if (y < bb.win.y0 || y >= bb.win.y1) return bb.zero;
    U32 j = (y >> band->ycb) - band->cby_start;
    U32 top = static_cast<U32>(U64(band->cby_start + j) << band->ycb);
    if (top < band->y0) top = band->y0;
    if (S64(j) != bb.loaded) {
        bb.loaded = j;
        // The code-blocks of the row cover the store's width: a decoded block
        // writes every sample of its own, the others read as zero.
        for (U32 i = 0; i < band->ncbx; ++i) {
            const JP2_Block& blk = band->blocks[U64(j) * band->ncbx + i];
            T* out = bb.store + U64(blk.y0 - top) * bb.width + (blk.x0 - band->x0);
            JP2_Error e = JP2_ERR_GENERAL;
            if (blk.first_piece && blk.x0 < bb.win.x1 && blk.x1 > bb.win.x0) {
                e = JP2_EBCOT_Decode_Block(cx.d, cx.td, cx.tc, band, &blk, cx.scratch,
                                           {P, out, bb.width});
                if (e && !cx.error) cx.error = e;
            }
            if (e)
                for (U32 r = blk.y0; r < blk.y1; ++r)
                    std::memset(out + U64(r - blk.y0) * bb.width, 0, sizeof(T) * (blk.x1 - blk.x0));
        }
    }
    return bb.store + U64(y - top) * bb.width;
}

template <jp2_lift::Path P> struct JP2_Wavelet_Level;
template <jp2_lift::Path P>
const jp2_lift::Sample<P>* JP2_Wavelet_Synthesis_Next_Line(JP2_Wavelet_Level<P>& lv,
                                                           JP2_Decode_Context& cx);

template <jp2_lift::Path P> struct JP2_Wavelet_Level {
    using T = jp2_lift::Sample<P>;
    static constexpr U32 kRing = 16;
    static constexpr U32 kStages = jp2_lift::kIrreversible<P> ? 5 : 3;
    U32 u0, u1, v0, v1, n;
    U32 sn, dn, cas;
    JP2_Wavelet_Level* child; // resolution below, or null for the LL band
    JP2_Band_Buffer<P>* ll;
    JP2_Band_Buffer<P>* hl;
    JP2_Band_Buffer<P>* lh;
    JP2_Band_Buffer<P>* hh;
    T* lines; // kStages x kRing lines of n + 2 * margin samples
    S64 tag[kStages][kRing];
    U32 next_in, next_out;

    JP2_Error init(JP2_Memory* m, const JP2_Resolution& res, const JP2_Resolution& low) {
        u0 = res.x0;
        u1 = res.x1;
        v0 = res.y0;
        v1 = res.y1;
        n = u1 - u0;
        cas = u0 & 1;
        sn = low.x1 - low.x0;
        dn = n - sn;
        next_in = next_out = v0;
        for (auto& st : tag)
            for (auto& t : st)
                t = -1;
        if (n == 0 || v1 <= v0) return JP2_OK;
        // A line is read only after it was written (tag), its margins after
        // they were mirrored.
        lines = jp2_alloc_array_uninit<T>(m, U64(kStages) * kRing * (n + 2 * jp2_lift::kMargin));
        return lines ? JP2_OK : JP2_ERR_MEMORY;
    }
    void release(JP2_Memory* m) { jp2_free(m, lines); }

    T* slot(U32 stage, S64 row) {
        return lines + (U64(stage) * kRing + U64(row) % kRing) * (n + 2 * jp2_lift::kMargin) +
               jp2_lift::kMargin;
    }
    S64 mirror_row(S64 k) const { return v0 + jp2_lift::mirror(k - v0, v1 - v0); }

    // Input row k after horizontal synthesis; rows are fetched in order.
    const T* input(JP2_Decode_Context& cx, S64 k) {
        while (S64(next_in) <= k) {
            U32 r = next_in++;
            T* out = slot(0, r);
            const T *lo, *hi;
            if ((r & 1) == 0) {
                lo = child ? JP2_Wavelet_Synthesis_Next_Line(*child, cx)
                           : (ll ? JP2_Band_Buffer_Get_Next_Line(*ll, cx) : nullptr);
                hi = JP2_Band_Buffer_Get_Next_Line(*hl, cx);
            } else {
                lo = JP2_Band_Buffer_Get_Next_Line(*lh, cx);
                hi = JP2_Band_Buffer_Get_Next_Line(*hh, cx);
            }
            jp2_lift::synthesize_row<P>(lo, sn, hi, dn, cas, out);
            tag[0][r % kRing] = r;
        }
        return slot(0, k);
    }

    // Vertical lifting, memoised per stage. 5/3: stage 1 even rows, stage 2 odd
    // rows. 9/7: stage 1 delta (even), 2 gamma (odd), 3 beta (even), 4 alpha (odd).
    const T* stage(JP2_Decode_Context& cx, U32 s, S64 k) {
        k = mirror_row(k);
        if (s == 0) return input(cx, k);
        if (tag[s][k % kRing] == k) return slot(s, k);
        T* out = slot(s, k);
        if constexpr (P == jp2_lift::Path::Float97) {
            if (s == 1) {
                const T* y = input(cx, k);
                const T* a = input(cx, mirror_row(k - 1));
                const T* b = input(cx, mirror_row(k + 1));
                const F32 dk = jp2_lift::kDelta * jp2_lift::kInvK;
                for (U32 i = 0; i < n; ++i)
                    out[i] = jp2_lift::kK * y[i] - dk * (a[i] + b[i]);
            } else if (s == 2) {
                const T* a = stage(cx, 1, k - 1);
                const T* b = stage(cx, 1, k + 1);
                const T* y = input(cx, k);
                for (U32 i = 0; i < n; ++i)
                    out[i] = jp2_lift::kInvK * y[i] - jp2_lift::kGamma * (a[i] + b[i]);
            } else if (s == 3) {
                const T* a = stage(cx, 2, k - 1);
                const T* b = stage(cx, 2, k + 1);
                const T* e = stage(cx, 1, k);
                for (U32 i = 0; i < n; ++i)
                    out[i] = e[i] - jp2_lift::kBeta * (a[i] + b[i]);
            } else {
                const T* a = stage(cx, 3, k - 1);
                const T* b = stage(cx, 3, k + 1);
                const T* o = stage(cx, 2, k);
                for (U32 i = 0; i < n; ++i)
                    out[i] = o[i] - jp2_lift::kAlpha * (a[i] + b[i]);
            }
        } else {
            if (s == 1) {
                const T* y = input(cx, k);
                const T* a = input(cx, mirror_row(k - 1));
                const T* b = input(cx, mirror_row(k + 1));
                for (U32 i = 0; i < n; ++i)
                    out[i] = jp2_lift::update<P>(y[i], a[i], b[i]);
            } else {
                const T* a = stage(cx, 1, k - 1);
                const T* b = stage(cx, 1, k + 1);
                const T* y = input(cx, k);
                for (U32 i = 0; i < n; ++i)
                    out[i] = jp2_lift::predict<P>(y[i], a[i], b[i]);
            }
        }
        tag[s][k % kRing] = k;
        return out;
    }
};

// The next output row of this resolution, or null past its last row.
template <jp2_lift::Path P>
const jp2_lift::Sample<P>* JP2_Wavelet_Synthesis_Next_Line(JP2_Wavelet_Level<P>& lv,
                                                           JP2_Decode_Context& cx) {
    using T = jp2_lift::Sample<P>;
    if (lv.next_out >= lv.v1 || lv.n == 0) return nullptr;
    S64 k = lv.next_out++;
    if (lv.v1 - lv.v0 == 1) {
        const T* y = lv.input(cx, k);
        if ((k & 1) == 0) return y;
        T* out = lv.slot(1, k);
        for (U32 i = 0; i < lv.n; ++i)
            out[i] = jp2_lift::halve<P>(y[i]);
        return out;
    }
    bool even = (k & 1) == 0;
    if constexpr (jp2_lift::kIrreversible<P>)
        return lv.stage(cx, even ? 3 : 4, k);
    else
        return lv.stage(cx, even ? 1 : 2, k);
}
