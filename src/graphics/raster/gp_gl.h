// The raster library: graphic contexts on 16-bit RGB565 buffers addressed as
// 32-bit words of two pixels (even x in the low half), with lines, spans,
// filled rectangles, arcs, polygon fill through a 1-bit mask, bitmap fonts,
// 4-bit bitmaps and rotation contexts. The chart code draws through it.
//
// Coordinates: `gr_` operations take logical coordinates (y upwards from the
// bottom row); `gf_` operations and the pen and clip fields of a context use
// device coordinates (row 0 is the top row of the buffer).
//
// Results are ERRORCODEs: GR_OK (0x80000000) is success, values from
// 0x10000000 up are warnings (the work was done), lower values are errors.
#pragma once

#include "core/runtime/types.h"

// ---- scalar types ---------------------------------------------------------

typedef U32* VSCREENPTR;
typedef UINT32 GL_COLOUR;
typedef SINT FONTINDEX;
typedef UCHAR PRINTDIR;
typedef UCHAR ZOOMFACTOR;
typedef UCHAR BMAPTYPE;
typedef UCHAR BMAPTABLENDX;
typedef UCHAR PTTRNTYPE;
typedef UCHAR PTTRNTABLENDX;

typedef struct {
    SINT px;
    SINT py;
} PIXELPOS;

typedef struct {
    SINT pw;
    SINT ph;
} PIXELDIM;

typedef struct {
    SINT rowsize;
    SINT nrows;
} SCREENDIM;

typedef enum { GC_VIRTUAL = 0, GC_PHYSICAL = 1 } GCSTATUS;
typedef enum { STD_PEN = 0, BRUSH = 1 } DRAWING_TOOL;

// Write modes.
constexpr UCHAR GR_MODE_REPLACE = 0;
constexpr UCHAR GR_MODE_AND = 8;
constexpr UCHAR GR_MODE_OR = 16;
constexpr UCHAR GR_MODE_XOR = 24;

// ---- result codes ---------------------------------------------------------

constexpr ERRORCODE GR_OK = 0x80000000u;
constexpr ERRORCODE GR_WARN_CLIPPED = 0x10000401u;      // partly or wholly outside the clip area
constexpr ERRORCODE GR_WARN_XOR_BRUSH = 0x10000404u;    // XOR chosen with the brush
constexpr ERRORCODE GR_WARN_BRUSH_XOR = 0x10000405u;    // brush chosen in XOR mode
constexpr ERRORCODE GR_WARN_NOTHING_FILL = 0x10000407u; // no edges or empty fill area
constexpr ERRORCODE GR_ERR_ABANDONED = 0x400u;          // check-point asked to stop
constexpr ERRORCODE GR_ERR_FONT_SLOT = 0x404u;
constexpr ERRORCODE GR_ERR_PIXEL_SIZE = 0x419u;
constexpr ERRORCODE GR_ERR_DIRECTION = 0x41Du;
constexpr ERRORCODE GR_ERR_TOO_MANY_EDGES = 0x41Eu;

constexpr ERRORCODE GR_WARNING_BASE = 0x10000000u;
// TRUE for an error (not success, not a warning).
constexpr bool gr_Failed(ERRORCODE e) {
    return e < GR_WARNING_BASE;
}

// ---- fonts ----------------------------------------------------------------

// Glyph table: 256 little-endian 32-bit offsets (code - FirstChar, mod 256),
// 4 bytes 0xFF, then glyphs of BlockSize bytes: one width byte and PixHeight
// rows of RowSize bytes, bottom row first, bit 0 of byte 0 the leftmost pixel.
typedef struct {
    UCHAR FontDescr[20];
    const UCHAR* TablePtr;
    SINT PixWidth;
    SINT PixHeight;
    SINT BlockSize;
    SINT RowSize;
    UCHAR FirstChar;
    UCHAR LastChar;
    SINT Descender;
} FONT;

typedef struct {
    FONTINDEX Ftyp;
    FONT* Fptr;
    PRINTDIR fntdir;
    ZOOMFACTOR zx;
    ZOOMFACTOR zy;
    UCHAR dimension;
    SINT dotflag;
} FONTATTRIB;

