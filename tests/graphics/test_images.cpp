// Images: 16-bit run codes, 32-bit records and blends, partial images,
// rotation, half-plane and sector fills; bitmap copies against a naive
// reference.
#include "canvas.h"
#include "graphics/graphics.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

std::vector<U8> records(std::initializer_list<std::array<U8, 4>> recs) {
    std::vector<U8> out;
    for (const auto& r : recs)
        out.insert(out.end(), r.begin(), r.end());
    return out;
}

COLOR ref_565(int r, int g, int b) {
    return static_cast<COLOR>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

TEST(Image16, RunCodes) {
    // 0x1234 then a run of 3 more: four pixels; a run of 0 adds nothing.
    const U16 row[] = {0x1234, 0xFFFF, 3, 0xFFFF, 0, 0x5555, 0xFFFF, 9};
    const IMAGE img{row, nullptr, 6, 1, 0};
    Canvas c(10, 3);
    const POINT at{1, 1};
    G_IMAGE_vPut(c.bm(), &img, &at);
    for (int x = 1; x <= 4; ++x)
        EXPECT_EQ(c.at(x, 1), 0x1234);
    EXPECT_EQ(c.at(5, 1), 0x5555);
    EXPECT_EQ(c.at(6, 1), 0x5555); // the run stops at the row end
    EXPECT_EQ(c.at(7, 1), 0);
    // The last colour starts as black on every row.
    const U16 two[] = {0xFFFF, 1, 0x00FF, 0xFFFF, 1, 0x00FF};
    const IMAGE img2{two, nullptr, 2, 2, 0};
    Canvas d(4, 4, 0x7777);
    G_IMAGE_vPut(d.bm(), &img2, &at);
    EXPECT_EQ(d.at(1, 1), 0x0000);
    EXPECT_EQ(d.at(2, 1), 0x00FF);
    EXPECT_EQ(d.at(1, 2), 0x0000);
    EXPECT_EQ(d.at(2, 2), 0x00FF);
}

TEST(Image32, RunsAndTransparency) {
    const auto opaque = records({{10, 20, 30, 255}, {0x5A, 5, 0, 0}});
    const auto clear = records({{0, 0, 0, 0}, {0x5A, 5, 0, 0}});
    for (auto fn : {G_IMAGE32_vPut, G_IMAGE32_vPutOld}) {
        Canvas c(10, 3, 0x7777);
        const POINT at{2, 1};
        const IMAGE32 a{opaque.data(), nullptr, 6, 1, 0};
        fn(c.bm(), &a, &at);
        for (int x = 2; x < 8; ++x)
            EXPECT_EQ(c.at(x, 1), ref_565(10, 20, 30));
        Canvas d(10, 3, 0x7777);
        const IMAGE32 b{clear.data(), nullptr, 6, 1, 0};
        fn(d.bm(), &b, &at);
        EXPECT_EQ(d.count(0x7777), 30);
    }
}

TEST(Image32, ShiftAndExactBlends) {
    const struct {
        COLOR under;
        int shift_red, exact_red;
    } cases[] = {{0x0000, 15, 15}, {0xFFFF, 30, 31}};
    const auto red = records({{255, 0, 0, 128}});
    const IMAGE32 img{red.data(), nullptr, 1, 1, 0};
    const POINT at{0, 0};
    for (const auto& k : cases) {
        Canvas s(2, 2, k.under), e(2, 2, k.under);
        G_IMAGE32_vPut(s.bm(), &img, &at);
        G_IMAGE32_vPutOld(e.bm(), &img, &at);
        EXPECT_EQ(s.at(0, 0) >> 11, k.shift_red);
        EXPECT_EQ(e.at(0, 0) >> 11, k.exact_red);
    }
    // Random records against the written-out exact blend.
    U32 seed = 3;
    for (int i = 0; i < 1000; ++i) {
        seed = seed * 1103515245 + 12345;
        const U8 r = seed >> 24, g = seed >> 16, b = seed >> 8, a = static_cast<U8>(seed >> 4);
        const COLOR under = static_cast<COLOR>(seed * 7);
        const auto rec = records({{static_cast<U8>(r == 0x5A ? 0x5B : r), g, b, a}});
        const IMAGE32 one{rec.data(), nullptr, 1, 1, 0};
        Canvas c(1, 1, under);
        G_IMAGE32_vPutOld(c.bm(), &one, &at);
        COLOR want = under;
        if (a == 255) {
            want = ref_565(rec[0], g, b);
        } else if (a != 0) {
            auto ch = [&](int s, int d) { return (a * s + (255 - a) * d) / 255; };
            want =
                static_cast<COLOR>((ch(rec[0] >> 3, under >> 11) << 11) |
                                   (ch(g >> 2, (under >> 5) & 63) << 5) | ch(b >> 3, under & 31));
        }
        ASSERT_EQ(c.at(0, 0), want) << i;
    }
}

TEST(Image32, DirectWriterStopsAtTheScreenEdge) {
    std::vector<U8> wide(20 * 4);
    for (size_t i = 0; i < wide.size(); i += 4)
        wide[i + 1] = 255, wide[i + 3] = 255;
    const IMAGE32 img{wide.data(), nullptr, 20, 1, 0};
    Canvas c(800, 4);
    const POINT at{795, 1};
    G_IMAGE32_vPut(c.bm(), &img, &at);
    EXPECT_EQ(c.count(ref_565(0, 255, 0)), 5);
    EXPECT_TRUE(c.guards_intact());
}

TEST(ImagePart, FractionsCountRowsFromTheBottom) {
    std::vector<U8> data(4 * 10 * 4);
    for (size_t i = 0; i < data.size(); i += 4)
        data[i + 2] = 255, data[i + 3] = 255;
    const IMAGE32 img{data.data(), nullptr, 4, 10, 0};
    const POINT at{0, 0};
    const struct {
        float f;
        int rows;
    } cases[] = {{1.3f, 10}, {0.5f, 5}, {0.0f, 0}, {-1.0f, 0}, {NAN, 0}, {0.99f, 9}};
    for (const auto& k : cases) {
        Canvas c(8, 12);
        G_IMAGE32_PART_vPutNew(c.bm(), &img, &at, 1.0f, k.f);
        EXPECT_EQ(c.count(0x001F), 4 * k.rows) << k.f;
        if (k.rows > 0) {
            EXPECT_EQ(c.at(0, k.rows - 1), 0x001F);
            EXPECT_EQ(c.at(0, k.rows), 0);
        }
    }
    std::vector<U16> raw(4 * 10, 0x0F0F);
    const IMAGE r{raw.data(), nullptr, 4, 10, 0};
    Canvas c(8, 12);
    G_IMAGE_PART_vPut(c.bm(), &r, &at, 1.0f, 0.3f);
    EXPECT_EQ(c.count(0x0F0F), 12);
    Canvas d(8, 12);
    G_IMAGE_PART_vPut(d.bm(), &r, &at, 5.0f, 5.0f); // held at the whole image
    EXPECT_EQ(d.count(0x0F0F), 40);
}

TEST(ImageRotation, QuarterTurnMovesPixels) {
    // 17 x 1 raw image, centre (0, 0); pixel 8 is marked.
    std::vector<U8> data(17 * 4, 0);
    data[8 * 4 + 0] = 255, data[8 * 4 + 3] = 255;
    const IMAGE32 img{data.data(), nullptr, 17, 1, 0};
    const POINT centre{0, 0}, anchor{100, 100};
    for (auto fn : {G_IMAGE32_vPutRotated, G_IMAGE32_vPutRotatedOld}) {
        Canvas c(800, 480);
        fn(c.bm(), &img, &anchor, &centre, 0.0);
        EXPECT_EQ(c.at(108, 100), 0xF800);
        Canvas d(800, 480);
        fn(d.bm(), &img, &anchor, &centre, M_PI / 2);
        EXPECT_EQ(d.at(100, 108), 0xF800);
        EXPECT_EQ(d.count(0xF800), 1);
    }
}

TEST(ImageRotation, WholeTurnOfAnOpaqueImageKeepsItsArea) {
    std::vector<U8> data(40 * 20 * 4);
    for (size_t i = 0; i < data.size(); i += 4)
        data[i + 1] = 255, data[i + 3] = 255;
    const IMAGE32 img{data.data(), nullptr, 40, 20, 0};
    const POINT centre{20, 10}, anchor{400, 240};
    Canvas c(800, 480);
    G_IMAGE32_vPutRotated(c.bm(), &img, &anchor, &centre, 0.3);
    int touched = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 800; ++x)
            touched += c.at(x, y) != 0;
    EXPECT_NEAR(touched, 800, 90);
}

