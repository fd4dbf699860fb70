// The bitmap and outline font sets by language.
#pragma once

#include "core/runtime/datatypes.h"
#include "graphics/g_types.h"

typedef enum : U32 { FONT_SET_1 = 0, FONT_SET_2 = 1, FONT_SET_3 = 2, FONT_SET_4 = 3 } FONT_SET;

extern const FONT_SET g_eFontSet[NUMBER_OF_LANGUAGES];

// The 11x14 and 16x17 text fonts of the current font set; the Western set
// until a language selects another.
extern const FONT_DEF* std_11x14_font_def_ptr;
extern const FONT_DEF* std_16x17_font_def_ptr;

// Selects the bitmap fonts and the outline face's character map for `lang`.
void U_FONTS_vSelectFontSet(LANGUAGE lang);
