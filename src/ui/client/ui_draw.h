// Small drawing steps the dialogs share: a colour-table entry, a text's
// width, a text, and a rounded box, each by colour-table entry; and the
// "Save Changes?" question of the dialogs with editable fields.
#pragma once

#include "graphics/color.h"
#include "graphics/graphics.h"

namespace ui_draw {

inline COLOR col(U32 entry) {
    return gCOLOR_pcolColorTable ? gCOLOR_pcolColorTable[entry] : 0;
}

inline S32 width(const FONT_DEF* f, const char* s) {
    return static_cast<S32>(G_STRING_u32GetWidth(f, reinterpret_cast<const BYTE*>(s)));
}

inline void put(BITMAP* b, U32 entry, S32 x, S32 y, const FONT_DEF* f, const char* s) {
    POINT p{x, y};
    G_STRING_vPut(b, col(entry), &p, f, reinterpret_cast<const BYTE*>(s));
}

// Nothing for an empty size.
inline void box(BITMAP* b, U32 entry, S32 x, S32 y, S32 w, S32 h, U32 radius, bool filled) {
    if (w <= 0 || h <= 0) return;
    const POINT at{x, y};
    if (filled)
        G_BOX_vDrawRoundedFilled(b, col(entry), &at, static_cast<U32>(w), static_cast<U32>(h),
                                 radius);
    else
        G_BOX_vDrawRounded(b, col(entry), &at, static_cast<U32>(w), static_cast<U32>(h), radius);
}

// A 102-pixel high box centred in the screen right of x 160: the confirm
// icon and "Confirm:", the question, "No" by a left arrow and "Yes" by a
// right arrow. View task only.
void save_changes_question(BITMAP* b);

} // namespace ui_draw
