// The menu layers the view task draws: the hot menu, the main menu with its
// tab bar, sub-menus (also info, floating and single-centred menus), the
// confirmation box and the quick menu. Each draw takes RES_MENU for the
// whole frame so a menu never changes half-drawn; widths are measured from
// the texts and controls of the shown entries at every draw.
#include "core/l_utils.h"
#include "core/u_convert.h"
#include "graphics/color.h"
#include "graphics/g_nav_icons.h"
#include "graphics/graphics.h"
#include "graphics/icons.h"
#include "lang/menus.h"
#include "lang/nav.h"
#include "navstore/t_nav_store.h"
#include "ui/t_menu_internal.h"
#include "ui/u_dialog.h"
#include "ui/u_fonts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace tmenu {

namespace {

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

constexpr S32 kRowHeight = 60;
constexpr S32 kRowPitch = 59;
constexpr S32 kMaxWidth = 637;
constexpr S32 kHotTop = 476;

COLOR col(U32 entry) {
    return gCOLOR_pcolColorTable ? gCOLOR_pcolColorTable[entry] : 0;
}

const FONT_DEF* f16() {
    return std_16x17_font_def_ptr;
}
const FONT_DEF* f11() {
    return std_11x14_font_def_ptr;
}

const char* text(LANG_TEXT* t) {
    return t ? (*t)[nCurrentLanguage] : "";
}

S32 width(const FONT_DEF* f, const char* s) {
    return (f && s) ? static_cast<S32>(G_STRING_u32GetWidth(f, reinterpret_cast<const BYTE*>(s)))
                    : 0;
}
S32 height(const FONT_DEF* f) {
    return f ? static_cast<S32>(G_FONTS_u32GetHeight(f)) : 0;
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

S32 icon_w(const ICON* ic) {
    return ic ? ic->nWidth : 0;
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

// ---- row titles
//
// Entries that act on a record (a route or waypoint under the cursor, the
// last one made, the route travelled) carry its name after their title.
// The records are copied while the widths are measured, so drawing the rows
// needs no look-up; the buffers are only touched under RES_MENU.

constexpr S32 kCursoredRoutes = 5;
ROUTE s_CursoredRouteList[kCursoredRoutes];
ROUTE s_LastSavedRoute;
ROUTE s_CurrentTravelingRoute;
WAYPOINT s_CursorWaypoint;
WAYPOINT s_LastCreatedWaypoint;
LORPATH_HEADER s_CursorLorpathHeader;

using Titles = RowTitles;

constexpr U8 kStayvorIcon = 71; // 'G', the position-hold waypoint

bool is_action_list_with_record(const MENU_ITEM* it) {
    return it->control == M_ACTION_LIST && it->parameters.actionList.FourCharId != 0;
}

bool is_travelled_route_entry(const MENU_ITEM* it) {
    return it->control == M_ACTION && it->priority == MENU_CURRENT_ACTIVE_ROUTE;
}

// The slot (0 to 4) of a key "IRT0" to "IRT4", else -1.
S32 cursored_route_slot(FOURCHARID key) {
    for (S32 i = 0; i < kCursoredRoutes; ++i) {
        const char k[5] = {'I', 'R', 'T', static_cast<char>('0' + i), 0};
        if (key == FCID(k)) return i;
    }
    return -1;
}

// A record index held in a settings value; anything beyond 16 bits names
// no record (a route number of -1 must not wrap onto a slot).
U16 record_index(U32 v) {
    return v > 0xFFFF ? NAV_NO_ID : static_cast<U16>(v);
}

const ICON* waypoint_icon(const WAYPOINT& w) {
    return g_NAV_Icons_Large[w.u8Icon < g_NAV_u32IconsLargeCount ? w.u8Icon : 0];
}

// Copies a record's name into `out`; record names need not end in a NUL.
template <size_t N> void name_of(const char (&name)[N], char* out, size_t size) {
    size_t n = 0;
    while (n + 1 < size && n < N && name[n]) {
        out[n] = name[n];
        ++n;
    }
    out[n] = 0;
}

// Copies the record an entry acts on into its name buffer (and gives a
// waypoint's or path's entry that record's icon). An action list keyed to
// anything else is a programming error the unit cannot recover from.
void copy_record(MENU_ITEM* it) {
    if (is_travelled_route_entry(it)) {
        S32 route = -1;
        memset(&s_CurrentTravelingRoute, 0, sizeof s_CurrentTravelingRoute);
        if (H_DATABASE_bFetchS32(FCID("CCRT"), &route, nullptr, nullptr) && route >= 0)
            T_NAV_vCopyRoute(record_index(static_cast<U32>(route)), &s_CurrentTravelingRoute);
        return;
    }
    if (!is_action_list_with_record(it)) return;
    const FOURCHARID key = it->parameters.actionList.FourCharId;
    U32 v = 0xFFFFFFFF;
    H_DATABASE_bFetchU32(key, &v, nullptr, nullptr);
    if (const S32 slot = cursored_route_slot(key); slot >= 0) {
        memset(&s_CursoredRouteList[slot], 0, sizeof(ROUTE));
        T_NAV_vCopyRoute(record_index(v), &s_CursoredRouteList[slot]);
    } else if (key == FCID("ICWP") || key == FCID("CLWC")) {
        WAYPOINT& w = key == FCID("ICWP") ? s_CursorWaypoint : s_LastCreatedWaypoint;
        memset(&w, 0, sizeof w);
        T_NAV_vCopyWaypoint(record_index(v), &w);
        it->pMenuIcon = waypoint_icon(w);
    } else if (key == FCID("ICIT")) {
        memset(&s_CursorLorpathHeader, 0, sizeof s_CursorLorpathHeader);
        T_NAV_vCopyLorpathHeader(static_cast<U16>(v & 0xFF), &s_CursorLorpathHeader);
        it->pMenuIcon = &Quillon_Lorpath_icon;
    } else if (key == FCID("CLRT")) {
        memset(&s_LastSavedRoute, 0, sizeof s_LastSavedRoute);
        T_NAV_vCopyRoute(record_index(v), &s_LastSavedRoute);
    } else {
        ERROR_error(__FILE_NAME__, __LINE__, "FCID Not in menu list");
        U_RESET_vReset(FALSE, FALSE);
    }
}

// The name an entry carries after its title under `rule`, from the buffers
// copy_record filled; false when it carries none.
bool appended_name(const MENU_ITEM* it, Titles rule, char* out, size_t size) {
    out[0] = 0;
    if (rule == Titles::plain) return false;
    if (is_travelled_route_entry(it)) {
        if (rule != Titles::full) return false;
        S32 route = -1;
        if (!H_DATABASE_bFetchS32(FCID("CCRT"), &route, nullptr, nullptr) || route < 0)
            return false;
        name_of(s_CurrentTravelingRoute.sName, out, size);
        return true;
    }
    if (!is_action_list_with_record(it)) return false;
    const FOURCHARID key = it->parameters.actionList.FourCharId;
    if (const S32 slot = cursored_route_slot(key); slot >= 0) {
        name_of(s_CursoredRouteList[slot].sName, out, size);
        return true;
    }
    if (rule != Titles::full) return false;
    if (key == FCID("ICWP"))
        name_of(s_CursorWaypoint.sName, out, size);
    else if (key == FCID("CLWC"))
        name_of(s_LastCreatedWaypoint.sName, out, size);
    else if (key == FCID("ICIT"))
        name_of(s_CursorLorpathHeader.sName, out, size);
    else if (key == FCID("CLRT"))
        name_of(s_LastSavedRoute.sName, out, size);
    else
        return false;
    return true;
}

// The title before any name: a waypoint entry whose waypoint holds a
// position is titled after that.
const char* base_title(const MENU_ITEM* it, Titles rule) {
    if (rule == Titles::full && it->control == M_ACTION_LIST) {
        const FOURCHARID key = it->parameters.actionList.FourCharId;
        if ((key == FCID("CLWC") && s_LastCreatedWaypoint.u8Icon == kStayvorIcon) ||
            (key == FCID("ICWP") && s_CursorWaypoint.u8Icon == kStayvorIcon))
            return text(&lang::Stayvor);
    }
    return text(it->pMenuTitle);
}

// The title a row shows, held for drawing it.
struct RowTitle {
    char s[96];
    RowTitle(const MENU_ITEM* it, Titles rule) { row_title(it, rule, s, sizeof s); }
};

// The width of the title as measured for the row: the plain title (or the
// position-hold one when wider), and for an entry that carries a name the
// widths of "-" and of that name.
S32 measured_title_width(const MENU_ITEM* it) {
    S32 w =
        std::max(width(f16(), text(it->pMenuTitle)), width(f16(), base_title(it, Titles::full)));
    char name[24];
    if (appended_name(it, Titles::full, name, sizeof name))
        w += width(f16(), "-") + width(f16(), name);
    return w;
}

// Digits of a whole number.
S32 digits(double x) {
    x = std::fabs(x);
    return x < 1 ? 1 : static_cast<S32>(std::floor(std::log10(x)) + 1);
}

U32 T_MENU_u32FindNumericEntryBoxWidth(const CONTROL_PARAMETERS* p, DATA_FORMAT f) {
    const M_NUMERIC_ENTRY_PARAMETERS& n = p->numEntry;
    S32 c;
    if (f == DF_FLOAT)
        c = std::max(digits(n.maxValue.fVal), digits(n.minValue.fVal)) + n.u8precision;
    else if (f == DF_UNSIGNED32)
        c = std::max(digits(n.maxValue.u32Val), digits(n.minValue.u32Val));
    else
        c = std::max(digits(n.maxValue.s32Val), digits(n.minValue.s32Val)) + 1;
    char zeros[24];
    c = std::clamp<S32>(c, 1, 20);
    memset(zeros, '0', static_cast<size_t>(c));
    zeros[c] = 0;
    return static_cast<U32>(width(f11(), zeros) + 6);
}

bool icons_beside_titles() {
    switch (s.activeMenu) {
    case NO_MENU:
    case ZIPMENU_MENU:
    case MAIN_MENU:
    case INFO_MENU:
    case FLOATING_MENU:
    case SINGLE_CENTERED_MENU:
        return true;
    default:
        return false;
    }
}

// The title and control widths of one entry.
S32 entry_width(MENU_ITEM* it, bool selected) {
    const S32 title = measured_title_width(it);
    const S32 value = width(f16(), it->value_string);
    S32 T = title + 10 + value, C = 0;
    const CONTROL_PARAMETERS& p = it->parameters;
    switch (it->control) {
    case M_SLIDER:
    case M_SLIDER_VARIABLE_STEP:
    case M_SLIDER_IMMEDIATE: {
        const S32 L = width(f11(), p.slider.pCtrlTextLeft ? text(p.slider.pCtrlTextLeft)
                                                          : p.slider.minString);
        const S32 R = width(f11(), p.slider.pCtrlTextRight ? text(p.slider.pCtrlTextRight)
                                                           : p.slider.maxString);
        const S32 w = std::max(p.slider.pCtrlTextLeft ? L + 4 : L, R);
        T = title + 22 + width(f16(), it->value_string) + w;
        C = 2 * w + 160;
        break;
    }
    case M_PROGRESS_BAR: {
        const S32 L = width(f11(), p.progress.pCtrlTextLeft ? text(p.progress.pCtrlTextLeft)
                                                            : p.progress.minString);
        const S32 R = width(f11(), p.progress.pCtrlTextRight ? text(p.progress.pCtrlTextRight)
                                                             : p.progress.maxString);
        T = title + 22 + width(f16(), it->value_string) + std::max(L, R);
        C = 2 * std::max(L, R) + 160;
        break;
    }
    case M_NUMERIC_ENTRY: {
        const S32 L = width(f11(), p.numEntry.pCtrlTextLeft ? text(p.numEntry.pCtrlTextLeft)
                                                            : p.numEntry.minString);
        const S32 R = width(f11(), p.numEntry.pCtrlTextRight ? text(p.numEntry.pCtrlTextRight)
                                                             : p.numEntry.maxString);
        T = title + 22 + width(f16(), it->value_string) + std::max(L, R) + 4;
        C = static_cast<S32>(T_MENU_u32FindNumericEntryBoxWidth(&p, it->dataFormat)) + 36 +
            2 * (std::max(L, R) + 4);
        break;
    }
    case M_SELECTION_BOX:
        T = title + 10;
        if (selected) {
            S32 h = height(f11());
            if (!p.selector.pSelectionList && p.selector.pSelectionIcons &&
                p.selector.numberSelections > 0 &&
                p.selector.pSelectionIcons[p.selector.numberSelections - 1])
                h = p.selector.pSelectionIcons[p.selector.numberSelections - 1]->nHeight;
            C = p.selector.numberSelections == 0
                    ? 16
                    : static_cast<S32>(s.minSelectorWidth) + 2 * ((h - 1) / 2) + 18;
        } else {
            C = width(f16(), it->value_string) + 8;
        }
        break;
    case M_ANGLE_ADJUST:
        T = title + icon_w(&Radar_hdg_left_icon) + icon_w(&Radar_hdg_right_icon) + 16;
        C = icon_w(p.angleadjust.pChkIcon) + 10 +
            (p.angleadjust.pChkItemName ? width(f11(), text(p.angleadjust.pChkItemName)) : 0);
        break;
    case M_ACTION_LIST:
    case M_ACTION_LIST_SHRUNKEN:
        T = title + 10;
        break;
    case M_ACTION_EXT:
        if (p.actionExt.bDispIconOnly) T = value;
        break;
    default:
        break;
    }
    // Title and value text share the row: room for both, whatever the control.
    T = std::max(T, title + 10 + value + 8);
    if (it->pMenuIcon && icons_beside_titles()) T += it->pMenuIcon->nWidth + 6;
    if (it->control == M_CHECK_LIST || it->control == M_CHECK_BOX) T += 44;
    return std::max(T, C);
}

} // namespace

void row_title(const MENU_ITEM* it, RowTitles rule, char* out, size_t size) {
    if (!out || size == 0) return;
    char name[24];
    if (appended_name(it, rule, name, sizeof name))
        snprintf(out, size, "%s %s", base_title(it, rule), name);
    else
        snprintf(out, size, "%s", base_title(it, rule));
}

namespace {

// ---- rows

// A row: box, icon, title and value, as unselected rows show them.
void draw_row(BITMAP* b, MENU_ITEM* it, S32 x, S32 y, S32 w, bool withIcon, Titles titles,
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
    MENU_ITEM* it = selected_item();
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

// The visible rows from the top row, hanging from `top`; the selected
// row's corner is kept for its control.
void draw_rows(BITMAP* b, S32 x, S32 top, S32 w, S32 first, S32 last, bool withIcon, Titles titles,
               S32 valueGap, U32 fill = kColLightBlue, U32 outline = kColNavy,
               U32 ink = kColTitle) {
    for (S32 i = first; i <= last && i < s.numActiveMenuItems; ++i) {
        MENU_ITEM* it = s.activeMenuList[i];
        if (!it) continue;
        const S32 y = top - (i - first) * kRowPitch - kRowHeight + 1;
        draw_row(b, it, x, y, w, withIcon, titles, valueGap, fill, outline, ink);
        if (i == s.activeMenuItemIndex) s.activeItemAnchor = {x, y};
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

S32 tab_bar_height() {
    return height(f11()) + 10;
}

} // namespace

U32 T_MENU_u32FindMinMenuWidths(S32 numMenuItems) {
    s.minSelectorWidth = 0;
    if (numMenuItems < 0) {
        s.minMenuWidth = 0;
        return 0;
    }
    MENU_ITEM* sel = selected_item();
    if (sel && sel->control == M_SELECTION_BOX) {
        const M_SELECTION_BOX_PARAMETERS& p = sel->parameters.selector;
        S32 w = 0;
        for (U32 i = 0; i < p.numberSelections; ++i) {
            S32 c = 0;
            if (p.pSelectionList) {
                c = width(f11(), text(p.pSelectionList[i])) + 4;
                c += c % 2;
            } else if (p.pSelectionIcons && p.pSelectionIcons[i]) {
                c = p.pSelectionIcons[i]->nWidth + 2;
            }
            w = std::max(w, c);
        }
        s.minSelectorWidth = static_cast<U32>(std::clamp(w, 148, 590));
    }
    S32 W = 0;
    if (numMenuItems == 0) {
        W = width(f16(), text(&lang::No_Menus_Available)) + 12;
    } else {
        for (S32 i = 0; i < numMenuItems && i < kMaxShown; ++i) {
            MENU_ITEM* it = s.activeMenuList[i];
            if (!it) continue;
            T_MENU_vUpdateDisplayStrings(it, FALSE);
            copy_record(it);
            W = std::max(W, entry_width(it, it == sel));
        }
    }
    if (W + 2 > 640) W = kMaxWidth;
    s.minMenuWidth = static_cast<U32>(W);
    return s.minMenuWidth;
}

void T_MENU_vDrawHotMenuLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
    if (!pBitmap) return;
    MenuLock lock;
    if (s.bMenuHidden || s.activeMenu != ZIPMENU_MENU) return;
    if (s.activeHotMenu < 0 || s.activeHotMenu >= kHotMenus ||
        s.hotMenus[s.activeHotMenu].list.numMenuItems <= 0) {
        T_MENU_vDoRemoveMenus(FALSE);
        return;
    }
    const S32 n = s.numActiveMenuItems;
    if (!s.bShowMenuList) {
        MENU_ITEM* it = selected_item();
        if (!it) return;
        T_MENU_vUpdateDisplayStrings(it, FALSE);
        const S32 W = static_cast<S32>(s.minMenuWidth);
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
    if (s.activeMenuItemIndex == 0) {
        s.TopMenuItem = 0;
        s.BottomMenuItem = std::min(kRows, std::max<S32>(n, 1)) - 1;
    }
    const S32 W = static_cast<S32>(T_MENU_u32FindMinMenuWidths(n));
    if (s.activeMenuItemIndex > s.BottomMenuItem) {
        s.BottomMenuItem = s.activeMenuItemIndex;
        if (n >= 8) s.TopMenuItem = s.activeMenuItemIndex - 6;
    }
    const S32 x = (640 - W) / 2 + 159;
    const S32 r = visible_rows(s.TopMenuItem, s.BottomMenuItem, kRows);
    const S32 outerH = r * kRowPitch + 5;
    box(pBitmap, kColWhite, x - 2, kHotTop - outerH + 1, W + 4, outerH, true);
    box(pBitmap, kColNavy, x - 1, kHotTop - outerH + 2, W + 2, outerH - 2, true);
    const S32 top = kHotTop - 2;
    if (n <= 0) {
        no_menus(pBitmap, x, top, W);
        return;
    }
    draw_rows(pBitmap, x, top, W, s.TopMenuItem, s.BottomMenuItem, true, Titles::full, 4);
    if (s.TopMenuItem > 0 || s.BottomMenuItem < n - 1) {
        POINT a{x, kHotTop - outerH + 1};
        T_MENU_vDrawMoreDownTab(pBitmap, &a, static_cast<U32>(W), s.TopMenuItem > 0,
                                s.BottomMenuItem < n - 1, TRUE, FALSE);
    }
    T_MENU_vDrawMenuActiveItem(pBitmap, psWindowSpec);
}

void T_MENU_vDrawMainMenuLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
    if (!pBitmap) return;
    MenuLock lock;
    if (s.bMenuHidden || s.activeMenu != MAIN_MENU) return;
    if (s.bActivatingMainMenu) {
        T_MENU_vUpdateActiveMenuList();
        s.bActivatingMainMenu = FALSE;
    }
    const S32 H = pBitmap->pixels_high;
    // The tab bar.
    S32 shown = 0;
    for (const MENU_TAB& t : s.mainMenuTabs)
        shown += t.bTabActive ? 1 : 0;
    const MENU_TAB* active =
        (s.activeTab >= 0 && s.activeTab < kTabs) ? &s.mainMenuTabs[s.activeTab] : nullptr;
    const S32 activeW = active && active->bTabActive
                            ? width(f11(), text(active->pTabTitle)) + icon_w(active->pTabIcon) + 16
                            : 0;
    const S32 B = 44 * std::max(shown - 1, 0) + 4 + activeW;
    S32 barW = B + 6, otherW = 44, thisW = activeW;
    if (B > 630) {
        barW = 636;
        otherW = shown > 1 ? (626 - activeW) / (shown - 1) : 0;
        thisW = 626 - (shown - 1) * otherW;
    }
    const S32 x0 = 160 + s.s32MainMenuOffset;
    const S32 barH = tab_bar_height();
    const S32 barY = H - barH;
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
    // The list below the bar.
    const S32 n = s.numActiveMenuItems;
    const S32 W = std::max(std::min(B, 630) + 2, static_cast<S32>(T_MENU_u32FindMinMenuWidths(n)));
    s.minMenuWidth = static_cast<U32>(W);
    const S32 r = visible_rows(s.TopMenuItem, s.BottomMenuItem, kRows);
    const S32 outerH = r * kRowPitch + 3;
    const S32 top = barY - 1;
    box(pBitmap, kColWhite, x0, top - outerH + 1, W + 4, outerH, true);
    box(pBitmap, kColNavy, x0 + 1, top - outerH + 2, W + 2, outerH - 2, true);
    if (n <= 0) {
        no_menus(pBitmap, x0 + 2, top - 1, W);
    } else {
        draw_rows(pBitmap, x0 + 2, top - 1, W, s.TopMenuItem, s.BottomMenuItem, false,
                  Titles::plain, 2);
        if (s.TopMenuItem > 0 || s.BottomMenuItem < n - 1) {
            POINT a{x0 + 2, top - 1};
            T_MENU_vDrawMoreDownTab(pBitmap, &a, static_cast<U32>(W), s.TopMenuItem > 0,
                                    s.BottomMenuItem < n - 1, FALSE, FALSE);
        }
    }
    s.MenuItemRange[s.menuLevel] = {s.BottomMenuItem, s.TopMenuItem, s.activeMenuItemIndex};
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
    const S32 top = top_row();
    const S32 bottom = std::min(n - 1, top + kRows - 1);
    if (is_sub_menu(m)) s.MenuItemRange[s.menuLevel] = {bottom, top, s.activeMenuItemIndex};
    // The header's name.
    const char* name = "";
    if (m == INFO_MENU && s.activeInfoMenu >= 0 && s.activeInfoMenu < kInfoMenus) {
        name = text(s.infoMenus[s.activeInfoMenu].pInfoMenuName);
    } else if (m == FLOATING_MENU && s.activeFloatingMenu >= 0 &&
               s.activeFloatingMenu < kFloatingMenus) {
        const FLOATING_MENU_SLOT& f = s.floatingMenus[s.activeFloatingMenu];
        name = f.bDisplayAltName ? f.aStrAltName : text(f.pFloatingMenuName);
    } else if (m != SINGLE_CENTERED_MENU) {
        const S32 slot = s.activeSubMenu[s.menuLevel];
        if (slot >= 0 && slot < kSubMenus) name = text(s.subMenus[slot].pSubMenuName);
    }
    S32 W = static_cast<S32>(T_MENU_u32FindMinMenuWidths(n));
    if (m != SINGLE_CENTERED_MENU && width(f11(), name) > W + 4) W = width(f11(), name) + 4;
    s.minMenuWidth = static_cast<U32>(W);
    S32 x = 0;
    if (m == ZIPMENU_SUB_MENU) x = 332 + s.s32MainMenuOffset;
    if (m == SINGLE_CENTERED_MENU) x = (800 - W) / 2;
    S32 y = pBitmap->pixels_high - 1;
    if (m != SINGLE_CENTERED_MENU) {
        const S32 hh = tab_bar_height();
        box(pBitmap, kColWhite, x, y - hh + 1, W + 4, hh, true);
        box(pBitmap, kColNavy, x + 1, y - hh + 2, W + 2, hh - 2, true);
        box(pBitmap, kColLightBlue, x + 2, y - hh + 3, W, hh - 4, true);
        put(pBitmap, f11(), kColBlack, x + 2 + (W - width(f11(), name)) / 2, y - hh + 7, name);
        y -= hh;
    } else {
        y = 240 + kRowHeight / 2;
    }
    const S32 r = visible_rows(top, bottom, kRows);
    const S32 outerH = r * kRowPitch + 2;
    box(pBitmap, kColWhite, x, y - outerH + 1, W + 4, outerH, true);
    box(pBitmap, kColNavy, x + 1, y - outerH + 2, W + 2, outerH - 2, true);
    if (n <= 0) {
        no_menus(pBitmap, x + 2, y - 1, W);
        return;
    }
    draw_rows(pBitmap, x + 2, y - 1, W, top, bottom, false, Titles::routes, 4);
    if (top > 0 || bottom < n - 1) {
        POINT a{x + 2, y - 1};
        T_MENU_vDrawMoreDownTab(pBitmap, &a, static_cast<U32>(W), top > 0, bottom < n - 1, FALSE,
                                FALSE);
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
    MENU_ITEM* it = selected_item();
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
    const S32 n = s.numActiveMenuItems;
    const char* caption = text(&lang::Quick_Setup);
    const S32 rowsW = static_cast<S32>(T_MENU_u32FindMinMenuWidths(n));
    const S32 W = std::max(width(f16(), caption), rowsW) + 4;
    const S32 Hpanel = std::min(n, kQuickRows) * kRowHeight + 36;
    const S32 x = 480 - W / 2;
    const S32 y = (480 - Hpanel) / 2;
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
    const S32 top = y + Hpanel - 30;
    s.minMenuWidth = static_cast<U32>(W - 4);
    draw_rows(pBitmap, x + 2, top, W - 4, s.TopMenuItem, std::min(s.TopMenuItem + 2, n - 1), false,
              Titles::plain, 4, kColLightBlue, kColPanelText, kColPanelText);
    T_MENU_vDrawMenuActiveItem(pBitmap, psWindowSpec);
}

} // namespace tmenu
