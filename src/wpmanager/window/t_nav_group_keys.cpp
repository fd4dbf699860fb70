// The manager's keys in every mode and focus, its option menus (the trees,
// their keys) and the multi-selection toggle. Every consumed key gives at
// most one click.
#include "wpmanager/window/t_nav_group.h"
#include "wpmanager/window/t_nav_group_priv.h"

#include "autopilot/client/u_quillon.h"
#include "chart/views/t_chart_nav.h"
#include "core/runtime/h_database.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/lsvc.h"
#include "lang/dialogs.h"
#include "lang/nav.h"
#include "lang/readouts.h"
#include "lang/wpmanager.h"
#include "nav/engine/t_nav.h"
#include "nav/engine/t_nav_alarm.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_nvram.h"
#include "navstore/store/t_nav_store.h"
#include "unitlink/client/u_peerweave.h"
#include "wpmanager/window/t_nav_group_actions.h"
#include "nav/note/t_nav_note.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

// --- Menu trees ------------------------------------------------------------------------
// A menu is built into a pool of static items each time it opens, so it
// always opens with its first item highlighted and the rest idle.
constexpr int kMenuPool = 64;

struct MenuEntry {
    LANG_TEXT* name;
    WPM_ACTION_FP action;
    std::initializer_list<MenuEntry> children;
};

struct MenuTree {
    GROUP_MGR_MENU_ITEM items[kMenuPool];
    int used = 0;
};

GROUP_MGR_MENU_ITEM* build(MenuTree& t, std::initializer_list<MenuEntry> entries,
                           GROUP_MGR_MENU_ITEM* parent) {
    GROUP_MGR_MENU_ITEM* first = nullptr;
    GROUP_MGR_MENU_ITEM* prev = nullptr;
    for (const MenuEntry& e : entries) {
        if (!e.name || t.used >= kMenuPool) continue;
        GROUP_MGR_MENU_ITEM* it = &t.items[t.used++];
        *it = GROUP_MGR_MENU_ITEM{
            GROUP_MGR_MENU_ITEM_STATE_IDLE, e.name, parent, nullptr, e.action, prev, nullptr};
        if (prev) prev->next = it;
        if (!first) first = it;
        prev = it;
        if (e.children.size() > 0) it->first_child = build(t, e.children, it);
    }
    return first;
}

GROUP_MGR_MENU_ITEM* build_menu(MenuTree& t, std::initializer_list<MenuEntry> entries) {
    t.used = 0;
    GROUP_MGR_MENU_ITEM* first = build(t, entries, nullptr);
    if (first) first->status = GROUP_MGR_MENU_ITEM_STATE_HIGHLIGHTED;
    return first;
}

MenuTree s_OptionsTree, s_RowTree;
POPUP_MENU_WINDOW s_OptionsWindow, s_RowWindow;

// An entry that is present only when the condition holds.
LANG_TEXT* when(bool b, LANG_TEXT* t) {
    return b ? t : nullptr;
}

GROUP_MGR_MENU_ITEM* options_menu(void) {
    const bool shared = T_GATEWAY_NAV_bGatewayFound() != FALSE;
    const bool local = !shared;
    const bool connected = U_NAV_QUILLON_bIsQuillonConnectedBefore() != FALSE;
    const bool recording = T_QUILLON_bIsLorpathRecordActive() != FALSE;
    BOOLEAN ipno = FALSE, ipne = FALSE, ctre = FALSE;
    H_DATABASE_bFetchBoolean(FCID("IPNO"), &ipno, nullptr, nullptr);
    H_DATABASE_bFetchBoolean(FCID("IPNE"), &ipne, nullptr, nullptr);
    H_DATABASE_bFetchBoolean(FCID("CTRE"), &ctre, nullptr, nullptr);
    const bool quillonNav = U_NAV_QUILLON_bIsQuillonNavigationEnabled() != FALSE;
    using namespace lang;
    return build_menu(
        s_OptionsTree,
        {{&New,
          nullptr,
          {{&New_Group, T_NAV_GROUP_vNewGroup, {}},
           {&New_Waypoint, T_NAV_GROUP_vNewWaypoint, {}},
           {&New_Route, T_NAV_GROUP_vNewRoute, {}},
           {when(local && connected && !recording && !ipno, &New_Lorpath),
            T_NAV_GROUP_vNewLorpath,
            {}}}},
         {&Select_Multiple_and,
          nullptr,
          {{&Delete_Choice, T_NAV_GROUP_vSelectMultipleAndDelete, {}},
           {&Wpm_Export, T_NAV_GROUP_vSelectMultipleAndExport, {}},
           {&Duplicate, T_NAV_GROUP_vSelectMultipleAndDuplicate, {}},
           {&Move_Choice, T_NAV_GROUP_vSelectMultipleAndMove, {}},
           {&Wpm_Share, T_NAV_GROUP_vSelectMultipleAndShare, {}},
           {&Wpm_Lock, T_NAV_GROUP_vSelectMultipleAndLock, {}},
           {&Wpm_Show, T_NAV_GROUP_vSelectMultipleAndShow, {}},
           {&Wpm_Hide, T_NAV_GROUP_vSelectMultipleAndHide, {}},
           {&Set_Waypoint_Icon, T_NAV_GROUP_vSelectMultipleAndSetWaypointIcon, {}},
           {when(local && quillonNav, &Export_to_Quillon),
            T_NAV_GROUP_vSelectMultipleAndExportToQuillon,
            {}}}},
         {&Search_By,
          nullptr,
          {{&Wpm_Name, T_NAV_GROUP_vSearchByName, {}},
           {&Distance, T_NAV_GROUP_vSearchByDistance, {}},
           {&DTM_Date, T_NAV_GROUP_vSearchByDate, {}},
           {&Wpm_Icon, T_NAV_GROUP_vSearchByIcon, {}},
           {&Icon_Category, T_NAV_GROUP_vSearchByIconCategory, {}}}},
         {&Select_All_and,
          nullptr,
          {{&Delete_Choice, T_NAV_GROUP_vSelectAllAndDelete, {}},
           {when(shared, &Delete_All_Shared_Data), T_NAV_GROUP_vSelectAllAndDeleteShared, {}},
           {&Wpm_Export, T_NAV_GROUP_vSelectAllAndExport, {}},
           {&Wpm_Share, T_NAV_GROUP_vSelectAllAndShare, {}},
           {&Wpm_Lock, T_NAV_GROUP_vSelectAllAndLock, {}},
           {&Wpm_Show, T_NAV_GROUP_vSelectAllAndShow, {}},
           {&Wpm_Hide, T_NAV_GROUP_vSelectAllAndHide, {}}}},
         {&Set_As_Default, T_NAV_GROUP_vSetAsDefaultGroup, {}},
         {when(local && connected && ipne && ctre, &BackTrack), T_NAV_GROUP_vBackTrack, {}},
         {when(local && connected && recording, &Stop_Recording_Lorpath),
          T_NAV_GROUP_vStopLorpathRecording,
          {}}});
}

