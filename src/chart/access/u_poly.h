// Polygon clipping for area fills: a run of polygon vertices cut to an
// axis-aligned window (y grows upward), returned in place or handed straight
// to the raster library's polygon filler, which takes only vertices inside
// its window. Four Sutherland-Hodgman stages (left, right, top, bottom), each
// remembering the previous vertex that reached it; integer arithmetic, a
// 64-bit multiply and divide only at an edge crossing. Nothing is allocated
// and nothing is kept between calls.
#pragma once

#include "core/runtime/types.h"
#include "graphics/raster/gp_gl.h"

typedef GL_POLYFILL* GL_POLYFILL_PTR;

constexpr SINT U_POLY_MAX_RESULT = 128;

typedef struct {
    SINT count;
    SINT point[2 * U_POLY_MAX_RESULT]; // x, y pairs
} VERTEX_LIST;

struct tag_POLY_CLIP_CONTEXT;
// Takes a full result list (or the last part of the outline): returns what
// the receiver made of it; anything but success stops the clip.
typedef ERRORCODE (*POLY_CLIP_FLUSH)(struct tag_POLY_CLIP_CONTEXT* pContext);

// One clip, on the caller's stack.
typedef struct tag_POLY_CLIP_CONTEXT {
    VERTEX_LIST vlResult; // the output outline, or its current part
    SINT nLeft, nXPrevLeft, nYPrevLeft;
    SINT nRight, nXPrevRight, nYPrevRight;
    SINT nTop, nXPrevTop, nYPrevTop;
    SINT nBottom, nXPrevBottom, nYPrevBottom;
    // A full list goes to pfnFlush and the clip carries on from its last
    // vertex, so no edge of the outline is lost. Parts handed on so far, and
    // the first result that was not success (the clip then stops).
    POLY_CLIP_FLUSH pfnFlush;
    void* pvFlushData;
    SINT nFlushes;
    ERRORCODE eResult;
} POLY_CLIP_CONTEXT;

// Clips the run of izzNoVertices vertices to nLeft <= x <= nRight,
// nBottom <= y <= nTop and writes the outline over the array; returns its
// vertex count, or 0 with the input untouched when fewer than 2 remain. The
// outline can be longer than the run: the array must have room for
// 2 x izzNoVertices + 4 vertices.
SINT U_POLY_nClip(SINT nLeft, SINT nRight, SINT nTop, SINT nBottom, SINT* pzzVertices,
                  SINT izzNoVertices);
// Clips the run to the filler's window (its clip box) and adds the outline's
// edges (gr_PolyFillAddVertices): success without adding anything when fewer
// than 2 vertices remain, else the first result of the filler that was not
// success, or success.
ERRORCODE U_POLY_eClipSegment(GL_POLYFILL_PTR pzzPolyFill, SINT* pzzVertices, SINT izzNoVertices);
// Feeds one vertex into the top stage (and on to the bottom stage and the
// output).
void U_POLY_vClipTop(POLY_CLIP_CONTEXT* pContext, SINT x, SINT y);
// Feeds the run's last vertex into the right stage in its closing form (and
// on to top, bottom and the output): an outside vertex is passed on clamped
// to each edge, so the outline ends inside the window.
void U_POLY_vLastClipRight(POLY_CLIP_CONTEXT* pContext, SINT x, SINT y);
