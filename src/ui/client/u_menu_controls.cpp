// The value part of one menu row (slider, progress bar, numeric box,
// selection box, action and sub-menu arrows, action lists, check marks),
// the arrow primitives and the number formatter. The routines keep no state
// and only draw; colours are read from the colour table at each call so a
// palette change shows at the next redraw.
#include "ui/client/u_menu.h"

#include "core/runtime/u_convert.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "graphics/icons.h"
#include "ui/client/u_fonts.h"

#include <algorithm>
#include <cstdio>

namespace {

enum : U32 {
    kColMarked = 64, // the marked entry of an open list; halo of an open action list
    kColTrack = 65,  // tracks, unmarked entries, knob highlight
    kColFace = 66,   // numeric box, selection-box outline, knob face
    kColEdge = 67,   // outlines, fills, arrows
    kColText = 68,
};

COLOR col(U32 entry) {
    return gCOLOR_pcolColorTable ? gCOLOR_pcolColorTable[entry] : 0;
}

const FONT_DEF* font() {
    return std_11x14_font_def_ptr;
}

S32 text_width(const char* s) {
    return (s && font())
               ? static_cast<S32>(G_STRING_u32GetWidth(font(), reinterpret_cast<const BYTE*>(s)))
               : 0;
}

void put(BITMAP* b, U32 colour, S32 x, S32 y, const char* s) {
    if (!s || !font()) return;
    POINT p{x, y};
    G_STRING_vPut(b, col(colour), &p, font(), reinterpret_cast<const BYTE*>(s));
}

// The y of a text centred on a control of height h at y.
S32 label_line(S32 y, U32 h) {
    const S32 fh = static_cast<S32>(G_FONTS_u32GetHeight(font()));
    const S32 desc = static_cast<S32>(G_FONTS_u32GetDescenderHeight(font()));
    return y + 1 + (static_cast<S32>(h) - 4) / 2 + desc - fh / 2;
}

const char* lang(LANG_TEXT* t) {
    return t ? (*t)[nCurrentLanguage] : nullptr;
}

// The arrow primitive: `dx`,`dy` is the step toward the point; the base
// runs along the other axis.
void arrow(BITMAP* pBitmap, const POINT* pAnchor, U32 size, COLOR color, S32 dx, S32 dy) {
    if (!pBitmap || !pAnchor || size == 0) return;
    const S32 l = static_cast<S32>(size % 2 ? size : size - 1);
    for (S32 i = 0; i < (l + 1) / 2; ++i) {
        POINT a, b;
        if (dx != 0) {
            a = {pAnchor->x + dx * i, pAnchor->y + i};
            b = {pAnchor->x + dx * i, pAnchor->y + l - 1 - i};
        } else {
            a = {pAnchor->x + i, pAnchor->y + dy * i};
            b = {pAnchor->x + l - 1 - i, pAnchor->y + dy * i};
        }
        G_LINE_vDraw(pBitmap, color, &a, &b);
    }
}

// Pixels from the left end for value v in [min, max] over `span` pixels.
S32 position(DB_DATA_TYPE v, DB_DATA_TYPE lo, DB_DATA_TYPE hi, DATA_FORMAT f, S32 span) {
    switch (f) {
    case DF_FLOAT:
        if (v.fVal < lo.fVal || lo.fVal == hi.fVal) return -1;
        return static_cast<S32>(((v.fVal - lo.fVal) * 100.0f / (hi.fVal - lo.fVal)) * 0.01f *
                                static_cast<F32>(span));
    case DF_UNSIGNED32:
        if (v.u32Val < lo.u32Val || lo.u32Val == hi.u32Val) return -1;
        return static_cast<S32>((v.u32Val - lo.u32Val) * 100 / (hi.u32Val - lo.u32Val) *
                                static_cast<U32>(span) / 100);
    default:
        if (v.s32Val < lo.s32Val || lo.s32Val == hi.s32Val) return -1;
        return (v.s32Val - lo.s32Val) * 100 / (hi.s32Val - lo.s32Val) * span / 100;
    }
}

bool same(DB_DATA_TYPE a, DB_DATA_TYPE b, DATA_FORMAT f) {
    return f == DF_FLOAT ? a.fVal == b.fVal : a.u32Val == b.u32Val;
}

// The side labels of a slider or progress bar; the right one starts
// `gap` pixels after the track.
void side_labels(BITMAP* b, const POINT* a, U32 w, U32 h, LANG_TEXT* left, const char* minString,
                 LANG_TEXT* right, const char* maxString, S32 gap) {
    const S32 y = label_line(a->y, h);
    const char* l = left ? lang(left) : minString;
    const char* r = right ? lang(right) : maxString;
    put(b, kColText, a->x - 1 - text_width(l), y, l);
    put(b, kColText, a->x + static_cast<S32>(w) + gap, y, r);
}

// The column of boxes of an open sub-menu or action list.
struct Column {
    S32 x0, y0;
};

Column column(const BITMAP* b, const POINT* a, U32 m, U32 h, U32 n, S32 w) {
    const S32 H = static_cast<S32>(h);
    const S32 N = static_cast<S32>(n);
    Column c{a->x - 1 + static_cast<S32>(m), a->y + (H * N) / 2};
    if (c.x0 + w >= static_cast<S32>(b->pixels_wide)) c.x0 = static_cast<S32>(b->pixels_wide) - w;
    if (c.y0 + H >= static_cast<S32>(b->pixels_high)) {
        while (c.y0 + H >= static_cast<S32>(b->pixels_high))
            c.y0 -= H;
    } else {
        while (c.y0 + (1 - N) * H < 1)
            c.y0 += H;
    }
    return c;
}

// The boxes of an open sub-menu entry or action list, one per choice, the
// marked one with its arrow; the lowest box's y.
struct OpenList {
    LANG_TEXT* const* texts;
    U32 count, marked;
    S32 width, radius;
    S32 textDx, textDy; // the text from the box's corner
    S32 arrowDx;        // the arrow's base column from the column's x
};

S32 draw_open_list(BITMAP* b, const POINT* a, U32 m, U32 h, const OpenList& o) {
    const S32 H = static_cast<S32>(h);
    const Column c = column(b, a, m, h, o.count, o.width);
    S32 lowest = c.y0;
    for (U32 i = 0; i < o.count; ++i) {
        POINT box{c.x0, c.y0 - static_cast<S32>(i) * (H - 1)};
        lowest = box.y;
        const U32 w = static_cast<U32>(o.width), r = static_cast<U32>(o.radius);
        G_BOX_vDrawRoundedFilled(b, col(i == o.marked ? kColMarked : kColTrack), &box, w, h, r);
        G_BOX_vDrawRounded(b, col(kColEdge), &box, w, h, r);
        if (o.texts) put(b, kColText, c.x0 + o.textDx, box.y + o.textDy, lang(o.texts[i]));
        if (i == o.marked) {
            // 17 high, 9 columns wide: each column one pixel shorter at both ends.
            POINT p{c.x0 + o.arrowDx, box.y + 1 + (H - 17) / 2};
            U_MENU_vDrawArrowRight(b, &p, 17, col(kColEdge));
        }
    }
    return lowest;
}

S32 widest(LANG_TEXT* const* texts, U32 n) {
    S32 w = 0;
    for (U32 i = 0; texts && i < n; ++i)
        w = std::max(w, text_width(lang(texts[i])));
    return w;
}

void check_mark(BITMAP* b, const POINT* a, U32 u32value, U32 m) {
    if (u32value == 0) return;
    POINT p{a->x + static_cast<S32>(m) - 35,
            a->y + (60 - static_cast<S32>(G_ICON_u32GetHeight(&selected_radio_button))) / 2 - 1};
    G_ICON_vPut(b, &unselected_radio_button, &p);
    G_ICON_vPut(b, &selected_radio_button, &p);
}

} // namespace

