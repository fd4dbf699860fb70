// The menu layers the view task draws: the hot menu, the main menu with its
// tab bar, sub-menus (also info, floating and single-centred menus), the
// confirmation box and the quick menu. Each draw takes RES_MENU for the
// whole frame so a menu never changes half-drawn, and only reads: the value
// texts, the row width and the selected row's corner are prepared by the
// menu task (t_menu_layout.cpp) whenever they change.
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "graphics/icons.h"
#include "lang/menus.h"
#include "lang/nav.h"
#include "ui/framework/t_menu_layout.h"
#include "ui/client/u_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tmenu {

namespace {

using Titles = RowTitles;

enum : U32 {
    kColWhite = 64,
    kColLightBlue = 65,
    kColBlue = 66,
    kColNavy = 67,
    kColBlack = 68,
    kColTitle = 69,
    kColConfirm = 71,
    kColPanel = 128,
    kColPanelText = 131,
};

COLOR col(U32 entry) {
    return gCOLOR_pcolColorTable ? gCOLOR_pcolColorTable[entry] : 0;
}

void put(BITMAP* b, const FONT_DEF* f, U32 colour, S32 x, S32 y, const char* s) {
    if (!f || !s || !*s) return;
    POINT p{x, y};
    G_STRING_vPut(b, col(colour), &p, f, reinterpret_cast<const BYTE*>(s));
}

void box(BITMAP* b, U32 colour, S32 x, S32 y, S32 w, S32 h, bool filled) {
    if (w <= 0 || h <= 0) return;
    POINT p{x, y};
    if (filled)
        G_BOX_vDrawRoundedFilled(b, col(colour), &p, static_cast<U32>(w), static_cast<U32>(h), 2);
    else
        G_BOX_vDrawRounded(b, col(colour), &p, static_cast<U32>(w), static_cast<U32>(h), 2);
}

void line(BITMAP* b, U32 colour, S32 x0, S32 y0, S32 x1, S32 y1) {
    POINT a{x0, y0}, c{x1, y1};
    G_LINE_vDraw(b, col(colour), &a, &c);
}

void icon(BITMAP* b, const ICON* ic, S32 x, S32 y) {
    if (!ic) return;
    POINT p{x, y};
    G_ICON_vPut(b, ic, &p);
}

// The y of a text line centred in a row of height h at y.
S32 centred(S32 y, S32 h, const FONT_DEF* f) {
    return y + (h - height(f)) / 2;
}

const ICON* choice_icon(const MENU_ITEM* it) {
    const M_SELECTION_BOX_PARAMETERS& p = it->parameters.selector;
    if (it->control != M_SELECTION_BOX || p.pSelectionList || !p.pSelectionIcons ||
        p.CurSelection >= p.numberSelections)
        return nullptr;
    return p.pSelectionIcons[p.CurSelection];
}

// The title a row shows, held for drawing it.
struct RowTitle {
    char s[96];
    RowTitle(const MENU_ITEM* it, Titles rule) { row_title(it, rule, s, sizeof s); }
};

// ---- rows

// A row: box, icon, title and value, as unselected rows show them.
void draw_row(BITMAP* b, const MENU_ITEM* it, S32 x, S32 y, S32 w, bool withIcon, Titles titles,
              S32 valueGap, U32 fill = kColLightBlue, U32 outline = kColNavy, U32 ink = kColTitle) {
    box(b, fill, x, y, w, kRowHeight, true);
    box(b, outline, x, y, w, kRowHeight, false);
    S32 tx = x + 6;
    const bool onlyIcon = it->control == M_ACTION_EXT && it->parameters.actionExt.bDispIconOnly;
    const bool showIcon =
        it->pMenuIcon &&
        (withIcon || (it->control == M_ACTION_EXT && it->parameters.actionExt.bDispIconAlways));
    if (showIcon) {
        icon(b, it->pMenuIcon, x + 4, y + (kRowHeight - it->pMenuIcon->nHeight) / 2);
        tx = x + 4 + it->pMenuIcon->nWidth + 6;
    }
    if (!onlyIcon) put(b, f16(), ink, tx, centred(y, kRowHeight, f16()), RowTitle(it, titles).s);
    if (const ICON* ic = choice_icon(it)) {
        icon(b, ic, x + w - valueGap - ic->nWidth, y + (kRowHeight - ic->nHeight) / 2);
    } else {
        put(b, f16(), ink, x + w - valueGap - width(f16(), it->value_string),
            centred(y, kRowHeight, f16()), it->value_string);
    }
    if ((it->control == M_CHECK_LIST || it->control == M_CHECK_BOX)) {
        const S32 ih = G_ICON_u32GetHeight(&unselected_radio_button);
        icon(b, &unselected_radio_button, x + w - 35, y + (kRowHeight - ih) / 2);
        if (it->unitsValue.u32Val)
            icon(b, &selected_radio_button, x + w - 35, y + (kRowHeight - ih) / 2);
    }
}

void T_MENU_vDrawMenuActiveItem(BITMAP* b, WINDOW_SPECIFICATION_POINTER) {
    const MENU_ITEM* it = selected_item();
    if (!it) return;
    const S32 x = s.activeItemAnchor.x, y = s.activeItemAnchor.y;
    const S32 W = static_cast<S32>(s.minMenuWidth);
    box(b, kColWhite, x, y, W, kRowHeight, true);
    box(b, kColNavy, x, y, W, kRowHeight, false);
    line(b, kColLightBlue, x + 2, y, x + W - 3, y);
    const bool plain = s.activeMenu == MAIN_MENU || is_sub_menu(s.activeMenu);
    const S32 ty = y + 34;
    S32 tx = x + 6;
    if (!plain && it->pMenuIcon) {
        icon(b, it->pMenuIcon, x + 4, y + (kRowHeight - it->pMenuIcon->nHeight) / 2);
        tx = x + 4 + it->pMenuIcon->nWidth + 6;
    }
    if (it->control == M_ANGLE_ADJUST) {
        icon(b, &Radar_hdg_left_icon, tx, ty);
        tx += icon_w(&Radar_hdg_left_icon) + 4;
    }
    if (!(it->control == M_ACTION_EXT && it->parameters.actionExt.bDispIconOnly)) {
        const RowTitle title(it, Titles::full);
        put(b, f16(), kColBlack, tx, ty, title.s);
        tx += width(f16(), title.s);
    }
    if (it->control == M_ANGLE_ADJUST) icon(b, &Radar_hdg_right_icon, tx + 4, ty);
    if (it->control != M_SELECTION_BOX)
        put(b, f16(), kColBlack, x + W - 4 - width(f16(), it->value_string), ty, it->value_string);
    const CONTROL_PARAMETERS* p = &it->parameters;
    POINT a{x, y};
    switch (it->control) {
    case M_SLIDER:
    case M_SLIDER_IMMEDIATE:
        a = {x + 4 + (W - 148) / 2, y + 5};
        U_MENU_vDrawControlSlider(b, &a, it->unitsValue, p, it->dataFormat, 148, 20);
        break;
    case M_SLIDER_VARIABLE_STEP:
        a = {x + (W - 148) / 2, y + 5};
        U_MENU_vDrawControlSlider(b, &a, it->unitsValue, p, it->dataFormat, 148, 20);
        break;
    case M_PROGRESS_BAR:
        a = {x + (W - 148) / 2, y + 5};
        U_MENU_vDrawControlProgressBar(b, &a, it->unitsValue, p, it->dataFormat, 148, 20);
        break;
    case M_NUMERIC_ENTRY: {
        const U32 bw = T_MENU_u32FindNumericEntryBoxWidth(p, it->dataFormat);
        a = {x + (W - static_cast<S32>(bw)) / 2, y + 5};
        U_MENU_vDrawControlNumericEntry(b, &a, it->unitsValue, p, it->dataFormat, bw, 20);
        break;
    }
    case M_SELECTION_BOX: {
        S32 h = height(f11());
        if (!p->selector.pSelectionList && p->selector.pSelectionIcons) {
            h = 0;
            for (U32 i = 0; i < p->selector.numberSelections; ++i)
                if (p->selector.pSelectionIcons[i])
                    h = std::max(h, p->selector.pSelectionIcons[i]->nHeight);
            h += 2;
        }
        a = {x + (W - static_cast<S32>(s.minSelectorWidth)) / 2, y + 15 - h / 2};
        U_MENU_vDrawControlSelectionBox(b, &a, p->selector.CurSelection, p, s.minSelectorWidth,
                                        static_cast<U32>(h), col(kColLightBlue));
        break;
    }
    case M_ACTION:
    case M_ACTION_HOT:
    case M_ACTION_EXT:
        U_MENU_vDrawControlAction(b, &a, 0, static_cast<U32>(W), 30);
        break;
    case M_SUB_MENU:
    case M_SUB_MENU_HOT:
        if (it->pMenuIcon && plain) {
            icon(b, it->pMenuIcon, x + W - 10 - it->pMenuIcon->nWidth,
                 y + (kRowHeight - it->pMenuIcon->nHeight) / 2);
        } else if (it->control == M_SUB_MENU) {
            U_MENU_vDrawControlSubMenu(b, &a, it->value.u32Val, p, static_cast<U32>(W), 30);
        } else {
            U_MENU_vDrawControlSubMenuWithNoArrow(b, &a, it->value.u32Val, p, static_cast<U32>(W),
                                                  30);
        }
        break;
    case M_ACTION_LIST:
    case M_ACTION_LIST_SHRUNKEN:
        U_MENU_vDrawControlActionList(b, &a, it->value.u32Val, p, static_cast<U32>(W), 30);
        break;
    case M_CHECK_LIST:
    case M_CHECK_BOX: {
        const S32 ih = G_ICON_u32GetHeight(&unselected_radio_button);
        if (!it->unitsValue.u32Val)
            icon(b, &unselected_radio_button, x + W - 35, y + (kRowHeight - ih) / 2);
        if (it->control == M_CHECK_LIST)
            U_MENU_vDrawControlCheckList(b, &a, it->unitsValue.u32Val, static_cast<U32>(W), 30);
        else
            U_MENU_vDrawControlCheckBox(b, &a, it->unitsValue.u32Val, static_cast<U32>(W), 30);
        break;
    }
    case M_ANGLE_ADJUST:
        if (p->angleadjust.pChkIcon) {
            icon(b, p->angleadjust.pChkIcon, x + 6, y + 9);
            put(b, f11(), kColBlack, x + 6 + p->angleadjust.pChkIcon->nWidth + 4, y + 9,
                text(p->angleadjust.pChkItemName));
        }
        break;
    default:
        break;
    }
}

// The scroll tab: rows hidden above (bUp) or below (bDown).
void T_MENU_vDrawMoreDownTab(BITMAP* b, const POINT* pAnchor, U32 w, BOOLEAN bUp, BOOLEAN bDown,
                             BOOLEAN bHotMenu, BOOLEAN bNetworkSetup) {
    S32 x = pAnchor->x + static_cast<S32>(w) - 75;
    S32 y = bHotMenu ? pAnchor->y - 18 : pAnchor->y - 372;
    if (bNetworkSetup) {
        --x;
        --y;
    }
    box(b, kColWhite, x, y, 77, 19, true);
    box(b, kColNavy, x + 1, y + 1, 75, 21, true);
    box(b, kColLightBlue, x + 3, y + 3, 71, 17, true);
    const S32 cx = x + 3 + 71 / 2;
    for (S32 i = 0; i < 6; ++i) {
        if (bUp) line(b, kColBlue, cx - 12 - i, y + 15 - i, cx - 12 + i, y + 15 - i);
        if (bDown) line(b, kColBlue, cx + 12 - i, y + 5 + i, cx + 12 + i, y + 5 + i);
    }
}

// The visible rows where `p` hangs them (the selected row's corner is the
// prepared anchor, placed by the same rule).
void draw_rows(BITMAP* b, const RowsPlace& p, bool withIcon, Titles titles, S32 valueGap,
               U32 fill = kColLightBlue, U32 outline = kColNavy, U32 ink = kColTitle) {
    for (S32 i = p.first; i <= p.last && i < s.numActiveMenuItems; ++i) {
        const MENU_ITEM* it = s.activeMenuList[i];
        if (!it) continue;
        const S32 y = p.top - (i - p.first) * kRowPitch - kRowHeight + 1;
        draw_row(b, it, p.x, y, p.w, withIcon, titles, valueGap, fill, outline, ink);
    }
}

void no_menus(BITMAP* b, S32 x, S32 top, S32 w) {
    const S32 y = top - kRowHeight + 1;
    box(b, kColLightBlue, x, y, w, kRowHeight, true);
    box(b, kColNavy, x, y, w, kRowHeight, false);
    put(b, f16(), kColBlack, x + 6, centred(y, kRowHeight, f16()), text(&lang::No_Menus_Available));
}

S32 visible_rows(S32 first, S32 last, S32 most) {
    if (s.numActiveMenuItems <= 0) return 1;
    return std::clamp(last - first + 1, 1, most);
}

} // namespace

