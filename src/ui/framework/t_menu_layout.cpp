// What the menu layers show, prepared by the menu task: the value texts of
// the shown entries, the records the rows name, the row width and the
// corner of the selected row. The task prepares them whenever what they
// depend on changes (a menu opens or closes, a key moves or edits, a row
// comes or goes, a shown setting changes), so the draws only read them.
#include "core/runtime/l_utils.h"
#include "graphics/g_nav_icons.h"
#include "graphics/icons.h"
#include "lang/menus.h"
#include "lang/nav.h"
#include "navstore/store/t_nav_store.h"
#include "ui/framework/t_menu_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace tmenu {

namespace {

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

// The widths of a control's side texts: its words for the ends, else its
// limits as figures.
template <typename Params> std::pair<S32, S32> side_widths(const Params& p) {
    return {width(f11(), p.pCtrlTextLeft ? text(p.pCtrlTextLeft) : p.minString),
            width(f11(), p.pCtrlTextRight ? text(p.pCtrlTextRight) : p.maxString)};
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
        const auto [L, R] = side_widths(p.slider);
        const S32 w = std::max(p.slider.pCtrlTextLeft ? L + 4 : L, R);
        T = title + 22 + width(f16(), it->value_string) + w;
        C = 2 * w + 160;
        break;
    }
    case M_PROGRESS_BAR: {
        const auto [L, R] = side_widths(p.progress);
        T = title + 22 + width(f16(), it->value_string) + std::max(L, R);
        C = 2 * std::max(L, R) + 160;
        break;
    }
    case M_NUMERIC_ENTRY: {
        const auto [L, R] = side_widths(p.numEntry);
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

// The selected row's corner, where `p` hangs the rows; it stays where it was
// while the selected row is not shown.
void place_selected(const RowsPlace& p) {
    for (S32 i = p.first; i <= p.last && i < s.numActiveMenuItems; ++i)
        if (s.activeMenuList[i] && i == s.activeMenuItemIndex)
            s.activeItemAnchor = {p.x, p.top - (i - p.first) * kRowPitch - kRowHeight + 1};
}

void prepare_hot() {
    if (s.activeHotMenu < 0 || s.activeHotMenu >= kHotMenus ||
        s.hotMenus[s.activeHotMenu].list.numMenuItems <= 0) {
        // The view's hot menu has no entries of its own (left after a view
        // change, or its entries withdrawn): it closes.
        T_MENU_vDoRemoveMenus(FALSE);
        return;
    }
    if (!s.bShowMenuList) {
        // One entry being adjusted: its text follows its value; the width
        // and the row's place stay those of the whole list.
        T_MENU_vUpdateDisplayStrings(selected_item(), FALSE);
        return;
    }
    const S32 n = s.numActiveMenuItems;
    if (s.activeMenuItemIndex == 0) {
        s.TopMenuItem = 0;
        s.BottomMenuItem = std::min(kRows, std::max<S32>(n, 1)) - 1;
    }
    T_MENU_u32FindMinMenuWidths(n);
    if (s.activeMenuItemIndex > s.BottomMenuItem) {
        s.BottomMenuItem = s.activeMenuItemIndex;
        if (n >= 8) s.TopMenuItem = s.activeMenuItemIndex - 6;
    }
    place_selected(hot_rows());
}

// The list is as wide as the tab bar at least.
void prepare_main() {
    const S32 rows = static_cast<S32>(T_MENU_u32FindMinMenuWidths(s.numActiveMenuItems));
    s.minMenuWidth = static_cast<U32>(std::max(std::min(tab_bar().tabsW, 630) + 2, rows));
    place_selected(main_rows());
}

// The list is as wide as the name over it at least.
void prepare_sub() {
    S32 W = static_cast<S32>(T_MENU_u32FindMinMenuWidths(s.numActiveMenuItems));
    const S32 name = width(f11(), sub_menu_name());
    if (s.activeMenu != SINGLE_CENTERED_MENU && name > W + 4) W = name + 4;
    s.minMenuWidth = static_cast<U32>(W);
    place_selected(sub_rows());
}

// The rows are as wide as the caption over them at least.
void prepare_quick() {
    const S32 rows = static_cast<S32>(T_MENU_u32FindMinMenuWidths(s.numActiveMenuItems));
    s.minMenuWidth = static_cast<U32>(std::max(width(f16(), text(&lang::Quick_Setup)), rows));
    place_selected(quick_rows());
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

RowsPlace hot_rows(void) {
    const S32 W = static_cast<S32>(s.minMenuWidth);
    return {(640 - W) / 2 + 159, kHotTop - 2, W, s.TopMenuItem, s.BottomMenuItem};
}

// The list stands on the tab bar at the foot of the screen.
RowsPlace main_rows(void) {
    const S32 barY = G_SCREEN_HEIGHT - tab_bar_height();
    return {160 + s.s32MainMenuOffset + 2, barY - 2, static_cast<S32>(s.minMenuWidth),
            s.TopMenuItem, s.BottomMenuItem};
}

// The list stands on its name's bar at the foot of the screen; a
// single-centred menu has no name bar and stands in the middle.
RowsPlace sub_rows(void) {
    const ACTIVE_MENU m = s.activeMenu;
    const S32 W = static_cast<S32>(s.minMenuWidth);
    const S32 top = top_row();
    S32 x = 0;
    if (m == ZIPMENU_SUB_MENU) x = 332 + s.s32MainMenuOffset;
    if (m == SINGLE_CENTERED_MENU) x = (800 - W) / 2;
    const S32 y =
        m == SINGLE_CENTERED_MENU ? 240 + kRowHeight / 2 : G_SCREEN_HEIGHT - 1 - tab_bar_height();
    return {x + 2, y - 1, W, top, std::min<S32>(s.numActiveMenuItems - 1, top + kRows - 1)};
}

S32 quick_panel_height(void) {
    return std::min<S32>(s.numActiveMenuItems, kQuickRows) * kRowHeight + 36;
}

// Three rows in a panel in the middle of the screen's right part.
RowsPlace quick_rows(void) {
    const S32 W = static_cast<S32>(s.minMenuWidth) + 4;
    const S32 h = quick_panel_height();
    const S32 y = (480 - h) / 2;
    return {480 - W / 2 + 2, y + h - 30, W - 4, s.TopMenuItem,
            std::min<S32>(s.TopMenuItem + 2, s.numActiveMenuItems - 1)};
}

TabBar tab_bar(void) {
    S32 shown = 0;
    for (const MENU_TAB& t : s.mainMenuTabs)
        shown += t.bTabActive ? 1 : 0;
    const MENU_TAB* active =
        (s.activeTab >= 0 && s.activeTab < kTabs) ? &s.mainMenuTabs[s.activeTab] : nullptr;
    const S32 activeW = active && active->bTabActive
                            ? width(f11(), text(active->pTabTitle)) + icon_w(active->pTabIcon) + 16
                            : 0;
    return {shown, activeW, 44 * std::max(shown - 1, 0) + 4 + activeW};
}

S32 tab_bar_height(void) {
    return height(f11()) + 10;
}

const char* sub_menu_name(void) {
    const ACTIVE_MENU m = s.activeMenu;
    if (m == INFO_MENU && s.activeInfoMenu >= 0 && s.activeInfoMenu < kInfoMenus)
        return text(s.infoMenus[s.activeInfoMenu].pInfoMenuName);
    if (m == FLOATING_MENU && s.activeFloatingMenu >= 0 && s.activeFloatingMenu < kFloatingMenus) {
        const FLOATING_MENU_SLOT& f = s.floatingMenus[s.activeFloatingMenu];
        return f.bDisplayAltName ? f.aStrAltName : text(f.pFloatingMenuName);
    }
    if (m != SINGLE_CENTERED_MENU) {
        const S32 slot = s.activeSubMenu[s.menuLevel];
        if (slot >= 0 && slot < kSubMenus) return text(s.subMenus[slot].pSubMenuName);
    }
    return "";
}

// A menu's draw shows nothing while the menus are hidden (the quick menu
// excepted), and what was prepared before stays.
void T_MENU_vPrepareShown(void) {
    const ACTIVE_MENU m = s.activeMenu;
    if (m == QUICK_SETUP_MENU) {
        if (s.quickMenu.numMenuItems > 0) prepare_quick();
        return;
    }
    if (s.bMenuHidden) return;
    if (m == ZIPMENU_MENU)
        prepare_hot();
    else if (m == MAIN_MENU)
        prepare_main();
    else if (is_sub_menu(m) || m == INFO_SUB_MENU || m == INFO_MENU || m == FLOATING_MENU ||
             m == SINGLE_CENTERED_MENU)
        prepare_sub();
}

FOURCHARID shown_value_key(const MENU_ITEM* it) {
    const CONTROL_PARAMETERS& p = it->parameters;
    switch (it->control) {
    case M_SLIDER:
    case M_SLIDER_VARIABLE_STEP:
    case M_SLIDER_IMMEDIATE:
        return p.slider.FourCharId;
    case M_PROGRESS_BAR:
        return p.progress.FourCharId;
    case M_NUMERIC_ENTRY:
        return p.numEntry.FourCharId;
    case M_SELECTION_BOX:
        return p.selector.FourCharId;
    default:
        if (is_travelled_route_entry(it)) return FCID("CCRT");
        return is_action_list_with_record(it) ? p.actionList.FourCharId : 0;
    }
}

} // namespace tmenu
