// Bitmaps, pixels, the colour table and the shape primitives.
#include "canvas.h"
#include "graphics/color.h"
#include "graphics/graphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

namespace {

using Pixels = std::set<std::pair<int, int>>;

Pixels pixels_of(const Canvas& c, COLOR colour, int w, int h) {
    Pixels p;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (c.at(x, y) == colour) p.insert({x, y});
    return p;
}

TEST(Bitmap, HeaderStrideAndRowFlip) {
    alignas(4) COLOR buf[64] = {};
    BITMAP b;
    G_BUFFERS_pCreateBitmap(5, 3, &b, reinterpret_cast<U32*>(buf));
    EXPECT_EQ(b.__u32PixelWidthOfBuffer, 6u);
    EXPECT_EQ(b.__u32PixelHeightOfBuffer, 4u);
    EXPECT_EQ(b.s32ClipLeft, 0);
    EXPECT_EQ(b.s32ClipBottom, 0);
    EXPECT_EQ(b.s32ClipRight, 4);
    EXPECT_EQ(b.s32ClipTop, 2);
    EXPECT_EQ(b.s32ClipRight_full_screen, 4);
    EXPECT_EQ(b.pBuffer, reinterpret_cast<U32*>(buf));
    G_PIXEL_vPut(&b, 4, 0, 0x1234);
    EXPECT_EQ(buf[16], 0x1234);
    // Direct put (0, 0) is the first pixel of the buffer: logical top row.
    G_PIXEL_vPutDirect(&b, 0, 0, 0x4321);
    EXPECT_EQ(buf[0], 0x4321);
    EXPECT_EQ(G_PIXEL_colorGetPhysicalPixel(&b, 4, 2), 0x1234);
}

TEST(Bitmap, AllocatedBuffersAreFreedByTheReleaseFunctions) {
    BITMAP* b = G_BUFFERS_pCreateFullScreenBitmap();
    ASSERT_NE(b->pBuffer, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b->pBuffer) % 4, 0u);
    EXPECT_EQ(b->pixels_wide, 800);
    EXPECT_EQ(b->s32ClipTop, 479);
    G_BMP_vSet(b, 0xFFFF);
    G_BUFFERS_vFreeFullScreenBitmap(b);
    BITMAP* h = G_BUFFERS_pCreateFullScreenBitmapHeader();
    EXPECT_EQ(h->__u32PixelWidthOfBuffer, 800u);
    G_BUFFERS_vFreeFullScreenBitmapHeader(h);
    BITMAP* odd = G_BUFFERS_pCreateBitmap(7, 5, nullptr, nullptr);
    G_BMP_vSet(odd, 1);
    G_BUFFERS_vFreeBitmap(odd); // ASan reports a bad free or a leak
}

TEST(Pixel, ClipEdgesAreInclusive) {
    Canvas c(20, 10);
    BITMAP* b = c.bm();
    b->s32ClipLeft = 2, b->s32ClipRight = 15, b->s32ClipBottom = 3, b->s32ClipTop = 7;
    const struct {
        int x, y;
        bool drawn;
    } cases[] = {{2, 3, true},  {15, 7, true}, {1, 5, false}, {16, 5, false},
                 {5, 2, false}, {5, 8, false}, {15, 3, true}, {2, 7, true}};
    for (const auto& k : cases) {
        G_PIXEL_vPut(b, k.x, k.y, 0xFFFF);
        EXPECT_EQ(c.at(k.x, k.y) == 0xFFFF, k.drawn) << k.x << "," << k.y;
    }
}

TEST(Pixel, AlphaBlendWeightsTheExistingPixel) {
    Canvas c(4, 4);
    G_PIXEL_vPutAlpha(c.bm(), 0, 0, 0xF800, 0);
    EXPECT_EQ(c.at(0, 0), 0xF800);
    G_PIXEL_vPutAlpha(c.bm(), 1, 0, 0xF800, 128);
    EXPECT_EQ(c.at(1, 0) >> 11, 15); // (31 * 128) >> 8
    // Random pairs against the reference formula.
    U32 seed = 12345;
    for (int i = 0; i < 2000; ++i) {
        seed = seed * 1103515245 + 12345;
        const COLOR fg = static_cast<COLOR>(seed >> 8), bg = static_cast<COLOR>(seed >> 3);
        const U8 a = static_cast<U8>(seed >> 24);
        c.set(2, 2, bg);
        G_PIXEL_vPutAlpha(c.bm(), 2, 2, fg, a);
        ASSERT_EQ(c.at(2, 2), a == 0 ? fg : ref_blend_alpha(fg, bg, a));
    }
}