void T_MENU_vDrawHotMenuLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
    if (!pBitmap) return;
    MenuLock lock;
    if (s.bMenuHidden || s.activeMenu != ZIPMENU_MENU) return;
    // Without entries of its own the hot menu is closed by the menu task.
    if (s.activeHotMenu < 0 || s.activeHotMenu >= kHotMenus ||
        s.hotMenus[s.activeHotMenu].list.numMenuItems <= 0)
        return;
    const S32 n = s.numActiveMenuItems;
    const S32 W = static_cast<S32>(s.minMenuWidth);
    if (!s.bShowMenuList) {
        if (!selected_item()) return;
        const S32 x = s.activeItemAnchor.x, y = s.activeItemAnchor.y;
        box(pBitmap, kColWhite, x - 2, y - 2, W + 4, 64, true);
        POINT tab{0, 0};
        if (s.activeMenuItemIndex > 0) {
            tab = {x, y + 64 + 18};
            T_MENU_vDrawMoreDownTab(pBitmap, &tab, static_cast<U32>(W), TRUE, FALSE, TRUE, FALSE);
        }
        if (s.activeMenuItemIndex < n - 1) {
            tab = {x, y - 4};
            T_MENU_vDrawMoreDownTab(pBitmap, &tab, static_cast<U32>(W), FALSE, TRUE, TRUE, FALSE);
        }
        box(pBitmap, kColNavy, x - 1, y - 1, W + 2, 62, true);
        T_MENU_vDrawMenuActiveItem(pBitmap, psWindowSpec);
        return;
    }
    const RowsPlace rows = hot_rows();
    const S32 x = rows.x;
    const S32 r = visible_rows(rows.first, rows.last, kRows);
    const S32 outerH = r * kRowPitch + 5;
    box(pBitmap, kColWhite, x - 2, kHotTop - outerH + 1, W + 4, outerH, true);
    box(pBitmap, kColNavy, x - 1, kHotTop - outerH + 2, W + 2, outerH - 2, true);
    if (n <= 0) {
        no_menus(pBitmap, x, rows.top, W);
        return;
    }
    draw_rows(pBitmap, rows, true, Titles::full, 4);
    if (rows.first > 0 || rows.last < n - 1) {
        POINT a{x, kHotTop - outerH + 1};
        T_MENU_vDrawMoreDownTab(pBitmap, &a, static_cast<U32>(W), rows.first > 0, rows.last < n - 1,
                                TRUE, FALSE);
    }
    T_MENU_vDrawMenuActiveItem(pBitmap, psWindowSpec);
}

