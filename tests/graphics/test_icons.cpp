// The nibble run-length code, icon kinds, quarter turns and the generated
// icons.
#include "canvas.h"
#include "graphics/color.h"
#include "graphics/g_nav_icons.h"
#include "graphics/graphics.h"
#include "graphics/icons.h"
#include "graphics/u_rle_nibble.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <set>
#include <vector>

namespace {

std::vector<U8> decode(const std::vector<U8>& stream, int nibbles) {
    NIBBLE_RLE_STATE s;
    U_RLE_NIBBLE_vInit(&s, stream.data());
    std::vector<U8> out;
    for (int i = 0; i < nibbles; ++i)
        out.push_back(U_RLE_NIBBLE_u8GetNext(&s));
    return out;
}

TEST(NibbleRle, DecodesCodes) {
    const struct {
        std::vector<U8> stream;
        std::vector<U8> nibbles;
    } cases[] = {
        // marker E, then E 5 3: six nibbles of 3, then a literal 4
        {{0xEE, 0x53, 0x40}, {3, 3, 3, 3, 3, 3, 4}},
        // E 1: two nibbles E
        {{0xEE, 0x12}, {0xE, 0xE, 2}},
        // E 0: one nibble E
        {{0xEE, 0x05}, {0xE, 5}},
        // E 9 2 7: (1 * 16 + 2) + 1 = 19 nibbles of 7, then a literal 5
        {{0xEE, 0x92, 0x75}, {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 5}},
    };
    for (const auto& k : cases)
        EXPECT_EQ(decode(k.stream, static_cast<int>(k.nibbles.size())), k.nibbles);
}

TEST(NibbleRle, EncoderVectors) {
    std::vector<U8> zeros(64, 0), out(64, 0xAA);
    EXPECT_EQ(U_RLE_NIBBLE_nCompress(zeros.data(), out.data(), 64), 3);
    EXPECT_EQ(out[0], 0x11);
    EXPECT_EQ(out[1], 0xFF);
    EXPECT_EQ(out[2] >> 4, 0);
    EXPECT_TRUE(U_RLE_NIBBLE_bVerify(zeros.data(), out.data(), 64));

    std::vector<U8> distinct = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    std::vector<U8> small(8);
    EXPECT_EQ(U_RLE_NIBBLE_nCompress(distinct.data(), small.data(), 8), -1);

    U8 one = 0xAA;
    EXPECT_EQ(U_RLE_NIBBLE_nCompress(distinct.data(), &one, 0), 1);
}

TEST(NibbleRle, RandomRoundTrips) {
    U32 seed = 7;
    for (int round = 0; round < 300; ++round) {
        const int len = 1 + round % 97;
        std::vector<U8> in(len);
        for (auto& b : in) {
            seed = seed * 1103515245 + 12345;
            // Mostly runs, with marker values and long stretches mixed in.
            const U8 v = static_cast<U8>((seed >> 16) % 16 < 12 ? (round % 3) * 0x11 : seed >> 20);
            b = v;
        }
        std::vector<U8> code(len), back(len);
        const int n = U_RLE_NIBBLE_nCompress(in.data(), code.data(), len);
        if (n < 0) continue;
        ASSERT_LT(n, len + 1);
        ASSERT_TRUE(U_RLE_NIBBLE_bVerify(in.data(), code.data(), len));
        U_RLE_NIBBLE_vDecompress(back.data(), code.data(), len);
        ASSERT_EQ(back, in);
    }
}

class IconTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (int i = 0; i < 16; ++i)
            palette_[i] = static_cast<COLOR>(0x1000 + i);
        G_ICON_vSetIconPalette(palette_);
    }
    void TearDown() override { G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]); }
    COLOR palette_[16];
};

TEST_F(IconTest, UnpaddedRowsRunOnInTheNibbleStream) {
    // 3 x 2: top row nibbles 1 2 3, bottom row 4 5 6 starting mid-byte.
    static const U8 bits[] = {0x12, 0x34, 0x56};
    const ICON icon{bits, nullptr, 3, 2, ICON_UNPADDED_BUFFERS};
    Canvas c(8, 8);
    const POINT at{2, 2};
    G_ICON_vPut(c.bm(), &icon, &at);
    EXPECT_EQ(c.at(2, 3), 0x1001);
    EXPECT_EQ(c.at(4, 3), 0x1003);
    EXPECT_EQ(c.at(2, 2), 0x1004);
    EXPECT_EQ(c.at(4, 2), 0x1006);
}

