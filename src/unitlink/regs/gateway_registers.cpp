// The gateway's register encoding, the GPS block, and the sharing rules
// that need no task.
#include "unitlink/regs/gateway_registers.h"

#include "unitlink/regs/gateway_sharing.h"

#include <bit>
#include <cmath>

namespace {

// Offsets in the GPS block from register 816.
constexpr int kTime = 0, kFix = 2, kMode = 3, kLat = 4, kLon = 6, kHdop = 8, kEpe = 10, kAlt = 12,
              kSog = 14, kCog = 16, kSats = 18, kAge = 19, kStation = 21, kSatWords = 22;

constexpr U32 kSgppAuto = 13;
constexpr U32 kSourceExternal = 6, kSourceInternal = 7;
constexpr U16 kRequestPosition = 0x0007;

} // namespace

const GwSensor kGwDepth{800, 0x10, 0x01, 0x02, 0x20, 0x40, 0x1000, 0x2000, 0x4000, 0x8000};
const GwSensor kGwTemp{880, 0x20, 0x01, 0x04, 0x40, 0x10, 0x0100, 0x0200, 0x0400, 0x0800};
const GwSensor kGwAuxTemp{896, 0x40, 0x02, 0x08, 0x80, 0x20, 0x1000, 0x2000, 0x4000, 0x8000};

void gw_put_u32(U16* pRegs, int nIndex, U32 u32Value) {
    pRegs[nIndex] = static_cast<U16>(u32Value >> 16);
    pRegs[nIndex + 1] = static_cast<U16>(u32Value);
}

void gw_put_float(U16* pRegs, int nIndex, F32 fValue) {
    gw_put_u32(pRegs, nIndex, std::bit_cast<U32>(fValue));
}

U32 gw_get_u32(const U16* pRegs, int nIndex) {
    return static_cast<U32>(pRegs[nIndex]) << 16 | pRegs[nIndex + 1];
}

F32 gw_get_float(const U16* pRegs, int nIndex) {
    return std::bit_cast<F32>(gw_get_u32(pRegs, nIndex));
}

void gw_pack_gps(const GATEWAY_GPS_POSITION_DATA* p, const GATEWAY_SATELLITE_DATA* pSat, U16* r) {
    gw_put_u32(r, kTime, p->Time);
    r[kFix] = p->FixType;
    r[kMode] = p->GpsMode;
    gw_put_float(r, kLat, p->Latitude);
    gw_put_float(r, kLon, p->Longitude);
    gw_put_float(r, kHdop, p->HDOP);
    gw_put_float(r, kEpe, p->EPE);
    gw_put_float(r, kAlt, p->Altitude);
    gw_put_float(r, kSog, p->SpeedOvrGnd);
    gw_put_float(r, kCog, p->CourseOvrGnd);
    r[kSats] = p->NumberSatellites;
    gw_put_float(r, kAge, p->AgeDifferential);
    r[kStation] = p->ReferenceStation;
    if (!pSat) return;
    for (int i = 0; i < 12; ++i)
        gw_put_u32(r, kSatWords + 2 * i, pSat->SatelliteInfo[i]);
}

void gw_unpack_gps(const U16* r, int nRegisters, GW_GPS_READING* o) {
    *o = GW_GPS_READING{};
    if (nRegisters < GW_GPS_POSITION_REGISTERS) return;
    o->Time = gw_get_u32(r, kTime);
    o->FixType = r[kFix];
    o->GpsMode = r[kMode];
    o->Latitude = gw_get_float(r, kLat);
    o->Longitude = gw_get_float(r, kLon);
    o->HDOP = gw_get_float(r, kHdop);
    o->EPE = gw_get_float(r, kEpe);
    o->Altitude = gw_get_float(r, kAlt);
    o->SpeedOvrGnd = gw_get_float(r, kSog);
    o->CourseOvrGnd = gw_get_float(r, kCog);
    o->bCourseValid = gw_course_valid(o->CourseOvrGnd);
    o->NumberSatellites = r[kSats];
    o->AgeDifferential = gw_get_float(r, kAge);
    o->ReferenceStation = r[kStation];
    if (nRegisters < GW_GPS_SATELLITE_REGISTERS) return;
    for (int i = 0; i < 12; ++i)
        o->SatelliteInfo[i] = gw_get_u32(r, kSatWords + 2 * i);
}

