// The IP address editor and its confirmation box on the 800 x 480 screen
// (y upwards). View task only; the state is read without a lock, so a frame
// may show a half-made change that the next one corrects.
#include "core/runtime/u_convert.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "graphics/icons.h"
#include "lang/dialogs.h"
#include "lang/menus.h"
#include "lang/nav.h"
#include "ui/framework/t_startup_edit_internal.h"
#include "ui/client/u_fonts.h"
#include "ui/client/u_menu.h"
#include "ui/client/ui_draw.h"

#include <algorithm>
#include <cstring>

using namespace startup_edit;

using namespace ui_draw;

namespace {

// The palette section the information task sets: background and highlight,
// panel, frames and dimmed values, text and arrows.
constexpr U32 kBackground = 128, kPanel = 129, kFrame = 130, kText = 131;
// The confirmation box's fixed entries.
constexpr U32 kConfFrame = 67, kConfText = 68, kConfFill = 71;
// The dialog stands 56 rows lower than a title band above the panel would
// need, so that the band lies inside the screen's 480 rows.
constexpr S32 kLower = 56;
constexpr size_t kConfLineChars = 99;
// Our 16 x 17 digits are wider than the boxes were made for: the values
// stand 40 pixels further left, and an address box grows to its text.
constexpr S32 kValueBox = 322, kValueX = 330;

const char* text(LANG_TEXT* t, U32 lang = static_cast<U32>(nCurrentLanguage)) {
    return (*t)[lang < NUMBER_OF_LANGUAGES ? lang : 0];
}

void arrow(BITMAP* b, void (*draw)(BITMAP*, const POINT*, U32, COLOR), S32 x, S32 y, U32 size,
           U32 entry) {
    const POINT p{x, y};
    draw(b, &p, size, col(entry));
}

// One row of the editor: its label(s), focus and value states.
struct Row {
    LANG_TEXT* upper; // the first line of a two-line label, or none
    LANG_TEXT* label;
    S32 y; // the label's line
    IPA_EDIT_STATE focus;
    char* value; // an address text, or none (the mode, the Save row)
};

void draw_address(BITMAP* b, const Row& r, bool changing, U32 valueColour) {
    const FONT_DEF* f = std_16x17_font_def_ptr;
    const S32 line = r.y + 5;
    if (!changing) {
        put(b, valueColour, kValueX, line, f, r.value);
        return;
    }
    S32 x = kValueX;
    for (S32 i = 0; r.value[i] != '\0'; ++i) {
        if (i == s_IPAddressEdit.nPosition && i + 3 <= 15) {
            const char octet[4] = {r.value[i], r.value[i + 1], r.value[i + 2], '\0'};
            const S32 w3 = width(f, octet);
            box(b, kFrame, x, line - 3, w3 + 5, 23, 3, false);
            put(b, valueColour, x + 3, line, f, octet);
            const S32 ax = x - 4 + w3 / 2;
            arrow(b, U_MENU_vDrawArrowUp, ax, line + 24, 14, kText);
            arrow(b, U_MENU_vDrawArrowDown, ax, line - 7, 14, kText);
            x += w3 + 6;
            i += 2;
            continue;
        }
        const char c[2] = {r.value[i], '\0'};
        put(b, valueColour, x, line, f, c);
        x += width(f, c);
    }
}

} // namespace