TEST(ImageHalfPlane, AngleSplitsTheImage) {
    std::vector<U8> data(20 * 20 * 4);
    for (size_t i = 0; i < data.size(); i += 4)
        data[i] = 255, data[i + 3] = 255;
    const IMAGE32 img{data.data(), nullptr, 20, 20, 0};
    const POINT at{0, 0}, centre{10, 10};
    Canvas c(20, 20);
    G_IMAGE32_PART_vPut(c.bm(), &img, &at, &centre, 0); // left half (x <= cx)
    EXPECT_EQ(c.count(0xF800), 11 * 20);
    Canvas d(20, 20);
    G_IMAGE32_PART_vPut(d.bm(), &img, &at, &centre, 90); // x < cx and y < cy
    EXPECT_EQ(d.count(0xF800), 10 * 10);
}

TEST(ImageSector, QuadrantsOfTheGaugeFill) {
    std::vector<U8> data(41 * 41 * 4);
    for (size_t i = 0; i < data.size(); i += 4)
        data[i + 2] = 255, data[i + 3] = 255;
    const IMAGE32 img{data.data(), nullptr, 41, 41, 0};
    const POINT at{0, 0}, centre{20, 20};
    // From 0 (left of the centre) through 180 with angles growing upwards:
    // the upper half.
    Canvas c(41, 41);
    G_IMAGE32_vPutCondition(c.bm(), &img, &at, 20, 0, 179.9f, &centre, -1);
    int upper = 0, lower = 0;
    for (int y = 0; y < 41; ++y)
        for (int x = 0; x < 41; ++x)
            if (c.at(x, y) == 0x001F) (y >= 20 ? upper : lower)++;
    EXPECT_GT(upper, 700);
    EXPECT_LT(lower, 30);
}

