// Shared inside the Ethernet task's modules: the lock of the source lists
// and menus, the link-found state, and the hooks between the task's loop
// and its source lists, unit name and interface file.
#pragma once

#include "core/l_mutex.h"
#include "core/lsvc.h"
#include "ethernet/t_ethernet.h"
#include "lang.h"
#include "ui/t_alarm.h"
#include "ui/u_keyboard.h"
#include "ui/u_menu.h"

// RES_NET_DIALOG for a scope (nestable by its holder).
struct NetDialogLock {
    NetDialogLock() { L_MUTEX_LockWait(RES_NET_DIALOG); }
    ~NetDialogLock() { L_MUTEX_Unlock(RES_NET_DIALOG); }
    NetDialogLock(const NetDialogLock&) = delete;
    NetDialogLock& operator=(const NetDialogLock&) = delete;
};

// A settings value, `otherwise` when it is unreadable or invalid.
U32 eth_fetch_u32(FOURCHARID key, U32 otherwise, bool* pValid = nullptr);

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

void T_ETHERNET_vSetupNetworkMenus(void);
void T_ETHERNET_vRegisterNetworkMenus(BOOLEAN bNetworkEnable);
void T_ETHERNET_vNetworkSourceSetup(void);
void T_ETHERNET_vUnitNameSetup(void);