// The waypoint items every waypoint row menu ends with.
#define WPM_NAV_ITEMS                                                                              \
    {&lang::Cursor_To, T_NAV_GROUP_vWaypointCursorTo, {}},                                         \
        {&lang::GoTo_, T_NAV_GROUP_vWaypointGoTo, {}},                                             \
        {&lang::Waypoint_Target, T_NAV_GROUP_vWaypointTarget, {}}, {                               \
        &lang::Waypoint_Grid, T_NAV_GROUP_vWaypointGrid, {}                                        \
    }

#define WPM_LOCAL_WAYPOINT_ITEMS                                                                   \
    {&lang::Edit_Choice, T_NAV_GROUP_vEditWaypoint, {}},                                           \
        {&lang::Delete_Choice,                                                                     \
         nullptr,                                                                                  \
         {{&lang::Selected, T_NAV_GROUP_vDeleteWaypointEX, {}},                                    \
          {&lang::All_Instances, T_NAV_GROUP_vDeleteAllInstancesWaypoint, {}}}},                   \
        {&lang::Duplicate, T_NAV_GROUP_vCopyHighlightedItem, {}},                                  \
        {&lang::Save_As, T_NAV_GROUP_vSaveAsWaypoint, {}},                                         \
        {&lang::Move_Choice, T_NAV_GROUP_vCutHighlightedItem, {}}, WPM_NAV_ITEMS

GROUP_MGR_MENU_ITEM* row_menu(U16 id) {
    using namespace lang;
    const bool routeBrowsed = wpm::kind_of(g_wpm.currentGroup) == WpmKind::route;
    switch (wpm::kind_of(id)) {
    case WpmKind::group:
        return build_menu(s_RowTree, {{&Open, T_NAV_GROUP_vOpenDirectory, {}},
                                      {&Add_Remove, T_NAV_GROUP_vAddRemoveGroup, {}},
                                      {&Edit_Choice, T_NAV_GROUP_vEditGroup, {}},
                                      {&Delete_Choice, T_NAV_GROUP_vDeleteGroupEX, {}},
                                      {&Move_Choice, T_NAV_GROUP_vMoveGroup, {}}});
    case WpmKind::waypoint:
        if (routeBrowsed)
            return build_menu(s_RowTree, {{&Reorder, T_NAV_GROUP_vRouteEditReorder, {}},
                                          WPM_LOCAL_WAYPOINT_ITEMS});
        return build_menu(s_RowTree, {WPM_LOCAL_WAYPOINT_ITEMS});
    case WpmKind::peer:
        if (routeBrowsed)
            return build_menu(s_RowTree, {{&Reorder, T_NAV_GROUP_vRouteEditReorder, {}},
                                          WPM_LOCAL_WAYPOINT_ITEMS});
        return build_menu(s_RowTree, {WPM_NAV_ITEMS});
    case WpmKind::route:
        return build_menu(s_RowTree,
                          {{&Open, T_NAV_GROUP_vOpenDirectory, {}},
                           {&Travel,
                            nullptr,
                            {{&Forward, T_NAV_GROUP_vTravelRouteForward, {}},
                             {&Reverse, T_NAV_GROUP_vTravelRouteReverse, {}}}},
                           {&Add_Remove, T_NAV_GROUP_vAddRemoveRoute, {}},
                           {&Edit_Choice, T_NAV_GROUP_vEditRoute, {}},
                           {&Delete_Choice,
                            nullptr,
                            {{&Selected, T_NAV_GROUP_vDeleteRouteEX, {}},
                             {&All_Instances, T_NAV_GROUP_vDeleteAllInstancesRoute, {}}}},
                           {&Duplicate, T_NAV_GROUP_vDupicateRoute, {}},
                           {&Save_As, T_NAV_GROUP_vSaveAsRoute, {}},
                           {&Move_Choice, T_NAV_GROUP_vMoveRoute, {}},
                           {&Wpm_Info, T_NAV_GROUP_vRouteInfo, {}}});
    case WpmKind::track:
        return build_menu(s_RowTree,
                          {{&Edit_Choice, T_NAV_GROUP_vEditTrack, {}},
                           {&Delete_Choice,
                            nullptr,
                            {{&Selected, T_NAV_GROUP_vDeleteTrackEX, {}},
                             {&All_Instances, T_NAV_GROUP_vDeleteAllInstancesTrack, {}}}},
                           {&Duplicate, T_NAV_GROUP_vDupicateTrack, {}},
                           {&Save_As, T_NAV_GROUP_vSaveAsTrack, {}},
                           {&Move_Choice, T_NAV_GROUP_vMoveTrack, {}}});
    case WpmKind::lorpath: {
        const bool nav = U_NAV_QUILLON_bIsQuillonNavigationEnabled() != FALSE;
        return build_menu(s_RowTree,
                          {{&Edit_Choice, T_NAV_GROUP_vEditLorpath, {}},
                           {when(nav, &Navigate_to_Start), T_NAV_GROUP_vNavToLorpathStart, {}},
                           {when(nav, &Navigate_to_End), T_NAV_GROUP_vNavToLorpathEnd, {}},
                           {&Delete_Choice,
                            nullptr,
                            {{&Selected, T_NAV_GROUP_vDeleteLorpathEX, {}},
                             {&All_Instances, T_NAV_GROUP_vDeleteAllInstancesLorpath, {}}}},
                           {&Duplicate, T_NAV_GROUP_vDupicateLorpath, {}},
                           {&Move_Choice, T_NAV_GROUP_vMoveLorpath, {}},
                           {&Wpm_Info, T_NAV_GROUP_vLorpathInfo, {}}});
    }
    case WpmKind::none:
        break;
    }
    return nullptr;
}

