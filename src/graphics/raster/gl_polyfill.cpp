// Polygon fill in two stages: the edges of one area (one or more rings) are
// scan-converted into a 1-bit mask by XOR-ing spans, which gives the
// even-odd rule across all rings, and the mask's runs are then painted as
// spans, plain or with an area pattern. A second mask records what no
// polygon has covered.
//
// The scan always stays inside the mask: rows and spans are cut to the
// mask even when the caller promised its polygon fits, so a wrong promise
// costs pixels, not memory.
#include "graphics/raster/gl_internal.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace {

constexpr S64 kXLimit = S64{1} << 60;
constexpr S64 kRowLimit = S64{1} << 30;

inline S64 saturate(__int128 v) {
    if (v > kXLimit) return kXLimit;
    if (v < -kXLimit) return -kXLimit;
    return static_cast<S64>(v);
}

inline S64 saturate(S64 v) {
    return std::clamp(v, -kXLimit, kXLimit);
}

inline SINT clamp_row(S64 r) {
    return static_cast<SINT>(std::clamp<S64>(r, -kRowLimit, kRowLimit));
}

void mark_empty(GL_BOUNDINGBOX* b) {
    *b = GL_BOUNDINGBOX{-1, -1, -1, -1};
}

bool box_empty(const GL_BOUNDINGBOX& b) {
    return (b.xmin == -1 && b.ymin == -1 && b.xmax == -1 && b.ymax == -1) || b.xmin > b.xmax ||
           b.ymin > b.ymax;
}

SINT box_code(const GL_BOUNDINGBOX& clip, SINT x, SINT y) {
    SINT c = 0;
    if (y > clip.ymax) c |= 1;
    if (y < clip.ymin) c |= 2;
    if (x > clip.xmax) c |= 4;
    if (x < clip.xmin) c |= 8;
    return c;
}

void swap_edges(GL_EDGESTABLE* t, SINT a, SINT b) {
    std::swap(t->ymin[a], t->ymin[b]);
    std::swap(t->ymax[a], t->ymax[b]);
    std::swap(t->xval[a], t->xval[b]);
    std::swap(t->invslope[a], t->invslope[b]);
}

void sift_down(GL_EDGESTABLE* t, SINT root, SINT n) {
    for (;;) {
        SINT child = 2 * root + 1;
        if (child >= n) return;
        if (child + 1 < n && t->ymin[child + 1] > t->ymin[child]) ++child;
        if (t->ymin[root] >= t->ymin[child]) return;
        swap_edges(t, root, child);
        root = child;
    }
}

// XOR of bits a..b-1 of one mask row.
void xor_bits(U32* row, SINT a, SINT b) {
    SINT wa = a >> 5, wb = (b - 1) >> 5;
    const U32 first = ~0u << (a & 31);
    const U32 last = ~0u >> (31 - ((b - 1) & 31));
    if (wa == wb) {
        row[wa] ^= first & last;
        return;
    }
    row[wa] ^= first;
    for (SINT w = wa + 1; w < wb; ++w)
        row[w] = ~row[w];
    row[wb] ^= last;
}

// Paints the runs of set bits of a mask within a box (already cut to the
// graphic context's clip area).
ERRORCODE paint_mask(const U32* mask, SINT wordsPerRow, const GL_BOUNDINGBOX& area, GR_CONTEXT* gc,
                     GL_CHECKPOINT_FN check) {
    const bool patterned = gc->ptrnattrib.status != 0 && gc->ptrnattrib.ptr != nullptr;
    auto span = [&](SINT x, SINT row, SINT len) {
        if (patterned)
            gf_HorLineWithPattern(gc, x, row, len);
        else
            gf_HorLine(gc, x, row, len);
    };
    SINT words = 0;
    for (SINT r = area.ymin; r <= area.ymax; ++r) {
        const U32* row = mask + static_cast<ptrdiff_t>(r) * wordsPerRow;
        SINT runStart = -1;
        const SINT w0 = area.xmin >> 5, w1 = area.xmax >> 5;
        for (SINT w = w0; w <= w1; ++w) {
            U32 bits = row[w];
            // Only the columns of the area count.
            if (w == w0) bits &= ~0u << (area.xmin & 31);
            if (w == w1) bits &= ~0u >> (31 - (area.xmax & 31));
            const SINT base = w << 5;
            if (bits == ~0u) {
                if (runStart < 0) runStart = base;
            } else if (bits == 0) {
                if (runStart >= 0) span(runStart, r, base - runStart), runStart = -1;
            } else {
                // From one run boundary of the word to the next: the next set
                // bit starts a run, the next clear bit ends one; a run that
                // reaches the word's end goes on into the next word.
                for (SINT k = 0; k < 32;) {
                    const U32 rest = (runStart < 0 ? bits : ~bits) >> k;
                    if (rest == 0) break;
                    k += std::countr_zero(rest);
                    if (runStart < 0)
                        runStart = base + k;
                    else
                        span(runStart, r, base + k - runStart), runStart = -1;
                }
            }
            if (++words % 64 == 0 && check && check()) return GR_ERR_ABANDONED;
        }
        if (runStart >= 0) span(runStart, r, area.xmax + 1 - runStart);
    }
    return GR_OK;
}

