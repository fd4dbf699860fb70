// The sonar simulator's recording is a file: the fuzzer's bytes become its
// index and data files, and the record each index entry points at is read
// by the record reader alone, as the simulator plays it: its head decoded,
// refused for a bad beam or sample count, its samples taken when they are
// all there. A record taken is written again and must give the same bytes,
// and goes through the gain, the bottom finder and the fish scan.
//
// Input: a big-endian u16 index length, the index, and the data file.
#include "core/runtime/h_database.h"
#include "platform/record_parse/ping_descriptor.h"
#include "sonar/client/s_coproc.h"
#include "sonar/signal/s_depth.h"
#include "sonar/signal/s_fishid.h"
#include "sonar/sim_record/s_synthsim_record.h"
#include "sonar/signal/s_tvg.h"

#include "core/runtime/byte_cursor.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// More records add nothing the first ones do not find.
constexpr size_t kMostRecords = 6;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    H_DATABASE_vInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    size_t idxLen = static_cast<size_t>(data[0] << 8 | data[1]);
    const uint8_t* rest = data + 2;
    const size_t left = size - 2;
    if (idxLen > left) idxLen = left;
    const uint8_t* index = rest;
    const uint8_t* file = rest + idxLen;
    const size_t fileSize = left - idxLen;

    static std::vector<U8> raw(PING_MAX_SAMPLES), tvgd(PING_MAX_SAMPLES);
    static U32 stamp = 0;
    std::vector<U8> again;
    size_t played = 0;
    for (size_t e = 0; e + 4 <= idxLen && played < kMostRecords; e += 4) {
        const U32 offset = ByteReader(index + e, 4).u32be();
        if (offset > fileSize || fileSize - offset < SYNTHSIM_RECORD_HEAD) continue;
        const uint8_t* at = file + offset;
        const SynthsimRecordHead r = s_synthsim_decode_head(at);
        if (s_synthsim_head_refusal(r)) {
            // Refused for its beam or its sample count, nothing else.
            if (r.beam <= 3 && r.samples <= PING_MAX_SAMPLES) __builtin_trap();
            continue;
        }
        if (r.samples > fileSize - offset - SYNTHSIM_RECORD_HEAD) continue; // cut short
        ++played;
        PING_DESCRIPTOR p{};
        p.pu8RawSonarData = raw.data();
        p.pu8TvgdData = tvgd.data();
        memcpy(raw.data(), at + SYNTHSIM_RECORD_HEAD, r.samples);
        p.Beam = r.beam;
        p.u32TransmitFrequencyHertz = r.frequency;
        p.Location.s32LongitudeMM = r.longitude;
        p.Location.s32LatitudeMM = r.latitude;
        p.u8TransmitCycles = r.cycles;
        p.u8TransmitPower = r.power;
        p.u32NumberOfSamples = r.samples;
        p.u32SamplePeriodMicroSeconds = r.period;
        again.clear();
        s_synthsim_encode_record(&p, again);
        if (again.size() != SYNTHSIM_RECORD_HEAD + r.samples ||
            memcmp(again.data(), at, again.size()) != 0)
            __builtin_trap();

        p.u32TimeStampMilliSeconds = stamp += 100;
        S_TVG_TvgRawSonar(&p, raw.data(), tvgd.data(), 1, FALSE, WATER_FRESH, 0);
        const U32 us = S_DEPTH_u32FindDepth(&p, 0, 0);
        p.fDepthMetres = static_cast<F32>(g_u32SpeedOfSoundInWater * 5e-7 * us);
        FISH_TARGET_LIST fish{};
        S_FISHID_vScanForFish(&fish, &p, WATER_FRESH, 5);
        if (fish.u8NumberOfTargets > FISH_TARGETS_PER_LIST) __builtin_trap();
    }
    return 0;
}
