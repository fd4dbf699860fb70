// "profile.txt" comes from memory cards: the fuzzer's bytes are parsed as
// a profile, and a profile that parses is written back and parsed again.
#include "platform/profile_text/mmc_profile_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 0x10000) return 0;
    // An exact-size copy: no terminator for the parser to lean on.
    char* text = static_cast<char*>(malloc(size));
    memcpy(text, data, size);
    MMC_PROFILE_DATA p;
    const BOOLEAN ok = T_MMC_bParseProfile(text, static_cast<int>(size), &p);
    free(text);
    if (!ok) return 0;
    for (const auto& line : p.PersonalizationData)
        if (memchr(line, 0, sizeof line) == nullptr) __builtin_trap();
    char out[2048];
    const int n = T_MMC_nFormatProfile(&p, out, sizeof out);
    if (n > 0) {
        MMC_PROFILE_DATA q;
        if (!T_MMC_bParseProfile(out, n, &q)) __builtin_trap();
    }
    return 0;
}
