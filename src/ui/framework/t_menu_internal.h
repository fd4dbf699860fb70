// The menu task's state, shared by its modules (lists, keys and editing,
// opening and closing, drawing) and read by the tests. Everything here is
// guarded by RES_MENU.
#pragma once

#include "core/runtime/h_database.h"
#include "core/runtime/l_timer.h"
#include "ui/framework/t_menu.h"
#include "ui/client/u_keyboard.h"
#include "ui/client/u_menu.h"

namespace tmenu {

constexpr int kTabs = NUM_TAB_PRIORITIES;
constexpr int kHotMenus = 48;
constexpr int kSubMenus = 70;
constexpr int kInfoMenus = 4;
constexpr int kFloatingMenus = 4;
constexpr int kMaxShown = 60;
constexpr int kLevels = 4;
constexpr int kRows = 7;      // rows shown at most
constexpr int kQuickRows = 3; // in the quick menu

// The menu's own copy of a declared item.
struct MENU_ITEM {
    LANG_TEXT* pMenuTitle;
    DB_DATA_TYPE value;
    char value_string[32];
    MENU_CONTROL control;
    CONTROL_PARAMETERS parameters;
    MENU_USER_LEVEL activeLevel;
    MENU_PRIORITY priority;
    MENU_ITEM* pNextMenu;
    const ICON* pMenuIcon;
    UNIT_TYPE units;
    DB_DATA_TYPE unitsValue;
    DATA_TYPE DataType;
    DATA_FORMAT dataFormat;
    BOOLEAN bActive;
};

// A singly linked list of items in menu-priority order.
struct MENU_LIST {
    S16 numMenuItems;
    MENU_ITEM* pFirstItem;
    MENU_ITEM* pLastItem;
};

struct MENU_TAB {
    LANG_TEXT* pTabTitle;
    MENU_USER_LEVEL activeLevel;
    const ICON* pTabIcon;
    BOOLEAN bTabActive;
    MENU_LIST list;
};

struct HOT_MENU {
    LAYER_ID view; // USED_BY_NONE (0): a free slot
    SPLIT_WINDOW_TYPE type;
    MENU_LIST list;
    S32 lastUsedMenuItem;
    // The entry that row held, so that a reopening finds it again when the
    // rows shown have changed since (an item come or gone above it).
    LANG_TEXT* pLastUsedTitle;
    MENU_PRIORITY lastUsedPriority;
};

struct SUB_MENU {
    LANG_TEXT* pSubMenuName;
    const ICON* pHelperIcon;
    BOOLEAN menuRegistered;
    MENU_LIST list;
    S32 lastUsedMenuItem;
};

struct INFO_MENU_SLOT {
    LANG_TEXT* pInfoMenuName;
    MENU_LIST list;
};

struct FLOATING_MENU_SLOT {
    LANG_TEXT* pFloatingMenuName;
    char aStrAltName[20];
    BOOLEAN bDisplayAltName;
    MENU_ACTION_FP GoToKeyHandler;
    MENU_ACTION_FP ExitKeyHandler;
    MENU_LIST list;
};

struct SINGLE_CENTERED_SLOT {
    LANG_TEXT* pSingleCenteredMenuName;
    MENU_LIST list;
    BOOLEAN bLoopSelection;
};

// The window and selection of one nesting level.
struct MENU_ITEM_RANGE {
    S32 bottom, top, selection;
};

typedef enum : U32 { VAR_STEP_1 = 1, VAR_STEP_2 = 5, VAR_STEP_3 = 10 } STEP_LEVEL;

struct STATE {
    // The tables.
    MENU_TAB mainMenuTabs[kTabs];
    HOT_MENU hotMenus[kHotMenus];
    SUB_MENU subMenus[kSubMenus];
    INFO_MENU_SLOT infoMenus[kInfoMenus];
    FLOATING_MENU_SLOT floatingMenus[kFloatingMenus];
    SINGLE_CENTERED_SLOT singleCenteredMenu;
    MENU_LIST quickMenu;
    MENU_LIST savedHotMenuItems; // items declared for every view
    // Items declared for a tab not registered yet, kept per tab name until
    // it comes: tasks that start apart declare their items in any order.
    struct {
        LANG_TEXT* pTabName;
        MENU_LIST list;
    } waitingForTab[kTabs];
    S32 lastTabIndex, SubMenuIndex, InfoMenuIndex;

