#include "core/runtime/u_crc16.h"

#include <array>

namespace {

constexpr U16 CRC16_POLYNOMIAL = 0x1021;

// Entry i: the byte i placed in the high byte and reduced bit by bit, most
// significant bit first.
constexpr std::array<U16, 256> make_crc_table() {
    std::array<U16, 256> table{};
    for (U32 i = 0; i < 256; ++i) {
        U32 crc = i << 8;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000u) ? (crc << 1) ^ CRC16_POLYNOMIAL : crc << 1;
        }
        table[i] = static_cast<U16>(crc);
    }
    return table;
}

constexpr std::array<U16, 256> s_CRCTab = make_crc_table();
static_assert(s_CRCTab[1] == 0x1021 && s_CRCTab[2] == 0x2042 && s_CRCTab[255] == 0x1EF0);

inline U16 crc_step(U16 u16Crc, U8 u8Data) {
    return static_cast<U16>(((u16Crc << 8) | u8Data) ^ s_CRCTab[u16Crc >> 8]);
}

} // namespace

U16 U_CRC16_u16CrcByte(U8 u8Data, U16 u16Crc) {
    return crc_step(u16Crc, u8Data);
}

void U_CRC16_vCrc16(U16* pu16Crc, const void* pvData, U16 u16Count, BOOLEAN bStart) {
    if (bStart) {
        *pu16Crc = 0;
    }
    const U8* p = static_cast<const U8*>(pvData);
    U16 crc = *pu16Crc;
    U32 n = u16Count;
    // Unrolled by four: the CRC runs over whole navigation records.
    for (; n >= 4; n -= 4, p += 4) {
        crc = crc_step(crc, p[0]);
        crc = crc_step(crc, p[1]);
        crc = crc_step(crc, p[2]);
        crc = crc_step(crc, p[3]);
    }
    for (; n > 0; --n) {
        crc = crc_step(crc, *p++);
    }
    *pu16Crc = crc;
}

void U_CRC16_vCrcU16HighLow(U16* pu16Crc, const U16* pu16Value, BOOLEAN bStart) {
    if (bStart) {
        *pu16Crc = 0;
    }
    const U16 value = *pu16Value;
    U16 crc = crc_step(*pu16Crc, static_cast<U8>(value >> 8));
    *pu16Crc = crc_step(crc, static_cast<U8>(value & 0xFF));
}
