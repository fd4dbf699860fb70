// Menu items as tasks declare them to the menu task (key TMNU): the item
// record, the control kinds and user levels, the main-menu tab slots, the
// mails of commands 17 to 34 and the client calls that build and post them.
//
// Records carry pointers, never copies: titles, choice and value lists,
// limit tables and call-backs must stay valid while the item is declared.
// An item is identified by the address of its title array.
#pragma once

#include "core/runtime/datatypes.h"
#include "core/runtime/h_database.h"
#include "graphics/g_types.h"
#include "ui/framework/menu_priority.h"
#include "ui/client/u_view.h"

typedef enum : U32 {
    M_SLIDER = 0,
    M_PROGRESS_BAR = 1,
    M_SELECTION_BOX = 2,
    M_SELECTION_BUTTONS = 3,
    M_NUMERIC_ENTRY = 4,
    M_ALPHA_NUMERIC_ENTRY = 5,
    M_ACTION = 6,
    M_SUB_MENU = 7,
    M_ACTION_LIST = 8,
    M_ACTION_LIST_SHRUNKEN = 9,
    M_CHECK_LIST = 10,
    M_CHECK_BOX = 11,
    M_ACTION_HOT = 12,
    M_SUB_MENU_HOT = 13,
    M_SLIDER_VARIABLE_STEP = 14,
    M_SLIDER_IMMEDIATE = 15,
    M_ACTION_EXT = 16,
    M_ANGLE_ADJUST = 17,
} MENU_CONTROL;

// An item or tab is shown while the user mode CUSR is at least its level.
typedef enum : U32 {
    M_BASIC = 1,
    M_ADVANCED = 2,
    M_SUPER_USER = 3,
    M_DIAGNOSTIC = 4
} MENU_USER_LEVEL;

typedef enum : U32 {
    ALARM_TAB_PRIORITY = 0,
    SONAR_TAB_PRIORITY = 1,
    SIDEVIEW_TAB_PRIORITY = 2,
    SONAR_3D_TAB_PRIORITY = 3,
    NAV_TAB_PRIORITY = 4,
    CHART_TAB_PRIORITY = 5,
    SETUP_TAB_PRIORITY = 6,
    SELECT_VIEWS_TAB_PRIORITY = 7,
    ACCESSORY_TAB_PRIORITY = 8,
    NETWORK_TAB_PRIORITY = 9,
    DATA_TAB_PRIORITY = 10,
    PREMIER_TAB_PRIORITY = 11,
    NUM_TAB_PRIORITIES = 12,
} TAB_PRIORITY;

// Range and step of a numeric item in one display unit; an array ends with
// the U_NONE entry, which also serves every unit without an entry.
typedef struct {
    UNIT_TYPE Units;
    F32 fMinimum;
    F32 fMaximum;
    F32 fIncrement;
} MENU_LIMITS;

// The two accelerated steps of a variable-step slider, parallel to its
// MENU_LIMITS array.
typedef struct {
    UNIT_TYPE Units;
    F32 fStep1;
    F32 fStep2;
} MENU_STEP_LEVELS;

typedef void (*MENU_ACTION_FP)(void);
typedef BOOLEAN (*GET_CHECK_FUNC)(U32 u32Context);
typedef BOOLEAN (*SET_CHECK_FUNC)(U32 u32Context);

// Kinds 0, 14, 15. Fields marked "menu task" are filled when it files the item.
typedef struct {
    FOURCHARID FourCharId;
    DB_DATA_TYPE minValue, maxValue, stepValue; // menu task, from pLimits
    DB_DATA_TYPE accelStep1, accelStep2;        // menu task, from pLevels (kind 14)
    LANG_TEXT* valueStrSuffix;
    LANG_TEXT* pCtrlTextLeft;
    LANG_TEXT* pCtrlTextRight;
    char maxString[12], minString[12]; // menu task
    const MENU_LIMITS* pLimits;
    const MENU_STEP_LEVELS* pLevels;
    U8 u8precision; // menu task
} M_SLIDER_PARAMETERS;

typedef struct {
    FOURCHARID FourCharId;
    DB_DATA_TYPE minValue, maxValue, stepValue;
    LANG_TEXT* valueStrSuffix;
    LANG_TEXT* pCtrlTextLeft;
    LANG_TEXT* pCtrlTextRight;
    char maxString[12], minString[12];
    const MENU_LIMITS* pLimits;
    U8 u8precision;
} M_PROGRESS_BAR_PARAMETERS;