    // The open menu.
    ACTIVE_MENU activeMenu;
    MENU_ITEM* activeMenuList[kMaxShown];
    S16 numActiveMenuItems;
    S32 activeMenuItemIndex;
    S32 TopMenuItem, TopSubMenuItem, TopInfoMenuItem, TopFloatingMenuItem,
        TopSingleCenteredMenuItem, BottomMenuItem, BottomInfoMenuItem;
    S32 currentTopOffset, currentSubMenuTopOffset, currentInfoMenuTopOffset;
    S32 activeTab, activeHotMenu, activeInfoMenu, activeFloatingMenu, activeSingleCenteredMenu;
    S32 menuLevel;
    ACTIVE_MENU callingMenu[kLevels + 1];
    S32 activeSubMenu[kLevels + 1];
    MENU_ITEM* subMenuCallingItem[kLevels + 1];
    MENU_ITEM_RANGE MenuItemRange[kLevels + 1];
    U32 u32LastMainMenuIndex;
    // The item to select again when a rebuild follows the return from a
    // sub-menu (the one that opened it).
    MENU_ITEM* pReturnTo;
    BOOLEAN bMenuItemActive, bShowMenuList, bMenuHidden, bConfirmActive, repeatActive,
        bLoopSelections, bQuickConfigMenuDisplayed;
    // The confirmation's layer is up. The network updater's box and the
    // format notice are drawn on the same layer number: the menu takes down
    // only the box it put up.
    BOOLEAN bConfirmLayerShown;
    // "Select Readouts" of an instrument view is open: the cursor's slot
    // decides which items its category sub-menus list, and INFO opens the
    // category of the slot under the cursor.
    BOOLEAN bReadoutMenuActivate;
    S32 s32MainMenuOffset;
    TIMER_INFO* pExitTimer;
    // The main menu's open tab taken away by its owner (the sonar sets its
    // tab up anew when the transducer changes), and the row it stood on:
    // when the tab comes again before a key has moved the menu, the menu
    // goes back to them rather than stay on the first tab's bar.
    LANG_TEXT* pGoneTab;
    LANG_TEXT* pGoneRow;
    BOOLEAN bGoneRowActive;
    S32 goneRowOffset;

    // Keys.
    // The keys of an open menu are held (register_menu_keys): a menu that
    // opens over another takes them once, not twice, so one release gives
    // them all back.
    bool menuKeysHeld;
    CURSOR_POSITION u32LastCursorDown;
    TICKS timer;   // last up or down movement, or the opening of a hot menu
    U32 keyTimeMs; // the stamp of the key being handled, 0 outside a key

