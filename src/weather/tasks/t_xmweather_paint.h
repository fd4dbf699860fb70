// Small drawing steps the weather screens share: colour-table entries, the
// two fonts, text measured and put (ending where it ended), rounded boxes.
#pragma once

#include "graphics/color.h"
#include "graphics/graphics.h"
#include "ui/client/u_fonts.h"

namespace xmw_paint {

inline COLOR entry(int i) {
    return gCOLOR_pcolColorTable[i];
}
inline const FONT_DEF* large() {
    return std_16x17_font_def_ptr;
}
inline const FONT_DEF* small() {
    return std_11x14_font_def_ptr;
}
inline S32 text_width(const FONT_DEF* f, const char* s) {
    return static_cast<S32>(G_STRING_u32GetWidth(f, reinterpret_cast<const BYTE*>(s)));
}
// Draws the text and returns where it ended.
inline S32 put(BITMAP* b, COLOR c, S32 x, S32 y, const FONT_DEF* f, const char* s) {
    POINT p{x, y};
    G_STRING_vPut(b, c, &p, f, reinterpret_cast<const BYTE*>(s));
    return p.x;
}
inline void rounded(BITMAP* b, COLOR c, S32 x, S32 y, S32 w, S32 h, U32 r, bool filled) {
    if (w <= 0 || h <= 0) return;
    const POINT p{x, y};
    if (filled)
        G_BOX_vDrawRoundedFilled(b, c, &p, static_cast<U32>(w), static_cast<U32>(h), r);
    else
        G_BOX_vDrawRounded(b, c, &p, static_cast<U32>(w), static_cast<U32>(h), r);
}

} // namespace xmw_paint
