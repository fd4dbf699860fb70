// The date and time dialog on the 800 x 480 screen (y upwards). View task
// only; the state is read without a lock.
#include "core/runtime/u_convert.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "lang/dialogs.h"
#include "lang/readouts.h"
#include "ui/client/u_datetime_internal.h"
#include "ui/client/u_fonts.h"
#include "ui/client/u_menu.h"
#include "ui/client/ui_draw.h"

#include <algorithm>
#include <cstdio>

using namespace datetime;

using namespace ui_draw;

namespace {

// Colour-table entries: focus fill, frames, texts, and the palette
// section's panel fill and arrows.
constexpr U32 kFocus = 64, kFrame = 67, kText = 68, kPanel = 129, kArrow = 131;

const char* text(LANG_TEXT* t) {
    return (*t)[nCurrentLanguage];
}

// Filled, then outlined on its edge and one pixel inside.
void panel(BITMAP* b, U32 fill, S32 x, S32 y, S32 w, S32 h) {
    box(b, fill, x, y, w, h, 2, true);
    box(b, kFrame, x, y, w, h, 2, false);
    box(b, kFrame, x + 1, y + 1, w - 2, h - 2, 2, false);
}

struct RowButton {
    LANG_TEXT* label;
    S32 y;
    DATE_TIME_MENU_STATE state;
};
constexpr RowButton kRows[] = {
    {&lang::Time, 277, EDIT_TIME},
    {&lang::DTM_Date, 189, EDIT_DATE},
    {&lang::Save, 141, EDIT_SAVE},
};

struct FieldBox {
    LANG_TEXT* name;
    S32 x, y, nameY;
    DATE_TIME_MENU_STATE state;
};
constexpr FieldBox kFieldBoxes[] = {
    {&lang::DTM_Hours, 416, 266, 327, EDIT_HOURS},
    {&lang::DTM_Minutes, 506, 266, 327, EDIT_MINUTES},
    {&lang::Seconds_, 595, 266, 327, EDIT_SECONDS},
    {&lang::DTM_Month, 416, 179, 240, EDIT_MONTH},
    {&lang::DTM_Day, 506, 179, 240, EDIT_DAY},
    {&lang::DTM_Year, 595, 179, 240, EDIT_YEAR},
};

} // namespace

void U_DATETIME_vDrawDateTimeMenu(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
    if (!pBitmap || !s_bOpen) return;
    BITMAP* b = pBitmap;
    const FONT_DEF* f16 = std_16x17_font_def_ptr;
    const FONT_DEF* f11 = std_11x14_font_def_ptr;
    const FONT_DEF* big = f21x38_font_def_ptr;
    const DATE_TIME_MENU_CTRL c = s_DateTimeMenuCtrl;

    panel(b, kPanel, 288, 126, 384, 227);
    panel(b, kFocus, 288, 351, 384, 51);
    const char* title = text(&lang::Enter_Time_and_Date);
    put(b, kText, 288 + (384 - width(f16, title)) / 2, 351 + 17, f16, title);

    S32 bw = 0;
    for (const RowButton& r : kRows)
        bw = std::max(bw, width(f16, text(r.label)));
    bw += 29;
    for (const RowButton& r : kRows) {
        const bool current = c.eMenuState == r.state;
        if (current) box(b, kFocus, 308, r.y, bw, 29, 2, true);
        box(b, kFrame, 308, r.y, bw, 29, 2, false);
        put(b, kText, 314, r.y + 6, f16, text(r.label));
        if (current) {
            const POINT at{308 + bw - 17, r.y + 6};
            U_MENU_vDrawArrowRight(b, &at, 17, col(kArrow));
        }
    }

    const S32 fw = width(big, "00") + 10;
    for (const FieldBox& fb : kFieldBoxes) {
        if (c.eMenuState == fb.state) box(b, kFocus, fb.x, fb.y, fw, 52, 2, true);
        box(b, kFrame, fb.x, fb.y, fw, 52, 2, false);
        char v[12];
        std::snprintf(v, sizeof v, "%02u",
                      static_cast<unsigned>(s_u32Values[fb.state - EDIT_HOURS] % 100));
        put(b, kText, fb.x + 5, fb.y + 7, big, v);
        const char* name = text(fb.name);
        put(b, kText, fb.x + (fw - width(f11, name)) / 2, fb.nameY, f11, name);
    }
    // The separators, in the gaps between the boxes.
    for (int i = 0; i < 2; ++i) {
        for (const auto& [sep, y] : {std::pair<const char*, S32>{":", 266}, {"/", 179}}) {
            const S32 left = kFieldBoxes[i].x + fw, right = kFieldBoxes[i + 1].x;
            put(b, kText, left + (right - left - width(big, sep)) / 2, y + 7, big, sep);
        }
    }
    if (c.bConfirm) save_changes_question(b);
}