// The maximum comes before the minimum here.
typedef struct {
    FOURCHARID FourCharId;
    DB_DATA_TYPE maxValue, minValue, stepValue;
    LANG_TEXT* valueStrSuffix;
    LANG_TEXT* pCtrlTextLeft;
    LANG_TEXT* pCtrlTextRight;
    char maxString[12], minString[12];
    const MENU_LIMITS* pLimits;
    U8 u8precision;
} M_NUMERIC_ENTRY_PARAMETERS;

typedef struct {
    FOURCHARID FourCharId;
    LANG_TEXT* const* pSelectionList;   // texts, or none for an icon selector
    const ICON* const* pSelectionIcons; // pictures, or none for a text selector
    const U32* pSelectionValueArray;
    U8 CurSelection;
    U32 numberSelections;
} M_SELECTION_BOX_PARAMETERS;

typedef struct {
    FOURCHARID FourCharId;
    LANG_TEXT* const* pButtonText;
    U32 numberButtons;
} M_SELECTION_BUTTONS_PARAMETERS;

typedef struct {
    U32 maxStringLength;
} M_ALPHA_NUMERIC_ENTRY_PARAMETERS;

typedef struct {
    MENU_ACTION_FP pt2Function;
    BOOLEAN confirm;
} M_ACTION_PARAMETERS;

typedef struct {
    LANG_TEXT* const* pSubMenuChoices;
    LANG_TEXT* const* pSubMenuNames;
    const ICON* const* pSubMenuIcons;
    U32 numberChoices;
    MENU_ACTION_FP pt2Function;
    BOOLEAN bIsActive;
    S32 lastUsedMenuItem;
    S32 subMenuID;
} M_SUB_MENU_PARAMETERS;

typedef struct {
    LANG_TEXT* const* pActionListChoices;
    U32 numberChoices;
    const MENU_ACTION_FP* pt2Function;
    BOOLEAN bIsActive;
    S32 lastUsedMenuItem;
    FOURCHARID FourCharId;
    const BOOLEAN* bConfirm;
} M_ACTION_LIST_PARAMETERS;

typedef struct {
    U32 context;
    GET_CHECK_FUNC getCheck;
    SET_CHECK_FUNC setCheck;
} M_CHECK_LIST_PARAMETERS;

typedef struct {
    MENU_ACTION_FP pt2Function;
    BOOLEAN confirm;
    BOOLEAN bDispIconAlways;
    BOOLEAN bDispIconOnly;
} M_ACTION_EXT_PARAMETERS;

typedef struct {
    FOURCHARID FourCharId;
    DB_DATA_TYPE minValue, maxValue, stepValue;
    DB_DATA_TYPE accelStep1, accelStep2;
    const MENU_LIMITS* pLimits;
    BOOLEAN bWrapOver;
    LANG_TEXT* pChkItemName;
    const ICON* pChkIcon;
    MENU_ACTION_FP fnCbOnInfo;
} M_ANGLE_ADJUST_PARAMETERS;

typedef union {
    M_SLIDER_PARAMETERS slider;
    M_PROGRESS_BAR_PARAMETERS progress;
    M_SELECTION_BOX_PARAMETERS selector;
    M_SELECTION_BUTTONS_PARAMETERS button;
    M_NUMERIC_ENTRY_PARAMETERS numEntry;
    M_ALPHA_NUMERIC_ENTRY_PARAMETERS alphaEntry;
    M_ACTION_PARAMETERS action;
    M_SUB_MENU_PARAMETERS submenu;
    M_ACTION_LIST_PARAMETERS actionList;
    M_CHECK_LIST_PARAMETERS checkList;
    M_ACTION_EXT_PARAMETERS actionExt;
    M_ANGLE_ADJUST_PARAMETERS angleadjust;
} CONTROL_PARAMETERS;

typedef struct {
    LANG_TEXT* pMenuName; // the title; also the item's identity
    MENU_PRIORITY menuPriority;
    MENU_USER_LEVEL menuUserLevel;
    MENU_CONTROL control;
    CONTROL_PARAMETERS parameters;
} MENU_DESCRIPTOR;

// Mails to the menu task (commands 17 to 34).
typedef struct {
    GENERIC_MESSAGE header;
    LANG_TEXT* pTabName;
    TAB_PRIORITY priority;
    const ICON* pTabIcon;
    MENU_USER_LEVEL menuUserLevel;
} MSG_ADD_MENU_TAB;

