// Inside the ping task: state and steps shared by its modules and the
// tests.
#pragma once

#include "core/gmsg.h"
#include "core/h_database.h"
#include "core/l_timer.h"
#include "core/system_state.h"
#include "sonar/s_coproc.h"
#include "sonar/t_n_ping.h"
#include "sonar/u_ping.h"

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
// Reads with a fallback for a missing item.
U32 ping_fetch_u32(FOURCHARID key, U32 fallback, bool* pbValid = nullptr);
F32 ping_fetch_float(FOURCHARID key, F32 fallback, bool* pbValid = nullptr);
SYSTEM_STATE ping_state(void);
BOOLEAN ping_transducer_detected(void);

// The pool: 21 descriptors on queue 9.
void vInitialisePingDescriptorQueue(void);
PING_DESCRIPTOR* ping_take_descriptor(void);
void ping_put_back(PING_DESCRIPTOR* p);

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

// The network sonar client (t_n_ping_client.cpp, t_net_ping_receive.cpp),
// as the ping task's mails and message handlers reach it.
void T_N_PING_vSetConnected(U16 u16Source);
BOOLEAN T_N_PING_bHandleDataRecieve(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1,
                                    void* pvParam2);
BOOLEAN T_N_PING_bHandleTransducerChange(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1,
                                         void* pvParam2);
// Always TRUE; an IP of 0 sends nothing.
BOOLEAN T_N_PING_vUnregisterForNetworkData(U32 u32ServerIp, U32 u32ServerPort, U32 u32Source);
// The client side, then (unless a server went silent) the server side.
BOOLEAN T_N_PING_bHandlePeerDisconnect(const MSG_GMSG_DISCONNECT* pMessage,
                                       BOOLEAN bCauseServerMonitorTimeout);
// The client's depth range to the server of every source that has one.
void T_N_PING_vSendDepthToPingToServer(void);
// Of the server side, called by the client.
void T_N_PING_vUpdateLocalDatabaseItems(U16 u16Source);
void T_N_PING_vServerPeerDisconnect(const MSG_GMSG_DISCONNECT* pMessage);