void T_MENU_vDrawMainMenuLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
    if (!pBitmap) return;
    MenuLock lock;
    if (s.bMenuHidden || s.activeMenu != MAIN_MENU) return;
    const RowsPlace rows = main_rows();
    // The tab bar, under the list.
    const TabBar bar = tab_bar();
    const MENU_TAB* active =
        (s.activeTab >= 0 && s.activeTab < kTabs) ? &s.mainMenuTabs[s.activeTab] : nullptr;
    S32 barW = bar.tabsW + 6, otherW = 44, thisW = bar.activeW;
    if (bar.tabsW > 630) {
        barW = 636;
        otherW = bar.shown > 1 ? (626 - bar.activeW) / (bar.shown - 1) : 0;
        thisW = 626 - (bar.shown - 1) * otherW;
    }
    const S32 x0 = rows.x - 2;
    const S32 barH = tab_bar_height();
    const S32 barY = rows.top + 2;
    box(pBitmap, kColWhite, x0, barY, barW, barH, true);
    // Tabs before the active one from the left end, the others from the right.
    S32 left = x0 + 3, right = x0 + barW - 3;
    for (S32 t = 0; t < kTabs && active; ++t) {
        const MENU_TAB& tab = s.mainMenuTabs[t];
        if (!tab.bTabActive || t == s.activeTab) continue;
        if (t < s.activeTab) {
            box(pBitmap, kColLightBlue, left, barY + 2, otherW - 2, barH - 4, true);
            icon(pBitmap, tab.pTabIcon, left + (otherW - 2 - icon_w(tab.pTabIcon)) / 2, barY + 4);
            left += otherW;
        }
    }
    for (S32 t = kTabs - 1; t >= 0 && active; --t) {
        const MENU_TAB& tab = s.mainMenuTabs[t];
        if (!tab.bTabActive || t <= s.activeTab) continue;
        right -= otherW;
        box(pBitmap, kColLightBlue, right + 2, barY + 2, otherW - 2, barH - 4, true);
        icon(pBitmap, tab.pTabIcon, right + 2 + (otherW - 2 - icon_w(tab.pTabIcon)) / 2, barY + 4);
    }
    if (active && active->bTabActive) {
        const U32 fill = s.bMenuItemActive ? kColLightBlue : kColNavy;
        box(pBitmap, fill, left, barY + 1, thisW, barH - 2, true);
        icon(pBitmap, active->pTabIcon, left + 6, barY + 4);
        put(pBitmap, f11(), s.bMenuItemActive ? kColBlack : kColWhite,
            left + 10 + icon_w(active->pTabIcon), barY + 5, text(active->pTabTitle));
    }
    // The list on the bar.
    const S32 n = s.numActiveMenuItems;
    const S32 W = rows.w;
    const S32 r = visible_rows(rows.first, rows.last, kRows);
    const S32 outerH = r * kRowPitch + 3;
    const S32 top = barY - 1;
    box(pBitmap, kColWhite, x0, top - outerH + 1, W + 4, outerH, true);
    box(pBitmap, kColNavy, x0 + 1, top - outerH + 2, W + 2, outerH - 2, true);
    if (n <= 0) {
        no_menus(pBitmap, rows.x, rows.top, W);
    } else {
        draw_rows(pBitmap, rows, false, Titles::plain, 2);
        if (rows.first > 0 || rows.last < n - 1) {
            POINT a{rows.x, rows.top};
            T_MENU_vDrawMoreDownTab(pBitmap, &a, static_cast<U32>(W), rows.first > 0,
                                    rows.last < n - 1, FALSE, FALSE);
        }
    }
    if (s.bMenuItemActive && n > 0) T_MENU_vDrawMenuActiveItem(pBitmap, psWindowSpec);
}

