// Text boxes that layers draw into the frame bitmap: word wrap at blanks
// into at most 20 lines, a framed dialog with optional icons, a dialog with
// two choice arrows, and a filled message block against an anchor (plain or
// with a rounded outline). The routines keep no state and allocate nothing;
// any thread may call them for a bitmap it owns.
#pragma once

#include "graphics/g_types.h"

// Text justification takes LEFT, RIGHT or CENTER; box justification CENTER,
// TOP, BOTTOM and, for the dialogs, SCREEN_CENTER.
typedef enum : U32 {
    JUSTIFICATION_NOT_USED = 0,
    JUSTIFICATION_LEFT = 1,
    JUSTIFICATION_RIGHT = 2,
    JUSTIFICATION_CENTER = 3,
    JUSTIFICATION_TOP = 4,
    JUSTIFICATION_BOTTOM = 5,
    JUSTIFICATION_SCREEN_CENTER = 6,
} JUSTIFICATION;

constexpr U32 U_DIALOG_MAX_LINES = 20;

// One wrapped line, inside the caller's text.
typedef struct {
    const char* pcStartOfText;
    U8 u8NumberOfCharsInLine; // blanks included
    U16 u16WidthOfLine;       // pixel width minus one
} LINEOFTEXT;

// Pixel width of the widest blank-delimited word.
U32 U_DIALOG_u32GetMaxWordLength(const char* pString, const FONT_DEF* pFont);
// Wraps the text into at most U_DIALOG_MAX_LINES lines of the width; the
// number of lines.
U16 U_DIALOG_u16ExtractTextIntoLines(const char* pChar, LINEOFTEXT* pLinesOfTextArray,
                                     const FONT_DEF* pFont, U16 u16WidthInPixels);
// Dialog colours are colour-table entries (outline 130, fill 128, text 131).
// A box justification outside CENTER..SCREEN_CENTER is a fatal error.
void U_DIALOG_vDrawDialog(BITMAP* pBitmap, const char* pString, const FONT_DEF* pFont,
                          U16 u16PixelsBetweenLines, U16 u16BoxWidth, const ICON* pLeftHandIcon,
                          const ICON* pRightHandIcon, JUSTIFICATION TextJustification,
                          JUSTIFICATION BoxJustification);
void U_DIALOG_vDrawDialogWithConfirm(BITMAP* pBitmap, const char* pString, const FONT_DEF* pFont,
                                     U16 u16PixelsBetweenLines, U16 u16BoxWidth,
                                     const char* pLeftString, const char* pRightString,
                                     JUSTIFICATION TextJustification,
                                     JUSTIFICATION BoxJustification, BOOLEAN NoOption,
                                     BOOLEAN YesOption);
// The frame of a confirmation box with its lower left corner at (left,
// bottom): two rounded outlines, the filled body and the line under the
// title band, 36 pixels below the top.
void U_DIALOG_vDrawConfirmFrame(BITMAP* pBitmap, COLOR outline, COLOR fill, S32 left, S32 bottom,
                                S32 width, S32 height);
// The answers along the bottom of a confirmation box from `left`, `width`
// pixels wide: a left arrow and pNo at the left, pYes and a right arrow at
// the right, their baseline at y.
void U_DIALOG_vDrawNoYesRow(BITMAP* pBitmap, COLOR color, S32 left, S32 width, S32 y,
                            const FONT_DEF* pFont, const char* pNo, const char* pYes);
// Rows along the bottom edge that the readouts hold in the frame being
// composed (the man-overboard panel), so that a block meant for the bottom of
// the screen can stand above them instead of over them. The view task clears
// it before each frame; both calls run in the view task's thread only.
void U_DIALOG_vSetBottomBarHeight(S32 s32Rows);
S32 U_DIALOG_s32BottomBarHeight(void);
// The same along the top edge (the cursor readout bar): a dialog placed at
// the top (JUSTIFICATION_TOP, the state banners) stands below those rows.
void U_DIALOG_vSetTopBarHeight(S32 s32Rows);
S32 U_DIALOG_s32TopBarHeight(void);
// A block filled with `colorBackground` (RGB565), `u32BoxWidth` wide, placed
// against the anchor by BoxJustification (TOP: the anchor is the top row,
// BOTTOM: the lower row, CENTER: the middle); returns its height.
U32 U_DIALOG_u32DrawMessageBlock(BITMAP* pBitmap, const char* pString, const FONT_DEF* pFont,
                                 U32 u32PixelsBetweenLines, JUSTIFICATION TextJustification,
                                 JUSTIFICATION BoxJustification, const POINT* ppointAnchor,
                                 U32 u32BoxWidth, COLOR colorBackground, COLOR colorForeground);
void U_DIALOG_vDrawMessageBlockOutlined(BITMAP* pBitmap, const char* pString, const FONT_DEF* pFont,
                                        U32 u32PixelsBetweenLines, JUSTIFICATION TextJustification,
                                        JUSTIFICATION BoxJustification, const POINT* ppointAnchor,
                                        U32 u32BoxWidth, COLOR colorBackground,
                                        COLOR colorForeground, COLOR colorOutline);
