// Polygon clipping for area fills.
#include "chart/access/u_poly.h"

#include "core/runtime/l_utils.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// The crossing of the segment C-P with a line at `edge` of one axis: the
// other coordinate, from C; the division truncates toward zero. Called only
// when C and P lie strictly on either side, so the result lies between their
// coordinates. The product takes 128 bits: two differences of 32-bit
// coordinates can pass 63.
SINT crossing(SINT edge, SINT c_along, SINT c_other, SINT p_along, SINT p_other) {
    const __int128 num = static_cast<__int128>(static_cast<S64>(edge) - c_along) *
                         (static_cast<S64>(p_other) - c_other);
    return static_cast<SINT>(c_other +
                             static_cast<S64>(num / (static_cast<S64>(p_along) - c_along)));
}

void emit(POLY_CLIP_CONTEXT* c, SINT x, SINT y) {
    VERTEX_LIST& l = c->vlResult;
    if (l.count > 0 && l.point[2 * l.count - 2] == x && l.point[2 * l.count - 1] == y) return;
    if (c->eResult != ERRORCODE_SUCCESS) return;
    if (l.count == U_POLY_MAX_RESULT) {
        // Hand the full list on and go on from its last vertex, which keeps
        // the edge from it to the next one.
        if (!c->pfnFlush) {
            c->eResult = GR_ERR_TOO_MANY_EDGES;
            return;
        }
        c->eResult = c->pfnFlush(c);
        ++c->nFlushes;
        if (c->eResult != ERRORCODE_SUCCESS) return;
        l.point[0] = l.point[2 * U_POLY_MAX_RESULT - 2];
        l.point[1] = l.point[2 * U_POLY_MAX_RESULT - 1];
        l.count = 1;
    }
    l.point[2 * l.count] = x;
    l.point[2 * l.count + 1] = y;
    ++l.count;
}

// One stage: its edge, the previous vertex that reached it, whether the edge
// is a line of constant x, and whether inside is at or above the edge.
struct STAGE {
    SINT POLY_CLIP_CONTEXT::*edge;
    SINT POLY_CLIP_CONTEXT::*x_prev;
    SINT POLY_CLIP_CONTEXT::*y_prev;
    bool vertical;
    bool inside_above;
};
constexpr STAGE LEFT{&POLY_CLIP_CONTEXT::nLeft, &POLY_CLIP_CONTEXT::nXPrevLeft,
                     &POLY_CLIP_CONTEXT::nYPrevLeft, true, true};
constexpr STAGE RIGHT{&POLY_CLIP_CONTEXT::nRight, &POLY_CLIP_CONTEXT::nXPrevRight,
                      &POLY_CLIP_CONTEXT::nYPrevRight, true, false};
constexpr STAGE TOP{&POLY_CLIP_CONTEXT::nTop, &POLY_CLIP_CONTEXT::nXPrevTop,
                    &POLY_CLIP_CONTEXT::nYPrevTop, false, false};
constexpr STAGE BOTTOM{&POLY_CLIP_CONTEXT::nBottom, &POLY_CLIP_CONTEXT::nXPrevBottom,
                       &POLY_CLIP_CONTEXT::nYPrevBottom, false, true};

using NEXT = void (*)(POLY_CLIP_CONTEXT*, SINT, SINT);

// Feeds vertex (x, y) through one stage: a crossing of the edge goes on to
// `next` first; then the vertex itself when inside, or, in the closing form
// (`closing` given), always, clamped to the edge and on to `closing`.
void stage(POLY_CLIP_CONTEXT* c, const STAGE& s, SINT x, SINT y, NEXT next, NEXT closing) {
    const SINT e = c->*s.edge;
    const SINT px = c->*s.x_prev, py = c->*s.y_prev;
    const SINT p_along = s.vertical ? px : py, along = s.vertical ? x : y;
    if ((p_along < e && along > e) || (p_along > e && along < e)) {
        if (s.vertical)
            next(c, e, crossing(e, x, y, px, py));
        else
            next(c, crossing(e, y, x, py, px), e);
    }
    const bool inside = s.inside_above ? along >= e : along <= e;
    if (!closing) {
        if (inside) next(c, x, y);
    } else {
        const SINT clamped = inside ? along : e;
        closing(c, s.vertical ? clamped : x, s.vertical ? y : clamped);
    }
    c->*s.x_prev = x;
    c->*s.y_prev = y;
}