// --- copies against a naive reference ----------------------------------------

TEST(Copies, SetFillsTheRoundingColumnAndRow) {
    Canvas c(5, 3);
    G_BMP_vSet(c.bm(), 0xABCD);
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(c.raw()[i], 0xABCD);
    EXPECT_TRUE(c.guards_intact());
}

TEST(Copies, RegionCopiesColumnsOfEveryRow) {
    Canvas s(16, 6), d(16, 6, 0x1111);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 16; ++x)
            s.set(x, y, static_cast<COLOR>(y * 16 + x));
    G_BMP_vCopyRegion(s.bm(), d.bm(), 3, 5, 0);
    EXPECT_EQ(d.count(0x1111), 96);
    G_BMP_vCopyRegion(s.bm(), d.bm(), 3, 5, 4);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(d.at(x, y), (x >= 5 && x < 9) ? s.at(x - 2, y) : 0x1111);
    // Columns beyond either buffer are not copied.
    G_BMP_vCopyRegion(s.bm(), d.bm(), 10, 12, 100);
    EXPECT_TRUE(d.guards_intact());
}

// A window moved within one bitmap: source and destination columns overlap
// on every row, in either direction.
TEST(Copies, RegionWithinOneBitmapMovesOverlappingColumnsWhole) {
    for (const auto& [from, to] : {std::pair{2, 5}, std::pair{5, 2}}) {
        Canvas c(16, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 16; ++x)
                c.set(x, y, static_cast<COLOR>(y * 16 + x));
        G_BMP_vCopyRegion(c.bm(), c.bm(), from, to, 8);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(c.at(x, y), (x >= to && x < to + 8) ? y * 16 + x - to + from : y * 16 + x)
                    << from << "->" << to << " at " << x << "," << y;
        EXPECT_TRUE(c.guards_intact());
    }
}

