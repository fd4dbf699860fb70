// Nothing the library is asked to draw, however large or far outside,
// writes outside the bitmap; functions that honour the clip rectangle leave
// everything outside it alone. Run under AddressSanitizer with guard zones
// around the pixels.
#include "canvas.h"
#include "graphics/color.h"
#include "graphics/g_fontdata.h"
#include "graphics/graphics.h"
#include "graphics/icons.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

constexpr S32 kFar[] = {INT_MIN, INT_MIN / 2, -100000, -1,          0,      7,
                        39,      40,          100000,  INT_MAX / 2, INT_MAX};
constexpr U32 kSizes[] = {0,          1,          3,          41,          100000,
                          0x3FFFFFFF, 0x40000000, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu};

class Clipping : public ::testing::Test {
  protected:
    Clipping() : c_(40, 30, 0x0000) {
        BITMAP* b = c_.bm();
        b->s32ClipLeft = 5, b->s32ClipRight = 30, b->s32ClipBottom = 4, b->s32ClipTop = 20;
    }
    void expect_outside_clip_untouched() {
        ASSERT_TRUE(c_.guards_intact());
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                if (x < 5 || x > 30 || y < 4 || y > 20) {
                    ASSERT_EQ(c_.at(x, y), 0) << x << "," << y;
                }
    }
    Canvas c_;
};

TEST_F(Clipping, ShapesAtExtremeCoordinates) {
    BITMAP* b = c_.bm();
    for (S32 x : kFar)
        for (S32 y : kFar) {
            const POINT p{x, y}, q{y, x}, o{10, 10};
            G_PIXEL_vPut(b, x, y, 1);
            G_PIXEL_vPutAlpha(b, x, y, 1, 9);
            G_LINE_vDraw(b, 1, &p, &q);
            G_LINE_vDraw(b, 1, &p, &o);
            G_LINE_vDraw(b, 1, &o, &p);
            G_LINE_vDrawAlpha(b, 1, &p, &o, 50);
            const POINT h1{x, 12}, h2{y, 12}, v1{12, x}, v2{12, y};
            G_LINE_vDraw(b, 1, &h1, &h2);
            G_LINE_vDraw(b, 1, &v1, &v2);
            G_LINE_vDrawAlpha(b, 1, &h1, &h2, 60);
            G_LINE_vDrawAlpha(b, 1, &v1, &v2, 60);
        }
    for (S32 x : kFar)
        for (U32 s : kSizes) {
            if (s > 0x40000000u && x != 0 && x != 7) continue; // keep the run short
            const POINT p{x, x}, r{7, 9};
            G_BOX_vDraw(b, 1, &p, s, s);
            G_BOX_vDrawAlpha(b, 1, &r, s, 3, 80);
            G_BOX_vDrawFilled(b, 1, &p, s, s);
            G_BOX_vDrawFilledAlpha(b, 1, &r, s, s, 80);
            G_BOX_vDrawRounded(b, 1, &r, s, s, s);
            G_BOX_vDrawRounded(b, 1, &p, 20, 20, s);
            G_BOX_vDrawRoundedFilled(b, 1, &r, s, s, 4);
            G_BOX_vDrawRoundedFilled(b, 1, &p, 20, 20, s);
            G_BOX_vDrawRoundedAlpha(b, 1, &r, s, 9, 3, 70);
            G_BOX_vDrawRoundedFilledAlpha(b, 1, &r, 15, s, 2, 70);
            G_BOX_vDrawRoundedFilledAlpha(b, 1, &p, 15, 15, s, 70);
            if (s <= 100000) {
                G_CIRCLE_vDraw(b, 1, &p, s);
                G_CIRCLE_vDrawWithNoBound(b, 1, &p, s);
                G_CIRCLE_vDrawFilled(b, 1, &p, s);
                G_CIRCLE_vDrawFilled(b, 1, &r, s);
                G_ARC_vDraw(b, 1, &p, s, 10, 350);
                G_ARC_vDraw(b, 1, &r, s, 350, 10);
            }
        }
    expect_outside_clip_untouched();
}

