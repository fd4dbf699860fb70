// Graphic contexts: initialisation, clip area, pen, colour and write mode,
// the font, pattern and bitmap registries, and the per-pixel write rules
// that every span and block routine reproduces.
#include "graphics/raster/gl_internal.h"

#include <cstddef>
#include <utility>

FONT* FontsRack[GR_FONT_SLOTS];
PATTERN_INFO PatternInfo[GR_PATTERN_SLOTS];
BITMAP_INFO BitmapInfo[GR_BITMAP_SLOTS];
const U16* gl_pucPalette;

ERRORCODE gr_InitGC(GR_CONTEXT* gc, SINT width, SINT height, VSCREENPTR buffer) {
    gc->vsptr = buffer;
    gc->npix = 2;
    gc->pixdim.pw = width;
    gc->pixdim.ph = height;
    gc->scrdim.rowsize = (width + 1) / 2;
    gc->scrdim.nrows = height;
    gc->nbytes = static_cast<UINT32>(gc->scrdim.rowsize) * static_cast<UINT32>(height) * 4u;
    gc->cp = {0, 0};
    gc->mode = GR_MODE_REPLACE;
    gc->colour = 0xFFFF;
    gc->cliporig = {0, 0};
    gc->cliplim = {width - 1, height - 1};
    gc->status = GC_VIRTUAL;
    gc->transpflag = 0;
    gc->fntattrib = FONTATTRIB{0, nullptr, 0, 1, 1, 0, 0};
    gc->DrTool = STD_PEN;
    gc->PixelSize = 1;
    gc->PrintDir = 0;
    return GR_OK;
}

ERRORCODE gr_SetClipArea(GR_CONTEXT* gc, SINT x, SINT y, SINT w, SINT h) {
    const S64 H = gc->pixdim.ph;
    S64 x0 = x;
    S64 x1 = S64{x} + w - 1;
    if (x0 > x1) std::swap(x0, x1);
    S64 r0 = H - 1 - y;
    S64 r1 = r0 - h + 1;
    if (r0 > r1) std::swap(r0, r1);
    ERRORCODE res = GR_OK;
    if (x1 > gc->pixdim.pw - 1) x1 = gc->pixdim.pw - 1, res = GR_WARN_CLIPPED;
    if (r1 > H - 1) r1 = H - 1, res = GR_WARN_CLIPPED;
    if (x0 < 0) x0 = 0, res = GR_WARN_CLIPPED;
    if (r0 < 0) r0 = 0, res = GR_WARN_CLIPPED;
    gc->cliporig = {gf_Saturate(x0), gf_Saturate(r0)};
    gc->cliplim = {gf_Saturate(x1), gf_Saturate(r1)};
    return res;
}

ERRORCODE gr_SetAbsPenPos(GR_CONTEXT* gc, SINT x, SINT y) {
    gc->cp.px = x;
    gc->cp.py = gf_RowOf(gc, y);
    return gf_Inside(gc, gc->cp.px, gc->cp.py) ? GR_OK : GR_WARN_CLIPPED;
}

ERRORCODE gr_SetRelPenPos(GR_CONTEXT* gc, SINT dx, SINT dy) {
    gc->cp.px = gf_Saturate(S64{gc->cp.px} + dx);
    gc->cp.py = gf_Saturate(S64{gc->cp.py} - dy);
    return gf_Inside(gc, gc->cp.px, gc->cp.py) ? GR_OK : GR_WARN_CLIPPED;
}

ERRORCODE gr_GetLogicPosition(GR_CONTEXT* gc, PIXELPOS* out) {
    out->px = gc->cp.px;
    out->py = gf_RowOf(gc, gc->cp.py);
    return GR_OK;
}

ERRORCODE gr_SetColor(GR_CONTEXT* gc, SLONG colour) {
    if (colour >= 0)
        gc->colour = gl_pucPalette[colour];
    else
        gc->colour = static_cast<U32>(colour) & 0x7FFFFFFFu;
    return GR_OK;
}