TEST(Copies, RegionFromATallSourceIsLoggedAndCutToTheDestination) {
    Canvas s(8, 600, 0x0F0F), d(8, 480);
    testing::internal::CaptureStdout();
    G_BMP_vCopyRegion(s.bm(), d.bm(), 0, 0, 8);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("WOW 600 480"), std::string::npos) << log;
    EXPECT_EQ(d.count(0x0F0F), 8 * 480);
    EXPECT_TRUE(d.guards_intact());
}

TEST(Copies, RandomPlacementsMatchAPixelLoop) {
    U32 seed = 11;
    auto rnd = [&](int n) {
        seed = seed * 1664525 + 1013904223;
        return static_cast<int>((seed >> 8) % static_cast<U32>(n));
    };
    for (int round = 0; round < 400; ++round) {
        const int sw = 1 + rnd(30), sh = 1 + rnd(20), dw = 1 + rnd(30), dh = 1 + rnd(20);
        Canvas s(sw, sh), d(dw, dh), want(dw, dh);
        for (int y = 0; y < sh; ++y)
            for (int x = 0; x < sw; ++x)
                s.set(x, y, static_cast<COLOR>(rnd(65536)));
        for (int y = 0; y < dh; ++y)
            for (int x = 0; x < dw; ++x) {
                const COLOR v = static_cast<COLOR>(rnd(65536));
                d.set(x, y, v);
                want.set(x, y, v);
            }
        const POINT sp{rnd(sw + 6) - 3, rnd(sh + 6) - 3}, dp{rnd(dw + 6) - 3, rnd(dh + 6) - 3};
        const U32 w = rnd(35), h = rnd(25);
        const bool physical = round % 2 == 1;
        const COLOR clear = round % 4 == 1 ? s.at(0, 0) : G_BMP_NO_TRANSPARENCY;
        if (physical)
            G_BMP_vCopyPhysicalToLogical(d.bm(), &dp, s.bm(), &sp, w, h, clear);
        else
            G_BMP_vPlaceLogicalOnLogical(d.bm(), &dp, s.bm(), &sp, w, h);
        // Naive reference: pixels whose source and destination both exist.
        for (int j = 0; j < static_cast<int>(h); ++j)
            for (int i = 0; i < static_cast<int>(w); ++i) {
                const int dx = dp.x + i, dy = dp.y + j;
                int sx = sp.x + i, sy = sp.y + j;
                if (physical) sy = sh - 1 - (sp.y + static_cast<int>(h) - 1 - j); // row -> logical
                if (dx < 0 || dy < 0 || dx >= dw || dy >= dh || sx < 0 || sy < 0 || sx >= sw ||
                    sy >= sh)
                    continue;
                const COLOR v = s.at(sx, sy);
                if (physical && v == clear) continue;
                want.set(dx, dy, v);
            }
        for (int y = 0; y < dh; ++y)
            for (int x = 0; x < dw; ++x)
                ASSERT_EQ(d.at(x, y), want.at(x, y))
                    << "round " << round << " at " << x << "," << y;
        ASSERT_TRUE(d.guards_intact());
        ASSERT_TRUE(s.guards_intact());
    }
}

TEST(Copies, PhysicalCopyKeepsOrientation) {
    Canvas s(4, 4), d(4, 4, 0x7777);
    s.set(0, 3, 0x0001); // physical row 0 (top)
    s.set(0, 0, 0x0000); // black: transparent below
    const POINT sp{0, 0}, dp{0, 0};
    G_BMP_vCopyPhysicalToLogical(d.bm(), &dp, s.bm(), &sp, 4, 4, 0x0000);
    EXPECT_EQ(d.at(0, 3), 0x0001);
    EXPECT_EQ(d.count(0x7777), 15);
}

} // namespace