ERRORCODE draw_mask(GL_POLYFILL* pf, const U32* mask, const GL_BOUNDINGBOX& box,
                    GL_POLYFILL_STATUS status, GR_CONTEXT* gc, SLONG colour,
                    GL_CHECKPOINT_FN check) {
    if (status == GL_POLYFILL_SKIP || box_empty(box)) return GR_WARN_NOTHING_FILL;
    GL_BOUNDINGBOX area{std::max(box.xmin, gc->cliporig.px), std::max(box.ymin, gc->cliporig.py),
                        std::min(box.xmax, gc->cliplim.px), std::min(box.ymax, gc->cliplim.py)};
    // The mask and the context may differ in size: stay inside both.
    area.xmin = std::max(area.xmin, 0);
    area.ymin = std::max(area.ymin, 0);
    area.xmax = std::min(area.xmax, pf->polyctx.pixdim.pw - 1);
    area.ymax = std::min(area.ymax, pf->polyctx.pixdim.ph - 1);
    if (area.xmin > area.xmax || area.ymin > area.ymax) return GR_WARN_NOTHING_FILL;
    const GL_COLOUR saved = gc->colour;
    gr_SetColor(gc, colour);
    const ERRORCODE res = paint_mask(mask, pf->polyctx.scrdim.rowsize, area, gc, check);
    gc->colour = saved;
    return res;
}

void reset_counters(GL_POLYFILL* pf) {
    pf->gtblnoedges = 0;
    pf->gtblfirstentry = 0;
    pf->atblnoedges = 0;
}

} // namespace

// ---- area-pattern span ----------------------------------------------------

void gf_HorLineWithPattern(GR_CONTEXT* gc, SINT x, SINT row, SINT len) {
    if (len == 0) return;
    const PATTERN_INFO& info = PatternInfo[gc->ptrnattrib.type];
    const UCHAR* pat = gc->ptrnattrib.ptr;
    if (!pat || info.width <= 0 || info.height <= 0) {
        gf_HorLine(gc, x, row, len);
        return;
    }
    const SINT a = len > 0 ? x : x + len + 1;
    const SINT b = len > 0 ? x + len - 1 : x;
    const SINT rowBytes = (info.width + 7) / 8;
    SINT logical = (gc->pixdim.ph - 1 - row) % info.height;
    if (logical < 0) logical += info.height;
    const UCHAR* prow = pat + static_cast<ptrdiff_t>(info.height - 1 - logical) * rowBytes;
    // The pattern column follows the span's column round; the row, colour
    // and mode are the same for every pixel of it.
    SINT j = a % info.width;
    if (j < 0) j += info.width;
    U32* rowp = gc->vsptr + static_cast<ptrdiff_t>(row) * gc->scrdim.rowsize;
    const U32 colour = gc->colour;
    const UCHAR mode = gc->mode;
    // A pattern byte at a time: its columns that the span and the pattern's
    // width take, and only its set bits written.
    for (SINT c = a; c <= b;) {
        const SINT n = std::min({8 - (j & 7), info.width - j, b - c + 1});
        U32 bits = (static_cast<U32>(prow[j >> 3]) >> (j & 7)) & ((1u << n) - 1);
        while (bits != 0) {
            const SINT col = c + std::countr_zero(bits);
            gf_SetBit(rowp + (col >> 1), (col & 1) * 16, colour, mode);
            bits &= bits - 1;
        }
        c += n;
        j += n;
        if (j == info.width) j = 0;
    }
}