// Actions after which the tree is collected: the unlinked items go.
bool collects_garbage(WPM_ACTION_FP fn) {
    static const WPM_ACTION_FP kCollecting[] = {
        T_NAV_GROUP_vSelectMultipleAndDelete,  T_NAV_GROUP_vSelectMultipleAndShare,
        T_NAV_GROUP_vSelectMultipleAndLock,    T_NAV_GROUP_vSelectMultipleAndShow,
        T_NAV_GROUP_vSelectMultipleAndHide,    T_NAV_GROUP_vSelectAllAndDelete,
        T_NAV_GROUP_vSelectAllAndDeleteShared, T_NAV_GROUP_vSelectAllAndShare,
        T_NAV_GROUP_vSelectAllAndLock,         T_NAV_GROUP_vSelectAllAndShow,
        T_NAV_GROUP_vSelectAllAndHide,         T_NAV_GROUP_vRouteEditDelete,
        T_NAV_GROUP_vDeleteAllInstancesTrack,
    };
    return std::find(std::begin(kCollecting), std::end(kCollecting), fn) != std::end(kCollecting);
}

GROUP_MGR_MENU_ITEM* highlighted_item(GROUP_MGR_MENU_ITEM* first) {
    for (GROUP_MGR_MENU_ITEM* it = first; it; it = it->next) {
        if (it->status == GROUP_MGR_MENU_ITEM_STATE_HIGHLIGHTED) return it;
        if (it->status == GROUP_MGR_MENU_ITEM_STATE_EXPANDED && it->first_child)
            return highlighted_item(it->first_child);
    }
    return nullptr;
}

void all_idle(GROUP_MGR_MENU_ITEM* first) {
    for (GROUP_MGR_MENU_ITEM* it = first; it; it = it->next) {
        it->status = GROUP_MGR_MENU_ITEM_STATE_IDLE;
        if (it->first_child) all_idle(it->first_child);
    }
}

GROUP_MGR_MENU_ITEM* list_first(GROUP_MGR_MENU_ITEM* it) {
    while (it->last)
        it = it->last;
    return it;
}

GROUP_MGR_MENU_ITEM* list_last(GROUP_MGR_MENU_ITEM* it) {
    while (it->next)
        it = it->next;
    return it;
}

// --- Bars and list -------------------------------------------------------------------------
void enter_reorder_texts(void) {
    char name[21];
    wpm::name_of(g_wpm.editGroup, name, sizeof name);
    snprintf(g_wpm.instruction, sizeof g_wpm.instruction, "%s: %s, %s %s",
             wpm::text(&lang::Edit_Route), name, wpm::text(&lang::then_select),
             wpm::text(&lang::Save));
    snprintf(g_wpm.low, sizeof g_wpm.low, "%s %s", wpm::text(&lang::Save), name);
}

bool can_go_up(void) {
    return wpm::kind_of(g_wpm.parentGroup) == WpmKind::group ||
           wpm::kind_of(g_wpm.currentGroup) == WpmKind::route;
}

void finish_multi_select(void) {
    if (g_wpm.s_FuncPtr_MultiSelectDone) {
        if (g_wpm.multiSelectKind == GROUP_MULTI_SELECT_SETWAYPOINTICON &&
            g_wpm.selectedCount == 0) {
            T_NAV_GROUP_vSwitchToBrowseMode();
            g_wpm.selectedCount = 0;
            g_wpm.highlight = 0;
            g_wpm.input = STATE_ITEM_LIST;
            T_NAV_GROUP_bEnterDirectory(g_wpm.currentGroup, NAV_NO_ID);
        } else {
            g_wpm.s_FuncPtr_MultiSelectDone();
        }
        if (g_wpm.multiSelectKind == GROUP_MULTI_SELECT_DUPLICATE ||
            g_wpm.multiSelectKind == GROUP_MULTI_SELECT_MOVE)
            T_NAV_GROUP_vPasteSelectedItems(0);
    }
    g_wpm.s_FuncPtr_MultiSelectDone = nullptr;
    g_wpm.multiSelectKind = 0;
}

