// The form in which a shared ping travels between units: the 276-byte image
// of the ping descriptor as the sending board lays it out in memory
// (little-endian, 32-bit alignment), followed at once by its samples.
// Receivers of earlier units read the image by offset, so the layout, its
// padding and the pointer slots stay exactly as they are.
#pragma once

#include "core/runtime/types.h"
#include "platform/record_parse/ping_descriptor.h"

#include <cstddef>

constexpr U32 PING_IMAGE_BYTES = 276;

// The image of d with u32Samples samples (bIsLocal sent FALSE, the buffer
// addresses and the fish records' links sent as 0), then the first
// u32Samples samples of d: 276 + u32Samples bytes at pu8Out.
void U_PING_vEncodeImage(const PING_DESCRIPTOR* d, U32 u32Samples, U8* pu8Out);

// A received image: FALSE when it is shorter than 276 bytes, or its sample
// count exceeds 55,000 or the bytes that follow the image; d is untouched
// then. Otherwise every carried field of d is filled except its two buffers,
// bIsLocal is FALSE (a ping from another unit is never local), more than six
// fish are cut to six, and *ppu8Samples points at the u32NumberOfSamples
// samples inside pu8Data.
BOOLEAN U_PING_bDecodeImage(const U8* pu8Data, size_t length, PING_DESCRIPTOR* d,
                            const U8** ppu8Samples);
