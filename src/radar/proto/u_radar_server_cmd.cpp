// The radar sensor's command frames.
#include "radar/proto/u_radar_server_cmd.h"

#include <cstring>
#include <initializer_list>

namespace {

U8 s_sOutMsg[RADAR_OUT_MSG_SIZE];
U32 s_u32MsgLength = 0;

bool one_of(U32 v, std::initializer_list<U32> allowed) {
    for (U32 a : allowed)
        if (a == v) return true;
    return false;
}

U8 on_off(BOOLEAN b) {
    return b ? 0x11 : 0x00;
}

} // namespace

const U8* U_RADAR_SERVER_pu8OutMsg(void) {
    return s_sOutMsg;
}

U32 U_RADAR_SERVER_u32OutMsgLength(void) {
    return s_u32MsgLength;
}

void U_RADAR_SERVER_vClearOutMsg(void) {
    s_u32MsgLength = 0;
    s_sOutMsg[0] = 0;
}

int U_RADAR_SERVER_nFrame(U8 u8Lead, U8 u8Code, const U8* pParam, U32 u32ParamLen) {
    if (u32ParamLen > 4) return 0;
    U32 n = 0;
    s_sOutMsg[n++] = u8Lead;
    s_sOutMsg[n++] = u8Code;
    if (u32ParamLen > 0) std::memcpy(s_sOutMsg + n, pParam, u32ParamLen);
    n += u32ParamLen;
    s_sOutMsg[n++] = RADAR_FRAME_END;
    s_sOutMsg[n] = 0; // not sent
    s_u32MsgLength = n;
    return static_cast<int>(n);
}

int U_RADAR_SERVER_nFrame8(U8 u8Lead, U8 u8Code, U32 u32Value) {
    const U8 p = static_cast<U8>(u32Value);
    return U_RADAR_SERVER_nFrame(u8Lead, u8Code, &p, 1);
}

int U_RADAR_SERVER_nFrame16(U8 u8Lead, U8 u8Code, U32 u32Value) {
    const U8 p[2] = {static_cast<U8>(u32Value >> 8), static_cast<U8>(u32Value)};
    return U_RADAR_SERVER_nFrame(u8Lead, u8Code, p, 2);
}