void low_bar_cursor(CURSOR_POSITION dir) {
    switch (dir) {
    case CURSOR_NORTH:
        g_wpm.input = STATE_SORTBY_MENU;
        wpm::click(true);
        return;
    case CURSOR_SOUTH:
        if (g_wpm.listCount == 0) {
            wpm::click(false);
            return;
        }
        if (g_wpm.mode == MODE_REORDER_WAYPOINT_IN_ROUTE) {
            snprintf(g_wpm.instruction, sizeof g_wpm.instruction, "%s",
                     wpm::text(&lang::Up_Down_to_move_waypoint));
            snprintf(g_wpm.low, sizeof g_wpm.low, "%s", wpm::text(&lang::Options));
        }
        g_wpm.input = STATE_ITEM_LIST;
        g_wpm.highlight = 0;
        T_NAV_GROUP_vComputeChartScale();
        wpm::click(true);
        return;
    case CURSOR_WEST:
        if (g_wpm.mode != MODE_REORDER_WAYPOINT_IN_ROUTE && can_go_up()) {
            g_wpm.input = STATE_ITEM_LIST;
            wpm::go_up();
            wpm::click(true);
        } else {
            wpm::click(false);
        }
        return;
    case CURSOR_EAST:
        switch (g_wpm.mode) {
        case MODE_BROWSE: {
            const U32 h = wpm::font_height();
            const POINT anchor{wpm_text_width(g_wpm.low) + 172, static_cast<S32>(453 - 3 * h)};
            wpm::open_menu(&s_OptionsWindow, options_menu(), anchor, false);
            wpm::click(true);
            return;
        }
        case MODE_EDIT_GROUP: {
            // The owner's Save: a new group is no longer one its form left.
            const U32 waits = nav_nvram_wait_mark();
            nav_group_saved(g_wpm.editGroup);
            const bool stored = !nav_nvram_waits_since(waits);
            T_NAV_GROUP_vSwitchToBrowseMode();
            T_NAV_GROUP_vClearGroupDeleteBackup();
            if (!stored) wpm::say_not_stored(&lang::No_Groups);
            wpm::click(stored);
            return;
        }
        case MODE_EDIT_ROUTE:
        case MODE_REORDER_WAYPOINT_IN_ROUTE: {
            const U16 r = g_wpm.editGroup;
            if (ROUTE* route = T_NAV_pGetRoute(NAV_ROUTE_INDEX(r)))
                T_NAV_bSaveRoute(NAV_ROUTE_INDEX(r), route, FALSE);
            T_NAV_GROUP_vSwitchToBrowseMode();
            T_NAV_GROUP_vClearRouteEditBackups();
            wpm::click(true);
            return;
        }
        case MODE_MULTI_SELECT:
            finish_multi_select();
            wpm::click(true);
            return;
        case MODE_SEARCH:
            T_NAV_GROUP_vExitSearch();
            wpm::click(true);
            return;
        case MODE_PASTE:
            T_NAV_GROUP_vPasteSelectedItems(0);
            wpm::click(true);
            return;
        default:
            return;
        }
    default:
        wpm::click(false);
        return;
    }
}

void reverse_route(void) {
    const U16 r = g_wpm.currentGroup;
    if (T_NAV_bIsRouteActive(NAV_ROUTE_INDEX(r))) {
        T_NAV_vSetNavUINote(&lang::Data_In_Use, nullptr, FALSE);
        wpm::click(false);
        return;
    }
    MutexHold lock(RES_NAV_DATA);
    std::reverse(g_wpm.list, g_wpm.list + g_wpm.listCount);
    wpm::fill_window();
    ROUTE* route = T_NAV_pGetRoute(NAV_ROUTE_INDEX(r));
    if (route) {
        T_NAV_bStoreOldRoute(NAV_ROUTE_INDEX(r));
        ROUTE copy = *route;
        const U16 n = std::min<U16>(g_wpm.listCount, NAV_MAX_ROUTE_POINTS);
        std::copy_n(g_wpm.list, n, copy.anWaypoint);
        T_NAV_bSaveRoute(NAV_ROUTE_INDEX(r), &copy, FALSE);
    }
    wpm::click(true);
}

void high_bar_cursor(CURSOR_POSITION dir) {
    const bool route = wpm::kind_of(g_wpm.currentGroup) == WpmKind::route;
    const bool search = g_wpm.mode == MODE_SEARCH;
    if (dir == CURSOR_SOUTH) {
        g_wpm.input = STATE_OPTIONS_MENU;
        wpm::click(true);
    } else if (dir == CURSOR_EAST && route && !search) {
        reverse_route();
    } else if (dir == CURSOR_EAST && !route && !search && g_wpm.sortChoice < 5) {
        ++g_wpm.sortChoice;
        g_wpm.sortOrder = static_cast<SORTBY_ORDER>(g_wpm.sortOrder + 1);
        T_NAV_GROUP_vShowItemListSortByOrder();
        wpm::click(true);
    } else if (dir == CURSOR_WEST && !route && !search && g_wpm.sortChoice >= 1) {
        --g_wpm.sortChoice;
        g_wpm.sortOrder = static_cast<SORTBY_ORDER>(g_wpm.sortOrder - 1);
        T_NAV_GROUP_vShowItemListSortByOrder();
        wpm::click(true);
    } else {
        wpm::click(false);
    }
}

void list_up(void) {
    if (g_wpm.mode == MODE_REORDER_WAYPOINT_IN_ROUTE)
        T_NAV_GROUP_vRouteEditChangeWaypointOrder(
            static_cast<U16>(g_wpm.firstShown + g_wpm.highlight), 1);
    if (g_wpm.highlight != NAV_NO_ID && g_wpm.highlight > 0) {
        --g_wpm.highlight;
        T_NAV_GROUP_vComputeChartScale();
    } else if (g_wpm.firstShown > 0) {
        --g_wpm.firstShown;
        wpm::fill_window();
        T_NAV_GROUP_vComputeChartScale();
    } else if (g_wpm.mode != MODE_REORDER_WAYPOINT_IN_ROUTE) {
        g_wpm.input = STATE_OPTIONS_MENU;
        g_wpm.highlight = NAV_NO_ID;
    }
    wpm::click(true);
}

void list_down(void) {
    if (g_wpm.mode == MODE_REORDER_WAYPOINT_IN_ROUTE)
        T_NAV_GROUP_vRouteEditChangeWaypointOrder(
            static_cast<U16>(g_wpm.firstShown + g_wpm.highlight), 0);
    if (g_wpm.highlight == NAV_NO_ID) {
        wpm::click(false);
    } else if (g_wpm.highlight + 1 < g_wpm.showCount) {
        ++g_wpm.highlight;
        T_NAV_GROUP_vComputeChartScale();
        wpm::click(true);
    } else if (g_wpm.firstShown + g_wpm.showCount < g_wpm.listCount) {
        ++g_wpm.firstShown;
        wpm::fill_window();
        T_NAV_GROUP_vComputeChartScale();
        wpm::click(true);
    } else {
        wpm::click(false);
    }
}

void open_row_menu(GROUP_MGR_MENU_ITEM* first) {
    wpm::open_menu(&s_RowWindow, first, g_wpm.rowMenuAnchor, true);
}

