// The heading sentence HDG: magnetic heading with the user's offset, true
// heading from the variation, smoothed over five sentences across north.
#include "nmea/task/t_nmea.h"

#include "nmea/sentences/nmea_sentences.h"

#include <cmath>

namespace {

// Shared by every HDG source, never reset.
F32 s_fMagDeviation = 0;
char s_cMagDevDirection = 0;
F32 TrueHeading_5_Samples[5] = {};
U32 Sample_Index_5 = 0;
F32 fPreIncomingTrueHeading = 0;

F32 wrap_once(F32 h) {
    if (h >= 360.0f) return h - 360.0f;
    if (h < 0.0f) return h + 360.0f;
    return h;
}

// The mean of the last five true headings. Samples are kept unwrapped (they
// run on above 360 or below 0 as the heading crosses north) so the mean of
// 358 and 2 is 0, not 180.
F32 smooth(F32 t) {
    const U32 n = Sample_Index_5;
    F32 result = t;
    F32* s = TrueHeading_5_Samples;
    if (n < 5) {
        s[n] = t;
    } else {
        const U32 k = n % 5;
        const U32 prev = k == 0 ? 4 : k - 1;
        F32 d = s[prev] - t;
        F32 stored = t;
        if (d > 180.0f) {
            stored = t + 360.0f;
            if (fPreIncomingTrueHeading > 270.0f && t < 90.0f && s[prev] > 360.0f) {
                for (int i = 0; i < 5; ++i)
                    s[i] -= 360.0f;
                d = s[prev] - t;
                (void)d;
            }
        } else if (d < -180.0f) {
            stored = t - 360.0f;
            if (fPreIncomingTrueHeading < 90.0f && t > 270.0f && s[prev] < -270.0f) {
                for (int i = 0; i < 5; ++i)
                    s[i] += 360.0f;
            }
        }
        s[k] = stored;
        result = 0.2f * (s[0] + s[1] + s[2] + s[3] + s[4]);
    }
    if (result >= 360.0f)
        result = std::fmod(result - 360.0f, 360.0f);
    else if (result < 0.0f)
        result = std::fmod(result + 360.0f, 360.0f);
    fPreIncomingTrueHeading = t;
    Sample_Index_5 = n + 1;
    return result;
}

} // namespace

void nmea_reset_heading_smoothing(void) {
    for (F32& s : TrueHeading_5_Samples)
        s = 0;
    Sample_Index_5 = 0;
    fPreIncomingTrueHeading = 0;
}

void T_NMEA_vParseHDG(char* pSentence, NMEA_PORT_INFO* pNMEAPortInfo) {
    NMEA_PORT_INFO* p = pNMEAPortInfo;
    HDG_GPS_DATA scratch{};
    HDG_GPS_DATA& hdg = p->pGatewayGPSData ? p->pGatewayGPSData->HDG_Data : scratch;
    const U32 prio = p->GPSWritePriority;
    NmeaFields fields(pSentence);
    char* f = fields.next();
    if (!f) return;
    F32 h = static_cast<F32>(nmea_atof(f));
    S32 offset = 0;
    if (H_DATABASE_bFetchS32(FCID("SCHO"), &offset, nullptr, nullptr))
        h = wrap_once(h + static_cast<F32>(offset));
    nmea_put_float(FCID("IHDM"), h, prio, D_HEADING);
    hdg.MagSensorHeading = h;
    if (!(f = fields.next())) return;
    s_fMagDeviation = static_cast<F32>(nmea_atof(f));
    hdg.MagneticDeviation = s_fMagDeviation;
    if (!(f = fields.next()) || (f[0] != 'E' && f[0] != 'W')) return;
    s_cMagDevDirection = f[0];
    if (!(f = fields.next())) return;
    F32 v = static_cast<F32>(nmea_atof(f));
    hdg.MagneticVariation = v;
    char end = 0;
    f = fields.next_any("*", &end);
    // Only a sentence with a checksum carries a usable variation direction.
    if (!f || end != '*' || (f[0] != 'E' && f[0] != 'W')) return;
    if (f[0] == 'W') v = -v;
    const F32 result = smooth(wrap_once(h + v));
    if (Sample_Index_5 & 1) nmea_put_float(FCID("IHDC"), result, prio, D_HEADING);
    nmea_send_gateway(p, GW_HDG_Data, &hdg, sizeof hdg);
}

F32 nmea_last_deviation(void) {
    return s_fMagDeviation;
}

char nmea_last_deviation_letter(void) {
    return s_cMagDevDirection;
}
