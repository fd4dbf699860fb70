// What the radar server's modules share: the task's state, the state
// machine's steps and the command senders. All of it belongs to the radar
// server task's thread.
#pragma once

#include "core/runtime/gmsg_info.h"
#include "core/runtime/h_database.h"
#include "core/runtime/lsvc.h"
#include "radar/tasks/t_radar_server.h"
#include "radar/proto/u_radar.h"
#include "radar/share/u_radar_share.h"

constexpr U16 RADAR_SENSOR_PORT_NUMBER = 10001;

// The task's state and the settings' local copies, in a namespace of their
// own: other tasks keep statics of the same names.
namespace radar_srv {

// The task (t_radar_server.cpp).
extern U32 s_u32SystemState;
extern U32 s_eCurrentView;
extern BOOLEAN s_bSimulateRadarData;
extern RADAR_STATE s_eRadarState;
extern BOOLEAN s_bTransmissionOn;
extern BOOLEAN s_bTimedTransmissionOn;
extern U32 s_u32RadarLastResponse;
extern U32 s_u32AutoTuneStartTime;

// Sharing (t_radar_server_share.cpp): the client units and the master's group.
extern void* s_pNetworkDestinations;
extern U32 s_u32RadarMulticastIpAddress;

} // namespace radar_srv

U32 radar_server_now(void);
void T_RADAR_SERVER_vStartTimer(U32 u32First, U32 u32Repeat, SEMA sema);
void T_RADAR_SERVER_vCancelTimer(SEMA sema);
void radar_server_start_timed_timer(U32 u32Ms);
void radar_server_start_playback(void);
BOOLEAN T_RADAR_SERVER_bHandleRunSystem(void);
void T_RADAR_SERVER_vSetRadarState(RADAR_STATE eState);
void T_RADAR_SERVER_vPostWarmupProcessing(void);
void T_RADAR_SERVER_vSetupForTransmission(void);
void T_RADAR_SERVER_vCheckHeartBeatResponse(void);
void radar_server_heartbeat_reply(void);
// The sensor reports transmission (a transmit reply or an image packet).
void radar_server_sensor_transmits(void);
void radar_server_auto_tune_start(void);

namespace radar_srv {

// The settings (t_radar_server_settings.cpp).
extern U32 s_u32TimedTransmissionOn;
extern U32 s_u32TimedTransmissionPause;
extern U32 s_u32TriggerDelay;
extern U32 s_u32MainBangSuppression;
extern U32 s_u32Gain;
extern U32 s_u32STC;
extern U32 s_u32FTC;
extern U32 s_u32IR;
extern U32 s_u32HeadingLineAdjustment;
extern U32 s_u32CoarseTune;
extern U32 s_u32FineTune;
extern U32 s_u32SectorTransmissionOffStart;
extern U32 s_u32SectorTransmissionOffEnd;
extern U32 s_u32RangeIdx;
extern U32 s_u32ModelCode;
extern U32 s_u32MaxOperationRange;
extern F32 s_fParkDegree;
extern F32 s_fRangeInNM;
extern RADAR_DEFAULT_TABLE s_GainTable;
extern RADAR_DEFAULT_TABLE s_STCTable;

} // namespace radar_srv

using namespace radar_srv;

void T_RADAR_SERVER_vSetDefaults(BOOLEAN bSetFactoryDefaults);
void T_RADAR_SERVER_vResetLocalItems(void);
void T_RADAR_SERVER_vHandleNewData(const MESSAGE_NEW_DATA* pMsg);
// Writes the gain and STC tables into SG00-SG16, SS00-SS16 and the current
// range's CRGN and CRSC.
void radar_server_store_tables(void);

// The image hand-on (t_radar_server_msg.cpp).
// Whether the sensor has been found: it answered the IP-address request.
BOOLEAN radar_server_sensor_found(void);
void T_RADAR_SERVER_vSendSectorBlankToRadarData(U32 u32Start, U32 u32End);
// One image packet (length bounded by the caller to 4272) to the image task.
void T_RADAR_SERVER_vSendToRadarData(const U8* pPacket, U32 step, U32 position, U32 length,
                                     U32 perRotation, U32 perPacket);

// Sharing and playback (t_radar_server_share.cpp).
void radar_server_set_sender(RadarShareSendFn pfSend);
void T_RADAR_SERVER_vSendSettingsToNetworkDestination(const GMSG_ADDRESS* pAddress,
                                                      FOURCHARID FourCharId, U32 u32Value);
