// What the platform tasks use of the user-interface framework: key
// registration, layers, menus, readout boxes, alarms. The framework lives
// in another subsystem; its calls are weak references here, so a build
// without it links and every call then counts as refused (FALSE, nothing
// drawn). The mail records mirror the framework's own.
#pragma once

#include "core/datatypes.h"
#include "core/message.h"
#include "graphics/g_types.h"
#include "platform/h_keyboard.h"
#include "ui/menu_priority.h"

#define UI_WEAK __attribute__((weak))

// Key masks of the registrations.
constexpr U32 KEYMASK_POWER = 0x0001;
constexpr U32 KEYMASK_VIEW = 0x0002;
constexpr U32 KEYMASK_MENU = 0x0004;
constexpr U32 KEYMASK_EXIT = 0x0008;
constexpr U32 KEYMASK_CURSOR = 0x0010;

typedef enum : U32 { REGISTER_BASIC = 1, REGISTER_CONTRAST = 11 } KEY_USAGE;
typedef enum : U32 { M_BASIC = 1, M_ADVANCED = 2 } MENU_USER_LEVEL;
typedef S32 LAYER_ID;
constexpr LAYER_ID USED_BY_ALL = -1;
constexpr LAYER_ID CONTRAST_LAYER = 326;
constexpr LAYER_ID PRESS_POWER_LAYER = 328;

typedef struct {
    GENERIC_MESSAGE header;
    U32 key; // single-bit mask of the registration
    KEY_STATE state;
    U32 count;
    CURSOR_POSITION cursor;
    U32 flag;
} MSG_KEY_CHANGE;

typedef struct {
    GENERIC_MESSAGE header;
    BITMAP* pBitmap;
} MSG_DISPLAY_SCREEN;

typedef struct {
    UNIT_TYPE Units;
    F32 fMinimum;
    F32 fMaximum;
    F32 fIncrement;
} MENU_LIMITS;

typedef void (*LAYER_DRAW_FP)(BITMAP* pBitmap, void* pWindow);
typedef void (*MENU_ACTION_FP)(void);

BOOLEAN U_KEYBOARD_bRegisterKeys(MBOX mailbox, U32 u32Keys, KEY_STATE eState, BOOLEAN bRepeat,
                                 BOOLEAN bAccelerate, CURSOR_MODE eCursor,
                                 KEY_USAGE eUsage) UI_WEAK;
BOOLEAN U_KEYBOARD_bUnregisterKeys(MBOX mailbox, U32 u32Keys) UI_WEAK;
BOOLEAN U_VIEW_bRegisterLayer(LAYER_DRAW_FP pDraw, LAYER_ID layer, LAYER_ID whereUsed, U32 u32User,
                              FOURCHARID key, BOOLEAN bDefault, LANG_TEXT* pPlayback,
                              LANG_TEXT* pSimulation, LANG_TEXT* pPOS) UI_WEAK;
BOOLEAN U_VIEW_bUnRegisterLayer(LAYER_ID layer) UI_WEAK;
LAYER_ID U_VIEW_eCurrentView(void) UI_WEAK;
BOOLEAN U_MENU_bRegisterMainSelectorMenu(LANG_TEXT* pTitle, LANG_TEXT* pTab, MENU_PRIORITY item,
                                         FOURCHARID key, U32 u32Choices,
                                         LANG_TEXT* const* ppChoiceTexts, const U32* pValues,
                                         MENU_USER_LEVEL level) UI_WEAK;
BOOLEAN U_MENU_bRegisterMainProgBarMenu(LANG_TEXT* pTitle, LANG_TEXT* pTab, MENU_PRIORITY item,
                                        FOURCHARID key, MENU_LIMITS limits, LANG_TEXT* pLeft,
                                        LANG_TEXT* pRight, LANG_TEXT* pSuffix,
                                        MENU_USER_LEVEL level) UI_WEAK;
BOOLEAN U_MENU_bRegisterMainSliderMenu(LANG_TEXT* pTitle, LANG_TEXT* pTab, MENU_PRIORITY item,
                                       FOURCHARID key, MENU_LIMITS limits, LANG_TEXT* pLeft,
                                       LANG_TEXT* pRight, LANG_TEXT* pSuffix,
                                       MENU_USER_LEVEL level) UI_WEAK;
BOOLEAN U_MENU_bRegisterMainActionMenu(LANG_TEXT* pTitle, LANG_TEXT* pTab, MENU_PRIORITY item,
                                       MENU_ACTION_FP pAction, BOOLEAN bConfirm,
                                       MENU_USER_LEVEL level) UI_WEAK;
BOOLEAN U_INFO_bDisplayInInfoBox(FOURCHARID entry, U32 u32Slot) UI_WEAK;

// Calls a weak service when it exists; FALSE otherwise.
#define UI_CALL(fn, ...) ((fn) ? (fn)(__VA_ARGS__) : FALSE)
#define UI_DO(fn, ...)                                                                             \
    do {                                                                                           \
        if (fn) (fn)(__VA_ARGS__);                                                                 \
    } while (0)

// Alarm mails (to the alarm task under TALR).
typedef enum : U32 { LOW_BATTERY_ALARM = 5, VOLTAGE_HIGH_WARNING = 72 } ALARM_PRIORITY;

typedef struct {
    GENERIC_MESSAGE header;
    ALARM_PRIORITY Priority;
    BOOLEAN bExtended;
    const void* pLeftIcon;
    const void* pRightIcon;
    const char* pMessageString;
    const char* pLeftChoice;
    const char* pRightChoice;
    void (*pFunctionCbLeftKeyAction)(void);
    void (*pFunctionCbRightKeyAction)(void);
    U32 InitialToneID;
    const void* pInitialCustomTone;
    U32 ReminderToneID;
    const void* pReminderCustomTone;
    void (*pFunctionAlarmCancel)(void);
} ALARM_SET_MESSAGE;

typedef struct {
    GENERIC_MESSAGE header;
    ALARM_PRIORITY Priority;
} ALARM_CLEAR_MESSAGE;
