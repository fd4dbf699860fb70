// A bitmap over a test-owned buffer with guard zones on both sides, so a
// test can prove that drawing never leaves the bitmap.
#pragma once

#include "graphics/graphics.h"

#include <cstring>
#include <vector>

class Canvas {
  public:
    static constexpr size_t kGuardWords = 4096;
    static constexpr U32 kGuard = 0xDEADBEEF;

    Canvas(U32 w, U32 h, COLOR fill = 0) {
        const size_t words = (((w + 1) & ~1u) * ((h + 1) & ~1u)) / 2;
        mem_.assign(words + 2 * kGuardWords, kGuard);
        G_BUFFERS_pCreateBitmap(w, h, &bm_, mem_.data() + kGuardWords);
        G_BMP_vSet(&bm_, fill);
    }
    BITMAP* bm() { return &bm_; }
    // Logical pixel.
    COLOR at(S32 x, S32 y) const {
        return reinterpret_cast<const COLOR*>(
            bm_.pBuffer)[(bm_.pixels_high_full_screen - 1 - y) * bm_.__u32PixelWidthOfBuffer + x];
    }
    void set(S32 x, S32 y, COLOR c) {
        reinterpret_cast<COLOR*>(
            bm_.pBuffer)[(bm_.pixels_high_full_screen - 1 - y) * bm_.__u32PixelWidthOfBuffer + x] =
            c;
    }
    bool guards_intact() const {
        for (size_t i = 0; i < kGuardWords; ++i)
            if (mem_[i] != kGuard || mem_[mem_.size() - 1 - i] != kGuard) return false;
        return true;
    }
    // Number of logical pixels of colour c inside the bitmap.
    int count(COLOR c) const {
        int n = 0;
        for (S32 y = 0; y < bm_.pixels_high; ++y)
            for (S32 x = 0; x < bm_.pixels_wide; ++x)
                n += at(x, y) == c;
        return n;
    }
    const COLOR* raw() const { return reinterpret_cast<const COLOR*>(bm_.pBuffer); }

  private:
    std::vector<U32> mem_;
    BITMAP bm_{};
};

// Reference blends written out from their definitions.
inline COLOR ref_blend_alpha(COLOR c, COLOR d, int a) {
    auto ch = [&](int shift, int mask) {
        const int cc = (c >> shift) & mask, dd = (d >> shift) & mask;
        return ((cc * (256 - a) + dd * a) >> 8) << shift;
    };
    return static_cast<COLOR>(ch(11, 31) | ch(5, 63) | ch(0, 31));
}
