// A picture file of a card as the review shows it: the fuzzer's bytes are
// the PNG, read by the card picture reader alone into a bitmap of the
// screen's size (and, for a file of odd length, a smaller one, so that the
// clip is exercised), undoing the rows' filters as the card path does.
#include "platform/image_read/t_mmc_image_read.h"

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

struct Bytes : MmcImageSource {
    const uint8_t* data;
    size_t size, pos = 0;
    Bytes(const uint8_t* d, size_t n) : data(d), size(n) {}
    int read(void* p, int n) override {
        const size_t k = std::min(static_cast<size_t>(n < 0 ? 0 : n), size - pos);
        // The empty input has no bytes at all (a null pointer): nothing to copy.
        if (k > 0) memcpy(p, data + pos, k);
        pos += k;
        return static_cast<int>(k);
    }
    bool skip(int n) override {
        if (n < 0 || static_cast<size_t>(n) > size - pos) return false;
        pos += static_cast<size_t>(n);
        return true;
    }
};

BITMAP bitmap(std::vector<U16>& px, S32 w, S32 h) {
    px.assign(static_cast<size_t>(w) * h, 0);
    BITMAP bm{};
    bm.pBuffer = reinterpret_cast<U32*>(px.data());
    bm.pixels_wide = bm.pixels_wide_full_screen = w;
    bm.pixels_high = bm.pixels_high_full_screen = h;
    bm.__u32PixelWidthOfBuffer = static_cast<U32>(w);
    bm.__u32PixelHeightOfBuffer = static_cast<U32>(h);
    bm.s32ClipLeft = bm.s32ClipBottom = 0;
    bm.s32ClipRight = w - 1;
    bm.s32ClipTop = h - 1;
    return bm;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<U16> px;
    BITMAP bm = (size & 1) ? bitmap(px, 320, 240) : bitmap(px, 800, 480);
    // An exact copy, so that reading past the file is caught.
    std::vector<uint8_t> file(data, data + size);
    Bytes src(file.data(), file.size());
    mmc_read_png(src, &bm, 0, 0, true);
    return 0;
}
