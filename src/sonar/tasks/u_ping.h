// Shared sonar state: the system state as the sonar sees it, the playback
// flag, the deep-water mode and depth-known count, per sonar source the
// network client state, server address and server monitor, the selected
// beam and current view, the current depth, and the lists of network
// clients per sonar source. The accessors take no lock: callers hold
// RES_SONAR_SHARE where the sharing code needs it.
#pragma once

#include "core/runtime/gmsg_info.h"
#include "core/runtime/system_state.h"
#include "core/runtime/types.h"
#include "platform/record_parse/ping_descriptor.h"

typedef enum : U32 {
    NETWORK_CLIENT_STATE_INIT = 1,
    NETWORK_CLIENT_STATE_LOCAL = 2,
    NETWORK_CLIENT_STATE_REGISTER = 3,
    NETWORK_CLIENT_STATE_CONNECTED = 4,
    NETWORK_CLIENT_STATE_DISCONNECTED = 5,
} NETWORK_CLIENT_STATE;

constexpr U16 SONAR_SOURCE_COUNT = 4;

// One network client of a sonar source (nodes from the C heap).
typedef struct sonarRegisteredClientNode {
    U32 u32ClientAddress;
    struct sonarRegisteredClientNode* next;
} sonarRegisteredClientNode;

NETWORK_CLIENT_STATE U_PING_eGetNetworkClientState(U16 u16Index);
void U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE eState, U16 u16Index);
SYSTEM_STATE U_PING_eGetSystemState(void);
void U_PING_vSetSystemState(SYSTEM_STATE eState);
BOOLEAN U_PING_bGetPlayback(void);
void U_PING_vSetPlayback(BOOLEAN bPlayback);
BOOLEAN U_PING_bGetDeepWaterMode(void);
void U_PING_vSetDeepWaterMode(BOOLEAN bDeepWaterMode);
U32 U_PING_u32GetDepthKnownCnt(void);
void U_PING_vSetDepthKnownCnt(U32 u32Count);
void U_PING_vIncrementDepthKnownCnt(U32 u32Increment);
S32 U_PING_s32GetServerMonitorHandle(U16 u16Index);
void U_PING_vSetServerMonitorHandle(S32 s32Handle, U16 u16Index);
F32 U_PING_fGetCurrentDepth(void);
void U_PING_vSetCurrentDepth(F32 fDepth);
BEAM U_PING_beamGetBeamSelected(void);
void U_PING_vSetBeamSelected(BEAM Beam);
// The current view as its LAYER_ID value (-2 before the first CVEW).
S32 U_PING_layeridGetCurrentView(void);
void U_PING_vSetCurrentView(S32 s32View);
void U_PING_vGetServerAddress(GMSG_ADDRESS* pDestination, U16 u16Index);
void U_PING_vSetServerAddress(GMSG_ADDRESS Address, U16 u16Index);
void U_PING_vInitServerAddress(void);
// The first source whose monitor is the handle, else -1.
S32 U_PING_s32GetSonarIndexFromServerMonitorHandle(S32 s32Handle);

// Client lists, through a pointer to the list head. A list never holds an
// address twice; an allocation failure resets the unit.
void U_PING_vAddClientNode(sonarRegisteredClientNode** ppHead, U32 u32Address);
void U_PING_vDeleteClientNode(sonarRegisteredClientNode** ppHead, U32 u32Address);
void U_PING_vAllDeleteClientNodes(sonarRegisteredClientNode** ppHead);