typedef struct {
    BMAPTYPE type;
    BMAPTABLENDX index;
    const UCHAR* ptr;
    PRINTDIR bmpdir;
    ZOOMFACTOR zx;
    ZOOMFACTOR zy;
    GL_COLOUR transpcolour;
} BITMAPATTRIB;

typedef struct {
    BOOL status;
    PTTRNTYPE type;
    PTTRNTABLENDX index;
    const UCHAR* ptr;
    UCHAR curbyte;
    UCHAR curbit;
    ZOOMFACTOR zx;
    ZOOMFACTOR zy;
    UCHAR zycounter;
    UCHAR zxcounter;
} PATTERNATTRIB;

typedef struct {
    VSCREENPTR vsptr;
    SINT npix;
    UINT32 nbytes;
    PIXELPOS cp;
    UCHAR mode;
    GL_COLOUR colour;
    PIXELDIM pixdim;
    SCREENDIM scrdim;
    PIXELPOS cliporig;
    PIXELPOS cliplim;
    FONTATTRIB fntattrib;
    BITMAPATTRIB bmpattrib;
    PATTERNATTRIB ptrnattrib;
    GCSTATUS status;
    SINT transpflag;
    SINT PixelSize;
    DRAWING_TOOL DrTool;
    SINT PrintDir;
} GR_CONTEXT;
typedef GR_CONTEXT* GRCONTEXTPTR;

// ---- registries -----------------------------------------------------------

constexpr SINT GR_FONT_SLOTS = 70;
constexpr SINT GR_PATTERN_SLOTS = 50;
constexpr SINT GR_BITMAP_SLOTS = 100;

typedef struct {
    const UCHAR* data;
    SINT width;
    SINT height;
    SINT size;
} PATTERN_INFO;

typedef struct {
    const UCHAR* data;
    SINT width;
    SINT height;
    SINT size;
    SINT rowsize;
} BITMAP_INFO;

extern FONT* FontsRack[GR_FONT_SLOTS];
extern PATTERN_INFO PatternInfo[GR_PATTERN_SLOTS];
extern BITMAP_INFO BitmapInfo[GR_BITMAP_SLOTS];
extern const U16* gl_pucPalette;

// ---- context and attributes ----------------------------------------------

ERRORCODE gr_InitGC(GR_CONTEXT* gc, SINT width, SINT height, VSCREENPTR buffer);
ERRORCODE gr_SetClipArea(GR_CONTEXT* gc, SINT x, SINT y, SINT w, SINT h);
ERRORCODE gr_SetAbsPenPos(GR_CONTEXT* gc, SINT x, SINT y);
ERRORCODE gr_SetRelPenPos(GR_CONTEXT* gc, SINT dx, SINT dy);
ERRORCODE gr_GetLogicPosition(GR_CONTEXT* gc, PIXELPOS* out);
ERRORCODE gr_SetColor(GR_CONTEXT* gc, SLONG colour);
GL_COLOUR gr_GetColor(GR_CONTEXT* gc);
ERRORCODE gr_SetGMode(GR_CONTEXT* gc, UCHAR mode);
ERRORCODE gr_SetDrawingTool(GR_CONTEXT* gc, DRAWING_TOOL tool);
ERRORCODE gr_SetPixelSize(GR_CONTEXT* gc, SINT size);
ERRORCODE gr_SetTranspAttr(GR_CONTEXT* gc, SINT flag, GL_COLOUR colour);
ERRORCODE gr_SetFontType(GR_CONTEXT* gc, FONTINDEX slot);
ERRORCODE gr_SetFontZoom(GR_CONTEXT* gc, ZOOMFACTOR zx, ZOOMFACTOR zy);
ERRORCODE gr_SetFontDirection(GR_CONTEXT* gc, PRINTDIR dir);
ERRORCODE gr_SetPrintingDirection(GR_CONTEXT* gc, SINT degrees);
ERRORCODE gr_SetBitmapZoom(GR_CONTEXT* gc, ZOOMFACTOR zx, ZOOMFACTOR zy);
ERRORCODE gr_SetBitmapDirection(GR_CONTEXT* gc, PRINTDIR dir);
ERRORCODE gr_SetPatternType(GR_CONTEXT* gc, PTTRNTYPE slot);
ERRORCODE gr_SetPatternIndex(GR_CONTEXT* gc, PTTRNTABLENDX index);
ERRORCODE gr_SetPatternZoom(GR_CONTEXT* gc, ZOOMFACTOR zx, ZOOMFACTOR zy);
ERRORCODE gr_SetPatternStatus(GR_CONTEXT* gc, BOOL on);
ERRORCODE gr_ResetPattern(GR_CONTEXT* gc);
ERRORCODE gr_SetVideoGraphMode(GR_CONTEXT* gc);
ERRORCODE gr_ResetVideoGraphMode(GR_CONTEXT* gc);
ERRORCODE gr_AddFont(FONT* font, FONTINDEX slot);
ERRORCODE gr_InitPattern(const UCHAR* data, PTTRNTYPE slot, SINT width, SINT height, SINT size);
ERRORCODE gr_InitBitmap(GR_CONTEXT* gc, const UCHAR* data, BMAPTYPE slot, SINT width, SINT height,
                        SINT size);
