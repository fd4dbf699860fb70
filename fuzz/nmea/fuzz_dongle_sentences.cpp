// One sentence of the wireless remote's dongle, as the framing hands it on
// (without the '$', NUL-ended), through the reader alone. A record read
// keeps to its kind: only a status and a hello are acknowledged, and the
// acknowledgement carries characters of the sentence or '0'.
#include "nmea/framing/nmea_dongle.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The framing's buffer ends every sentence with a NUL.
    std::unique_ptr<char[]> text(new char[size + 1]);
    std::memcpy(text.get(), data, size);
    text[size] = 0;
    DongleSentence d;
    const BOOLEAN ok = nmea_dongle_parse(text.get(), &d);
    if (!ok && (d.kind != DongleKind::None || d.bAcknowledge)) __builtin_trap();
    if (ok && d.kind == DongleKind::None) __builtin_trap();
    const bool acknowledged = d.kind == DongleKind::Status || d.kind == DongleKind::Hello;
    if (d.bAcknowledge != acknowledged) __builtin_trap();
    // The checksum characters follow the first '*' of the fields.
    const char* comma = std::strchr(text.get(), ',');
    const char* star = comma ? std::strchr(comma, '*') : nullptr;
    for (char c : d.acAck)
        if (c != '0' && (star == nullptr || std::memchr(star, c, 3) == nullptr)) __builtin_trap();
    return 0;
}