void T_MENU_vDrawSubMenuLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
    if (!pBitmap) return;
    MenuLock lock;
    const ACTIVE_MENU m = s.activeMenu;
    if (s.bMenuHidden || !(is_sub_menu(m) || m == INFO_SUB_MENU || m == INFO_MENU ||
                           m == FLOATING_MENU || m == SINGLE_CENTERED_MENU))
        return;
    const S32 n = s.numActiveMenuItems;
    const RowsPlace rows = sub_rows();
    const S32 W = rows.w;
    const S32 x = rows.x - 2;
    const S32 y = rows.top + 1;
    if (m != SINGLE_CENTERED_MENU) {
        // The name's bar under the list.
        const char* name = sub_menu_name();
        const S32 hh = tab_bar_height();
        const S32 bar = y + hh;
        box(pBitmap, kColWhite, x, bar - hh + 1, W + 4, hh, true);
        box(pBitmap, kColNavy, x + 1, bar - hh + 2, W + 2, hh - 2, true);
        box(pBitmap, kColLightBlue, x + 2, bar - hh + 3, W, hh - 4, true);
        put(pBitmap, f11(), kColBlack, x + 2 + (W - width(f11(), name)) / 2, bar - hh + 7, name);
    }
    const S32 r = visible_rows(rows.first, rows.last, kRows);
    const S32 outerH = r * kRowPitch + 2;
    box(pBitmap, kColWhite, x, y - outerH + 1, W + 4, outerH, true);
    box(pBitmap, kColNavy, x + 1, y - outerH + 2, W + 2, outerH - 2, true);
    if (n <= 0) {
        no_menus(pBitmap, rows.x, rows.top, W);
        return;
    }
    draw_rows(pBitmap, rows, false, Titles::routes, 4);
    if (rows.first > 0 || rows.last < n - 1) {
        POINT a{rows.x, rows.top};
        T_MENU_vDrawMoreDownTab(pBitmap, &a, static_cast<U32>(W), rows.first > 0, rows.last < n - 1,
                                FALSE, FALSE);
    }
    T_MENU_vDrawMenuActiveItem(pBitmap, psWindowSpec);
}

