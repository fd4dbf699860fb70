// Receive frames come from the sonar coprocessor: the fuzzer's bytes are
// one frame as the device link reports it (head, echoed sequence, the
// interleaved samples). The echoed counts are bounded as the ping path
// bounds them, held to what arrived, the three channels extracted and each
// run through the gain, the bottom finder and the fish scan; the same frame
// then answers every read of transducer detection.
//
// Input: a beam byte (beam = byte % 5, 4 standing for the short
// transmission), then the frame.
#include "core/runtime/h_database.h"
#include "platform/services/h_coproc.h"
#include "platform/record_parse/ping_descriptor.h"
#include "sonar/client/s_demultiplex.h"
#include "sonar/signal/s_depth.h"
#include "sonar/signal/s_detect_attempts.h"
#include "sonar/signal/s_fishid.h"
#include "sonar/signal/s_tvg.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr U32 kPeriodUs = 26;
constexpr U32 kHz[5] = {83000, 200000, 455000, 455000, 200000};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    H_DATABASE_vInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size - 1 > COPROC_PING_BLOCK_SIZE) return 0;
    const U8 which = data[0] % 5;
    const BEAM beam = which == 4 ? BEAM_SHORT_TRANSMIT : which;
    const U32 length = static_cast<U32>(size - 1);
    // The block is the device link's: always full size, stale bytes beyond
    // what this read brought.
    static std::vector<U8> block(COPROC_PING_BLOCK_SIZE);
    memset(block.data(), 0xA5, block.size());
    memcpy(block.data(), data + 1, length);

    TX_SEQUENCE echo{};
    const U8* start = nullptr;
    S_DEMULTIPLEX_bExtractTxSequence(block.data(), &echo, &start);
    U16 noise = std::min<U16>(echo.u16NoiseSamples, RX_MAX_NOISE_SAMPLES);
    U16 samples = static_cast<U16>(std::min<U32>(echo.u16Samples, PING_MAX_SAMPLES));
    S_DEMULTIPLEX_bClampCountsToFrame(length, &noise, &samples);
    // Whatever the echo said, only bytes that arrived are samples.
    if (samples && RX_FRAME_DATA_OFFSET + RX_CHANNELS * (U32{noise} + samples) > length)
        __builtin_trap();

    static std::vector<U8> raw(PING_MAX_SAMPLES), tvgd(PING_MAX_SAMPLES), noiseBuf(256);
    static U32 stamp = 0;
    for (U8 channel = 0; channel < RX_CHANNELS; ++channel) {
        S_DEMULTIPLEX_vGetExtractRxData(start, channel, noise, samples, noiseBuf.data(),
                                        raw.data());
        PING_DESCRIPTOR p{};
        p.Beam = beam;
        p.u32TransmitFrequencyHertz = kHz[which];
        p.u32SamplePeriodMicroSeconds = kPeriodUs;
        p.u32NumberOfSamples = samples;
        p.u8TransmitCycles = echo.TxPulse[0].u8TxCycles;
        p.u32TimeStampMilliSeconds = stamp += 50;
        p.pu8RawSonarData = raw.data();
        p.pu8TvgdData = tvgd.data();
        S_TVG_TvgRawSonar(&p, raw.data(), tvgd.data(), 5, TRUE, WATER_FRESH, 0);
        // (A tracker locked in earlier, longer pings may still answer with
        // a depth past this ping's end.)
        const U32 us = S_DEPTH_u32FindDepth(&p, 0, 0);
        p.fDepthMetres = static_cast<F32>(g_u32SpeedOfSoundInWater * 5e-7 * us);
        if (beam <= 3) {
            FISH_TARGET_LIST fish{};
            S_FISHID_vScanForFish(&fish, &p, WATER_FRESH, static_cast<U8>(length % 11));
            if (fish.u8NumberOfTargets > FISH_TARGETS_PER_LIST) __builtin_trap();
        }
    }

    // Transducer detection reads this frame ten times over.
    static std::vector<U8> detect(COPROC_PING_BLOCK_SIZE);
    H_DATABASE_vDeleteEntry(FCID("AD02"));
    s_detect_attempts(detect.data(), [&](U8* b) {
        memcpy(b, block.data(), block.size());
        return length;
    });
    return 0;
}