GL_COLOUR gr_GetColor(GR_CONTEXT* gc) {
    return gc->colour;
}

ERRORCODE gr_SetGMode(GR_CONTEXT* gc, UCHAR mode) {
    gc->mode = mode;
    return (mode == GR_MODE_XOR && gc->DrTool == BRUSH) ? GR_WARN_XOR_BRUSH : GR_OK;
}

ERRORCODE gr_SetDrawingTool(GR_CONTEXT* gc, DRAWING_TOOL tool) {
    gc->DrTool = tool;
    return (tool == BRUSH && gc->mode == GR_MODE_XOR) ? GR_WARN_BRUSH_XOR : GR_OK;
}

ERRORCODE gr_SetPixelSize(GR_CONTEXT* gc, SINT size) {
    if (size <= 0) return GR_ERR_PIXEL_SIZE;
    gc->PixelSize = size;
    return GR_OK;
}

ERRORCODE gr_SetTranspAttr(GR_CONTEXT* gc, SINT flag, GL_COLOUR colour) {
    gc->transpflag = flag;
    gc->bmpattrib.transpcolour = colour;
    return GR_OK;
}

ERRORCODE gr_SetFontType(GR_CONTEXT* gc, FONTINDEX slot) {
    if (slot > GR_FONT_SLOTS - 1) return GR_ERR_FONT_SLOT;
    gc->fntattrib.Ftyp = slot;
    gc->fntattrib.Fptr = FontsRack[slot];
    return GR_OK;
}

ERRORCODE gr_SetFontZoom(GR_CONTEXT* gc, ZOOMFACTOR zx, ZOOMFACTOR zy) {
    gc->fntattrib.zx = zx;
    gc->fntattrib.zy = zy;
    return GR_OK;
}

ERRORCODE gr_SetFontDirection(GR_CONTEXT* gc, PRINTDIR dir) {
    gc->fntattrib.fntdir = dir;
    return GR_OK;
}

ERRORCODE gr_SetPrintingDirection(GR_CONTEXT* gc, SINT degrees) {
    if (static_cast<UINT>(degrees) >= 360u) return GR_ERR_DIRECTION;
    gc->PrintDir = degrees;
    return GR_OK;
}

ERRORCODE gr_SetBitmapZoom(GR_CONTEXT* gc, ZOOMFACTOR zx, ZOOMFACTOR zy) {
    gc->bmpattrib.zx = zx;
    gc->bmpattrib.zy = zy;
    return GR_OK;
}

ERRORCODE gr_SetBitmapDirection(GR_CONTEXT* gc, PRINTDIR dir) {
    gc->bmpattrib.bmpdir = dir;
    return GR_OK;
}

static void reset_cursor(PATTERNATTRIB* p) {
    p->curbyte = 0;
    p->curbit = 0;
    p->zxcounter = 0;
    p->zycounter = 0;
}

ERRORCODE gr_SetPatternType(GR_CONTEXT* gc, PTTRNTYPE slot) {
    PATTERNATTRIB* p = &gc->ptrnattrib;
    p->type = slot;
    p->index = 0;
    p->ptr = PatternInfo[slot].data;
    reset_cursor(p);
    p->zx = 1;
    p->zy = 1;
    return GR_OK;
}

ERRORCODE gr_SetPatternIndex(GR_CONTEXT* gc, PTTRNTABLENDX index) {
    PATTERNATTRIB* p = &gc->ptrnattrib;
    const PATTERN_INFO& info = PatternInfo[p->type];
    p->index = index;
    p->ptr = info.data ? info.data + static_cast<ptrdiff_t>(index) * info.size : nullptr;
    reset_cursor(p);
    p->zx = 1;
    p->zy = 1;
    return GR_OK;
}