// ---- edge sorts ----------------------------------------------------------

bool gf_HeapSortEdges(GL_EDGESTABLE* t, SINT n, GL_CHECKPOINT_FN check) {
    for (SINT i = n / 2 - 1; i >= 0; --i)
        sift_down(t, i, n);
    SINT extractions = 0;
    for (SINT end = n - 1; end > 0; --end) {
        swap_edges(t, 0, end);
        sift_down(t, 0, end);
        if (++extractions % 64 == 0 && check && check()) return false;
    }
    return true;
}

bool gf_KeySortEdges(GL_EDGESTABLE* t, SINT n, GL_CHECKPOINT_FN check) {
    if (n > GL_KEY_SORT_EDGES) return gf_HeapSortEdges(t, n, check);
    for (SINT k = 64; k <= n - 1; k += 64)
        if (check && check()) return false;
    U64 keys[GL_KEY_SORT_EDGES];
    bool sorted = true;
    for (SINT i = 0; i < n; ++i) {
        // Rows are held to +-kRowLimit, so the biased row fits in 32 bits.
        keys[i] = (static_cast<U64>(t->ymin[i] + kRowLimit) << 32) | static_cast<U32>(i);
        sorted = sorted && (i == 0 || t->ymin[i - 1] <= t->ymin[i]);
    }
    if (sorted) return true;
    std::sort(keys, keys + n);
    struct EDGE {
        SINT ymin, ymax;
        S64 xval, invslope;
    };
    EDGE copy[GL_KEY_SORT_EDGES];
    for (SINT i = 0; i < n; ++i)
        copy[i] = EDGE{t->ymin[i], t->ymax[i], t->xval[i], t->invslope[i]};
    for (SINT i = 0; i < n; ++i) {
        const EDGE& e = copy[keys[i] & 0xFFFFFFFFu];
        t->ymin[i] = e.ymin;
        t->ymax[i] = e.ymax;
        t->xval[i] = e.xval;
        t->invslope[i] = e.invslope;
    }
    return true;
}

// ---- fill context ---------------------------------------------------------

ERRORCODE gr_PolyFillInit(GL_POLYFILL* pf, SINT width, SINT height, VSCREENPTR mask) {
    reset_counters(pf);
    pf->status = GL_POLYFILL_SKIP;
    GL_POLYFILLCTX& c = pf->polyctx;
    if (width <= 0 || height <= 0) {
        c.pixdim = {0, 0};
        c.scrdim = {0, 0};
        c.nbytes = 0;
        c.vsptr = mask;
        mark_empty(&c.scrbox);
        c.clipbox = GL_BOUNDINGBOX{0, 0, -1, -1};
        return GR_WARN_NOTHING_FILL;
    }
    c.vsptr = mask;
    c.npix = 32;
    c.pixdim = {width, height};
    c.scrdim = {(width + 31) / 32, height};
    c.nbytes = static_cast<UINT32>(c.scrdim.rowsize) * static_cast<UINT32>(height) * 4u;
    c.clipbox = GL_BOUNDINGBOX{0, 0, width - 1, height - 1};
    std::memset(mask, 0, c.nbytes);
    mark_empty(&c.scrbox);
    return GR_OK;
}

