// libFuzzer target: datagrams of another unit's ping stream as the network
// sonar client reads them, through the ping image's reader alone
// (korvid_sonar_wire). The first byte is the stream's group, which the
// client's task maps to a source and which the reader never sees; the rest
// is the body. A refused body leaves the descriptor untouched; a read one
// names samples that lie inside the body and, once the client's refusal
// lets it pass, fit the descriptor's buffer, into which they are copied as
// the client copies them.
#include "platform/record_parse/ping_descriptor.h"
#include "sonar/wire/u_ping_image.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const U8* body = data + 1;
    const size_t length = size - 1;
    static std::vector<U8> buffer(PING_MAX_SAMPLES);
    PING_DESCRIPTOR d;
    std::memset(&d, 0xA5, sizeof d);
    PING_DESCRIPTOR before;
    std::memcpy(&before, &d, sizeof d);
    const U8* samples = nullptr;
    if (!U_PING_bDecodeImage(body, length, &d, &samples)) {
        if (std::memcmp(&before, &d, sizeof d) != 0) __builtin_trap();
        return 0;
    }
    if (d.u32NumberOfSamples > 0) {
        if (samples < body || samples + d.u32NumberOfSamples > body + length) __builtin_trap();
    }
    if (ping_refusal(&d, true) != nullptr) return 0;
    if (d.u32NumberOfSamples > buffer.size()) __builtin_trap();
    if (d.u32NumberOfSamples > 0) std::memcpy(buffer.data(), samples, d.u32NumberOfSamples);
    return 0;
}
