// Word CRC, a table step per byte.
#include "autopilot/link/u_crcst.h"

#include <array>

namespace {

constexpr std::array<U32, 256> make_table() {
    std::array<U32, 256> t{};
    for (U32 i = 0; i < 256; ++i) {
        U32 r = i << 24;
        for (int b = 0; b < 8; ++b)
            r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
        t[i] = r;
    }
    return t;
}

constexpr std::array<U32, 256> s_au32CrcTable = make_table();
static_assert(s_au32CrcTable[1] == 0x04C11DB7u);

U32 step(U32 crc, U32 byte) {
    return s_au32CrcTable[((crc >> 24) ^ byte) & 0xFF] ^ (crc << 8);
}

U32 feed_word(U32 crc, U32 w) {
    crc = step(crc, w >> 24);
    crc = step(crc, w >> 16);
    crc = step(crc, w >> 8);
    return step(crc, w);
}

} // namespace

U32 U_CRCST_u32Calc(U32 u32Crc, const U32* pu32Data, int nLen) {
    int i = 0;
    // Two words a pass: a path's points come in pairs.
    for (; i + 1 < nLen; i += 2)
        u32Crc = feed_word(feed_word(u32Crc, pu32Data[i]), pu32Data[i + 1]);
    if (i < nLen) u32Crc = feed_word(u32Crc, pu32Data[i]);
    return u32Crc;
}
