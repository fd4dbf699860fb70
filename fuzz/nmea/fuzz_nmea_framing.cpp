// Bytes of a serial port through the receive framing alone (text sentences,
// UBX and SiRF frames), with no task behind it. Every frame that comes out
// must be whole and carry the checksum its protocol computes, and the
// framing never stores more than its buffer.
#include "nmea/framing/nmea_framing.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

bool printable(char c) {
    return c >= 32 && c <= 126;
}

void check_text(const NmeaFrame& f) {
    if (f.size >= static_cast<size_t>(NMEA_RX_BUFFER) || f.data[f.size] != '\0') __builtin_trap();
    const std::string_view t(f.data, f.size);
    for (char c : t)
        if (!printable(c) || c == '$' || c == '!') __builtin_trap();
    const size_t star = t.find('*');
    if (!f.with_checksum) {
        if (star != std::string_view::npos) __builtin_trap();
        return;
    }
    if (star != t.size() - 3) __builtin_trap();
    const int given = hex_digit(t[star + 1]) * 16 + hex_digit(t[star + 2]);
    if (given != nmea_checksum(t.substr(0, star))) __builtin_trap();
}

void check_binary(const NmeaFrame& f, U8 sync1, U16 (*checksum)(const U8*, size_t)) {
    const auto* b = reinterpret_cast<const U8*>(f.data);
    if (!f.with_checksum || f.payload_size == 0 || f.size > static_cast<size_t>(NMEA_RX_BUFFER) ||
        f.size != f.payload_at + f.payload_size + 2 || b[0] != sync1)
        __builtin_trap();
    const U16 given = static_cast<U16>(b[f.size - 2] << 8 | b[f.size - 1]);
    if (given != checksum(b, f.payload_size)) __builtin_trap();
}

class Checker final : public NmeaFrameSink {
  public:
    void frame(const NmeaFrame& f) override {
        switch (f.kind) {
        case NmeaFrameKind::Text:
            return check_text(f);
        case NmeaFrameKind::Ubx:
            return check_binary(f, 0xB5, ubx_checksum);
        case NmeaFrameKind::Sirf:
            return check_binary(f, 0xA0, sirf_checksum);
        }
    }
    void dropped(const char*) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RX_PARSE_INFO rx = {};
    Checker checker;
    // The bytes as received, then once more with a receive error in place
    // of every 61st byte.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < size; ++i) {
            if (pass == 1 && i % 61 == 60)
                nmea_frame_receive_error(&rx, checker);
            else
                nmea_frame_byte(&rx, data[i], checker);
            if (rx.nCharCount > NMEA_RX_BUFFER) __builtin_trap();
        }
    }
    return 0;
}
