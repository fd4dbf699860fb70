// Bitmap fonts and strings, the generated fonts, TrueType text and the
// generated text tables.
#include "canvas.h"
#include "graphics/g_charset.h"
#include "graphics/g_fontdata.h"
#include "graphics/g_internal.h"
#include "graphics/g_truetype_internal.h"
#include "graphics/graphics.h"
#include "lang/units.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A small hand-made font: 'A' 10 wide (two bytes a row), 'B' 7 wide,
// 'C' 8 wide, cell 12 high with descender 3.
const BYTE kGlyphA[24] = {0xFF, 0xC0, 0x80, 0x40, 0x80, 0x40, 0x80, 0x40, 0x80, 0x40, 0x80, 0x40,
                          0x80, 0x40, 0x80, 0x40, 0x80, 0x40, 0x80, 0x40, 0x80, 0x40, 0xFF, 0xC0};
const BYTE kGlyphB[12] = {0xFE, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x02};
const BYTE kGlyphC[12] = {0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const CHAR_DESC kA{kGlyphA, 10}, kB{kGlyphB, 7}, kC{kGlyphC, 8};
const CHAR_DESC* const kTable[256] = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, &kA,     &kB,     &kC};
const FONT_DEF kFont{{kTable}, 12, 2, 3, 10, 1};

TEST(BitmapFont, GlyphRowsLandFromTheBaseline) {
    Canvas c(200, 200);
    const POINT at{100, 100};
    G_FONTS_vPut(c.bm(), 1, &at, &kFont, 'A');
    EXPECT_EQ(c.at(100, 108), 1); // row 0
    EXPECT_EQ(c.at(109, 108), 1); // tenth pixel, second byte
    EXPECT_EQ(c.at(110, 108), 0);
    EXPECT_EQ(c.at(100, 97), 1); // row 11
    EXPECT_EQ(c.at(101, 98), 0);
    EXPECT_EQ(c.count(1), 10 + 10 + 2 * 10);
}

TEST(BitmapFont, Metrics) {
    const FONT_DEF f{{nullptr}, 22, 4, 4, 11, 1};
    EXPECT_EQ(G_FONTS_u32GetCoreHeight(&f), 14u);
    EXPECT_EQ(G_FONTS_u32GetWidth(&f, 'x'), 6u); // no glyph table
    EXPECT_EQ(G_FONTS_u32GetWidth(nullptr, 'x'), 0u);
    EXPECT_EQ(G_FONTS_u32GetHeight(nullptr), 0u);
    EXPECT_EQ(G_FONTS_u32GetWidth(&kFont, 'Z'), 12u); // missing glyph: the height
    EXPECT_EQ(G_FONTS_u32GetAscenderHeight(&kFont), 2u);
    EXPECT_EQ(G_FONTS_u32GetDescenderHeight(&kFont), 3u);
    EXPECT_EQ(G_FONTS_u32GetMaxWidth(&kFont), 10u);
    EXPECT_EQ(G_FONTS_u32GetInterCharSpacing(&kFont), 1u);
    EXPECT_EQ(G_STRING_u32GetHeight(&kFont), 12u);
}

TEST(BitmapFont, MissingGlyphsAndTablesDrawBoxes) {
    Canvas c(50, 50);
    const POINT at{5, 5};
    G_FONTS_vPut(c.bm(), 1, &at, &kFont, 'Z');
    EXPECT_EQ(c.count(1), 11 * 11);
    const FONT_DEF bare{{nullptr}, 22, 4, 4, 11, 1};
    G_FONTS_vPut(c.bm(), 2, &at, &bare, 'Z');
    EXPECT_EQ(c.count(2), 36);
}