ERRORCODE gr_SetColorPalette(const U16* palette);
ERRORCODE gr_SetPaletteEntry(SINT index, GL_COLOUR colour);
SINT gr_GetFontWidth(FONTINDEX slot);
SINT gr_GetFontHeight(FONTINDEX slot);
SINT gr_GetFontDescender(FONTINDEX slot);

// ---- lines ----------------------------------------------------------------

ERRORCODE gr_SetPixel(GR_CONTEXT* gc, SINT x, SINT y);
ERRORCODE gr_DrawAbsLine(GR_CONTEXT* gc, SINT x, SINT y);
// gr_DrawAbsLine for the next line of a polyline: the line drawn last, with
// the same pen and nothing drawn between, ran from (fromX, fromY) to the
// pen. The same pixels, a brush's joints written once.
ERRORCODE gr_DrawJoinedAbsLine(GR_CONTEXT* gc, SINT fromX, SINT fromY, SINT x, SINT y);
ERRORCODE gr_DrawRelLine(GR_CONTEXT* gc, SINT dx, SINT dy);
// The segments between consecutive points of xy (x, y pairs), each drawn as
// gr_SetAbsPenPos at its start and gr_DrawAbsLine to its end would draw it;
// stops at the first failure and returns it, else GR_OK (a clipped segment
// is no failure). The pen is left at the last point drawn to.
ERRORCODE gr_DrawPolyline(GR_CONTEXT* gc, const SINT* xy, SINT points);
ERRORCODE gr_ClipAndDrawAbsLine(GR_CONTEXT* gc, SINT x, SINT y, SINT clip);
ERRORCODE gr_SmartDrawLine(GR_CONTEXT* gc, SINT clip, SINT x0, SINT y0, SINT x1, SINT y1);

// ---- rectangles, arcs, polygon fill ---------------------------------------

ERRORCODE gr_DrawRectangle(GR_CONTEXT* gc, SINT x, SINT y, SINT width, SINT height);
ERRORCODE gr_DrawArc(GR_CONTEXT* gc, SINT dx, SINT dy, DOUBLE start, DOUBLE end, SINT radius);

typedef struct {
    SINT xmin;
    SINT ymin;
    SINT xmax;
    SINT ymax;
} GL_BOUNDINGBOX;

typedef struct {
    VSCREENPTR vsptr;
    SINT npix;
    UINT32 nbytes;
    PIXELDIM pixdim;
    GL_BOUNDINGBOX scrbox;
    SCREENDIM scrdim;
    GL_BOUNDINGBOX clipbox;
} GL_POLYFILLCTX;

constexpr SINT GL_MAX_EDGES = 65536;

// x values are kept in 64 bits so that far-away vertices cannot overflow the
// 10-bit fixed point.
typedef struct {
    SINT ymin[GL_MAX_EDGES];
    SINT ymax[GL_MAX_EDGES];
    S64 xval[GL_MAX_EDGES];
    S64 invslope[GL_MAX_EDGES];
} GL_EDGESTABLE;

typedef enum {
    GL_POLYFILL_SKIP = 0,
    GL_POLYFILL_NOCLIP = 1,
    GL_POLYFILL_CLIPPED = 2,
    GL_POLYFILL_USECLIP = 3
} GL_POLYFILL_STATUS;

