// Driver utilities. The board's hand-tuned copy is the system library's
// memcpy here: same contract, and the host's is as fast.
#include "core/dd_util.h"

#include <cstring>

U32 DD_UTIL_EndianSwap(U32 v) {
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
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
    return memcpy(d, s, n);
}
void* DD_UTIL_MemcpyProxy(void* d, const void* s, size_t n) {
    return memcpy(d, s, n);
}
void* DD_UTIL_MemsetProxy(void* d, int v, size_t n) {
    return memset(d, v, n);
}
