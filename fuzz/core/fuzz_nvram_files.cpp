// The settings store's two files as a start reads them: the input is the
// bitmap file's length (2 bytes, little-endian), the bitmap file, then the
// value file. Every slot whose bit is set is looked up in the value file as
// the store reads it (four bytes at the slot's place, fewer at the file's
// end), then written back as the store writes it.
#include "core/nvram_slots/nvram_slots.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const size_t bitmapBytes = std::min<size_t>(data[0] | data[1] << 8, size - 2);
    const U8* bitmap = data + 2;
    const U8* values = bitmap + bitmapBytes;
    const size_t valueBytes = size - 2 - bitmapBytes;
    auto map = std::make_unique<NVR_BITMAP>();
    nvr_bitmap_decode(bitmap, bitmapBytes, map.get());
    for (U32 slot = 0;
         (slot = nvr_bitmap_next(map.get(), slot, NVR_BITMAP_SLOTS)) < NVR_BITMAP_SLOTS; ++slot) {
        if (!nvr_bitmap_test(map.get(), slot)) __builtin_trap();
        // A bit over bytes the bitmap file does not hold is never set.
        if (slot / 8 >= bitmapBytes) __builtin_trap();
        const U64 at = nvr_value_offset(slot);
        const size_t got = at < valueBytes ? std::min<size_t>(4, valueBytes - at) : 0;
        U8 raw[NVR_VALUE_BYTES] = {};
        memcpy(raw, values + (got ? at : 0), got);
        U32 v = 0;
        if (nvr_value_decode(raw, got, &v) != (got == NVR_VALUE_BYTES)) __builtin_trap();
        if (got != NVR_VALUE_BYTES) continue;
        U8 back[NVR_VALUE_BYTES];
        nvr_value_encode(v, back);
        if (memcmp(back, raw, sizeof back) != 0) __builtin_trap();
        // Setting a bit that is set writes nothing; clearing and setting it
        // again gives the word the file holds.
        U8 word[4];
        U32 wordAt = 0;
        if (nvr_bitmap_set(map.get(), slot, word, &wordAt)) __builtin_trap();
        nvr_bitmap_clear(map.get(), slot);
        if (!nvr_bitmap_set(map.get(), slot, word, &wordAt) || wordAt != slot / 32 * 4)
            __builtin_trap();
        if (wordAt + 4 <= bitmapBytes && memcmp(word, bitmap + wordAt, 4) != 0) __builtin_trap();
    }
    return 0;
}
