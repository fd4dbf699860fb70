// Network destination tables (a service's up to 20 subscribers, each with a
// word of the service's own) and the alarm-peer calls that tell the alarm
// task to share alarms with a unit.
#pragma once

#include "core/runtime/gmsg_info.h"
#include "core/runtime/message.h"

constexpr int NETWORKDEST_SLOTS = 20;

typedef struct {
    GMSG_ADDRESS slot[NETWORKDEST_SLOTS];
    U32 userData[NETWORKDEST_SLOTS];
} NetworkDestinationsType;

// A table with every slot free; NULL-safe free.
void* U_NETWORKDEST_pvNew(void);
void U_NETWORKDEST_pvFree(void* pvTable);
// Adds (bRegister TRUE) or removes an address; u32UserData 0xFFFFFFFF on
// removal frees the first slot of the address whatever its word.
BOOLEAN U_NETWORKDEST_bRegisterNetworkDestination(void* pvTable, const GMSG_ADDRESS* pMsgAddress,
                                                  BOOLEAN bRegister, U32 u32UserData);
// The next used slot from *index (then *index is the slot after it); NULL at the end.
GMSG_ADDRESS* U_NETWORKDEST_gapNext(void* pvTable, U32* index, U32* pu32UserData);
// The word of the first slot with that IPv4 address; *pu32UserData untouched when none.
void U_NETWORKDEST_vFindUserData(void* pvTable, U32 u32ClientIP, U32* pu32UserData);

typedef struct {
    GENERIC_MESSAGE header; // CMD_ID_ALARM_ADD_PEER
    BOOLEAN bAdd;
    GMSG_ADDRESS gmsgAddress;
} ALARM_NETWORK_PEER_ADD_MSG;

BOOLEAN U_ALARM_bAddPeer(const GMSG_ADDRESS* PeerAddress);
BOOLEAN U_ALARM_bRemovePeer(const GMSG_ADDRESS* PeerAddress);
