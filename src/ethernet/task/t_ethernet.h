// The Ethernet task (task 43, mailbox 45 under TETH): the unit's Ethernet
// identity. It answers whether the unit has a usable address (every
// networked task asks before opening sockets), gives each kind of shared
// stream its multicast group, follows the interface events (alarms), keeps
// the unit name and rewrites the interface file when the address set-up or
// the unit's MAC changes.
//
// The address queries run in the caller's thread and touch only the data
// mode and the settings database.
#pragma once

#include "core/runtime/gmsg.h"
#include "core/runtime/message.h"
#include "core/runtime/net_address.h" // E_SYSTEM_DATA_MODE
#include "core/runtime/types.h"
#include "sonar/client/s_transducer.h" // NET_SOURCE_TYPE

// The unit's fixed MAC prefix; the last three bytes are the unit id (SMAC).
constexpr U8 ETH_MAC_PREFIX[3] = {0x02, 0x4B, 0x56};

typedef enum : U32 {
    ETHERNET_EVENT_DHCP_UP = 1,
    ETHERNET_EVENT_DHCP_DOWN = 2,
    ETHERNET_EVENT_ADDRESS_READY = 3,
    ETHERNET_EVENT_ADDRESS_DOWN = 4,
    ETHERNET_EVENT_DHCP_ERROR = 5,
    ETHERNET_EVENT_IP_CONFLICT = 6,
    ETHERNET_EVENT_MAC_CONFLICT = 7,
    ETHERNET_EVENT_SETUP_ERROR = 8,
    ETHERNET_EVENT_CONNECTION_FAULT = 9,
    ETHERNET_EVENT_FATAL_ERROR = 10,
    ETHERNET_EVENT_NETLINK_UP = 11,
    ETHERNET_EVENT_NETLINK_DOWN = 12,
    MAX_ETHERNET_EVENT = 13,
} ETHERNET_EVENT;

typedef struct {
    GENERIC_MESSAGE header;
    ETHERNET_EVENT eEvent;
} MSG_ETHERNET_EVENT;

typedef struct {
    GENERIC_MESSAGE header;
    BOOLEAN bChanged;
    BOOLEAN bDynamic;
    char sIPAddress[17];
    char sSubnetMask[17];
    char sDefaultGateway[17];
} MSG_SAVE_IP_SETUP;

// Which three-letter prefix names the keys of a saved name.
typedef enum : U32 {
    SONAR_SOURCE_NAME_2D = 0,
    SONAR_SOURCE_NAME_KV,
    SONAR_SOURCE_NAME_FV,
    SONAR_SOURCE_NAME_360,
    TEMP1_SOURCE_NAME,
    TEMP2_SOURCE_NAME,
    TEMP3_SOURCE_NAME,
    TEMP4_SOURCE_NAME,
    GPS_SOURCE_NAME,
    THIS_UNIT_NAME,
} ETH_SAVED_NAME_PREFIX;

void T_ETHERNET_vMain(void);

BOOLEAN T_ETHERNET_bIsSystemInNetworkMode(void);
void T_ETHERNET_vUpdateDynamicAddress(U32 u32IPAddress, U32 u32SubnetMask, U32 u32Gateway);
void T_ETHERNET_vFirstStart(void);
void T_ETHERNET_vAddressReady(BOOLEAN bAddressReady);
void T_ETHERNET_vHandleEvent(ETHERNET_EVENT eEvent);
void T_ETHERNET_vSetDefaults(BOOLEAN bForceFactoryDefaults);
void T_ETHERNET_vInitialize(void);
void T_ETHERNET_vAlarm(U32 ePriority);

// Names of up to 12 characters in three U32 keys (prefix and digit), four
// characters each, the first in the most significant byte.
void T_ETHERNET_vGetUnitName(char* unitName, ETH_SAVED_NAME_PREFIX which); // 13 bytes
void T_ETHERNET_vSaveUnitName(const char* unitName, U32 priority, ETH_SAVED_NAME_PREFIX which);
// Rewrites "/etc/network/interfaces" and restarts the interface (through
// the host's command runner).
void T_ETHERNET_vHandleSaveNetworkInterfaceConfig(BOOLEAN bDynamic, const char* cpIPAddress,
                                                  const char* cpNetMask, const char* cpNetGateway,
                                                  const char* cpMacAddress);
// Selection by value (the discovery client): the first entry of the kind's
// tab with that id (and, but for sonar, that third-column value).
BOOLEAN T_ETHERNET_bSetNetSource(NET_SOURCE_TYPE eType, U32 u32Index, U32 u32UniqueID, U32 u32Col3);

// The not-found and lost dialogs of the source menu (any thread):
// u32FaultedMacAddress is the lost unit's id, 0xFFFFFFFF for none.
void T_ETHERNET_vShowDialog(DIALOG_TYPE_ENUM eDialogType, U32 u32FaultedMacAddress);
void T_ETHERNET_vDismissDialogByMessage(DIALOG_TYPE_ENUM eDialogEnumLost);

// "%02x:..:%02x" of the MAC prefix and the 24 bits of a unit id (18 bytes).
void T_ETHERNET_vFormatMacAddress(U32 u32UnitId, char* pcText);
