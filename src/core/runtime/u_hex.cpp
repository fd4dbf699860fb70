#include "core/runtime/u_hex.h"

namespace {

constexpr char s_cHexDigits[] = "0123456789ABCDEF";

// A character above '9' counts as its upper-case form minus 55 ('A' is 10),
// any other as itself minus 48. The sum is kept to 8 bits by the caller.
inline U32 nibble_of(char c) {
    U32 u = static_cast<U8>(c);
    if (u > '9') {
        if (u >= 'a' && u <= 'z') {
            u -= 'a' - 'A';
        }
        return u - 55;
    }
    return u - 48;
}

} // namespace

void U_HEX_v2ASCII(const U8* pu8In, char* pcOut, U32 u32Count) {
    for (U32 i = 0; i < u32Count; ++i) {
        pcOut[2 * static_cast<size_t>(i)] = s_cHexDigits[pu8In[i] >> 4];
        pcOut[2 * static_cast<size_t>(i) + 1] = s_cHexDigits[pu8In[i] & 0x0F];
    }
}

void U_HEX_v2Hex(const char* pcIn, U8* pu8Out, U32 u32Count) {
    for (U32 i = 0; i < u32Count; ++i) {
        const U32 high = nibble_of(pcIn[2 * static_cast<size_t>(i)]);
        const U32 low = nibble_of(pcIn[2 * static_cast<size_t>(i) + 1]);
        pu8Out[i] = static_cast<U8>((high << 4) + low);
    }
}