void multi_select_right(U16 id) {
    using namespace lang;
    const WpmKind k = wpm::kind_of(id);
    const S32 kind = g_wpm.multiSelectKind;
    if (k == WpmKind::group || k == WpmKind::route) {
        const bool sel =
            T_NAV_GROUP_bItemSelected(id, g_wpm.currentGroup, g_wpm.parentGroup) != FALSE;
        LANG_TEXT* toggle = sel ? &Deselect : &Select;
        if (kind == GROUP_MULTI_SELECT_SHARE || kind == GROUP_MULTI_SELECT_LOCK) {
            open_row_menu(build_menu(s_RowTree, {{toggle, T_NAV_GROUP_vSelectItem, {}}}));
        } else if (kind == GROUP_MULTI_SELECT_DUPLICATE && k == WpmKind::group) {
            open_row_menu(build_menu(s_RowTree, {{&Open, T_NAV_GROUP_vOpenDirectory, {}}}));
        } else if (kind == GROUP_MULTI_SELECT_SETWAYPOINTICON ||
                   kind == GROUP_MULTI_SELECT_EXPORT_TO_QUILLON) {
            T_NAV_GROUP_vOpenDirectory(0);
        } else {
            open_row_menu(build_menu(s_RowTree, {{&Open, T_NAV_GROUP_vOpenDirectory, {}},
                                                 {toggle, T_NAV_GROUP_vSelectItem, {}}}));
        }
        wpm::click(true);
        return;
    }
    bool refuse = k == WpmKind::none || k == WpmKind::peer;
    if (kind == GROUP_MULTI_SELECT_SETWAYPOINTICON &&
        (k == WpmKind::track || k == WpmKind::lorpath))
        refuse = true;
    if (wpm::is_mob_waypoint(id) && kind != GROUP_MULTI_SELECT_DELETE &&
        kind != GROUP_MULTI_SELECT_EXPORT && kind != GROUP_MULTI_SELECT_EXPORT_TO_QUILLON)
        refuse = true;
    if (k == WpmKind::lorpath &&
        (kind == GROUP_MULTI_SELECT_SHARE || kind == GROUP_MULTI_SELECT_LOCK))
        refuse = true;
    if (kind == GROUP_MULTI_SELECT_EXPORT_TO_QUILLON) {
        if (k != WpmKind::waypoint && k != WpmKind::lorpath) refuse = true;
        if (!refuse) {
            const bool sel =
                T_NAV_GROUP_bItemSelected(id, g_wpm.currentGroup, g_wpm.parentGroup) != FALSE;
            S32& counter = k == WpmKind::waypoint ? g_wpmWaypointsSelected : g_wpmLorpathsSelected;
            if (!sel && counter >= 16) refuse = true;
            if (!refuse) counter += sel ? -1 : 1;
        }
    }
    if (refuse) {
        wpm::click(false);
        return;
    }
    T_NAV_GROUP_vSelectItem(0);
    wpm::click(true);
}

void edit_group_right(U16 id) {
    const WpmKind k = wpm::kind_of(id);
    // In the edited group itself a row is offered for removal; elsewhere a
    // group opens and an item is linked into the edited group.
    if (g_wpm.currentGroup == g_wpm.editGroup) {
        LANG_TEXT* q = nullptr;
        switch (k) {
        case WpmKind::group:
            q = &lang::Delete_Group_Q;
            break;
        case WpmKind::route:
            q = &lang::Delete_Route_Q;
            break;
        case WpmKind::waypoint:
        case WpmKind::peer:
            q = &lang::Delete_Waypoint_Q;
            break;
        case WpmKind::track:
            q = &lang::Delete_Track_Q;
            break;
        case WpmKind::lorpath:
            q = &lang::Delete_Lorpath_Q;
            break;
        default:
            break;
        }
        if (!q) {
            wpm::click(false);
            return;
        }
        g_wpm.confYes = T_NAV_GROUP_vRemoveItemConfirm;
        T_NAV_CONF_vSetup(q, T_NAV_GROUP_vNavConfYes, nullptr);
        wpm::click(true);
        return;
    }
    if (k == WpmKind::group) {
        T_NAV_GROUP_vOpenDirectory(0);
        wpm::click(true);
        return;
    }
    if (k == WpmKind::peer || wpm::is_mob_waypoint(id) || k == WpmKind::none) {
        wpm::click(false);
        return;
    }
    BOOLEAN ok = FALSE;
    bool waits = false;
    {
        MutexHold lock(RES_NAV_DATA);
        const U32 mark = nav_nvram_wait_mark();
        ok = T_NAV_GROUP_DATA_bAddLink(g_wpm.editGroup, id);
        if (ok) wpm_undo_append(id, false);
        waits = ok && nav_nvram_waits_since(mark);
    }
    // Linked in memory, but the flash has no room for it yet.
    if (waits) {
        wpm::say_not_stored(&lang::No_Groups);
        wpm::click(false);
        return;
    }
    LANG_TEXT* word = k == WpmKind::waypoint ? &lang::Cursor_Waypoint_Title
                      : k == WpmKind::route  ? &lang::Route
                      : k == WpmKind::track  ? &lang::Track
                                             : &lang::Lorpath;
    char name[21], group[21], note[256];
    wpm::name_of(id, name, sizeof name);
    wpm::name_of(g_wpm.editGroup, group, sizeof group);
    snprintf(note, sizeof note, "%s %s %s %s", wpm::text(word), name,
             wpm::text(ok ? &lang::added_to_Group : &lang::is_already_in_the_Group), group);
    T_NAV_GROUP_vSetNavUIRawNoteWithTimeout(note, 2);
    wpm::click(true);
}