TEST_F(IconTest, KindsAgreeOnTheSamePicture) {
    // One 5 x 4 picture in every kind; index 0 is the clear colour.
    const U8 pic[20] = {0, 1, 1, 1, 0, 2, 2, 2, 2, 2, 3, 0, 3, 0, 3, 4, 4, 4, 4, 4};
    std::vector<U8> packed(10), mask(10);
    for (int i = 0; i < 20; ++i) {
        packed[i / 2] |= static_cast<U8>(pic[i] << (i % 2 ? 0 : 4));
        mask[i / 2] |= static_cast<U8>((pic[i] == 0 ? 0xF : 0) << (i % 2 ? 0 : 4));
    }
    std::vector<U8> rle(10), rle_mask(10);
    ASSERT_GT(U_RLE_NIBBLE_nCompress(packed.data(), rle.data(), 10), 0);
    ASSERT_GT(U_RLE_NIBBLE_nCompress(mask.data(), rle_mask.data(), 10), 0);
    const U8 clear = 0;
    // Kind 0: eight pixels per word, stride 8.
    U32 words[4] = {}, mwords[4] = {};
    for (int r = 0; r < 4; ++r)
        for (int x = 0; x < 5; ++x) {
            const U32 v = pic[r * 5 + x];
            const U32 m = v == 0 ? 0xFu : 0u;
            words[r] |= v << (4 * (7 - x));
            mwords[r] |= m << (4 * (7 - x));
        }
    BITMAP pb, mb;
    G_BUFFERS_pCreateBitmap(8, 4, &pb, words);
    G_BUFFERS_pCreateBitmap(8, 4, &mb, mwords);
    // A padded nibble bitmap of width 8 has 8 pixels per row: one word.
    pb.__u32PixelWidthOfBuffer = mb.__u32PixelWidthOfBuffer = 8;
    const ICON icons[] = {
        {&pb, &mb, 5, 4, ICON_PADDED_BITMAPS},
        {packed.data(), mask.data(), 5, 4, ICON_UNPADDED_BUFFERS},
        {packed.data(), &clear, 5, 4, ICON_TRANSPARENT_COLOR},
        {rle.data(), rle_mask.data(), 5, 4, ICON_RLE_BUFFERS},
        {rle.data(), &clear, 5, 4, ICON_RLE_TRANSPARENT_COLOR},
    };
    for (const ICON& icon : icons) {
        Canvas c(10, 10, 0x7777);
        const POINT at{1, 1};
        G_ICON_vPut(c.bm(), &icon, &at);
        for (int r = 0; r < 4; ++r)
            for (int x = 0; x < 5; ++x) {
                const U8 v = pic[r * 5 + x];
                ASSERT_EQ(c.at(1 + x, 1 + 3 - r), v == 0 ? 0x7777 : 0x1000 + v)
                    << "kind " << icon.eCompression << " at " << x << "," << r;
            }
        EXPECT_EQ(c.count(0x7777), 100 - 20 + 4); // four clear pixels
    }
    // A transparent kind without its colour byte draws nothing.
    Canvas c(10, 10, 0x7777);
    const ICON none{rle.data(), nullptr, 5, 4, ICON_RLE_TRANSPARENT_COLOR};
    const POINT at{1, 1};
    G_ICON_vPut(c.bm(), &none, &at);
    G_ICON_vPut(c.bm(), nullptr, &at);
    EXPECT_EQ(c.count(0x7777), 100);
    EXPECT_EQ(G_ICON_u32GetWidth(nullptr), 0u);
    EXPECT_EQ(G_ICON_u32GetHeight(&none), 4u);
}

