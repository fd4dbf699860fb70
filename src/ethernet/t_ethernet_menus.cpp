// The Network tab of the main menu, the network source menu (its states and
// keys) and the not-found and lost dialogs. Menu items go through the menu
// task's calls, which refuse while the menu task is not in the build.
#include "core/h_database.h"
#include "core/l_sema.h"
#include "core/l_utils.h"
#include "core/u_convert.h"
#include "ethernet/t_ethernet_internal.h"
#include "ethernet/t_ethernet_sources.h"
#include "ui/t_startup.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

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

const EthMenuCalls kMenuTask = {U_MENU_bRegisterTab, U_MENU_bUnregisterTab,
                                U_MENU_bRegisterMainActionMenu, U_MENU_bRegisterMainSelectorMenu,
                                U_MENU_bUnregisterMainMenuItem};

struct ethDialogCtrl {
    char sText1[128];
    char sText2[128];
    U32 u32UniqueID;
    U32 u32Col3Value;
    BOOLEAN bShown;
    BOOLEAN bConfirmed;
};

struct DialogMsg {
    U8 nIndex;
    LANG_TEXT* psMsg;
};

const DialogMsg s_DialogMessageArray[DIA_COUNT] = {
    {0, nullptr},
    {0, &Sonar_2D_Source_Not_Found},
    {1, &Advanced_Sonar_Source_Not_Found},
    {2, &Advanced_Sonar_Source_Not_Found},
    {3, &Sonar_360_Source_Not_Found},
    {8, &GPS_Source_Not_Found},
    {4, &Temp1_Source_Not_Found},
    {5, &Temp2_Source_Not_Found},
    {6, &Temp3_Source_Not_Found},
    {7, &Temp4_Source_Not_Found},
    {0, &Sonar_2D_Source_Lost},
    {1, &Advanced_Sonar_Source_Lost},
    {2, &Advanced_Sonar_Source_Lost},
    {3, &Sonar_360_Source_Lost},
    {8, &GPS_Source_Lost},
    {4, &Temp1_Source_Lost},
    {5, &Temp2_Source_Lost},
    {6, &Temp3_Source_Lost},
    {7, &Temp4_Source_Lost},
};

ethDialogCtrl s_DialogCtrl[9] = {};
bool s_bNoSourceActive[9] = {};
ETH_MENU_STATE s_eEthMenuState = ETH_MENU_NONE;
NET_DIALOG_STATE s_eNetDialogState = NET_DIALOG_HIDDEN;
NETSOURCE_ITEM* s_pActiveItem = nullptr;
bool s_bKeysRegistered = false;
U8 s_u8StatusTopItem = 0;
constexpr U8 s_u8StatusTotalItems = 8;
constexpr U8 kStatusRowsShown = 6;

constexpr U32 kKeyExit = 0x8, kKeyCursor = 0x10, kKeyInfo = 0x200, kAllButCursor = 0xFFEF;

void click(bool good) {
    L_SEMA_Signal(good ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD);
}

bool any_dialog_shown() {
    for (const ethDialogCtrl& d : s_DialogCtrl)
        if (d.bShown) return true;
    return false;
}

void T_ETHERNET_vUpdateKeyRegistration() {
    const bool wanted = s_eEthMenuState != ETH_MENU_NONE || s_eNetDialogState == NET_DIALOG_SHOWN;
    if (wanted == s_bKeysRegistered) return;
    if (wanted) {
        U_KEYBOARD_bRegisterKeys(M_ETHERNET, kAllButCursor, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                                 REGISTER_DIALOG_BOX);
        U_KEYBOARD_bRegisterKeys(M_ETHERNET, kKeyCursor, KEY_DOWN, TRUE, TRUE, CURSOR_4,
                                 REGISTER_DIALOG_BOX);
    } else {
        U_KEYBOARD_bUnregisterKeys(M_ETHERNET, kAllButCursor);
        U_KEYBOARD_bUnregisterKeys(M_ETHERNET, kKeyCursor);
    }
    s_bKeysRegistered = wanted;
}

void dialog_layer(bool shown) {
    if (shown)
        U_VIEW_bRegisterLayer(T_ETHERNET_vDrawDialogMenu, ETHERNET_CONFIRM_LAYER, USED_BY_ALL, 0, 0,
                              TRUE, nullptr, nullptr, nullptr);
    else
        U_VIEW_bUnRegisterLayer(ETHERNET_CONFIRM_LAYER);
}

