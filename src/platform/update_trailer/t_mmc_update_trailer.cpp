// The trailer of an update file from a card: "key=value" strings, each
// ended by a NUL, in its last 512 bytes. Read alone, with no card task
// behind it, so it is tested and fuzzed on its own.
#include "platform/update_trailer/t_mmc_update_trailer.h"

#include <cstdio>
#include <cstring>

BOOLEAN bGetUpdateString(const U8* trailer, const char* key, char* out) {
    if (!trailer || !key || !out) return FALSE;
    char pattern[80];
    snprintf(pattern, sizeof pattern, "%s=%%63s", key);
    size_t at = 0;
    while (at < UPDATE_TRAILER_BYTES && trailer[at] != 0) {
        // Each string must end inside the trailer.
        const void* nul = memchr(trailer + at, 0, UPDATE_TRAILER_BYTES - at);
        if (!nul) return FALSE;
        const char* s = reinterpret_cast<const char*>(trailer + at);
        char value[64] = {};
        if (sscanf(s, pattern, value) == 1) {
            snprintf(out, 64, "%s", value);
            return TRUE;
        }
        at = static_cast<size_t>(static_cast<const U8*>(nul) - trailer) + 1;
    }
    return FALSE;
}
