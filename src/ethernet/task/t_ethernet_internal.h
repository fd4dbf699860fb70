// Shared inside the Ethernet task's modules: the lock of the source lists
// and menus, the link-found state, and the hooks between the task's loop
// and its source lists, unit name and interface file.
#pragma once

#include "core/runtime/l_mutex.h"
#include "core/runtime/lsvc.h"
#include "ethernet/task/t_ethernet.h"
#include "ui/framework/t_alarm.h"
#include "ui/client/u_keyboard.h"
#include "ui/client/menu_rows.h"
#include "ui/client/u_menu.h"

// RES_NET_DIALOG for a scope (nestable by its holder).
struct NetDialogLock {
    NetDialogLock() { L_MUTEX_LockWait(RES_NET_DIALOG); }
    ~NetDialogLock() { L_MUTEX_Unlock(RES_NET_DIALOG); }
    NetDialogLock(const NetDialogLock&) = delete;
    NetDialogLock& operator=(const NetDialogLock&) = delete;
};

// An address was ever ready on this unit (or SFEF says so): the source lists
// and the Network menus exist only then.
bool eth_link_found();
void eth_set_link_found();
void eth_set_link_found_from_setting(bool bFound);

// The default name from the serial number, 12 characters at most.
void eth_default_unit_name(char* name13);
// The interface file from the settings (a change of SMAC) or from the
// address editor's mail.
void eth_rewrite_interfaces_from_settings();
void eth_rewrite_interfaces_from_mail(const MSG_SAVE_IP_SETUP* m);

// The source lists and menus: settings changes the task passes on, keys,
// defaults, the first-boot timer, shutdown.
void eth_sources_new_data(FOURCHARID key);
void eth_sources_key(const MSG_KEY_CHANGE* m);
void eth_sources_defaults(BOOLEAN bForce);
void eth_sources_timer_tick();
void eth_sources_shutdown();
void eth_broadcast_restore_default();

#include <string>

typedef enum : U32 {
    ETH_MENU_NONE = 0,
    UNIT_EDIT_NONE = 1,
    UNIT_EDIT_NAME = 2,
    UNIT_EDIT_SAVE = 3,
    TAB_SELECT = 4,
    NET_SOURCE_SELECT = 5,
} ETH_MENU_STATE;
typedef enum : U32 { NET_DIALOG_HIDDEN = 0, NET_DIALOG_SHOWN = 1 } NET_DIALOG_STATE;

// The calls the Network tab and its rows are declared through (a test puts
// its own in their place).
struct EthMenuCalls {
    BOOLEAN (*registerTab)(LANG_TEXT*, TAB_PRIORITY, const ICON*, MENU_USER_LEVEL);
    BOOLEAN (*unregisterTab)(LANG_TEXT*);
    BOOLEAN (*registerActionRow)(const MENU_ROW&, MENU_ACTION_FP);
    BOOLEAN (*registerRow)(const MENU_ROW&);
    BOOLEAN (*unregisterRow)(const MENU_ROW&);
};
extern const EthMenuCalls* eth_menu_calls;

ETH_MENU_STATE eth_menu_state();
// What the source panel shows, as the control FIFO's "net-menu PATH" writes
// it: the panel's state, a shown dialog, the tab row (the open tab in
// brackets), then the open tab's rows ("> " the cursor's, "[x]" the chosen
// one, the four columns, "(grey)" for a source not seen now).
std::string eth_source_menu_text();
// A tab's dialog: its two lines and whether it waits for an answer.
bool eth_dialog_texts(U8 tab, std::string* text1, std::string* text2, bool* shown);
void eth_menus_defaults();

void T_ETHERNET_vSetupNetworkMenus(void);
void T_ETHERNET_vRemoveEthMenus(void);
void T_ETHERNET_vHandleNetworkDialog(BOOLEAN bResp);
void T_ETHERNET_vBreakASCIIStringInTwo(const char* inString, char* line1, char* line2);
void T_ETHERNET_vDrawDialogMenu(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);
void T_ETHERNET_vDrawNetSourceMenu(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);
void T_ETHERNET_vRegisterNetworkMenus(BOOLEAN bNetworkEnable);
void T_ETHERNET_vNetworkSourceSetup(void);
void T_ETHERNET_vUnitNameSetup(void);

// The source menu's and the unit-name editor's shared state: the menu state
// and the keys the task holds while either (or a dialog) is open.
void eth_set_menu_state(ETH_MENU_STATE state);
void eth_update_key_registration();
// The unit-name editor: a key in one of its states, its lines of the
// "net-menu" dump (the name, "_" for an empty cell, the cursor, whether it
// changed and asks), and its state at defaults.
void eth_unit_name_key(U32 key, CURSOR_POSITION dir);
std::string eth_unit_name_text();
void eth_name_edit_defaults();
void T_ETHERNET_vDrawEditUnitName(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);
