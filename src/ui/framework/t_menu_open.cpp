// Opening and closing menus: the hot menu of a view, the main menu, four
// levels of sub-menus, info, floating, single-centred and quick menus; the
// layers and keys an open menu holds; hiding; and the exit-key timer that
// keeps EXIT with the menu task for 400 ms after a menu closes, so that an
// EXIT pressed once too often does not reach the task beneath.
#include "core/runtime/h_memory.h"
#include "core/runtime/handed_calls.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_task.h"
#include "core/runtime/l_utils.h"
#include "lang/readouts.h"
#include "n2k/gui.h"
#include "ui/framework/t_menu_internal.h"
#include "ui/client/u_keyboard.h"
#include "ui/client/ui_clock.h"

#include <cstring>

namespace tmenu {

namespace {

constexpr FOURCHARID kCVEW = FCID("CVEW"), kCVAS = FCID("CVAS");
constexpr S32 kExitHoldMs = 400;
// VIEW, EXIT, MARK, GOTO, INFO and the soft keys.
constexpr U32 kMenuKeys = 0xFB8A;
// The same without EXIT but with CURSOR: what closing withdraws.
constexpr U32 kMenuKeysClose = 0xFB92;
constexpr U32 kMenuKeysAll = 0xFB9A;
constexpr U32 kQuickKeys = 0xFFEE;

constexpr MENU_SUB_MENU_CALLS kEveryOneOpens = {[](LANG_TEXT*) -> BOOLEAN { return TRUE; }};
constinit HandedCalls<MENU_SUB_MENU_CALLS> s_subMenuCalls{kEveryOneOpens};

LAYER_ID current_view() {
    S32 v = NO_VIEW_PRIORITY;
    H_DATABASE_bFetchS32(kCVEW, &v, nullptr, nullptr);
    return static_cast<LAYER_ID>(v);
}

SPLIT_WINDOW_TYPE current_split() {
    S32 v = SPLIT_FULL_WINDOW;
    H_DATABASE_bFetchS32(kCVAS, &v, nullptr, nullptr);
    return static_cast<SPLIT_WINDOW_TYPE>(v);
}

void register_layer(DRAW_FUNCTION* fn, LAYER_ID layer) {
    U_VIEW_bRegisterLayer(fn, layer, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr, nullptr);
}

void refresh(MENU_LIST& list) {
    for (MENU_ITEM* it = list.pFirstItem; it; it = it->pNextMenu)
        T_MENU_vUpdateDisplayStrings(it, TRUE);
}

// The first hot menu of `view` for the split (or for every split).
S32 hot_menu_for(LAYER_ID view, SPLIT_WINDOW_TYPE split) {
    for (S32 i = 0; i < kHotMenus; ++i)
        if (s.hotMenus[i].view == view && view != USED_BY_NONE &&
            (s.hotMenus[i].type == split || s.hotMenus[i].type == SPLIT_FULL_WINDOW))
            return i;
    return -1;
}

void store_hot_selection() {
    if (s.activeMenu != ZIPMENU_MENU || s.activeHotMenu < 0 || s.activeHotMenu >= kHotMenus) return;
    HOT_MENU& h = s.hotMenus[s.activeHotMenu];
    h.lastUsedMenuItem = s.activeMenuItemIndex;
    const MENU_ITEM* it = selected_item();
    h.pLastUsedTitle = it ? it->pMenuTitle : nullptr;
    h.lastUsedPriority = it ? it->priority : MENU_PRIORITY{};
}

void collapse_selected() {
    MENU_ITEM* it = selected_item();
    if (!it) return;
    if ((it->control == M_SUB_MENU || it->control == M_SUB_MENU_HOT) &&
        it->parameters.submenu.bIsActive) {
        it->parameters.submenu.bIsActive = FALSE;
        it->value.u32Val = 0;
    }
    if ((it->control == M_ACTION_LIST || it->control == M_ACTION_LIST_SHRUNKEN) &&
        it->parameters.actionList.bIsActive) {
        it->parameters.actionList.bIsActive = FALSE;
        it->value.u32Val = 0;
    }
}

void withdraw_menu_layers() {
    withdraw_confirm_layer();
    unregister_layer(SUB_MENU_LAYER);
    unregister_layer(MAIN_MENU_LAYER);
    unregister_layer(ZIPMENU_MENU_LAYER);
}

// The rebuild of a hot menu that opens: the entry last used when it is
// still shown, else the first. The entry is found by what it is, not by
// its row: items come and go above it (a waypoint's, the track's).
void open_hot_list(S32 slot) {
    s.TopMenuItem = 0;
    s.activeMenuItemIndex = -1;
    T_MENU_vUpdateActiveMenuList();
    const HOT_MENU& h = s.hotMenus[slot];
    s.activeMenuItemIndex = 0;
    for (S32 i = 0; h.pLastUsedTitle && i < s.numActiveMenuItems && i < kMaxShown; ++i) {
        const MENU_ITEM* it = s.activeMenuList[i];
        if (it && it->pMenuTitle == h.pLastUsedTitle && it->priority == h.lastUsedPriority) {
            s.activeMenuItemIndex = i;
            break;
        }
    }
    T_MENU_vUpdateBottomMenuIndex(kRows);
}

void clear_levels() {
    for (MENU_ITEM*& c : s.subMenuCallingItem)
        c = nullptr;
    s.pReturnTo = nullptr;
    s.menuLevel = 0;
}

// The single-centred menu becomes a copy of one item.
BOOLEAN T_MENU_bAddSingleCenteredMenu(const MENU_ITEM* from) {
    T_MENU_vFreeList(&s.singleCenteredMenu.list);
    auto* it = static_cast<MENU_ITEM*>(H_MEMORY_pvMalloc(sizeof(MENU_ITEM)));
    *it = *from;
    it->pNextMenu = nullptr;
    it->bActive = TRUE;
    T_MENU_vUpdateDisplayStrings(it, TRUE);
    s.singleCenteredMenu.list.pFirstItem = s.singleCenteredMenu.list.pLastItem = it;
    s.singleCenteredMenu.list.numMenuItems = 1;
    s.singleCenteredMenu.pSingleCenteredMenuName = it->pMenuTitle;
    return TRUE;
}

void open_single_centered(BOOLEAN bLoop, BOOLEAN bDisplay) {
    s.singleCenteredMenu.bLoopSelection = bLoop;
    write_cmnu(SINGLE_CENTERED_MENU);
    s.menuLevel = 0;
    s.TopMenuItem = s.TopSingleCenteredMenuItem = 0;
    s.activeSingleCenteredMenu = 0;
    s.activeMenuItemIndex = 0;
    s.bMenuItemActive = TRUE;
    T_MENU_vUpdateActiveMenuList();
    if (bDisplay)
        register_layer(T_MENU_vDrawSubMenuLayer, SUB_MENU_LAYER);
    else if (MENU_ITEM* it = selected_item())
        T_MENU_vUpdateDisplayStrings(it, TRUE);
}

const MENU_ITEM* find_in(const MENU_LIST& list, LANG_TEXT* title) {
    for (const MENU_ITEM* it = list.pFirstItem; it; it = it->pNextMenu)
        if (it->pMenuTitle == title) return it;
    return nullptr;
}

} // namespace

void unregister_layer(LAYER_ID layer) {
    U_VIEW_bUnRegisterLayer(layer);
}

// The quick menu ends other than by its EXIT: closed by mail, or another
// menu opened over it. Its keys the caller does not give back itself go
// back as its EXIT gives them back, and the quick set-up stays not done (the
// next start offers it again): otherwise ZOOM IN, ZOOM OUT and MENU stay
// with this task and the next EXIT of any menu would mark it done.
void end_quick_menu(U32 keys) {
    if (s.activeMenu != QUICK_SETUP_MENU || !s.bQuickConfigMenuDisplayed) return;
    U_KEYBOARD_bUnregisterKeys(M_MENU, keys);
    unregister_layer(QUICK_CONFIGURE_LAYER);
    s.bQuickConfigMenuDisplayed = FALSE;
}

void register_menu_keys(void) {
    end_quick_menu(kQuickKeys | KEY_MASK_CURSOR);
    // The keyboard task keeps one node per registration, and a release frees
    // one: keys already held are given back first, or a menu opened over
    // another (the view pop-up held again over its sub-menu) or while EXIT
    // is still held from the last one would leave a node behind that takes
    // the keys from the view once every menu is closed.
    if (s.pExitTimer) {
        L_TIMER_Stop(s.pExitTimer);
        L_TIMER_Release(s.pExitTimer);
        s.pExitTimer = nullptr;
        L_SEMA_SetPending(SEMA_TIMER_EXIT_KEY);
        U_KEYBOARD_bUnregisterKeys(M_MENU, KEY_MASK_EXIT);
    }
    if (s.menuKeysHeld) U_KEYBOARD_bUnregisterKeys(M_MENU, kMenuKeysAll);
    s.menuKeysHeld = true;
    U_KEYBOARD_bRegisterKeys(M_MENU, kMenuKeys, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                             REGISTER_MENU);
    U_KEYBOARD_bRegisterKeys(M_MENU, KEY_MASK_CURSOR, KEY_CHANGE, TRUE, TRUE, CURSOR_4,
                             REGISTER_MENU);
}

void T_MENU_vActivateMainMenu(void) {
    store_hot_selection();
    write_cmnu(MAIN_MENU);
    s.menuLevel = 0;
    s.TopMenuItem = 0;
    s.activeMenuItemIndex = 0;
    unregister_layer(ZIPMENU_MENU_LAYER);
    s.activeHotMenu = 0;
    s.bMenuItemActive = FALSE;
    if (s.activeTab >= 0 && s.activeTab < kTabs) refresh(s.mainMenuTabs[s.activeTab].list);
    T_MENU_vUpdateActiveMenuList();
    register_layer(T_MENU_vDrawMainMenuLayer, MAIN_MENU_LAYER);
}

void T_MENU_vActivateHotMenu(void) {
    s.timer = menu_now();
    s.activeHotMenu = 0;
    s.menuLevel = 0;
    s.bShowMenuList = TRUE;
    const S32 slot = hot_menu_for(current_view(), current_split());
    register_menu_keys();
    if (slot >= 0 && s.hotMenus[slot].list.numMenuItems > 0) {
        s.activeHotMenu = slot;
        write_cmnu(ZIPMENU_MENU);
        s.bMenuItemActive = TRUE;
        open_hot_list(slot);
        refresh(s.hotMenus[slot].list);
        register_layer(T_MENU_vDrawHotMenuLayer, ZIPMENU_MENU_LAYER);
        return;
    }
    T_MENU_vActivateMainMenu();
}

void T_MENU_vUpdateActiveHotMenu(void) {
    const LAYER_ID view = current_view();
    const SPLIT_WINDOW_TYPE split = current_split();
    s.bShowMenuList = TRUE;
    for (S32 i = 0; i < kHotMenus; ++i) {
        if (s.hotMenus[i].view != view || s.hotMenus[i].type != split) continue;
        s.activeHotMenu = i;
        s.bMenuItemActive = TRUE;
        open_hot_list(i);
        return;
    }
    // The new view has no hot menu for this split position.
    T_MENU_vDoRemoveMenus(FALSE);
}

void T_MENU_vActivateSubMenu(S32 subMenuID) {
    if (subMenuID < 0 || subMenuID >= kSubMenus || s.subMenus[subMenuID].list.numMenuItems <= 0) {
        bad_click();
        GUI_vResetReadoutSubMenuStatus();
        return;
    }
    // The readout slots of the instrument view on screen are being chosen.
    const MENU_ITEM* calling = selected_item();
    const LAYER_ID view = current_view();
    if (view >= NMEA2K_DATA_VIEW && view <= NMEA2K_ONEENGINE_VIEW && calling &&
        calling->pMenuTitle == &lang::Select_Readouts)
        s.bReadoutMenuActivate = TRUE;
    // The state arrays hold four levels below the top menu.
    if (s.menuLevel >= kLevels) {
        log_me("menu: a fifth sub-menu level is refused");
        bad_click();
        return;
    }
    if (!s_subMenuCalls.get().pfnSubMenuOpening(s.subMenus[subMenuID].pSubMenuName)) return;
    refresh(s.subMenus[subMenuID].list);
    s.callingMenu[s.menuLevel] = s.activeMenu;
    s.MenuItemRange[s.menuLevel].selection = s.activeMenuItemIndex;
    s.MenuItemRange[s.menuLevel].top = top_row();
    s.MenuItemRange[s.menuLevel].bottom = s.BottomMenuItem;
    ++s.menuLevel;
    ACTIVE_MENU next = s.activeMenu;
    switch (s.activeMenu) {
    case ZIPMENU_MENU:
        store_hot_selection();
        next = ZIPMENU_SUB_MENU;
        register_layer(T_MENU_vDrawSubMenuLayer, SUB_MENU_LAYER);
        break;
    case MAIN_MENU:
        next = MAIN_SUB_MENU;
        register_layer(T_MENU_vDrawSubMenuLayer, SUB_MENU_LAYER);
        break;
    case MAIN_SUB_MENU:
        next = MAIN_SUB_MENU_1;
        break;
    case MAIN_SUB_MENU_1:
        next = MAIN_SUB_MENU_2;
        break;
    case MAIN_SUB_MENU_2:
        next = MAIN_SUB_MENU_3;
        break;
    case INFO_MENU:
        next = INFO_SUB_MENU;
        register_layer(T_MENU_vDrawSubMenuLayer, SUB_MENU_LAYER);
        break;
    default:
        break;
    }
    write_cmnu(next);
    s.subMenuCallingItem[s.menuLevel] = selected_item();
    s.currentTopOffset = s.activeMenuItemIndex - s.TopMenuItem;
    s.activeSubMenu[s.menuLevel] = subMenuID;
    s.currentSubMenuTopOffset = 0;
    s.TopSubMenuItem = 0;
    s.activeMenuItemIndex = 0;
    T_MENU_vUpdateActiveMenuList();
}

// The slot of the registered sub-menu of that name, -1 when none.
S32 T_MENU_vFindSubMenu(const LANG_TEXT* pSubMenuName) {
    for (S32 i = 0; i <= s.SubMenuIndex && i < kSubMenus; ++i)
        if (pSubMenuName && s.subMenus[i].menuRegistered &&
            s.subMenus[i].pSubMenuName == pSubMenuName)
            return i;
    return -1;
}

void T_MENU_vActiveSubMenuByMenuName(LANG_TEXT* pName) {
    const S32 slot = T_MENU_vFindSubMenu(pName);
    if (slot >= 0)
        T_MENU_vActivateSubMenu(slot);
    else
        GUI_vResetReadoutSubMenuStatus();
}

void T_MENU_vActivateInfoMenu(const MSG_ACTIVATE_INFO_MENU* pMessage) {
    if (s.activeMenu == INFO_MENU) return;
    S32 slot = -1;
    for (S32 i = 0; i <= s.InfoMenuIndex && i < kInfoMenus; ++i)
        if (pMessage->pInfoMenuName && s.infoMenus[i].pInfoMenuName == pMessage->pInfoMenuName)
            slot = i;
    if (slot < 0) return;
    s.BottomInfoMenuItem = pMessage->u8numActiveMenus - 1;
    for (MENU_ITEM* it = s.infoMenus[slot].list.pFirstItem; it; it = it->pNextMenu) {
        it->bActive = FALSE;
        for (U8 i = 0; pMessage->pActiveMenus && i < pMessage->u8numActiveMenus; ++i)
            if (pMessage->pActiveMenus[i] == it->pMenuTitle) it->bActive = TRUE;
    }
    s.activeInfoMenu = slot;
    write_cmnu(INFO_MENU);
    s.menuLevel = 0;
    s.currentInfoMenuTopOffset = 0;
    s.TopInfoMenuItem = 0;
    s.activeMenuItemIndex = 0;
    s.bMenuItemActive = TRUE;
    T_MENU_vUpdateActiveMenuList();
    register_menu_keys();
    register_layer(T_MENU_vDrawSubMenuLayer, SUB_MENU_LAYER);
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_MENU_vActivateFloatingMenu(const MSG_ACTIVATE_FLOATING_MENU* pMessage) {
    if (s.activeMenu != FLOATING_MENU) {
        for (S32 i = 0; i < kFloatingMenus; ++i) {
            FLOATING_MENU_SLOT& f = s.floatingMenus[i];
            if (!pMessage->pFloatingMenuName ||
                f.pFloatingMenuName != pMessage->pFloatingMenuName || f.list.numMenuItems <= 0)
                continue;
            s.menuLevel = 0;
            s.TopMenuItem = s.TopFloatingMenuItem = 0;
            s.activeFloatingMenu = i;
            write_cmnu(FLOATING_MENU);
            s.activeMenuItemIndex = 0;
            s.bMenuItemActive = TRUE;
            T_MENU_vUpdateActiveMenuList();
            register_menu_keys();
            register_layer(T_MENU_vDrawSubMenuLayer, SUB_MENU_LAYER);
            break;
        }
    }
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_MENU_vRegisterSingleCenteredMenuItem(const MSG_ADD_SINGLE_CENTERED_MENU_ITEM* pMessage) {
    MENU_ITEM* copy = T_MENU_pMenuItemInitEntry(&pMessage->item);
    if (!copy) return;
    T_MENU_bAddSingleCenteredMenu(copy);
    H_MEMORY_vFree(copy);
    open_single_centered(pMessage->bLoopSelection, pMessage->bDisplayMenu);
}

void T_MENU_vActivateSingleCenteredMenu(const MSG_ACTIVATE_SINGLE_CENTERED_MENU* pMessage) {
    if (s.activeMenu != SINGLE_CENTERED_MENU) {
        LANG_TEXT* title = pMessage->pSingleCenteredMenuName;
        const MENU_ITEM* found = nullptr;
        if (!pMessage->pMenuLocation) {
            for (const HOT_MENU& h : s.hotMenus)
                if (!found && h.view == pMessage->eCurrentView && h.view != USED_BY_NONE &&
                    h.list.numMenuItems > 0)
                    found = find_in(h.list, title);
        } else {
            for (const MENU_TAB& t : s.mainMenuTabs)
                if (!found && t.pTabTitle == pMessage->pMenuLocation && t.list.numMenuItems > 0)
                    found = find_in(t.list, title);
            for (S32 i = 0; !found && i < kSubMenus; ++i)
                if (s.subMenus[i].menuRegistered &&
                    s.subMenus[i].pSubMenuName == pMessage->pMenuLocation)
                    found = find_in(s.subMenus[i].list, title);
        }
        if (found) {
            T_MENU_bAddSingleCenteredMenu(found);
            open_single_centered(pMessage->bLoopSelection, pMessage->bDisplayMenu);
        }
    }
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_MENU_vDoRemoveMenus(BOOLEAN bWillPopNewMenu) {
    T_MENU_vForgetGoneTab();
    // The quick menu's layer draws only while it is the open menu: a frame
    // drawn while this close was on its way would go on showing the quick
    // menu while its keys are gone, so the screen is drawn again.
    const bool quickShown = s.activeMenu == QUICK_SETUP_MENU;
    end_quick_menu(kQuickKeys & ~(kMenuKeysClose | KEY_MASK_EXIT));
    withdraw_menu_layers();
    U_KEYBOARD_bUnregisterKeys(M_MENU, kMenuKeysClose);
    s.menuKeysHeld = false;
    // Timers belong to the task that starts them: closed from another
    // task, the menu gives EXIT up at once.
    if (s.pExitTimer || L_TASK_GetID(0) != MENUTASK)
        U_KEYBOARD_bUnregisterKeys(M_MENU, KEY_MASK_EXIT);
    else if (!(s.pExitTimer = L_TIMER_Start(nullptr, kExitHoldMs, 0, SEMA_TIMER_EXIT_KEY)))
        U_KEYBOARD_bUnregisterKeys(M_MENU, KEY_MASK_EXIT);
    store_hot_selection();
    collapse_selected();
    s.repeatActive = FALSE;
    if (!bWillPopNewMenu) write_cmnu(NO_MENU);
    clear_levels();
    s.bConfirmActive = FALSE;
    if (quickShown) L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_MENU_vEndExitTimer(void) {
    U_KEYBOARD_bUnregisterKeys(M_MENU, KEY_MASK_EXIT);
    if (s.pExitTimer) {
        L_TIMER_Stop(s.pExitTimer);
        L_TIMER_Release(s.pExitTimer);
        s.pExitTimer = nullptr;
    }
    L_SEMA_SetPending(SEMA_TIMER_EXIT_KEY);
}

void T_MENU_vExitTimerFired(void) {
    if (!s.pExitTimer) return;
    U_KEYBOARD_bUnregisterKeys(M_MENU, KEY_MASK_EXIT);
    L_TIMER_Release(s.pExitTimer);
    s.pExitTimer = nullptr;
}

} // namespace tmenu

using namespace tmenu;

void T_MENU_vSetSubMenuCalls(const MENU_SUB_MENU_CALLS* pCalls) {
    s_subMenuCalls.hand_in(pCalls);
}

// The calls below come from other tasks; each takes RES_MENU so that no
// other thread touches the lists while the menu task changes them (the
// menu task never waits for those tasks, so the wait is short). Those that
// change the menus prepare what the layers show before they let go of it,
// as the menu task does after each mail. T_MENU_vGetSelection, which a
// draw calls, changes nothing shown but the text it reads.

void T_MENU_vRemoveMenus(void) {
    MenuChange change;
    T_MENU_vDoRemoveMenus(FALSE);
}

void T_MENU_vDoRemoveSingleCenteredMenu(void) {
    MenuChange change;
    withdraw_menu_layers();
    U_KEYBOARD_bUnregisterKeys(M_MENU, kMenuKeysAll);
    s.menuKeysHeld = false;
    store_hot_selection();
    collapse_selected();
    s.repeatActive = FALSE;
    s.bConfirmActive = FALSE;
    clear_levels();
    write_cmnu(NO_MENU);
}

void T_MENU_vGetSelection(LANG_TEXT* pMenuTitle, char* pSelection) {
    if (!pSelection) return;
    MenuLock lock;
    if (s.activeMenu != SINGLE_CENTERED_MENU) return;
    MENU_ITEM* it = s.singleCenteredMenu.list.pFirstItem;
    if (!it || it->pMenuTitle != pMenuTitle) return;
    T_MENU_vUpdateDisplayStrings(it, TRUE);
    memcpy(pSelection, it->value_string, sizeof it->value_string);
}

void T_MENU_vRemoveHotMenuListIfActive(LANG_TEXT* pMenuTitle) {
    MenuChange change;
    const MENU_ITEM* it = selected_item();
    if (s.activeMenu == ZIPMENU_MENU && !s.bShowMenuList && it && it->pMenuTitle == pMenuTitle)
        T_MENU_vDoRemoveMenus(FALSE);
}

void T_MENU_vUpdateActivateMenu(ACTIVE_MENU activeMenu) {
    MenuChange change;
    if (activeMenu != NO_MENU) T_MENU_vDoRemoveMenus(TRUE);
    write_cmnu(activeMenu);
}

void T_MENU_vActivateSpecifiedHotMenu(LAYER_ID eLayer) {
    MenuChange change;
    s.timer = menu_now();
    // Keys an open menu took by register_menu_keys are given back there,
    // the quick menu's all at once.
    if (s.activeMenu != NO_MENU && s.activeMenu != QUICK_SETUP_MENU && !s.menuKeysHeld)
        U_KEYBOARD_bUnregisterKeys(M_MENU, KEY_MASK_VIEW | KEY_MASK_EXIT);
    withdraw_menu_layers();
    clear_levels();
    s.repeatActive = FALSE;
    s.bConfirmActive = FALSE;
    s.TopMenuItem = 0;
    s.activeHotMenu = 0;
    s.bShowMenuList = TRUE;
    S32 v = SPLIT_FULL_WINDOW;
    H_DATABASE_bFetchS32(kCVAS, &v, nullptr, nullptr);
    const S32 slot = hot_menu_for(eLayer, static_cast<SPLIT_WINDOW_TYPE>(v));
    if (slot < 0) {
        register_menu_keys();
        return;
    }
    s.activeHotMenu = slot;
    register_menu_keys();
    if (s.hotMenus[slot].list.numMenuItems <= 0) return;
    write_cmnu(ZIPMENU_MENU);
    s.bMenuItemActive = TRUE;
    open_hot_list(slot);
    register_layer(T_MENU_vDrawHotMenuLayer, ZIPMENU_MENU_LAYER);
}

void T_MENU_vActivateQuickMenu(void) {
    MenuChange change;
    s.bShowMenuList = TRUE;
    s.bQuickConfigMenuDisplayed = TRUE;
    write_cmnu(QUICK_SETUP_MENU);
    s.menuLevel = 0;
    s.activeMenuItemIndex = 0;
    s.bMenuItemActive = TRUE;
    T_MENU_vUpdateActiveMenuList();
    register_layer(T_MENU_vDrawQuickMenuLayer, QUICK_CONFIGURE_LAYER);
    U_KEYBOARD_bRegisterKeys(M_MENU, kQuickKeys, KEY_DOWN, FALSE, FALSE, CURSOR_4,
                             REGISTER_CONTRAST);
    U_KEYBOARD_bRegisterKeys(M_MENU, KEY_MASK_CURSOR, KEY_CHANGE, TRUE, TRUE, CURSOR_4,
                             REGISTER_CONTRAST);
}
