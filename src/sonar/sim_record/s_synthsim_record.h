// The sonar simulator's recording as its two files hold it: the data file a
// run of records, each a SYNTHSIM_RECORD_HEAD-byte big-endian head and its
// samples; the index file one big-endian U32 offset per record.
#pragma once

#include "core/runtime/types.h"
#include "platform/record_parse/ping_descriptor.h"
#include "sonar/tasks/s_synthsim.h"

#include <vector>

// A recorded ping's head, field by field.
struct SynthsimRecordHead {
    U8 beam;
    U32 frequency;
    S32 longitude;
    S32 latitude;
    U8 cycles;
    U8 power;
    U32 samples;
    U32 period;
};

// The head from its SYNTHSIM_RECORD_HEAD bytes.
SynthsimRecordHead s_synthsim_decode_head(const U8* pu8Head);
// Why a record with this head is not played (a beam past 3, more samples
// than a ping holds), or nullptr.
const char* s_synthsim_head_refusal(const SynthsimRecordHead& r);
// Appends one ping as a recorded record (big-endian head, then samples).
void s_synthsim_encode_record(const PING_DESCRIPTOR* pPing, std::vector<U8>& out);
// Appends one index entry.
void s_synthsim_encode_index(U32 u32Offset, std::vector<U8>& out);
