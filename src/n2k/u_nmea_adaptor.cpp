// The NMEA 2000 GPS adaptor: the chosen NMEA 2000 GPS's items become
// settings mails for the NMEA task, and its satellite items GSV and GSA
// sentences the NMEA task parses as if a receiver had sent them.
#include "n2k/u_nmea_adaptor.h"

#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/lsvc.h"
#include "n2k/datadict.h"
#include "n2k/gui.h"
#include "n2k/n2k_internal.h"
#include "nmea/task/t_nmea.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr U32 kSatellites = 64;
constexpr U32 kMaxTracked = 20;
constexpr U32 kMaxUsed = 12;
constexpr U32 kSatelliteAgeMs = 5000;
constexpr U32 kFetchSpacingMs = 1500;
constexpr U32 kSentence = 100;

struct SATELLITE_INFO {
    std::atomic<U8> u8Azumith;
    std::atomic<U8> u8SNR;
    std::atomic<U8> u8Elevation;
    std::atomic<U8> u8SatNo;
    std::atomic<BOOLEAN> bUsed;
    std::atomic<BOOLEAN> bSearched;
    std::atomic<U32> u32LastUpdate;
};

std::atomic<BOOLEAN> s_bNMEA2kGPSActive{FALSE};
SATELLITE_INFO s_satellite[kSatellites];
U8 s_u8SatNum = 0, s_u8SatUsedNum = 0;
U8 s_u8SatSearched[kMaxTracked];
U8 s_u8SatUsed[kMaxUsed];
std::atomic<U8> s_u8FixType{3};
std::atomic<F32> s_fHDOP{0};
char GSVSentence[5][kSentence];
U32 u32lastFetch = 0;
bool s_bFetchedOnce = false;

void send(FOURCHARID fcid, DB_DATA_TYPE v, DATA_TYPE t) {
    auto* m = static_cast<NMEA2K_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(NMEA2K_MESSAGE)));
    m->Header.Cmd = CMD_ID_NMEA2K_MESSAGE;
    m->fcid = fcid;
    m->dbdata = v;
    m->dtype = t;
    if (L_MBOX_Send(M_NMEA, &m->Header.msghdr, MSG_PRIORITY_NORMAL, 0) != 0) H_MEMORY_vFree(m);
}

U8 fix_type(U32 raw) {
    return (raw >= 1 && raw <= 8) || (raw >= 18 && raw <= 20) ? 3 : 1;
}

} // namespace

void U_NMEA_Adaptor_vRegisterToNMEA2kView(NMEA0183_DEVICE_TYPE, DATASOURCE_DEVICE_TYPE) {
    s_bNMEA2kGPSActive = FALSE;
}

void U_NMEA_Adaptor_vUnregisterToNMEA2kView(NMEA0183_DEVICE_TYPE) {
    s_bNMEA2kGPSActive = TRUE;
    for (U32 i = 0; i < 32; ++i) {
        SATELLITE_INFO& s = s_satellite[i];
        s.u8Azumith = 0;
        s.u8SNR = 0;
        s.u8Elevation = 0;
        s.u8SatNo = 0;
        s.bUsed = FALSE;
        s.bSearched = FALSE;
        s.u32LastUpdate = 0;
    }
}

BOOLEAN U_NMEA_Adaptor_bNMEA2kGPSSelected(void) {
    return s_bNMEA2kGPSActive.load();
}