TEST_F(IconTest, QuarterTurns) {
    // 2 x 1 icon: left pixel index 1, right index 2.
    static const U8 bits[] = {0x12};
    const ICON icon{bits, nullptr, 2, 1, ICON_UNPADDED_BUFFERS};
    const POINT a{10, 10};
    const struct {
        G_ICON_ROTATION rot;
        int x1, y1, x2, y2;
    } cases[] = {{G_ICON_ROTATE_0, 10, 10, 11, 10},
                 {G_ICON_ROTATE_90, 10, 10, 10, 9},
                 {G_ICON_ROTATE_180, 10, 10, 9, 10},
                 {G_ICON_ROTATE_270, 10, 10, 10, 11}};
    for (const auto& k : cases) {
        Canvas c(20, 20);
        G_ICON_vPutRotated(c.bm(), &icon, &a, k.rot);
        EXPECT_EQ(c.at(k.x1, k.y1), 0x1001) << k.rot;
        EXPECT_EQ(c.at(k.x2, k.y2), 0x1002) << k.rot;
    }
    const struct {
        double angle;
        int x2, y2;
    } angles[] = {{1.6, 10, 9}, {-0.5, 11, 10}, {0.7, 11, 10}, {0.8, 10, 9},
                  {3.2, 9, 10}, {4.7, 10, 11},  {6.3, 11, 10}};
    for (const auto& k : angles) {
        Canvas c(20, 20);
        G_ICON_vPutRotatedAngle(c.bm(), &icon, &a, &a, k.angle);
        EXPECT_EQ(c.at(k.x2, k.y2), 0x1002) << k.angle;
    }
}

// A put function of the caller's own takes the pixel-by-pixel path; the
// quarter-turn ones take the run path (and, drawn again, the kept runs).
void own_rot_put(BITMAP* b, const POINT* a, S32 x, S32 y, COLOR c, void* other) {
    const int rot = *static_cast<const int*>(other);
    G_ICON_PUT_PIXEL_FUNCTION* f[] = {G_ICON_vRot0PutPixel, G_ICON_vRot90PutPixel,
                                      G_ICON_vRot180PutPixel, G_ICON_vRot270PutPixel};
    f[rot](b, a, x, y, c, nullptr);
}

bool same_pixels(const Canvas& a, const Canvas& b, U32 w, U32 h) {
    return std::equal(a.raw(), a.raw() + w * h, b.raw());
}

TEST_F(IconTest, RunsDrawWhatThePixelsDrawInEveryTurnAndClip) {
    constexpr U32 W = 40, H = 40;
    // Inside, and hanging over each edge.
    const POINT anchors[] = {{20, 20}, {-5, 3}, {35, 36}, {3, -6}, {30, 10}};
    int compared = 0;
    for (U32 i = 0; i < G_ICON_COUNT; ++i) {
        const ICON* icon = g_apIconList[i];
        if (icon->eCompression != ICON_RLE_TRANSPARENT_COLOR) continue;
        SCOPED_TRACE(g_apIconNames[i]);
        // Upright and whole, with the blocks of eight pixels it is written
        // in ending on the last column, and one pixel further right.
        const S32 blocks = (icon->nWidth + 7) / 8 * 8;
        std::vector<POINT> at_edges(std::begin(anchors), std::end(anchors));
        at_edges.push_back(POINT{static_cast<S32>(W) - blocks, 4});
        at_edges.push_back(POINT{static_cast<S32>(W) - blocks + 1, 4});
        for (int rot = 0; rot < 4; ++rot)
            for (const POINT& at : at_edges) {
                Canvas want(W, H, 0x7777), first(W, H, 0x7777), again(W, H, 0x7777);
                int r = rot;
                G_ICON_vDecompressAndPutIndirect(want.bm(), icon, &at, own_rot_put, &r);
                G_ICON_vPutRotated(first.bm(), icon, &at, static_cast<G_ICON_ROTATION>(rot));
                G_ICON_vPutRotated(again.bm(), icon, &at, static_cast<G_ICON_ROTATION>(rot));
                ASSERT_TRUE(same_pixels(want, first, W, H))
                    << "rot " << rot << " at " << at.x << "," << at.y;
                ASSERT_TRUE(same_pixels(want, again, W, H)) << "rot " << rot << " again";
                ASSERT_TRUE(first.guards_intact() && again.guards_intact());
                ++compared;
            }
    }
    EXPECT_GT(compared, 200 * 4 * 5);
}

