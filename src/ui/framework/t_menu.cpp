// The menu task: its loop, the tables of declared menus and items, filing
// and removal, and the list of entries the open menu shows.
#include "ui/framework/t_menu.h"

#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/system_state.h"
#include "lang/menus.h"
#include "lang/system.h"
#include "ui/framework/system_rows.h"
#include "ui/framework/t_menu_internal.h"
#include "ui/framework/ui_calls.h"
#include "ui/client/u_keyboard.h"

#include <algorithm>
#include <cstring>

namespace tmenu {

STATE s;

namespace {

constexpr FOURCHARID kTMNU = FCID("TMNU"), kCMNU = FCID("CMNU"), kCUSR = FCID("CUSR"),
                     kSUSR = FCID("SUSR"), kCCST = FCID("CCST"), kCVEW = FCID("CVEW"),
                     kCVAS = FCID("CVAS"), kSLNG = FCID("SLNG"), kIPCS = FCID("IPCS");

MENU_USER_LEVEL user_mode() {
    U32 v = M_ADVANCED;
    if (!H_DATABASE_bFetchU32(kCUSR, &v, nullptr, nullptr)) v = M_ADVANCED;
    return static_cast<MENU_USER_LEVEL>(v);
}

bool shown(const MENU_ITEM* it, MENU_USER_LEVEL mode) {
    return it->activeLevel <= mode;
}

void add_shown(const MENU_LIST& list, MENU_USER_LEVEL mode, bool onlyActive) {
    for (MENU_ITEM* it = list.pFirstItem; it && s.numActiveMenuItems < kMaxShown;
         it = it->pNextMenu)
        if (shown(it, mode) && (!onlyActive || it->bActive))
            s.activeMenuList[s.numActiveMenuItems++] = it;
}

S32 index_of(const MENU_ITEM* item) {
    for (S32 i = 0; item && i < s.numActiveMenuItems; ++i)
        if (s.activeMenuList[i] == item) return i;
    return -1;
}

S32 find_tab(LANG_TEXT* name) {
    for (S32 i = 0; name && i <= s.lastTabIndex && i < kTabs; ++i)
        if (s.mainMenuTabs[i].pTabTitle == name) return i;
    return -1;
}

S32 find_sub(LANG_TEXT* name) {
    for (S32 i = 0; name && i <= s.SubMenuIndex && i < kSubMenus; ++i)
        if (s.subMenus[i].menuRegistered && s.subMenus[i].pSubMenuName == name) return i;
    return -1;
}

S32 find_info(LANG_TEXT* name) {
    for (S32 i = 0; name && i <= s.InfoMenuIndex && i < kInfoMenus; ++i)
        if (s.infoMenus[i].pInfoMenuName == name) return i;
    return -1;
}

// While hidden, an open menu stays open but is not drawn.
void T_MENU_vHideMenus() {
    s.bMenuHidden = TRUE;
}

void T_MENU_vRestoreMenus() {
    s.bMenuHidden = FALSE;
}

S32 find_floating(LANG_TEXT* name) {
    for (S32 i = 0; name && i < kFloatingMenus; ++i)
        if (s.floatingMenus[i].pFloatingMenuName == name) return i;
    return -1;
}

// The slot of a sub-menu name: a registered slot of that name, else the
// first unregistered one (made registered); -1 when all are taken.
S32 sub_slot(LANG_TEXT* name, const ICON* icon, bool setIcon) {
    for (S32 i = 0; i < kSubMenus; ++i) {
        SUB_MENU& m = s.subMenus[i];
        if (m.menuRegistered) {
            if (m.pSubMenuName == name) {
                if (setIcon && icon && m.pHelperIcon != icon) m.pHelperIcon = icon;
                return i;
            }
            continue;
        }
        m = SUB_MENU{};
        m.pSubMenuName = name;
        m.pHelperIcon = icon;
        m.menuRegistered = TRUE;
        if (i > s.SubMenuIndex) s.SubMenuIndex = i;
        return i;
    }
    return -1;
}

// Files a sub-menu item's sub-menus; false when a slot was missing.
bool register_item_sub_menus(MENU_ITEM* it) {
    M_SUB_MENU_PARAMETERS& p = it->parameters.submenu;
    for (U32 i = 0; i < p.numberChoices; ++i) {
        LANG_TEXT* name = p.pSubMenuNames ? p.pSubMenuNames[i] : nullptr;
        const ICON* icon = p.pSubMenuIcons ? p.pSubMenuIcons[i] : nullptr;
        const S32 slot = sub_slot(name, icon, p.pSubMenuIcons != nullptr);
        if (slot < 0) return false;
        if (i == 0) p.subMenuID = slot;
    }
    return true;
}

void insert_counted(MENU_LIST* list, MENU_ITEM* item, bool rebuild) {
    if (T_MENU_bInsertItem(list, item)) ++list->numMenuItems;
    if (rebuild) T_MENU_vUpdateActiveMenuList();
}

MENU_ITEM* copy_of(const MENU_ITEM* from) {
    auto* it = static_cast<MENU_ITEM*>(H_MEMORY_pvMalloc(sizeof(MENU_ITEM)));
    *it = *from;
    it->pNextMenu = nullptr;
    return it;
}

// A new hot menu gets a copy of every item declared for all views; the
// copies do not count.
void give_all_view_items(HOT_MENU& h) {
    for (const MENU_ITEM* it = s.savedHotMenuItems.pFirstItem; it; it = it->pNextMenu)
        T_MENU_bInsertItem(&h.list, copy_of(it));
}

S32 new_hot_menu(LAYER_ID view, SPLIT_WINDOW_TYPE split) {
    for (S32 i = 0; i < kHotMenus; ++i) {
        HOT_MENU& h = s.hotMenus[i];
        if (h.view != USED_BY_NONE) continue;
        h = HOT_MENU{};
        h.view = view;
        h.type = split;
        give_all_view_items(h);
        return i;
    }
    return -1;
}

void file_hot_item(const MSG_ADD_MENU_ITEM* m, MENU_ITEM* item) {
    const LAYER_ID view = m->view;
    if (view != USED_BY_ALL) {
        bool known = false;
        for (const HOT_MENU& h : s.hotMenus)
            known = known || h.view == view;
        if (!known) new_hot_menu(view, m->splitType);
    }
    bool used = false;
    for (HOT_MENU& h : s.hotMenus) {
        const bool match = (view == USED_BY_ALL && h.view != USED_BY_NONE) ||
                           (h.view == view && h.type == m->splitType && view != USED_BY_ALL);
        if (!match) continue;
        insert_counted(&h.list, used ? copy_of(item) : item, true);
        used = true;
    }
    if (view == USED_BY_ALL) {
        insert_counted(&s.savedHotMenuItems, used ? copy_of(item) : item, false);
        used = true;
    }
    if (!used) H_MEMORY_vFree(item);
}

// The waiting list of a tab name; with `make`, a free one is taken for it.
MENU_LIST* waiting_list(LANG_TEXT* tab, bool make) {
    for (auto& w : s.waitingForTab)
        if (w.pTabName == tab) return &w.list;
    if (!make) return nullptr;
    for (auto& w : s.waitingForTab)
        if (!w.pTabName) {
            w.pTabName = tab;
            return &w.list;
        }
    return nullptr;
}

// An item for a tab that has not come (or that the user mode hides): kept
// until the tab is registered, replaced by a later declaration of the same
// title.
void keep_for_tab(const MSG_ADD_MENU_ITEM* m) {
    MENU_LIST* list = waiting_list(m->pTabName, true);
    if (!list) {
        // Tabs are told apart by their title's text array, not its words:
        // an item naming another array of the same words lands nowhere.
        log_me("menu: no tab \"%s\" for the item \"%s\", item dropped", (*m->pTabName)[0],
               m->descriptor.pMenuName ? (*m->descriptor.pMenuName)[0] : "");
        return;
    }
    if (MENU_ITEM* item = T_MENU_pMenuItemInitEntry(m)) insert_counted(list, item, false);
}

// A tab come: the items that waited for it are filed into it.
void file_waiting_items(MENU_TAB& tab) {
    for (auto& w : s.waitingForTab) {
        if (w.pTabName != tab.pTabTitle) continue;
        while (MENU_ITEM* it = w.list.pFirstItem) {
            w.list.pFirstItem = it->pNextMenu;
            it->pNextMenu = nullptr;
            insert_counted(&tab.list, it, false);
        }
        w = {};
    }
}

void T_MENU_vRegisterMenuItem(const MSG_ADD_MENU_ITEM* m) {
    MENU_LIST* list = nullptr;
    bool rebuild = true;
    if (m->pTabName) {
        const S32 t = find_tab(m->pTabName);
        if (t < 0) {
            keep_for_tab(m);
            return;
        }
        list = &s.mainMenuTabs[t].list;
    } else if (m->pSubMenuName) {
        const S32 i = find_sub(m->pSubMenuName);
        if (i < 0) return;
        list = &s.subMenus[i].list;
    } else if (m->pInfoMenuName) {
        const S32 i = find_info(m->pInfoMenuName);
        if (i < 0) return;
        list = &s.infoMenus[i].list;
    } else if (m->splitType == SPLIT_QUICK_WINDOW) {
        list = &s.quickMenu;
        rebuild = false;
    }
    MENU_ITEM* item = T_MENU_pMenuItemInitEntry(m);
    if (!item) return;
    if (list)
        insert_counted(list, item, rebuild);
    else
        file_hot_item(m, item);
}

void T_MENU_vRegisterMenuTab(const MSG_ADD_MENU_TAB* m) {
    // A slot outside the table would write past it: refused.
    if (static_cast<U32>(m->priority) >= static_cast<U32>(kTabs)) {
        log_me("menu: tab priority %u is no tab slot, tab dropped",
               static_cast<unsigned>(m->priority));
        return;
    }
    MENU_TAB& t = s.mainMenuTabs[m->priority];
    t.pTabTitle = m->pTabName;
    t.pTabIcon = m->pTabIcon;
    t.activeLevel = m->menuUserLevel;
    t.bTabActive = TRUE;
    if (static_cast<S32>(m->priority) > s.lastTabIndex) s.lastTabIndex = m->priority;
    if (s.pGoneTab == m->pTabName && s.activeMenu == MAIN_MENU) {
        s.activeTab = m->priority;
        s.pGoneTab = nullptr;
    }
    file_waiting_items(t);
    T_MENU_vUpdateActiveMenuList();
}

void T_MENU_vRegisterSubMenu(const MSG_ADD_SUB_MENU* m) {
    sub_slot(m->pSubMenuName, m->pMenuIcon, false);
}

void T_MENU_vRegisterHotMenu(const MSG_ADD_HOT_MENU* m) {
    for (const HOT_MENU& h : s.hotMenus)
        if (h.view == m->view && h.type == m->type) return;
    new_hot_menu(m->view, m->type);
}

void T_MENU_vRegisterInfoMenu(const MSG_ADD_INFO_MENU* m) {
    S32 slot = find_info(m->pInfoMenuName);
    for (S32 i = 0; slot < 0 && i < kInfoMenus; ++i)
        if (!s.infoMenus[i].pInfoMenuName) slot = i;
    if (slot < 0) return;
    s.infoMenus[slot].pInfoMenuName = m->pInfoMenuName;
    if (slot > s.InfoMenuIndex) s.InfoMenuIndex = slot;
}

void T_MENU_vRegisterFloatingMenu(const MSG_ADD_FLOATING_MENU* m) {
    if (s.activeMenu == FLOATING_MENU) return;
    S32 slot = find_floating(m->pFloatingMenuName);
    for (S32 i = 0; slot < 0 && i < kFloatingMenus; ++i)
        if (!s.floatingMenus[i].pFloatingMenuName) slot = i;
    if (slot < 0) slot = kFloatingMenus - 1;
    FLOATING_MENU_SLOT& f = s.floatingMenus[slot];
    T_MENU_vFreeList(&f.list);
    f = FLOATING_MENU_SLOT{};
    f.pFloatingMenuName = m->pFloatingMenuName;
    f.GoToKeyHandler = m->GoToKeyHandler;
    f.ExitKeyHandler = m->ExitKeyHandler;
    f.bDisplayAltName = m->bDisplayAltName;
    if (m->bDisplayAltName) memcpy(f.aStrAltName, m->aStrAltName, sizeof f.aStrAltName);
    f.aStrAltName[sizeof f.aStrAltName - 1] = 0;
}

void T_MENU_vRegisterFloatingMenuItem(const MSG_ADD_MENU_ITEM* m) {
    if (s.activeMenu == FLOATING_MENU) return;
    const S32 slot = find_floating(m->pTabName);
    if (slot < 0) return;
    MENU_ITEM* item = T_MENU_pMenuItemInitEntry(m);
    if (!item) return;
    item->bActive = TRUE;
    insert_counted(&s.floatingMenus[slot].list, item, false);
}

// Only while a floating menu is open, and not the one shown.
void T_MENU_vUnregisterFloatingMenu(const MSG_REMOVE_FLOATING_MENU* m) {
    if (s.activeMenu != FLOATING_MENU) return;
    const S32 slot = find_floating(m->pFloatingMenuName);
    if (slot < 0 || slot == s.activeFloatingMenu) return;
    T_MENU_vFreeList(&s.floatingMenus[slot].list);
    s.floatingMenus[slot] = FLOATING_MENU_SLOT{};
}

void T_MENU_vUnregisterSingleCenteredMenu(const MSG_REMOVE_SINGLE_CENTERED_MENU* m) {
    if (s.activeMenu != SINGLE_CENTERED_MENU) return;
    if (s.singleCenteredMenu.pSingleCenteredMenuName != m->pSingleCenteredMenuName) return;
    // The shown list points into this menu: it goes with it.
    s.numActiveMenuItems = 0;
    T_MENU_vFreeList(&s.singleCenteredMenu.list);
}

void first_active_tab() {
    s.activeTab = 0;
    for (S32 i = 0; i < kTabs; ++i)
        if (s.mainMenuTabs[i].bTabActive) {
            s.activeTab = i;
            return;
        }
}

void T_MENU_vUnregisterMenuTab(const MSG_REMOVE_TAB* m) {
    const S32 t = find_tab(m->pTabName);
    if (t < 0) return;
    s.mainMenuTabs[t].pTabTitle = nullptr;
    s.mainMenuTabs[t].bTabActive = FALSE;
    if (t == s.activeTab) {
        if (s.activeMenu == MAIN_MENU) {
            const MENU_ITEM* row = selected_item();
            s.pGoneTab = m->pTabName;
            s.pGoneRow = row ? row->pMenuTitle : nullptr;
            s.bGoneRowActive = s.bMenuItemActive;
            s.goneRowOffset = s.activeMenuItemIndex - s.TopMenuItem;
        }
        first_active_tab();
    }
    T_MENU_vUpdateActiveMenuList();
}

void delete_counted(MENU_LIST* list, LANG_TEXT* title) {
    if (T_MENU_bDeleteItem(list, title)) {
        --list->numMenuItems;
        T_MENU_vUpdateActiveMenuList();
    }
}

void T_MENU_vUnregisterMenuItem(const MSG_REMOVE_MENU* m) {
    if (m->pTabName) {
        const S32 t = find_tab(m->pTabName);
        if (t >= 0)
            delete_counted(&s.mainMenuTabs[t].list, m->pMenuName);
        else if (MENU_LIST* waiting = waiting_list(m->pTabName, false))
            T_MENU_bDeleteItem(waiting, m->pMenuName);
        return;
    }
    if (m->pSubMenuName) {
        const S32 i = find_sub(m->pSubMenuName);
        if (i >= 0) delete_counted(&s.subMenus[i].list, m->pMenuName);
        return;
    }
    for (HOT_MENU& h : s.hotMenus) {
        const bool match =
            (h.view == m->view && (h.type == m->splitType || m->splitType == SPLIT_FULL_WINDOW)) ||
            (m->view == USED_BY_ALL && h.view != USED_BY_NONE);
        if (match) delete_counted(&h.list, m->pMenuName);
    }
    if (m->view == USED_BY_ALL) delete_counted(&s.savedHotMenuItems, m->pMenuName);
}

// The settings this task registers for whatever is shown.
bool own_key(FOURCHARID k) {
    for (FOURCHARID own : {kSLNG, kCVEW, kCVAS, kIPCS, kCUSR})
        if (k == own) return true;
    return false;
}

bool watched(FOURCHARID k) {
    return std::find(s.watchedKeys, s.watchedKeys + s.numWatched, k) !=
           s.watchedKeys + s.numWatched;
}

// Other tasks change settings a shown row shows (a range the zoom keys set,
// the waypoint under the cursor, the route travelled): while a menu is open
// this task is told of changes to them, and its rows are prepared again. A
// setting this task registers for anyway stays as registered.
void watch_shown_values() {
    FOURCHARID want[kMaxShown];
    S32 n = 0;
    for (S32 i = 0; s.activeMenu != NO_MENU && i < s.numActiveMenuItems && i < kMaxShown; ++i) {
        const MENU_ITEM* it = s.activeMenuList[i];
        const FOURCHARID k = it ? shown_value_key(it) : 0;
        if (k && !own_key(k) && std::find(want, want + n, k) == want + n) want[n++] = k;
    }
    for (S32 i = 0; i < s.numWatched; ++i)
        if (std::find(want, want + n, s.watchedKeys[i]) == want + n)
            H_DATABASE_vUnregisterMailbox(s.watchedKeys[i], M_MENU);
    for (S32 i = 0; i < n; ++i)
        if (!watched(want[i]))
            H_DATABASE_bRegisterForDataWithConditions(want[i], M_MENU, TRUE, FALSE, FALSE);
    std::copy(want, want + n, s.watchedKeys);
    s.numWatched = n;
}

void T_MENU_vHandleNewData(const MESSAGE_NEW_DATA* m) {
    const bool hotOpen = s.activeMenu == ZIPMENU_MENU;
    switch (m->FourCharId) {
    case kCVAS:
        if (hotOpen) T_MENU_vUpdateActiveHotMenu();
        break;
    case kIPCS:
        // Another kind of chart card: once the navigation menus exist, the
        // navigation task sets them up again for the card's set of items.
        if (ui_engine().pfGPSDetected()) L_SEMA_Signal(SEMA_GPS_DETECTED);
        T_MENU_vUpdateActiveMenuList();
        break;
    case kSLNG:
    case kCUSR:
        T_MENU_vUpdateActiveMenuList();
        break;
    case kCVEW:
        if (hotOpen) T_MENU_vUpdateActiveHotMenu();
        s.s32MainMenuOffset = m->dbValue.s32Val == BIRDS_EYE_VIEW_PRIORITY ? 38 : 0;
        break;
    default:
        // A shown value changed: the rows are prepared again as this mail
        // is done, and drawn again, as a frame already under way may have
        // shown the old text.
        if (watched(m->FourCharId)) L_SEMA_Signal(SEMA_VIEW_UPDATE);
        break;
    }
}

void T_MENU_vHandleRunSystem() {
    U32 state = 0, saved = M_ADVANCED;
    BOOLEAN valid = FALSE;
    H_DATABASE_bFetchU32(kCCST, &state, nullptr, nullptr);
    const bool readable = H_DATABASE_bFetchU32(kSUSR, &saved, &valid, nullptr) && valid;
    const U32 mode = (state == STATE_POINT_OF_SALE || !readable) ? M_ADVANCED : saved;
    H_DATABASE_bUpdateValueU32(kCUSR, mode, P_NORMAL);
    H_DATABASE_bRegisterForDataWithConditions(kCUSR, M_MENU, TRUE, FALSE, FALSE);
    U_KEYBOARD_bRegisterKeys(M_MENU, KEY_MASK_MENU, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                             REGISTER_EXCLUSIVE);
    register_menu_row(system_rows::row(system_rows::ROW::USER_MODE));
}

void T_MENU_vHandleShutdown() {
    H_DATABASE_bUpdateValueU32(kSUSR, user_mode() == M_ADVANCED ? 2 : 1, P_NORMAL);
    T_MENU_vDoRemoveMenus(FALSE);
    U_KEYBOARD_bUnregisterKeys(M_MENU, KEY_MASK_MENU);
}

void T_MENU_vInit() {
    db_publish_task_mailbox(kTMNU, M_MENU, "Menu Task Maibox");
    T_MENU_vReset();
    for (FOURCHARID k : {kSLNG, kCVEW, kCVAS, kIPCS})
        H_DATABASE_bRegisterForDataWithConditions(k, M_MENU, TRUE, FALSE, FALSE);
    H_DATABASE_bUpdateValueU32(kCMNU, NO_MENU, P_DEFAULT_SETTING);
}

} // namespace

void T_MENU_vForgetGoneTab(void) {
    s.pGoneTab = nullptr;
    s.pGoneRow = nullptr;
}

MenuLock::MenuLock() {
    L_MUTEX_LockWait(RES_MENU);
}
MenuLock::~MenuLock() {
    L_MUTEX_Unlock(RES_MENU);
}

MenuChange::~MenuChange() {
    T_MENU_vPrepareShown();
    watch_shown_values();
}

void T_MENU_vReset(void) {
    for (MENU_TAB& t : s.mainMenuTabs)
        T_MENU_vFreeList(&t.list);
    for (HOT_MENU& h : s.hotMenus)
        T_MENU_vFreeList(&h.list);
    for (SUB_MENU& m : s.subMenus)
        T_MENU_vFreeList(&m.list);
    for (INFO_MENU_SLOT& m : s.infoMenus)
        T_MENU_vFreeList(&m.list);
    for (FLOATING_MENU_SLOT& m : s.floatingMenus)
        T_MENU_vFreeList(&m.list);
    T_MENU_vFreeList(&s.singleCenteredMenu.list);
    T_MENU_vFreeList(&s.quickMenu);
    T_MENU_vFreeList(&s.savedHotMenuItems);
    for (auto& w : s.waitingForTab)
        T_MENU_vFreeList(&w.list);
    TIMER_INFO* timer = s.pExitTimer;
    s = STATE{};
    s.pExitTimer = timer;
    s.activeMenu = NO_MENU;
    s.u32LastCursorDown = CURSOR_ILLEGAL;
}

bool is_sub_menu(ACTIVE_MENU m) {
    return m == ZIPMENU_SUB_MENU || (m >= MAIN_SUB_MENU && m <= MAIN_SUB_MENU_3);
}

S32& top_row(void) {
    switch (s.activeMenu) {
    case INFO_MENU:
        return s.TopInfoMenuItem;
    case FLOATING_MENU:
        return s.TopFloatingMenuItem;
    case SINGLE_CENTERED_MENU:
        return s.TopSingleCenteredMenuItem;
    default:
        return is_sub_menu(s.activeMenu) ? s.TopSubMenuItem : s.TopMenuItem;
    }
}

void write_cmnu(ACTIVE_MENU m) {
    s.activeMenu = m;
    H_DATABASE_bUpdateValueU32(kCMNU, m, P_NORMAL);
}

MENU_ITEM* selected_item(void) {
    if (s.activeMenuItemIndex < 0 || s.activeMenuItemIndex >= s.numActiveMenuItems) return nullptr;
    return s.activeMenuList[s.activeMenuItemIndex];
}

MENU_ITEM* T_MENU_pMenuItemInitEntry(const MSG_ADD_MENU_ITEM* m) {
    const MENU_DESCRIPTOR& d = m->descriptor;
    auto* it = static_cast<MENU_ITEM*>(H_MEMORY_pvMalloc(sizeof(MENU_ITEM)));
    memset(static_cast<void*>(it), 0, sizeof *it);
    it->pMenuTitle = d.pMenuName;
    it->activeLevel = d.menuUserLevel;
    it->control = d.control;
    it->priority = d.menuPriority;
    it->pMenuIcon = m->pMenuIcon;
    const CONTROL_PARAMETERS& in = d.parameters;
    CONTROL_PARAMETERS& out = it->parameters;
    FOURCHARID key = 0;
    switch (d.control) {
    case M_SLIDER:
    case M_SLIDER_IMMEDIATE:
    case M_SLIDER_VARIABLE_STEP:
        out.slider.FourCharId = key = in.slider.FourCharId;
        out.slider.valueStrSuffix = in.slider.valueStrSuffix;
        out.slider.pCtrlTextLeft = in.slider.pCtrlTextLeft;
        out.slider.pCtrlTextRight = in.slider.pCtrlTextRight;
        out.slider.pLimits = in.slider.pLimits;
        if (d.control == M_SLIDER_VARIABLE_STEP) out.slider.pLevels = in.slider.pLevels;
        break;
    case M_PROGRESS_BAR:
        out.progress.FourCharId = key = in.progress.FourCharId;
        out.progress.valueStrSuffix = in.progress.valueStrSuffix;
        out.progress.pCtrlTextLeft = in.progress.pCtrlTextLeft;
        out.progress.pCtrlTextRight = in.progress.pCtrlTextRight;
        out.progress.pLimits = in.progress.pLimits;
        break;
    case M_NUMERIC_ENTRY:
        out.numEntry.FourCharId = key = in.numEntry.FourCharId;
        out.numEntry.valueStrSuffix = in.numEntry.valueStrSuffix;
        out.numEntry.pCtrlTextLeft = in.numEntry.pCtrlTextLeft;
        out.numEntry.pCtrlTextRight = in.numEntry.pCtrlTextRight;
        out.numEntry.pLimits = in.numEntry.pLimits;
        break;
    case M_ANGLE_ADJUST:
        out.angleadjust = in.angleadjust;
        out.angleadjust.accelStep1 = out.angleadjust.accelStep2 = DB_DATA_TYPE{};
        out.angleadjust.pLimits = nullptr;
        key = in.angleadjust.FourCharId;
        break;
    case M_SELECTION_BOX:
        out.selector = in.selector;
        out.selector.CurSelection = 0;
        break;
    case M_ACTION:
    case M_ACTION_HOT:
        out.action = in.action;
        break;
    case M_ACTION_EXT:
        out.actionExt = in.actionExt;
        break;
    case M_SUB_MENU:
    case M_SUB_MENU_HOT:
        out.submenu.pSubMenuChoices = in.submenu.pSubMenuChoices;
        out.submenu.pSubMenuNames = in.submenu.pSubMenuNames;
        out.submenu.pSubMenuIcons = in.submenu.pSubMenuIcons;
        out.submenu.numberChoices = in.submenu.numberChoices;
        out.submenu.pt2Function = in.submenu.pt2Function;
        if (!register_item_sub_menus(it)) {
            H_MEMORY_vFree(it);
            return nullptr;
        }
        break;
    case M_ACTION_LIST:
    case M_ACTION_LIST_SHRUNKEN:
        out.actionList = in.actionList;
        out.actionList.bIsActive = FALSE;
        out.actionList.lastUsedMenuItem = 0;
        break;
    case M_CHECK_LIST:
    case M_CHECK_BOX:
        out.checkList = in.checkList;
        break;
    default:
        break;
    }
    if (key) {
        BOOLEAN valid = FALSE;
        DB_ATTRIBUTES a{};
        if (H_DATABASE_bFetch(key, &it->value, &valid, &a) && valid) {
            it->DataType = a.DataType;
            it->dataFormat = H_DATABASE_DataType(a.DataType);
        }
    }
    return it;
}

BOOLEAN T_MENU_bInsertItem(MENU_LIST* list, MENU_ITEM* item) {
    for (MENU_ITEM* it = list->pFirstItem; it; it = it->pNextMenu) {
        if (it->pMenuTitle != item->pMenuTitle) continue;
        MENU_ITEM* next = it->pNextMenu;
        *it = *item;
        it->pNextMenu = next;
        H_MEMORY_vFree(item);
        T_MENU_vUpdateDisplayStrings(it, FALSE);
        return FALSE;
    }
    item->pNextMenu = nullptr;
    MENU_ITEM* head = list->pFirstItem;
    if (!head) {
        list->pFirstItem = list->pLastItem = item;
    } else if (item->priority == NO_PRIORITY) {
        list->pLastItem->pNextMenu = item;
        list->pLastItem = item;
    } else if (menu_place_before(item->priority, head->priority) || head->priority == NO_PRIORITY) {
        item->pNextMenu = head;
        list->pFirstItem = item;
    } else {
        MENU_ITEM* after = head;
        while (after->pNextMenu && after->pNextMenu->priority != NO_PRIORITY &&
               menu_place_before(after->pNextMenu->priority, item->priority))
            after = after->pNextMenu;
        item->pNextMenu = after->pNextMenu;
        after->pNextMenu = item;
        if (!item->pNextMenu) list->pLastItem = item;
    }
    return TRUE;
}

BOOLEAN T_MENU_bDeleteItem(MENU_LIST* list, LANG_TEXT* title) {
    MENU_ITEM* prev = nullptr;
    for (MENU_ITEM* it = list->pFirstItem; it; prev = it, it = it->pNextMenu) {
        if (it->pMenuTitle != title) continue;
        (prev ? prev->pNextMenu : list->pFirstItem) = it->pNextMenu;
        if (list->pLastItem == it) list->pLastItem = prev;
        // An item the open menu shows goes out of the shown list with it.
        for (S32 i = 0; i < s.numActiveMenuItems; ++i)
            if (s.activeMenuList[i] == it) s.activeMenuList[i] = nullptr;
        for (MENU_ITEM*& c : s.subMenuCallingItem)
            if (c == it) c = nullptr;
        if (s.pReturnTo == it) s.pReturnTo = nullptr;
        H_MEMORY_vFree(it);
        return TRUE;
    }
    return FALSE;
}

void T_MENU_vFreeList(MENU_LIST* list) {
    for (MENU_ITEM* it = list->pFirstItem; it;) {
        MENU_ITEM* next = it->pNextMenu;
        for (S32 i = 0; i < s.numActiveMenuItems; ++i)
            if (s.activeMenuList[i] == it) s.activeMenuList[i] = nullptr;
        H_MEMORY_vFree(it);
        it = next;
    }
    *list = MENU_LIST{};
}

void T_MENU_vUpdateBottomMenuIndex(S32 rows) {
    const S32 n = s.numActiveMenuItems;
    S32& top = top_row();
    if (n == 0) {
        s.BottomMenuItem = top;
    } else if (n < rows) {
        s.BottomMenuItem = top + n - 1;
    } else {
        s.BottomMenuItem = top + rows - 1;
        if (s.BottomMenuItem >= n) {
            s.BottomMenuItem = n - 1;
            top = n - rows;
        }
    }
}

namespace {

// Selection i with the row distance `offset` kept where it fits.
void select_keeping(S32 i, S32 offset, S32& top) {
    s.activeMenuItemIndex = i;
    top = (i > offset) ? i - offset : 0;
}

} // namespace

void T_MENU_vUpdateActiveMenuList(void) {
    MENU_ITEM* const oldSelected = selected_item();
    const S32 oldIndex = s.activeMenuItemIndex;
    MENU_ITEM* const returning = s.pReturnTo;
    s.pReturnTo = nullptr;
    s.bLoopSelections = FALSE;
    s.numActiveMenuItems = 0;
    const MENU_USER_LEVEL mode = user_mode();
    S32 rows = kRows;
    switch (s.activeMenu) {
    case QUICK_SETUP_MENU:
        add_shown(s.quickMenu, static_cast<MENU_USER_LEVEL>(0xFFFFFFFFu), false);
        s.TopMenuItem = 0;
        rows = kQuickRows;
        break;
    case ZIPMENU_MENU: {
        if (s.activeHotMenu >= 0 && s.activeHotMenu < kHotMenus)
            add_shown(s.hotMenus[s.activeHotMenu].list, mode, false);
        MENU_ITEM* want = returning ? returning : oldSelected;
        const S32 i = index_of(want);
        s.activeMenuItemIndex = i >= 0 ? i : 0;
        break;
    }
    case MAIN_MENU: {
        s.lastTabIndex = 0;
        for (S32 t = 0; t < kTabs; ++t) {
            MENU_TAB& tab = s.mainMenuTabs[t];
            tab.bTabActive = tab.pTabTitle && tab.activeLevel <= mode;
            if (tab.bTabActive) s.lastTabIndex = t;
        }
        if (s.activeTab >= 0 && s.activeTab < kTabs)
            add_shown(s.mainMenuTabs[s.activeTab].list, mode, false);
        MENU_ITEM* want = returning;
        if (!returning && oldIndex >= 0) {
            want = oldSelected;
            s.currentTopOffset = oldIndex - s.TopMenuItem;
        }
        // Back on the tab its owner set up again: the row the menu stood
        // on, once it is filed again (it may come after the tab).
        if (!returning && s.pGoneRow && !s.pGoneTab) {
            for (S32 r = 0; r < s.numActiveMenuItems; ++r)
                if (s.activeMenuList[r]->pMenuTitle == s.pGoneRow) {
                    want = s.activeMenuList[r];
                    s.currentTopOffset = s.goneRowOffset;
                    s.bMenuItemActive = s.bGoneRowActive;
                    s.pGoneRow = nullptr;
                    break;
                }
        }
        const S32 i = index_of(want);
        if (i < 0) {
            s.activeMenuItemIndex = 0;
            s.TopMenuItem = 0;
            s.bMenuItemActive = FALSE;
        } else {
            s.activeMenuItemIndex = i;
            s.TopMenuItem = (i > s.currentTopOffset && s.numActiveMenuItems > kRows)
                                ? i - s.currentTopOffset
                                : 0;
        }
        break;
    }
    case ZIPMENU_SUB_MENU:
    case MAIN_SUB_MENU:
    case MAIN_SUB_MENU_1:
    case MAIN_SUB_MENU_2:
    case MAIN_SUB_MENU_3:
    case INFO_SUB_MENU: {
        const S32 slot = s.activeSubMenu[s.menuLevel];
        if (slot >= 0 && slot < kSubMenus) add_shown(s.subMenus[slot].list, mode, false);
        S32& top = top_row();
        const S32 i = index_of(returning ? returning : oldSelected);
        if (returning && i >= 0)
            s.activeMenuItemIndex = i;
        else if (i >= 0)
            select_keeping(i, oldIndex - top, top);
        else
            select_keeping(0, 0, top);
        break;
    }
    case INFO_MENU: {
        if (s.activeInfoMenu >= 0 && s.activeInfoMenu < kInfoMenus)
            add_shown(s.infoMenus[s.activeInfoMenu].list, mode, true);
        const S32 i = index_of(oldSelected);
        if (i >= 0)
            select_keeping(i, oldIndex - s.TopInfoMenuItem, s.TopInfoMenuItem);
        else
            select_keeping(0, 0, s.TopInfoMenuItem);
        break;
    }
    case FLOATING_MENU:
        if (s.activeFloatingMenu >= 0 && s.activeFloatingMenu < kFloatingMenus)
            add_shown(s.floatingMenus[s.activeFloatingMenu].list, mode, true);
        s.activeMenuItemIndex = 0;
        s.TopFloatingMenuItem = 0;
        break;
    case SINGLE_CENTERED_MENU:
        add_shown(s.singleCenteredMenu.list, mode, true);
        s.activeMenuItemIndex = 0;
        s.TopSingleCenteredMenuItem = 0;
        s.bLoopSelections = s.singleCenteredMenu.bLoopSelection;
        break;
    default:
        break;
    }
    T_MENU_vUpdateBottomMenuIndex(rows);
    if (s.activeMenu == QUICK_SETUP_MENU && s.BottomMenuItem > 2) s.BottomMenuItem = 2;
}

void T_MENU_vHandleMail(GENERIC_MESSAGE* m) {
    switch (m->Cmd) {
    case CMD_ID_SHUTDOWN:
        T_MENU_vHandleShutdown();
        break;
    case CMD_ID_NEW_DATA:
        T_MENU_vHandleNewData(reinterpret_cast<MESSAGE_NEW_DATA*>(m));
        break;
    case CMD_ID_RESET_POS:
        first_active_tab();
        H_DATABASE_bUpdateValueU32(kCUSR, M_ADVANCED, P_NORMAL);
        if (s.activeMenu != QUICK_SETUP_MENU) T_MENU_vDoRemoveMenus(FALSE);
        break;
    case CMD_ID_REGISTER_MENU_TAB:
        T_MENU_vRegisterMenuTab(reinterpret_cast<MSG_ADD_MENU_TAB*>(m));
        break;
    case CMD_ID_REGISTER_MENU_ITEM:
        T_MENU_vRegisterMenuItem(reinterpret_cast<MSG_ADD_MENU_ITEM*>(m));
        break;
    case CMD_ID_REGISTER_SUB_MENU:
        T_MENU_vRegisterSubMenu(reinterpret_cast<MSG_ADD_SUB_MENU*>(m));
        break;
    case CMD_ID_REGISTER_HOT_MENU:
        T_MENU_vRegisterHotMenu(reinterpret_cast<MSG_ADD_HOT_MENU*>(m));
        break;
    case CMD_ID_REGISTER_INFO_MENU:
        T_MENU_vRegisterInfoMenu(reinterpret_cast<MSG_ADD_INFO_MENU*>(m));
        break;
    case CMD_ID_REGISTER_FLOATING_MENU:
        T_MENU_vRegisterFloatingMenu(reinterpret_cast<MSG_ADD_FLOATING_MENU*>(m));
        break;
    case CMD_ID_UNREGISTER_FLOATING_MENU:
        T_MENU_vUnregisterFloatingMenu(reinterpret_cast<MSG_REMOVE_FLOATING_MENU*>(m));
        break;
    case CMD_ID_REGISTER_FLOATING_MENU_ITEM:
        T_MENU_vRegisterFloatingMenuItem(reinterpret_cast<MSG_ADD_MENU_ITEM*>(m));
        break;
    case CMD_ID_ACTIVATE_FLOATING_MENU:
        T_MENU_vActivateFloatingMenu(reinterpret_cast<MSG_ACTIVATE_FLOATING_MENU*>(m));
        break;
    case CMD_ID_UNREGISTER_SINGLE_CENTERED_MENU:
        T_MENU_vUnregisterSingleCenteredMenu(reinterpret_cast<MSG_REMOVE_SINGLE_CENTERED_MENU*>(m));
        break;
    case CMD_ID_REGISTER_SINGLE_CENTERED_MENU_ITEM:
        T_MENU_vRegisterSingleCenteredMenuItem(
            reinterpret_cast<MSG_ADD_SINGLE_CENTERED_MENU_ITEM*>(m));
        break;
    case CMD_ID_ACTIVATE_SINGLE_CENTERED_MENU:
        T_MENU_vActivateSingleCenteredMenu(reinterpret_cast<MSG_ACTIVATE_SINGLE_CENTERED_MENU*>(m));
        break;
    case CMD_ID_UNREGISTER_MENU_TAB:
        T_MENU_vUnregisterMenuTab(reinterpret_cast<MSG_REMOVE_TAB*>(m));
        break;
    case CMD_ID_UNREGISTER_MENU_ITEM:
        T_MENU_vUnregisterMenuItem(reinterpret_cast<MSG_REMOVE_MENU*>(m));
        break;
    case CMD_ID_ACTIVATE_INFO_MENU:
        T_MENU_vActivateInfoMenu(reinterpret_cast<MSG_ACTIVATE_INFO_MENU*>(m));
        break;
    case CMD_ID_CLEAR_MENU:
        T_MENU_vDoRemoveMenus(FALSE);
        break;
    case CMD_ID_HIDE_MENU:
        T_MENU_vHideMenus();
        break;
    case CMD_ID_RESTORE_MENU:
        T_MENU_vRestoreMenus();
        break;
    case CMD_ID_KEY_CHANGE: {
        const auto* k = reinterpret_cast<MSG_KEY_CHANGE*>(m);
        T_MENU_vForgetGoneTab();
        s.keyTimeMs = k->u32TimeMs;
        T_MENU_vHandleKeys(k);
        s.keyTimeMs = 0;
        break;
    }
    case CMD_ID_RUN_SYSTEM:
        T_MENU_vHandleRunSystem();
        break;
    default:
        break;
    }
}

} // namespace tmenu

using namespace tmenu;

void T_MENU_vMain(void) {
    {
        MenuLock lock;
        T_MENU_vInit();
    }
    menu_dump_start();
    static const SEMA list[] = {SEMA_TIMER_EXIT_KEY, SEMA_MBOX_MENU, 0};
    for (;;) {
        switch (L_SEMA_WaitMultiple(list)) {
        case SEMA_TIMER_EXIT_KEY: {
            MenuLock lock;
            T_MENU_vExitTimerFired();
            break;
        }
        case SEMA_MBOX_MENU:
            while (MSGHEADER* h = L_MBOX_Receive(M_MENU)) {
                {
                    MenuChange change;
                    T_MENU_vHandleMail(reinterpret_cast<GENERIC_MESSAGE*>(h));
                }
                H_MEMORY_vDumpMail(h);
            }
            break;
        default:
            break;
        }
    }
}
