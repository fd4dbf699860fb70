// Menu items as tasks declare them to the menu task (key TMNU): the item
// record, the control kinds and user levels, the main-menu tab slots, the
// mails of commands 17 to 34 and the client calls that build and post them.
//
// Records carry pointers, never copies: titles, choice and value lists,
// limit tables and call-backs must stay valid while the item is declared.
// An item is identified by the address of its title array.
#pragma once

#include "core/datatypes.h"
#include "core/h_database.h"
#include "graphics/g_types.h"
#include "ui/menu_priority.h"
#include "ui/u_view.h"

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
BOOLEAN U_MENU_bRegisterMainSelectorMenu(LANG_TEXT* pMenuName, LANG_TEXT* pTabName,
                                         MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                         U32 numSelctions, LANG_TEXT* const* pSelectionList,
                                         const U32* pSelectionValues, MENU_USER_LEVEL userLevel);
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
BOOLEAN U_MENU_bRegisterMainActionMenu(LANG_TEXT* pMenuName, LANG_TEXT* pTabName,
                                       MENU_PRIORITY menuPriority, MENU_ACTION_FP p2Function,
                                       BOOLEAN bConfirm, MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterZipmenuMenu(LAYER_ID view, SPLIT_WINDOW_TYPE splitType);
BOOLEAN U_MENU_bRegisterHotSelectorMenu(LANG_TEXT* pMenuName, const ICON* pMenuIcon,
                                        MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                        U32 numSelctions, LANG_TEXT* const* pSelectionList,
                                        const U32* pSelectionValues, MENU_USER_LEVEL userLevel,
                                        LAYER_ID view, SPLIT_WINDOW_TYPE splitType);
BOOLEAN U_MENU_bRegisterHotSliderMenu(LANG_TEXT* pMenuName, const ICON* pMenuIcon,
                                      MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                      const MENU_LIMITS* pLimits, LANG_TEXT* pControlTextLeft,
                                      LANG_TEXT* pControlTextRight, LANG_TEXT* pValueSuffix,
                                      MENU_USER_LEVEL userLevel, LAYER_ID view,
                                      SPLIT_WINDOW_TYPE splitType);
BOOLEAN U_MENU_bUnregisterMainMenuItem(LANG_TEXT* pMenuName, LANG_TEXT* pTabName);
// Closes every open menu.
void U_MENU_vClearMenus(void);
BOOLEAN U_MENU_bUnregisterHotMenuItem(LANG_TEXT* pMenuName, LAYER_ID view,
                                      SPLIT_WINDOW_TYPE splitType);

// Filled triangles drawn as lines from a base of `size` pixels (made odd)
// at the anchor, upwards; each further line one pixel toward the point and
// one pixel shorter at each end.
void U_MENU_vDrawArrowLeft(BITMAP* pBitmap, const POINT* pAnchor, U32 arrowHeight, COLOR color);
void U_MENU_vDrawArrowRight(BITMAP* pBitmap, const POINT* pAnchor, U32 arrowHeight, COLOR color);