// Commands 18 and 24. Filed by the first that applies: pTabName (or the
// floating menu of command 24), pSubMenuName, pInfoMenuName, splitType
// SPLIT_QUICK_WINDOW (the quick menu), else the hot menus of view/splitType.
typedef struct {
    GENERIC_MESSAGE header;
    LANG_TEXT* pTabName;
    LAYER_ID view; // USED_BY_ALL unless a hot-menu item
    SPLIT_WINDOW_TYPE splitType;
    LANG_TEXT* pSubMenuName;
    LANG_TEXT* pInfoMenuName;
    const ICON* pMenuIcon;
    MENU_DESCRIPTOR descriptor;
} MSG_ADD_MENU_ITEM;

typedef struct {
    GENERIC_MESSAGE header;
    LANG_TEXT* pSubMenuName;
    MENU_PRIORITY priority;
    const ICON* pMenuIcon;
    MENU_USER_LEVEL menuUserLevel;
} MSG_ADD_SUB_MENU;

typedef struct {
    GENERIC_MESSAGE header;
    LAYER_ID view;
    SPLIT_WINDOW_TYPE type;
} MSG_ADD_HOT_MENU;

typedef struct {
    GENERIC_MESSAGE header;
    LANG_TEXT* pInfoMenuName;
} MSG_ADD_INFO_MENU;

typedef struct {
    GENERIC_MESSAGE header;
    LANG_TEXT* pFloatingMenuName;
    MENU_ACTION_FP GoToKeyHandler;
    MENU_ACTION_FP ExitKeyHandler;
    BOOLEAN bDisplayAltName;
    char aStrAltName[20];
} MSG_ADD_FLOATING_MENU;

typedef struct {
    GENERIC_MESSAGE header;
    LANG_TEXT* pFloatingMenuName;
} MSG_REMOVE_FLOATING_MENU;

typedef struct {
    GENERIC_MESSAGE header;
    LANG_TEXT* pFloatingMenuName;
} MSG_ACTIVATE_FLOATING_MENU;

typedef struct {
    GENERIC_MESSAGE header;
    LANG_TEXT* pSingleCenteredMenuName;
} MSG_REMOVE_SINGLE_CENTERED_MENU;

typedef struct {
    MSG_ADD_MENU_ITEM item;
    BOOLEAN bDisplayMenu;
    BOOLEAN bLoopSelection;
} MSG_ADD_SINGLE_CENTERED_MENU_ITEM;

typedef struct {
    GENERIC_MESSAGE header;
    LANG_TEXT* pSingleCenteredMenuName;
    LAYER_ID eCurrentView;
    BOOLEAN bDisplayMenu;
    BOOLEAN bLoopSelection;
    LANG_TEXT* pMenuLocation;
} MSG_ACTIVATE_SINGLE_CENTERED_MENU;

typedef struct {
    GENERIC_MESSAGE header;
    LANG_TEXT* pTabName;
} MSG_REMOVE_TAB;

typedef struct {
    GENERIC_MESSAGE header;
    LANG_TEXT* pMenuName;
    LANG_TEXT* pTabName;
    LANG_TEXT* pInfoMenuName;
    LAYER_ID view;
    SPLIT_WINDOW_TYPE splitType;
    LANG_TEXT* pSubMenuName;
} MSG_REMOVE_MENU;

typedef struct {
    GENERIC_MESSAGE header;
    LANG_TEXT* pInfoMenuName;
    LANG_TEXT* const* pActiveMenus;
    U8 u8numActiveMenus;
} MSG_ACTIVATE_INFO_MENU;

typedef struct {
    GENERIC_MESSAGE header;
} MSG_CLEAR_MENU;