void clip_bottom(POLY_CLIP_CONTEXT* c, SINT x, SINT y) {
    stage(c, BOTTOM, x, y, emit, nullptr);
}
void last_clip_bottom(POLY_CLIP_CONTEXT* c, SINT x, SINT y) {
    stage(c, BOTTOM, x, y, emit, emit);
}
void last_clip_top(POLY_CLIP_CONTEXT* c, SINT x, SINT y) {
    stage(c, TOP, x, y, clip_bottom, last_clip_bottom);
}
void clip_right(POLY_CLIP_CONTEXT* c, SINT x, SINT y) {
    stage(c, RIGHT, x, y, U_POLY_vClipTop, nullptr);
}
void clip_left(POLY_CLIP_CONTEXT* c, SINT x, SINT y) {
    stage(c, LEFT, x, y, clip_right, nullptr);
}
void last_clip_left(POLY_CLIP_CONTEXT* c, SINT x, SINT y) {
    stage(c, LEFT, x, y, clip_right, U_POLY_vLastClipRight);
}

void start(POLY_CLIP_CONTEXT* c, SINT left, SINT right, SINT top, SINT bottom,
           POLY_CLIP_FLUSH flush, void* data) {
    c->vlResult.count = 0;
    c->nLeft = left;
    c->nRight = right;
    c->nTop = top;
    c->nBottom = bottom;
    c->pfnFlush = flush;
    c->pvFlushData = data;
    c->nFlushes = 0;
    c->eResult = ERRORCODE_SUCCESS;
}

// The first vertex clamped into the window is output vertex 0; each stage
// starts from that vertex as it would have left the stage before.
void first_vertex(POLY_CLIP_CONTEXT* c, SINT x, SINT y) {
    const SINT cx = std::min(std::max(x, c->nLeft), c->nRight);
    const SINT cy = std::min(std::max(y, c->nBottom), c->nTop);
    c->nXPrevLeft = x;
    c->nYPrevLeft = y;
    c->nXPrevRight = std::max(x, c->nLeft);
    c->nYPrevRight = y;
    c->nXPrevTop = cx;
    c->nYPrevTop = y;
    c->nXPrevBottom = cx;
    c->nYPrevBottom = std::min(y, c->nTop);
    emit(c, cx, cy);
}

// Reads vertices from `in`; *next is the index of the next one not yet read.
void clip_run(POLY_CLIP_CONTEXT* c, const SINT* in, SINT n, SINT* next) {
    *next = 1;
    first_vertex(c, in[0], in[1]);
    for (SINT i = 1; i + 1 < n && c->eResult == ERRORCODE_SUCCESS; ++i) {
        *next = i + 1;
        clip_left(c, in[2 * i], in[2 * i + 1]);
    }
    if (n >= 2 && c->eResult == ERRORCODE_SUCCESS) {
        *next = n;
        last_clip_left(c, in[2 * n - 2], in[2 * n - 1]);
    }
}

// Every vertex of the run within the box, edges included.
bool inside(const GL_BOUNDINGBOX& w, const SINT* v, SINT n) {
    bool in = true;
    for (SINT i = 0; i < n; ++i) {
        const SINT x = v[2 * i], y = v[2 * i + 1];
        in &= x >= w.xmin && x <= w.xmax && y >= w.ymin && y <= w.ymax;
    }
    return in;
}

ERRORCODE to_filler(POLY_CLIP_CONTEXT* c) {
    return gr_PolyFillAddVertices(static_cast<GL_POLYFILL*>(c->pvFlushData), c->vlResult.point,
                                  c->vlResult.count);
}

// U_POLY_nClip's output in the caller's array. The input was copied to the
// array's upper part (from `base`), and an output vertex may only go where
// no unread input vertex lies.
struct IN_PLACE {
    SINT* out;
    SINT written;   // vertices in place
    SINT base;      // where the input copy starts, in vertices
    SINT next_read; // the next input vertex not yet read
};