TEST_F(IconTest, KeptIconsFollowThePaletteAndAClipInsideTheBitmap) {
    // The kept blocks hold colours: a palette changed in place, or another
    // palette, must show at the next draw. And a clip short of the bitmap's
    // edges cuts the blocks as the pixel path does.
    constexpr U32 W = 40, H = 30;
    const ICON* icon = &Waypoint1_icon;
    int upright = 0;
    for (const S32 right : {static_cast<S32>(W) - 1, 24, 22, 21}) {
        for (int round = 0; round < 3; ++round) {
            COLOR other[16];
            for (int i = 0; i < 16; ++i) {
                palette_[i] = static_cast<COLOR>(0x1000 + 0x100 * round + i);
                other[i] = static_cast<COLOR>(0x2000 + 0x100 * round + i);
            }
            for (const COLOR* pal : {palette_, other}) {
                G_ICON_vSetIconPalette(pal);
                Canvas want(W, H, 0x7777), got(W, H, 0x7777);
                for (Canvas* c : {&want, &got}) {
                    c->bm()->s32ClipRight = right;
                    c->bm()->s32ClipBottom = 3;
                }
                const POINT at{7, 4};
                G_ICON_vDecompressAndPutIndirect(want.bm(), icon, &at, own_rot_put, &upright);
                G_ICON_vPut(got.bm(), icon, &at);
                ASSERT_TRUE(same_pixels(want, got, W, H))
                    << "clip right " << right << " round " << round
                    << (pal == other ? " other palette" : "");
            }
        }
    }
    G_ICON_vSetIconPalette(palette_);
    // In the last pixels of a buffer with nothing after it, the blocks of
    // an icon drawn to its bottom right column (this one's bottom row
    // reaches past its eighth column) would end past the buffer: the
    // sanitizer build sees such a write.
    std::vector<U32> exact(W * H / 2);
    BITMAP b{};
    G_BUFFERS_pCreateBitmap(W, H, &b, exact.data());
    const POINT corner{static_cast<S32>(W) - Wpt_home_icon.nWidth, 0};
    G_ICON_vPut(&b, &Wpt_home_icon, &corner);
    G_ICON_vPut(&b, &Wpt_home_icon, &corner);
    EXPECT_NE(reinterpret_cast<const COLOR*>(exact.data())[W * H - 8], 0); // the bottom point
}

TEST_F(IconTest, AnIconRecordGivenNewCodeDrawsTheNewPicture) {
    // One record on the stack whose code buffer is rewritten between draws,
    // as a caller reusing its buffer would: the second draw must not show
    // runs kept from the first.
    const U8 before[20] = {0, 1, 1, 1, 0, 2, 2, 2, 2, 2, 3, 0, 3, 0, 3, 4, 4, 4, 4, 4};
    const U8 after[20] = {5, 5, 0, 0, 6, 0, 7, 7, 7, 0, 8, 8, 8, 8, 8, 0, 0, 9, 0, 0};
    auto code_of = [](const U8* pic) {
        std::vector<U8> packed(10), code(10);
        for (int k = 0; k < 20; ++k)
            packed[k / 2] |= static_cast<U8>(pic[k] << (k % 2 ? 0 : 4));
        EXPECT_GT(U_RLE_NIBBLE_nCompress(packed.data(), code.data(), 10), 0);
        return code;
    };
    std::vector<U8> code = code_of(before);
    const U8 clear = 0;
    const ICON icon{code.data(), &clear, 5, 4, ICON_RLE_TRANSPARENT_COLOR};
    const POINT at{1, 1};
    for (const U8* pic : {before, after, before}) {
        const std::vector<U8> next = code_of(pic);
        std::copy(next.begin(), next.end(), code.begin());
        Canvas c(10, 10, 0x7777);
        G_ICON_vPut(c.bm(), &icon, &at);
        for (int r = 0; r < 4; ++r)
            for (int x = 0; x < 5; ++x) {
                const U8 v = pic[r * 5 + x];
                ASSERT_EQ(c.at(1 + x, 1 + 3 - r), v == 0 ? 0x7777 : 0x1000 + v)
                    << (pic == after ? "after" : "before") << " at " << x << "," << r;
            }
    }
}

TEST_F(IconTest, ImageKindChoosesItsPathBySize) {
    // 60 x 60 and larger: a 16-bit run-coded image; smaller: 32-bit records.
    std::vector<U16> img16;
    for (int r = 0; r < 60; ++r)
        img16.insert(img16.end(), {0x00F0, 0xFFFF, 59});
    const ICON big{img16.data(), nullptr, 60, 60, ICON_PNG_IMAGE32};
    Canvas c(100, 100);
    const POINT at{0, 0};
    G_ICON_vPut(c.bm(), &big, &at);
    EXPECT_EQ(c.count(0x00F0), 3600);

    std::vector<U8> img32(59 * 80 * 4);
    for (size_t i = 0; i < img32.size(); i += 4)
        img32[i] = 0xF8, img32[i + 3] = 255;
    const ICON tall{img32.data(), nullptr, 59, 80, ICON_PNG_IMAGE32};
    Canvas d(100, 100);
    G_ICON_vPut(d.bm(), &tall, &at);
    EXPECT_EQ(d.count(0xF800), 59 * 80);
    // Quarter turns do not draw image icons.
    Canvas e(100, 100);
    G_ICON_vPutRotated(e.bm(), &tall, &at, G_ICON_ROTATE_90);
    EXPECT_EQ(e.count(0), 10000);
}

