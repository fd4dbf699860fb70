// Text drawing and labelling rules: depth label texts and angles, labels
// that are not drawn, the spacing filter, the name collision table, a
// two-line centred text, and font files broken on purpose.
#include "lake_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using laketest::Heap;

TEST(LakeText, DepthLabelsReadInFeetOrQuarterUnits) {
    struct Case {
        int v;
        bool metric;
        const char* text;
    } cases[] = {{6, true, "1.5"}, {5, true, "1.25"}, {8, true, "2"},   {7, true, "1.75"},
                 {6, false, "6"},  {12, false, "12"}, {1, true, "0.25"}};
    for (const Case& c : cases) {
        char text[16];
        depth_label_text(c.v, c.metric, text, sizeof(text));
        EXPECT_STREQ(text, c.text) << c.v << (c.metric ? " metric" : "");
    }
}

TEST(LakeText, LabelsThatWouldReadUpsideDownAreTurned) {
    struct Case {
        int flip, angle, drawn;
    } cases[] = {{1, 1000, 2800}, {1, 500, 500},  {1, 2699, 4499}, {1, 2700, 2700},
                 {1, -10, 1790},  {1, 901, 2701}, {1, 900, 900},   {0, 1000, 1000}};
    for (const Case& c : cases) {
        FlipText = c.flip;
        EXPECT_EQ(depth_label_angle(c.angle), c.drawn) << c.angle << " flip " << c.flip;
    }
    FlipText = 1;
}

// A spacing table for one test, restored after it.
struct Spots {
    std::vector<TextSpot> spots = std::vector<TextSpot>(kTextSpots);
    Spots() {
        TextInImageBuffer = spots.data();
        nTextInImage = 0;
        TextInImageOverflow = 0;
        DoFilter = 1;
        g_image.bounds = ImageBounds{-100000, -100000, 100000, 100000};
    }
    ~Spots() {
        TextInImageBuffer = nullptr;
        nTextInImage = 0;
        SameDepthFilter = 300;
        DiffDepthFilter = 48;
    }
};

TEST(LakeText, ZeroAndDepthsBelowOneAreNotLabelled) {
    Spots spots;
    ClDrawContext ctx{}; // no font: labels that pass are only recorded
    struct Case {
        const char* digits;
        int offset;
        bool drawn;
    } cases[] = {{"0", 0, false},        {"3", -3, false}, {"4", -3, true},
                 {"12345678", 0, false}, {"00", 0, false}, {"07", 0, true}};
    for (const Case& c : cases) {
        DepthOffset = c.offset;
        const int before = nTextInImage;
        DisplayTextChar(&ctx, c.digits, static_cast<int>(std::strlen(c.digits)),
                        10000 * (before + 1), 0, 0, 14, 0);
        EXPECT_EQ(nTextInImage - before, c.drawn ? 1 : 0) << c.digits << " offset " << c.offset;
    }
    DepthOffset = 0;
}

TEST(LakeText, TheSpacingFilterKeepsLabelsApartAtOneMetrePerPixel) {
    Spots spots;
    SameDepthFilter = 300;
    DiffDepthFilter = 48;
    EXPECT_EQ(FilterNearbyText(20, 0, 0), 0);
    EXPECT_EQ(FilterNearbyText(20, 150, 100), 1) << "the same depth 250 m away";
    EXPECT_EQ(FilterNearbyText(25, 30, 20), 0) << "another depth 50 m away";
    EXPECT_EQ(FilterNearbyText(30, 20, 20), 1) << "another depth 40 m away";
    EXPECT_EQ(FilterNearbyText(20, 200000, 0), 1) << "outside the image";
    // A full table accepts without recording.
    for (int i = nTextInImage; i < kTextSpots; ++i)
        ASSERT_EQ(FilterNearbyText(1000 + i, 60 * i - 60000, 5000), 0) << i;
    EXPECT_EQ(nTextInImage, kTextSpots);
    EXPECT_EQ(FilterNearbyText(99, -5000, -5000), 0);
    EXPECT_EQ(nTextInImage, kTextSpots);
    EXPECT_EQ(TextInImageOverflow, 1);
    DoFilter = 0;
    EXPECT_EQ(FilterNearbyText(20, 0, 0), 0);
    DoFilter = 1;
}

