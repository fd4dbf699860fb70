// The ping records of a recording's ".SON" files: a big-endian mark (one of
// RECORD_MAGIC, RECORD_MAGIC_SIMULATED and two older marks), then fields,
// each a tag byte (id in its low six bits, size class in its top two) and
// its big-endian value, up to the samples' tag and the samples.
#pragma once

#include "core/runtime/types.h"
#include "platform/record_parse/ping_descriptor.h"

#include <cstdio>
#include <functional>

// What a record said besides the fields it filled in.
struct RecordNotes {
    bool lat = false, lon = false;
    bool samples = false; // its sample field was reached
    bool skipped = false; // dropped for the playback speed
    U32 heading = 0, speed = 0;
};

// TRUE for a record mark the reader accepts.
BOOLEAN mmc_record_mark_known(U32 u32Mark);
// Reads the tagged fields of the record at the file's position into the
// ping, up to its samples or the end of the file. At the transmit cycles
// field `skip` tells whether the ping is dropped for the playback speed;
// reading stops there when it is. The samples go to the ping's raw buffer,
// which holds RECORD_MAX_SAMPLES; a count beyond that is left as it is and
// nothing more is read.
RecordNotes mmc_record_parse(FILE* sn, PING_DESCRIPTOR* p, const std::function<bool(U32)>& skip);
