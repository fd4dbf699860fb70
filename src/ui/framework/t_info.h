// Readout boxes as other tasks draw them, and the info task's shared state.
// The drawing functions run in the caller's thread (the view task during a
// redraw) and count a negative x from the right edge and a negative y from
// the top edge.
#pragma once

#include "core/runtime/datatypes.h"
#include "graphics/g_types.h"
#include "ui/client/u_view.h"

#include <ctime>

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

// A box that draws itself, published as a pointer item: its lower left
// corner, the direction of the run and the language.
typedef void BOX_DRAW_FUNCTION(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION eDirection, U32 nLang);
// Adds a box to those a readout slot may draw (the framework knows its own;
// the owners above it add theirs before they publish the item). A slot whose
// pointer item names any other function draws nothing. Any task.
void T_INFO_vAddBoxDrawFunction(BOX_DRAW_FUNCTION* pfnDraw);

// How a readout's tenths are drawn; DONT_FORCE takes the setting SFMT.
typedef enum : U32 {
    DONT_FORCE = 0,
    SMALL_TENTHS = 1,
    LARGE_TENTHS = 2,
    NO_TENTHS = 3,
} DIGITS_FORMAT;

// A value text the generic formats produce holds at most this many
// characters; callers hand in buffers of T_INFO_VALUE_TEXT_SIZE bytes.
constexpr int T_INFO_VALUE_TEXT_MAX = 16;
constexpr int T_INFO_VALUE_TEXT_SIZE = 20;

// ---- Formatting (caller's thread; no state but the blink phase)

// Depth text in `units` ("%.1f" below 99.95 in metres, feet or fathoms).
// sValue: T_INFO_VALUE_TEXT_SIZE bytes.
void T_INFO_vFormatDepth(double dDistance, UNIT_TYPE units, char* sValue, BOOLEAN bNoTenths);
// Distance text without sign; small distances switch *punits to feet or metres.
void T_INFO_vFormatDistance(double dDistance, UNIT_TYPE* punits, char* sValue);
// Time and date texts of a UTC time shifted by SLTZ/SDST; each output may
// be NULL; sTime and sDate need 16 bytes.
void T_INFO_vFormatTimeAscii(time_t nTime, BOOLEAN bIncludeSeconds, BOOLEAN bIncludeAMPM,
                             char* sTime, char* sDate, BOOLEAN* pbBlinkStateOn,
                             BOOLEAN bForceUnicode);
void T_INFO_vFormatTime(time_t nTime, BOOLEAN bIncludeSeconds, BOOLEAN bIncludeAMPM, char* sTime,
                        char* sDate, BOOLEAN* pbBlinkStateOn);
// Value text, unit text and validity of item `fcid`; the width of both in
// pixels, 0 when the item does not exist (then nothing is written).
S32 T_INFO_nInfoStrings(char* sValue, const char** psUnits, BOOLEAN* pbDataValid, S32 nMinWidth,
                        FOURCHARID fcid, const FONT_DEF* pValueFont, const FONT_DEF* pUnitsFont,
                        const FONT_DEF* pTenthsFont, DIGITS_FORMAT eDigitsFormat, U32 nLang,
                        S32 nValueStringSize, S32* pnValueWidth, S32* pnUnitsWidth);
// Copies of both texts (psUnits: 21 bytes); "  " as unit when the item is missing.
void T_INFO_vGetData(FOURCHARID fcid, BOOLEAN* pbDataValid, char* psValue, char* psUnits,
                     const FONT_DEF* pValueFont, const FONT_DEF* pUnitFont, U32 nLang);
// Splits a number text at its first '.'; FALSE without one.
BOOLEAN T_INFO_pSplitTenths(char* pSource, char* pInteger, char** ppTenths, BOOLEAN bKeepDecimal);

// ---- Boxes (view task during a redraw)

void T_INFO_vDrawInfoBar(BITMAP* pBitmap, S32 nBoxWidth, S32 nHeight, S32 nXPosition,
                         S32 nYPosition, INFO_BOX_STYLE eBoxStyle);
// One readout box for item `fcid`; its width, 0 when the item does not exist.
S32 T_INFO_nDrawDigitsInfoBox(BITMAP* pBitmap, S32 nMinWidth, S32 nHeight, S32 nXPosition,
                              S32 nYPosition, FOURCHARID fcid, const FONT_DEF* pValueFont,
                              const FONT_DEF* pUnitsFont, const FONT_DEF* pTenthsFont,
                              DIGITS_FORMAT eForceFormat, INFO_BOX_STYLE eBoxStyle,
                              INFO_JUSTIFICATION eJustification, U32 nLang);
