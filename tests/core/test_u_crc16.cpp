#include "core/runtime/u_crc16.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// Bit-at-a-time CRC-16/XMODEM (polynomial 0x1021, start 0, no reflection),
// the conventional form the table-driven shift-in CRC must agree with once
// two zero bytes are fed after the message.
U16 xmodem_bitwise(const std::vector<U8>& data) {
    U16 crc = 0;
    for (U8 byte : data) {
        crc ^= static_cast<U16>(byte << 8);
        for (int bit = 0; bit < 8; ++bit) {
            crc =
                (crc & 0x8000) ? static_cast<U16>((crc << 1) ^ 0x1021) : static_cast<U16>(crc << 1);
        }
    }
    return crc;
}

U16 shift_in_then_two_zeros(const std::vector<U8>& data) {
    U16 crc = 0xFFFF;
    U_CRC16_vCrc16(&crc, data.data(), static_cast<U16>(data.size()), TRUE);
    crc = U_CRC16_u16CrcByte(0, crc);
    return U_CRC16_u16CrcByte(0, crc);
}

TEST(Crc16, KnownValues) {
    struct Case {
        const char* text;
        U16 shift_in;
        U16 xmodem;
    };
    const Case cases[] = {
        {"123456789", 0xBEEF, 0x31C3},
        {"abc", 0x1EE4, 0x9DD6},
        {"A", 0x0041, 0x58E5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        U16 crc = 0x5555;
        U_CRC16_vCrc16(&crc, c.text, static_cast<U16>(std::strlen(c.text)), TRUE);
        EXPECT_EQ(crc, c.shift_in);
        crc = U_CRC16_u16CrcByte(0, crc);
        crc = U_CRC16_u16CrcByte(0, crc);
        EXPECT_EQ(crc, c.xmodem);
    }
}

TEST(Crc16, TwoZeroBytesGiveXmodemOnRandomData) {
    std::mt19937 rng(7);
    // Lengths around the unrolled loop's step of four.
    for (size_t length : {0u, 1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 255u, 1024u, 1029u}) {
        std::vector<U8> data(length);
        for (U8& b : data) {
            b = static_cast<U8>(rng());
        }
        SCOPED_TRACE(length);
        EXPECT_EQ(shift_in_then_two_zeros(data), xmodem_bitwise(data));
    }
}

TEST(Crc16, StartFlagAndContinuation) {
    const char* text = "123456789";
    // Without the start flag the CRC continues from the value held.
    U16 crc = 0;
    U_CRC16_vCrc16(&crc, text, 4, TRUE);
    U_CRC16_vCrc16(&crc, text + 4, 5, FALSE);
    EXPECT_EQ(crc, 0xBEEF);

    // A count of 0 only applies the start flag.
    crc = 0x1234;
    U_CRC16_vCrc16(&crc, nullptr, 0, FALSE);
    EXPECT_EQ(crc, 0x1234);
    U_CRC16_vCrc16(&crc, nullptr, 0, TRUE);
    EXPECT_EQ(crc, 0);
}

TEST(Crc16, HighLowFeedsHighByteFirst) {
    U16 crc = 0xFFFF;
    const U16 value = 0x1234;
    U_CRC16_vCrcU16HighLow(&crc, &value, TRUE);
    EXPECT_EQ(crc, 0x1234);

    // Same as feeding the two bytes in big-endian order.
    const U16 values[] = {0xBEEF, 0x0001, 0xFF00};
    U16 by_words = 0;
    U16 by_bytes = 0;
    U_CRC16_vCrc16(&by_words, nullptr, 0, TRUE);
    for (U16 v : values) {
        U_CRC16_vCrcU16HighLow(&by_words, &v, FALSE);
        const U8 bytes[2] = {static_cast<U8>(v >> 8), static_cast<U8>(v)};
        U_CRC16_vCrc16(&by_bytes, bytes, 2, FALSE);
    }
    EXPECT_EQ(by_words, by_bytes);
}

} // namespace
