// Calls into the parts of the user-interface framework that are not built
// yet (menus, readouts, the info task, the card review, factory defaults),
// with the least behaviour that keeps their callers correct. Each goes when
// its owner is built.
#include "core/h_database.h"
#include "ui/t_info.h"
#include "ui/t_keyboard.h"
#include "ui/t_menu.h"
#include "ui/t_view.h"
#include "ui/u_info.h"
#include "ui/u_menu.h"

// Menu declarations: nothing is posted and the declaration counts as
// refused, as when the menu task's key is missing.
BOOLEAN U_MENU_bRegisterMainSelectorMenu(LANG_TEXT*, LANG_TEXT*, MENU_PRIORITY, FOURCHARID, U32,
                                         LANG_TEXT* const*, const U32*, MENU_USER_LEVEL) {
    return FALSE;
}
BOOLEAN U_MENU_bRegisterMainSliderMenu(LANG_TEXT*, LANG_TEXT*, MENU_PRIORITY, FOURCHARID,
                                       const MENU_LIMITS*, LANG_TEXT*, LANG_TEXT*, LANG_TEXT*,
                                       MENU_USER_LEVEL) {
    return FALSE;
}
BOOLEAN U_MENU_bRegisterMainProgBarMenu(LANG_TEXT*, LANG_TEXT*, MENU_PRIORITY, FOURCHARID,
                                        const MENU_LIMITS*, LANG_TEXT*, LANG_TEXT*, LANG_TEXT*,
                                        MENU_USER_LEVEL) {
    return FALSE;
}
BOOLEAN U_MENU_bRegisterMainActionMenu(LANG_TEXT*, LANG_TEXT*, MENU_PRIORITY, MENU_ACTION_FP,
                                       BOOLEAN, MENU_USER_LEVEL) {
    return FALSE;
}
BOOLEAN U_MENU_bRegisterZipmenuMenu(LAYER_ID, SPLIT_WINDOW_TYPE) {
    return FALSE;
}
BOOLEAN U_MENU_bRegisterHotSelectorMenu(LANG_TEXT*, const ICON*, MENU_PRIORITY, FOURCHARID, U32,
                                        LANG_TEXT* const*, const U32*, MENU_USER_LEVEL, LAYER_ID,
                                        SPLIT_WINDOW_TYPE) {
    return FALSE;
}
BOOLEAN U_MENU_bRegisterHotSliderMenu(LANG_TEXT*, const ICON*, MENU_PRIORITY, FOURCHARID,
                                      const MENU_LIMITS*, LANG_TEXT*, LANG_TEXT*, LANG_TEXT*,
                                      MENU_USER_LEVEL, LAYER_ID, SPLIT_WINDOW_TYPE) {
    return FALSE;
}
BOOLEAN U_MENU_bUnregisterMainMenuItem(LANG_TEXT*, LANG_TEXT*) {
    return FALSE;
}
BOOLEAN U_MENU_bUnregisterHotMenuItem(LANG_TEXT*, LAYER_ID, SPLIT_WINDOW_TYPE) {
    return FALSE;
}

// No menu is ever open: nothing to close.
void U_MENU_vClearMenus(void) {}

// No menu is open, so there is no hot menu to open.
void T_MENU_vActivateSpecifiedHotMenu(LAYER_ID) {}

// The review view's states are not kept yet.
void T_VIEW_vSetSRViewState(SR_VIEW_STATE) {}

// No task restores its defaults yet; the result is the one of a signal that
// went through.
ERC T_KEYBOARD_vRestoreFactoryDefaults(void) {
    return 0;
}
