// The 2D drawing library on 16-bit bitmaps. Drawing functions report
// nothing: pixels outside the bitmap's clip rectangle are dropped, and every
// function keeps its writes inside the bitmap's buffer whatever it is given.
// No locks: a bitmap is drawn by one thread at a time.
#pragma once

#include "graphics/g_types.h"

// --- Bitmaps (g_buffers) ---------------------------------------------------
// Fills a header for a u32Width x u32Height bitmap; allocates the header when
// pBitmap is NULL and the pixels when pu32Buffer is NULL (pBuffer is NULL if
// that allocation fails).
BITMAP* G_BUFFERS_pCreateBitmap(U32 u32Width, U32 u32Height, BITMAP* pBitmap,
                                const U32* pu32Buffer);
BITMAP* G_BUFFERS_pCreateFullScreenBitmap(void);
// An 800 x 480 header whose pBuffer the caller sets.
BITMAP* G_BUFFERS_pCreateFullScreenBitmapHeader(void);
// Frees an allocated buffer (not a caller's) and the header.
void G_BUFFERS_vFreeBitmap(BITMAP* pBitmap);
void G_BUFFERS_vFreeFullScreenBitmap(BITMAP* pBitmap);
void G_BUFFERS_vFreeFullScreenBitmapHeader(BITMAP* pBitmap);

// --- Pixels (g_pixel) --------------------------------------------------------
void G_PIXEL_vPut(const BITMAP* pDest, PIXEL nX, PIXEL nY, COLOR color);
// alpha weights the existing pixel: 0 stores the colour, 255 keeps the pixel.
void G_PIXEL_vPutAlpha(const BITMAP* pDest, PIXEL nX, PIXEL nY, COLOR color, U8 u8Alpha);
// Physical column nX, buffer row nY (top row 0); dropped outside the buffer.
void G_PIXEL_vPutDirect(const BITMAP* pDest, PIXEL nX, PIXEL nY, COLOR color);
// Physical read; 0 outside the buffer.
COLOR G_PIXEL_colorGetPhysicalPixel(const BITMAP* pSrc, PIXEL nX, PIXEL nY);

// --- Lines, boxes, circles, arcs -------------------------------------------
void G_LINE_vDraw(const BITMAP* pDest, COLOR color, const POINT* pStart, const POINT* pEnd);
void G_LINE_vDrawAlpha(const BITMAP* pDest, COLOR color, const POINT* pStart, const POINT* pEnd,
                       U8 u8Alpha);
// Horizontal or vertical only; writes the clamped end points back.
void G_LINE_vDrawPatterned(const BITMAP* pDest, COLOR color, POINT* pStart, POINT* pEnd,
                           PATTERN pattern);
void G_BOX_vDraw(const BITMAP* pDest, COLOR color, const POINT* pAnchor, U32 u32Width,
                 U32 u32Height);
void G_BOX_vDrawFilled(const BITMAP* pDest, COLOR color, const POINT* pAnchor, U32 u32Width,
                       U32 u32Height);
void G_BOX_vDrawAlpha(const BITMAP* pDest, COLOR color, const POINT* pAnchor, U32 u32Width,
                      U32 u32Height, U8 u8Alpha);
void G_BOX_vDrawFilledAlpha(const BITMAP* pDest, COLOR color, const POINT* pAnchor, U32 u32Width,
                            U32 u32Height, U8 u8Alpha);
void G_BOX_vDrawRounded(const BITMAP* pDest, COLOR color, const POINT* pAnchor, U32 u32Width,
                        U32 u32Height, U32 u32Radius);
void G_BOX_vDrawRoundedFilled(const BITMAP* pDest, COLOR color, const POINT* pAnchor, U32 u32Width,
                              U32 u32Height, U32 u32Radius);
void G_BOX_vDrawRoundedAlpha(const BITMAP* pDest, COLOR color, const POINT* pAnchor, U32 u32Width,
                             U32 u32Height, U32 u32Radius, U8 u8Alpha);