void edit_route_right(U16 id) {
    const WpmKind k = wpm::kind_of(id);
    if (k == WpmKind::route || k == WpmKind::group) {
        T_NAV_GROUP_vOpenDirectory(0);
        wpm::click(true);
        return;
    }
    if (g_wpm.currentGroup == g_wpm.editGroup) {
        if (k == WpmKind::waypoint || k == WpmKind::peer) {
            open_row_menu(
                build_menu(s_RowTree, {{&lang::Reorder, T_NAV_GROUP_vRouteEditReorder, {}},
                                       {&lang::Delete_Choice, T_NAV_GROUP_vRouteEditDelete, {}}}));
            wpm::click(true);
        } else {
            wpm::click(false);
        }
        return;
    }
    const ROUTE* route = wpm::route_of(g_wpm.editGroup);
    if ((k != WpmKind::waypoint && k != WpmKind::peer) || wpm::is_mob_waypoint(id) || !route ||
        RT_POINTS(route) >= NAV_MAX_ROUTE_POINTS) {
        wpm::click(false);
        return;
    }
    BOOLEAN result = FALSE;
    {
        MutexHold lock(RES_NAV_DATA);
        T_NAV_bStoreOldRoute(NAV_ROUTE_INDEX(g_wpm.editGroup));
        const U16 wp = k == WpmKind::peer ? T_NAV_TWR_u16CopyLocal(id) : id;
        result = T_NAV_GROUP_DATA_bRouteAddLink(g_wpm.editGroup, wp);
    }
    char name[21], rname[21], note[256];
    wpm::name_of(id, name, sizeof name);
    wpm::name_of(g_wpm.editGroup, rname, sizeof rname);
    if (result == 1) {
        snprintf(note, sizeof note, "%s %s %s %s", wpm::text(&lang::Cursor_Waypoint_Title), name,
                 wpm::text(&lang::added_to_route), rname);
        T_NAV_GROUP_vSetNavUIRawNoteWithTimeout(note, 2);
        wpm::click(true);
    } else {
        snprintf(note, sizeof note, "%s %s %s", wpm::text(&lang::Cursor_Waypoint_Title), name,
                 wpm::text(&lang::was_the_last_added));
        T_NAV_GROUP_vSetNavUIRawNoteLeftWithTimeout(note, 2);
        wpm::click(false);
    }
}

void list_right(void) {
    const U16 id = wpm::highlighted_id();
    const WpmKind k = wpm::kind_of(id);
    switch (g_wpm.mode) {
    case MODE_BROWSE:
        if (GROUP_MGR_MENU_ITEM* m = row_menu(id)) {
            open_row_menu(m);
            wpm::click(true);
        } else {
            wpm::click(false);
        }
        return;
    case MODE_EDIT_GROUP:
        edit_group_right(id);
        return;
    case MODE_EDIT_ROUTE:
        edit_route_right(id);
        return;
    case MODE_MULTI_SELECT:
        multi_select_right(id);
        return;
    case MODE_SEARCH:
        if (k == WpmKind::none) {
            wpm::click(false);
        } else {
            open_row_menu(
                build_menu(s_RowTree, {{&lang::Jump_To, T_NAV_GROUP_vSearchJumpTo, {}},
                                       {&lang::Delete_Choice, T_NAV_GROUP_vSearchDeleteEX, {}}}));
            wpm::click(true);
        }
        return;
    case MODE_PASTE:
        if ((k == WpmKind::group && (g_wpm.selectedCount == 0 || id != g_wpm.selected[0])) ||
            k == WpmKind::route) {
            T_NAV_GROUP_vOpenDirectory(0);
            wpm::click(true);
        } else {
            wpm::click(false);
        }
        return;
    case MODE_WAYPOINTSETTINGS:
        T_NAV_GROUP_vEditWaypointSettingsDiag(0);
        return;
    case MODE_REORDER_WAYPOINT_IN_ROUTE:
        enter_reorder_texts();
        g_wpm.mode = MODE_EDIT_ROUTE;
        wpm::click(true);
        return;
    default:
        wpm::click(false);
        return;
    }
}

void list_cursor(CURSOR_POSITION dir) {
    switch (dir) {
    case CURSOR_NORTH:
        list_up();
        return;
    case CURSOR_SOUTH:
        list_down();
        return;
    case CURSOR_WEST:
        if (g_wpm.mode != MODE_REORDER_WAYPOINT_IN_ROUTE && g_wpm.mode != MODE_SEARCH &&
            can_go_up()) {
            wpm::go_up();
            T_NAV_GROUP_vComputeChartScale();
            wpm::click(true);
        } else {
            wpm::click(false);
        }
        return;
    case CURSOR_EAST:
        list_right();
        return;
    default:
        // The diagonals do not occur with four-way registration: consumed.
        return;
    }
}

void exit_key(void) {
    if (g_wpm.input == STATE_ITEM_LIST) {
        g_wpm.input = STATE_OPTIONS_MENU;
        g_wpm.highlight = NAV_NO_ID;
        if (g_wpm.mode == MODE_REORDER_WAYPOINT_IN_ROUTE) enter_reorder_texts();
        wpm::click(true);
        return;
    }
    switch (g_wpm.mode) {
    case MODE_BROWSE:
        T_NAV_GROUP_vExitMainWindow();
        wpm::click(true);
        return;
    case MODE_SEARCH:
        T_NAV_GROUP_vExitSearch();
        wpm::click(true);
        return;
    case MODE_EDIT_GROUP:
    case MODE_EDIT_ROUTE:
    case MODE_REORDER_WAYPOINT_IN_ROUTE:
        g_wpm.confYes = T_NAV_GROUP_vDiscardChangesConfirm;
        T_NAV_CONF_vSetup(&lang::Exit_and_Discard, T_NAV_GROUP_vNavConfYes, nullptr);
        wpm::click(true);
        return;
    default:
        T_NAV_GROUP_vReturnToBrowseState();
        wpm::click(true);
        return;
    }
}

void zoom_key(bool in) {
    S32 incn = 0;
    if (!H_DATABASE_bFetchS32(FCID("INCN"), &incn, nullptr, nullptr) ||
        (in ? incn < 9 : incn > 24)) {
        wpm::click(false);
        return;
    }
    H_DATABASE_bUpdateValueS32(FCID("INCN"), in ? incn - 1 : incn + 1, P_NORMAL);
    wpm::click(true);
}

void mark_key(void) {
    if (g_wpm.mode == MODE_SEARCH) T_NAV_GROUP_vExitSearch();
    BOOLEAN active = FALSE;
    if (H_DATABASE_bFetchBoolean(FCID("ICAC"), &active, nullptr, nullptr) && active)
        H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), FALSE, P_NORMAL);
    T_NAV_vHandleMark();
    g_wpm.input = STATE_ITEM_LIST;
    T_NAV_GROUP_bEnterDirectory(g_wpm.currentGroup, g_wpm.newMarked);
}