typedef struct {
    GL_POLYFILLCTX polyctx;
    GL_EDGESTABLE edgestable;
    SINT gtblnoedges;
    SINT gtblfirstentry;
    SINT atblnoedges;
    GL_POLYFILL_STATUS status;
    VSCREENPTR inversefillmask;
} GL_POLYFILL;

// Returns non-zero to abandon a long operation.
typedef SINT (*GL_CHECKPOINT_FN)(void);

ERRORCODE gr_PolyFillInit(GL_POLYFILL* pf, SINT width, SINT height, VSCREENPTR mask);
ERRORCODE gr_PolyFillStart(GL_POLYFILL* pf, const GL_BOUNDINGBOX* box, SINT clear);
ERRORCODE gr_PolyFillAddVertices(GL_POLYFILL* pf, const SINT* vertices, SINT count);
ERRORCODE gr_PolyFillProcess(GL_POLYFILL* pf, GL_CHECKPOINT_FN check);
ERRORCODE gr_PolyFillDraw(GL_POLYFILL* pf, GR_CONTEXT* gc, SLONG colour, GL_CHECKPOINT_FN check);
ERRORCODE gr_PolyFillClearInverseMask(GL_POLYFILL* pf);
ERRORCODE gr_PolyFillAddToInverseMask(GL_POLYFILL* pf);
ERRORCODE gr_PolyFillDrawInverseMask(GL_POLYFILL* pf, GR_CONTEXT* gc, SLONG colour,
                                     GL_CHECKPOINT_FN check);

// ---- text and bitmaps -----------------------------------------------------

ERRORCODE gr_PrintString(GR_CONTEXT* gc, const char* s);
SINT gr_GetPStrLen(GR_CONTEXT* gc, const char* s, char kind);
ERRORCODE gr_StringPixelDim(GR_CONTEXT* gc, const char* s, PIXELDIM* out);
ERRORCODE gr_PrintBitmapWithType(GR_CONTEXT* gc, BMAPTYPE slot, SINT entry);

SINT fnt_INIT_Zidideziv06x09(FONT* font);
SINT fnt_INIT_Zidideziv06x11(FONT* font);
SINT fnt_INIT_Zidideziv09x15(FONT* font);

// ---- rotation -------------------------------------------------------------

typedef struct {
    DOUBLE AngleRad;
    DOUBLE AngleNorm;
    SINT Quadrant;
    SINT CenterX;
    SINT CenterY;
    SINT CurrX;
    SINT CurrY;
    SINT PrevRotX;
    SINT PrevRotY;
    SINT x;
    SINT y;
    SINT xrot;
    SINT yrot;
    GRCONTEXTPTR pSrcGC;
    PIXELPOS RotAreaSrcOrg;
    PIXELPOS RotAreaDestOrg;
    PIXELDIM RotAreaDim;
    SLONG IntSinAngle;
    SLONG IntCosAngle;
    SLONG IntShearX;
    SLONG IntShearY;
} GP_ROTCONTEXT;

ERRORCODE gr_SetRotationAngle(GP_ROTCONTEXT* rc, DOUBLE degrees);
ERRORCODE gr_StepRotationAngle(GP_ROTCONTEXT* rc, DOUBLE degrees);
ERRORCODE gr_ResetRotationContext(GP_ROTCONTEXT* rc);
ERRORCODE gr_SetCenterOfRotation(GP_ROTCONTEXT* rc, SINT x, SINT y);
ERRORCODE gr_SetRotationAreaSource(GP_ROTCONTEXT* rc, GRCONTEXTPTR gc);
ERRORCODE gr_SetRotationAreaDim(GP_ROTCONTEXT* rc, SINT width, SINT height);
ERRORCODE gr_SetRotationAreaSrcOrg(GP_ROTCONTEXT* rc, SINT x, SINT y);
ERRORCODE gr_SetRotationAreaDestOrg(GP_ROTCONTEXT* rc, SINT x, SINT y);
ERRORCODE gr_RotatePoint(GP_ROTCONTEXT* rc, SINT x, SINT y, SINT* xo, SINT* yo);
ERRORCODE gr_PutStraightPoint(GP_ROTCONTEXT* rc, SINT x, SINT y, SINT* xo, SINT* yo);
