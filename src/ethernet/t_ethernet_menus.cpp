// The Network tab of the main menu: "Unit Name", "Network Source Setup" and
// "Share Waypoints". Registered through the menu task's calls, which refuse
// while the menu task is not in the build.
#include "core/l_utils.h"
#include "ethernet/t_ethernet_internal.h"

#include <atomic>

namespace {

std::atomic<bool> s_bEthernetLinkFound{false};

LANG_TEXT& txtNetwork = Network_tab;
LANG_TEXT& txtUnitName = Unit_Name;
LANG_TEXT& txtSourceSetup = Network_Source_Setup;
LANG_TEXT& txtShareWaypoints = Share_Waypoints;
LANG_TEXT& txtOff = Off;
LANG_TEXT& txtOn = On;
LANG_TEXT* const kShareChoices[] = {&txtOff, &txtOn};
constexpr U32 kShareValues[] = {0, 1};

} // namespace

bool eth_link_found() {
    return s_bEthernetLinkFound.load();
}
void eth_set_link_found() {
    s_bEthernetLinkFound.store(true);
}
void eth_set_link_found_from_setting(bool bFound) {
    s_bEthernetLinkFound.store(bFound);
}

void T_ETHERNET_vRegisterNetworkMenus(BOOLEAN bNetworkEnable) {
    if (!bNetworkEnable) return; // the menu calls have no withdrawal yet
    const bool ok =
        U_MENU_bRegisterMainActionMenu(&txtUnitName, &txtNetwork, MENU_UNIT_NAME,
                                       T_ETHERNET_vUnitNameSetup, FALSE, M_BASIC) &&
        U_MENU_bRegisterMainActionMenu(&txtSourceSetup, &txtNetwork, MENU_NETWORK_SOURCE_SETUP,
                                       T_ETHERNET_vNetworkSourceSetup, FALSE, M_BASIC) &&
        U_MENU_bRegisterMainSelectorMenu(&txtShareWaypoints, &txtNetwork,
                                         MENU_SHARE_NAVIGATION_DATA, FCID("SEND"), 2, kShareChoices,
                                         kShareValues, M_BASIC);
    if (!ok) log_me("T_ETHERNET_vRegisterNetworkMenus: the menu task refused the Network menu");
}