void T_STARTUP_EDIT_vRenderIPAddressSetup(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
    if (!pBitmap || s_eStartupEditState == STARTUP_EDIT_NONE) return;
    BITMAP* b = pBitmap;
    const FONT_DEF* label = std_11x14_font_def_ptr;
    const FONT_DEF* big = std_16x17_font_def_ptr;
    const IPA_EDIT& e = s_IPAddressEdit;

    box(b, kBackground, 219, 79 - kLower, 362, 402, 6, true);
    const char* title = text(&lang::IP_Address_Setup);
    S32 w = width(big, title) + 319;
    if (w > b->pixels_wide) w = b->pixels_wide;
    const S32 tx = (b->pixels_wide - w) / 2, ty = 482 - kLower;
    box(b, kBackground, tx, ty, w, 50, 6, true);
    box(b, kText, tx + 1, ty + 1, w - 2, 48, 5, false);
    put(b, kText, (b->pixels_wide - width(big, title)) / 2, 498 - kLower, big, title);

    box(b, kText, 220, 80 - kLower, 360, 400, 5, false);
    box(b, kText, 221, 81 - kLower, 358, 398, 3, false);
    box(b, kPanel, 222, 82 - kLower, 356, 396, 3, true);

    const Row rows[] = {
        {nullptr, &lang::IPA_Mode, 410 - kLower, IPA_EDIT_MODE, nullptr},
        {nullptr, &lang::IPA_Address, 344 - kLower, IPA_EDIT_ADDR, s_IPAddressEdit.sIPAddress},
        {&lang::IPA_Subnet, &lang::IPA_Mask, 278 - kLower, IPA_EDIT_MASK,
         s_IPAddressEdit.sSubnetMask},
        {&lang::IPA_Default, &lang::IPA_Gateway, 212 - kLower, IPA_EDIT_GATE,
         s_IPAddressEdit.sDefaultGateway},
        {nullptr, &lang::Save, 151 - kLower, IPA_EDIT_SAVE, nullptr},
    };
    const bool dynamic = e.nMode != 0;
    for (const Row& r : rows) {
        S32 lw = width(label, text(r.label));
        if (r.upper) lw = std::max(lw, width(label, text(r.upper)));
        if (e.eState == r.focus) {
            const S32 h = r.upper ? 44 : 24;
            box(b, kFrame, 225, r.y - 5, lw + 19, h, 3, false);
            box(b, kBackground, 226, r.y - 4, lw + 17, h - 2, 3, true);
            arrow(b, U_MENU_vDrawArrowRight, 231 + lw, r.y, 14, kText);
        } else if (r.focus == IPA_EDIT_SAVE) {
            box(b, kFrame, 225, r.y - 5, lw + 19, 24, 3, false);
        }
        put(b, kText, 230, r.y, label, text(r.label));
        if (r.upper) put(b, kText, 230, r.y + 20, label, text(r.upper));
        if (r.focus == IPA_EDIT_SAVE) continue;

        const bool changing = e.eState == r.focus + 1;
        const char* value =
            r.value ? r.value : text(dynamic ? &lang::IPA_Dynamic : &lang::IPA_Static);
        const S32 bw =
            r.value ? std::max<S32>(212, width(big, value) + 16) : width(big, value) + 16;
        if (changing) box(b, kBackground, kValueBox + 1, r.y + 1, bw - 2, 25, 3, true);
        box(b, kFrame, kValueBox, r.y, bw, 27, 3, false);
        if (!r.value) {
            put(b, kText, kValueX, r.y + 5, big, value);
            if (changing) {
                const S32 ax = kValueBox + width(big, value) / 2;
                arrow(b, U_MENU_vDrawArrowUp, ax, 438 - kLower, 14, kText);
                arrow(b, U_MENU_vDrawArrowDown, ax, 408 - kLower, 14, kText);
            }
        } else {
            draw_address(b, r, changing, dynamic ? kFrame : kText);
        }
    }
}

void T_STARTUP_EDIT_vRenderConf(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
    std::lock_guard<std::mutex> lock(s_confLock);
    const STARTUP_CONF_NODE* n = s_pConf;
    if (!pBitmap || !n) return;
    BITMAP* b = pBitmap;
    const FONT_DEF* f = std_16x17_font_def_ptr;
    const U32 lang = n->nLang;
    const char* title = text(&lang::Confirm, lang);
    const S32 iconW = static_cast<S32>(G_ICON_u32GetWidth(&confirm_icon));
    S32 widest = 0;
    for (int i = 0; i < n->nLines; ++i)
        widest = std::max(widest, static_cast<S32>(n->lines[i].u16WidthOfLine));
    const S32 sum = width(f, title) + 2 * iconW + 16;
    const S32 w = widest + 4 < sum ? sum : widest + 20;
    const S32 h = 24 * n->nLines + 78;
    const S32 x = (b->pixels_wide - w) / 2, y = (b->pixels_high - h) / 2, top = y + h;

    box(b, kConfFrame, x, y, w, h, 5, false);
    box(b, kConfFrame, x + 1, y + 1, w - 2, h - 2, 3, false);
    box(b, kConfFill, x + 2, y + 2, w - 4, h - 4, 3, true);
    const POINT l0{x, top - 36}, l1{x + w - 1, top - 36};
    G_LINE_vDraw(b, col(kConfFrame), &l0, &l1);

    const S32 titleX = x + (w - width(f, title)) / 2;
    const POINT iconAt{titleX - 6 - iconW, top - 29};
    G_ICON_vPut(b, &confirm_icon, &iconAt);
    put(b, kConfText, titleX, top - 28, f, title);

    for (int i = 0; i < n->nLines; ++i) {
        char line[kConfLineChars + 1];
        const size_t len = std::min<size_t>(n->lines[i].u8NumberOfCharsInLine, kConfLineChars);
        std::memcpy(line, n->lines[i].pcStartOfText, len);
        line[len] = '\0';
        put(b, kConfText, x + 10, top - 60 - 24 * i, f, line);
    }

    const S32 base = y + 5;
    arrow(b, U_MENU_vDrawArrowLeft, x + 23, base, 26, kConfText);
    put(b, kConfText, x + 23 + 8, base + 4, f, text(&lang::No, lang));
    const S32 rightArrow = x + w - 24;
    arrow(b, U_MENU_vDrawArrowRight, rightArrow, base, 26, kConfText);
    const char* yes = text(&lang::Yes, lang);
    put(b, kConfText, rightArrow - 4 - width(f, yes), base + 4, f, yes);
}
