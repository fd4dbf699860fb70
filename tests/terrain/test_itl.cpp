// The image transform library: weights, clipping, the copy kernels'
// arithmetic, rotation and the transform's sampling limits.
#include "iit_test_support.h"

#include "terrain/iit/itl.h"

#include <gtest/gtest.h>

#include <cstring>

using iittest::Image;

namespace {

U16 px16(const Image& im, int x, int y) {
    U16 v;
    std::memcpy(&v, im.im.data + (y * im.im.width + x) * 2, 2);
    return v;
}

void set16(Image& im, int x, int y, U16 v) {
    std::memcpy(im.im.data + (y * im.im.width + x) * 2, &v, 2);
}

const unsigned char* px24(const Image& im, int x, int y) {
    return im.im.data + (y * im.im.width + x) * 3;
}

} // namespace

TEST(ItlWeights, RowsOfTheTableMatchTheirFormulaAndSumTo32) {
    itlInit();
    struct Case {
        int fy, fx;
        U32 lt, rt, lb, rb;
    };
    const Case cases[] = {
        {0, 0, 32, 0, 0, 0}, {1, 1, 25, 3, 3, 1}, {1, 3, 18, 10, 2, 2},
        {4, 4, 8, 8, 8, 8},  {7, 7, 1, 3, 3, 25}, {0, 4, 16, 16, 0, 0},
    };
    for (const Case& c : cases) {
        const U32 w = gBiLin[c.fy][c.fx];
        EXPECT_EQ(w & 0xFF, c.lt) << c.fy << "," << c.fx;
        EXPECT_EQ((w >> 8) & 0xFF, c.rt) << c.fy << "," << c.fx;
        EXPECT_EQ((w >> 16) & 0xFF, c.lb) << c.fy << "," << c.fx;
        EXPECT_EQ(w >> 24, c.rb) << c.fy << "," << c.fx;
    }
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) {
            const U32 w = gBiLin[i][j];
            EXPECT_EQ((w & 0xFF) + ((w >> 8) & 0xFF) + ((w >> 16) & 0xFF) + (w >> 24), 32u);
        }
}

TEST(ItlClip, RectanglesAreClippedAtTheScaleBetweenThem) {
    struct Case {
        const char* name;
        ItlRect src, dst;
        int ok;
        ItlRect wantSrc, wantDst;
    };
    // Source image 100 x 50, destination image 200 x 100.
    const Case cases[] = {
        {"left of the source, 1:1",
         {-10, 0, 30, 10},
         {0, 0, 30, 10},
         1,
         {0, 0, 20, 10},
         {10, 0, 20, 10}},
        {"left of the source, 1:2",
         {-10, 0, 30, 10},
         {0, 0, 60, 20},
         1,
         {0, 0, 20, 10},
         {20, 0, 40, 20}},
        {"past the source's right edge, 1:2",
         {90, 0, 20, 10},
         {0, 0, 40, 20},
         1,
         {90, 0, 10, 10},
         {0, 0, 20, 20}},
        {"past the destination's bottom",
         {0, 0, 10, 10},
         {0, 95, 10, 10},
         1,
         {0, 0, 10, 5},
         {0, 95, 10, 5}},
        {"above the destination, 2:1",
         {0, 0, 20, 20},
         {0, -5, 10, 10},
         1,
         {0, 10, 20, 10},
         {0, 0, 10, 5}},
        {"wholly outside the source", {100, 0, 10, 10}, {0, 0, 10, 10}, 0, {}, {}},
        {"empty destination", {0, 0, 10, 10}, {0, 0, 0, 10}, 0, {}, {}},
    };
    const Image src(100, 50, 3), dst(200, 100, 3);
    for (const Case& c : cases) {
        ItlRect s = c.src, d = c.dst;
        ASSERT_EQ(itlCheckRects(&src.im, &dst.im, &s, &d), c.ok) << c.name;
        if (!c.ok) continue;
        EXPECT_EQ(std::memcmp(&s, &c.wantSrc, sizeof s), 0)
            << c.name << ": source " << s.left << "," << s.top << " " << s.width << "x" << s.height;
        EXPECT_EQ(std::memcmp(&d, &c.wantDst, sizeof d), 0)
            << c.name << ": dest " << d.left << "," << d.top << " " << d.width << "x" << d.height;
    }
}

TEST(ItlCopy, PixelArithmeticOfTheKernels) {
    itlInit();
    struct Case {
        const char* name;
        unsigned char r, g, b;
        U16 want;
    };
    const Case cases[] = {
        {"white", 255, 255, 255, 0xFFFF},
        {"low bits", 8, 4, 8, 0x0821},
        {"red", 255, 0, 0, 0xF800},
        {"green", 0, 255, 0, 0x07E0},
    };
    for (const Case& c : cases) {
        for (int method : {ITL_METHOD_NEAREST, ITL_METHOD_LINEAR}) {
            // 1:1 (plain), 1:2 and 2:1 all keep a flat colour.
            for (int dw : {2, 4, 1}) {
                Image src(2, 2, 3), dst(dw, dw, 2);
                for (int i = 0; i < 4; ++i) {
                    src.pixels[i * 3] = c.r;
                    src.pixels[i * 3 + 1] = c.g;
                    src.pixels[i * 3 + 2] = c.b;
                }
                itlCopyImage(&src.im, &dst.im, nullptr, nullptr, method);
                for (int y = 0; y < dw; ++y)
                    for (int x = 0; x < dw; ++x)
                        EXPECT_EQ(px16(dst, x, y), c.want)
                            << c.name << " method " << method << " to " << dw;
            }
        }
    }
}