void U_NMEA_Adaptor_vDataAdapt(BOOLEAN bToNMEA2k, U32 TargetDI, FOURCHARID TargetFcid,
                               const DB_DATA_TYPE* pu32RawData, DATA_TYPE, const char*) {
    if (!pu32RawData) return;
    if (bToNMEA2k) {
        GUI_UpdateData(TargetFcid, pu32RawData);
        return;
    }
    const U32 raw = pu32RawData->u32Val;
    const F32 f = pu32RawData->fVal;
    DB_DATA_TYPE v{};
    switch (TargetDI) {
    case DI_GPS_FIX_TYPE:
        s_u8FixType = fix_type(raw);
        v.u32Val = s_u8FixType;
        send(FCID("IGSM"), v, D_UNSIGNED32);
        return;
    case DI_CURRENT_LOCAL_TIME:
        v.u32Val = raw;
        send(FCID("ITME"), v, D_UNSIGNED32);
        return;
    case DI_CURRENT_LOCAL_DATE:
        v.u32Val = raw;
        send(FCID("IDTM"), v, D_UNSIGNED32);
        return;
    default:
        break;
    }
    if (TargetDI >= DI_GNSS_PRN_1_STATUS && TargetDI <= DI_WASS_PRN_32_STATUS) {
        SATELLITE_INFO& s = s_satellite[TargetDI - DI_GNSS_PRN_1_STATUS];
        s.u8Elevation = static_cast<U8>(raw >> 8);
        s.u8Azumith = static_cast<U8>(raw >> 16);
        s.bUsed = (raw >> 31) ? TRUE : FALSE;
        s.u32LastUpdate = n2k_now_ms();
        s.bSearched = TRUE;
        return;
    }
    // The remaining items are floats: one that is not finite is dropped.
    if (!std::isfinite(f)) return;
    if (TargetDI >= DI_GNSS_SNR_1 && TargetDI <= DI_WASS_SNR_32) {
        s_satellite[TargetDI - DI_GNSS_SNR_1].u8SNR =
            f > 0 && f < 4294967296.0f ? static_cast<U8>(static_cast<U32>(f)) : 0;
        return;
    }
    switch (TargetDI) {
    case DI_SPEED_OVER_GROUND_GPS_SPEED:
        v.fVal = static_cast<F32>(f * 0.2777777777777778);
        send(FCID("ISOG"), v, D_FLOAT);
        break;
    case DI_COURSE_OVER_GROUND_TRUE:
        v.fVal = f;
        send(FCID("IHDG"), v, D_FLOAT);
        break;
    case DI_POSITION_1:
        v.fVal = f;
        send(FCID("ILTD"), v, D_POINTER);
        break;
    case DI_POSITION_2:
        v.fVal = f;
        send(FCID("ILND"), v, D_POINTER);
        break;
    case DI_ALTITUDE:
        v.fVal = f;
        send(FCID("IALT"), v, D_FLOAT);
        break;
    case DI_HORIZONTAL_DILUTION_OF_PRECISION:
        s_fHDOP = f;
        v.fVal = f;
        send(FCID("IHDP"), v, D_FLOAT);
        break;
    default:
        break;
    }
}

BOOLEAN U_NMEA_Adaptor_bFetchSatellites(char* pGSA, char* pGSV1, char* pGSV2, char* pGSV3,
                                        char* pGSV4, char* pGSV5) {
    const U32 now = n2k_now_ms();
    if (s_bFetchedOnce && now - u32lastFetch < kFetchSpacingMs) return FALSE;
    s_bFetchedOnce = true;
    u32lastFetch = now;
    s_u8SatNum = 0;
    s_u8SatUsedNum = 0;
    for (U32 i = 0; i < kSatellites && s_u8SatNum < kMaxTracked; ++i) {
        SATELLITE_INFO& s = s_satellite[i];
        if (!s.bSearched || now - s.u32LastUpdate > kSatelliteAgeMs) {
            s.bSearched = FALSE;
            continue;
        }
        s.u8SatNo = n2k_satellite_number(i);
        s_u8SatSearched[s_u8SatNum++] = static_cast<U8>(i);
        if (s.bUsed && s_u8SatUsedNum < kMaxUsed)
            s_u8SatUsed[s_u8SatUsedNum++] = static_cast<U8>(i);
    }
    if (s_u8SatNum == 0) return FALSE;

    char* const out[5] = {pGSV1, pGSV2, pGSV3, pGSV4, pGSV5};
    const U32 total = (s_u8SatNum + 3u) / 4u;
    for (U32 k = 0; k < total; ++k) {
        char* p = GSVSentence[k];
        int n = std::snprintf(p, kSentence, "NMGSV,%u,%u,%u,", total, k + 1, s_u8SatNum);
        for (U32 j = k * 4; j < s_u8SatNum && j < k * 4 + 4; ++j) {
            const SATELLITE_INFO& s = s_satellite[s_u8SatSearched[j]];
            n += std::snprintf(p + n, kSentence - n, "%02d,%02d,%03d,%02d,", s.u8SatNo.load(),
                               s.u8Elevation.load(), s.u8Azumith.load(), s.u8SNR.load());
        }
        std::snprintf(p + n, kSentence - n, "*55");
        if (out[k]) std::memcpy(out[k], p, kSentence);
    }
    char used[64] = {};
    int n = 0;
    for (U32 j = 0; j < kMaxUsed; ++j) {
        if (j < s_u8SatUsedNum) {
            const U8 no = s_satellite[s_u8SatUsed[j]].u8SatNo;
            n += std::snprintf(used + n, sizeof used - n, no < 10 ? "%02d," : "%d,", no);
        } else {
            n += std::snprintf(used + n, sizeof used - n, ",");
        }
    }
    if (pGSA)
        std::snprintf(pGSA, kSentence, "NMGSA,A,%u,%s%.1f,%.1f,%.1f*55", s_u8FixType.load(), used,
                      0.0, static_cast<double>(s_fHDOP.load()), 0.0);
    return TRUE;
}