TEST(LakeText, AMoreImportantNameTakesTheOverlappedPlace) {
    std::vector<NameEntry> table(3);
    NamesOnScreenBuffer = table.data();
    nNamesOnScreen = 0;
    MaxNamesOnScreen = 3;
    MinDistBetweenShields = 100;
    EXPECT_EQ(RoomForNameOnScreen("SMALL", 5, 0, 10, 14, 1, 0, 0, 0, 100, 50), 1);
    EXPECT_EQ(RoomForNameOnScreen("BIG", 3, 0, 50, 14, 2, 0, 90, 40, 200, 80), 0);
    ASSERT_EQ(nNamesOnScreen, 1);
    EXPECT_STREQ(table[0].text, "BIG");
    EXPECT_EQ(table[0].priority, 50);
    // A less important one on the place is left out; touching edges overlap.
    EXPECT_EQ(RoomForNameOnScreen("TINY", 4, 0, 5, 14, 3, 0, 200, 80, 300, 100), 0);
    EXPECT_STREQ(table[0].text, "BIG");
    // The same shield shown nearby is not shown again.
    EXPECT_EQ(RoomForNameOnScreen("12", 2, 5001, 0, 14, 0, 0, 1000, 0, 1050, 20), 1);
    EXPECT_EQ(RoomForNameOnScreen("12", 2, 5001, 0, 14, 0, 0, 1200, 0, 1250, 20), 0);
    EXPECT_EQ(RoomForNameOnScreen("12", 2, 5001, 0, 14, 0, 0, 1400, 0, 1450, 20), 1);
    EXPECT_EQ(RoomForNameOnScreen("FULL", 4, 0, 0, 14, 0, 0, 5000, 0, 5050, 20), 0);
    NamesOnScreenBuffer = nullptr;
    nNamesOnScreen = 0;
}

TEST(LakeText, TwoLinesCentredShareTheWiderLinesStartAndTheMiddle) {
    Heap heap(1 << 16);
    TextImages set{};
    // A, B: 3 x 4 of ink; C: 2 x 2.
    std::vector<unsigned char> ink(12 + 12 + 4, 0);
    set.glyphData = ink.data();
    set.slots[glyph_slot('A')] = Glyph{'A', 0, 3, 4};
    set.slots[glyph_slot('B')] = Glyph{'B', 12, 3, 4};
    set.slots[glyph_slot('C')] = Glyph{'C', 24, 2, 2};
    std::vector<unsigned char> px(40 * 40, 9);
    Bitmap bm{};
    bm.iWidth = bm.iHeight = 40;
    bm.pData = px.data();
    TextRender(&set, &bm, "AB\nC", 4, 1, 20, 20, 0, 0, 0xff0000, 0);
    ASSERT_EQ(bm.palette.nColorCount, 1);
    int minX = 40, maxX = -1, minRow = 40, maxRow = -1, inked = 0;
    for (int row = 0; row < 40; ++row)
        for (int x = 0; x < 40; ++x)
            if (px[row * 40 + x] == 0) {
                ++inked;
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minRow = std::min(minRow, row);
                maxRow = std::max(maxRow, row);
            }
    EXPECT_EQ(inked, 24 + 4);
    EXPECT_EQ(minX, 17); // 20 - 6 / 2: both lines start where the wider does
    EXPECT_EQ(maxX, 22);
    EXPECT_EQ(minRow, 17); // rows upward: the block of 6 about row 40 - 20
    EXPECT_EQ(maxRow, 22);
    // The second line, C, lies below the first and starts at its left.
    EXPECT_EQ(px[17 * 40 + 17], 0);
    EXPECT_EQ(px[17 * 40 + 19], 9);
    EXPECT_EQ(px[22 * 40 + 22], 0);
    set.glyphData = nullptr;
}

class LakeFonts : public testing::Test {
  protected:
    void SetUp() override {
        std::snprintf(inst_.szCardPath, sizeof(inst_.szCardPath), "%s/", dir_.path().c_str());
    }
    std::string path(const char* name) const { return dir_.path() + "/" + name; }
    // A glyph file: each glyph's pixels follow the records in order.
    void glyph_file(const char* name, const std::vector<std::array<int, 4>>& glyphs,
                    int pixelBytes) {
        std::vector<unsigned char> b;
        auto u32 = [&b](int v) {
            for (int i = 0; i < 4; ++i)
                b.push_back(static_cast<unsigned char>(static_cast<unsigned>(v) >> (8 * i)));
        };
        const int n = static_cast<int>(glyphs.size());
        u32(4 + 16 * n + pixelBytes);
        u32(n);
        for (const auto& g : glyphs)
            for (int v : g)
                u32(v);
        b.resize(b.size() + static_cast<size_t>(pixelBytes), 0);
        laketest::write_bytes(path(name), b);
    }
    Heap heap_{1 << 18};
    support::TempDir dir_{"korvid-lake-fonts"};
    ClInstance inst_{};
};

