// The "Save Changes?" question that the dialogs with editable fields share.
#include "ui/client/ui_draw.h"

#include "core/runtime/u_convert.h"
#include "graphics/icons.h"
#include "lang/menus.h"
#include "lang/nav.h"
#include "lang/readouts.h"
#include "ui/client/u_fonts.h"
#include "ui/client/u_menu.h"

#include <algorithm>

namespace ui_draw {

namespace {

// Colour-table entries: frames, texts and the question's fill.
constexpr U32 kFrame = 67, kText = 68, kQuestion = 71;

const char* text(LANG_TEXT* t) {
    return (*t)[nCurrentLanguage];
}

} // namespace

void save_changes_question(BITMAP* b) {
    const FONT_DEF* f = std_16x17_font_def_ptr;
    const S32 iconW = static_cast<S32>(G_ICON_u32GetWidth(&confirm_icon));
    const char* confirm = text(&lang::Confirm);
    const char* question = text(&lang::Save_Changes);
    const char* yes = text(&lang::Yes);
    const char* no = text(&lang::No);
    const S32 w = std::max({width(f, yes) + width(f, no) + 68, 3 * iconW + width(f, confirm),
                            width(f, question)}) +
                  17;
    const S32 h = 102;
    const S32 x = 160 + (b->pixels_wide - 160 - w) / 2, y = (b->pixels_high - h) / 2;
    box(b, kFrame, x, y, w, h, 5, false);
    box(b, kFrame, x + 1, y + 1, w - 2, h - 2, 3, false);
    box(b, kQuestion, x + 2, y + 2, w - 4, h - 4, 3, true);
    const POINT l0{x, y + 68}, l1{x + w - 1, y + 68};
    G_LINE_vDraw(b, col(kFrame), &l0, &l1);
    // The icon, a blank and the title, centred in the top part.
    const S32 blank = width(f, " ");
    const S32 titleW = iconW + blank + width(f, confirm);
    const S32 tx = x + (w - titleW) / 2, ty = y + 68 + (h - 68 - 17) / 2;
    const POINT iconAt{tx, ty};
    G_ICON_vPut(b, &confirm_icon, &iconAt);
    put(b, kText, tx + iconW + blank, ty, f, confirm);
    put(b, kText, x + (w - width(f, question)) / 2, y + 42, f, question);
    const POINT leftAt{x + 16, y + 5};
    U_MENU_vDrawArrowLeft(b, &leftAt, 17, col(kText));
    put(b, kText, x + 16 + 8, y + 5, f, no);
    const POINT rightAt{x + w - 17, y + 5};
    U_MENU_vDrawArrowRight(b, &rightAt, 17, col(kText));
    put(b, kText, x + w - 17 - 4 - width(f, yes), y + 5, f, yes);
}

} // namespace ui_draw
