// Device-coordinate operations of the raster library, shared by its modules
// (and its tests). None of them clips unless it says so: callers keep them
// inside the buffer.
#pragma once

#include "graphics/raster/gp_gl.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Writes a 16-bit value over the half of a word at bit offset 0 or 16:
// a store of its own, with no read of the word before it (the pixel beside
// it, written just before, need not reach memory first).
inline void gf_StoreHalf(U32* word, SINT offset, U32 value) {
    static_assert(std::endian::native == std::endian::little, "bit offset 0 is the lower address");
    const U16 v = static_cast<U16>(value);
    std::memcpy(reinterpret_cast<unsigned char*>(word) + offset / 8, &v, sizeof v);
}

// Writes a 16-bit value at bit offset 0 or 16 of one word in a write mode.
// Inline with gf_PutPixel: the line walkers call them for every pixel.
inline void gf_SetBit(U32* word, SINT offset, U32 value, UCHAR mode) {
    if (offset < 0 || offset >= 32) return;
    const U32 c = (value & 0xFFFFu) << offset;
    const U32 m = ~(0xFFFFu << offset);
    switch (mode) {
    case GR_MODE_REPLACE:
        if (offset % 16 == 0)
            gf_StoreHalf(word, offset, value);
        else
            *word = (*word & m) | c;
        break;
    case GR_MODE_AND:
        *word &= (c | m);
        break;
    case GR_MODE_OR:
        *word |= c;
        break;
    case GR_MODE_XOR:
        *word ^= c;
        break;
    default:
        break;
    }
}

// One pixel in the context's colour and write mode.
inline void gf_PutPixel(GR_CONTEXT* gc, SINT x, SINT row) {
    U32* w = gc->vsptr + static_cast<ptrdiff_t>(row) * gc->scrdim.rowsize + (x >> 1);
    gf_SetBit(w, (x & 1) * 16, gc->colour, gc->mode);
}
U16 gf_GetPixel(const GR_CONTEXT* gc, SINT x, SINT row);
// Advances the line-pattern cursor; 1 when the next pixel is drawn.
SINT gf_CheckPattern(GR_CONTEXT* gc);
void gf_ResetPattern(GR_CONTEXT* gc);

// Coordinates are worked out in 64 bits, so a point far outside the picture
// (a chart feature thousands of screens away) is tested, not wrapped.
inline bool gf_Inside(const GR_CONTEXT* gc, S64 x, S64 row) {
    return x >= gc->cliporig.px && x <= gc->cliplim.px && row >= gc->cliporig.py &&
           row <= gc->cliplim.py;
}

// A 64-bit coordinate held to the 32-bit range of the pen and clip fields.
inline SINT gf_Saturate(S64 v) {
    return static_cast<SINT>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

// The device row of logical y.
inline SINT gf_RowOf(const GR_CONTEXT* gc, SINT y) {
    return gf_Saturate(S64{gc->pixdim.ph} - 1 - y);
}

// Lines (device coordinates).
ERRORCODE gf_DrawAbsLine(GR_CONTEXT* gc, SINT x, SINT row);
ERRORCODE gf_DrawRelLine(GR_CONTEXT* gc, SINT dx, SINT drow);
ERRORCODE gf_DrawSolidLine(GR_CONTEXT* gc, SINT x0, SINT row0, SINT x1, SINT row1, SINT clip);
ERRORCODE gf_DrawPttrnLine(GR_CONTEXT* gc, SINT x0, SINT row0, SINT x1, SINT row1, SINT clip);
ERRORCODE gf_DrawBrushLine(GR_CONTEXT* gc, SINT x0, SINT row0, SINT x1, SINT row1);
// The line from the pen to (x, row) after the one drawn last, with the same
// pen and nothing drawn between, from (fromX, fromRow) to the pen: the
// pixels of gf_DrawAbsLine, a brush's joint written once where writing a
// pixel twice changes nothing.
ERRORCODE gf_DrawJoinedAbsLine(GR_CONTEXT* gc, SINT fromX, SINT fromRow, SINT x, SINT row);
// FALSE when the line lies wholly outside the clip area.
BOOL gf_ClipLine(const GR_CONTEXT* gc, SINT* x0, SINT* row0, SINT* x1, SINT* row1, SINT* drawLast,
                 SINT* skipFirst);
void gf_HorLine(GR_CONTEXT* gc, SINT x, SINT row, SINT len);
void gf_VertLine(GR_CONTEXT* gc, SINT x, SINT row, SINT len);
void gf_HorLineWithPattern(GR_CONTEXT* gc, SINT x, SINT row, SINT len);
void gf_PutBrushPixel(GR_CONTEXT* gc, SINT x, SINT row, SINT dx, SINT drow);
ERRORCODE gf_DrawUndulatedLine(GR_CONTEXT* gc, SINT x0, SINT row0, SINT x1, SINT row1);
ERRORCODE gf_DrawCrossLine(GR_CONTEXT* gc, SINT x0, SINT row0, SINT x1, SINT row1, SINT gap);

// The polygon filler's edges [0, n) sorted by first row in place; FALSE when
// the check-point asked to stop (asked once every 64 edges). The heap sort
// moves the four columns at every step; the key sort, for up to
// GL_KEY_SORT_EDGES edges (more go to the heap sort), sorts first row and
// index as keys on the stack and moves each edge once. They may order edges
// of the same first row differently, which the scan does not see: it takes
// a row's edges in together and pairs edges by their sorted x.
constexpr SINT GL_KEY_SORT_EDGES = 512;
bool gf_HeapSortEdges(GL_EDGESTABLE* t, SINT n, GL_CHECKPOINT_FN check);
bool gf_KeySortEdges(GL_EDGESTABLE* t, SINT n, GL_CHECKPOINT_FN check);

// Filled rectangle: columns x..x+dx, rows row..row+drow inclusive.
void gf_DrawRectangle(GR_CONTEXT* gc, SINT x, SINT row, SINT dx, SINT drow);

// Text and bitmaps.
ERRORCODE gf_PrintFastChar(GR_CONTEXT* gc, UCHAR c);
ERRORCODE gf_PrintChar(GR_CONTEXT* gc, UCHAR c);
SINT gf_GetPStrLen(GR_CONTEXT* gc, const FONT* font, const char* s, char kind);
ERRORCODE gf_PrintFastBitmap(GR_CONTEXT* gc, SINT entry);
ERRORCODE gf_PrintBitmap(GR_CONTEXT* gc, SINT entry);
void gf_ComputeNewCurPosInHorMode(GR_CONTEXT* gc, SINT width, SINT height);

// The arc tables: cos and sin of k x 1.8 degrees.
extern const double gl_cos[200];
extern const double gl_sin[200];

// Built-in font glyph tables (generated at build time).
extern const UCHAR gl_font06x09[];
extern const UCHAR gl_font06x11[];
extern const UCHAR gl_font09x15[];
extern const U32 gl_font06x09_size;
extern const U32 gl_font06x11_size;
extern const U32 gl_font09x15_size;
