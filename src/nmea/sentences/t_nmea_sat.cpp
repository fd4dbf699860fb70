// Satellites and fix type: GSA into the fix mode and the satellites in use
// of a source, GSV into the twenty packed satellite keys ISA1..ISAK, which
// follow the strongest source that sent GSV in the last 3 s.
#include "nmea/task/t_nmea.h"

#include "nmea/sentences/nmea_sentences.h"

#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "lang/system.h"

#include <cstring>

namespace {

constexpr int kSatKeys = 20;

U32 prSat = P_DEFAULT_SETTING;
U32 u32SatLastUpdate = 0;
int nMsgSequence = 0;

LANG_TEXT& kUnknown = lang::Unknown;
LANG_TEXT& kNoFix = lang::No_Fix;
LANG_TEXT& k2DFix = lang::Fix_2D;
LANG_TEXT& k3DFix = lang::Fix_3D;
LANG_TEXT& kEnhanced = lang::Enhanced;
LANG_TEXT& kFix = lang::Fix;

// ISA1..ISA9, then ISAA..ISAK.
FOURCHARID sat_key(int slot) {
    const char c = slot < 9 ? static_cast<char>('1' + slot) : static_cast<char>('A' + slot - 9);
    return MAKE_FOURCHARID('I', 'S', 'A', c);
}

void ensure_sats_in_use(NMEA_PORT_INFO* p) {
    if (!p->pnSatsInUse) p->pnSatsInUse = static_cast<int*>(H_MEMORY_pvCalloc(12, sizeof(int)));
}

bool in_use(const NMEA_PORT_INFO* p, int prn) {
    for (int i = 0; i < 12 && p->pnSatsInUse[i] != 0; ++i)
        if (p->pnSatsInUse[i] == prn) return true;
    return false;
}

// One satellite in the packing of the ISA keys: PRN bits 0-6, elevation
// 8-14, azimuth 15-23, SNR 24-30, bit 31 when it is used in the fix. Values
// outside their range make an empty slot.
U32 pack_satellite(const NMEA_PORT_INFO* p, int prn, int elevation, int azimuth, int snr) {
    if (prn < 0 || prn > 99 || elevation < 0 || elevation > 90 || azimuth < 0 || azimuth > 359 ||
        snr < 0 || snr > 99)
        return 0;
    U32 v = static_cast<U32>(prn) | static_cast<U32>(elevation) << 8 |
            static_cast<U32>(azimuth) << 15 | static_cast<U32>(snr) << 24;
    if (prn != 0 && in_use(p, prn)) v |= 0x80000000u;
    return v;
}

LANG_TEXT* fix_text(U32 ipfi, U32 igsm) {
    if (ipfi == 0) return &kNoFix;
    if (ipfi != 1) return &kEnhanced;
    if (igsm == 2) return &k2DFix;
    if (igsm == 3) return &k3DFix;
    return &kUnknown;
}

} // namespace

void T_NMEA_vParseGSA(char* pSentence, NMEA_PORT_INFO* pNMEAPortInfo) {
    NMEA_PORT_INFO* p = pNMEAPortInfo;
    GSA_GPS_DATA scratch{};
    GSA_GPS_DATA& gsa = p->pGatewayGPSData ? p->pGatewayGPSData->GSA_Data : scratch;
    NmeaFields fields(pSentence);
    if (!fields.next()) return; // selection mode
    char* f = fields.next();
    if (!f) return;
    const U16 mode = static_cast<U16>(nmea_atoi(f));
    nmea_put_u32(FCID("IGSM"), mode, p->GPSWritePriority, D_UNKNOWN);
    gsa.SolutionMode = mode;
    ensure_sats_in_use(p);
    for (int i = 0; i < 12; ++i) {
        if (!(f = fields.next())) return;
        const int prn = nmea_atoi(f);
        p->pnSatsInUse[i] = prn;
        gsa.SatelliteIds[i] = static_cast<U16>(prn);
    }
    nmea_send_gateway(p, GW_GSA_Data, &gsa, sizeof gsa);
}