int next_dialog() {
    for (int t = 0; t < 9; ++t)
        if (s_DialogCtrl[t].bShown) return t;
    return -1;
}

bool is_own(const NETSOURCE_ITEM* p) {
    bool valid = false;
    const U32 smac = eth_fetch_u32(FCID("SMAC"), 0, &valid);
    return valid && (p->id & 0xFFFFFF) == (smac & 0xFFFFFF);
}

// A lost unit: its entries turn grey in every tab of their kind.
void T_ETHERNET_vFaultedEthernetSource(U8 tab, U32 mac) {
    for (NETSOURCE_ITEM* p = eth_list_head(tab); p != nullptr; p = p->pNextItem) {
        if (p->bGrayed || (p->id & 0xFFFFFF) != (mac & 0xFFFFFF)) continue;
        for (U8 t = 0; t <= ETH_GPS_TAB; ++t)
            for (NETSOURCE_ITEM* q = eth_list_head(t); q != nullptr; q = q->pNextItem)
                if ((q->id & 0xFFFFFF) == (p->id & 0xFFFFFF) && q->eCol3Val == p->eCol3Val &&
                    q->eType == p->eType)
                    q->bGrayed = TRUE;
        T_ETHERNET_vUpdateNetworkSourceTabs(static_cast<NET_SOURCE_TYPE>(p->eType));
    }
}

void open_source_menu() {
    if (s_eEthMenuState != ETH_MENU_NONE) return;
    s_eEthMenuState = TAB_SELECT;
    T_ETHERNET_vUpdateKeyRegistration();
    U_VIEW_bRegisterLayer(T_ETHERNET_vDrawNetSourceMenu, ETHERNET_MENU_LAYER, USED_BY_ALL, 0, 0,
                          TRUE, nullptr, nullptr, nullptr);
    eth_set_active_tab(ETH_STATUS_TAB);
    s_pActiveItem = nullptr;
    for (U8 t = 0; t <= ETH_GPS_TAB; ++t) {
        EthTabMenuCtrl* tab = eth_tab(t);
        bool valid = false;
        const U32 v = eth_fetch_u32(tab->fcid, 0, &valid);
        if (valid && v != 0x00FFFFFF) tab->u32SelectedValue = v;
    }
    click(true);
}

// Next (step +1) or previous (-1) active tab, wrapping over 0..9.
void move_tab(int step) {
    int t = eth_active_tab();
    for (int i = 0; i < 10; ++i) {
        t = (t + step + 10) % 10;
        if (eth_tab(static_cast<U8>(t))->bActive) break;
    }
    eth_set_active_tab(static_cast<U8>(t));
    s_pActiveItem = eth_list_head(static_cast<U8>(t));
}

void choose_active_entry() {
    const U8 tab = eth_active_tab();
    if (s_pActiveItem == nullptr || tab > ETH_GPS_TAB) {
        click(false);
        return;
    }
    const BOOLEAN ok = s_pActiveItem->eType == TEMP_SOURCE
                           ? T_ETHERNET_bToggleNetSource(tab, s_pActiveItem)
                           : T_ETHERNET_bSelectNetSource(tab, s_pActiveItem, TRUE);
    log_me("[%d]: t_ethernet.c - called T_ETHERNET_bSelectNetSource\n", __LINE__);
    click(ok != FALSE);
}