S32 T_INFO_nDrawInfoBox(BITMAP* pBitmap, S32 nMinWidth, S32 nHeight, S32 nXPosition, S32 nYPosition,
                        FOURCHARID fcid, const FONT_DEF* pValueFont, const FONT_DEF* pUnitsFont,
                        INFO_BOX_STYLE eBoxStyle, INFO_JUSTIFICATION eJustification, U32 nLang);
// Width a readout box for the item needs (0 when it does not exist).
S32 T_INFO_nMeasureDigitsInfoBox(S32 nMinWidth, FOURCHARID fcid, const FONT_DEF* pValueFont,
                                 const FONT_DEF* pUnitsFont, const FONT_DEF* pTenthsFont,
                                 DIGITS_FORMAT eForceFormat, INFO_BOX_STYLE eBoxStyle, U32 nLang);
S32 T_INFO_nMeasureInfoBox(S32 nMinWidth, FOURCHARID fcid, const FONT_DEF* pValueFont,
                           const FONT_DEF* pUnitsFont, INFO_BOX_STYLE eBoxStyle, U32 nLang);
void T_INFO_vDrawInfoBoxTitle(BITMAP* pBitmap, POINT* ppt, FOURCHARID fcid,
                              const FONT_DEF* pUnitsFont, U32 nLang);

// ---- Readout layers (registered by the views for their readout layers,
// the packed alpha vector as user word)

void T_INFO_vDrawInfoLayer_Instrumentation_SonarView(BITMAP* pBitmap,
                                                     WINDOW_SPECIFICATION_POINTER pWindow);
void T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView(BITMAP* pBitmap,
                                                          WINDOW_SPECIFICATION_POINTER pWindow);
void T_INFO_vDrawInfoLayer_Instrumentation_Bare(BITMAP* pBitmap,
                                                WINDOW_SPECIFICATION_POINTER pWindow);
void T_INFO_vDrawInfoLayer_Instrumentation_Common(BITMAP* pBitmap,
                                                  WINDOW_SPECIFICATION_POINTER pWindow,
                                                  const FOURCHARID* fcidSelection,
                                                  S32 number_of_infoboxes);
// The cursor readout bar along the top edge while the cursor is active; only
// pt.x is used (the bar's rule stands at pt.x + 156).
void T_INFO_vDrawInfoLayer_ActiveCursor(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow,
                                        POINT pt);
// The destination, position-hold or autopilot bar with its lower-left corner
// at *ppt; nothing when there is none of them.
void T_INFO_vDrawInfoLayer_WaypointIndicatorBar(BITMAP* pBitmap, POINT* ppt);
// The cursor mark at ICPX, ICPY.
void T_INFO_vDrawCursor(BITMAP* pBitmap, U32 nLang, BOOLEAN bUnused);

// ---- Info task state

// The blink phase of the one-second tick.
BOOLEAN T_INFO_bBlinkState(void);
// The byte of a packed alpha vector (lowest byte palette 1) that belongs to
// the current display palette.
U8 T_INFO_u8ConvertAlphaVector(U32 u32AlphaVector);
// Makes that byte the readout alpha.
void T_INFO_vSetAlpha(U32 u32AlphaVector);
// TRUE when `fcid` is a D_FCID item naming an existing item.
BOOLEAN T_INFO_bFCIDIsValidSelection(FOURCHARID fcid);
// TRUE when the item exists, is valid and is not 0.
BOOLEAN T_INFO_bFCIDNonZero(FOURCHARID fcid);
// 160 when a used readout slot overlaps rows nMinY..nMaxY, else 0.
S32 T_INFO_nBoxWidth_SonarView(S32 nMinY, S32 nMaxY);
S32 T_INFO_nBoxWidth_TrackChartView(S32 nMinY, S32 nMaxY);
// Six debug boxes for the items DDB1 to DDB6, one under the other from the
// top-left corner. Nothing registers it; a developer draws it where needed.
void T_INFO_vDrawInfoLayer_Debug(BITMAP* pBitmap, INFO_JUSTIFICATION eJustify, U32 nLang);