BOOLEAN T_RADAR_SERVER_bRegisterNetworkDestination(void* pvTable, const GMSG_ADDRESS* pAddress,
                                                   BOOLEAN bRegister, U32 u32Mac);
// Opens "RadarRecording" of the working directory for playback (once).
void radar_server_open_recording(void);
void radar_server_close_recording(void);

// The command senders (u_radar_server_send.cpp): compose a frame and send it
// to the sensor by broadcast.
BOOLEAN U_RADAR_SERVER_bSendMessageToRadar(void);
void U_RADAR_SERVER_vStartTransmission(void);
void U_RADAR_SERVER_vOnStartTransmission(void);
BOOLEAN U_RADAR_SERVER_bStopTransmission(void);
void U_RADAR_SERVER_vSendReadStatusMessage(void);
void U_RADAR_SERVER_vOnStatusRequest(void);
void U_RADAR_SERVER_vSendHeartBeat(void);
void U_RADAR_SERVER_vOnIPRequest(void);
void U_RADAR_SERVER_vPresetValuesRequest(void);
void U_RADAR_SERVER_vOnPresetValuesRequest(void);
void U_RADAR_SERVER_vOnTimedTransmissionTimer(void);
void U_RADAR_SERVER_vOnDefaultUnknown_62(void);
void U_RADAR_SERVER_vOnDefaultUnknown_9b(void);
void U_RADAR_SERVER_vOnDefaultUnknown_fb(void);
void U_RADAR_SERVER_vOnDefaultUnknown_fc(void);
void U_RADAR_SERVER_vWarmupACK(void);
void U_RADAR_SERVER_vAutoTuneDone(U8 u8Value);
BOOLEAN U_RADAR_SERVER_bAutoTuneStart(void);
void U_RADAR_SERVER_vManualTuneStart(void);
void U_RADAR_SERVER_vOnManualTuneEnd(void);
void U_RADAR_SERVER_vOnCoarseTuneSet(U32 u32Value);
void U_RADAR_SERVER_vOnFineTuneSet(U32 u32Value);
void U_RADAR_SERVER_vOnSetGain(U32 u32Value);
void U_RADAR_SERVER_vOnSetSTC(U32 u32Value);
void U_RADAR_SERVER_vOnSetFTC(U32 u32Level);
void U_RADAR_SERVER_vOnSetIR(U32 u32Value);
void U_RADAR_SERVER_vOnTriggerDelay(U32 u32Value);
void U_RADAR_SERVER_vOnMainBangSuppression(U32 u32Value);
void U_RADAR_SERVER_vOnHeadingLineAdjustment(U32 u32Value);
void U_RADAR_SERVER_vOnSectorTransmissionOff(U32 u32Start, U32 u32End, U32 u32Offset);
void U_RADAR_SERVER_vOnParkPosition(U32 u32Position);
void U_RADAR_SERVER_vOnSetOpRange(U32 u32RangeIdx);
void U_RADAR_SERVER_vOnRadarData(U32 u32Samples, U32 u32Sweeps, U32 u32Video, U32 u32PerPacket);
void U_RADAR_SERVER_vOnSetTransferMode(U32 u32Mode);
void U_RADAR_SERVER_vOnSetImageSize(U32 u32Size);
void U_RADAR_SERVER_vOnSetPulseWidth(U32 u32Value);
void U_RADAR_SERVER_vOnEXPOnOff(BOOLEAN bOn);
void U_RADAR_SERVER_vOnDirectionMode(U32 u32Value);
void U_RADAR_SERVER_vOnBearing(U32 u32Value);
void U_RADAR_SERVER_vOnTrailSetting(U32 u32Value);
void U_RADAR_SERVER_vOnBroadcastSetting(BOOLEAN bOn);
void U_RADAR_SERVER_vOnAutoGainPreset(void);
void U_RADAR_SERVER_vOnManualGainPreset(void);
void U_RADAR_SERVER_vOnAutoSTCPreset(void);
void U_RADAR_SERVER_vOnManualSTCPreset(void);
void U_RADAR_SERVER_vOnHarborSTCPreset(void);
void U_RADAR_SERVER_vOnSTCCurvePreset(void);
void U_RADAR_SERVER_vOnAutoGain(void);
void U_RADAR_SERVER_vOnAutoSTC_FTC(void);
void U_RADAR_SERVER_vOnUnknown1(void);
void U_RADAR_SERVER_vOnAntennaRotationSpeed(U32 u32Value);
void U_RADAR_SERVER_vOnDemoMode(U32 u32Value);
void T_RADAR_SERVER_vSetDefaultValues(void);
