// NMEA 0183 sentences for tests that feed a unit's serial ports.
#pragma once

#include <cstdio>
#include <string>

namespace support {

// "$" + body + "*" + the two-digit XOR checksum of the body + CR LF.
inline std::string nmea_sentence(const std::string& body) {
    unsigned sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return "$" + body + tail;
}

} // namespace support