ERRORCODE gr_PolyFillStart(GL_POLYFILL* pf, const GL_BOUNDINGBOX* box, SINT clear) {
    GL_POLYFILLCTX& c = pf->polyctx;
    if (clear == 1 && !box_empty(c.scrbox)) {
        const SINT wpr = c.scrdim.rowsize;
        for (SINT r = c.scrbox.ymin; r <= c.scrbox.ymax; ++r)
            for (SINT w = c.scrbox.xmin / 32; w <= c.scrbox.xmax / 32; ++w)
                c.vsptr[static_cast<ptrdiff_t>(r) * wpr + w] = 0;
        mark_empty(&c.scrbox);
    }
    if (!box) {
        c.scrbox = GL_BOUNDINGBOX{c.clipbox.xmax, c.clipbox.ymax, c.clipbox.xmin, c.clipbox.ymin};
        pf->status = GL_POLYFILL_USECLIP;
        return GR_OK;
    }
    const SINT c0 = box_code(c.clipbox, box->xmin, box->ymin);
    const SINT c1 = box_code(c.clipbox, box->xmax, box->ymax);
    const GL_BOUNDINGBOX cut{
        std::max(box->xmin, c.clipbox.xmin), std::max(box->ymin, c.clipbox.ymin),
        std::min(box->xmax, c.clipbox.xmax), std::min(box->ymax, c.clipbox.ymax)};
    if ((c0 & c1) || cut.xmin > cut.xmax || cut.ymin > cut.ymax) {
        // Nothing of this polygon can show. Skip it rather than keep the
        // previous polygon's status, which would scan its edges into a mask
        // area that no later Start clears.
        mark_empty(&c.scrbox);
        pf->status = GL_POLYFILL_SKIP;
        return GR_OK;
    }
    if (c0 || c1) {
        pf->status = GL_POLYFILL_CLIPPED;
        c.scrbox = cut;
    } else {
        pf->status = GL_POLYFILL_NOCLIP;
        c.scrbox = *box;
    }
    return GR_OK;
}

ERRORCODE gr_PolyFillAddVertices(GL_POLYFILL* pf, const SINT* v, SINT count) {
    if (static_cast<S64>(pf->gtblnoedges) + count >= GL_MAX_EDGES) return GR_ERR_TOO_MANY_EDGES;
    if (count < 2 || pf->status == GL_POLYFILL_SKIP) return GR_OK;
    GL_EDGESTABLE* t = &pf->edgestable;
    const S64 H = pf->polyctx.pixdim.ph;
    for (SINT i = 0; i + 1 < count; ++i) {
        const S64 xa0 = v[2 * i], ra0 = H - 1 - v[2 * i + 1];
        const S64 xb0 = v[2 * i + 2], rb0 = H - 1 - v[2 * i + 3];
        if (ra0 == rb0) continue;
        const bool down = ra0 < rb0;
        const S64 xa = down ? xa0 : xb0, ra = down ? ra0 : rb0;
        const S64 xb = down ? xb0 : xa0, rb = down ? rb0 : ra0;
        const SINT n = pf->gtblnoedges++;
        t->ymin[n] = clamp_row(ra);
        t->ymax[n] = clamp_row(rb);
        t->xval[n] = xa * 1024;
        t->invslope[n] = ((xb - xa) * 1024) / (rb - ra);
    }
    return GR_OK;
}

