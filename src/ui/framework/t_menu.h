// The menu task MENUTASK (key TMNU) owns every menu of the unit: it files
// the items that tasks declare (ui/client/u_menu.h), opens and closes menus on the
// MENU, EXIT and cursor keys, edits values and writes them to the settings
// database, runs action and check call-backs in its own thread, and
// publishes which menu is open in CMNU. All its state is guarded by
// RES_MENU; the menu layers take it while the view task draws them.
#pragma once

#include "ui/client/u_view.h"

// The open menu, as CMNU holds it.
typedef enum : U32 {
    NO_MENU = 0,
    QUICK_SETUP_MENU = 1,
    ZIPMENU_MENU = 2,
    MAIN_MENU = 3,
    ZIPMENU_SUB_MENU = 4,
    MAIN_SUB_MENU = 5,
    MAIN_SUB_MENU_1 = 6,
    MAIN_SUB_MENU_2 = 7,
    MAIN_SUB_MENU_3 = 8,
    INFO_MENU = 9,
    FLOATING_MENU = 10,
    SINGLE_CENTERED_MENU = 11,
    INFO_SUB_MENU = 12,
    MAIN_GRP_MENU = 13,
} ACTIVE_MENU;

void T_MENU_vMain(void);

// Calls other tasks make in their own threads; each takes RES_MENU, so a
// call-back of the menu task may make them too (the mutex nests) but no
// task may make them while the menu task waits for it.
//
// Closes every open menu.
void T_MENU_vRemoveMenus(void);
// Closes every menu and withdraws every menu key, EXIT included, at once.
void T_MENU_vDoRemoveSingleCenteredMenu(void);
// The value text of the single-centred menu's item titled pMenuTitle into
// pSelection (at least 32 bytes); unchanged when that item is not open.
void T_MENU_vGetSelection(LANG_TEXT* pMenuTitle, char* pSelection);
// Closes a hot menu that shows the one adjusted item titled pMenuTitle.
void T_MENU_vRemoveHotMenuListIfActive(LANG_TEXT* pMenuTitle);
// Sets the open-menu kind (closing the open menus first unless NO_MENU).
void T_MENU_vUpdateActivateMenu(ACTIVE_MENU activeMenu);
// Opens the hot menu registered for `eLayer` (the view-selection pop-up for
// VIRTUAL_DISPLAY_VIEW_LAYER); runs in the caller's thread.
void T_MENU_vActivateSpecifiedHotMenu(LAYER_ID eLayer);
// Opens the first-start quick configuration menu.
void T_MENU_vActivateQuickMenu(void);

// Sub-menus whose opening an owner above the user interface guards or
// prepares (the radar's installation and tuning sub-menus), recognised by
// their name's text array. The owner hands the call in at start-up; without
// it every sub-menu opens.
typedef struct {
    // Runs in the menu task's thread as the user opens the sub-menu named
    // pSubMenuName, before it opens; FALSE keeps it closed (the call gave
    // the user the reason).
    BOOLEAN (*pfnSubMenuOpening)(LANG_TEXT* pSubMenuName);
} MENU_SUB_MENU_CALLS;
void T_MENU_vSetSubMenuCalls(const MENU_SUB_MENU_CALLS* pCalls);
