// Network source lists, their selection and the source menu: what the task
// loop hands them. The lists are filled by the discovery client.
#include "ethernet/t_ethernet_internal.h"

void eth_sources_new_data(FOURCHARID) {}
void eth_sources_key(const MSG_KEY_CHANGE*) {}
void eth_sources_defaults(BOOLEAN) {}
void eth_sources_timer_tick() {}
void eth_sources_shutdown() {}
void eth_broadcast_restore_default() {}

void T_ETHERNET_vSetupNetworkMenus(void) {
    if (!eth_link_found()) return;
    T_ETHERNET_vRegisterNetworkMenus(TRUE);
}

void T_ETHERNET_vNetworkSourceSetup(void) {}
void T_ETHERNET_vUnitNameSetup(void) {}

BOOLEAN T_ETHERNET_bSetNetSource(NET_SOURCE_TYPE, U32, U32, U32) {
    return FALSE;
}