TEST_F(LakeFonts, FontListsAndGlyphFilesAreCheckedBeforeUse) {
    TextImages set{};
    EXPECT_EQ(TextImagesInit(&set, &inst_, 18), clError_FontFileIo);
    laketest::write_text(path("fonts.txt"), "");
    EXPECT_EQ(TextImagesInit(&set, &inst_, 18), clError_FontFileEmpty);
    laketest::write_text(path("fonts.txt"), "18 ,f.bin\r\nnonsense\r\n");
    EXPECT_EQ(TextImagesInit(&set, &inst_, 18), clError_FontFileInvalid);
    laketest::write_text(path("fonts.txt"), "14 ,f.bin\r\n");
    EXPECT_EQ(TextImagesInit(&set, &inst_, 18), clError_FontFileMissing);
    // A name longer than an entry holds is cut, never written past it.
    laketest::write_text(path("fonts.txt"), "18 ," + std::string(300, 'n') + "\r\n");
    EXPECT_EQ(TextImagesInit(&set, &inst_, 18), clError_FontFileIo);
    EXPECT_EQ(TextImagesAreValid(&set), 0);

    // 'A' fits its block; 'B' would run 1000 x 1000 bytes past it and is
    // skipped; code 200 takes the slot of every code outside 32-127.
    laketest::write_text(path("fonts.txt"), "18 ,f.bin\r\n");
    const int base = 8 + 16 * 3;
    glyph_file("f.bin", {{'A', base, 2, 2}, {'B', base + 4, 1000, 1000}, {200, base + 4, 1, 2}}, 6);
    ASSERT_EQ(TextImagesInit(&set, &inst_, 18), clError_Success);
    EXPECT_EQ(TextImagesAreValid(&set), 1);
    EXPECT_EQ(set.slots[glyph_slot('A')].code, 'A');
    EXPECT_EQ(set.slots[glyph_slot('A')].offset, 0);
    EXPECT_EQ(set.slots[glyph_slot('B')].code, 0);
    EXPECT_EQ(set.slots[0].code, 200);
    EXPECT_EQ(set.slots[0].offset, 4);
    TextImagesDestroy(&set);
    // A length past the file is an unreadable file.
    glyph_file("f.bin", {{'A', base, 2, 2}}, 4);
    std::vector<unsigned char> b = {0xff, 0xff, 0, 0, 1, 0, 0, 0};
    laketest::write_bytes(path("f.bin"), b);
    EXPECT_EQ(TextImagesInit(&set, &inst_, 18), clError_FontFileIo);
}

// The edges of the printable range and of the table: a glyph for code 127
// has the last slot, and no code a glyph file gives writes past the table
// (the set sits in a frame with a guard behind it).
TEST_F(LakeFonts, EveryCodeOfAGlyphFileLandsInsideTheTable) {
    struct Guarded {
        TextImages set;
        std::array<unsigned char, 64> guard;
    } g{};
    g.guard.fill(0x5A);
    laketest::write_text(path("fonts.txt"), "18 ,f.bin\r\n");
    const std::vector<int> codes = {31, 32, 126, 127, 128, -1, 255, 0x7FFFFFFF, INT32_MIN};
    const int base = 8 + 16 * static_cast<int>(codes.size());
    std::vector<std::array<int, 4>> glyphs;
    // Glyph k is k + 1 pixels wide, so each slot tells which record it holds.
    for (size_t k = 0; k < codes.size(); ++k)
        glyphs.push_back({codes[k], base, static_cast<int>(k) + 1, 1});
    glyph_file("f.bin", glyphs, 16);
    ASSERT_EQ(TextImagesInit(&g.set, &inst_, 18), clError_Success);
    for (unsigned char b : g.guard)
        ASSERT_EQ(b, 0x5A);
    EXPECT_EQ(g.set.slots[glyph_slot(32)].width, 2);
    EXPECT_EQ(g.set.slots[glyph_slot(126)].width, 3);
    EXPECT_EQ(g.set.slots[glyph_slot(127)].width, 4);
    EXPECT_EQ(glyph_slot(127), 96);
    // The last code outside 32-127 in the file holds the shared slot.
    EXPECT_EQ(g.set.slots[0].code, INT32_MIN);

    // A name holding byte 127 draws that glyph: 4 pixels of ink.
    std::vector<unsigned char> px(16 * 8, 9);
    Bitmap bm{};
    bm.iWidth = 16;
    bm.iHeight = 8;
    bm.pData = px.data();
    TextRender(&g.set, &bm, "\x7f", 1, 0, 2, 4, 0, 0, 0xff0000, 0);
    EXPECT_EQ(std::count(px.begin(), px.end(), 0), 4);
    TextImagesDestroy(&g.set);
}

} // namespace