void U_MENU_vPrecisionFormat(char* endString, F32 value, U8 precision) {
    if (!endString) return;
    const char* fmt = precision == 0   ? "%.0f"
                      : precision == 1 ? "%.1f"
                      : precision == 2 ? "%.2f"
                                       : "%.3f";
    snprintf(endString, 12, fmt, static_cast<double>(value));
}

void U_MENU_vDrawArrowLeft(BITMAP* pBitmap, const POINT* pAnchor, U32 arrowHeight, COLOR color) {
    arrow(pBitmap, pAnchor, arrowHeight, color, -1, 0);
}
void U_MENU_vDrawArrowRight(BITMAP* pBitmap, const POINT* pAnchor, U32 arrowHeight, COLOR color) {
    arrow(pBitmap, pAnchor, arrowHeight, color, +1, 0);
}
void U_MENU_vDrawArrowDown(BITMAP* pBitmap, const POINT* pAnchor, U32 arrowWidth, COLOR color) {
    arrow(pBitmap, pAnchor, arrowWidth, color, 0, -1);
}
void U_MENU_vDrawArrowUp(BITMAP* pBitmap, const POINT* pAnchor, U32 arrowWidth, COLOR color) {
    arrow(pBitmap, pAnchor, arrowWidth, color, 0, +1);
}