void key_in_menu(U32 key, CURSOR_POSITION dir) {
    const bool cursor = key == kKeyCursor;
    const U8 tab = eth_active_tab();
    switch (s_eEthMenuState) {
    case TAB_SELECT:
        if (key == kKeyExit) {
            T_ETHERNET_vRemoveEthMenus();
            click(true);
        } else if (cursor && dir == CURSOR_EAST) {
            move_tab(+1);
            click(true);
        } else if (cursor && dir == CURSOR_WEST) {
            move_tab(-1);
            click(true);
        } else if (cursor && dir == CURSOR_NORTH && tab == ETH_STATUS_TAB &&
                   s_u8StatusTopItem > 0) {
            --s_u8StatusTopItem;
            click(true);
        } else if (cursor && dir == CURSOR_SOUTH && tab <= ETH_GPS_TAB &&
                   eth_list_head(tab) != nullptr) {
            s_eEthMenuState = NET_SOURCE_SELECT;
            s_pActiveItem = eth_list_head(tab);
            click(true);
        } else if (cursor && dir == CURSOR_SOUTH && tab == ETH_STATUS_TAB &&
                   s_u8StatusTopItem + kStatusRowsShown < s_u8StatusTotalItems) {
            ++s_u8StatusTopItem;
            click(true);
        } else {
            click(false);
        }
        return;
    case NET_SOURCE_SELECT:
        if (key == kKeyExit) {
            s_eEthMenuState = TAB_SELECT;
            s_pActiveItem = eth_list_head(tab);
            click(true);
        } else if (key == kKeyInfo || (cursor && dir == CURSOR_EAST)) {
            choose_active_entry();
        } else if (cursor && dir == CURSOR_NORTH) {
            if (s_pActiveItem == nullptr || s_pActiveItem->pPrevItem == nullptr)
                s_eEthMenuState = TAB_SELECT;
            else
                s_pActiveItem = s_pActiveItem->pPrevItem;
            click(true);
        } else if (cursor && dir == CURSOR_SOUTH && s_pActiveItem != nullptr &&
                   s_pActiveItem->pNextItem != nullptr) {
            s_pActiveItem = s_pActiveItem->pNextItem;
            click(true);
        } else {
            click(false);
        }
        return;
    case ETH_MENU_NONE:
        if (key == kKeyExit) {
            T_ETHERNET_vRemoveEthMenus();
            click(true);
        } else if (!(cursor && (dir == CURSOR_EAST || dir == CURSOR_WEST))) {
            click(false);
        }
        return;
    default:
        // The unit-name editor's states.
        click(false);
        return;
    }
}

} // namespace

const EthMenuCalls* eth_menu_calls = &kMenuTask;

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
    const EthMenuCalls& m = *eth_menu_calls;
    if (!bNetworkEnable) {
        m.unregisterItem(&txtUnitName, &txtNetwork);
        m.unregisterItem(&txtSourceSetup, &txtNetwork);
        m.unregisterItem(&txtShareWaypoints, &txtNetwork);
        m.unregisterTab(&txtNetwork);
        return;
    }
    const bool ok = m.registerTab(&txtNetwork, NETWORK_TAB_PRIORITY, nullptr, M_BASIC) &&
                    m.registerAction(&txtUnitName, &txtNetwork, MENU_UNIT_NAME,
                                     T_ETHERNET_vUnitNameSetup, FALSE, M_BASIC) &&
                    m.registerAction(&txtSourceSetup, &txtNetwork, MENU_NETWORK_SOURCE_SETUP,
                                     T_ETHERNET_vNetworkSourceSetup, FALSE, M_BASIC) &&
                    m.registerSelector(&txtShareWaypoints, &txtNetwork, MENU_SHARE_NAVIGATION_DATA,
                                       FCID("SEND"), 2, kShareChoices, kShareValues, M_BASIC);
    if (!ok) log_me("T_ETHERNET_vRegisterNetworkMenus: the menu task refused the Network menu");
}

void T_ETHERNET_vNetworkSourceSetup(void) {
    NetDialogLock lock;
    open_source_menu();
}

void T_ETHERNET_vUnitNameSetup(void) {}

void T_ETHERNET_vRemoveEthMenus(void) {
    NetDialogLock lock;
    s_eEthMenuState = ETH_MENU_NONE;
    T_ETHERNET_vUpdateKeyRegistration();
    U_VIEW_bUnRegisterLayer(ETHERNET_MENU_LAYER);
}

