// The store demo's layer, drawn by the view task over every view: the
// script's error, or its photo and balloon, and the "leave demo" box.
#include "core/runtime/l_mutex.h"
#include "core/runtime/u_convert.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "lang/review.h"
#include "ui/framework/t_keyboard_pos_internal.h"
#include "ui/client/u_dialog.h"
#include "ui/client/u_fonts.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

constexpr S32 kLineStep = 23;
constexpr size_t kTagSize = 32;
const char kMoreInfo[] = "Press > for more information";

// The pen of the balloon text: where the next glyph goes and where a line
// starts.
struct Pen {
    POINT at;
    S32 lineStartX;
};

// A tag between square brackets; the new read position. Bad tags set the
// script error, shown from the next drawing on.
const char* annotate(BITMAP* b, const char* p, Pen& pen, COLOR ink) {
    const char* close = strchr(p + 1, ']');
    const char* crEnd = strchr(p + 1, '\r');
    if (!close || (crEnd && crEnd < close)) {
        pos_set_error(ERR_BAD_ANNOTATION);
        return nullptr;
    }
    char tag[kTagSize] = {};
    const size_t n = static_cast<size_t>(close - (p + 1));
    memcpy(tag, p + 1, n < kTagSize - 1 ? n : kTagSize - 1);
    for (char& c : tag)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    if (strncmp(tag, "BU", 2) == 0) {
        const POINT centre{pen.at.x + 5, pen.at.y + 7};
        G_CIRCLE_vDrawFilled(b, ink, &centre, 10);
        pen.at.x += 13;
    } else if (strncmp(tag, "HS", 2) == 0) {
        pen.at.x += static_cast<S32>(strlen(tag) > 7 ? atoi(tag + 7) : 0);
    } else if (strncmp(tag, "VS", 2) == 0) {
        if (pen.at.x != pen.lineStartX) {
            pen.at.x = pen.lineStartX;
            pen.at.y -= kLineStep;
        }
        pen.at.y -= static_cast<S32>(strlen(tag) > 7 ? atoi(tag + 7) : 0);
    } else if (strncmp(tag, "IC", 2) != 0 && strncmp(tag, "BI", 2) != 0) {
        pos_set_error(ERR_BAD_ANNOTATION);
    }
    p = close + 1;
    while (*p == ' ' || *p == '\t')
        ++p;
    return p;
}

void draw_text(BITMAP* b, const char* text, Pen pen, COLOR ink) {
    const FONT_DEF* f = std_11x14_font_def_ptr;
    for (const char* p = text; p && *p && *p != '\r';) {
        if (*p == '\n') {
            pen.at.x = pen.lineStartX;
            pen.at.y -= kLineStep;
            ++p;
        } else if (*p == '[') {
            p = annotate(b, p, pen, ink);
        } else {
            G_FONTS_vPut(b, ink, &pen.at, f, static_cast<BYTE>(*p));
            pen.at.x += static_cast<S32>(G_FONTS_u32GetWidth(f, static_cast<BYTE>(*p)) +
                                         G_FONTS_u32GetInterCharSpacing(f));
            ++p;
        }
    }
}

void draw_balloon(BITMAP* b, const D_BALLOON& bl) {
    const COLOR* col = gCOLOR_pcolColorTable;
    const S32 x = bl.llAnchor.x, y = bl.llAnchor.y;
    const U32 W = bl.widthPixels, L = bl.heightLines;
    const POINT outer{x, y}, border{x + 1, y + 1}, inner{x + 9, y + 9};
    G_BOX_vDrawRoundedFilled(b, col[35], &outer, W + 18, 20 * L + 64, 11);
    G_BOX_vDrawRoundedFilled(b, col[32], &border, W + 16, 20 * L + 62, 11);
    G_BOX_vDrawRoundedFilled(b, col[35], &inner, W, 20 * L + 46, 7);
    const S32 top = inner.y + static_cast<S32>(20 * L);
    const POINT rule{inner.x, top + 17};
    G_BOX_vDrawFilled(b, col[32], &rule, W, 3);
    POINT title{inner.x + 3, top + 26};
    G_STRING_vPut(b, col[32], &title, std_16x17_font_def_ptr,
                  reinterpret_cast<const BYTE*>(bl.title));
    draw_text(b, bl.text, Pen{POINT{inner.x + 3, top}, inner.x + 3}, col[32]);
    if (bl.bMoreInfo) {
        G_BOX_vDrawFilled(b, col[32], &inner, W, 20);
        POINT at{inner.x + 3, inner.y};
        G_STRING_vPut(b, col[35], &at, std_11x14_font_def_ptr,
                      reinterpret_cast<const BYTE*>(kMoreInfo));
    }
}

void draw_photo(BITMAP* b, BITMAP* photo) {
    const POINT origin{0, 0};
    G_BMP_vPlaceLogicalOnLogical(b, &origin, photo, &origin, static_cast<U32>(b->pixels_wide),
                                 static_cast<U32>(b->pixels_high));
}

void draw_exit_box(BITMAP* b, POINT a) {
    const COLOR* col = gCOLOR_pcolColorTable;
    const BYTE* text =
        reinterpret_cast<const BYTE*>(lang::Press_EXIT_to_leave_demo[nCurrentLanguage]);
    const U32 w = G_STRING_u32GetWidth(std_11x14_font_def_ptr, text);
    G_BOX_vDrawRoundedFilled(b, col[35], &a, w + 14, 28, 11);
    const POINT in{a.x + 1, a.y + 1};
    G_BOX_vDrawRoundedFilled(b, col[32], &in, w + 12, 26, 11);
    POINT at{a.x + 7, a.y + 7};
    G_STRING_vPut(b, col[35], &at, std_11x14_font_def_ptr, text);
}

} // namespace

void T_KEYBOARD_vDrawPOSMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
    // The fixed view loop's rows carry no messages.
    if (pos_fixed_loop_running()) return;
    L_MUTEX_LockWait(RES_POS_TUTORIAL);
    POS_SCRIPT_STATE& s = pos_state();
    if (s.eError != NO_ERROR) {
        const char* text = pos_error_text(s.eError);
        const FONT_DEF* f = std_16x17_font_def_ptr;
        U32 width = G_STRING_u32GetWidth(f, reinterpret_cast<const BYTE*>(text)) + 9;
        const U32 most = static_cast<U32>(pBitmap->pixels_wide) - 10;
        if (width > most) width = most;
        U_DIALOG_vDrawDialog(pBitmap, text, f, 0, static_cast<U16>(width), nullptr, nullptr,
                             JUSTIFICATION_CENTER, JUSTIFICATION_SCREEN_CENTER);
    } else if (s.balloon.bActive) {
        if (s.bPhotoShown && s.pPhoto) draw_photo(pBitmap, s.pPhoto);
        draw_balloon(pBitmap, s.balloon);
    } else if (s.bPhotoShown && s.pPhoto) {
        draw_photo(pBitmap, s.pPhoto);
    }
    if (s.exitBox.x >= 0 && s.exitBox.y >= 0) draw_exit_box(pBitmap, s.exitBox);
    L_MUTEX_Unlock(RES_POS_TUTORIAL);
}
