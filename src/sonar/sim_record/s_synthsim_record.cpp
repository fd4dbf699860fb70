// The sonar simulator's recording, record by record: read and written
// alone, with no ping task or file behind it, so it is tested and fuzzed
// on its own.
#include "sonar/sim_record/s_synthsim_record.h"

#include "core/runtime/byte_cursor.h"

// Every multi-byte field of a recording is a big-endian U32.
SynthsimRecordHead s_synthsim_decode_head(const U8* h) {
    ByteReader in(h, SYNTHSIM_RECORD_HEAD);
    SynthsimRecordHead r;
    r.beam = in.u8();                           // Beam
    r.frequency = in.u32be();                   // u32TransmitFrequencyHertz
    r.longitude = static_cast<S32>(in.u32be()); // Location.s32LongitudeMM
    r.latitude = static_cast<S32>(in.u32be());  // Location.s32LatitudeMM
    r.cycles = in.u8();                         // u8TransmitCycles
    r.power = in.u8();                          // u8TransmitPower
    r.samples = in.u32be();                     // u32NumberOfSamples
    r.period = in.u32be();                      // u32SamplePeriodMicroSeconds
    return r;
}

const char* s_synthsim_head_refusal(const SynthsimRecordHead& r) {
    if (r.beam > 3) return "Invalid simulation Beam number";
    if (r.samples > PING_MAX_SAMPLES) return "Invalid Simulation sample size";
    return nullptr;
}

void s_synthsim_encode_index(U32 u32Offset, std::vector<U8>& out) {
    ByteWriter(out).u32be(u32Offset);
}

void s_synthsim_encode_record(const PING_DESCRIPTOR* p, std::vector<U8>& out) {
    ByteWriter w(out);
    w.u8(p->Beam);
    w.u32be(p->u32TransmitFrequencyHertz);
    w.u32be(static_cast<U32>(p->Location.s32LongitudeMM));
    w.u32be(static_cast<U32>(p->Location.s32LatitudeMM));
    w.u8(p->u8TransmitCycles);
    w.u8(p->u8TransmitPower);
    w.u32be(p->u32NumberOfSamples);
    w.u32be(p->u32SamplePeriodMicroSeconds);
    w.write(p->pu8RawSonarData, p->u32NumberOfSamples);
}