TEST(GeneratedIcons, DrawInsideTheirBoxInEveryTurn) {
    G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);
    ASSERT_GT(G_ICON_COUNT, 200u);
    for (U32 i = 0; i < G_ICON_COUNT; ++i) {
        const ICON* icon = g_apIconList[i];
        SCOPED_TRACE(g_apIconNames[i]);
        const int w = icon->nWidth, h = icon->nHeight;
        ASSERT_GT(w, 0);
        if (icon->eCompression == ICON_PNG_IMAGE32) {
            // True-colour icons turn freely about a centre, never by
            // quarters: turned about their middle they stay within the
            // circle through their corners.
            for (const double a : {0.0, 0.5, M_PI / 2, 2.5, M_PI, 4.5}) {
                Canvas c(90, 90, 0x1234);
                const POINT at{45, 45}, centre{w / 2, h / 2};
                G_ICON_vPutRotatedAngle(c.bm(), icon, &at, &centre, a);
                int drawn = 0;
                const double r = std::hypot(w, h) / 2 + 2;
                for (int y = 0; y < 90; ++y)
                    for (int x = 0; x < 90; ++x) {
                        if (c.at(x, y) == 0x1234) continue;
                        ++drawn;
                        ASSERT_LE(std::hypot(x - 45, y - 45), r) << "angle " << a;
                    }
                EXPECT_GT(drawn, w * h / 10) << "angle " << a;
            }
            continue;
        }
        for (int rot = 0; rot < 4; ++rot) {
            Canvas c(90, 90, 0x1234);
            const POINT a{45, 45};
            G_ICON_vPutRotated(c.bm(), icon, &a, static_cast<G_ICON_ROTATION>(rot));
            int drawn = 0;
            for (int y = 0; y < 90; ++y)
                for (int x = 0; x < 90; ++x) {
                    if (c.at(x, y) == 0x1234) continue;
                    ++drawn;
                    const int dx = x - 45, dy = y - 45;
                    int u = dx, v = dy; // back into icon coordinates
                    if (rot == 1) u = -dy, v = dx;
                    if (rot == 2) u = -dx, v = -dy;
                    if (rot == 3) u = dy, v = -dx;
                    ASSERT_TRUE(u >= 0 && u < w && v >= 0 && v < h)
                        << icon->nWidth << " rot " << rot;
                }
            EXPECT_GT(drawn, w * h / 10);
        }
    }
}

// What an icon puts on a plain canvas, pixel by pixel.
std::vector<COLOR> picture(const ICON* icon) {
    Canvas c(24, 24, 0x1234);
    const POINT at{2, 2};
    G_ICON_vPut(c.bm(), icon, &at);
    std::vector<COLOR> px;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            px.push_back(c.at(x, y));
    return px;
}

// A waypoint's icon number picks one picture of its own, and a mirrored
// waypoint shows the same-sized picture told apart from the own one.
TEST(GeneratedIcons, WaypointTablesHoldDistinctTwins) {
    G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);
    ASSERT_EQ(g_NAV_u32IconsLargeCount, 72u);
    ASSERT_EQ(g_NAV_u32IconsRemoteCount, 72u);
    std::set<std::vector<COLOR>> seen;
    for (U32 i = 0; i < g_NAV_u32IconsLargeCount; ++i) {
        SCOPED_TRACE(i);
        const ICON* own = g_NAV_Icons_Large[i];
        const ICON* remote = g_NAV_Icons_Remote[i];
        ASSERT_NE(own, nullptr);
        ASSERT_NE(remote, nullptr);
        EXPECT_EQ(remote->nWidth, own->nWidth);
        EXPECT_EQ(remote->nHeight, own->nHeight);
        // The icon box of the declutter and the manager's 22-pixel column.
        EXPECT_LE(own->nWidth, 22);
        EXPECT_LE(own->nHeight, 22);
        EXPECT_TRUE(seen.insert(picture(own)).second);
        EXPECT_TRUE(seen.insert(picture(remote)).second);
    }
}

} // namespace
