// Sonar recordings played back from a card, through the processing a
// played ping reaches: the record reader alone (korvid_mmc_record_parse)
// fills each ping as the playback does, the pings it would refuse are
// dropped, and the others go through the signal code of the processing
// task (korvid_sonar_signal): the two-of-two filter against the beam's
// previous ping, the exponential average, both gain passes, noise
// blanking, the bottom finder, the fish scan and the resampling of the
// column onto the screen, with no task behind them.
//
// Input: that of fuzz_mmc_record (its corpus is the seed corpus): 8 mode
// bytes, a beam byte, 64 header bytes, a big-endian u16 index length, the
// index (8-byte entries: time stamp, offset), and the record file.
#include "platform/record_parse/ping_descriptor.h"
#include "platform/services/t_mmc_record.h"
#include "platform/record_parse/t_mmc_record_parse.h"
#include "sonar/signal/s_depth.h"
#include "sonar/signal/s_filter.h"
#include "sonar/signal/s_fishid.h"
#include "sonar/signal/s_fresamp.h"
#include "sonar/signal/s_tvg.h"

#include "core/runtime/byte_cursor.h"

#include "../support/record_input.h"
#include "core/runtime/h_database.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kHead = 8 + 1 + 64;
constexpr size_t kIndexEntry = 8;
// More pings add nothing the first ones do not find.
constexpr size_t kMostPings = 6;
constexpr U32 kColumn = 480;

std::vector<U8> s_raw(RECORD_MAX_SAMPLES), s_tvgd(PING_MAX_SAMPLES), s_previous(PING_MAX_SAMPLES),
    s_filtered(PING_MAX_SAMPLES), s_averaged(PING_MAX_SAMPLES), s_display(PING_MAX_SAMPLES),
    s_column(kColumn);

void process(PING_DESCRIPTOR* p, U8 mode) {
    const U32 n = p->u32NumberOfSamples;
    S_FILTER_v2of2Filter(n, p->pu8RawSonarData, s_previous.data(), s_filtered.data());
    S_FILTER_vGetExponentialAverageData(n, p->Beam, s_filtered.data(), s_averaged.data(),
                                        static_cast<U8>(2 + mode % 9));
    const WATER_TYPE water = static_cast<WATER_TYPE>((mode >> 4) % 3);
    S_TVG_TvgRawSonar(p, s_averaged.data(), p->pu8TvgdData, 1, (mode & 0x20) != 0, water, 0);
    S_TVG_TvgRawSonar(p, s_filtered.data(), s_display.data(), 1, FALSE, water, 308);
    S_FILTER_vNoiseRemoval(n, p->pu8RawSonarData, s_display.data(), s_display.data(),
                           static_cast<U8>(mode));
    const U32 us = S_DEPTH_u32FindDepth(p, 0, 0);
    p->fDepthMetres = static_cast<F32>(g_u32SpeedOfSoundInWater * 5e-7 * us);
    FISH_TARGET_LIST fish{};
    S_FISHID_vScanForFish(&fish, p, water, static_cast<U8>(mode % 11));
    if (fish.u8NumberOfTargets > FISH_TARGETS_PER_LIST) __builtin_trap();
    S_FRESAMPLE_vFastResample(s_display.data(), n, n, s_column.data(), kColumn);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    H_DATABASE_vInit();
    S_FILTER_vInitExponentialAverageData();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RecordInput in;
    if (!in.split(data, size, kHead)) return 0;
    size_t played = 0;
    for (size_t e = 0; e < in.idxLen / kIndexEntry && played < kMostPings; ++e) {
        U32 offset = 0, mark = 0;
        if (!in.record_at(e, kIndexEntry, &offset, &mark) || !mmc_record_mark_known(mark)) continue;
        PING_DESCRIPTOR p{};
        p.pu8RawSonarData = s_raw.data();
        p.pu8TvgdData = s_tvgd.data();
        const RecordNotes notes = mmc_record_parse(in.f, &p, [](U32) { return false; });
        // The playback takes only pings whose samples it read and that
        // the ping checks pass.
        if (!notes.samples || ping_refusal(&p, false)) continue;
        ++played;
        process(&p, in.modes[e % 8]);
    }
    return 0;
}