void U_MENU_vDrawControlSlider(BITMAP* pBitmap, const POINT* anchor, DB_DATA_TYPE dbValue,
                               const CONTROL_PARAMETERS* parameters, DATA_FORMAT dataFormat,
                               U32 u32sliderWidth, U32 u32sliderHeight) {
    if (!pBitmap || !anchor || !parameters) return;
    const M_SLIDER_PARAMETERS& s = parameters->slider;
    const U32 w = u32sliderWidth, h = u32sliderHeight;
    side_labels(pBitmap, anchor, w, h, s.pCtrlTextLeft, s.minString, s.pCtrlTextRight, s.maxString,
                2);
    G_BOX_vDrawRoundedFilled(pBitmap, col(kColTrack), anchor, w, h, 4);
    G_BOX_vDrawRounded(pBitmap, col(kColEdge), anchor, w, h, 4);
    const S32 p = std::max<S32>(
        0, position(dbValue, s.minValue, s.maxValue, dataFormat, static_cast<S32>(w) - 6));
    if (p > 2) {
        G_BOX_vDrawRoundedFilled(pBitmap, col(kColEdge), anchor, static_cast<U32>(p + 2), h, 2);
    } else {
        POINT stub{anchor->x + 1, anchor->y};
        G_BOX_vDrawFilled(pBitmap, col(kColEdge), &stub, 4, h);
    }
    POINT k{anchor->x + 1 + p, anchor->y - 1};
    G_BOX_vDrawFilled(pBitmap, col(kColEdge), &k, 4, h + 3);
    k.y += 1;
    G_BOX_vDrawFilled(pBitmap, col(kColTrack), &k, 3, h + 2);
    k.x += 1;
    G_BOX_vDrawFilled(pBitmap, col(kColFace), &k, 2, h + 1);
}

void U_MENU_vDrawControlProgressBar(BITMAP* pBitmap, const POINT* anchor, DB_DATA_TYPE dbValue,
                                    const CONTROL_PARAMETERS* parameters, DATA_FORMAT dataFormat,
                                    U32 u32barWidth, U32 u32barHeight) {
    if (!pBitmap || !anchor || !parameters) return;
    const M_PROGRESS_BAR_PARAMETERS& s = parameters->progress;
    const U32 w = u32barWidth, h = u32barHeight;
    side_labels(pBitmap, anchor, w, h, s.pCtrlTextLeft, s.minString, s.pCtrlTextRight, s.maxString,
                4);
    G_BOX_vDrawRoundedFilled(pBitmap, col(kColTrack), anchor, w, h, 4);
    G_BOX_vDrawRounded(pBitmap, col(kColEdge), anchor, w, h, 4);
    const S32 fill = position(dbValue, s.minValue, s.maxValue, dataFormat, static_cast<S32>(w) - 2);
    if (fill > 0 && h > 2) {
        POINT f{anchor->x + 1, anchor->y + 1};
        G_BOX_vDrawFilled(pBitmap, col(kColEdge), &f, static_cast<U32>(fill), h - 2);
    }
}

