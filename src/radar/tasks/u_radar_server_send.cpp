// The radar sensor's command senders: compose a frame, send it by broadcast
// to UDP 10001 from the server's UDP mailbox, log a failure. Nothing is
// retried: the state machine's own triggers ask again. The set-up is sent
// again at every change of state the sensor's frames bring, so each
// command's line is logged the first time, then at most once a period.
#include "core/runtime/gmsg.h"
#include "core/runtime/gmsg_id.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/log_limit.h"
#include "radar/tasks/t_radar_server_internal.h"
#include "radar/proto/u_radar_server_cmd.h"

#include <netinet/in.h>

namespace {

constexpr const char* kSetupFailed = "vOnSetupStartTransmission UDP Send failed";

// Sends the frame just composed (length 0: its value was refused, and
// nothing goes out).
BOOLEAN send(int length, const char* failText) {
    if (length <= 0) {
        log_me("%s: value refused", failText);
        return FALSE;
    }
    if (U_RADAR_SERVER_bSendMessageToRadar()) return TRUE;
    log_me("%s", failText);
    return FALSE;
}

} // namespace

BOOLEAN U_RADAR_SERVER_bSendMessageToRadar(void) {
    GMSG_ADDRESS to = {};
    to.MsgAddressType = GMSG_ADDRESS_SOCKET;
    to.uAddr.Socket.u32Address = htonl(INADDR_BROADCAST);
    to.uAddr.Socket.u32Port = RADAR_SENSOR_PORT_NUMBER;
    return U_GMSG_bSendUdpMsgNoReply(M_RADAR_SERVER, &to, GMSG_ID_DEFAULT_UNKNOWN, nullptr,
                                     const_cast<U8*>(U_RADAR_SERVER_pu8OutMsg()), 0,
                                     U_RADAR_SERVER_u32OutMsgLength());
}

void U_RADAR_SERVER_vOnStartTransmission(void) {
    send(U_RADAR_SERVER_nFrame8(RADAR_LEAD_AMP, 't', 0x11), "vOnStartTransmission UDP Send failed");
}
void U_RADAR_SERVER_vStartTransmission(void) {
    U_RADAR_SERVER_vOnStartTransmission();
}
BOOLEAN U_RADAR_SERVER_bStopTransmission(void) {
    return send(U_RADAR_SERVER_nFrame8(RADAR_LEAD_AMP, 't', 0x00),
                "vOnStopTransmission UDP Send failed");
}
void U_RADAR_SERVER_vOnStatusRequest(void) {
    send(U_RADAR_SERVER_nFrame8(RADAR_LEAD_AMP, 0x9A, 0x11), "vOnStatusRequest UDP Send failed");
}
void U_RADAR_SERVER_vSendReadStatusMessage(void) {
    U_RADAR_SERVER_vOnStatusRequest();
}
void U_RADAR_SERVER_vSendHeartBeat(void) {
    send(U_RADAR_SERVER_nFrame8(RADAR_LEAD_AMP, 0xAB, 0x11), "vSendHeartBeat UDP Send failed");
}
void U_RADAR_SERVER_vOnIPRequest(void) {
    static LOG_LIMIT s_log = {"radar: address request", 0, 0, 0};
    log_limited(&s_log, "Read IP request");
    send(U_RADAR_SERVER_nFrame8(RADAR_LEAD_AMP, 0xA9, 0x11), "vOnIPRequest UDP Send failed");
}