TEST_F(Clipping, PatternedLinesKeepToTheBuffer) {
    BITMAP* b = c_.bm();
    for (S32 x : kFar)
        for (S32 y : kFar) {
            POINT p{x, 3}, q{y, 3};
            G_LINE_vDrawPatterned(b, 1, &p, &q, 0xA5A5);
            POINT u{3, x}, v{3, y};
            G_LINE_vDrawPatterned(b, 1, &u, &v, 0xFFFF);
        }
    // A full-screen clip set beyond the buffer is held inside it.
    b->s32ClipRight_full_screen = 5000, b->s32ClipTop_full_screen = 5000;
    b->s32ClipLeft_full_screen = -5000, b->s32ClipBottom_full_screen = -5000;
    POINT p{-100, 2}, q{100, 2};
    G_LINE_vDrawPatterned(b, 1, &p, &q, 0xFFFF);
    POINT u{2, -100}, v{2, 100};
    G_LINE_vDrawPatterned(b, 1, &u, &v, 0xFFFF);
    EXPECT_TRUE(c_.guards_intact());
}

TEST_F(Clipping, IconsImagesAndFontsAtExtremeAnchors) {
    BITMAP* b = c_.bm();
    G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);
    std::vector<U8> rec(30 * 30 * 4, 200);
    const IMAGE32 img32{rec.data(), nullptr, 30, 30, 0};
    std::vector<U16> run;
    for (int r = 0; r < 30; ++r)
        run.insert(run.end(), {0x0101, 0xFFFF, 40});
    const IMAGE img16{run.data(), nullptr, 30, 30, 0};
    const BYTE text[] = "Clip 123 \xBA";
    for (S32 x : kFar)
        for (S32 y : kFar) {
            const POINT p{x, y}, ctr{15, 15}, far_ctr{y, x};
            for (int rot = 0; rot < 4; ++rot)
                G_ICON_vPutRotated(b, &Zoom_in_icon, &p, static_cast<G_ICON_ROTATION>(rot));
            G_ICON_vPut(b, &boat_icon_0, &p);
            G_IMAGE_vPut(b, &img16, &p);
            G_IMAGE_PART_vPutNew(b, &img16, &p, 1.0f, 0.5f);
            G_IMAGE32_vPutOld(b, &img32, &p);
            G_IMAGE32_PART_vPut(b, &img32, &p, &ctr, 45);
            G_IMAGE32_vPutRotatedOld(b, &img32, &p, &ctr, 0.5);
            G_IMAGE32_vPutRotatedOld(b, &img32, &ctr, &far_ctr, 2.5);
            G_IMAGE32_vPutCondition(b, &img32, &p, 20, 30, 250, &ctr, -1);
            POINT s = p;
            G_STRING_vPut(b, 1, &s, &korvid_16x17_font_def, text);
            G_FONTS_vPut(b, 1, &p, &f34x62_font_def, '8');
        }
    expect_outside_clip_untouched();
}

TEST_F(Clipping, DirectWritersAndCopiesKeepToTheBuffer) {
    BITMAP* b = c_.bm();
    Canvas src(50, 35, 0x00FF);
    std::vector<U8> rec(30 * 30 * 4, 200);
    const IMAGE32 img32{rec.data(), nullptr, 30, 30, 0};
    for (S32 x : kFar)
        for (S32 y : kFar) {
            const POINT p{x, y}, ctr{15, 15}, far_ctr{y, x};
            G_PIXEL_vPutDirect(b, x, y, 1);
            (void)G_PIXEL_colorGetPhysicalPixel(b, x, y);
            G_IMAGE32_vPut(b, &img32, &p);
            G_IMAGE32_PART_vPutNew(b, &img32, &p, 1.0f, 1.0f);
            G_IMAGE32_vPutRotated(b, &img32, &p, &ctr, 0.5);
            G_IMAGE32_vPutRotated(b, &img32, &ctr, &far_ctr, 1.5);
            const POINT q{y, x};
            G_BMP_vPlaceLogicalOnLogical(b, &p, src.bm(), &q, 60, 60);
            G_BMP_vPlaceLogicalOnLogical(b, &q, src.bm(), &p, 0xFFFFFFFFu, 3);
            G_BMP_vCopyPhysicalToLogical(b, &p, src.bm(), &q, 60, 60, G_BMP_NO_TRANSPARENCY);
            G_BMP_vCopyRegion(src.bm(), b, x, y, 1000);
        }
    EXPECT_TRUE(c_.guards_intact());
    EXPECT_TRUE(src.guards_intact());
}

} // namespace