void U_MENU_vDrawControlNumericEntry(BITMAP* pBitmap, const POINT* anchor, DB_DATA_TYPE dbValue,
                                     const CONTROL_PARAMETERS* parameters, DATA_FORMAT dataFormat,
                                     U32 u32numboxWidth, U32 u32numboxHeight) {
    if (!pBitmap || !anchor || !parameters) return;
    const M_NUMERIC_ENTRY_PARAMETERS& s = parameters->numEntry;
    const S32 W = static_cast<S32>(u32numboxWidth), H = static_cast<S32>(u32numboxHeight);
    const S32 y = label_line(anchor->y, u32numboxHeight);
    const char* l = s.pCtrlTextLeft ? lang(s.pCtrlTextLeft) : s.minString;
    const char* r = s.pCtrlTextRight ? lang(s.pCtrlTextRight) : s.maxString;
    put(pBitmap, kColText, anchor->x - 8 - H / 2 - text_width(l), y, l);
    put(pBitmap, kColText, anchor->x + W + 4 + H / 2, y, r);
    const bool atMin = same(dbValue, s.minValue, dataFormat);
    const bool atMax = same(dbValue, s.maxValue, dataFormat);
    char number[16];
    if (dataFormat == DF_FLOAT)
        U_MENU_vPrecisionFormat(number, dbValue.fVal, s.u8precision);
    else
        snprintf(number, sizeof number, "%d", static_cast<int>(dbValue.s32Val));
    const char* value = number;
    if (atMin && s.pCtrlTextLeft)
        value = lang(s.pCtrlTextLeft);
    else if (atMax && s.pCtrlTextRight)
        value = lang(s.pCtrlTextRight);
    const U32 len = static_cast<U32>(H % 2 ? H : H - 1);
    if (!atMin) {
        POINT p{anchor->x - 4, anchor->y};
        U_MENU_vDrawArrowLeft(pBitmap, &p, len, col(kColEdge));
    }
    if (!atMax) {
        POINT p{anchor->x + W + 1, anchor->y};
        U_MENU_vDrawArrowRight(pBitmap, &p, len, col(kColEdge));
    }
    G_BOX_vDraw(pBitmap, col(kColEdge), anchor, u32numboxWidth, u32numboxHeight);
    if (W > 2 && H > 2) {
        POINT f{anchor->x + 1, anchor->y + 1};
        G_BOX_vDrawFilled(pBitmap, col(kColFace), &f, u32numboxWidth - 2, u32numboxHeight - 2);
    }
    put(pBitmap, kColText, anchor->x + 1 + (W - 4 - text_width(value)) / 2,
        label_line(anchor->y, u32numboxHeight), value);
}

void U_MENU_vDrawControlSelectionBox(BITMAP* pBitmap, const POINT* anchor, U8 u8CurSel,
                                     const CONTROL_PARAMETERS* parameters, U32 u32selectorWidth,
                                     U32 u32selectorHeight, COLOR backgroundColor) {
    if (!pBitmap || !anchor || !parameters) return;
    const M_SELECTION_BOX_PARAMETERS& s = parameters->selector;
    const S32 W = static_cast<S32>(u32selectorWidth), H = static_cast<S32>(u32selectorHeight);
    const U32 len = static_cast<U32>(H % 2 ? H : H - 1);
    if (u8CurSel != 0) {
        POINT p{anchor->x - 6, anchor->y};
        U_MENU_vDrawArrowLeft(pBitmap, &p, len, col(kColEdge));
    }
    if (s.numberSelections == 0 || u8CurSel != s.numberSelections - 1) {
        POINT p{anchor->x + W + 4, anchor->y};
        U_MENU_vDrawArrowRight(pBitmap, &p, len, col(kColEdge));
    }
    G_BOX_vDrawRounded(pBitmap, col(kColFace), anchor, u32selectorWidth, u32selectorHeight, 2);
    if (W > 1 && H > 1) {
        POINT f{anchor->x + 1, anchor->y};
        G_BOX_vDrawRoundedFilled(pBitmap, backgroundColor, &f, u32selectorWidth - 1,
                                 u32selectorHeight - 1, 2);
    }
    if (u8CurSel >= s.numberSelections) return;
    if (s.pSelectionList) {
        const char* t = lang(s.pSelectionList[u8CurSel]);
        const S32 fh = static_cast<S32>(G_FONTS_u32GetHeight(font()));
        const S32 desc = static_cast<S32>(G_FONTS_u32GetDescenderHeight(font()));
        put(pBitmap, kColText, anchor->x + 2 + (W - 2 - text_width(t)) / 2,
            anchor->y + 1 + (H - 1) / 2 + desc - fh / 2, t);
    } else if (s.pSelectionIcons && s.pSelectionIcons[u8CurSel]) {
        const ICON* ic = s.pSelectionIcons[u8CurSel];
        POINT p{anchor->x + 1 + (W - 2 - ic->nWidth) / 2,
                anchor->y + (H - 1) / 2 - ic->nHeight / 2};
        G_ICON_vPut(pBitmap, ic, &p);
    }
}

void U_MENU_vDrawControlAction(BITMAP* pBitmap, const POINT* anchor, U32, U32 u32menuWidth,
                               U32 u32subMenuHeight) {
    if (!pBitmap || !anchor) return;
    const S32 H = static_cast<S32>(u32subMenuHeight);
    const S32 e = (H - 5) % 2 ? H - 5 : H - 6;
    if (e <= 0) return;
    POINT p{anchor->x + static_cast<S32>(u32menuWidth) - H + 10, anchor->y + 3};
    U_MENU_vDrawArrowRight(pBitmap, &p, static_cast<U32>(e), col(kColEdge));
}