void U_RADAR_SERVER_vPresetValuesRequest(void) {
    static LOG_LIMIT s_log = {"radar: preset values request", 0, 0, 0};
    log_limited(&s_log, "PresetValues Request");
    // All five go out, whatever became of the one before.
    send(U_RADAR_SERVER_nFrame8(RADAR_LEAD_AMP, 0xA9, 0x11),
         "vOnPresetValuesRequest::IPAddress UDP Send failed");
    send(U_RADAR_SERVER_nFrame8(RADAR_LEAD_AMP, 0xFD, 0x11),
         "vOnPresetValuesRequest::SubnetMask UDP Send failed");
    send(U_RADAR_SERVER_nFrame8(RADAR_LEAD_AMP, 0xA7, 0x11),
         "vOnPresetValuesRequest::MACAddress UDP Send failed");
    send(U_RADAR_SERVER_nFrame8(RADAR_LEAD_AMP, 'r', 0xFF),
         "vOnPresetValuesRequest::ModelCode UDP Send failed");
    send(U_RADAR_SERVER_nSerialNumber(), "vOnPresetValuesRequest::SerialNumber UDP Send failed");
}

void U_RADAR_SERVER_vOnPresetValuesRequest(void) {
    U_RADAR_SERVER_vPresetValuesRequest();
}

// The timed cycle's tick needs nothing of the command module: the cycle
// sends its own start and stop commands.
void U_RADAR_SERVER_vOnTimedTransmissionTimer(void) {}