void goto_key(void) {
    const U16 id = wpm::highlighted_id();
    const WpmKind k = wpm::kind_of(id);
    if ((g_wpm.mode == MODE_BROWSE || g_wpm.mode == MODE_SEARCH) &&
        g_wpm.input == STATE_ITEM_LIST && (k == WpmKind::waypoint || k == WpmKind::peer)) {
        T_NAV_vGoToWaypoint(id);
        T_NAV_GROUP_vExitMainWindow();
        wpm::click(true);
    } else {
        wpm::click(false);
    }
}

} // namespace

S32 g_wpmWaypointsSelected = 0;
S32 g_wpmLorpathsSelected = 0;
U32 g_wpmUndo[WPM_LIST_MAX];
U32 g_wpmUndoCount = 0;

void wpm_undo_append(U16 id, bool removed) {
    if (g_wpmUndoCount >= WPM_LIST_MAX) return;
    g_wpmUndo[g_wpmUndoCount++] = id | (removed ? 0x80000000u : 0u);
}

namespace wpm {

void open_menu(POPUP_MENU_WINDOW* w, GROUP_MGR_MENU_ITEM* first, POINT anchor, bool centred) {
    w->parent = POPUP_WINDOW{nullptr,
                             TRUE,
                             anchor,
                             0,
                             0,
                             nullptr,
                             T_NAV_GROUP_vMenuWindowDraw,
                             T_NAV_GROUP_bMenuWindowHandleKeys,
                             nullptr,
                             nullptr};
    w->pMenu = first;
    w->bVeticalCentered = centred ? TRUE : FALSE;
    w->parent.bActive = first ? TRUE : FALSE;
    g_wpm.popup = &w->parent;
    redraw();
}

void close_popup(POPUP_WINDOW* w) {
    if (w->pDestoryFunc) {
        MutexHold lock(RES_NAV_DATA);
        w->pDestoryFunc(w);
    }
    w->bActive = FALSE;
}

} // namespace wpm

BOOLEAN T_NAV_GROUP_bMenuWindowHandleKeys(POPUP_WINDOW* pWindow, const MSG_KEY_CHANGE* pKey) {
    auto* w = reinterpret_cast<POPUP_MENU_WINDOW*>(pWindow);
    GROUP_MGR_MENU_ITEM* it = highlighted_item(w->pMenu);
    if (!it) return FALSE;
    auto close_all = [&] {
        all_idle(w->pMenu);
        wpm::close_popup(pWindow);
    };
    if (pKey->key == KEY_MASK_EXIT) {
        close_all();
        wpm::click(true);
        return TRUE;
    }
    if (pKey->key != KEY_MASK_CURSOR) {
        wpm::click(false);
        return TRUE;
    }
    switch (pKey->cursor) {
    case CURSOR_NORTH:
    case CURSOR_SOUTH: {
        GROUP_MGR_MENU_ITEM* to = pKey->cursor == CURSOR_NORTH
                                      ? (it->last ? it->last : list_last(it))
                                      : (it->next ? it->next : list_first(it));
        if (to == it) {
            wpm::click(false);
            return TRUE;
        }
        it->status = GROUP_MGR_MENU_ITEM_STATE_IDLE;
        to->status = GROUP_MGR_MENU_ITEM_STATE_HIGHLIGHTED;
        wpm::click(true);
        return TRUE;
    }
    case CURSOR_WEST:
        if (it->parent) {
            it->status = GROUP_MGR_MENU_ITEM_STATE_IDLE;
            it->parent->status = GROUP_MGR_MENU_ITEM_STATE_HIGHLIGHTED;
        } else {
            close_all();
        }
        wpm::click(true);
        return TRUE;
    case CURSOR_EAST:
        if (it->first_child) {
            it->status = GROUP_MGR_MENU_ITEM_STATE_EXPANDED;
            for (GROUP_MGR_MENU_ITEM* c = it->first_child; c; c = c->next)
                c->status = GROUP_MGR_MENU_ITEM_STATE_IDLE;
            it->first_child->status = GROUP_MGR_MENU_ITEM_STATE_HIGHLIGHTED;
            wpm::click(true);
            return TRUE;
        }
        {
            const WPM_ACTION_FP fn = it->p2Function;
            close_all();
            wpm::click(true);
            if (fn) {
                MutexHold lock(RES_NAV_DATA);
                fn(0);
                if (collects_garbage(fn))
                    T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(
                        T_NAV_GROUP_DATA_nGetRootGroup());
            }
        }
        return TRUE;
    default:
        wpm::click(false);
        return TRUE;
    }
}

BOOLEAN T_NAV_GROUP_bHandleKeys(const MSG_KEY_CHANGE* pKey) {
    if (!pKey) return FALSE;
    T_NAV_GROUP_vExitAlarmMessage();
    if (g_wpm.input == STATE_SLEEP) return FALSE;
    if (g_wpm.popup && g_wpm.popup->bActive && g_wpm.popup->pKeyHandleFunc) {
        const BOOLEAN used = g_wpm.popup->pKeyHandleFunc(g_wpm.popup, pKey);
        if (used) wpm::redraw();
        return used;
    }
    switch (pKey->key) {
    case KEY_MASK_EXIT:
        exit_key();
        break;
    case KEY_MASK_ZOOM_IN:
    case KEY_MASK_ZOOM_OUT:
        zoom_key(pKey->key == KEY_MASK_ZOOM_IN);
        break;
    case KEY_MASK_MARK:
        mark_key();
        break;
    case KEY_MASK_GOTO:
        goto_key();
        break;
    case KEY_MASK_CURSOR:
        if (g_wpm.input == STATE_OPTIONS_MENU)
            low_bar_cursor(pKey->cursor);
        else if (g_wpm.input == STATE_SORTBY_MENU)
            high_bar_cursor(pKey->cursor);
        else
            list_cursor(pKey->cursor);
        break;
    default:
        wpm::click(false);
        break;
    }
    wpm::redraw();
    return TRUE;
}

