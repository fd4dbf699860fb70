// Pictures: pages never show decoded pictures; one placeholder stands for
// every image. The image memory is kept for pictures to come.
#include "chartinfo/html/gp3_html.h"

#include <cstring>

namespace {

constexpr U32 kImageMemory = 2097152;
UCHAR s_image_memory[kImageMemory];
U32 s_image_used = 0;

// A framed square with a cross: 0x01 ink, 0xFF none.
struct NoImage {
    UCHAR px[HTK_NOIMAGE_SIZE * HTK_NOIMAGE_SIZE];
    constexpr NoImage() : px{} {
        constexpr int n = HTK_NOIMAGE_SIZE;
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c) {
                const bool frame = r == 0 || c == 0 || r == n - 1 || c == n - 1;
                const bool cross = r == c || r + c == n - 1;
                px[r * n + c] = frame || cross ? 0x01 : 0xFF;
            }
    }
};
constexpr NoImage kNoImage;

} // namespace

void htk_loadImage(const HT_CONTEXT* c, IMAGE_ELEMENT* image) {
    if (!image) return;
    image->src = {ht_getCurrentImageSrcTxt(c), ht_getCurrentImageSrcTxtLen(c)};
    image->alt = {ht_getCurrentImageAltTxt(c), ht_getCurrentImageAltTxtLen(c)};
    image->available = FALSE;
    image->image = kNoImage.px;
    image->image_dimension = {HTK_NOIMAGE_SIZE, HTK_NOIMAGE_SIZE};
}

UCHAR* htk_getImageMemory(int width, int height) {
    if (width < 0 || height < 0) return nullptr;
    const U64 n = U64(width) * U64(height);
    if (n > kImageMemory - s_image_used) return nullptr;
    UCHAR* p = s_image_memory + s_image_used;
    s_image_used += static_cast<U32>(n);
    return p;
}

void htk_resetImageBuffer(void) {
    s_image_used = 0;
}

const UCHAR* htk_getNoImage(void) {
    return kNoImage.px;
}
