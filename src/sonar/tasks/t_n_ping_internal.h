// Inside the ping task: state and steps shared by its modules and the
// tests.
#pragma once

#include "core/runtime/gmsg.h"
#include "core/runtime/h_database.h"
#include "core/runtime/l_timer.h"
#include "core/runtime/system_state.h"
#include "sonar/client/s_coproc.h"
#include "sonar/tasks/t_n_ping.h"
#include "sonar/tasks/u_ping.h"

constexpr U32 PING_DESCRIPTOR_COUNT = 21;
constexpr U32 PING_SAMPLE_BLOCK_BYTES = 770000;
constexpr U32 PING_SAMPLE_PERIOD_US = 26;
constexpr U32 PING_NOISE_BYTES = 50;
constexpr F32 PING_MAX_LF_200_RANGE = 350.0f;
constexpr U8 PING_BASEBAND_POWER = 236;
constexpr S32 PING_DUAL_BEAM_VIEW = 51;

struct PingState {
    BOOLEAN bSystemPinging = FALSE;
    BOOLEAN bSonarEnabled = TRUE;
    BOOLEAN bBurnInMode = FALSE;
    BOOLEAN bSimulateCoprocessor = FALSE;
    BOOLEAN bZeroAllPingDataBeforeSending = FALSE;
    BOOLEAN bLastPingWasNullPing = FALSE;
    U32 u32LocalPingMask = 0, u32ClientPingMask = 0, u32NetworkPingMask = 0;
    U32 db_TransducerSelect = 0, db_u32TransmitPower = 0, db_u32TransmitCycles = 0;
    U32 CurrentTransducer = 0;
    BOOLEAN bRecordingActive = FALSE;
    U32 u32MaxPingsPerSecond = 11;
    TICKS TimeStampOfLastPing = 0;
    F32 fNetworkActualDepthToListen = 0.0f, fNetworkActualDepthToPing = 0.0f;
    // depth range and transmit settings
    F32 db_MaximumDepthToPing = 0.0f;
    U32 unitsDepth = U_FEET;
    BOOLEAN bAutoDepthRange = TRUE;
    BOOLEAN bSelectTvgView = TRUE;
    U32 u32WaterType = 0;
    // playback and reactions
    U32 u32PlaybackMode = 13;
    BOOLEAN bNeedSeekPing = FALSE;
    BOOLEAN bReverseScroll = FALSE;
    U32 u32TimeOfNextRecordedPing = 0;
    BOOLEAN bPingMaskChanged = FALSE;
    U32 u32DelayAfterLFBeamMS = 0;
    U32 s32LocalPingMaskSonarOff = 0xFFFFFFFFu;
    BOOLEAN bShutdown = FALSE;
    BOOLEAN bLostClient = FALSE;
    U32 au32SonarSourceMAC[SONAR_SOURCE_COUNT] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
};
extern PingState g_ping;
extern MULTI_TX g_PingMultiTx;
extern sonarRegisteredClientNode* sonarSourcesArray[SONAR_SOURCE_COUNT];

// The task's state as at its start (the pool is kept).
void ping_reset(void);
SYSTEM_STATE ping_state(void);
BOOLEAN ping_transducer_detected(void);
// ITXD as the source selection reads it: 0 when missing, invalid or not
// yet known (all ones).
U32 ping_detected_itxd(void);

// The pool: 21 descriptors on queue 9.
void vInitialisePingDescriptorQueue(void);
PING_DESCRIPTOR* ping_take_descriptor(void);
void ping_put_back(PING_DESCRIPTOR* p);
// A PING_MESSAGE to the processing task, which owns the descriptor from
// then on; FALSE (the descriptor back in the pool) when it cannot be sent.
BOOLEAN ping_post_to_processing(PING_DESCRIPTOR* d);

// Samples for a range of d metres at the current speed of sound.
U16 ping_samples_for_range(F32 fMetres);
void ping_send_frame(void);
BOOLEAN ping_receive(void);
void ping_fill_channel(PING_DESCRIPTOR* d, const TX_PULSE& pulse, const TX_SEQUENCE& seq);
void ping_extract_channel(PING_DESCRIPTOR* d, const U8* data, U8 channel, const TX_SEQUENCE& seq);
void ping_stamp(PING_DESCRIPTOR* const* ds, int n);

BOOLEAN bShouldSystemPing(SYSTEM_STATE eState);
void vUpdateSystemState(SYSTEM_STATE eState);
void vPerformNullPing(void);
void vPerformDownBeamOnlyPing(void);
void vPerformSideScanPing(void);
void vRecordPingRateDelay(void);
void ping_once(void);
void ping_handle_mail(GENERIC_MESSAGE* m);

F32 fNetworkFindDepthToPing(F32* pfDepthToListen);
U8 u8FetchBandwidth(BEAM Beam);
void ping_depth_reset(void);
TXPOWER ping_down_power(F32 fDepthToPing);
U8 ping_cycles(BEAM Beam, F32 fDepthToPing);

void vRegisterDatabaseItems(BOOLEAN bForceFactoryDefaults);
void vHandleNewData(const MESSAGE_NEW_DATA* pMessage);
BOOLEAN T_N_PING_bIsLocalSonarInUse(void);

void vUpdateReadBeamPinging(BEAM Beam, BOOLEAN bInitialize, BOOLEAN bClearBeam);
// How long task 60 may rest before the next recorded ping is due (ms).
U32 ping_playback_rest_ms(U32 u32Now);

// --- Sonar sharing, server side (t_n_ping_server.cpp, t_n_ping_mirror.cpp) ---