void confirm_title(const MENU_ITEM* it, char* out, size_t n) {
    const M_ACTION_LIST_PARAMETERS& l = it->parameters.actionList;
    if (is_action_list(it) && l.pActionListChoices && it->value.u32Val < l.numberChoices)
        snprintf(out, n, "%s %s", text(l.pActionListChoices[it->value.u32Val]),
                 text(it->pMenuTitle));
    else
        snprintf(out, n, "%s", text(it->pMenuTitle));
}

void T_MENU_vDrawConfirmMenuLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
    if (!pBitmap) return;
    MenuLock lock;
    if (!s.bConfirmActive) return;
    const MENU_ITEM* it = selected_item();
    if (!it) return;
    char title[96];
    confirm_title(it, title, sizeof title);
    const char* confirm = text(&lang::Confirm);
    const char* yes = text(&lang::Yes);
    const char* no = text(&lang::No);
    const S32 a = height(f16()) - static_cast<S32>(G_FONTS_u32GetDescenderHeight(f16())) - 1;
    S32 W = std::max({width(f16(), yes) + width(f16(), no) + 2 * (a + 8),
                      width(f16(), confirm) + 28 + 2 * icon_w(&confirm_icon),
                      width(f16(), title) + 16});
    S32 x;
    if (W < 637) {
        x = s.activeItemAnchor.x + static_cast<S32>(s.minMenuWidth) / 2 - (W + 2) / 2;
    } else {
        W = 640;
        x = -1;
    }
    const S32 H = pBitmap->pixels_high;
    const S32 rowY = s.activeItemAnchor.y;
    S32 y = rowY >= H - 106 ? H - 107 : (rowY < 24 ? 0 : rowY - 24);
    box(pBitmap, kColWhite, x, y, W + 2, 108, true);
    box(pBitmap, kColNavy, x + 1, y + 1, W, 106, true);
    box(pBitmap, kColConfirm, x + 3, y + 3, W - 4, 102, true);
    // Title, "Confirm:" and the rule in the upper part; the choices below.
    const S32 t1 = y + 80;
    put(pBitmap, f16(), kColBlack, x + 1 + (W - width(f16(), title)) / 2, t1, title);
    const S32 t2 = t1 - 28;
    const S32 cx = x + 1 + (W - width(f16(), confirm)) / 2;
    icon(pBitmap, &confirm_icon, cx - 10 - icon_w(&confirm_icon), t2 - 4);
    put(pBitmap, f16(), kColBlack, cx, t2, confirm);
    line(pBitmap, kColBlack, x + 4, t2 - 8, x + W - 3, t2 - 8);
    const S32 by = y + 12;
    POINT l{x + a / 2 + 8, by};
    U_MENU_vDrawArrowLeft(pBitmap, &l, static_cast<U32>(a), col(kColBlack));
    put(pBitmap, f16(), kColBlack, l.x + 7, by, no);
    POINT r{x + W + 2 - (a / 2 + 9), by};
    U_MENU_vDrawArrowRight(pBitmap, &r, static_cast<U32>(a), col(kColBlack));
    put(pBitmap, f16(), kColBlack, r.x - 5 - width(f16(), yes), by, yes);
}

