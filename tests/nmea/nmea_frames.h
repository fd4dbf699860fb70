// Frames as a receiver sends them, built independently of the framing that
// reads them: NMEA 0183 sentences, UBX and SiRF binary frames.
#pragma once

#include "core/runtime/types.h"

#include <cstdio>
#include <string>
#include <vector>

namespace ntest {

// "$BODY*hh\r\n" with the XOR checksum of BODY.
inline std::string sentence(const std::string& body, char start = '$') {
    unsigned sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    char tail[8];
    snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return std::string(1, start) + body + tail;
}

// UBX: sync, class, id, little-endian length, payload, Fletcher checksum.
inline std::string ubx(U8 cls, U8 id, const std::vector<U8>& payload) {
    std::string f = "\xB5\x62";
    std::string body;
    body += static_cast<char>(cls);
    body += static_cast<char>(id);
    body += static_cast<char>(payload.size() & 0xFF);
    body += static_cast<char>(payload.size() >> 8);
    for (U8 b : payload)
        body += static_cast<char>(b);
    U8 a = 0, b = 0;
    for (char c : body) {
        a = static_cast<U8>(a + static_cast<U8>(c));
        b = static_cast<U8>(b + a);
    }
    return f + body + static_cast<char>(a) + static_cast<char>(b);
}

// SiRF: sync, big-endian length, payload, 15-bit sum, end bytes.
inline std::string sirf(const std::vector<U8>& payload) {
    std::string f = "\xA0\xA2";
    f += static_cast<char>(payload.size() >> 8);
    f += static_cast<char>(payload.size() & 0xFF);
    U32 sum = 0;
    for (U8 b : payload) {
        f += static_cast<char>(b);
        sum += b;
    }
    sum &= 0x7FFF;
    f += static_cast<char>(sum >> 8);
    f += static_cast<char>(sum & 0xFF);
    return f + "\xB0\xB3";
}

} // namespace ntest
