// The readouts' text calls: a text of the 22-language table in the readout
// colours, placed as the readout boxes are. Other subsystems' views draw
// their labels with them.
#pragma once

#include "core/runtime/datatypes.h"
#include "core/runtime/types.h"
#include "graphics/g_types.h"

// Counts a negative coordinate from the right or top edge.
void info_edge_correct(const BITMAP* pBitmap, S32* pX, S32* pY);
// A text of the table in the language nLang, its baseline starting at
// (nX, nY): in the readout colour (palette entry 131), black (entry 32) on
// the radar's info view.
void T_INFO_vDrawText(BITMAP* pBitmap, S32 nX, S32 nY, LANG_TEXT* pText, const FONT_DEF* pFont,
                      U32 nLang);
// As T_INFO_vDrawText, for a title: entry 131, white (entry 35) on the
// radar's info view.
void T_INFO_vDrawInfoTitleText(BITMAP* pBitmap, S32 nX, S32 nY, LANG_TEXT* pText,
                               const FONT_DEF* pFont, U32 nLang);
// As T_INFO_vDrawText, in entry 131, with its right end at nRight; a text
// too wide for the room left of nRight starts at x 0.
void T_INFO_vDrawTextRight(BITMAP* pBitmap, S32 nRight, S32 nY, LANG_TEXT* pText,
                           const FONT_DEF* pFont, U32 nLang);
