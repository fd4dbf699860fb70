// The two files of the settings store as bytes: the validity bitmap
// "nvr_statbit.dat" (little-endian words, bit n of word w for slot 32 w + n)
// and the value file "nvr_entries.dat" (4 bytes per slot, little-endian, at
// 4 x slot). Either may be short or longer than its layout after a power
// cut or on a damaged flash: a missing bitmap byte counts as 0, a slot the
// value file does not hold whole has no stored value, and bytes past the
// layout are never read. Pure functions, below the kernel, so that the
// files' decoding is tested and fuzzed alone.
#pragma once

#include "core/runtime/types.h"

#include <cstddef>

constexpr U32 NVR_BITMAP_BYTES = 5836;
constexpr U32 NVR_BITMAP_WORDS = NVR_BITMAP_BYTES / 4;
constexpr U32 NVR_BITMAP_SLOTS = NVR_BITMAP_WORDS * 32;
constexpr size_t NVR_VALUE_BYTES = 4;

typedef struct {
    U32 au32Word[NVR_BITMAP_WORDS];
} NVR_BITMAP;

// The bitmap from the first nBytes bytes of its file.
void nvr_bitmap_decode(const U8* pBytes, size_t nBytes, NVR_BITMAP* pMap);
// Whether the slot's bit is set (FALSE for a slot past the bitmap).
bool nvr_bitmap_test(const NVR_BITMAP* pMap, U32 slot);
// Sets the slot's bit; the word that changed goes back to the file as
// `out` at `*pOffset`. False when the bit was set already or the slot is
// past the bitmap (nothing to write).
bool nvr_bitmap_set(NVR_BITMAP* pMap, U32 slot, U8 out[4], U32* pOffset);
void nvr_bitmap_clear(NVR_BITMAP* pMap, U32 slot);
// The first slot from `from` up to `end` (at most NVR_BITMAP_SLOTS) whose
// bit is set; `end` when there is none.
U32 nvr_bitmap_next(const NVR_BITMAP* pMap, U32 from, U32 end);

// Where a slot's value lies in the value file.
constexpr U64 nvr_value_offset(U32 slot) {
    return static_cast<U64>(slot) * NVR_VALUE_BYTES;
}
// The value from the nRead bytes read at its offset: false unless all four
// were there.
bool nvr_value_decode(const U8* pBytes, size_t nRead, U32* pValue);
void nvr_value_encode(U32 value, U8 out[NVR_VALUE_BYTES]);