// --- Selection ------------------------------------------------------------------------------
namespace {

bool is_above(U16 group, U16 ancestor) {
    for (int steps = 0; group != NAV_NO_ID && steps < WPM_MAX_PARENT_STEPS; ++steps) {
        if (group == ancestor) return true;
        const GROUP_HEADER_V1* h = wpm::group_header(group);
        if (!h) return false;
        group = h->u16ParentIndex;
    }
    return false;
}

void add_entry(U16 id, U16 parent, U16 grandparent) {
    if (g_wpm.selectedCount >= WPM_LIST_MAX) return;
    g_wpm.selected[g_wpm.selectedCount] = id;
    g_wpm.selectedParent[g_wpm.selectedCount] = parent;
    g_wpm.selectedGrandparent[g_wpm.selectedCount] = grandparent;
    ++g_wpm.selectedCount;
}

void clear_entry(U16 i) {
    g_wpm.selected[i] = g_wpm.selectedParent[i] = g_wpm.selectedGrandparent[i] = NAV_NO_ID;
}

// Every member of group g except `except`, recorded in g.
void add_members_except(U16 g, U16 except) {
    const GROUP_HEADER_V1* h = wpm::group_header(g);
    if (!h) return;
    std::vector<bool> seen(NAV_MAX_WAYPOINTS);
    for (U16 b = h->u16FirstBodyIndex; b != NAV_NO_ID;) {
        const S32 s = NAV_GROUP_SLOT(b);
        if (s < 0 || seen[static_cast<size_t>(s)]) break;
        seen[static_cast<size_t>(s)] = true;
        GROUP_SLOT* slot = T_NAV_pGetGroupSlot(b);
        if (!slot || (slot->body.u8Status & WP_KIND_MASK) != WP_KIND_GROUP_BODY) break;
        for (U16 id : slot->body.u16Item)
            if (id != NAV_NO_ID && id != except) add_entry(id, g, h->u16ParentIndex);
        b = slot->body.u16NextIndex;
    }
}

// Replaces the selected container at entry e, which holds the item, by the
// container's other members down the way to the item.
void expand_container(U16 e, U16 item, U16 d, U16 g) {
    const U16 container = g_wpm.selected[e];
    U16 walkFrom = d;
    U16 cameFrom = item;
    if (wpm::kind_of(d) == WpmKind::route) {
        if (const ROUTE* r = wpm::route_of(d)) {
            for (U32 i = 0; i < RT_POINTS(r); ++i) {
                if (r->anWaypoint[i] == item) continue;
                add_entry(r->anWaypoint[i], d, g);
                g_wpm.selectedInRoute[i] = 1;
            }
        }
        if (container == d) {
            clear_entry(e);
            return;
        }
        walkFrom = g;
        cameFrom = d;
    }
    for (int steps = 0; walkFrom != NAV_NO_ID && steps < WPM_MAX_PARENT_STEPS; ++steps) {
        add_members_except(walkFrom, cameFrom);
        if (walkFrom == container) break;
        cameFrom = walkFrom;
        walkFrom = wpm::parent_of(walkFrom);
    }
    clear_entry(e);
}

} // namespace

// A stable compaction: used entries keep their order at the front.
void T_NAV_GROUP_vPackList(void) {
    U16 out = 0;
    for (U16 i = 0; i < g_wpm.selectedCount; ++i) {
        if (g_wpm.selected[i] == NAV_NO_ID) continue;
        if (out != i) {
            g_wpm.selected[out] = g_wpm.selected[i];
            g_wpm.selectedParent[out] = g_wpm.selectedParent[i];
            g_wpm.selectedGrandparent[out] = g_wpm.selectedGrandparent[i];
            clear_entry(i);
        }
        ++out;
    }
    g_wpm.selectedCount = out;
}

void T_NAV_GROUP_vSelectItem(S32) {
    const U16 item = wpm::highlighted_id();
    const U16 d = g_wpm.currentGroup;
    const U16 g = g_wpm.parentGroup;
    std::fill(std::begin(g_wpm.selectedInRoute), std::end(g_wpm.selectedInRoute), 0);
    for (U16 i = 0; i < g_wpm.selectedCount; ++i)
        if (g_wpm.selected[i] == item && g_wpm.selectedParent[i] == d) {
            clear_entry(i);
            T_NAV_GROUP_vPackList();
            return;
        }
    const WpmKind k = wpm::kind_of(item);
    bool removed = false, expanded = false;
    const U16 count = g_wpm.selectedCount;
    for (U16 i = 0; i < count; ++i) {
        const U16 e = g_wpm.selected[i];
        if (e == NAV_NO_ID) continue;
        const U16 p = g_wpm.selectedParent[i];
        const U16 via = wpm::kind_of(p) == WpmKind::group ? p : g_wpm.selectedGrandparent[i];
        if (k == WpmKind::group && is_above(via, item)) {
            clear_entry(i);
            removed = true;
            continue;
        }
        if (k == WpmKind::route && p == item) {
            clear_entry(i);
            removed = true;
            continue;
        }
        const bool holds = wpm::kind_of(d) == WpmKind::route
                               ? (e == d || (wpm::kind_of(e) == WpmKind::group && is_above(g, e)))
                               : (wpm::kind_of(e) == WpmKind::group && is_above(d, e));
        if (holds) {
            expand_container(i, item, d, g);
            expanded = true;
        }
    }
    if (removed || expanded) T_NAV_GROUP_vPackList();
    if (!expanded) add_entry(item, d, g);
}

BOOLEAN T_NAV_GROUP_bItemSelected(U16 item, U16 d, U16 g) {
    if (g_wpm.mode != MODE_MULTI_SELECT && g_wpm.mode != MODE_PASTE) return FALSE;
    for (U16 i = 0; i < g_wpm.selectedCount; ++i) {
        const U16 e = g_wpm.selected[i];
        if (e == NAV_NO_ID) continue;
        if (e == d || (e == item && g_wpm.selectedParent[i] == d)) return TRUE;
        if (is_above(g, e)) return TRUE;
    }
    return FALSE;
}