TEST(BitmapFont, StringsAdvanceTheAnchor) {
    const BYTE bc[] = {'B', 'C', 0};
    EXPECT_EQ(G_STRING_u32GetWidth(&kFont, bc), 15u);
    EXPECT_EQ(G_STRING_u32GetWidth(&kFont, nullptr), 0u);
    const BYTE empty[] = {0};
    EXPECT_EQ(G_STRING_u32GetWidth(&kFont, empty), 0u);
    Canvas c(200, 200);
    POINT at{100, 100};
    G_STRING_vPut(c.bm(), 1, &at, &kFont, bc);
    EXPECT_EQ(at.x, 115);
    EXPECT_EQ(c.at(106, 97), 1); // B's last row, bit 6
    G_STRING_vPut(c.bm(), 1, &at, &kFont, nullptr);
    EXPECT_EQ(at.x, 115);
}

// What a string must draw, worked out from the glyph bits one pixel at a
// time: each set bit of a glyph row inside the clip takes the colour, a
// missing glyph is the box of the font's height. Returns the anchor after.
S32 reference_string(BITMAP* b, COLOR colour, POINT at, const FONT_DEF* f, const BYTE* s) {
    const S64 top = S64{at.y} + f->u32Height - f->u32Descender - 1;
    for (; *s != 0; ++s) {
        const CHAR_DESC* d = f->ppCharDesc[*s];
        if (d == nullptr) {
            G_BOX_vDrawFilled(b, colour, &at, f->u32Height - 1, f->u32Height - 1);
            at.x += static_cast<S32>(f->u32Height);
            continue;
        }
        const U32 bytes = (d->u32Width + 7) / 8;
        for (U32 r = 0; r < f->u32Height; ++r)
            for (U32 k = 0; k < 8 * bytes; ++k) {
                const S64 x = S64{at.x} + k, y = top - r;
                if ((d->pBuffer[r * bytes + k / 8] & (0x80u >> (k % 8))) == 0) continue;
                if (x < b->s32ClipLeft || x > b->s32ClipRight || y < b->s32ClipBottom ||
                    y > b->s32ClipTop)
                    continue;
                G_PIXEL_vPut(b, static_cast<S32>(x), static_cast<S32>(y), colour);
            }
        at.x += static_cast<S32>(d->u32Width);
    }
    return at.x;
}

TEST(BitmapFont, StringsDrawWhatTheirGlyphBitsSayAtEveryClipEdge) {
    // Strings and single glyphs against the pixel-by-pixel reference, in a
    // bitmap whose clip stops short of its edges, with glyphs wholly inside
    // (written a block of eight pixels at a time), reaching the clip's last
    // column exactly, one pixel past it and past each other edge.
    constexpr U32 W = 120, H = 90;
    constexpr S32 kLeft = 6, kRight = 101, kBottom = 5, kTop = 80;
    const BYTE abc[] = "ABCBA", digits[] = "W0123", big[] = "8", holes[] = "AZB";
    const struct {
        const FONT_DEF* font;
        const BYTE* text;
        S32 x, y;
    } cases[] = {
        {&kFont, abc, 20, 30},                    // inside
        {&kFont, abc, kLeft - 3, 30},             // over the left edge
        {&kFont, abc, kRight - 47, 30},           // the last block ends on the clip
        {&kFont, abc, kRight - 46, 30},           // ... and one pixel past it
        {&kFont, abc, kRight - 40, 30},           // its ink cut by the clip
        {&kFont, abc, 20, kTop - 4},              // over the top
        {&kFont, abc, 20, kBottom - 2},           // over the bottom
        {&kFont, holes, 20, 30},                  // a missing glyph between two
        {&korvid_11x14_font_def, digits, 30, 40}, // the labels' font
        {&korvid_11x14_font_def, digits, kRight - 50, 40},
        {&korvid_11x14_font_def, digits, kRight - 60, kTop - 12},
        {&korvid_11x14_font_def, digits, -500, 40}, // wholly outside
        {&f34x62_font_def, big, 30, 10},            // five bytes a row
        {&f34x62_font_def, big, kRight - 39, 10},   // the last byte ends on the clip
        {&f34x62_font_def, big, kRight - 38, 10},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.text << " at " << k.x << "," << k.y);
        Canvas want(W, H, 0x7777), string(W, H, 0x7777), glyphs(W, H, 0x7777);
        for (Canvas* c : {&want, &string, &glyphs}) {
            BITMAP* b = c->bm();
            b->s32ClipLeft = kLeft, b->s32ClipRight = kRight;
            b->s32ClipBottom = kBottom, b->s32ClipTop = kTop;
        }
        const S32 end = reference_string(want.bm(), 0x0F0F, POINT{k.x, k.y}, k.font, k.text);
        POINT at{k.x, k.y};
        G_STRING_vPut(string.bm(), 0x0F0F, &at, k.font, k.text);
        EXPECT_EQ(at.x, end);
        POINT one{k.x, k.y};
        for (const BYTE* c = k.text; *c != 0; ++c) {
            G_FONTS_vPut(glyphs.bm(), 0x0F0F, &one, k.font, *c);
            one.x += static_cast<S32>(G_FONTS_u32GetWidth(k.font, *c));
        }
        for (U32 y = 0; y < H; ++y)
            for (U32 x = 0; x < W; ++x) {
                ASSERT_EQ(string.at(x, y), want.at(x, y)) << "string at " << x << "," << y;
                ASSERT_EQ(glyphs.at(x, y), want.at(x, y)) << "glyph at " << x << "," << y;
            }
        EXPECT_TRUE(string.guards_intact() && glyphs.guards_intact());
    }
}

