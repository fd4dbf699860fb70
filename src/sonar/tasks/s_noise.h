// The noise measure of a ping: mean and peak of the raw samples after the
// transmit ring-down.
#pragma once

#include "core/runtime/types.h"
#include "platform/record_parse/ping_descriptor.h"

// The mean (0..255); the peak into *pu8Max when given. A ping without
// samples measures 0 with a peak of 0.
U8 S_NOISE_u8Measure(const PING_DESCRIPTOR* pPing, U8* pu8Max);
