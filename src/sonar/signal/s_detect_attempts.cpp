// Transducer detection's judgement: the test ping's frame written, and the
// frames that come back read and weighed, with the device given by the
// caller, so it is tested and fuzzed without one.
#include "core/runtime/h_database.h"
#include "core/runtime/l_utils.h"
#include "platform/services/h_coproc.h"
#include "sonar/client/s_coproc.h"
#include "sonar/client/s_demultiplex.h"
#include "sonar/signal/s_detect_attempts.h"

#include <algorithm>

namespace {

constexpr U32 kAttempts = 10;
constexpr U32 kPassesNeeded = 6;
constexpr U32 kNoiseSamples = 256;
constexpr U32 kPingSamples = 32;
constexpr U8 kDefaultMargin = 32;
// The transducer's temperature input reads below full scale only when a
// transducer is there.
constexpr U32 kTemperatureFullScale = 0xFCFF;

const FOURCHARID kDet[5] = {FCID("DET1"), FCID("DET2"), FCID("DET3"), FCID("DET4"), FCID("DET5")};

U8 s_au8Noise[kNoiseSamples];
U8 s_au8Samples[kPingSamples];

U8 mean(const U8* v, U32 n) {
    U32 sum = 0;
    for (U32 i = 0; i < n; ++i)
        sum += v[i];
    return n ? static_cast<U8>(sum / n) : 0;
}

} // namespace

// One 200 kHz burst of 26 cycles on a side output, 256 noise samples, 32
// samples after it.
void s_detect_build_test_frame(U8* block) {
    TX_SEQUENCE seq{};
    vSetTxPulse(&seq.TxPulse[0], 200, 26, TXMODE_DMA, 2, FALSE);
    vSetTxPulse(&seq.TxPulse[1], 0, 0, TXMODE_NONE, 0, TRUE);
    vSetTxPulse(&seq.TxPulse[2], 0, 0, TXMODE_NONE, 0, TRUE);
    seq.eTxPower0 = TXPOWER_LOW;
    seq.eTxPower1 = TXPOWER_LOW;
    seq.u8PingRate = 0;
    seq.u16Samples = kPingSamples;
    seq.u16NoiseSamples = kNoiseSamples;
    seq.bRxFrequency = 1;
    seq.bBandwidth = 1;
    seq.bRxEnable = 253;
    S_COPROC_vEncodeTxSequence(&seq, block);
    block[COPROC_SEQUENCE_COUNT_OFFSET] = 1;
}

BOOLEAN s_detect_attempts(U8* pu8Block, const DetectFrameReader& read) {
    for (FOURCHARID k : kDet)
        H_DATABASE_bUpdateValueU32(k, 0, P_NORMAL);
    U32 sdet = 0;
    U8 margin = kDefaultMargin;
    if (H_DATABASE_bFetchU32(FCID("SDET"), &sdet, nullptr, nullptr) && (sdet & 0xFF) != 0)
        margin = static_cast<U8>(sdet);
    else
        H_DATABASE_bUpdateValueU32(FCID("SDET"), kDefaultMargin, P_NORMAL);
    const S32 limit = (margin * 256) / 90;

    U32 passes = 0;
    for (U32 a = 0; a < kAttempts && passes < kPassesNeeded; ++a) {
        const U32 length = read(pu8Block);
        U32 ad02 = 0;
        if (H_DATABASE_bFetchU32(FCID("AD02"), &ad02, nullptr, nullptr) &&
            ad02 <= kTemperatureFullScale)
            return TRUE;
        TX_SEQUENCE echo{};
        const U8* data = nullptr;
        S_DEMULTIPLEX_bExtractTxSequence(pu8Block, &echo, &data);
        U16 noise = static_cast<U16>(std::min<U32>(echo.u16NoiseSamples, kNoiseSamples));
        U16 samples = static_cast<U16>(std::min<U32>(echo.u16Samples, kPingSamples));
        // Only what arrived counts: a short frame leaves stale bytes behind.
        S_DEMULTIPLEX_bClampCountsToFrame(length, &noise, &samples);
        S_DEMULTIPLEX_vGetExtractRxData(data, 0, noise, samples, s_au8Noise, s_au8Samples);
        const S32 noiseMeasure = mean(s_au8Noise, noise);
        const S32 energy = mean(s_au8Samples, samples);
        const S32 d = samples ? energy - noiseMeasure : -noiseMeasure;
        const S32 value = (90 * d) / 256;
        if (a < 5) H_DATABASE_bUpdateValueU32(kDet[a], static_cast<U32>(value), P_NORMAL);
        log_me("attempt #%d ping_energy %d noise measure %d calc value %d", static_cast<int>(a),
               samples ? energy : 0, noiseMeasure, value);
        if (d >= limit) ++passes;
    }
    return passes >= kPassesNeeded;
}
