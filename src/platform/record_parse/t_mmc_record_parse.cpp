// The ping records of a recording's ".SON" files as a card holds them, read
// alone: a mark, then tagged fields up to the samples. No card task behind
// it, so it is tested and fuzzed on its own.
#include "platform/record_parse/t_mmc_record_parse.h"

#include "core/runtime/byte_cursor.h"
#include "platform/services/t_mmc_record.h"

#include <algorithm>
#include <iterator>

namespace {

// Record marks the reader accepts.
constexpr U32 kRecordMagics[] = {RECORD_MAGIC, RECORD_MAGIC_SIMULATED, 0xC0DEABC0u, 0xC0DEABC1u};
// The tag id of the raw samples, which end a record.
constexpr int kSamplesId = 33;

// The fields the reader knows, with their widths and where they go. A known
// field is read with its own width whatever the size class of its tag says;
// an id not listed is skipped by that size class (none, 1, 4 or 8 bytes).
struct TagField {
    U8 id;
    U8 width;
    void (*store)(PING_DESCRIPTOR& p, RecordNotes& n, U32 v); // none: read and ignored
};
constexpr U8 kCyclesId = 19;
constexpr TagField kTagFields[] = {
    {0, 4, [](PING_DESCRIPTOR& p, RecordNotes&, U32 v) { p.u32PingIndex = v; }},
    {1, 4, [](PING_DESCRIPTOR& p, RecordNotes&, U32 v) { p.u32TimeStampMilliSeconds = v; }},
    {2, 4,
     [](PING_DESCRIPTOR& p, RecordNotes& n, U32 v) {
         p.Location.s32LongitudeMM = static_cast<S32>(v);
         n.lon = true;
     }},
    {3, 4,
     [](PING_DESCRIPTOR& p, RecordNotes& n, U32 v) {
         p.Location.s32LatitudeMM = static_cast<S32>(v);
         n.lat = true;
     }},
    {4, 4, [](PING_DESCRIPTOR&, RecordNotes& n, U32 v) { n.heading = v; }},
    {5, 4, [](PING_DESCRIPTOR&, RecordNotes& n, U32 v) { n.speed = v; }},
    {7, 4, nullptr}, // depth
    {16, 1, [](PING_DESCRIPTOR& p, RecordNotes&, U32 v) { p.Beam = static_cast<U8>(v); }},
    {17, 1, [](PING_DESCRIPTOR& p, RecordNotes&, U32 v) { p.u8Transducer = static_cast<U8>(v); }},
    {18, 4, [](PING_DESCRIPTOR& p, RecordNotes&, U32 v) { p.u32TransmitFrequencyHertz = v; }},
    {kCyclesId, 1,
     [](PING_DESCRIPTOR& p, RecordNotes&, U32 v) { p.u8TransmitCycles = static_cast<U8>(v); }},
    {20, 1,
     [](PING_DESCRIPTOR& p, RecordNotes&, U32 v) { p.u8TransmitPower = static_cast<U8>(v); }},
    {21, 4, [](PING_DESCRIPTOR& p, RecordNotes&, U32 v) { p.u32SamplePeriodMicroSeconds = v; }},
    {22, 1, [](PING_DESCRIPTOR& p, RecordNotes&, U32 v) { p.u8NoiseLevel = static_cast<U8>(v); }},
    {23, 1,
     [](PING_DESCRIPTOR& p, RecordNotes&, U32 v) { p.u8PeakNoiseLevel = static_cast<U8>(v); }},
    {32, 4, [](PING_DESCRIPTOR& p, RecordNotes&, U32 v) { p.u32NumberOfSamples = v; }},
};

const TagField* known_field(int id) {
    for (const TagField& f : kTagFields)
        if (f.id == id) return &f;
    return nullptr;
}

} // namespace

BOOLEAN mmc_record_mark_known(U32 u32Mark) {
    return std::find(std::begin(kRecordMagics), std::end(kRecordMagics), u32Mark) !=
                   std::end(kRecordMagics)
               ? TRUE
               : FALSE;
}

RecordNotes mmc_record_parse(FILE* sn, PING_DESCRIPTOR* p, const std::function<bool(U32)>& skip) {
    RecordNotes notes;
    for (;;) {
        const int tag = fgetc(sn);
        if (tag == EOF) break;
        const int id = tag & 0x3F;
        if (id == kSamplesId) {
            notes.samples = true;
            // A count beyond the buffer stays as it is, and the ping is
            // refused for it.
            const U32 n = p->u32NumberOfSamples;
            if (n > RECORD_MAX_SAMPLES) break;
            size_t got = p->pu8RawSonarData ? fread(p->pu8RawSonarData, 1, n, sn) : 0;
            p->u32NumberOfSamples = static_cast<U32>(got);
            break;
        }
        static constexpr size_t kBySizeClass[4] = {0, 1, 4, 8};
        const TagField* known = known_field(id);
        const size_t width = known ? known->width : kBySizeClass[(tag >> 6) & 3];
        U8 raw[8];
        if (width && fread(raw, 1, width, sn) != width) break;
        ByteReader field(raw, width);
        const U32 val = width == 4 ? field.u32be() : width == 1 ? field.u8() : 0;
        if (known && known->store) known->store(*p, notes, val);
        if (id == kCyclesId) notes.skipped = skip(val);
        if (notes.skipped) break;
    }
    return notes;
}