TEST(ColourTable, InitialContentsAndSections) {
    EXPECT_EQ(gCOLOR_pcolColorTable[0], 0xFFFF);
    EXPECT_EQ(gCOLOR_pcolColorTable[80], 0x0000);
    EXPECT_EQ(gCOLOR_pcolColorTable[95], 0x8EDF);
    EXPECT_EQ(gCOLOR_pcolColorTable[131], 0x0000);
    EXPECT_EQ(gCOLOR_pcolColorTable[166], 0x236A);
    EXPECT_EQ(gCOLOR_pcolColorTable[255], 0xFFFF);
    EXPECT_EQ(gCOLOR_pcolColorTable[208], 0xD000);
    COLOR saved[256];
    COLOR_vFetchColorTableSection(0, 256, saved);
    const COLOR src[3] = {1, 2, 3};
    COLOR_vSetColorTableSection(100, 3, src);
    EXPECT_EQ(gCOLOR_pcolColorTable[102], 3);
    // Overlapping copy upwards repeats the first entries.
    COLOR_vCopyColorTableSection(100, 101, 3);
    EXPECT_EQ(gCOLOR_pcolColorTable[101], 1);
    EXPECT_EQ(gCOLOR_pcolColorTable[102], 1);
    EXPECT_EQ(gCOLOR_pcolColorTable[103], 1);
    COLOR_vSetPOSPalette();
    EXPECT_EQ(gCOLOR_pcolColorTable[166], 0x236A);
    COLOR_vSetStandardPalette();
    EXPECT_EQ(gCOLOR_pcolColorTable[166], 0x236A);
    COLOR_vSetColorTableSection(0, 256, saved);
    EXPECT_EQ(COLOR_vGetQuillonColorDef(22), 0x07FF);
    EXPECT_EQ(COLOR_vGetQuillonColorDef(23), 0x0000);
    EXPECT_EQ(COLOR_vGetQuillonColorDef(9), 0xF800);
}

TEST(Line, HorizontalAndVerticalClipping) {
    Canvas c(20, 20);
    POINT a{-3, 5}, e{2, 5};
    G_LINE_vDraw(c.bm(), 7, &a, &e);
    EXPECT_EQ(pixels_of(c, 7, 20, 20), (Pixels{{0, 5}, {1, 5}, {2, 5}}));
    a = {-10, 6}, e = {-3, 6};
    G_LINE_vDraw(c.bm(), 8, &a, &e);
    a = {4, 25}, e = {4, 30};
    G_LINE_vDraw(c.bm(), 8, &a, &e);
    EXPECT_EQ(c.count(8), 0);
    a = {4, 30}, e = {4, 17};
    G_LINE_vDraw(c.bm(), 9, &a, &e);
    EXPECT_EQ(pixels_of(c, 9, 20, 20), (Pixels{{4, 17}, {4, 18}, {4, 19}}));
}

