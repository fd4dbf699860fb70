// Font sets by language.
#include "ui/client/u_fonts.h"

#include "graphics/g_fontdata.h"
#include "graphics/graphics.h"

// Croatian, Russian and Bulgarian need the second character table.
const FONT_SET g_eFontSet[NUMBER_OF_LANGUAGES] = {
    FONT_SET_1, FONT_SET_1, FONT_SET_1, FONT_SET_1, FONT_SET_1, FONT_SET_1, FONT_SET_1, FONT_SET_1,
    FONT_SET_1, FONT_SET_1, FONT_SET_1, FONT_SET_1, FONT_SET_1, FONT_SET_1, FONT_SET_1, FONT_SET_2,
    FONT_SET_2, FONT_SET_2, FONT_SET_1, FONT_SET_1, FONT_SET_1, FONT_SET_1};
static_assert(LANGUAGE_CROATIAN == 15 && LANGUAGE_RUSSIAN == 16 && LANGUAGE_BULGARIAN == 17);

const FONT_DEF* std_11x14_font_def_ptr = &korvid_11x14_font_def;
const FONT_DEF* std_16x17_font_def_ptr = &korvid_16x17_font_def;

void U_FONTS_vSelectFontSet(LANGUAGE lang) {
    const FONT_SET set = lang < NUMBER_OF_LANGUAGES ? g_eFontSet[lang] : FONT_SET_1;
    if (set == FONT_SET_1) {
        std_11x14_font_def_ptr = &korvid_11x14_font_def;
        std_16x17_font_def_ptr = &korvid_16x17_font_def;
    } else {
        std_11x14_font_def_ptr = &korvid_11x14_Cro_Rus_font_def;
        std_16x17_font_def_ptr = &korvid_16x17_Cro_Rus_font_def;
    }
    G_TRUETYPE_vSelectFontSet(static_cast<int>(set));
}