// Once the unit has an address: mailbox 8 on the sonar service's port with
// the message map, the client table, the server monitors of sources 0 and
// 1 and the multicast groups of this unit's pings. Nothing before.
void T_N_PING_SetupNetworkInterface(void);
// GMSG handlers of the server: a client asks for a source or gives it up;
// a client reports the depth range it shows.
BOOLEAN T_N_PING_bHandleNewDataRequest(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1,
                                       void* pvParam2);
BOOLEAN T_N_PING_bHandleReceivePingDepth(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1,
                                         void* pvParam2);
// A settings change from this unit's server or from one of its clients.
BOOLEAN T_N_PING_bHandleControlChangeRecieve(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1,
                                             void* pvParam2);
// Passes a change of a mirrored key on: into its partner key when this unit
// pings the source itself, to the source's clients, and (user-interface
// keys) to the source's server. pOrigin: the unit the change came from
// (never sent back to it), or NULL. Takes RES_SONAR_SHARE.
BOOLEAN T_N_PING_bControlChangeSend(FOURCHARID fcid, U32 value, U32 advise,
                                    const GMSG_ADDRESS* pOrigin);
// Sends every valid saved key of the source's rows to a new client.
BOOLEAN T_N_PING_bSynchronizeNewClientControls(const GMSG_ADDRESS* pClient, U32 u32Source);
// The user-interface keys of the source's rows take the saved keys' values.
void T_N_PING_vUpdateLocalDatabaseItems(U16 u16Source);
// This unit's transducer and its beams, to every client. Takes RES_SONAR_SHARE.
void T_N_PING_vSendTransducerChange(void);
// A client's connection is gone: it leaves the client lists and the table.
// Takes RES_SONAR_SHARE.
void T_N_PING_vServerPeerDisconnect(const MSG_GMSG_DISCONNECT* pMsg);

// Adds (bRegister) a client entry with its sample limit, or removes the
// client's entry (every entry of it when a client was just lost).
BOOLEAN T_N_PING_bRegisterNetworkDestination(void* pvTable, const GMSG_ADDRESS* destAddr,
                                             BOOLEAN bRegister, U32 userData);
// Lets the source go (its ECPM bit) when its client list is empty.
void T_N_PING_vHandleClients(U16 u16Source);
// The ping task's side: a fresh client table; whether any client is in it;
// a finished local ping to the clients of its source (before the hand-over);
// a message to a client at its IPv4 address on the sonar service, counted
// against the client (the twelfth failure in a row drops it); the network
// mails of the ping task (FALSE for any other); leaving every server and
// forgetting every client at shutdown and reset.
void ping_net_start(void);
BOOLEAN ping_net_has_clients(void);
void ping_net_share(NET_SOURCE_TYPE eNetSourceType, networkSonarProcessType processType,
                    PING_DESCRIPTOR* pDescriptor);
BOOLEAN ping_net_send_to_client(U32 u32ClientIp, GMSG_ID_TYPE id, void* pPayload);
// A message of the sonar service to any unit, waiting for the result (500 ms).
BOOLEAN ping_net_send(const GMSG_ADDRESS* to, GMSG_ID_TYPE id, void* pPayload);
BOOLEAN ping_net_handle_mail(GENERIC_MESSAGE* pMail);
void ping_net_leave_servers(void);
void ping_net_forget_clients(void);
// For tests: the sender used instead of GMSG (for a ping, data is the
// multicast's bytes, u32Length long, which the sender owns when it returns
// TRUE; NULL restores GMSG); the count of client entries; a client's failed
// sends in a row; a message handled as if it had arrived from `from`
// (through its wire form); the side-range flag.
typedef BOOLEAN (*PingNetSendFn)(const GMSG_ADDRESS* to, GMSG_ID_TYPE id, void* data,
                                 U32 u32Length);
void ping_net_set_sender(PingNetSendFn pfSend);
U32 ping_net_destinations(void);
U32 ping_net_failures(U32 u32ClientIp);
BOOLEAN ping_net_handle(GMSG_ID_TYPE id, const GMSG_ADDRESS* from, void* payload);
// Registers mailbox 8 for both keys of every mirrored row.
void ping_mirror_register(void);
BOOLEAN T_N_PING_bSyncLocalSideScanRange(void);
void T_N_PING_vResetLocalSideScanRangeCondVar(void);

// --- Sonar sharing, client side, called by the server side ---

// The first sign of life from the server a source registered with.
void T_N_PING_vSetConnected(U16 u16Source);
// GMSG handlers of the client: a ping sent as a message; the server's
// transducer changed.
BOOLEAN T_N_PING_bHandleDataRecieve(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1,
                                    void* pvParam2);
BOOLEAN T_N_PING_bHandleTransducerChange(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1,
                                         void* pvParam2);
// A peer's connection dropped, or a server went silent
// (bCauseServerMonitorTimeout); ends with the server side when the peer was
// no server of this unit.
BOOLEAN T_N_PING_bHandlePeerDisconnect(const MSG_GMSG_DISCONNECT* pMsg,
                                       BOOLEAN bCauseServerMonitorTimeout);
// Tells the server at (ip, port) that this unit gives the source up; always
// TRUE, and an IP of 0 sends nothing.
BOOLEAN T_N_PING_vUnregisterForNetworkData(U32 u32ServerIp, U32 u32ServerPort, U32 u32Source);
// The discovery client's request to register with a sonar server or leave it.
BOOLEAN T_NET_PING_RECEIVE_bHandleServerConnection(const NETWORK_REGISTER_4DATA_MESSAGE* pMsg);
// The client's depth range to the server of every source that has one.
void T_N_PING_vSendDepthToPingToServer(void);