void T_ETHERNET_vShowDialog(DIALOG_TYPE_ENUM eDialogType, U32 u32FaultedMacAddress) {
    NetDialogLock lock;
    log_me("[%d]: T_ETHERNET_vShowDialog - message %d, faulted mac = %d\n", __LINE__, eDialogType,
           u32FaultedMacAddress);
    if (eDialogType < DIA_SONAR_2D_SOURCE_NOT_FOUND || eDialogType > DIA_TEMP4_SOURCE_LOST) return;
    const U8 tab = s_DialogMessageArray[eDialogType].nIndex;
    ethDialogCtrl& d = s_DialogCtrl[tab];
    std::snprintf(d.sText1, sizeof d.sText1, "%s",
                  (*s_DialogMessageArray[eDialogType].psMsg)[nCurrentLanguage]);
    if (u32FaultedMacAddress != 0xFFFFFFFF)
        T_ETHERNET_vFaultedEthernetSource(tab, u32FaultedMacAddress);

    bool local = false;
    int candidates = 0;
    d.u32UniqueID = 0xFFFFFFFF;
    d.u32Col3Value = 0;
    for (NETSOURCE_ITEM* p = eth_list_head(tab); p != nullptr; p = p->pNextItem) {
        if (p->bGrayed) continue;
        if (is_own(p)) {
            if (tab < 3 && !T_STARTUP_bIsSonarTransducerDetected()) continue;
            d.u32UniqueID = p->id;
            d.u32Col3Value = p->eCol3Val;
            local = true;
            break;
        }
        if (candidates == 0) {
            d.u32UniqueID = p->id;
            d.u32Col3Value = p->eCol3Val;
        }
        ++candidates;
    }
    if (!local && candidates != 1) {
        d.u32UniqueID = 0xFFFFFFFF;
        d.u32Col3Value = 0;
    }
    if (local) {
        std::snprintf(d.sText2, sizeof d.sText2, "%s", Switch_To_Local[nCurrentLanguage]);
    } else if (candidates == 0) {
        std::snprintf(d.sText2, sizeof d.sText2, "%s", Turn_Off[nCurrentLanguage]);
        s_bNoSourceActive[tab] = true;
    } else if (candidates == 1) {
        const NETSOURCE_ITEM* first = eth_list_head(tab);
        while (first != nullptr && first->bGrayed)
            first = first->pNextItem;
        std::string q = Switch_To_Source[nCurrentLanguage];
        const size_t hash = q.find('#');
        if (hash != std::string::npos && first != nullptr) q.replace(hash, 1, first->sourceName);
        std::snprintf(d.sText2, sizeof d.sText2, "%s", q.c_str());
    } else {
        std::snprintf(d.sText2, sizeof d.sText2, "%s",
                      Switch_To_Different_Source[nCurrentLanguage]);
    }
    const bool anyBefore = any_dialog_shown();
    if (!d.bConfirmed) d.bShown = TRUE;
    if (!anyBefore && d.bShown) {
        s_eNetDialogState = NET_DIALOG_SHOWN;
        T_ETHERNET_vUpdateKeyRegistration();
        dialog_layer(true);
    }
}

void T_ETHERNET_vDismissDialogByMessage(DIALOG_TYPE_ENUM eDialogEnumLost) {
    if (eDialogEnumLost < DIA_SONAR_2D_SOURCE_NOT_FOUND || eDialogEnumLost > DIA_TEMP4_SOURCE_LOST)
        return;
    eth_dialog_clear(s_DialogMessageArray[eDialogEnumLost].nIndex);
}

void eth_dialog_clear(U8 tab) {
    if (tab > ETH_GPS_TAB) return;
    NetDialogLock lock;
    s_DialogCtrl[tab].bShown = FALSE;
    s_DialogCtrl[tab].bConfirmed = FALSE;
}

void eth_source_appeared(NET_SOURCE_TYPE eType) {
    NetDialogLock lock;
    U8 tab = 0;
    DIALOG_TYPE_ENUM dialog = DIA_NONE;
    if (eType == GPS_SOURCE) {
        tab = ETH_GPS_TAB;
        dialog = DIA_GPS_SOURCE_NOT_FOUND;
    } else if (eType <= SONAR_SOURCE_360) {
        tab = static_cast<U8>(eType);
        dialog = static_cast<DIALOG_TYPE_ENUM>(eType + 1);
    } else {
        return;
    }
    if (!s_bNoSourceActive[tab]) return;
    s_DialogCtrl[tab].bConfirmed = FALSE;
    s_bNoSourceActive[tab] = false;
    T_ETHERNET_vShowDialog(dialog, 0xFFFFFFFF);
}