TEST(BitmapFontDeathTest, NullFontIsFatal) {
    Canvas c(10, 10);
    const POINT at{1, 1};
    EXPECT_EXIT(G_FONTS_vPut(c.bm(), 1, &at, nullptr, 'A'), ::testing::ExitedWithCode(10), "");
    EXPECT_EXIT(G_FONTS_vPut(c.bm(), 1, nullptr, &kFont, 'A'), ::testing::ExitedWithCode(10), "");
}

TEST(GeneratedFonts, CellsFollowTheirNames) {
    const struct {
        const FONT_DEF* font;
        U32 height, core;
        int set;
    } fonts[] = {{&korvid_11x14_font_def, 22, 14, 0}, {&korvid_11x14_Cro_Rus_font_def, 22, 14, 1},
                 {&korvid_16x17_font_def, 27, 17, 0}, {&korvid_16x17_Cro_Rus_font_def, 27, 17, 1},
                 {&f15x21_font_def, 21, 21, 0},       {&f18x32_font_def, 32, 32, 0},
                 {&f21x38_font_def, 38, 38, 0},       {&f34x62_font_def, 62, 62, 0}};
    for (const auto& f : fonts) {
        EXPECT_EQ(G_FONTS_u32GetHeight(f.font), f.height);
        EXPECT_EQ(G_FONTS_u32GetCoreHeight(f.font), f.core);
        // Every character of the font's set has a glyph, the degree sign too.
        for (int code = 33; code < 256; ++code)
            if (g_aCharset[f.set][code] != 0 && g_aCharset[f.set][code] < 0x2000) {
                EXPECT_NE(f.font->ppCharDesc[code], nullptr) << f.height << " code " << code;
            }
        ASSERT_NE(f.font->ppCharDesc[G_CHARSET_DEGREE], nullptr);
        EXPECT_EQ(G_FONTS_u32GetWidth(f.font, ' '), f.font->ppCharDesc[' ']->u32Width);
    }
    // Numeral fonts keep their digits in even columns.
    EXPECT_EQ(G_FONTS_u32GetWidth(&f15x21_font_def, '0'), 15u);
    EXPECT_EQ(G_FONTS_u32GetWidth(&f15x21_font_def, '7'), 15u);
    EXPECT_EQ(G_FONTS_u32GetWidth(&f34x62_font_def, '1'), 34u);
    // A capital fills the core height of the 11x14 font: 14 rows above the baseline.
    Canvas c(40, 40);
    const POINT at{2, 10};
    G_FONTS_vPut(c.bm(), 1, &at, &korvid_11x14_font_def, 'H');
    int top = -1, bottom = 99;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            if (c.at(x, y) == 1) top = std::max(top, y), bottom = std::min(bottom, y);
    EXPECT_EQ(bottom, 10);
    EXPECT_EQ(top - bottom + 1, 14);
}

