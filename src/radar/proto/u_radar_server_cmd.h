// The radar sensor's command frames: a lead character ('$' or '&' for a
// command, '#' for the unit's acknowledgement of a message the sensor
// started), the command code, a parameter of 1, 2 or 4 bytes (two-byte
// values high byte first) and a carriage return.
//
// The composers write one frame into the module's command buffer and return
// its length, or 0 when the value is outside what the command takes (nothing
// is written then). No kernel behind them: only the radar server task sends
// the buffer, so it needs no lock.
#pragma once

#include "core/runtime/types.h"

constexpr U8 RADAR_LEAD_DOLLAR = '$';
constexpr U8 RADAR_LEAD_AMP = '&';
constexpr U8 RADAR_LEAD_HASH = '#';
constexpr U8 RADAR_FRAME_END = 0x0D;
constexpr U32 RADAR_OUT_MSG_SIZE = 2100;
constexpr U16 RADAR_SENSOR_PORT = 10001;

// The frame now in the buffer and its length (the NUL after the carriage
// return not counted).
const U8* U_RADAR_SERVER_pu8OutMsg(void);
U32 U_RADAR_SERVER_u32OutMsgLength(void);
// Marks the buffer empty (a sender whose value was refused).
void U_RADAR_SERVER_vClearOutMsg(void);

// A frame of any command: lead, code and up to four parameter bytes.
int U_RADAR_SERVER_nFrame(U8 u8Lead, U8 u8Code, const U8* pParam, U32 u32ParamLen);
// Frames with a one-byte and a 16-bit parameter.
int U_RADAR_SERVER_nFrame8(U8 u8Lead, U8 u8Code, U32 u32Value);
int U_RADAR_SERVER_nFrame16(U8 u8Lead, U8 u8Code, U32 u32Value);

int U_RADAR_SERVER_nSubnetMaskSetting(U8 a, U8 b, U8 c, U8 d);
int U_RADAR_SERVER_nSerialNumber(void);
int U_RADAR_SERVER_nAutoTuneDoneResp(U32 u32Value);
int U_RADAR_SERVER_nAutoTuning(void);
int U_RADAR_SERVER_nManualTuning(U32 u32Value);
int U_RADAR_SERVER_nCoarseTuning(U32 u32Value);
int U_RADAR_SERVER_nFineTuning(U32 u32Value);
int U_RADAR_SERVER_nGainAdjustment(U32 u32Value);
int U_RADAR_SERVER_nSTCAdjustment(U32 u32Value);
int U_RADAR_SERVER_nFTCAdjustment(U32 u32Value);
int U_RADAR_SERVER_nInterferenceRejection(U32 u32Value);
int U_RADAR_SERVER_nTriggerDelay(U32 u32Value);
int U_RADAR_SERVER_nMainBangSuppression(U32 u32Value);
int U_RADAR_SERVER_nHeadingLineAdjustment(U32 u32Value);
int U_RADAR_SERVER_nSectorTransmissionOff(U32 u32Start, U32 u32End);
int U_RADAR_SERVER_nParkPosition(U32 u32Position);
// Range slot 0, 1 or 2 and the range in metres; the bits above 16 of the
// metres ride in the command code.
int U_RADAR_SERVER_nOperationRange(U32 u32Slot, U32 u32Metres);
int U_RADAR_SERVER_nSweepResolution(U32 u32Samples);
int U_RADAR_SERVER_nSweepsPerRotation(U32 u32Sweeps);
int U_RADAR_SERVER_nVideoLevel(U32 u32Bits);
int U_RADAR_SERVER_nSweepsPerPacket(U32 u32Sweeps);
int U_RADAR_SERVER_nTransferMode(U32 u32Mode);
int U_RADAR_SERVER_nRadarImageSizeX(U32 u32Size);
int U_RADAR_SERVER_nRadarImageSizeY(U32 u32Size);
int U_RADAR_SERVER_nPulseWidth(U32 u32Value);
int U_RADAR_SERVER_nAntennaRotationSpeed(U32 u32Value);
int U_RADAR_SERVER_nDemoMode(U32 u32Value);
int U_RADAR_SERVER_nBroadcastSetting(BOOLEAN bOn);
int U_RADAR_SERVER_nEXPOnOff(BOOLEAN bOn);
int U_RADAR_SERVER_nDirectionMode(U32 u32Value);
int U_RADAR_SERVER_nBearing(U32 u32Value);
int U_RADAR_SERVER_nTrailSetting(U32 u32Value);
int U_RADAR_SERVER_nAutoGainPreset(U32 u32Value);
int U_RADAR_SERVER_nAutoSTCPreset(U32 u32Value);
int U_RADAR_SERVER_nManualSTCPreset(U32 u32Value);
int U_RADAR_SERVER_nSTCCurvePreset(U32 u32Value);
int U_RADAR_SERVER_nAutoGain(BOOLEAN bOn);
int U_RADAR_SERVER_nAutoSTC_FTC(BOOLEAN bOn);
int U_RADAR_SERVER_nUnknown1(U32 u32Value);
int U_RADAR_SERVER_nDefaultUnknown_62(void);
int U_RADAR_SERVER_nDefaultUnknown_9b(void);
int U_RADAR_SERVER_nUnknown3(U32 u32Value);
int U_RADAR_SERVER_nUnknown4(U32 u32Value);
int U_RADAR_SERVER_nUnknown5(U32 u32Value);

// The FTC byte of a level: 1 to 8 as 0x11 x level, any other level 0.
U8 radar_ftc_byte(U32 u32Level);
// The sector numbers sent for a blanked sector: k = 0 for an offset of 1024,
// else 2 x offset, added and reduced into 0 to 1023.
U32 radar_sector_sent(U32 u32Sector, U32 u32Offset);