void T_ETHERNET_vHandleNetworkDialog(BOOLEAN bResp) {
    NetDialogLock lock;
    const int tab = next_dialog();
    if (tab < 0) return;
    ethDialogCtrl& d = s_DialogCtrl[tab];
    bool openMenu = false;
    if (bResp) {
        if (d.u32UniqueID == 0xFFFFFFFF) {
            NETSOURCE_ITEM* p = eth_list_head(static_cast<U8>(tab));
            while (p != nullptr && p->bGrayed)
                p = p->pNextItem;
            if (p != nullptr) {
                T_ETHERNET_bSelectNetSource(tab, p, FALSE);
                openMenu = true;
            }
        } else {
            NETSOURCE_ITEM* p = eth_list_head(static_cast<U8>(tab));
            while (p != nullptr && !((p->id & 0xFFFFFF) == (d.u32UniqueID & 0xFFFFFF) &&
                                     (tab < 4 || p->eCol3Val == d.u32Col3Value)))
                p = p->pNextItem;
            if (p != nullptr)
                T_ETHERNET_bSelectNetSource(tab, p, FALSE);
            else
                openMenu = true;
        }
    }
    d.bConfirmed = TRUE;
    d.bShown = FALSE;
    if (!any_dialog_shown()) {
        s_eNetDialogState = NET_DIALOG_HIDDEN;
        T_ETHERNET_vUpdateKeyRegistration();
        dialog_layer(false);
    }
    if (openMenu) open_source_menu();
}

void eth_sources_key(const MSG_KEY_CHANGE* m) {
    if (m->state != KEY_DOWN) return;
    NetDialogLock lock;
    if (s_eNetDialogState == NET_DIALOG_SHOWN) {
        if (m->key == kKeyCursor && m->cursor == CURSOR_EAST) {
            T_ETHERNET_vHandleNetworkDialog(TRUE);
            click(true);
        } else if (m->key == kKeyExit || (m->key == kKeyCursor && m->cursor == CURSOR_WEST)) {
            T_ETHERNET_vHandleNetworkDialog(FALSE);
            click(true);
        } else {
            click(false);
        }
        return;
    }
    key_in_menu(m->key, m->cursor);
}

void T_ETHERNET_vBreakASCIIStringInTwo(const char* inString, char* line1, char* line2) {
    const int L = static_cast<int>(std::strlen(inString));
    const int m = L / 2;
    int split = -1;
    if (m < L && inString[m] == ' ')
        split = m;
    else if (m + 1 < L && inString[m + 1] == ' ')
        split = m + 1;
    else if (L > 3) {
        int front = m - 1, rear = m + 2;
        while (rear - front < L && split < 0) {
            if (front >= 0 && inString[front] == ' ') {
                split = rear - front + 1 >= L ? -1 : front;
                if (split < 0) break;
            } else if (rear < L && inString[rear] == ' ') {
                split = rear - front + 3 >= L ? -1 : rear;
                if (split < 0) break;
            }
            if (split < 0) {
                --front;
                ++rear;
            }
        }
    }
    if (split < 0) {
        std::strcpy(line1, inString);
        line2[0] = '\0';
        return;
    }
    std::memcpy(line1, inString, static_cast<size_t>(split));
    line1[split] = '\0';
    std::strcpy(line2, inString + split + 1);
}

void T_ETHERNET_vDrawDialogMenu(BITMAP*, WINDOW_SPECIFICATION_POINTER) {
    NetDialogLock lock;
    if (any_dialog_shown()) return;
    s_eNetDialogState = NET_DIALOG_HIDDEN;
    T_ETHERNET_vUpdateKeyRegistration();
    dialog_layer(false);
}

void T_ETHERNET_vDrawNetSourceMenu(BITMAP*, WINDOW_SPECIFICATION_POINTER) {}

ETH_MENU_STATE eth_menu_state() {
    NetDialogLock lock;
    return s_eEthMenuState;
}
bool eth_dialog_texts(U8 tab, std::string* text1, std::string* text2, bool* shown) {
    if (tab > ETH_GPS_TAB) return false;
    NetDialogLock lock;
    const ethDialogCtrl& d = s_DialogCtrl[tab];
    *text1 = d.sText1;
    *text2 = d.sText2;
    *shown = d.bShown != FALSE;
    return true;
}
void eth_menus_defaults() {
    NetDialogLock lock;
    std::memset(s_DialogCtrl, 0, sizeof s_DialogCtrl);
    for (bool& b : s_bNoSourceActive)
        b = false;
    s_eEthMenuState = ETH_MENU_NONE;
    s_eNetDialogState = NET_DIALOG_HIDDEN;
    s_pActiveItem = nullptr;
    s_u8StatusTopItem = 0;
}
void eth_sources_shutdown() {}
