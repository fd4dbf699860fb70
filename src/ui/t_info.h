// Readout boxes as other tasks draw them, and the info task's shared state.
// The drawing functions run in the caller's thread (the view task during a
// redraw) and count a negative x from the right edge and a negative y from
// the top edge.
#pragma once

#include "graphics/g_types.h"
#include "ui/u_view.h"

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
// The readout layer of the 2D sonar views (the user word sets the boxes'
// transparency); a layer draw function of the view task.
void T_INFO_vDrawInfoLayer_Instrumentation_SonarView(BITMAP* pBitmap,
                                                     WINDOW_SPECIFICATION* psWindowSpec);
// Width of the readout boxes at the left edge of a sonar view / a track or
// chart view between rows nMinY and nMaxY, 0 when none stands there.
S32 T_INFO_nBoxWidth_SonarView(S32 nMinY, S32 nMaxY);
S32 T_INFO_nBoxWidth_TrackChartView(S32 nMinY, S32 nMaxY);
// The byte of a packed alpha vector (lowest byte palette 1) that belongs to
// the current display palette.
U8 T_INFO_u8ConvertAlphaVector(U32 u32AlphaVector);