ERRORCODE gr_SetPatternZoom(GR_CONTEXT* gc, ZOOMFACTOR zx, ZOOMFACTOR zy) {
    gc->ptrnattrib.zx = zx;
    gc->ptrnattrib.zy = zy;
    gc->ptrnattrib.zxcounter = 0;
    gc->ptrnattrib.zycounter = 0;
    return GR_OK;
}

ERRORCODE gr_SetPatternStatus(GR_CONTEXT* gc, BOOL on) {
    gc->ptrnattrib.status = on;
    reset_cursor(&gc->ptrnattrib);
    return GR_OK;
}

ERRORCODE gr_ResetPattern(GR_CONTEXT* gc) {
    reset_cursor(&gc->ptrnattrib);
    return GR_OK;
}

void gf_ResetPattern(GR_CONTEXT* gc) {
    reset_cursor(&gc->ptrnattrib);
}

ERRORCODE gr_SetVideoGraphMode(GR_CONTEXT* gc) {
    gc->status = GC_PHYSICAL;
    return GR_OK;
}

ERRORCODE gr_ResetVideoGraphMode(GR_CONTEXT* gc) {
    gc->status = GC_VIRTUAL;
    return GR_OK;
}

ERRORCODE gr_AddFont(FONT* font, FONTINDEX slot) {
    if (slot > GR_FONT_SLOTS - 1) return GR_ERR_FONT_SLOT;
    FontsRack[slot] = font;
    return GR_OK;
}

ERRORCODE gr_InitPattern(const UCHAR* data, PTTRNTYPE slot, SINT width, SINT height, SINT size) {
    PatternInfo[slot] = PATTERN_INFO{data, width, height, size};
    return GR_OK;
}

ERRORCODE gr_InitBitmap(GR_CONTEXT* gc, const UCHAR* data, BMAPTYPE slot, SINT width, SINT height,
                        SINT size) {
    BitmapInfo[slot] = BITMAP_INFO{data, width, height, size, height ? size / height : 0};
    gc->bmpattrib.type = slot;
    gc->bmpattrib.index = 0;
    gc->bmpattrib.bmpdir = 0;
    gc->bmpattrib.zx = 1;
    gc->bmpattrib.zy = 1;
    return GR_OK;
}

ERRORCODE gr_SetColorPalette(const U16* palette) {
    gl_pucPalette = palette;
    return GR_OK;
}

ERRORCODE gr_SetPaletteEntry(SINT, GL_COLOUR) {
    return GR_OK;
}

SINT gr_GetFontWidth(FONTINDEX slot) {
    return FontsRack[slot]->PixWidth;
}
SINT gr_GetFontHeight(FONTINDEX slot) {
    return FontsRack[slot]->PixHeight;
}
SINT gr_GetFontDescender(FONTINDEX slot) {
    return FontsRack[slot]->Descender;
}

// ---- pixels ---------------------------------------------------------------

U16 gf_GetPixel(const GR_CONTEXT* gc, SINT x, SINT row) {
    const U32 w = gc->vsptr[static_cast<ptrdiff_t>(row) * gc->scrdim.rowsize + (x >> 1)];
    return static_cast<U16>((x & 1) ? (w >> 16) : w);
}

SINT gf_CheckPattern(GR_CONTEXT* gc) {
    PATTERNATTRIB* p = &gc->ptrnattrib;
    if (!p->status) return 1;
    const UCHAR zx = p->zx ? p->zx : 1;
    p->zxcounter = static_cast<UCHAR>((p->zxcounter + 1) % zx);
    if (p->zxcounter == 0) {
        p->curbit = static_cast<UCHAR>((p->curbit + 1) & 7);
        if (p->curbit == 0) {
            ++p->curbyte;
            if (p->curbyte >= PatternInfo[p->type].size) p->curbyte = 0;
        }
    }
    if (!p->ptr) return 1;
    return (p->ptr[p->curbyte] >> p->curbit) & 1;
}
