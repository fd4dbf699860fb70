// The lists of network data sources, one per tab of the source menu: sources
// announced by other units, this unit's own and placeholders for earlier
// choices. Entries are greyed when a source goes away and un-greyed when it
// returns; they leave a list only when all lists are emptied.
//
// Every operation takes RES_NET_DIALOG (nestable) while it touches a list,
// whatever thread calls it.
#pragma once

#include "core/runtime/types.h"
#include "ethernet/task/t_ethernet.h"
#include "sonar/client/s_transducer.h" // NET_SOURCE_TYPE

typedef struct netSource_item {
    char sourceName[13];
    char modelStr[21];
    char col3Str[21];
    char col4Str[21];
    char nmea2kSourceInfo[64];
    U32 eModel;
    U32 eCol3Val;
    U32 eCol4Val;
    U32 id;
    U32 eType;
    struct netSource_item* pNextItem;
    struct netSource_item* pPrevItem;
    BOOLEAN bSelected;
    BOOLEAN bGrayed;
} NETSOURCE_ITEM;

typedef enum : U32 { ETH_DUPLICATE = 0, ETH_REPLACEMENT = 1, ETH_DIFFERENT = 2 } ETH_ITEM_MATCH;

constexpr U32 ETH_SOURCE_TABS = 10; // tab 9 (status) keeps no list
constexpr U32 ETH_STATUS_TAB = 9;
constexpr U32 ETH_GPS_TAB = 8;
constexpr U32 ETH_MODEL_UNKNOWN = 71;
constexpr U32 ETH_MODEL_NMEA2K = 255;

void T_ETHERNET_vAddNetSource(const char* name, U32 modelName, U32 col3Val, U32 col4Val,
                              U32 u32UniqueID, NET_SOURCE_TYPE eType, BOOLEAN bSaved);
void T_ETHERNET_vDeleteNetSource(U32 uniqueId, U32 intExt, U32 eType);
void T_ETHERNET_vNetsourceConnected(U32 u32fcid, U32 u32Mac);
// Restores the saved local sonar sources into the given local ping mask.
void T_ETHERNET_vRestoreSavedSonarSource(U32* pu32ELPM);
NETSOURCE_ITEM* T_ETHERNET_psFindItem(U8 u8Index, U32 u32Id, U32 eCol3Val);
void T_ETHERNET_vRemoveAllNetSources(void);
void T_ETHERNET_vUpdateNetworkSourceTabs(NET_SOURCE_TYPE eType);
// The column texts of every entry again, in the current language.
void T_ETHERNET_vUpdateDisplayStrings(void);
const char* T_ETHERNET_vGetModelFromEnum(U32 model);
// NMEA 2000 GPS data came or went (the broadcast receiver; no lock).
void T_ETHERNET_vHandleNMEA2kNetSourceStatus(BOOLEAN bConnected, U8 u8col4);

// A copy of a tab's list in order (for the menu and for checks); the copies'
// links are cleared. Returns the number of entries written (at most max).
U32 eth_sources_snapshot(U8 tab, NETSOURCE_ITEM* out, U32 max);
// Whether a tab is shown in the source menu.
bool eth_sources_tab_active(U8 tab);

// Inside the Ethernet task's modules: a tab's list and control. The lists
// and controls are RES_NET_DIALOG's: callers of these hold it.
struct NetSourceMenu {
    U32 numMenuItems = 0;
    NETSOURCE_ITEM* pHeadItem = nullptr;
    NETSOURCE_ITEM* pTailItem = nullptr;
};

struct EthTabMenuCtrl {
    FOURCHARID fcid;
    FOURCHARID info;
    ETH_SAVED_NAME_PREFIX namePrefix;
    NET_SOURCE_TYPE typeData;
    U32 u32SelectedValue;
    NETSOURCE_ITEM* pSavedItem;
    BOOLEAN bActive;
};

EthTabMenuCtrl* eth_tab(U8 tab);
NETSOURCE_ITEM* eth_list_head(U8 tab);
U8 eth_active_tab();
void eth_set_active_tab(U8 tab);

// Selection and its storage.
BOOLEAN T_ETHERNET_bSelectNetSource(S32 s32Tab, NETSOURCE_ITEM* pSourceToSelect,
                                    BOOLEAN bUserPressed);
BOOLEAN T_ETHERNET_bToggleNetSource(S32 s32Tab, NETSOURCE_ITEM* pSourceToSelect);
void T_ETHERNET_vSaveNetSource(U8 tab);
BOOLEAN T_ETHERNET_bSetDefaultLocalSource(NET_SOURCE_TYPE eType, U32 u32Index);
void T_ETHERNET_vSetDefaultTemp(U8 tab);
void T_ETHERNET_vHandleNetworkSource(NETSOURCE_ITEM* pSource);
void T_ETHERNET_vSetupLocalSonarSources(void);
void T_ETHERNET_vSetupLocalGPSSources(void);
void T_ETHERNET_vSetupLocalTempSources(void);
// The dialog of a tab is dismissed (shown and confirmed cleared); a new
// source of a kind whose dialog offered "Turn Off" shows the not-found one.
void eth_dialog_clear(U8 tab);
// An NMEA 2000 GPS: whether its 64-byte source text is the one stored as
// chosen (SGPD on and the SNN keys equal), and making it the position source
// (stored, selected in the instrument sources and the broadcast receiver,
// the serial GPS input of the instruments stopped).
bool eth_nmea2k_gps_saved(const char* text);
void eth_choose_nmea2k_gps(NETSOURCE_ITEM* p);
void eth_source_appeared(NET_SOURCE_TYPE eType);
