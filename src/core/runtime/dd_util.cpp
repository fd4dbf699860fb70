// Driver utilities. The board's hand-tuned copy is the system library's
// memcpy here: same contract, and the host's is as fast.
#include "core/runtime/dd_util.h"

#include "core/runtime/byte_cursor.h"

#include <cstring>

U32 DD_UTIL_EndianSwap(U32 v) {
    // The value's four bytes read back in the other order.
    U8 b[4];
    ByteWriter(b, sizeof b).u32le(v);
    return ByteReader(b, sizeof b).u32be();
}

U32 DD_UTIL_XlatCapNumeric(U32 character) {
    const U32 c = character & 0x7F;
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 0;
}

char DD_UTIL_FormCapNumeric(U32 value) {
    U32 c = value + '0';
    if (c >= ':') c += 7;
    return static_cast<char>(c);
}

void* DD_UTIL_Memcpy(void* d, const void* s, size_t n) {
    return memcpy(d, s, n);
}
void* DD_UTIL_FastMemcpyProxy(void* d, const void* s, size_t n) {
    return DD_UTIL_Memcpy(d, s, n);
}
void* DD_UTIL_MemcpyProxy(void* d, const void* s, size_t n) {
    return memcpy(d, s, n);
}
void* DD_UTIL_MemsetProxy(void* d, int v, size_t n) {
    return memset(d, v, n);
}