void U_RADAR_SERVER_vWarmupACK(void) {
    send(U_RADAR_SERVER_nFrame8(RADAR_LEAD_HASH, 'a', 0x11), "vWarmupACK UDP Send failed");
}
void U_RADAR_SERVER_vAutoTuneDone(U8 u8Value) {
    send(U_RADAR_SERVER_nAutoTuneDoneResp(u8Value), "vAutoTuneDone UDP Send failed");
}
BOOLEAN U_RADAR_SERVER_bAutoTuneStart(void) {
    return send(U_RADAR_SERVER_nAutoTuning(), "bAutoTuneStart UDP Send failed");
}
void U_RADAR_SERVER_vManualTuneStart(void) {
    send(U_RADAR_SERVER_nManualTuning(0x00), "vManualTuneStart UDP Send failed");
}
void U_RADAR_SERVER_vOnManualTuneEnd(void) {
    send(U_RADAR_SERVER_nManualTuning(0x22), "vOnManualTuneEnd UDP Send failed");
}
void U_RADAR_SERVER_vOnCoarseTuneSet(U32 v) {
    send(U_RADAR_SERVER_nCoarseTuning(v), "vOnCoarseTuneSet UDP Send failed");
}
void U_RADAR_SERVER_vOnFineTuneSet(U32 v) {
    send(U_RADAR_SERVER_nFineTuning(v), "vOnFineTuneSet UDP Send failed");
}
void U_RADAR_SERVER_vOnSetGain(U32 v) {
    static LOG_LIMIT s_log = {"radar: set gain", 0, 0, 0};
    log_limited(&s_log, "Set Gain %u ", v);
    send(U_RADAR_SERVER_nGainAdjustment(v), "vOnSetGain UDP Send failed");
}
void U_RADAR_SERVER_vOnSetSTC(U32 v) {
    static LOG_LIMIT s_log = {"radar: set STC", 0, 0, 0};
    log_limited(&s_log, "Set STC %u", v);
    send(U_RADAR_SERVER_nSTCAdjustment(v), "vOnSetSTC UDP Send failed");
}
void U_RADAR_SERVER_vOnSetFTC(U32 level) {
    const U8 byte = radar_ftc_byte(level);
    static LOG_LIMIT s_log = {"radar: set FTC", 0, 0, 0};
    log_limited(&s_log, "Set FTC %u  value 0x%02x", level, byte);
    send(U_RADAR_SERVER_nFTCAdjustment(byte), "vOnSetFTC UDP Send failed");
}
void U_RADAR_SERVER_vOnSetIR(U32 v) {
    static LOG_LIMIT s_log = {"radar: set IR", 0, 0, 0};
    log_limited(&s_log, "Set IR value%u", v);
    send(U_RADAR_SERVER_nInterferenceRejection(v), "vOnSetIR UDP Send failed");
}
void U_RADAR_SERVER_vOnTriggerDelay(U32 v) {
    static LOG_LIMIT s_log = {"radar: set trigger delay", 0, 0, 0};
    log_limited(&s_log, "Set Trigger Delay value %u", v);
    send(U_RADAR_SERVER_nTriggerDelay(v), "vOnTriggerDelay UDP Send failed");
}
void U_RADAR_SERVER_vOnMainBangSuppression(U32 v) {
    static LOG_LIMIT s_log = {"radar: set MBS", 0, 0, 0};
    log_limited(&s_log, "Set MBS value %u", v);
    send(U_RADAR_SERVER_nMainBangSuppression(v), kSetupFailed);
}
void U_RADAR_SERVER_vOnHeadingLineAdjustment(U32 v) {
    send(U_RADAR_SERVER_nHeadingLineAdjustment(v), "vOnHeadingLineAdjustment UDP Send failed");
}
void U_RADAR_SERVER_vOnSectorTransmissionOff(U32 start, U32 end, U32 offset) {
    const U32 s = radar_sector_sent(start, offset);
    const U32 e = radar_sector_sent(end, offset);
    static LOG_LIMIT s_log = {"radar: sector transmission off", 0, 0, 0};
    log_limited(&s_log, "U_RADAR_SERVER_vOnSectorTransmissionOff start %u  end %u offset %u", s, e,
                offset);
    send(U_RADAR_SERVER_nSectorTransmissionOff(s, e), "Sector Transmission Off UDP Send failed");
}
void U_RADAR_SERVER_vOnParkPosition(U32 v) {
    static LOG_LIMIT s_log = {"radar: set park position", 0, 0, 0};
    log_limited(&s_log, "Set Park Position %u sectors", v);
    send(U_RADAR_SERVER_nParkPosition(v), "vOnParkPosition UDP Send failed");
}
void U_RADAR_SERVER_vOnSetOpRange(U32 idx) {
    const U32 metres = s_aOpRangeValues[radar_range_idx_limited(idx)];
    static LOG_LIMIT s_log = {"radar: set range", 0, 0, 0};
    log_limited(&s_log, "Set Range %u", metres);
    send(U_RADAR_SERVER_nOperationRange(0, metres), "vOnSetOperationRange UDP Send failed");
}
void U_RADAR_SERVER_vOnRadarData(U32 samples, U32 sweeps, U32 video, U32 perPacket) {
    send(U_RADAR_SERVER_nSweepResolution(samples), kSetupFailed);
    send(U_RADAR_SERVER_nSweepsPerRotation(sweeps), kSetupFailed);
    send(U_RADAR_SERVER_nVideoLevel(video), kSetupFailed);
    send(U_RADAR_SERVER_nSweepsPerPacket(perPacket), kSetupFailed);
}
void U_RADAR_SERVER_vOnSetTransferMode(U32 v) {
    send(U_RADAR_SERVER_nTransferMode(v), kSetupFailed);
}
void U_RADAR_SERVER_vOnSetImageSize(U32 v) {
    send(U_RADAR_SERVER_nRadarImageSizeX(v), kSetupFailed);
    send(U_RADAR_SERVER_nRadarImageSizeY(v), kSetupFailed);
}
void U_RADAR_SERVER_vOnSetPulseWidth(U32 v) {
    send(U_RADAR_SERVER_nPulseWidth(v), kSetupFailed);
}
void U_RADAR_SERVER_vOnEXPOnOff(BOOLEAN b) {
    send(U_RADAR_SERVER_nEXPOnOff(b), kSetupFailed);
}
void U_RADAR_SERVER_vOnDirectionMode(U32 v) {
    send(U_RADAR_SERVER_nDirectionMode(v), kSetupFailed);
}
void U_RADAR_SERVER_vOnBearing(U32 v) {
    send(U_RADAR_SERVER_nBearing(v), kSetupFailed);
}
void U_RADAR_SERVER_vOnTrailSetting(U32 v) {
    send(U_RADAR_SERVER_nTrailSetting(v), kSetupFailed);
}
void U_RADAR_SERVER_vOnBroadcastSetting(BOOLEAN b) {
    send(U_RADAR_SERVER_nBroadcastSetting(b), kSetupFailed);
}
void U_RADAR_SERVER_vOnAutoGainPreset(void) {
    send(U_RADAR_SERVER_nAutoGainPreset(0x0B), kSetupFailed);
}
void U_RADAR_SERVER_vOnManualGainPreset(void) {
    send(U_RADAR_SERVER_nFrame8(RADAR_LEAD_AMP, 0x82, 0x0B), kSetupFailed);
}
void U_RADAR_SERVER_vOnAutoSTCPreset(void) {
    send(U_RADAR_SERVER_nAutoSTCPreset(0x00), kSetupFailed);
}
void U_RADAR_SERVER_vOnManualSTCPreset(void) {
    send(U_RADAR_SERVER_nManualSTCPreset(0x00), kSetupFailed);
}
void U_RADAR_SERVER_vOnHarborSTCPreset(void) {
    send(U_RADAR_SERVER_nFrame8(RADAR_LEAD_AMP, 0x87, 0x00), kSetupFailed);
}
void U_RADAR_SERVER_vOnSTCCurvePreset(void) {
    send(U_RADAR_SERVER_nSTCCurvePreset(0x04), kSetupFailed);
}
void U_RADAR_SERVER_vOnAutoGain(void) {
    send(U_RADAR_SERVER_nAutoGain(FALSE), kSetupFailed);
}
void U_RADAR_SERVER_vOnAutoSTC_FTC(void) {
    send(U_RADAR_SERVER_nAutoSTC_FTC(FALSE), kSetupFailed);
}
void U_RADAR_SERVER_vOnUnknown1(void) {
    send(U_RADAR_SERVER_nUnknown1(0x06), kSetupFailed);
}
void U_RADAR_SERVER_vOnAntennaRotationSpeed(U32 v) {
    send(U_RADAR_SERVER_nAntennaRotationSpeed(v), kSetupFailed);
}
void U_RADAR_SERVER_vOnDemoMode(U32 v) {
    send(U_RADAR_SERVER_nDemoMode(v), kSetupFailed);
}
void U_RADAR_SERVER_vOnDefaultUnknown_62(void) {
    send(U_RADAR_SERVER_nDefaultUnknown_62(), kSetupFailed);
}
void U_RADAR_SERVER_vOnDefaultUnknown_9b(void) {
    send(U_RADAR_SERVER_nDefaultUnknown_9b(), kSetupFailed);
}
void U_RADAR_SERVER_vOnDefaultUnknown_fb(void) {
    send(U_RADAR_SERVER_nFrame8(RADAR_LEAD_AMP, 0xFB, 0x00), kSetupFailed);
}
void U_RADAR_SERVER_vOnDefaultUnknown_fc(void) {
    send(U_RADAR_SERVER_nFrame8(RADAR_LEAD_AMP, 0xFC, 0x01), kSetupFailed);
}

void T_RADAR_SERVER_vSetDefaultValues(void) {
    U_RADAR_SERVER_vOnRadarData(512, 1024, 4, 4);
    U_RADAR_SERVER_vOnSetTransferMode(34);
    U_RADAR_SERVER_vOnSetImageSize(480);
    U_RADAR_SERVER_vOnDefaultUnknown_62();
    U_RADAR_SERVER_vOnAntennaRotationSpeed(0);
    U_RADAR_SERVER_vOnDemoMode(0);
    U_RADAR_SERVER_vOnBroadcastSetting(FALSE);
    U_RADAR_SERVER_vOnDefaultUnknown_9b();
    U_RADAR_SERVER_vOnDefaultUnknown_fb();
    U_RADAR_SERVER_vOnDefaultUnknown_fc();
}