// Client calls, from any task. Each looks up TMNU; FALSE and nothing sent
// when it is missing or invalid, else the mail is posted at priority 3 and
// the result is TRUE. No argument is checked.
BOOLEAN U_MENU_bRegisterTab(LANG_TEXT* pTabName, TAB_PRIORITY priority, const ICON* pTabIcon,
                            MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterSubMenu(LANG_TEXT* pSubMenuName, MENU_PRIORITY priority,
                                const ICON* pMenuIcon, MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterZipmenuMenu(LAYER_ID view, SPLIT_WINDOW_TYPE splitType);
BOOLEAN U_MENU_bRegisterInfoMenu(LANG_TEXT* pMenuTitle);
BOOLEAN U_MENU_bRegisterFloatingMenu(LANG_TEXT* pMenuTitle, MENU_ACTION_FP fnCbOnGoTo,
                                     MENU_ACTION_FP fnCbOnExit, BOOLEAN bDisplayAltName,
                                     const char* pStrAltName);
BOOLEAN U_MENU_bUnregisterFloatingMenu(LANG_TEXT* pFloatingMenuName);
void U_MENU_ActivateFloatingMenu(LANG_TEXT* pFloatingMenuName);
BOOLEAN U_MENU_bUnregisterSingleCenteredMenu(LANG_TEXT* pSingleCenteredMenuName);
void U_MENU_vActivateSingleCenteredMenu(LANG_TEXT* pMenuName, LAYER_ID eCurrentView,
                                        BOOLEAN bDisplayMenu, BOOLEAN bLoopValues,
                                        LANG_TEXT* pMenuLocation);
BOOLEAN U_MENU_bUnregisterTab(LANG_TEXT* pTabName);
BOOLEAN U_MENU_bUnregisterMainMenuItem(LANG_TEXT* pMenuName, LANG_TEXT* pTabName);
BOOLEAN U_MENU_bUnregisterSubMenuItem(LANG_TEXT* pSubMenuName, LANG_TEXT* pSubMenuItemName);
BOOLEAN U_MENU_bUnregisterQuickMenuItem(LANG_TEXT* pMenuName);
BOOLEAN U_MENU_bUnregisterHotMenuItem(LANG_TEXT* pMenuName, LAYER_ID view,
                                      SPLIT_WINDOW_TYPE splitType);
// The array of titles must stay valid until the menu task has handled the mail.
void U_MENU_ActivateInfoMenu(LANG_TEXT* pInfoMenuName, LANG_TEXT* const* pActiveMenus,
                             U8 u8numActiveMenus);
void U_MENU_vClearMenus(void);
// Blocks until the menu task has handled every mail sent to it before (at
// most 2 s; FALSE on a time-out or with no menu task). sSemaphore is the
// caller's own reply semaphore.
BOOLEAN U_MENU_bWaitMailsHandled(SEMA sSemaphore);
void U_MENU_vHideMenus(void);
void U_MENU_vRestoreMenus(void);

// Main-menu items (filed into the tab pTabName).
BOOLEAN U_MENU_bRegisterMainSubMenu(LANG_TEXT* pMenuName, LANG_TEXT* pTabName,
                                    MENU_PRIORITY menuPriority, LANG_TEXT* const* pSumMenuChoices,
                                    LANG_TEXT* const* pSumMenuNames,
                                    const ICON* const* pSubMenuIcons, U32 u32numSubMenus,
                                    MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterMainSubMenuWithAction(LANG_TEXT* pMenuName, LANG_TEXT* pTabName,
                                              MENU_PRIORITY menuPriority,
                                              LANG_TEXT* const* pSumMenuChoices,
                                              LANG_TEXT* const* pSumMenuNames,
                                              const ICON* const* pSubMenuIcons, U32 u32numSubMenus,
                                              MENU_USER_LEVEL userLevel, MENU_ACTION_FP p2Function);
BOOLEAN U_MENU_bRegisterMainSubMenuWithIcon(LANG_TEXT* pMenuName, LANG_TEXT* pTabName,
                                            const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                            LANG_TEXT* const* pSumMenuChoices,
                                            LANG_TEXT* const* pSumMenuNames,
                                            const ICON* const* pSubMenuIcons, U32 u32numSubMenus,
                                            MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterMainVarStepSliderMenu(
    LANG_TEXT* pMenuName, LANG_TEXT* pTabName, MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
    const MENU_LIMITS* pLimits, const MENU_STEP_LEVELS* pLevels, LANG_TEXT* pControlTextLeft,
    LANG_TEXT* pControlTextRight, LANG_TEXT* pValueSuffix, MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterMainSliderMenu(LANG_TEXT* pMenuName, LANG_TEXT* pTabName,
                                       MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                       const MENU_LIMITS* pLimits, LANG_TEXT* pControlTextLeft,
                                       LANG_TEXT* pControlTextRight, LANG_TEXT* pValueSuffix,
                                       MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterMainProgBarMenu(LANG_TEXT* pMenuName, LANG_TEXT* pTabName,
                                        MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                        const MENU_LIMITS* pLimits, LANG_TEXT* pControlTextLeft,
                                        LANG_TEXT* pControlTextRight, LANG_TEXT* pValueSuffix,
                                        MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterMainNumEntryMenu(LANG_TEXT* pMenuName, LANG_TEXT* pTabName,
                                         MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                         const MENU_LIMITS* pLimits, LANG_TEXT* pControlTextLeft,
                                         LANG_TEXT* pControlTextRight, LANG_TEXT* pValueSuffix,
                                         MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterMainSelectorMenu(LANG_TEXT* pMenuName, LANG_TEXT* pTabName,
                                         MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                         U32 numSelctions, LANG_TEXT* const* pSelectionList,
                                         const U32* pSelectionValues, MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterMainIconSelectorMenu(LANG_TEXT* pMenuName, LANG_TEXT* pTabName,
                                             MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                             U32 numSelctions, const ICON* const* pSelectionIcons,
                                             const U32* pSelectionValues,
                                             MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterMainActionListMenu(LANG_TEXT* pMenuName, LANG_TEXT* pTabName,
                                           MENU_PRIORITY menuPriority,
                                           LANG_TEXT* const* pActionListChoices,
                                           const MENU_ACTION_FP* pt2Function, U32 u32numActionItems,
                                           MENU_USER_LEVEL userLevel, FOURCHARID fourCharId,
                                           const BOOLEAN* bConfirm);
BOOLEAN U_MENU_bRegisterMainActionMenu(LANG_TEXT* pMenuName, LANG_TEXT* pTabName,
                                       MENU_PRIORITY menuPriority, MENU_ACTION_FP p2Function,
                                       BOOLEAN bConfirm, MENU_USER_LEVEL userLevel);

// Sub-menu items (filed into the sub-menu pSubMenuName).
BOOLEAN U_MENU_bRegisterSubMenuSubMenu(LANG_TEXT* pMenuName, LANG_TEXT* pSubMenuName,
                                       const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                       LANG_TEXT* const* pSumMenuChoices,
                                       LANG_TEXT* const* pSumMenuNames,
                                       const ICON* const* pSubMenuIcons, U32 u32numSubMenus,
                                       MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterSubMenuCheckBoxMenu(LANG_TEXT* pMenuName, LANG_TEXT* pSubMenuName,
                                            const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                            U32 u32Context, GET_CHECK_FUNC getCheck,
                                            SET_CHECK_FUNC setCheck, MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterSubMenuCheckListMenu(LANG_TEXT* pMenuName, LANG_TEXT* pSubMenuName,
                                             const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                             U32 u32Context, GET_CHECK_FUNC getCheck,
                                             SET_CHECK_FUNC setCheck, MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterSubMenuSliderMenu(LANG_TEXT* pMenuName, LANG_TEXT* pSubMenuName,
                                          const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                          FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                          LANG_TEXT* pControlTextLeft, LANG_TEXT* pControlTextRight,
                                          LANG_TEXT* pValueSuffix, MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterSubMenuProgBarMenu(LANG_TEXT* pMenuName, LANG_TEXT* pSubMenuName,
                                           const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                           FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                           LANG_TEXT* pControlTextLeft,
                                           LANG_TEXT* pControlTextRight, LANG_TEXT* pValueSuffix,
                                           MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterSubMenuNumEntryMenu(LANG_TEXT* pMenuName, LANG_TEXT* pSubMenuName,
                                            const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                            FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                            LANG_TEXT* pControlTextLeft,
                                            LANG_TEXT* pControlTextRight, LANG_TEXT* pValueSuffix,
                                            MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterSubMenuSelectorMenu(LANG_TEXT* pMenuName, LANG_TEXT* pSubMenuName,
                                            const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                            FOURCHARID FourCharId, U32 numSelctions,
                                            LANG_TEXT* const* pSelectionList,
                                            const U32* pSelectionValues, MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterSubMenuIconSelectorMenu(LANG_TEXT* pMenuName, LANG_TEXT* pSubMenuName,
                                                const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                                FOURCHARID FourCharId, U32 numSelctions,
                                                const ICON* const* pSelectionIcons,
                                                const U32* pSelectionValues,
                                                MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterSubMenuActionListMenu(LANG_TEXT* pMenuName, LANG_TEXT* pSubMenuName,
                                              const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                              LANG_TEXT* const* pActionListChoices,
                                              const MENU_ACTION_FP* pt2Function,
                                              U32 u32numActionItems, MENU_USER_LEVEL userLevel,
                                              FOURCHARID FourCharId);
BOOLEAN U_MENU_bRegisterSubMenuActionMenu(LANG_TEXT* pMenuName, LANG_TEXT* pSubMenuName,
                                          const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                          MENU_ACTION_FP p2Function, BOOLEAN bConfirm,
                                          MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterHotSubMenuActionMenu(LANG_TEXT* pMenuName, LANG_TEXT* pSubMenuName,
                                             const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                             MENU_ACTION_FP p2Function, BOOLEAN bConfirm,
                                             MENU_USER_LEVEL userLevel);

// Hot-menu items (the Zipmenu of one view and split position).
BOOLEAN U_MENU_bRegisterHotSubMenu(LANG_TEXT* pMenuName, const ICON* pMenuIcon,
                                   MENU_PRIORITY menuPriority, LANG_TEXT* const* pSumMenuChoices,
                                   LANG_TEXT* const* pSumMenuNames,
                                   const ICON* const* pSubMenuIcons, U32 u32numSubMenus,
                                   MENU_USER_LEVEL userLevel, LAYER_ID view,
                                   SPLIT_WINDOW_TYPE splitType);
BOOLEAN U_MENU_bRegisterHotSubMenuWithNoArrow(LANG_TEXT* pMenuName, const ICON* pMenuIcon,
                                              MENU_PRIORITY menuPriority,
                                              LANG_TEXT* const* pSumMenuChoices,
                                              LANG_TEXT* const* pSumMenuNames,
                                              const ICON* const* pSubMenuIcons, U32 u32numSubMenus,
                                              MENU_USER_LEVEL userLevel, LAYER_ID view,
                                              SPLIT_WINDOW_TYPE splitType);
BOOLEAN U_MENU_bRegisterHotSliderMenu(LANG_TEXT* pMenuName, const ICON* pMenuIcon,
                                      MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                      const MENU_LIMITS* pLimits, LANG_TEXT* pControlTextLeft,
                                      LANG_TEXT* pControlTextRight, LANG_TEXT* pValueSuffix,
                                      MENU_USER_LEVEL userLevel, LAYER_ID view,
                                      SPLIT_WINDOW_TYPE splitType);
BOOLEAN U_MENU_bRegisterHotImmediateSliderMenu(
    LANG_TEXT* pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
    const MENU_LIMITS* pLimits, LANG_TEXT* pControlTextLeft, LANG_TEXT* pControlTextRight,
    LANG_TEXT* pValueSuffix, MENU_USER_LEVEL userLevel, LAYER_ID view, SPLIT_WINDOW_TYPE splitType);
BOOLEAN U_MENU_bRegisterHotVarStepSliderMenu(
    LANG_TEXT* pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
    const MENU_LIMITS* pLimits, const MENU_STEP_LEVELS* pLevels, LANG_TEXT* pControlTextLeft,
    LANG_TEXT* pControlTextRight, LANG_TEXT* pValueSuffix, MENU_USER_LEVEL userLevel, LAYER_ID view,
    SPLIT_WINDOW_TYPE splitType);
BOOLEAN U_MENU_bRegisterHotProgBarMenu(LANG_TEXT* pMenuName, const ICON* pMenuIcon,
                                       MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                       const MENU_LIMITS* pLimits, LANG_TEXT* pControlTextLeft,
                                       LANG_TEXT* pControlTextRight, LANG_TEXT* pValueSuffix,
                                       MENU_USER_LEVEL userLevel, LAYER_ID view,
                                       SPLIT_WINDOW_TYPE splitType);
BOOLEAN U_MENU_bRegisterHotNumEntryMenu(LANG_TEXT* pMenuName, const ICON* pMenuIcon,
                                        MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                        const MENU_LIMITS* pLimits, LANG_TEXT* pControlTextLeft,
                                        LANG_TEXT* pControlTextRight, LANG_TEXT* pValueSuffix,
                                        MENU_USER_LEVEL userLevel, LAYER_ID view,
                                        SPLIT_WINDOW_TYPE splitType);
BOOLEAN U_MENU_bRegisterHotSelectorMenu(LANG_TEXT* pMenuName, const ICON* pMenuIcon,
                                        MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                        U32 numSelctions, LANG_TEXT* const* pSelectionList,
                                        const U32* pSelectionValues, MENU_USER_LEVEL userLevel,
                                        LAYER_ID view, SPLIT_WINDOW_TYPE splitType);
BOOLEAN U_MENU_bRegisterHotIconSelectorMenu(LANG_TEXT* pMenuName, const ICON* pMenuIcon,
                                            MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                            U32 numSelctions, const ICON* const* pSelectionIcons,
                                            const U32* pSelectionValues, MENU_USER_LEVEL userLevel,
                                            LAYER_ID view, SPLIT_WINDOW_TYPE splitType);
BOOLEAN U_MENU_bRegisterHotActionListMenu(LANG_TEXT* pMenuName, const ICON* pMenuIcon,
                                          MENU_PRIORITY menuPriority,
                                          LANG_TEXT* const* pActionListChoices,
                                          const MENU_ACTION_FP* pt2Function, U32 u32numActionItems,
                                          MENU_USER_LEVEL userLevel, LAYER_ID view,
                                          SPLIT_WINDOW_TYPE splitType, FOURCHARID FourCharId,
                                          const BOOLEAN* bConfirm);
BOOLEAN U_MENU_bRegisterHotActionListShrunkenMenu(LANG_TEXT* pMenuName, const ICON* pMenuIcon,
                                                  MENU_PRIORITY menuPriority,
                                                  LANG_TEXT* const* pActionListChoices,
                                                  const MENU_ACTION_FP* pt2Function,
                                                  U32 u32numActionItems, MENU_USER_LEVEL userLevel,
                                                  LAYER_ID view, SPLIT_WINDOW_TYPE splitType,
                                                  FOURCHARID FourCharId, const BOOLEAN* bConfirm);
BOOLEAN U_MENU_bRegisterHotActionMenu(LANG_TEXT* pMenuName, const ICON* pMenuIcon,
                                      MENU_PRIORITY menuPriority, MENU_ACTION_FP p2Function,
                                      BOOLEAN bConfirm, MENU_USER_LEVEL userLevel, LAYER_ID view,
                                      SPLIT_WINDOW_TYPE splitType);

// Info-menu items.
BOOLEAN U_MENU_bRegisterInfoActionMenu(LANG_TEXT* pMenuName, LANG_TEXT* pInfoMenuName,
                                       MENU_PRIORITY menuPriority, MENU_ACTION_FP p2Function,
                                       BOOLEAN bConfirm, MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterInfoActionListMenu(LANG_TEXT* pMenuName, LANG_TEXT* pInfoMenuName,
                                           MENU_PRIORITY menuPriority,
                                           LANG_TEXT* const* pActionListChoices,
                                           const MENU_ACTION_FP* pt2Function, U32 u32numActionItems,
                                           MENU_USER_LEVEL userLevel, FOURCHARID fourCharId,
                                           const BOOLEAN* bConfirm);

// Quick-menu items (the first-start quick configuration).
BOOLEAN U_MENU_bRegisterQuickSliderMenu(LANG_TEXT* pMenuName, MENU_PRIORITY menuPriority,
                                        FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                        LANG_TEXT* pControlTextLeft, LANG_TEXT* pControlTextRight,
                                        LANG_TEXT* pValueSuffix, MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterQuickVarStepSliderMenu(LANG_TEXT* pMenuName, MENU_PRIORITY menuPriority,
                                               FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                               const MENU_STEP_LEVELS* pLevels,
                                               LANG_TEXT* pControlTextLeft,
                                               LANG_TEXT* pControlTextRight,
                                               LANG_TEXT* pValueSuffix, MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterQuickSelectorMenu(LANG_TEXT* pMenuName, MENU_PRIORITY menuPriority,
                                          FOURCHARID FourCharId, U32 numSelctions,
                                          LANG_TEXT* const* pSelectionList,
                                          const U32* pSelectionValues, MENU_USER_LEVEL userLevel);

// Floating-menu items.
BOOLEAN U_MENU_bRegisterFloatingMenuSliderItem(LANG_TEXT* pFloatingMenuName, LANG_TEXT* pSliderName,
                                               const ICON* pFloatingMenuItemIcon,
                                               MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                               const MENU_LIMITS* pLimits,
                                               LANG_TEXT* pControlTextLeft,
                                               LANG_TEXT* pControlTextRight,
                                               LANG_TEXT* pValueSuffix, MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterFloatingMenuActionExtItem(LANG_TEXT* pFloatingMenuName,
                                                  LANG_TEXT* pFloatingMenuItemName,
                                                  const ICON* pFloatingMenuItemIcon,
                                                  BOOLEAN bDispIconAlways, BOOLEAN bDispIconOnly,
                                                  MENU_PRIORITY menuItemPriority,
                                                  MENU_ACTION_FP p2Function, BOOLEAN bConfirm,
                                                  MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterFloatingMenuAngleAdjustItem(
    LANG_TEXT* pFloatingMenuName, LANG_TEXT* pMenuItemName, const ICON* pItemIcon,
    MENU_ACTION_FP fnCbOnInfo, MENU_PRIORITY menuPriority, FOURCHARID FourCharId, S32 s32MinVal,
    S32 s32MaxVal, S32 s32StepVal, BOOLEAN bWrapOver, LANG_TEXT* pChkItemName, const ICON* pChkIcon,
    MENU_USER_LEVEL userLevel);

// Single-centred items: each declaration becomes the single-centred menu
// and opens it.
BOOLEAN U_MENU_bRegisterSingleCenteredMenuSliderMenu(LANG_TEXT* pMenuName, FOURCHARID FourCharId,
                                                     const MENU_LIMITS* pLimits,
                                                     LANG_TEXT* pControlTextLeft,
                                                     LANG_TEXT* pControlTextRight,
                                                     LANG_TEXT* pValueSuffix, BOOLEAN bDisplayMenu,
                                                     BOOLEAN bLoopValues);
BOOLEAN U_MENU_bRegisterSingleCenteredMenuVarStepSliderMenu(
    LANG_TEXT* pMenuName, const ICON* pIcon, FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
    const MENU_STEP_LEVELS* pLevels, LANG_TEXT* pControlTextLeft, LANG_TEXT* pControlTextRight,
    LANG_TEXT* pValueSuffix, BOOLEAN bDisplayMenu, BOOLEAN bLoopValues);
BOOLEAN U_MENU_bRegisterSingleCenteredMenuSelectorMenu(LANG_TEXT* pMenuName, FOURCHARID FourCharId,
                                                       U32 u32numSelections,
                                                       LANG_TEXT* const* pSelectionList,
                                                       const U32* pSelectionValues,
                                                       BOOLEAN bDisplayMenu, BOOLEAN bLoopValues);

// "%.0f", "%.1f", "%.2f" for precisions 0 to 2, "%.3f" for any other.
void U_MENU_vPrecisionFormat(char* endString, F32 value, U8 precision);

// Filled triangles drawn as lines from a base of `size` pixels (made odd)
// at the anchor (to the right for up and down, upwards for left and right);
// each further line one pixel toward the point and one pixel shorter at
// each end.
void U_MENU_vDrawArrowDown(BITMAP* pBitmap, const POINT* pAnchor, U32 arrowWidth, COLOR color);
void U_MENU_vDrawArrowUp(BITMAP* pBitmap, const POINT* pAnchor, U32 arrowWidth, COLOR color);
void U_MENU_vDrawArrowLeft(BITMAP* pBitmap, const POINT* pAnchor, U32 arrowHeight, COLOR color);
void U_MENU_vDrawArrowRight(BITMAP* pBitmap, const POINT* pAnchor, U32 arrowHeight, COLOR color);

// The controls of one menu row, drawn at the anchor (lower-left). dbValue
// is the value in the display unit, read by dataFormat; for the list
// controls u32value is the entry under the cursor (check rows: the state).
void U_MENU_vDrawControlSlider(BITMAP* pBitmap, const POINT* anchor, DB_DATA_TYPE dbValue,
                               const CONTROL_PARAMETERS* parameters, DATA_FORMAT dataFormat,
                               U32 u32sliderWidth, U32 u32sliderHeight);
void U_MENU_vDrawControlProgressBar(BITMAP* pBitmap, const POINT* anchor, DB_DATA_TYPE dbValue,
                                    const CONTROL_PARAMETERS* parameters, DATA_FORMAT dataFormat,
                                    U32 u32barWidth, U32 u32barHeight);
void U_MENU_vDrawControlNumericEntry(BITMAP* pBitmap, const POINT* anchor, DB_DATA_TYPE dbValue,
                                     const CONTROL_PARAMETERS* parameters, DATA_FORMAT dataFormat,
                                     U32 u32numboxWidth, U32 u32numboxHeight);
void U_MENU_vDrawControlSelectionBox(BITMAP* pBitmap, const POINT* anchor, U8 u8CurSel,
                                     const CONTROL_PARAMETERS* parameters, U32 u32selectorWidth,
                                     U32 u32selectorHeight, COLOR backgroundColor);
void U_MENU_vDrawControlAction(BITMAP* pBitmap, const POINT* anchor, U32 u32value, U32 u32menuWidth,
                               U32 u32subMenuHeight);
void U_MENU_vDrawControlSubMenu(BITMAP* pBitmap, const POINT* anchor, U32 u32value,
                                const CONTROL_PARAMETERS* parameters, U32 u32menuWidth,
                                U32 u32subMenuHeight);
void U_MENU_vDrawControlSubMenuWithNoArrow(BITMAP* pBitmap, const POINT* anchor, U32 u32value,
                                           const CONTROL_PARAMETERS* parameters, U32 u32menuWidth,
                                           U32 u32subMenuHeight);
void U_MENU_vDrawControlActionList(BITMAP* pBitmap, const POINT* anchor, U32 u32value,
                                   const CONTROL_PARAMETERS* parameters, U32 u32menuWidth,
                                   U32 u32actionListHeight);
void U_MENU_vDrawControlCheckBox(BITMAP* pBitmap, const POINT* anchor, U32 u32value,
                                 U32 u32menuWidth, U32 u32subMenuHeight);
void U_MENU_vDrawControlCheckList(BITMAP* pBitmap, const POINT* anchor, U32 u32value,
                                  U32 u32menuWidth, U32 u32subMenuHeight);