void G_BOX_vDrawRoundedFilledAlpha(const BITMAP* pDest, COLOR color, const POINT* pAnchor,
                                   U32 u32Width, U32 u32Height, U32 u32Radius, U8 u8Alpha);
void G_CIRCLE_vDraw(const BITMAP* pDest, COLOR color, const POINT* pCenter, U32 u32Diameter);
void G_CIRCLE_vDrawWithNoBound(const BITMAP* pDest, COLOR color, const POINT* pCenter,
                               U32 u32Diameter);
void G_CIRCLE_vDrawFilled(const BITMAP* pDest, COLOR color, const POINT* pCenter, U32 u32Diameter);
// Counter-clockwise from fStartAngle to fEndAngle, degrees from the +x axis.
void G_ARC_vDraw(const BITMAP* pDest, COLOR color, const POINT* pCenter, U32 u32Radius,
                 float fStartAngle, float fEndAngle);

// --- Bitmap copies (g_bmp) ---------------------------------------------------
void G_BMP_vSet(const BITMAP* pDest, const COLOR color);
void G_BMP_vCopyRegion(BITMAP* pbitmapSource, BITMAP* pbitmapDestination, PIXEL pixSource,
                       PIXEL pixDestination, U32 u32Length);
void G_BMP_vPlaceLogicalOnLogical(const BITMAP* pDestBitmap, const POINT* pLogicalDest,
                                  const BITMAP* pSrcBitmap, const POINT* pLogicalSrc, U32 u32Width,
                                  U32 u32Height);
// 0xFFFE as colorTransparency: no colour is transparent.
constexpr COLOR G_BMP_NO_TRANSPARENCY = 0xFFFE;
void G_BMP_vCopyPhysicalToLogical(const BITMAP* pDestBitmap, const POINT* pLogicalDest,
                                  const BITMAP* pSrcBitmap, const POINT* pSrc, U32 u32Width,
                                  U32 u32Height, const COLOR colorTransparency);

// --- Icons (g_icon) ----------------------------------------------------------
U32 G_ICON_u32GetWidth(const ICON* pIcon);
U32 G_ICON_u32GetHeight(const ICON* pIcon);
void G_ICON_vSetIconPalette(const COLOR* pcolorTable);
void G_ICON_vPut(BITMAP* pDest, const ICON* pIcon, const POINT* pptLowerLeft);
void G_ICON_vPutRotated(BITMAP* pDest, const ICON* pIcon, const POINT* pptAnchor,
                        G_ICON_ROTATION eRotation);
void G_ICON_vPutRotatedAngle(BITMAP* pDest, const ICON* pIcon, const POINT* pptAnchor,
                             const POINT* pptRotateCenter, double dRotateAngle);
void G_ICON_vDecompressAndPutIndirect(BITMAP* pDest, const ICON* pIcon, const POINT* pptAnchor,
                                      G_ICON_PUT_PIXEL_FUNCTION* pPutPixel, void* vpOther);
G_ICON_PUT_PIXEL_FUNCTION G_ICON_vRot0PutPixel;
G_ICON_PUT_PIXEL_FUNCTION G_ICON_vRot90PutPixel;
G_ICON_PUT_PIXEL_FUNCTION G_ICON_vRot180PutPixel;
G_ICON_PUT_PIXEL_FUNCTION G_ICON_vRot270PutPixel;

// --- Images (g_image) --------------------------------------------------------
void G_IMAGE_vPut(BITMAP* pDest, const IMAGE* pImage, const POINT* pptLowerLeft);
void G_IMAGE_PART_vPutNew(BITMAP* pDest, const IMAGE* pImage, const POINT* pptLowerLeft,
                          float fwidthPercent, float fHightPercent);
void G_IMAGE_PART_vPut(BITMAP* pDest, const IMAGE* pImage, const POINT* pptLowerLeft,
                       float fwidthPercent, float fHightPercent);
