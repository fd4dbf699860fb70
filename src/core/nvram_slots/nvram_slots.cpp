// Decoding of the settings store's bitmap and value slots.
#include "core/nvram_slots/nvram_slots.h"

#include "core/runtime/byte_cursor.h"

#include <algorithm>
#include <cstring>

void nvr_bitmap_decode(const U8* pBytes, size_t nBytes, NVR_BITMAP* pMap) {
    U8 raw[NVR_BITMAP_BYTES] = {};
    memcpy(raw, pBytes, std::min<size_t>(nBytes, sizeof raw));
    ByteReader r(raw, sizeof raw);
    for (U32& w : pMap->au32Word)
        w = r.u32le();
}

bool nvr_bitmap_test(const NVR_BITMAP* pMap, U32 slot) {
    return slot < NVR_BITMAP_SLOTS && ((pMap->au32Word[slot / 32] >> (slot % 32)) & 1u) != 0;
}

bool nvr_bitmap_set(NVR_BITMAP* pMap, U32 slot, U8 out[4], U32* pOffset) {
    if (slot >= NVR_BITMAP_SLOTS || nvr_bitmap_test(pMap, slot)) return false;
    U32& word = pMap->au32Word[slot / 32];
    word |= 1u << (slot % 32);
    ByteWriter(out, 4).u32le(word);
    *pOffset = slot / 32 * 4;
    return true;
}

void nvr_bitmap_clear(NVR_BITMAP* pMap, U32 slot) {
    if (slot < NVR_BITMAP_SLOTS) pMap->au32Word[slot / 32] &= ~(1u << (slot % 32));
}

U32 nvr_bitmap_next(const NVR_BITMAP* pMap, U32 from, U32 end) {
    end = std::min(end, NVR_BITMAP_SLOTS);
    for (U32 slot = from; slot < end; ++slot)
        if (nvr_bitmap_test(pMap, slot)) return slot;
    return end;
}

bool nvr_value_decode(const U8* pBytes, size_t nRead, U32* pValue) {
    if (nRead < NVR_VALUE_BYTES) return false;
    *pValue = ByteReader(pBytes, NVR_VALUE_BYTES).u32le();
    return true;
}

void nvr_value_encode(U32 value, U8 out[NVR_VALUE_BYTES]) {
    ByteWriter(out, NVR_VALUE_BYTES).u32le(value);
}
