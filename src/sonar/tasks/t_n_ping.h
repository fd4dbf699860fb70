// The ping task (task 12) and the playback reader (task 60): what other
// tasks call of them.
#pragma once

#include "core/runtime/datatypes.h"
#include "core/runtime/types.h"
#include "core/runtime/datatypes.h"
#include "platform/record_parse/ping_descriptor.h"
#include "sonar/client/s_transducer.h"

typedef enum : U32 {
    NETWORK_SONAR_PROCESS = 0,       // a normal ping
    NETWORK_SONAR_PROCESS_BLANK = 1, // an empty scroll step
    NETWORK_SONAR_PROCESS_3D = 2,    // three descriptors at once
} networkSonarProcessType;

void T_N_PING_vMain(void);
void T_READ_RECORD_PINGDATA_vMain(void);

// Hands a finished ping to the processing task (or back to the pool when
// its source is served from elsewhere). Runs in the ping task for live
// pings and in the playback reader for recorded ones.
void X_pingDataDirector(NET_SOURCE_TYPE eNetSourceType, BOOLEAN isRecordPlayback,
                        networkSonarProcessType processType, int blankPing,
                        PING_DESCRIPTOR* pDescriptor1, PING_DESCRIPTOR* pDescriptor2,
                        PING_DESCRIPTOR* pDescriptor3);
// The sonar source a beam belongs to.
NET_SOURCE_TYPE T_N_PING_eGetNetSourceType(BEAM Beam);

// The depth range of the next local ping: returns the depth to ping and
// stores the depth to listen (metres). Shared by the ping task and the
// network ping reception.
F32 fLocalFindDepthToPing(F32* pfDepthToListen);
// TRUE when a lower-range setting (metres) denotes the automatic range: in
// the unit below 1 (metres, fathoms) or below 2 (feet); FALSE for other units.
BOOLEAN T_N_PING_bAutoDepthRange(F32 fLowerDepthSetting, UNIT_TYPE DepthUnits);

// One step of recording playback (task 60 calls it for ever).
void T_N_PING_vRecordPlayback(void);

// Source selection of subsystem 12: this unit's own transducer serves the
// source (FALSE when the transducer does not offer it).
BOOLEAN T_N_PING_vSwitchToLocalSonar(U16 u16Source);
void T_N_PING_vUpdateSonarSource(U32 u32ServerMac, U16 u16Source);
void T_N_PING_vSetPingBitMask(U32 u32Ping2D, U32 u32PingKV, U32 u32PingFV, U32 u32Ping360);
void T_N_PING_vSetSonarViewEnable(void);
// Bit n set for each sonar source n the unit pings itself (ENPM | ELPM as
// the ping task holds them).
U32 T_N_PING_u32GetSourcesSelectedByLocal(void);

// Marks whether the network sonar client of this unit lost its server.
void T_N_PING_vSetClientLost(BOOLEAN bLost);
// TRUE while other units take this unit's pings.
BOOLEAN T_N_PING_bActiveClients(void);
BOOLEAN T_N_PING_bCheckActiveClientList(U16 u16Source);
// Forgets the clients of the advanced 2D sonar stream.
void T_N_PING_vReset2DAdvClients(void);

// Points the sonar of that kind at another unit's stream (id: bits 0 to 23).
void T_N_PING_vSwitchToNetworkSonar(U16 u16SonarKind, U32 u32Transducer, U32 u32UnitId);