TEST(ItlCopy, LinearStretchOfTwoPixelsToFour) {
    itlInit();
    // 16 -> 16: P0, mean of P0 and P1 rounded down per channel, P1, P1.
    Image s16(2, 1, 2), d16(4, 1, 2);
    set16(s16, 0, 0, 0x0000);
    set16(s16, 1, 0, static_cast<U16>(31 << 11 | 63 << 5 | 31));
    itlCopyImage(&s16.im, &d16.im, nullptr, nullptr, ITL_METHOD_LINEAR);
    EXPECT_EQ(px16(d16, 0, 0), 0x0000);
    EXPECT_EQ(px16(d16, 1, 0), static_cast<U16>(15 << 11 | 31 << 5 | 15));
    EXPECT_EQ(px16(d16, 2, 0), 0xFFFF);
    EXPECT_EQ(px16(d16, 3, 0), 0xFFFF);
    // 24 -> 24 the same per byte.
    Image s24(2, 1, 3), d24(4, 1, 3);
    const unsigned char p[6] = {10, 20, 31, 200, 101, 0};
    std::memcpy(s24.pixels.data(), p, 6);
    itlCopyImage(&s24.im, &d24.im, nullptr, nullptr, ITL_METHOD_LINEAR);
    const unsigned char want[12] = {10, 20, 31, 105, 60, 15, 200, 101, 0, 200, 101, 0};
    EXPECT_EQ(std::memcmp(d24.pixels.data(), want, 12), 0);
}

TEST(ItlCopy, UnsupportedDepthsCopyNothingAndEqualSizesCopyPlain) {
    Image grey(4, 4, 1, 200), s16(4, 4, 2, 0x12), s24(4, 4, 3, 0x34);
    Image d24(4, 4, 3, 7), d16(8, 8, 2, 7);
    itlCopyImage(&s16.im, &d24.im, nullptr, nullptr, ITL_METHOD_NEAREST);
    itlCopyImage(&grey.im, &d16.im, nullptr, nullptr, ITL_METHOD_LINEAR);
    for (unsigned char b : d24.pixels)
        EXPECT_EQ(b, 7);
    for (unsigned char b : d16.pixels)
        EXPECT_EQ(b, 7);
    // Equal sizes with the linear method: the plain copy, byte for byte.
    Image d24b(4, 4, 3);
    itlCopyImage(&s24.im, &d24b.im, nullptr, nullptr, ITL_METHOD_LINEAR);
    EXPECT_EQ(d24b.pixels, s24.pixels);
}

TEST(ItlRotate, QuarterTurnsAndSamplingLimits) {
    itlInit();
    Image src(9, 9, 2);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            set16(src, x, y, static_cast<U16>(y * 16 + x + 1));
    // 0 degrees about equal centres copies the image.
    Image same(9, 9, 2);
    itlRotateImage(&src.im, &same.im, 4, 4, 4, 4, 0.0f, ITL_METHOD_NEAREST);
    EXPECT_EQ(same.pixels, src.pixels);
    // 90 degrees: destination (cx + 1, cy) comes from source (cx, cy + 1).
    Image turned(9, 9, 2);
    itlRotateImage(&src.im, &turned.im, 4, 4, 4, 4, 90.0f, ITL_METHOD_NEAREST);
    EXPECT_EQ(px16(turned, 5, 4), px16(src, 4, 5));
    EXPECT_EQ(px16(turned, 4, 3), px16(src, 5, 4));
    // The nearest rotation reaches the last column; the linear one and the
    // transform never sample it, so those destination pixels keep their value.
    struct Case {
        const char* name;
        bool linear, transform;
        bool lastColumnDrawn;
    };
    const Case cases[] = {
        {"nearest rotation", false, false, true},
        {"linear rotation", true, false, false},
        {"nearest transform", false, true, false},
        {"linear transform", true, true, false},
    };
    for (const Case& c : cases) {
        Image dst(9, 9, 2, 0xEE);
        const int m = c.linear ? ITL_METHOD_LINEAR : ITL_METHOD_NEAREST;
        if (c.transform)
            itlTransformImage(&src.im, &dst.im, 4, 4, 4, 4, 1.0f, 0.0f, 0.0f, 1.0f, m);
        else
            itlRotateImage(&src.im, &dst.im, 4, 4, 4, 4, 0.0f, m);
        EXPECT_EQ(px16(dst, 8, 4) == px16(src, 8, 4), c.lastColumnDrawn) << c.name;
        EXPECT_EQ(px16(dst, 8, 4) == 0xEEEE, !c.lastColumnDrawn) << c.name;
        EXPECT_EQ(px16(dst, 3, 3), px16(src, 3, 3)) << c.name;
    }
}

TEST(ItlRotate, ScaleRotateHalvesAboutTheCentre) {
    itlInit();
    Image src(16, 16, 3);
    for (int i = 0; i < 16 * 16 * 3; ++i)
        src.pixels[i] = static_cast<unsigned char>(i * 7);
    // Scale 2 with no turn: destination offset 2 reads source offset 1.
    Image dst(16, 16, 3);
    itlScaleRotateImage(&src.im, &dst.im, 8, 8, 8, 8, 2.0f, 2.0f, 0.0f, ITL_METHOD_NEAREST);
    EXPECT_EQ(std::memcmp(px24(dst, 10, 12), px24(src, 9, 10), 3), 0);
}