void T_NMEA_vParseGSV(char* pSentence, NMEA_PORT_INFO* pNMEAPortInfo) {
    NMEA_PORT_INFO* p = pNMEAPortInfo;
    const U32 now = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
    if (H_TICK_u32ElapsedTime(u32SatLastUpdate, now) > 3000) prSat = P_DEFAULT_SETTING;
    if (p->GPSWritePriority > prSat) return;
    prSat = p->GPSWritePriority;
    u32SatLastUpdate = now;

    NmeaFields fields(pSentence);
    char* f = fields.next();
    if (!f) return;
    const int total = nmea_atoi(f);
    if (!(f = fields.next())) return;
    const int number = nmea_atoi(f);
    if (number <= 0) return;
    ++nMsgSequence;
    GSV_GPS_DATA* part = p->pGatewayGPSData ? &p->pGatewayGPSData->GSV_Data : nullptr;
    if (number <= 5) {
        if (!fields.next()) return; // satellites in view
        ensure_sats_in_use(p);
        bool more = true;
        for (int k = 0; k < 4 && more; ++k) {
            int v[4];
            for (int& value : v) {
                char end = 0;
                char* field = more ? fields.next_any(",*", &end) : nullptr;
                value = nmea_atoi(field);
                // A missing field, or one that ends the data, ends the groups
                // after this one.
                if (!field || end != ',') more = false;
            }
            const int slot = 4 * (number - 1) + k;
            const U32 packed = pack_satellite(p, v[0], v[1], v[2], v[3]);
            nmea_put_u32(sat_key(slot), packed, p->eSourceID, D_SAT_DATA);
            if (slot < 12 && part) part->SatelliteInfo[slot] = packed;
        }
    }
    if (number != total) return;
    if (total <= 4)
        for (int slot = 4 * total; slot < kSatKeys; ++slot)
            nmea_put_u32(sat_key(slot), 0, p->GPSWritePriority, D_SAT_DATA);
    if (part) {
        if (nMsgSequence == total) nmea_send_gateway(p, GW_GSV_Data, part, sizeof *part);
        *part = GSV_GPS_DATA{};
    }
    nMsgSequence = 0;
}

LANG_TEXT* T_NMEA_pFixTypeFromEnum(GPSFixType fixEnum) {
    switch (fixEnum) {
    case GPS_FIXTYPE_NONE:
        return &kNoFix;
    case GPS_FIXTYPE_2D:
        return &k2DFix;
    case GPS_FIXTYPE_3D:
        return &k3DFix;
    case GPS_FIXTYPE_ENHANCED:
        return &kEnhanced;
    case GPS_FIXTYPE_FIX:
        return &kFix;
    default:
        return &kUnknown;
    }
}

GPSFixType T_NMEA_pFixTypeEnum(void) {
    U32 igsm = 0, ipfi = 0;
    BOOLEAN gsm_valid = FALSE, pfi_valid = FALSE;
    if (!H_DATABASE_bFetchU32(FCID("IGSM"), &igsm, &gsm_valid, nullptr) || !gsm_valid)
        return GPS_FIXTYPE_NONE;
    if (H_DATABASE_bFetchU32(FCID("IPFI"), &ipfi, &pfi_valid, nullptr) && pfi_valid && ipfi != 0 &&
        igsm != 1) {
        if (ipfi != 1) return GPS_FIXTYPE_ENHANCED;
        if (igsm == 2) return GPS_FIXTYPE_2D;
        if (igsm == 3) return GPS_FIXTYPE_3D;
        return GPS_FIXTYPE_UNKNOWN;
    }
    return GPS_FIXTYPE_NONE;
}

LANG_TEXT* T_NMEA_pFixType(void) {
    U32 igsm = 0, ipfi = 0, gpsc = 0;
    BOOLEAN gsm_valid = FALSE, pfi_valid = FALSE, gpsc_valid = FALSE;
    const BOOLEAN have_gsm = H_DATABASE_bFetchU32(FCID("IGSM"), &igsm, &gsm_valid, nullptr);
    const BOOLEAN have_pfi = H_DATABASE_bFetchU32(FCID("IPFI"), &ipfi, &pfi_valid, nullptr);
    if (have_gsm && have_pfi && gsm_valid) return fix_text(pfi_valid ? ipfi : 0, igsm);
    const BOOLEAN have_gpsc = H_DATABASE_bFetchU32(FCID("GPSC"), &gpsc, &gpsc_valid, nullptr);
    // Without a usable fix mode, a fix of indicator 1 reads "Unknown".
    if (have_pfi && pfi_valid && have_gpsc && gpsc_valid)
        return fix_text(ipfi, gsm_valid ? igsm : 0);
    return &kNoFix;
}