BOOLEAN gw_identity_written(const U16* pRegs) {
    constexpr int kModel = 36 - GW_REG_IDENTIFY;
    return gw_get_u32(pRegs, kModel) != 0 ? TRUE : FALSE;
}

BOOLEAN gw_course_valid(F32 fCourse) {
    // One float step at 0.0001 is about 7.3e-12; the margin is the float
    // epsilon, so only the "no course" word itself counts as none.
    const double d = static_cast<double>(fCourse) - static_cast<double>(GW_NO_COURSE);
    return std::fabs(d) <= 1.1920928955078125e-07 ? FALSE : TRUE;
}

GwRange gw_sensor_write_range(const GwSensor& s, U16 R, U16 L, U16 pending) {
    const bool r = R & s.requestBit, l = L & s.requestBit;
    const bool remote = l && (pending & (s.pendRemoteSetting | s.pendRemoteCancel));
    if (!r && !remote) return {1, 0};
    U16 first;
    if (!r)
        first = s.base + 5;
    else if (pending & s.pendOwnCancel)
        first = s.base;
    else if (pending & s.pendOwnSetting)
        first = s.base + 1;
    else
        first = s.base + 3;
    U16 last;
    if (l && (pending & s.pendRemoteCancel))
        last = s.base + 7;
    else if (l && (pending & s.pendRemoteSetting))
        last = s.base + 6;
    else
        last = s.base + 4; // only reached with R's bit
    return {first, last};
}

GwRange gw_sensor_read_range(const GwSensor& s, U16 R, U16 L, U16 attention) {
    const bool r = R & s.requestBit, l = L & s.requestBit;
    const bool ownCancel = r && (attention & s.attnOwnCancel);
    const bool ownSetting = r && (attention & s.attnOwnSetting);
    if (!l && !ownCancel && !ownSetting) return {1, 0};
    U16 last = s.base + 2;
    if (l) {
        if (attention & s.attnRemoteCancel)
            last = s.base + 7;
        else if (attention & s.attnRemoteSetting)
            last = s.base + 6;
        else
            last = s.base + 4;
    }
    U16 first = s.base + 3;
    if (ownCancel)
        first = s.base;
    else if (ownSetting)
        first = s.base + 1;
    return {first, last};
}

GwSourceChoice gw_choose_source(U32 sources, BOOLEAN bSgppValid, U32 sgpp, U32 override,
                                U16 request) {
    U32 chosen = 0;
    if (bSgppValid && sgpp != 0 && sgpp != kSgppAuto) {
        if (sgpp == override) return {override, request};
        chosen = sgpp;
    } else if (sources != 0) {
        chosen = static_cast<U32>(std::countr_zero(sources));
    }
    const U16 others = request & static_cast<U16>(~kRequestPosition);
    if (chosen == 0 || chosen == kSourceExternal || chosen == kSourceInternal) return {0, others};
    U16 bits = 0;
    if (chosen == 5)
        bits = 1;
    else if (chosen == 8)
        bits = 2;
    else if (chosen == 9)
        bits = 4;
    return {chosen, static_cast<U16>(others | bits)};
}

void GwDepthAverage::start(bool bValid, F32 fDepth) {
    sum = bValid ? fDepth : 0;
    count = bValid ? 1 : 0;
    valid = bValid ? TRUE : FALSE;
}

void GwDepthAverage::sample(bool bValid, F32 fDepth) {
    if (!bValid) {
        valid = FALSE;
        return;
    }
    sum += fDepth;
    ++count;
    valid = TRUE;
}

void GwDepthAverage::tick() {
    if (!valid || count <= 0) return;
    average = sum / static_cast<F32>(count);
    sum = average;
    count = 1;
}
