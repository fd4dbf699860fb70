// Types of the 2D drawing library: pixels, points, bitmaps, icons, images
// and fonts. Coordinates are logical unless a function says otherwise: x to
// the right, y upwards from the bottom row of the bitmap.
#pragma once

#include "core/runtime/types.h"

typedef U8 BYTE;

// One RGB565 pixel: red in bits 15..11, green 10..5, blue 4..0.
typedef U16 COLOR;
typedef S32 PIXEL;

typedef struct tag_POINT {
    PIXEL x;
    PIXEL y;
} POINT;

// A 16-bit pixel buffer. Logical pixel (x, y) lives at buffer index
// (pixels_high_full_screen - 1 - y) * __u32PixelWidthOfBuffer + x, so the top
// row comes first in memory. Both clip rectangles are inclusive.
typedef struct tag_BITMAP {
    U32* pBuffer;
    S32 pixels_wide;
    S32 pixels_high;
    PIXEL s32ClipLeft;
    PIXEL s32ClipTop;
    PIXEL s32ClipRight;
    PIXEL s32ClipBottom;
    S32 pixels_wide_full_screen;
    S32 pixels_high_full_screen;
    PIXEL s32ClipLeft_full_screen;
    PIXEL s32ClipTop_full_screen;
    PIXEL s32ClipRight_full_screen;
    PIXEL s32ClipBottom_full_screen;
    U32 __u32PixelWidthOfBuffer;  // row stride in pixels (even)
    U32 __u32PixelHeightOfBuffer; // buffer rows (even)
} BITMAP;

constexpr S32 G_SCREEN_WIDTH = 800;
constexpr S32 G_SCREEN_HEIGHT = 480;

// Bit mask of a patterned line, most significant bit first.
typedef U16 PATTERN;

// What an arc (or a gauge sector) does in one octant (quadrant).
typedef enum {
    NO_PART = 0,
    STARTS_HERE = 1,
    ENTIRELY_FILLED = 2,
    ENDS_HERE = 3,
    ALL_HERE = 4,
    STARTS_ENDS_HERE = 5
} ARC_CONDITIONS;

typedef enum {
    ICON_PADDED_BITMAPS = 0,
    ICON_UNPADDED_BUFFERS = 1,
    ICON_TRANSPARENT_COLOR = 2,
    ICON_RLE_BUFFERS = 3,
    ICON_RLE_TRANSPARENT_COLOR = 4,
    ICON_PNG_IMAGE32 = 5
} ICON_COMPRESSION;

// pBitmap and pMask hold what the compression kind says (4-bit nibbles, a
// run-length stream, a transparent colour index byte, or image data).
typedef struct tag_ICON {
    const void* pBitmap;
    const void* pMask;
    S32 nWidth;
    S32 nHeight;
    ICON_COMPRESSION eCompression;
} ICON;

// Same field order as ICON, so a kind 5 icon is drawn as an image.
typedef struct tag_IMAGE {
    const void* data;
    const void* mask;
    S32 s32Width;
    S32 s32Height;
    U32 eCompression;
} IMAGE;

typedef struct tag_IMAGE32 {
    const void* data;
    const void* mask;
    S32 s32Width;
    S32 s32Height;
    U32 eCompression;
} IMAGE32;

typedef enum {
    G_ICON_ROTATE_0 = 0,
    G_ICON_ROTATE_90 = 1,
    G_ICON_ROTATE_180 = 2,
    G_ICON_ROTATE_270 = 3
} G_ICON_ROTATION;

// Places icon pixel (nX, nY), counted from the icon's lower-left pixel,
// relative to the anchor.
typedef void G_ICON_PUT_PIXEL_FUNCTION(BITMAP* pDest, const POINT* pptAnchor, S32 nX, S32 nY,
                                       COLOR color, void* vpOther);

// One glyph of a bitmap font: rows of (u32Width + 7) / 8 bytes, top row
// first, most significant bit leftmost.
typedef struct tag_CHAR_DESC {
    const BYTE* pBuffer;
    U32 u32Width;
} CHAR_DESC;

typedef struct tag_FONT_DEF {
    union {
        const CHAR_DESC* const* ppCharDesc; // 256 entries, NULL = no glyph
        const U8* pu8TTFdata;               // file image of an outline face
    };
    U32 u32Height;
    U32 u32Ascender;
    U32 u32Descender;
    U32 u32MaxWidth; // for an outline face: byte size of the file image
    U32 u32InterCharSpacing;
} FONT_DEF;