TEST(TextTables, UnitLabelsUseTheDegreeByte) {
    EXPECT_STREQ(lang::kts_LC[0], "kts");
    EXPECT_STREQ(lang::Degrees_C[0], "\xBA"
                                     "C");
    EXPECT_STREQ(lang::Degrees[5], "\xBA");
    EXPECT_STREQ(lang::Volume_Gallons[16], "U.S. Gallons"); // untranslated: English
}

// --- TrueType ------------------------------------------------------------------

class TrueType : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ASSERT_TRUE(G_TRUETYPE_bInit()); }
    static void TearDownTestSuite() { G_TRUETYPE_vRemoveList(); }
    void SetUp() override { G_TRUETYPE_vSelectFontSet(0); }
};

TEST_F(TrueType, CoveragePixelRule) {
    using g_internal::tt_pixel;
    EXPECT_EQ(tt_pixel(0xFFFF, 0x0000, 209), 0xFFFF);
    EXPECT_NE(tt_pixel(0xFFFF, 0x0000, 208), 0xFFFF);
    EXPECT_EQ(tt_pixel(0xFFFF, 0x0000, 208) >> 11, (208 * 31) / 255);
    EXPECT_EQ(tt_pixel(0xFFFF, 0x1234, 47), 0x1234);
    EXPECT_NE(tt_pixel(0xFFFF, 0x1234, 48), 0x1234);
}

TEST_F(TrueType, WidthRules) {
    const U32 a = G_TRUETYPE_u32GetWidth("A", 22, 0);
    ASSERT_GT(a, 1u);
    const U32 wA = a - 1; // glyph width; the gap at height 22 is 1
    EXPECT_EQ(G_TRUETYPE_u32GetWidth("A A", 22, 0), 2 * (wA + 1) + 11);
    EXPECT_EQ(G_TRUETYPE_u32GetWidth(" ", 22, 0), 11u);
    EXPECT_EQ(G_TRUETYPE_u32GetWidth("", 22, 0), 0u);
    // At height 64 the gap is 2.
    EXPECT_EQ(G_TRUETYPE_u32GetWidth("  ", 64, 0), 64u);
    // Fixed-width digits: each digit measures as "0".
    const U32 zero = G_TRUETYPE_u32GetWidth("0", 22, 0), dot = G_TRUETYPE_u32GetWidth(".", 22, 0);
    EXPECT_EQ(G_TRUETYPE_u32GetWidthNumWidthFixed("1.1", 22, 0), 2 * zero + dot);
    // A character whose glyph is empty advances by the gap only.
    EXPECT_EQ(G_TRUETYPE_u32GetWidth("\xA0", 22, 0), 1u);
}

TEST_F(TrueType, SecondDrawingUsesTheGlyphList) {
    G_TRUETYPE_vRemoveList();
    Canvas c(200, 60);
    const POINT at{5, 10};
    G_TRUETYPE_vPut(c.bm(), "Hello 42", &at, 0xFFFF, 20, 0);
    const U32 after_first = g_truetype_u32FreeTypeLookups();
    EXPECT_EQ(g_truetype_u32CachedGlyphs(), 6u); // H e l o 4 2
    Canvas d(200, 60);
    G_TRUETYPE_vPut(d.bm(), "Hello 42", &at, 0xFFFF, 20, 0);
    EXPECT_EQ(g_truetype_u32FreeTypeLookups(), after_first);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_EQ(c.at(x, y), d.at(x, y));
    EXPECT_GT(c.count(0xFFFF), 30);
    G_TRUETYPE_vRemoveList();
    EXPECT_EQ(g_truetype_u32CachedGlyphs(), 0u);
}

TEST_F(TrueType, TextRisingAboveTheTopRowIsAbandoned) {
    Canvas c(200, 480);
    const POINT at{5, 478};
    G_TRUETYPE_vPut(c.bm(), "HHH", &at, 0xFFFF, 20, 0);
    EXPECT_EQ(c.count(0), 200 * 480);
}