ERRORCODE to_array(POLY_CLIP_CONTEXT* c) {
    IN_PLACE* p = static_cast<IN_PLACE*>(c->pvFlushData);
    // After the first part, a part begins with the vertex the last one
    // ended with.
    const SINT skip = c->nFlushes > 0 ? 1 : 0;
    const SINT n = c->vlResult.count - skip;
    if (p->written + n > p->base + p->next_read) {
        static std::atomic<bool> logged{false};
        if (!logged.exchange(true)) log_me("U_POLY_nClip: outline longer than its room, dropped");
        return GR_ERR_TOO_MANY_EDGES;
    }
    std::memcpy(p->out + 2 * p->written, c->vlResult.point + 2 * skip,
                static_cast<size_t>(n) * 2 * sizeof(SINT));
    p->written += n;
    return ERRORCODE_SUCCESS;
}

} // namespace

void U_POLY_vClipTop(POLY_CLIP_CONTEXT* pContext, SINT x, SINT y) {
    stage(pContext, TOP, x, y, clip_bottom, nullptr);
}

void U_POLY_vLastClipRight(POLY_CLIP_CONTEXT* pContext, SINT x, SINT y) {
    stage(pContext, RIGHT, x, y, U_POLY_vClipTop, last_clip_top);
}

SINT U_POLY_nClip(SINT nLeft, SINT nRight, SINT nTop, SINT nBottom, SINT* pzzVertices,
                  SINT izzNoVertices) {
    const SINT n = izzNoVertices;
    if (!pzzVertices || n < 2 || n > (0x7FFFFFFF - 4) / 4) return 0;
    // The outline is built over the array while the run is still read from
    // it, and may grow longer than the run: the run is read from a copy in
    // the upper part of the array's room (2n + 4 vertices), which leaves the
    // caller's run as it was unless the outline is written.
    IN_PLACE place{pzzVertices, 0, n + 4, 0};
    SINT* copy = pzzVertices + 2 * place.base;
    std::memmove(copy, pzzVertices, static_cast<size_t>(n) * 2 * sizeof(SINT));
    POLY_CLIP_CONTEXT c;
    start(&c, nLeft, nRight, nTop, nBottom, to_array, &place);
    clip_run(&c, copy, n, &place.next_read);
    if (c.eResult != ERRORCODE_SUCCESS) return 0;
    if (c.nFlushes == 0) {
        if (c.vlResult.count < 2) return 0;
        std::memcpy(pzzVertices, c.vlResult.point,
                    static_cast<size_t>(c.vlResult.count) * 2 * sizeof(SINT));
        return c.vlResult.count;
    }
    if (c.vlResult.count > 1 && to_array(&c) != ERRORCODE_SUCCESS) return 0;
    return place.written;
}

ERRORCODE U_POLY_eClipSegment(GL_POLYFILL_PTR pzzPolyFill, SINT* pzzVertices, SINT izzNoVertices) {
    if (!pzzPolyFill || !pzzVertices || izzNoVertices < 1) return ERRORCODE_SUCCESS;
    const GL_BOUNDINGBOX& w = pzzPolyFill->polyctx.clipbox;
    // A run wholly inside the window leaves the stages as it came, less its
    // repeated vertices, which make no edge (the filler skips level ones):
    // it goes to the filler whole. Near the end of the filler's room the
    // counts handed over decide a refusal, so there the run takes the stages.
    if (static_cast<S64>(pzzPolyFill->gtblnoedges) + izzNoVertices < GL_MAX_EDGES &&
        inside(w, pzzVertices, izzNoVertices))
        return gr_PolyFillAddVertices(pzzPolyFill, pzzVertices, izzNoVertices);
    POLY_CLIP_CONTEXT c;
    start(&c, w.xmin, w.xmax, w.ymax, w.ymin, to_filler, pzzPolyFill);
    SINT next;
    clip_run(&c, pzzVertices, izzNoVertices, &next);
    if (c.eResult != ERRORCODE_SUCCESS) return c.eResult;
    // After a part was handed on, a last list of one vertex is the end of
    // that part: every edge is in.
    if (c.vlResult.count < 2) return ERRORCODE_SUCCESS;
    return to_filler(&c);
}
