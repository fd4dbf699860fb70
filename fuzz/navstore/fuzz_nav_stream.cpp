// The item stream as the PC link delivers it: the fuzzer's bytes cut into
// 1024-byte segments (the last one padded) and handed to the consumer,
// which reassembles and decodes every item it takes. Nothing is committed:
// the store is not touched.
#include "core/runtime/h_database.h"
#include "navstore/store/t_nav_stream.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    H_DATABASE_vInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    T_NAV_DATA_vSaveBufferInit();
    U8 seg[NAV_STREAM_SEGMENT_BYTES];
    for (size_t pos = 0; pos < size; pos += sizeof seg) {
        const size_t n = size - pos < sizeof seg ? size - pos : sizeof seg;
        memcpy(seg, data + pos, n);
        memset(seg + n, 0x1A, sizeof seg - n);
        T_NAV_DATA_vSaveBufferSegment(sizeof seg, seg);
    }
    // Every gathered item is whole: at most one per 36 bytes of input.
    if (nav_stream_saved_items() > size / 36 + 1) __builtin_trap();
    T_NAV_DATA_vSaveBufferFree();
    return 0;
}
