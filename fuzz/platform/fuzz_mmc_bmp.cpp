// A BMP picture of a card as the review shows it when no PNG is there: the
// first two bytes give the screen's width and height (1 to 64 each; the
// top bit of the first gives a buffer a row and a column too small), the
// rest is the file, read by the card picture reader alone.
#include "platform/image_read/t_mmc_image_read.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const S32 w = 1 + data[0] % 64, h = 1 + data[1] % 64;
    const S32 less = (data[0] & 0x80) ? 1 : 0;
    const size_t n = size - 2;
    // An exact copy, so that reading past the file is caught.
    U8* file = static_cast<U8*>(malloc(n ? n : 1));
    if (n) memcpy(file, data + 2, n);
    FILE* f = n ? fmemopen(file, n, "rb") : nullptr;
    std::vector<U32> px(static_cast<size_t>(w) * h / 2 + 1);
    BITMAP bm{};
    bm.pBuffer = px.data();
    bm.pixels_wide = bm.pixels_wide_full_screen = w;
    bm.pixels_high = bm.pixels_high_full_screen = h;
    bm.__u32PixelWidthOfBuffer = static_cast<U32>(w - less);
    bm.__u32PixelHeightOfBuffer = static_cast<U32>(h - less);
    if (f) {
        mmc_read_bmp(f, static_cast<long>(n), &bm);
        fclose(f);
    }
    free(file);
    return 0;
}