TEST_F(TrueType, FontSetsSelectCharacterMaps) {
    const struct { int set, map; } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {-1, 2}};
    for (const auto& k : cases) {
        G_TRUETYPE_vSelectFontSet(k.set);
        EXPECT_EQ(g_truetype_nCurrentCharmap(), k.map) << k.set;
    }
    // The same byte is another letter in another set: 0xC3 is A-tilde in
    // set 0 and the Cyrillic Ge in set 1.
    G_TRUETYPE_vSelectFontSet(1);
    const U32 cyr = G_TRUETYPE_u32GetWidth("\xC3", 30, 0); // Cyrillic Ge
    G_TRUETYPE_vSelectFontSet(0);
    const U32 lat = G_TRUETYPE_u32GetWidth("\xC3", 30, 0); // A-tilde
    EXPECT_NE(cyr, lat);
}

TEST_F(TrueType, DrawingsStayInsideTheBitmapAndItsClip) {
    Canvas c(120, 50, 0x0000);
    c.bm()->s32ClipLeft = 10, c.bm()->s32ClipRight = 100, c.bm()->s32ClipBottom = 5,
    c.bm()->s32ClipTop = 40;
    const char* long_text =
        "The quick brown fox jumps over the lazy dog 0123456789 again and again";
    const POINT anchors[] = {{-50, 10}, {60, -20}, {90, 30}, {-100000, 100000}, {2000000000, 20}};
    for (const POINT& a : anchors) {
        G_TRUETYPE_vPut(c.bm(), long_text, &a, 0xFFFF, 30, 0);
        G_TRUETYPE_vPutNumWidthFixed(c.bm(), "12345678901234567890", &a, 0xFFFF, 30, 0);
        G_TRUETYPE_vPutOutlined(c.bm(), long_text, &a, 0xFFFF, 30, 0, 0x001F);
    }
    std::string very_long(2000, 'W');
    const POINT a{20, 20}, centre{0, 0};
    G_TRUETYPE_vPutOutlined(c.bm(), very_long.c_str(), &a, 0xFFFF, 400, 0, 0x001F);
    G_TRUETYPE_vPutOutlined(c.bm(), "x", &a, 0xFFFF, 100000, 0, 0x001F);
    EXPECT_TRUE(c.guards_intact());
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 120; ++x)
            if (x < 10 || x > 100 || y < 5 || y > 40) {
                ASSERT_EQ(c.at(x, y), 0) << x << "," << y;
            }
    // Rotated text is placed like a rotated image, which writes the whole
    // bitmap; it still never leaves it, even for a text too long for the
    // rotation work image.
    for (const POINT& p : anchors)
        G_TRUETYPE_vPutRotated(c.bm(), long_text, &p, &centre, 0.7, 0xFFFF, 30, 0);
    G_TRUETYPE_vPutRotated(c.bm(), very_long.c_str(), &a, &centre, 1.0, 0xFFFF, 60, 0);
    G_TRUETYPE_vPutRotated(c.bm(), "x", &a, &centre, 1.0, 0xFFFF, 100000, 0);
    EXPECT_TRUE(c.guards_intact());
}

TEST_F(TrueType, StartsAgainCleanly) {
    const U32 before = G_TRUETYPE_u32GetWidth("Restart", 24, 0);
    Canvas c(100, 40);
    const POINT at{2, 8};
    G_TRUETYPE_vPut(c.bm(), "Restart", &at, 0xFFFF, 24, 0);
    ASSERT_TRUE(G_TRUETYPE_bInit()); // LeakSanitizer reports what the first start leaves
    EXPECT_EQ(g_truetype_u32CachedGlyphs(), 0u);
    EXPECT_EQ(G_TRUETYPE_u32GetWidth("Restart", 24, 0), before);
}

TEST_F(TrueType, OutlinedTextHasAHalo) {
    Canvas c(200, 80, 0x0000);
    const POINT at{10, 20};
    G_TRUETYPE_vPutOutlined(c.bm(), "Hi", &at, 0xFFFF, 30, 0, 0x001F);
    EXPECT_GT(c.count(0xFFFF), 20);
    EXPECT_GT(c.count(0x001F), 20); // solid halo two pixels around the strokes
}

} // namespace
