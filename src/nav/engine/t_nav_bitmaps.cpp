// The raster line pattern and the small bitmaps the navigation overlays draw
// through the raster library: the short dashes of tracks, route cursor lines
// and recorded paths, and the breadcrumb dots of the current and saved tracks.
#include "nav/engine/t_nav.h"

#include "graphics/raster/gp_gl.h"

#include <array>

namespace {

// One byte of line pattern, read from bit 1 onwards: four pixels on, four off.
constexpr UCHAR kShortDashes[1] = {0x0F};

// A breadcrumb is a 3 x 3 square of one colour: 4-bit raster palette values,
// two pixels a byte, each row padded to 4 bytes (the raster library's bitmap
// row layout).
constexpr SINT kDotSide = 3;
constexpr SINT kDotRowBytes = 4;
constexpr SINT kDotBytes = kDotSide * kDotRowBytes;
constexpr UCHAR kCurrentDotColour = 0; // black
constexpr UCHAR kSavedDotColour = 12;  // blue

constexpr std::array<UCHAR, kDotBytes> dot(UCHAR colour) {
    std::array<UCHAR, kDotBytes> b{};
    for (SINT row = 0; row < kDotSide; ++row) {
        b[row * kDotRowBytes] = static_cast<UCHAR>(colour << 4 | colour);
        b[row * kDotRowBytes + 1] = static_cast<UCHAR>(colour << 4);
    }
    return b;
}

constexpr std::array<UCHAR, kDotBytes> kCurrentDot = dot(kCurrentDotColour);
constexpr std::array<UCHAR, kDotBytes> kSavedDot = dot(kSavedDotColour);

struct NavBitmap {
    const UCHAR* data;
    BMAPTYPE slot;
    SINT width, height, size;
};
const NavBitmap kBitmaps[] = {
    {kCurrentDot.data(), NAV_CURRENT_TRACKPOINT_BITMAP, kDotSide, kDotSide, kDotBytes},
    {kSavedDot.data(), NAV_SAVED_TRACKPOINT_BITMAP, kDotSide, kDotSide, kDotBytes},
};

} // namespace

void T_NAV_vInitOverlayBitmaps(void) {
    gr_InitPattern(kShortDashes, NAV_SHORT_DASH_PATTERN, 8, 1, sizeof kShortDashes);
    GR_CONTEXT scratch{};
    for (const NavBitmap& b : kBitmaps)
        // One that fails leaves the later ones out; the overlays go on without them.
        if (gr_InitBitmap(&scratch, b.data, b.slot, b.width, b.height, b.size) != GR_OK) return;
}