void U_MENU_vDrawControlSubMenu(BITMAP* pBitmap, const POINT* anchor, U32 u32value,
                                const CONTROL_PARAMETERS* parameters, U32 u32menuWidth,
                                U32 u32subMenuHeight) {
    if (!pBitmap || !anchor || !parameters) return;
    const M_SUB_MENU_PARAMETERS& s = parameters->submenu;
    const S32 M = static_cast<S32>(u32menuWidth), H = static_cast<S32>(u32subMenuHeight);
    if (!s.bIsActive || s.numberChoices == 1) {
        const S32 e = (H - 5) % 2 ? H - 5 : H - 6;
        if (e <= 0) return;
        POINT p{anchor->x + 5 + M - H, anchor->y + 6};
        U_MENU_vDrawArrowRight(pBitmap, &p, static_cast<U32>(e), col(kColEdge));
        return;
    }
    const S32 w = 22 + widest(s.pSubMenuChoices, s.numberChoices);
    draw_open_list(pBitmap, anchor, u32menuWidth, u32subMenuHeight,
                   {s.pSubMenuChoices, s.numberChoices, u32value, w, 4, 4, 4, w - H / 2});
}

void U_MENU_vDrawControlSubMenuWithNoArrow(BITMAP* pBitmap, const POINT* anchor, U32 u32value,
                                           const CONTROL_PARAMETERS* parameters, U32 u32menuWidth,
                                           U32 u32subMenuHeight) {
    U_MENU_vDrawControlSubMenu(pBitmap, anchor, u32value, parameters, u32menuWidth,
                               u32subMenuHeight);
}

void U_MENU_vDrawControlActionList(BITMAP* pBitmap, const POINT* anchor, U32 u32value,
                                   const CONTROL_PARAMETERS* parameters, U32 u32menuWidth,
                                   U32 u32actionListHeight) {
    if (!pBitmap || !anchor || !parameters) return;
    const M_ACTION_LIST_PARAMETERS& s = parameters->actionList;
    const S32 M = static_cast<S32>(u32menuWidth), H = static_cast<S32>(u32actionListHeight);
    if (!s.bIsActive || s.numberChoices == 1) {
        const S32 e = (H - 10) % 2 ? H - 10 : H - 11;
        if (e <= 0) return;
        POINT p{anchor->x + 10 + M - H, anchor->y + 3};
        U_MENU_vDrawArrowRight(pBitmap, &p, static_cast<U32>(e), col(kColEdge));
        return;
    }
    const S32 w = 28 + widest(s.pActionListChoices, s.numberChoices);
    const S32 fh = static_cast<S32>(G_FONTS_u32GetHeight(font()));
    const S32 asc = static_cast<S32>(G_FONTS_u32GetAscenderHeight(font()));
    const S32 desc = static_cast<S32>(G_FONTS_u32GetDescenderHeight(font()));
    const S32 lowest = draw_open_list(pBitmap, anchor, u32menuWidth, u32actionListHeight,
                                      {s.pActionListChoices, s.numberChoices, u32value, w, 2, 6,
                                       (desc + asc + H + 1 - fh) / 2, w - 1 - H / 2});
    const S32 x0 =
        column(pBitmap, anchor, u32menuWidth, u32actionListHeight, s.numberChoices, w).x0;
    const U32 n = s.numberChoices;
    POINT o{x0, lowest};
    G_BOX_vDrawRounded(pBitmap, col(kColEdge), &o, static_cast<U32>(w),
                       n * (u32actionListHeight - 1) + 1, 2);
    POINT halo{x0 - 1, lowest - 1};
    G_BOX_vDrawRounded(pBitmap, col(kColMarked), &halo, static_cast<U32>(w) + 2,
                       n * (u32actionListHeight - 1) + 3, 2);
}

void U_MENU_vDrawControlCheckBox(BITMAP* pBitmap, const POINT* anchor, U32 u32value,
                                 U32 u32menuWidth, U32) {
    if (!pBitmap || !anchor) return;
    check_mark(pBitmap, anchor, u32value, u32menuWidth);
}

void U_MENU_vDrawControlCheckList(BITMAP* pBitmap, const POINT* anchor, U32 u32value,
                                  U32 u32menuWidth, U32) {
    if (!pBitmap || !anchor) return;
    check_mark(pBitmap, anchor, u32value, u32menuWidth);
}