    // What the draws read, prepared by T_MENU_vPrepareShown: the row width,
    // the selection box's width and the selected row's corner.
    U32 minMenuWidth, minSelectorWidth;
    POINT activeItemAnchor;
    // The settings the shown rows show that this task watches for them.
    FOURCHARID watchedKeys[kMaxShown];
    S32 numWatched;
};

extern STATE s;

// ---- lists (t_menu.cpp)
MENU_ITEM* T_MENU_pMenuItemInitEntry(const MSG_ADD_MENU_ITEM* m);
BOOLEAN T_MENU_bInsertItem(MENU_LIST* list, MENU_ITEM* item);
BOOLEAN T_MENU_bDeleteItem(MENU_LIST* list, LANG_TEXT* title);
void T_MENU_vFreeList(MENU_LIST* list);
void T_MENU_vUpdateActiveMenuList(void);
void T_MENU_vUpdateBottomMenuIndex(S32 rows);
// Forgets the open tab its owner took away (a key moved the menu, or it
// closed).
void T_MENU_vForgetGoneTab(void);
// The menu kinds that use s_TopSubMenuItem.
bool is_sub_menu(ACTIVE_MENU m);
// The first visible entry of the open menu's window.
S32& top_row(void);
void write_cmnu(ACTIVE_MENU m);
MENU_ITEM* selected_item(void);
inline bool is_action_list(const MENU_ITEM* it) {
    return it->control == M_ACTION_LIST || it->control == M_ACTION_LIST_SHRUNKEN;
}
// The title of the confirmation box over `it`: the chosen action of an
// action list before the item's title, else the title (the language's set).
void confirm_title(const MENU_ITEM* it, char* out, size_t n);
// Handles one mail with RES_MENU held; the mail stays the caller's.
void T_MENU_vHandleMail(GENERIC_MESSAGE* m);
// Empties every table and the open-menu state (start, and tests).
void T_MENU_vReset(void);

// ---- keys and editing (t_menu_keys.cpp)
void T_MENU_vHandleKeys(const MSG_KEY_CHANGE* pMsg);
// Now, for the quiet time of the side keys: the time the key being handled
// was pressed, else the clock. A key the menu task gets late is still timed
// from its press, so a loaded unit ignores no key a person pressed in time.
U32 menu_now(void);
BOOLEAN T_MENU_bIncrementValue(DATA_TYPE dataType, DB_DATA_TYPE* value, DB_DATA_TYPE* unitsValue,
                               DATA_FORMAT dataFormat, UNIT_TYPE currentUnits,
                               DB_DATA_TYPE maxValue, DB_DATA_TYPE stepValue, U32 u32Count);
BOOLEAN T_MENU_bDecrementValue(DATA_TYPE dataType, DB_DATA_TYPE* value, DB_DATA_TYPE* unitsValue,
                               DATA_FORMAT dataFormat, UNIT_TYPE currentUnits,
                               DB_DATA_TYPE minValue, DB_DATA_TYPE maxValue, DB_DATA_TYPE stepValue,
                               U32 u32Count);
// The step of a variable-step slider (display units); may lower *increment.
STEP_LEVEL T_MENU_eGetStepLevel(F32 val, F32 lowerStep, F32 upperStep, U32* increment, BOOLEAN bUp);
void T_MENU_vUpdateDisplayStrings(MENU_ITEM* currentItem, BOOLEAN bForceUpdate);
U8 T_MENU_u8FindPrecision(F32 stepValue);
BOOLEAN T_MENU_bMoveUpMenuList(U8 u8MaxMenuItems);
BOOLEAN T_MENU_bMoveDownMenuList(U8 u8MaxMenuItems);
void good_click(void);
void bad_click(void);

// ---- opening and closing (t_menu_open.cpp)
void T_MENU_vActivateHotMenu(void);
void T_MENU_vActivateMainMenu(void);
void T_MENU_vUpdateActiveHotMenu(void);
void T_MENU_vActivateSubMenu(S32 subMenuID);
// Opens the registered sub-menu of that name (by address).
void T_MENU_vActiveSubMenuByMenuName(LANG_TEXT* pName);
void T_MENU_vActivateInfoMenu(const MSG_ACTIVATE_INFO_MENU* pMessage);
void T_MENU_vActivateFloatingMenu(const MSG_ACTIVATE_FLOATING_MENU* pMessage);
void T_MENU_vRegisterSingleCenteredMenuItem(const MSG_ADD_SINGLE_CENTERED_MENU_ITEM* pMessage);
void T_MENU_vActivateSingleCenteredMenu(const MSG_ACTIVATE_SINGLE_CENTERED_MENU* pMessage);
void T_MENU_vDoRemoveMenus(BOOLEAN bWillPopNewMenu);
void T_MENU_vExitTimerFired(void);
// Withdraws EXIT and ends a running exit-key timer.
void T_MENU_vEndExitTimer(void);
void register_menu_keys(void);
void unregister_layer(LAYER_ID layer);
// Takes down the confirmation's layer when the menu put it up (t_menu_keys.cpp).
void withdraw_confirm_layer(void);

// ---- what the layers show (t_menu_layout.cpp)
// Brings what the open menu's draw reads up to date: the value texts of the
// shown entries, the records their rows name, the row width, the hot
// menu's window, and the selected row's corner. A hot menu left without
// entries of its own is closed. Called with RES_MENU held, by the menu task
// and by the calls of other tasks that change the menus (MenuChange).
void T_MENU_vPrepareShown(void);
// Refreshes the value texts of the shown entries (not forced) and copies the
// records their rows name; sets s.minSelectorWidth and s.minMenuWidth to
// the rows' width, and returns it.
U32 T_MENU_u32FindMinMenuWidths(S32 numMenuItems);
// The setting whose value an entry's row shows (the record an entry acts on
// included), 0 for none.
FOURCHARID shown_value_key(const MENU_ITEM* it);
// Which titles rows show: the main and quick menus the plain title, the
// sub-menu layer's rows the names of the routes under the cursor, hot-menu
// rows and every selected row the whole rule (a position-hold waypoint's
// title, the name of the record an entry acts on).
enum class RowTitles { plain, routes, full };
// The title of an entry as a row shows it under `rule`, from the records
// copied by the last T_MENU_u32FindMinMenuWidths (t_menu_layout.cpp).
void row_title(const MENU_ITEM* it, RowTitles rule, char* out, size_t size);

// ---- drawing (t_menu_draw.cpp): the layers only read the menu state.
void T_MENU_vDrawHotMenuLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_MENU_vDrawMainMenuLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_MENU_vDrawSubMenuLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_MENU_vDrawConfirmMenuLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_MENU_vDrawQuickMenuLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);

// ---- the shown menu as text (t_menu_dump.cpp)
// Adds the control FIFO's "menu PATH".
void menu_dump_start(void);

// Holds RES_MENU for a scope.
class MenuLock {
  public:
    MenuLock();
    ~MenuLock();
    MenuLock(const MenuLock&) = delete;
    MenuLock& operator=(const MenuLock&) = delete;
};

// Holds RES_MENU for a change of the menus; before it is released, what
// the layers show is prepared again and the settings shown are watched.
class MenuChange {
  public:
    MenuChange() = default;
    ~MenuChange();
    MenuChange(const MenuChange&) = delete;
    MenuChange& operator=(const MenuChange&) = delete;

  private:
    MenuLock lock;
};

} // namespace tmenu
