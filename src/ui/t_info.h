// Readout boxes as other tasks draw them, and the info task's shared state.
// The drawing functions run in the caller's thread (the view task during a
// redraw) and count a negative x from the right edge and a negative y from
// the top edge.
#pragma once

#include "core/datatypes.h"
#include "graphics/g_types.h"

// Box background styles for width W and height H at the anchor.
typedef enum : U32 {
    IBS_NONE = 1,
    IBS_GRAY_ROUNDED_BORDER = 2,
    IBS_GRAY_ROUNDED_BORDER_SANS_BACKGROUND = 3,
    IBS_RED_ROUNDED_BORDER = 4,
    IBS_BLACK_ROUNDED_BAR = 5,
    IBS_ALWAYS_BLACK_ROUNDED_BAR = 6,
    IBS_DK_GRAY_ROUNDED_BAR = 7,
    IBS_LT_GRAY_ROUNDED_BAR = 8,
    IBS_WHITE_ROUNDED_BAR = 9,
    IBS_ALWAYS_WHITE_ROUNDED_BAR = 10,
    IBS_BLACK_BAR = 11,
    IBS_ALWAYS_BLACK_BAR = 12,
    IBS_RED_BAR = 13,
    IBS_DK_GRAY_BAR = 14,
    IBS_LT_GRAY_BAR = 15,
    IBS_WHITE_BAR = 16,
    IBS_ALWAYS_WHITE_BAR = 17,
    IBS_SEMITRANSPARENT_WHITE_BAR = 18,
    IBS_SEMITRANSPARENT_WHITE_ROUNDED_BAR = 19,
    IBS_SEMITRANSPARENT_GRAY_ROUNDED_BORDER = 20,
} INFO_BOX_STYLE;

typedef enum : U32 {
    INSTRUMENTATION_JUSTIFY_LEFT = 1,
    INSTRUMENTATION_JUSTIFY_CENTER = 2,
    INSTRUMENTATION_JUSTIFY_RIGHT = 3,
    INSTRUMENTATION_JUSTIFY_RIGHT_NO_TICK = 4,
    JUSTIFY_LEFT = 5,
    JUSTIFY_CENTER = 6,
    JUSTIFY_RIGHT = 7,
    JUSTIFY_LEFT_INDENTED = 8,
} INFO_JUSTIFICATION;

// Layout direction of a run of boxes.
typedef enum : U32 { VIBD_DOWN = 0, VIBD_RIGHT = 1 } VIB_DIRECTION;

void T_INFO_vDrawInfoBar(BITMAP* pBitmap, S32 nBoxWidth, S32 nHeight, S32 nXPosition,
                         S32 nYPosition, INFO_BOX_STYLE eBoxStyle);
// One readout box for item `fcid`; its width, 0 when the item does not exist.
S32 T_INFO_nDrawInfoBox(BITMAP* pBitmap, S32 nMinWidth, S32 nHeight, S32 nXPosition, S32 nYPosition,
                        FOURCHARID fcid, const FONT_DEF* pValueFont, const FONT_DEF* pUnitsFont,
                        INFO_BOX_STYLE eBoxStyle, INFO_JUSTIFICATION eJustification, U32 nLang);
// The byte of a packed alpha vector (lowest byte palette 1) that belongs to
// the current display palette.
U8 T_INFO_u8ConvertAlphaVector(U32 u32AlphaVector);

// Texts and formatted values of readouts. The time is local, "%02d:%02d:%02d"
// in 24-hour format (SITF 4), else "%d:%02d:%02d" and " AM"/" PM"; the
// date month/day/year, or day-first (SIDF 1) or year-first (SIDF 2);
// *pbBlink gets the blink phase of readouts.
void T_INFO_vDrawText(BITMAP* pBitmap, S32 nX, S32 nY, LANG_TEXT* pText, const FONT_DEF* pFont,
                      U32 nLang);
void T_INFO_vDrawTextRight(BITMAP* pBitmap, S32 nRight, S32 nY, LANG_TEXT* pText,
                           const FONT_DEF* pFont, U32 nLang);
void T_INFO_vFormatTime(U32 u32Time, BOOLEAN bIncludeSeconds, BOOLEAN bIncludeAMPM, char* pTime,
                        char* pDate, BOOLEAN* pbBlink);
// A distance in *pUnit, which it may replace by the unit it used.
void T_INFO_vFormatDistance(F32 fValue, UNIT_TYPE* pUnit, char* pText);
void T_INFO_vFormatDepth(F32 fValue, UNIT_TYPE eUnit, char* pText, BOOLEAN bNoTenths);
