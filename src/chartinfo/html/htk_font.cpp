// The toolkit's font table: a raster font and zoom for each font level and
// style, with the character size they give.
#include "chartinfo/html/htk_internal.h"

namespace {

constexpr int kLevels = 6;
constexpr int kStyles = 4;

HTK_FONT_ENTRY s_fonts[kLevels][kStyles];

int style_of(DISPLAY_FORMAT f) {
    const bool bold = ht_isFontBold(f), italic = ht_isFontItalic(f);
    return bold && italic ? 3 : bold ? 1 : italic ? 2 : 0;
}

} // namespace

ERRORCODE htk_AddFontInfo(const HTK_FONT_INFO* info, int level, int style) {
    if (!info) return HTK_ERR_NULL;
    if (level < 0 || level >= kLevels || style < 0 || style >= kStyles) return HTK_ERR_RANGE;
    HTK_FONT_ENTRY& e = s_fonts[level][style];
    e.font = info->font;
    e.zoom_x = info->zoom_x;
    e.zoom_y = info->zoom_y;
    e.spare = info->spare;
    e.char_width = gr_GetFontWidth(info->font) * info->zoom_x;
    e.char_height = gr_GetFontHeight(info->font) * info->zoom_y;
    return HTK_OK;
}

ERRORCODE htk_getFont(HTK_FONT_ENTRY* out, int level, int style) {
    if (!out) return HTK_ERR_NULL;
    if (level < 0 || level >= kLevels || style < 0 || style >= kStyles) return HTK_ERR_RANGE;
    *out = s_fonts[level][style];
    return HTK_OK;
}

ERRORCODE htk_getFontWidth(DISPLAY_FORMAT f, int* width, int* height) {
    HTK_FONT_ENTRY e;
    const ERRORCODE r = htk_getFont(&e, ht_getFontLevel(f) - 1, style_of(f));
    if (r != HTK_OK) return r;
    if (width) *width = e.char_width;
    if (height) *height = e.char_height;
    return HTK_OK;
}

ERRORCODE htk_getNormalTextDim(DISPLAY_FORMAT f, const HT_CONTEXT* c, PIXELDIM* out) {
    if (!c || !out) return HTK_ERR_NULL;
    int w = 0, h = 0;
    const ERRORCODE r = htk_getFontWidth(f, &w, &h);
    if (r != HTK_OK) return r;
    out->pw = ht_getCurrentElementTextLen(c) * w;
    out->ph = h;
    return HTK_OK;
}

// For the drawing: the entry of a format word.
HTK_FONT_ENTRY htk_fontOf(DISPLAY_FORMAT f) {
    return s_fonts[ht_getFontLevel(f) - 1][style_of(f)];
}
