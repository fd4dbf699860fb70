// Update files come from memory cards: the last 512 bytes of a "BIN" file
// are its trailer of "key=value" strings. The fuzzer's bytes are the file;
// the trailer is read as the update check reads it, by the trailer reader
// alone.
#include "platform/update_trailer/t_mmc_update_trailer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < UPDATE_TRAILER_BYTES) return 0;
    // A copy of exactly the trailer, so that reading past it is caught.
    U8* trailer = static_cast<U8*>(malloc(UPDATE_TRAILER_BYTES));
    memcpy(trailer, data + size - UPDATE_TRAILER_BYTES, UPDATE_TRAILER_BYTES);
    for (const char* key : {"model", "version", "", "="}) {
        char out[64];
        memset(out, 0x5A, sizeof out);
        if (bGetUpdateString(trailer, key, out)) {
            if (memchr(out, 0, sizeof out) == nullptr) __builtin_trap();
            (void)strtoul(out, nullptr, 10);
        }
    }
    free(trailer);
    return 0;
}