TEST(Line, DoubleStepPixels) {
    const struct {
        POINT a, e;
        Pixels expected;
    } cases[] = {
        {{0, 0}, {5, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
        {{5, 2}, {0, 0}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
        {{1, 1}, {4, 4}, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        {{0, 6}, {2, 0}, {{0, 6}, {0, 5}, {1, 4}, {1, 3}, {1, 2}, {2, 1}, {2, 0}}},
    };
    for (const auto& k : cases) {
        Canvas c(10, 10);
        G_LINE_vDraw(c.bm(), 1, &k.a, &k.e);
        EXPECT_EQ(pixels_of(c, 1, 10, 10), k.expected) << k.a.x << "," << k.a.y;
    }
}

TEST(Line, EveryGeneralLineIsConnectedAndHitsBothEnds) {
    U32 seed = 99;
    for (int i = 0; i < 500; ++i) {
        seed = seed * 1664525 + 1013904223;
        const POINT a{static_cast<S32>(seed % 40), static_cast<S32>((seed >> 8) % 40)};
        const POINT e{static_cast<S32>((seed >> 16) % 40), static_cast<S32>((seed >> 24) % 40)};
        Canvas c(40, 40);
        G_LINE_vDraw(c.bm(), 1, &a, &e);
        const int steps = std::max(std::abs(a.x - e.x), std::abs(a.y - e.y));
        ASSERT_EQ(c.count(1), steps + 1) << a.x << "," << a.y << " " << e.x << "," << e.y;
        ASSERT_EQ(c.at(a.x, a.y), 1);
        ASSERT_EQ(c.at(e.x, e.y), 1);
    }
}

TEST(Line, PatternedAndAlphaRules) {
    Canvas c(64, 8);
    POINT a{2, 3}, e{40, 3};
    G_LINE_vDrawPatterned(c.bm(), 5, &a, &e, 0xF0F0);
    Pixels want;
    for (int s : {2, 10, 18, 26, 34})
        for (int k = 0; k < 4; ++k)
            want.insert({s + k, 3});
    EXPECT_EQ(pixels_of(c, 5, 64, 8), want);

    a = {40, 5}, e = {-20, 5};
    G_LINE_vDrawPatterned(c.bm(), 6, &a, &e, 0x8001);
    EXPECT_EQ(pixels_of(c, 6, 64, 8), (Pixels{{40, 5}, {25, 5}, {24, 5}, {9, 5}, {8, 5}}));
    EXPECT_EQ(e.x, 0);

    a = {1, 1}, e = {5, 4};
    G_LINE_vDrawPatterned(c.bm(), 7, &a, &e, 0xFFFF);
    EXPECT_EQ(c.count(7), 0);

    // Both ends beyond the same edge: nothing; equal ends: one pixel.
    a = {70, 1}, e = {90, 1};
    G_LINE_vDrawPatterned(c.bm(), 7, &a, &e, 0xFFFF);
    EXPECT_EQ(c.count(7), 0);
    a = {3, 0}, e = {3, 0};
    G_LINE_vDrawPatterned(c.bm(), 7, &a, &e, 0x0000);
    EXPECT_EQ(c.count(7), 1);

    Canvas d(10, 10, 0x0000);
    a = {1, 1}, e = {6, 4};
    G_LINE_vDrawAlpha(d.bm(), 0xFFFF, &a, &e, 128);
    EXPECT_EQ(d.count(0xFFFF), 6); // slanted alpha lines are opaque
    a = {0, 8}, e = {9, 8};
    G_LINE_vDrawAlpha(d.bm(), 0xFFFF, &a, &e, 128);
    EXPECT_EQ(d.at(4, 8), ref_blend_alpha(0xFFFF, 0, 128));
}

TEST(Box, OutlinesAndFills) {
    Canvas c(30, 30);
    const POINT a{2, 3};
    G_BOX_vDraw(c.bm(), 1, &a, 5, 4);
    EXPECT_EQ(c.count(1), 14);
    EXPECT_EQ(c.at(2, 3), 1);
    EXPECT_EQ(c.at(6, 6), 1);
    EXPECT_EQ(c.at(3, 4), 0);
    const POINT f{10, 10};
    G_BOX_vDrawFilled(c.bm(), 2, &f, 6, 3);
    EXPECT_EQ(c.count(2), 18);
    G_BOX_vDrawFilled(c.bm(), 3, &f, 6, 0);
    G_BOX_vDrawFilled(c.bm(), 3, &f, 0, 6);
    EXPECT_EQ(c.count(3), 0);
}

TEST(Box, RoundedCornersFirstStep) {
    // Only radius-wide corner points: radius 2 at (10, 20), 10 x 8. The first
    // step plots the eight points at the ends of the straight edges.
    Canvas c(40, 40);
    const POINT a{10, 20};
    G_BOX_vDrawRounded(c.bm(), 1, &a, 10, 8, 2);
    for (auto p : std::vector<std::pair<int, int>>{
             {10, 25}, {10, 22}, {12, 27}, {12, 20}, {19, 25}, {19, 22}, {17, 27}, {17, 20}})
        EXPECT_EQ(c.at(p.first, p.second), 1) << p.first << "," << p.second;
    EXPECT_EQ(c.at(10, 27), 0); // the corner itself is cut
}

TEST(Box, RoundedFilledRows) {
    Canvas c(40, 40);
    const POINT a{10, 20};
    G_BOX_vDrawRoundedFilled(c.bm(), 1, &a, 10, 9, 3);
    auto span = [&](int y) {
        int lo = 99, hi = -1;
        for (int x = 0; x < 40; ++x)
            if (c.at(x, y) == 1) lo = std::min(lo, x), hi = std::max(hi, x);
        return std::make_pair(lo, hi);
    };
    EXPECT_EQ(span(28), std::make_pair(12, 17));
    EXPECT_EQ(span(27), std::make_pair(11, 18));
    EXPECT_EQ(span(24), std::make_pair(10, 19));
    EXPECT_EQ(span(20), std::make_pair(12, 17));
    EXPECT_EQ(span(29), std::make_pair(99, -1));

    Canvas d(40, 40);
    G_BOX_vDrawRoundedFilled(d.bm(), 1, &a, 10, 9, 1);
    EXPECT_EQ(d.count(1), 90); // radius 1: no visible rounding
}

TEST(Box, RoundedFilledAlphaBlendsEachPixelOnce) {
    for (U32 r = 0; r <= 9; ++r) {
        for (U32 h = 2 * r + 2; h <= 2 * r + 6; ++h) {
            Canvas blended(60, 60, 0x0000), solid(60, 60, 0x0000);
            const POINT a{5, 5};
            G_BOX_vDrawRoundedFilledAlpha(blended.bm(), 0xFFFF, &a, 30, h, r, 128);
            G_BOX_vDrawRoundedFilled(solid.bm(), 0xFFFF, &a, 30, h, r);
            const COLOR once = ref_blend_alpha(0xFFFF, 0x0000, 128);
            for (int y = 0; y < 60; ++y)
                for (int x = 0; x < 60; ++x)
                    ASSERT_EQ(blended.at(x, y), solid.at(x, y) == 0xFFFF ? once : 0)
                        << "r " << r << " h " << h << " at " << x << "," << y;
        }
    }
}

TEST(Circle, FilledDiameterSeven) {
    Canvas c(20, 20);
    const POINT ctr{10, 10};
    G_CIRCLE_vDrawFilled(c.bm(), 1, &ctr, 7);
    for (int y = 0; y < 20; ++y) {
        int lo = 99, hi = -1;
        for (int x = 0; x < 20; ++x)
            if (c.at(x, y) == 1) lo = std::min(lo, x), hi = std::max(hi, x);
        if (y == 7 || y == 13) {
            EXPECT_EQ(lo, 8);
            EXPECT_EQ(hi, 12);
        } else if (y > 7 && y < 13) {
            EXPECT_EQ(lo, 7);
            EXPECT_EQ(hi, 13);
        } else {
            EXPECT_EQ(hi, -1) << y;
        }
    }
}

TEST(Circle, ZeroSizesDrawOnePixelAndBoundPressesOntoBorder) {
    Canvas c(20, 20);
    const POINT ctr{5, 5};
    G_CIRCLE_vDraw(c.bm(), 1, &ctr, 0);
    const POINT p8{8, 8}, p12{12, 12};
    G_CIRCLE_vDrawWithNoBound(c.bm(), 2, &p8, 0);
    G_CIRCLE_vDrawFilled(c.bm(), 3, &p12, 0);
    G_CIRCLE_vDrawFilled(c.bm(), 3, &p12, 0x80000000u);
    const POINT a{15, 15};
    G_BOX_vDrawRounded(c.bm(), 4, &a, 3, 3, 0);
    G_BOX_vDrawRoundedFilled(c.bm(), 5, &a, 3, 3, 0);
    EXPECT_EQ(c.count(1), 1);
    EXPECT_EQ(c.count(2), 1);
    EXPECT_EQ(c.count(3), 1);
    EXPECT_EQ(c.count(5), 9);

    Canvas d(20, 20), e(20, 20);
    const POINT edge{0, 10};
    G_CIRCLE_vDraw(d.bm(), 1, &edge, 10);
    G_CIRCLE_vDrawWithNoBound(e.bm(), 2, &edge, 10);
    EXPECT_EQ(d.at(0, 5), 1); // the left half is pressed onto column 0
    EXPECT_EQ(e.at(0, 5), 2);
    EXPECT_EQ(e.at(0, 10), 0);
    EXPECT_EQ(d.at(0, 10), 1);
    EXPECT_GT(d.count(1), e.count(2) - 1);
}

TEST(Arc, QuadrantsAndWrap) {
    Canvas c(60, 60);
    const POINT ctr{30, 30};
    G_ARC_vDraw(c.bm(), 1, &ctr, 10, 0, 90);
    EXPECT_EQ(c.at(30, 40), 1);
    EXPECT_EQ(c.at(40, 30), 1);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            if (c.at(x, y) == 1) {
                EXPECT_GE(x, 30);
                EXPECT_GE(y, 30);
            }

    Canvas w(60, 60);
    G_ARC_vDraw(w.bm(), 1, &ctr, 10, 300, 30);
    int right = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            if (w.at(x, y) == 1) {
                EXPECT_GT(x, 30) << x << "," << y; // octants 6, 7, 0 only
                const double ang = std::atan2(y - 30, x - 30) * 57.29578;
                // The end tests truncate, so the arc may reach a pixel past 300.
                EXPECT_TRUE(ang >= -67 && ang <= 31) << ang;
                ++right;
            }
    EXPECT_GT(right, 5);

    Canvas n(60, 60);
    G_ARC_vDraw(n.bm(), 1, &ctr, 10, -5, 90);
    G_ARC_vDraw(n.bm(), 1, &ctr, 0, 0, 90);
    EXPECT_EQ(n.count(1), 0);
    G_ARC_vDraw(n.bm(), 1, &ctr, 10, 360 + 0, 450);
    EXPECT_EQ(n.at(40, 30), 1); // angles reduced below 360
}

} // namespace
