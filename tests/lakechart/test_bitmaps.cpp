// Fixed-point trigonometry, BMP loading (files written by Pillow, and
// malformed ones refused), palettes, the stretch and the rotated copy.
#include "lake_test_support.h"

#include "support/command.h"
#include "support/files.h"
#include "support/need.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using laketest::Heap;

TEST(LakeFixedPoint, SinesCosinesAndRoots) {
    struct Case {
        const char* what;
        int got, want;
    };
    const Case cases[] = {
        {"FxSin(402), a quarter turn", FxSin(402), 256},
        {"FxSin(-402)", FxSin(-402), -256},
        {"FxCos(0)", FxCos(0), 256},
        {"FxCos(804), half a turn", FxCos(804), -256},
        {"FxSin(0)", FxSin(0), 0},
        {"FxSin of one table step", FxSin(4), 3},
        {"FxSqrt(256)", FxSqrt(256), 256},
        {"FxSqrt(65536)", FxSqrt(65536), 4096},
        {"FxSqrt(870400 x 256), the 800 x 480 diagonal", FxSqrt(870400u * 256u), 238832},
        {"90 degrees as a fixed-point angle", cl_degrees_to_fx(90), 402},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
}

// An 8-bit BMP by Pillow: rows of `width` pixels counting up from 1, the
// palette entry i = (i, 2i, 3i).
std::string pillow_bmp(const support::TempDir& dir, int width, int height) {
    const std::string path = dir / ("p" + std::to_string(width) + ".bmp");
    const std::string script =
        "from PIL import Image\n"
        "w, h = " +
        std::to_string(width) + ", " + std::to_string(height) +
        "\n"
        "im = Image.new('P', (w, h))\n"
        "im.putpalette([v for i in range(256) for v in (i, (2 * i) % 256, (3 * i) % 256)])\n"
        "im.putdata([1 + y * w + x for y in range(h) for x in range(w)])\n"
        "im.save('" +
        path + "')\n";
    laketest::write_text(dir / "make.py", script);
    EXPECT_EQ(support::run_command("/usr/bin/python3 " + support::shell_quote(dir / "make.py")), 0);
    return path;
}

TEST(LakeBitmaps, LoadsPillowBmpsOfOddWidthsBottomUp) {
    KORVID_NEED(support::run_command("/usr/bin/python3 -c 'import PIL' 2>/dev/null") == 0,
                "python3-pil");
    support::TempDir dir("korvid-lake-bmp");
    Heap heap(1 << 16);
    for (int width : {3, 5}) {
        const int height = 4;
        Bitmap bm;
        ASSERT_EQ(BmLoad(&bm, pillow_bmp(dir, width, height).c_str()), 0) << width;
        ASSERT_EQ(bm.iWidth, width);
        ASSERT_EQ(bm.iHeight, height);
        // Row 0 in memory is the image's bottom row.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                EXPECT_EQ(bm.pData[(height - 1 - y) * width + x], 1 + y * width + x)
                    << "width " << width << " at " << x << "," << y;
        EXPECT_EQ(bm.palette.nColorCount, 256);
        EXPECT_EQ(bm.palette.colors[7].ucGreen, 14);
        EXPECT_EQ(bm.palette.colors[7].ucBlue, 21);
        BmDestroy(&bm);
    }
}

TEST(LakeBitmaps, ATopDownCopyLoadsTheSamePixels) {
    KORVID_NEED(support::run_command("/usr/bin/python3 -c 'import PIL' 2>/dev/null") == 0,
                "python3-pil");
    support::TempDir dir("korvid-lake-bmp");
    Heap heap(1 << 16);
    const int width = 5, height = 3, stride = 8;
    std::vector<unsigned char> file = support::read_bytes(pillow_bmp(dir, width, height));
    ASSERT_GT(file.size(), 54u);
    const uint32_t offset = file[10] | file[11] << 8 | file[12] << 16 | file[13] << 24;
    ASSERT_EQ(file.size(), offset + static_cast<size_t>(stride) * height);
    std::vector<unsigned char> flipped = file;
    for (int r = 0; r < height; ++r)
        std::memcpy(&flipped[offset + r * stride], &file[offset + (height - 1 - r) * stride],
                    stride);
    const int32_t negative = -height;
    std::memcpy(&flipped[22], &negative, 4);
    laketest::write_bytes(dir / "down.bmp", flipped);
    Bitmap up, down;
    ASSERT_EQ(BmLoad(&up, (dir / "p5.bmp").c_str()), 0);
    ASSERT_EQ(BmLoad(&down, (dir / "down.bmp").c_str()), 0);
    ASSERT_EQ(down.iHeight, height);
    EXPECT_EQ(std::memcmp(up.pData, down.pData, width * height), 0);
}

// A valid 2 x 2 8-bit BMP with 256 palette entries, then one field changed.
std::vector<unsigned char> bmp_with(size_t at, uint32_t value, int width = 2) {
    std::vector<unsigned char> b(54 + 1024 + 8, 0);
    auto put = [&](size_t o, uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            b[o + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put(2, static_cast<uint32_t>(b.size()), 4);
    put(10, 54 + 1024, 4);
    put(14, 40, 4);
    put(18, static_cast<uint32_t>(width), 4);
    put(22, 2, 4);
    put(26, 1, 2);
    put(28, 8, 2);
    if (at != 0) put(at, value, at == 28 ? 2 : 4);
    return b;
}

TEST(LakeBitmaps, MalformedBmpsAreRefusedAndHugePaletteCountsClamped) {
    support::TempDir dir("korvid-lake-bmp");
    Heap heap(1 << 16);
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
        ClError want;
    };
    const Case cases[] = {
        {"a plain image", 0, 0, 0},
        {"colours used above 256 taken as 256", 46, 100000, 0},
        {"24 bits per pixel", 28, 24, clError_FileIo},
        {"run-length compressed", 30, 1, clError_FileIo},
        {"width 0", 18, 0, clError_FileIo},
        {"height 0", 22, 0, clError_FileIo},
        {"larger than the heap", 18, 60000, clError_FileIo},
        {"pixels past the end", 10, 100000, clError_FileIo},
    };
    for (const Case& c : cases) {
        laketest::write_bytes(dir / "t.bmp", bmp_with(c.at, c.value));
        Bitmap bm;
        BmInit(&bm);
        EXPECT_EQ(BmLoad(&bm, (dir / "t.bmp").c_str()), c.want) << c.what;
        EXPECT_EQ(bm.pData != nullptr, c.want == 0) << c.what;
        if (c.want == 0) {
            EXPECT_EQ(bm.palette.nColorCount, 256) << c.what;
        }
        BmDestroy(&bm);
    }
    Bitmap bm;
    EXPECT_EQ(BmLoad(&bm, (dir / "missing.bmp").c_str()), clError_FileIo);
}

TEST(LakePalettes, TheTwoHundredFiftySeventhColourIsRefused) {
    ClPalette p;
    PaletteClear(&p);
    int index = -1;
    for (unsigned i = 0; i < 256; ++i)
        ASSERT_EQ(PaletteColorAdd(&p, cl_colour(i, 0, 0), &index), 1);
    EXPECT_EQ(PaletteColorAdd(&p, cl_colour(0, 1, 0), &index), 0);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(PaletteColorAdd(&p, cl_colour(9, 0, 0), &index), 1);
    EXPECT_EQ(index, 9) << "a colour already there is found";
}

// A source of `side` x `side` whose pixel (x, y) (rows downward) is its
// column's index, palette entry i = (i, 0, 0).
struct Source {
    int side;
    std::vector<unsigned char> px;
    RGBQUAD4 quads[256];
    explicit Source(int s) : side(s), px(static_cast<size_t>(s) * s) {
        for (int y = 0; y < s; ++y)
            for (int x = 0; x < s; ++x)
                px[static_cast<size_t>(s - 1 - y) * s + x] = static_cast<unsigned char>(x % 256);
        for (int i = 0; i < 256; ++i)
            quads[i] = RGBQUAD4{0, 0, static_cast<unsigned char>(i), 0};
    }
};

// The red value of the destination pixel at (x, y), rows downward.
int red_at(const Bitmap& b, int x, int y) {
    return b.palette.colors[b.pData[(b.iHeight - 1 - y) * b.iWidth + x]].ucRed;
}

TEST(LakeStretch, ShrinksExpandsAndClipsWithTheSourceShortened) {
    Heap heap(1 << 21);
    const Source src(256);
    struct Case {
        const char* what;
        int dx, dw;
        int probeX, wantRed; // destination column and the source column it shows
    };
    const Case cases[] = {
        {"256 into 128: of columns 19 and 20 the darker", 0, 128, 10, 19},
        {"256 into 512: each column twice", 0, 512, 21, 10},
        {"10 pixels off the left edge", -10, 256, 0, 10},
    };
    for (const Case& c : cases) {
        Bitmap dst;
        ASSERT_TRUE(BmCreate(&dst, 300, 300, nullptr));
        int bg = 0;
        PaletteColorAdd(&dst.palette, cl_colour(1, 2, 3), &bg);
        BmClear(&dst, bg);
        TransparentStretchVXBits(&dst, c.dx, 0, c.dw, c.dw, 0, 0, 256, 256, src.px.data(), 256, 256,
                                 256, src.quads, 0, RGBQUAD4{});
        EXPECT_EQ(red_at(dst, c.probeX, 5), c.wantRed) << c.what;
        EXPECT_EQ(red_at(dst, c.probeX, 5), red_at(dst, c.probeX, std::min(c.dw, 300) - 1))
            << c.what;
        BmDestroy(&dst);
    }
}

TEST(LakeStretch, AOnePixelDarkLineSurvivesAShrink) {
    Heap heap(1 << 20);
    std::vector<unsigned char> px(256 * 256, 1);
    for (int x = 0; x < 256; ++x)
        px[(255 - 101) * 256 + x] = 0; // row 101 from the top, black
    RGBQUAD4 quads[256] = {};
    quads[1] = RGBQUAD4{255, 200, 200, 0};
    for (int dw : {128, 100}) {
        Bitmap dst;
        ASSERT_TRUE(BmCreate(&dst, 128, 128, nullptr));
        TransparentStretchVXBits(&dst, 0, 0, dw, dw, 0, 0, 256, 256, px.data(), 256, 256, 256,
                                 quads, 0, RGBQUAD4{});
        int black = 0;
        for (int y = 0; y < dw; ++y)
            black += red_at(dst, dw / 2, y) == 0;
        EXPECT_EQ(black, 1) << "shrunk to " << dw;
        BmDestroy(&dst);
    }
}

TEST(LakeStretch, AFullPaletteLeavesNewColoursUnwritten) {
    Heap heap(1 << 20);
    const Source src(16);
    Bitmap dst;
    ASSERT_TRUE(BmCreate(&dst, 16, 16, nullptr));
    int index = 0;
    for (unsigned i = 0; i < 256; ++i)
        PaletteColorAdd(&dst.palette, cl_colour(i, 7, 7), &index);
    BmClear(&dst, 200);
    TransparentStretchVXBits(&dst, 0, 0, 16, 16, 0, 0, 16, 16, src.px.data(), 16, 16, 256,
                             src.quads, 0, RGBQUAD4{});
    EXPECT_EQ(dst.pData[0], 200) << "no room for (0, 0, 0): the pixel keeps the background";
}

TEST(LakeRotateCopy, RotationZeroCopiesAWindowAndAQuarterTurnTurnsIt) {
    Heap heap(1 << 20);
    Bitmap src;
    ASSERT_TRUE(BmCreate(&src, 9, 9, nullptr));
    for (int i = 0; i < 81; ++i)
        src.pData[i] = static_cast<unsigned char>(i);
    unsigned char out[5 * 5];
    std::memset(out, 0xEE, sizeof(out));
    BmRotateCopy(&src, 4, 4, 0, out, 5, 5);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c)
            EXPECT_EQ(out[r * 5 + c], (r + 2) * 9 + c + 2) << r << "," << c;
    // Heading 90: the output's top (rows counted upward) shows the source's
    // east.
    BmRotateCopy(&src, 4, 4, 90, out, 5, 5);
    EXPECT_EQ(out[4 * 5 + 2], 4 * 9 + 6) << "top centre shows the source east of the centre";
    EXPECT_EQ(out[2 * 5 + 4], 2 * 9 + 4) << "right of centre shows the source south";
}

} // namespace