void T_MENU_vDrawQuickMenuLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
    if (!pBitmap) return;
    MenuLock lock;
    if (s.activeMenu != QUICK_SETUP_MENU || s.quickMenu.numMenuItems <= 0) return;
    const char* caption = text(&lang::Quick_Setup);
    const RowsPlace rows = quick_rows();
    const S32 W = rows.w + 4;
    const S32 Hpanel = quick_panel_height();
    const S32 x = rows.x - 2;
    const S32 y = rows.top + 30 - Hpanel;
    box(pBitmap, kColLightBlue, x, y, W, Hpanel, true);
    box(pBitmap, kColPanelText, x, y, W, Hpanel, false);
    // The anchor is the baseline: the caption's cell, descender included,
    // starts 2 pixels below the panel's top and ends above the first row.
    const S32 descender = static_cast<S32>(G_FONTS_u32GetDescenderHeight(f16()));
    put(pBitmap, f16(), kColPanelText, 480 - width(f16(), caption) / 2,
        y + Hpanel - 2 - (height(f16()) - descender), caption);
    // The message panel above.
    LINEOFTEXT lines[U_DIALOG_MAX_LINES];
    const char* msg = text(&lang::Choose_settings_and_EXIT);
    U16 count = U_DIALOG_u16ExtractTextIntoLines(msg, lines, f16(), 776);
    count = std::min<U16>(count, 2);
    S32 mw = 0;
    for (U16 i = 0; i < count; ++i)
        mw = std::max<S32>(mw, lines[i].u16WidthOfLine + 1);
    const S32 pw = mw + 4 + (count > 1 ? 20 : 0);
    const S32 ph = 17 * count + 7 * (count + 1);
    const S32 py = y + Hpanel;
    box(pBitmap, kColPanel, 480 - pw / 2, py, pw, ph, true);
    box(pBitmap, kColPanelText, 480 - pw / 2, py, pw, ph, false);
    for (U16 i = 0; i < count; ++i) {
        char buf[128];
        const size_t len = std::min<size_t>(lines[i].u8NumberOfCharsInLine, sizeof buf - 1);
        memcpy(buf, lines[i].pcStartOfText, len);
        buf[len] = 0;
        put(pBitmap, f16(), kColPanelText, 480 - (lines[i].u16WidthOfLine + 1) / 2,
            py + ph - 24 * (i + 1), buf);
    }
    draw_rows(pBitmap, rows, false, Titles::plain, 4, kColLightBlue, kColPanelText, kColPanelText);
    T_MENU_vDrawMenuActiveItem(pBitmap, psWindowSpec);
}

} // namespace tmenu