int U_RADAR_SERVER_nSubnetMaskSetting(U8 a, U8 b, U8 c, U8 d) {
    const U8 p[4] = {a, b, c, d};
    return U_RADAR_SERVER_nFrame(RADAR_LEAD_AMP, 0xFE, p, 4);
}
int U_RADAR_SERVER_nSerialNumber(void) {
    return U_RADAR_SERVER_nFrame8(RADAR_LEAD_DOLLAR, 'N', 0x11);
}
int U_RADAR_SERVER_nAutoTuneDoneResp(U32 v) {
    return U_RADAR_SERVER_nFrame8(RADAR_LEAD_HASH, 'A', v);
}
int U_RADAR_SERVER_nAutoTuning(void) {
    return U_RADAR_SERVER_nFrame8(RADAR_LEAD_AMP, 'M', 0x00);
}
int U_RADAR_SERVER_nManualTuning(U32 v) {
    return U_RADAR_SERVER_nFrame8(RADAR_LEAD_DOLLAR, 'A', v);
}
int U_RADAR_SERVER_nCoarseTuning(U32 v) {
    return v > 255 ? 0 : U_RADAR_SERVER_nFrame8(RADAR_LEAD_DOLLAR, 'U', v);
}
int U_RADAR_SERVER_nFineTuning(U32 v) {
    return v > 255 ? 0 : U_RADAR_SERVER_nFrame8(RADAR_LEAD_DOLLAR, 'T', v);
}
int U_RADAR_SERVER_nGainAdjustment(U32 v) {
    return v > 255 ? 0 : U_RADAR_SERVER_nFrame8(RADAR_LEAD_DOLLAR, 'G', v);
}
int U_RADAR_SERVER_nSTCAdjustment(U32 v) {
    return v > 255 ? 0 : U_RADAR_SERVER_nFrame8(RADAR_LEAD_DOLLAR, 'S', v);
}
int U_RADAR_SERVER_nFTCAdjustment(U32 v) {
    return v > 136 ? 0 : U_RADAR_SERVER_nFrame8(RADAR_LEAD_AMP, 'F', v);
}
int U_RADAR_SERVER_nInterferenceRejection(U32 v) {
    return U_RADAR_SERVER_nFrame8(RADAR_LEAD_AMP, 'I', v);
}
int U_RADAR_SERVER_nTriggerDelay(U32 v) {
    return U_RADAR_SERVER_nFrame8(RADAR_LEAD_AMP, 'D', v);
}
int U_RADAR_SERVER_nMainBangSuppression(U32 v) {
    return U_RADAR_SERVER_nFrame8(RADAR_LEAD_AMP, 0x86, v);
}
int U_RADAR_SERVER_nHeadingLineAdjustment(U32 v) {
    return U_RADAR_SERVER_nFrame16(RADAR_LEAD_AMP, '0', v);
}
int U_RADAR_SERVER_nSectorTransmissionOff(U32 s, U32 e) {
    const U8 p[4] = {static_cast<U8>(s >> 8), static_cast<U8>(s), static_cast<U8>(e >> 8),
                     static_cast<U8>(e)};
    return U_RADAR_SERVER_nFrame(RADAR_LEAD_AMP, 0x9C, p, 4);
}
int U_RADAR_SERVER_nParkPosition(U32 v) {
    return U_RADAR_SERVER_nFrame16(RADAR_LEAD_AMP, 0xAA, v);
}
int U_RADAR_SERVER_nOperationRange(U32 slot, U32 metres) {
    // Codes 0x20 to 0x2B: two bits of the slot, two bits of the metres.
    if (slot > 2 || (metres >> 16) > 3) return 0;
    return U_RADAR_SERVER_nFrame16(RADAR_LEAD_AMP,
                                   static_cast<U8>(0x20 + 4 * slot + (metres >> 16)), metres);
}
int U_RADAR_SERVER_nSweepResolution(U32 v) {
    return one_of(v, {256, 512, 1024}) ? U_RADAR_SERVER_nFrame16(RADAR_LEAD_AMP, 0xA0, v) : 0;
}
int U_RADAR_SERVER_nSweepsPerRotation(U32 v) {
    return one_of(v, {1024, 2048, 4096}) ? U_RADAR_SERVER_nFrame16(RADAR_LEAD_AMP, 0xA1, v) : 0;
}
int U_RADAR_SERVER_nVideoLevel(U32 v) {
    return one_of(v, {2, 4}) ? U_RADAR_SERVER_nFrame8(RADAR_LEAD_AMP, 0xA2, v) : 0;
}
int U_RADAR_SERVER_nSweepsPerPacket(U32 v) {
    return one_of(v, {2, 4, 8}) ? U_RADAR_SERVER_nFrame8(RADAR_LEAD_AMP, 0xA3, v) : 0;
}
int U_RADAR_SERVER_nTransferMode(U32 v) {
    return one_of(v, {0, 17, 34}) ? U_RADAR_SERVER_nFrame8(RADAR_LEAD_AMP, 'i', v) : 0;
}
int U_RADAR_SERVER_nRadarImageSizeX(U32 v) {
    return one_of(v, {240, 480}) ? U_RADAR_SERVER_nFrame16(RADAR_LEAD_AMP, 'x', v) : 0;
}
int U_RADAR_SERVER_nRadarImageSizeY(U32 v) {
    return one_of(v, {240, 480}) ? U_RADAR_SERVER_nFrame16(RADAR_LEAD_AMP, 'y', v) : 0;
}
int U_RADAR_SERVER_nPulseWidth(U32 v) {
    return v > 1 ? 0 : U_RADAR_SERVER_nFrame8(RADAR_LEAD_AMP, 0xA4, v);
}
int U_RADAR_SERVER_nAntennaRotationSpeed(U32 v) {
    return v > 1 ? 0 : U_RADAR_SERVER_nFrame8(RADAR_LEAD_AMP, 0xA5, v);
}
int U_RADAR_SERVER_nDemoMode(U32 v) {
    return U_RADAR_SERVER_nFrame8(RADAR_LEAD_AMP, 0xAC, v);
}
int U_RADAR_SERVER_nBroadcastSetting(BOOLEAN b) {
    return U_RADAR_SERVER_nFrame8(RADAR_LEAD_AMP, 0xFF, on_off(b));
}
int U_RADAR_SERVER_nEXPOnOff(BOOLEAN b) {
    return U_RADAR_SERVER_nFrame8(RADAR_LEAD_AMP, 'E', on_off(b));
}
int U_RADAR_SERVER_nDirectionMode(U32 v) {
    return U_RADAR_SERVER_nFrame8(RADAR_LEAD_AMP, 'R', v);
}
int U_RADAR_SERVER_nBearing(U32 v) {
    return U_RADAR_SERVER_nFrame16(RADAR_LEAD_AMP, 0x10, v);
}
int U_RADAR_SERVER_nTrailSetting(U32 v) {
    return U_RADAR_SERVER_nFrame8(RADAR_LEAD_AMP, 's', v);
}
int U_RADAR_SERVER_nAutoGainPreset(U32 v) {
    return v > 50 ? 0 : U_RADAR_SERVER_nFrame8(RADAR_LEAD_AMP, 0x81, v);
}
int U_RADAR_SERVER_nAutoSTCPreset(U32 v) {
    return v > 50 ? 0 : U_RADAR_SERVER_nFrame8(RADAR_LEAD_AMP, 0x83, v);
}
int U_RADAR_SERVER_nManualSTCPreset(U32 v) {
    return U_RADAR_SERVER_nFrame8(RADAR_LEAD_AMP, 0x84, v);
}
int U_RADAR_SERVER_nSTCCurvePreset(U32 v) {
    return v > 8 ? 0 : U_RADAR_SERVER_nFrame8(RADAR_LEAD_AMP, 0x88, v);
}
int U_RADAR_SERVER_nAutoGain(BOOLEAN b) {
    return U_RADAR_SERVER_nFrame8(RADAR_LEAD_DOLLAR, 'g', on_off(b));
}
int U_RADAR_SERVER_nAutoSTC_FTC(BOOLEAN b) {
    return U_RADAR_SERVER_nFrame8(RADAR_LEAD_DOLLAR, 0x80, on_off(b));
}
int U_RADAR_SERVER_nUnknown1(U32 v) {
    return U_RADAR_SERVER_nFrame8(RADAR_LEAD_AMP, 0xB8, v);
}
int U_RADAR_SERVER_nDefaultUnknown_62(void) {
    return U_RADAR_SERVER_nFrame8(RADAR_LEAD_AMP, 'b', 0x00);
}
int U_RADAR_SERVER_nDefaultUnknown_9b(void) {
    return U_RADAR_SERVER_nFrame16(RADAR_LEAD_AMP, 0x9B, 0x0000);
}
int U_RADAR_SERVER_nUnknown3(U32 v) {
    return U_RADAR_SERVER_nFrame16(RADAR_LEAD_AMP, 'X', v);
}
int U_RADAR_SERVER_nUnknown4(U32 v) {
    return U_RADAR_SERVER_nFrame16(RADAR_LEAD_AMP, 'Y', v);
}
int U_RADAR_SERVER_nUnknown5(U32 v) {
    return U_RADAR_SERVER_nFrame8(RADAR_LEAD_DOLLAR, 'c', v);
}

U8 radar_ftc_byte(U32 u32Level) {
    return u32Level >= 1 && u32Level <= 8 ? static_cast<U8>(0x11 * u32Level) : 0x00;
}

U32 radar_sector_sent(U32 u32Sector, U32 u32Offset) {
    const S64 k = u32Offset == 1024 ? 0 : 2 * static_cast<S64>(u32Offset);
    S64 v = static_cast<S64>(u32Sector) + k;
    if (v < 0) return static_cast<U32>(v + 1024);
    return static_cast<U32>(v) & 0x3FF;
}