ERRORCODE gr_PolyFillProcess(GL_POLYFILL* pf, GL_CHECKPOINT_FN check) {
    const SINT n = pf->gtblnoedges;
    if (n == 0) {
        reset_counters(pf);
        return GR_WARN_NOTHING_FILL;
    }
    GL_EDGESTABLE* t = &pf->edgestable;
    GL_POLYFILLCTX& c = pf->polyctx;
    if (!gf_KeySortEdges(t, n, check)) return GR_ERR_ABANDONED;

    const bool grow = pf->status == GL_POLYFILL_USECLIP;
    const GL_BOUNDINGBOX& clip = c.clipbox;
    const SINT wpr = c.scrdim.rowsize;
    SINT& first = pf->gtblfirstentry; // first edge not yet active
    SINT& active = pf->atblnoedges;   // active edges at the front
    first = 0;
    active = 0;

    // Rows above the mask need no scanning: edges that start there are
    // advanced to the first mask row when they become active.
    S64 r = std::max<S64>(t->ymin[0], clip.ymin);
    while (r <= clip.ymax) {
        while (first < n && t->ymin[first] <= r) {
            if (t->ymin[first] < r)
                t->xval[first] =
                    saturate(static_cast<__int128>(t->xval[first]) +
                             static_cast<__int128>(r - t->ymin[first]) * t->invslope[first]);
            swap_edges(t, first, active);
            ++active;
            ++first;
        }
        for (SINT i = 0; i < active;) {
            if (t->ymax[i] <= r) {
                swap_edges(t, i, active - 1);
                --active;
            } else {
                ++i;
            }
        }
        if (active == 0) {
            // A gap between rings: carry on with the next ring below it
            // rather than stop, so every ring of an area is filled.
            if (first >= n) break;
            r = std::max<S64>(t->ymin[first], r + 1);
            continue;
        }
        // Insertion sort by x: the order changes little from row to row.
        for (SINT i = 1; i < active; ++i)
            for (SINT j = i; j > 0 && t->xval[j - 1] > t->xval[j]; --j)
                swap_edges(t, j - 1, j);

        U32* row = c.vsptr + static_cast<ptrdiff_t>(r) * wpr;
        if (grow) {
            c.scrbox.ymin = std::min(c.scrbox.ymin, static_cast<SINT>(r));
            c.scrbox.ymax = std::max(c.scrbox.ymax, static_cast<SINT>(r));
        }
        for (SINT i = 0; i + 1 < active; i += 2) {
            S64 left = (t->xval[i] + 512) / 1024;
            S64 right = (t->xval[i + 1] + 512) / 1024;
            if (left > clip.xmax || right < clip.xmin) continue;
            left = std::max<S64>(left, clip.xmin);
            // The last column belongs to a span that reaches past it.
            right = std::min<S64>(right, static_cast<S64>(clip.xmax) + 1);
            if (left >= right) continue;
            xor_bits(row, static_cast<SINT>(left), static_cast<SINT>(right));
            if (grow) {
                GL_BOUNDINGBOX& b = c.scrbox;
                b.xmin = std::min(b.xmin, static_cast<SINT>(left));
                b.xmax = std::max(b.xmax, static_cast<SINT>(right - 1));
            }
        }
        // x is held to +-2^60 and a slope is under 2^42 (a 32-bit run times
        // 1024): the sum cannot overflow 64 bits.
        for (SINT i = 0; i < active; ++i)
            t->xval[i] = saturate(t->xval[i] + t->invslope[i]);
        if (check && check()) return GR_ERR_ABANDONED;
        ++r;
    }
    reset_counters(pf);
    return GR_OK;
}

ERRORCODE gr_PolyFillDraw(GL_POLYFILL* pf, GR_CONTEXT* gc, SLONG colour, GL_CHECKPOINT_FN check) {
    return draw_mask(pf, pf->polyctx.vsptr, pf->polyctx.scrbox, pf->status, gc, colour, check);
}

ERRORCODE gr_PolyFillClearInverseMask(GL_POLYFILL* pf) {
    if (!pf->inversefillmask) return GR_OK;
    const GL_POLYFILLCTX& c = pf->polyctx;
    if (c.pixdim.pw <= 0 || c.pixdim.ph <= 0) return GR_OK;
    for (SINT r = 0; r < c.pixdim.ph; ++r) {
        U32* row = pf->inversefillmask + static_cast<ptrdiff_t>(r) * c.scrdim.rowsize;
        std::memset(row, 0, static_cast<size_t>(c.scrdim.rowsize) * 4);
        xor_bits(row, 0, c.pixdim.pw);
    }
    return GR_OK;
}

ERRORCODE gr_PolyFillAddToInverseMask(GL_POLYFILL* pf) {
    if (!pf->inversefillmask) return GR_OK;
    const GL_POLYFILLCTX& c = pf->polyctx;
    const GL_BOUNDINGBOX& b = c.scrbox;
    if (box_empty(b)) return GR_OK;
    for (SINT r = b.ymin; r <= b.ymax; ++r)
        for (SINT w = b.xmin / 32; w <= b.xmax / 32; ++w) {
            const ptrdiff_t i = static_cast<ptrdiff_t>(r) * c.scrdim.rowsize + w;
            pf->inversefillmask[i] &= ~c.vsptr[i];
        }
    return GR_OK;
}

ERRORCODE gr_PolyFillDrawInverseMask(GL_POLYFILL* pf, GR_CONTEXT* gc, SLONG colour,
                                     GL_CHECKPOINT_FN check) {
    if (!pf->inversefillmask) return GR_OK;
    return draw_mask(pf, pf->inversefillmask, pf->polyctx.clipbox, GL_POLYFILL_USECLIP, gc, colour,
                     check);
}
