// Position texts typed into the waypoint dialogs and read back from files:
// the fuzzer's bytes (NUL-terminated) are parsed as a latitude and as a
// longitude, and every value read is formatted again in each format.
#include "nav/maths/u_nav_position.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the language; the rest is the text.
    const U32 lang = data[0] % 24;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    for (U32 type : {19u, 20u}) {
        double value = 0.0;
        (void)U_NAV_bParsePosition(type, text.c_str(), &value, F_DD_MM_MMM, lang);
        for (NAV_FORMAT_ENUM f : {F_DD_DDDDD, F_DD_MM_MMM, F_DD_MM_SS}) {
            // Room for the text plus a guard the formatter must not touch.
            char out[NAV_POSITION_TEXT_SIZE + 8];
            std::memset(out, 0x5A, sizeof out);
            U_NAV_vFormatPosition(type, value, out, f, lang, IPS_SPACE);
            if (std::memchr(out, 0, NAV_POSITION_TEXT_SIZE) == nullptr) __builtin_trap();
            for (size_t i = NAV_POSITION_TEXT_SIZE; i < sizeof out; ++i)
                if (out[i] != 0x5A) __builtin_trap();
        }
    }
    return 0;
}
