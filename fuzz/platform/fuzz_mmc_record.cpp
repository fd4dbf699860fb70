// Sonar recordings come from memory cards: the fuzzer's bytes become one
// beam's index and record files, and every record an index entry points at
// is read by the record reader alone, as the playback reads it: its mark,
// then its tagged fields into a ping whose sample buffer holds exactly the
// most a record may carry. The mode bytes decide, ping by ping, whether the
// playback speed drops it at its transmit cycles field.
//
// Input: 8 mode bytes, a beam byte, the 64 header bytes (kept so the seeds
// of whole recordings stay valid; the header has its own target), a
// big-endian u16 index length, the index (8-byte entries: time stamp,
// offset), and the record file.
#include "platform/record_parse/ping_descriptor.h"
#include "platform/services/t_mmc_record.h"
#include "platform/record_parse/t_mmc_record_parse.h"

#include "core/runtime/byte_cursor.h"

#include "../support/record_input.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kHead = 8 + 1 + 64;
constexpr size_t kIndexEntry = 8;
// More entries add nothing the first ones do not find.
constexpr size_t kMostEntries = 64;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RecordInput in;
    if (!in.split(data, size, kHead)) return 0;
    U8* samples = static_cast<U8*>(malloc(RECORD_MAX_SAMPLES));

    for (size_t e = 0; e < in.idxLen / kIndexEntry && e < kMostEntries; ++e) {
        U32 offset = 0, mark = 0;
        if (!in.record_at(e, kIndexEntry, &offset, &mark) || !mmc_record_mark_known(mark)) continue;
        PING_DESCRIPTOR p{};
        p.pu8RawSonarData = samples;
        int asked = 0;
        const RecordNotes notes =
            mmc_record_parse(in.f, &p, [&](U32) { return (in.modes[(e + asked++) % 8] & 1) != 0; });
        // Reading stops where the speed drops the ping.
        if (notes.skipped && notes.samples) __builtin_trap();
        const long at = ftell(in.f);
        if (at < 0 || static_cast<size_t>(at) > in.sonSize) __builtin_trap();
        // Samples read are samples that were in the file after the tag.
        if (notes.samples && p.u32NumberOfSamples <= RECORD_MAX_SAMPLES &&
            p.u32NumberOfSamples > static_cast<size_t>(at) - offset)
            __builtin_trap();
        (void)ping_refusal(&p, false);
    }
    free(samples);
    return 0;
}