void G_IMAGE32_vPut(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptLowerLeft);
void G_IMAGE32_vPutOld(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptLowerLeft);
void G_IMAGE32_PART_vPutNew(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptLowerLeft,
                            float fwidthPercent, float fHightPercent);
void G_IMAGE32_PART_vPut(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptLowerLeft,
                         const POINT* pptCenter, U32 u32RotatedAngle);
void G_IMAGE32_vPutRotated(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptAnchor,
                           const POINT* pptRotateCenter, double dRotateAngle);
void G_IMAGE32_vPutRotatedOld(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptAnchor,
                              const POINT* pptRotateCenter, double dRotateAngle);
void G_IMAGE32_vPutCondition(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptLowerLeft,
                             U32 u32Radius, float fStartAngle, float fEndAngle, const POINT* archor,
                             S32 direction);

// --- Bitmap fonts and strings (g_fonts, g_string) --------------------------
// The fixed numeral fonts, whatever the language.
extern const FONT_DEF* const f15x21_font_def_ptr;
extern const FONT_DEF* const f18x32_font_def_ptr;
extern const FONT_DEF* const f21x38_font_def_ptr;
extern const FONT_DEF* const f34x62_font_def_ptr;

U32 G_FONTS_u32GetHeight(const FONT_DEF* pFont);
U32 G_FONTS_u32GetAscenderHeight(const FONT_DEF* pFont);
U32 G_FONTS_u32GetDescenderHeight(const FONT_DEF* pFont);
U32 G_FONTS_u32GetMaxWidth(const FONT_DEF* pFont);
U32 G_FONTS_u32GetInterCharSpacing(const FONT_DEF* pFont);
U32 G_FONTS_u32GetCoreHeight(const FONT_DEF* pFont);
U32 G_FONTS_u32GetWidth(const FONT_DEF* pFont, BYTE ucCharacter);
// A NULL font or anchor is fatal (unit reset).
void G_FONTS_vPut(BITMAP* pDest, COLOR colorFont, const POINT* pAnchor, const FONT_DEF* pFont,
                  BYTE ucCharacter);
U32 G_STRING_u32GetHeight(const FONT_DEF* pFont);
U32 G_STRING_u32GetWidth(const FONT_DEF* pFont, const BYTE* pString);
// Moves pAnchor->x to the right end of the string.
void G_STRING_vPut(BITMAP* pDest, COLOR colorFont, POINT* pAnchor, const FONT_DEF* pFont,
                   const BYTE* pString);

// --- TrueType text (g_truetype) ----------------------------------------------
BOOLEAN G_TRUETYPE_bInit(void);
void G_TRUETYPE_vSelectFontSet(int nSelectSet);
void G_TRUETYPE_vRemoveList(void);
U32 G_TRUETYPE_u32GetWidth(const char* pText, U32 u32Height, U32 u32FontStyle);
void G_TRUETYPE_vPut(BITMAP* pBmp, const char* pText, const POINT* pAnchor, COLOR colorText,
                     U32 u32Height, U32 u32FontStyle);
U32 G_TRUETYPE_u32GetWidthNumWidthFixed(const char* pText, U32 u32Height, U32 u32FontStyle);
void G_TRUETYPE_vPutNumWidthFixed(BITMAP* pBmp, const char* pText, const POINT* pAnchor,
                                  COLOR colorText, U32 u32Height, U32 u32FontStyle);
void G_TRUETYPE_vPutRotated(BITMAP* pBmp, const char* pText, const POINT* pptAnchor,
                            const POINT* pptRotateCenter, double dRotateAngle, COLOR colorText,
                            U32 u32Height, U32 u32FontStyle);
void G_TRUETYPE_vPutOutlined(BITMAP* pBmp, const char* pText, const POINT* pAnchor, COLOR colorText,
                             U32 u32HeightFont, U32 u32FontStyle, COLOR colorOutline);
// The built-in face as a font record (pu8TTFdata, u32MaxWidth = byte size).
extern const FONT_DEF g_TrueTypeFace_font_def;
