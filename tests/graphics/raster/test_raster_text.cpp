// Built-in fonts, strings in every direction, 4-bit bitmaps and rotation.
#include "raster_canvas.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace {

using Points = std::set<std::pair<int, int>>;

struct Fonts {
    FONT f9, f11, f15;
    Fonts() {
        fnt_INIT_Zidideziv06x09(&f9);
        fnt_INIT_Zidideziv06x11(&f11);
        fnt_INIT_Zidideziv09x15(&f15);
        gr_AddFont(&f9, 0);
        gr_AddFont(&f11, 1);
        gr_AddFont(&f15, 2);
        gr_SetColorPalette(test_palette());
    }
};

Fonts& fonts() {
    static Fonts f;
    return f;
}

// Distinct glyphs reached through the offset table.
int glyph_count(const FONT& f) {
    std::set<U32> offs;
    for (int c = 0; c < 256; ++c) {
        const UCHAR* e = f.TablePtr + 4 * c;
        offs.insert(e[0] | e[1] << 8 | e[2] << 16 | static_cast<U32>(e[3]) << 24);
    }
    return static_cast<int>(offs.size());
}

} // namespace

TEST(RasterText, BuiltInFontRecordsAndTables) {
    Fonts& f = fonts();
    EXPECT_EQ(fnt_INIT_Zidideziv06x09(nullptr), 1);
    struct Case {
        const FONT* font;
        const char* name;
        int w, h, block, row, desc, glyphs;
        U32 size;
    };
    const Case cases[] = {
        {&f.f9, "Zidideziv06x09", 6, 9, 10, 1, 2, 16, gl_font06x09_size},
        {&f.f11, "Zidideziv06x11", 6, 11, 12, 1, 2, 179, gl_font06x11_size},
        {&f.f15, "Zidideziv09x15", 9, 15, 31, 2, 3, 179, gl_font09x15_size},
    };
    for (const Case& k : cases) {
        EXPECT_STREQ(reinterpret_cast<const char*>(k.font->FontDescr), k.name);
        EXPECT_EQ(k.font->PixWidth, k.w);
        EXPECT_EQ(k.font->PixHeight, k.h);
        EXPECT_EQ(k.font->BlockSize, k.block);
        EXPECT_EQ(k.font->RowSize, k.row);
        EXPECT_EQ(k.font->Descender, k.desc);
        EXPECT_EQ(k.font->FirstChar, 0);
        EXPECT_EQ(k.font->LastChar, 255);
        EXPECT_EQ(glyph_count(*k.font), k.glyphs) << k.name;
        EXPECT_EQ(k.size, static_cast<U32>(1028 + k.glyphs * k.block)) << k.name;
        EXPECT_EQ(std::memcmp(k.font->TablePtr + 1024, "\xFF\xFF\xFF\xFF", 4), 0);
    }
    EXPECT_EQ(gr_GetFontWidth(2), 9);
    EXPECT_EQ(gr_GetFontHeight(1), 11);
    EXPECT_EQ(gr_GetFontDescender(2), 3);
}

TEST(RasterText, StringLengths) {
    fonts();
    RasterCanvas c(10, 10);
    gr_SetFontType(&c.gc, 0);
    gr_SetFontZoom(&c.gc, 2, 1);
    EXPECT_EQ(gr_GetPStrLen(&c.gc, "12.5", 'S'), 48);
    EXPECT_EQ(gr_GetPStrLen(&c.gc, "\003abcdef", 'l'), 36);
    EXPECT_EQ(gr_GetPStrLen(&c.gc, "12", 'X'), -1);
    EXPECT_EQ(gr_GetPStrLen(&c.gc, "", 's'), 0);
    PIXELDIM d;
    gr_SetFontZoom(&c.gc, 1, 2);
    EXPECT_EQ(gr_StringPixelDim(&c.gc, "abc", &d), GR_OK);
    EXPECT_EQ(d.pw, 18);
    EXPECT_EQ(d.ph, 18);
    gr_SetPrintingDirection(&c.gc, 90);
    EXPECT_EQ(gr_StringPixelDim(&c.gc, "abc", &d), GR_ERR_DIRECTION);
}

TEST(RasterText, FastGlyphFillsItsCellAndAdvances) {
    Fonts& f = fonts();
    RasterCanvas c(40, 120);
    gr_SetFontType(&c.gc, 1);
    c.gc.colour = 0xF800;
    c.gc.cp = {10, 100};
    EXPECT_EQ(gr_PrintString(&c.gc, "A"), GR_OK);
    EXPECT_EQ(c.gc.cp.px, 16);
    EXPECT_EQ(c.gc.cp.py, 100);
    Points cell;
    for (int r = 90; r <= 100; ++r)
        for (int x = 10; x <= 15; ++x)
            cell.insert({x, r});
    EXPECT_EQ(c.set_points(), cell);
    // Ink where the glyph's bits are set, the background (palette 0) elsewhere.
    const UCHAR* e = f.f11.TablePtr + 4 * 'A';
    const UCHAR* g = f.f11.TablePtr + (e[0] | e[1] << 8);
    for (int i = 0; i < 11; ++i)
        for (int j = 0; j < 6; ++j)
            EXPECT_EQ(c.at(10 + j, 100 - i), ((g[1 + i] >> j) & 1) ? 0xF800 : 0x1000)
                << i << "," << j;
    EXPECT_EQ(c.gc.colour, 0xF800u);

    // Transparent: only the ink.
    c.clear();
    gr_SetTranspAttr(&c.gc, 1, 0);
    c.gc.cp = {10, 100};
    gr_PrintString(&c.gc, "A");
    for (auto [x, r] : c.set_points())
        EXPECT_EQ(c.at(x, r), 0xF800);
    // Clipped pixels make a warning, not an error.
    c.gc.cp = {36, 5};
    EXPECT_EQ(gr_PrintString(&c.gc, "AB"), GR_WARN_CLIPPED);
    EXPECT_EQ(c.gc.cp.px, 48);
}

// A transparent glyph writes its ink, through the write mode, on exactly
// the pixels its rows' bits set and nowhere else: every character of the
// three fonts, wholly inside the clip area, inside it to the pixel, and
// with one column or row of its cell cut off at each side, in every write
// mode; a glyph that loses ink to the cut warns.
TEST(RasterText, TransparentGlyphsWriteTheirBitsInEveryModeAndClip) {
    Fonts& f = fonts();
    const FONT* table[] = {&f.f9, &f.f11, &f.f15};
    struct CLIP {
        int x0, x1, r0, r1; // columns and rows kept, inclusive
    };
    const U16 ink = 0x9C31;
    constexpr int kX = 20, kTop = 34; // the cell's left column and its first row from the top
    for (int type = 0; type < 3; ++type) {
        const FONT& font = *table[type];
        const int h = font.PixHeight;
        for (int ch = 32; ch < 127; ++ch) {
            const UCHAR* e = font.TablePtr + 4 * ch;
            const UCHAR* g = font.TablePtr + (e[0] | e[1] << 8 | e[2] << 16 | U32{e[3]} << 24);
            const int w = std::min<int>(g[0], font.PixWidth);
            const int last = kX + w - 1, bottom = kTop, top = kTop - (h - 1);
            const CLIP clips[] = {{0, 39, 0, 39},       {kX, last, top, bottom},
                                  {kX + 1, 39, 0, 39},  {0, last - 1, 0, 39},
                                  {0, 39, top + 1, 39}, {0, 39, 0, bottom - 1}};
            for (const CLIP& k : clips)
                for (UCHAR mode : {GR_MODE_REPLACE, GR_MODE_AND, GR_MODE_OR, GR_MODE_XOR}) {
                    RasterCanvas c(40, 40);
                    for (size_t i = 0; i < c.buf.size(); ++i)
                        c.buf[i] = 0x5A5A3C3Cu * static_cast<U32>(i + 1);
                    const std::vector<U32> before = c.buf;
                    gr_SetFontType(&c.gc, type);
                    gr_SetTranspAttr(&c.gc, 1, 0);
                    // The clip area in logical units: y counts up from the bottom row.
                    gr_SetClipArea(&c.gc, k.x0, 39 - k.r1, k.x1 - k.x0 + 1, k.r1 - k.r0 + 1);
                    c.gc.colour = ink;
                    c.gc.mode = mode;
                    c.gc.cp = {kX, kTop};
                    const ERRORCODE res = gf_PrintFastChar(&c.gc, static_cast<UCHAR>(ch));
                    bool cut = false;
                    for (int r = 0; r < 40; ++r)
                        for (int x = 0; x < 40; ++x) {
                            const U32 word = before[static_cast<size_t>(r) * 20 + x / 2];
                            const U16 was = static_cast<U16>((x & 1) ? word >> 16 : word);
                            const int i = kTop - r, j = x - kX;
                            const bool bit = i >= 0 && i < h && j >= 0 && j < w &&
                                             ((g[1 + i * font.RowSize + (j >> 3)] >> (j & 7)) & 1);
                            const bool in = x >= k.x0 && x <= k.x1 && r >= k.r0 && r <= k.r1;
                            cut = cut || (bit && !in);
                            U16 want = was;
                            if (bit && in)
                                want = mode == GR_MODE_REPLACE ? ink
                                       : mode == GR_MODE_AND   ? was & ink
                                       : mode == GR_MODE_OR    ? was | ink
                                                               : was ^ ink;
                            ASSERT_EQ(c.at(x, r), want)
                                << "font " << type << " char " << ch << " clip " << k.x0 << ".."
                                << k.x1 << " x " << k.r0 << ".." << k.r1 << " mode " << int(mode)
                                << " at " << x << ", " << r;
                        }
                    EXPECT_EQ(res, cut ? GR_WARN_CLIPPED : GR_OK) << type << " " << ch;
                    EXPECT_EQ(c.gc.cp.px, kX + w);
                }
        }
    }
}

TEST(RasterText, GeneralGlyphMatchesTheFastOneAndTurns) {
    fonts();
    RasterCanvas fast(100, 100), zoomed(100, 100), left(100, 100), right(100, 100);
    for (RasterCanvas* c : {&fast, &zoomed, &left, &right}) {
        gr_SetFontType(&c->gc, 2);
        c->gc.cp = {30, 70};
        c->gc.colour = 0x07E0;
        gr_SetTranspAttr(&c->gc, 1, 0);
    }
    gf_PrintFastChar(&fast.gc, 'R');
    gr_SetFontZoom(&zoomed.gc, 2, 3);
    gf_PrintChar(&zoomed.gc, 'R');
    EXPECT_EQ(zoomed.gc.cp.px, 48);
    gr_SetFontDirection(&left.gc, 2);
    gf_PrintChar(&left.gc, 'R');
    EXPECT_EQ(left.gc.cp.py, 61); // up by the width
    gr_SetFontDirection(&right.gc, 3);
    gf_PrintChar(&right.gc, 'R');
    EXPECT_EQ(right.gc.cp.py, 79);
    for (auto [x, r] : fast.set_points()) {
        const int j = x - 30, i = 70 - r;
        for (int k = 0; k < 3; ++k)
            for (int m = 0; m < 2; ++m)
                EXPECT_TRUE(zoomed.at(30 + 2 * j + m, 70 - 3 * i - k));
        EXPECT_TRUE(left.at(30 - i, 70 - j));  // a quarter turn counter-clockwise
        EXPECT_TRUE(right.at(30 + i, 70 + j)); // a quarter turn clockwise
    }
    EXPECT_EQ(zoomed.set_points().size(), fast.set_points().size() * 6);
    EXPECT_EQ(left.set_points().size(), fast.set_points().size());
}

TEST(RasterText, PrintingDirections) {
    fonts();
    // 180 degrees: "AB" prints B at the pen, then A to its left.
    RasterCanvas a(80, 40), b(80, 40);
    for (RasterCanvas* c : {&a, &b}) {
        gr_SetFontType(&c->gc, 1);
        gr_SetTranspAttr(&c->gc, 1, 0);
    }
    gr_SetPrintingDirection(&a.gc, 180);
    a.gc.cp = {40, 20};
    gr_PrintString(&a.gc, "AB");
    EXPECT_EQ(a.gc.cp.px, 28);
    b.gc.cp = {34, 20};
    gr_PrintString(&b.gc, "AB");
    EXPECT_EQ(a.set_points(), b.set_points());

    struct Case {
        int dir, dx, dy;
    };
    // 6 x 11 cell: the diagonal lies at about 61 degrees.
    const Case cases[] = {{45, 6, 6},    {90, 0, 11},   {135, -6, 6}, {200, -6, -2},
                          {270, 0, -11}, {300, 6, -10}, {61, 6, 11},  {10, 6, 1}};
    for (const Case& k : cases) {
        RasterCanvas c(10, 10);
        gr_SetFontType(&c.gc, 1);
        gr_SetPrintingDirection(&c.gc, k.dir);
        c.gc.cp = {100, 100};
        gf_PrintChar(&c.gc, 'x');
        EXPECT_EQ(c.gc.cp.px - 100, k.dx) << k.dir;
        EXPECT_EQ(100 - c.gc.cp.py, k.dy) << k.dir;
    }
}

TEST(RasterText, BitmapsInFourDirections) {
    fonts();
    // One 4 x 2 entry: bottom row 1 2 3 4, top row 5 6 7 8.
    static const UCHAR table[] = {0x12, 0x34, 0x56, 0x78};
    RasterCanvas c(60, 80);
    gr_InitBitmap(&c.gc, table, 5, 4, 2, 4);
    EXPECT_EQ(BitmapInfo[5].rowsize, 2);
    c.gc.cp = {20, 50};
    gr_SetBitmapDirection(&c.gc, 2);
    EXPECT_EQ(gr_PrintBitmapWithType(&c.gc, 5, 0), GR_OK);
    Points expect;
    for (int x = 17; x <= 20; ++x)
        for (int r = 50; r <= 51; ++r)
            expect.insert({x, r});
    EXPECT_EQ(c.set_points(), expect);
    EXPECT_EQ(c.at(20, 50), 0x1001); // pixel 0 of row 0
    EXPECT_EQ(c.at(17, 51), 0x1008);
    EXPECT_EQ(c.gc.bmpattrib.ptr, table);
    EXPECT_EQ(c.gc.cp.px, 20);

    const struct {
        int dir, x, r; // where pixel 1 of row 1 (value 6) lands
    } turns[] = {{0, 21, 49}, {1, 21, 51}, {2, 19, 51}, {3, 19, 49}};
    for (auto t : turns) {
        c.clear();
        gr_SetBitmapDirection(&c.gc, static_cast<PRINTDIR>(t.dir));
        gr_PrintBitmapWithType(&c.gc, 5, 0);
        EXPECT_EQ(c.at(t.x, t.r), 0x1006) << t.dir;
        EXPECT_EQ(c.at(20, 50), 0x1001) << t.dir;
    }
    // Zoom and transparency.
    c.clear();
    gr_SetBitmapDirection(&c.gc, 0);
    gr_SetBitmapZoom(&c.gc, 2, 2);
    gr_SetTranspAttr(&c.gc, 1, 3);
    gr_PrintBitmapWithType(&c.gc, 5, 0);
    EXPECT_EQ(c.set_points().size(), 7u * 4u);
    EXPECT_EQ(c.at(27, 47), 0x1008);
}

TEST(RasterRotation, AnglesAndTurnedPoints) {
    GP_ROTCONTEXT rc;
    gr_ResetRotationContext(&rc);
    EXPECT_EQ(rc.IntCosAngle, 1024);
    EXPECT_EQ(rc.Quadrant, 1);

    gr_SetRotationAngle(&rc, 270);
    EXPECT_NEAR(rc.AngleRad, -M_PI / 2, 1e-6);
    EXPECT_EQ(rc.Quadrant, 4);
    EXPECT_EQ(rc.AngleNorm, 0.0);
    EXPECT_EQ(rc.IntSinAngle, -1024);
    EXPECT_EQ(rc.IntCosAngle, 0);
    SINT x, y;
    gr_RotatePoint(&rc, 1024, 0, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, -1024);

    gr_SetRotationAngle(&rc, 30);
    EXPECT_EQ(rc.IntSinAngle, 512);
    EXPECT_EQ(rc.IntCosAngle, 886);
    const struct {
        int x, y, rx, ry;
    } turns[] = {{100, 0, 87, 50}, {0, 100, -50, 87}, {-100, 0, -87, -50}};
    for (auto t : turns) {
        gr_RotatePoint(&rc, t.x, t.y, &x, &y);
        EXPECT_EQ(x, t.rx);
        EXPECT_EQ(y, t.ry);
    }
    gr_PutStraightPoint(&rc, 87, 50, &x, &y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 0);

    const struct {
        double in, norm;
        int quadrant;
    } angles[] = {{725, 5, 1},    {-540, 180, 3}, {-180, 180, 3},
                  {181, -179, 3}, {100, 100, 2},  {-100, -100, 4}};
    for (auto a : angles) {
        gr_SetRotationAngle(&rc, a.in);
        EXPECT_NEAR(rc.AngleRad * 57.29577951, a.norm, 1e-6) << a.in;
        EXPECT_EQ(rc.Quadrant, a.quadrant) << a.in;
    }
    gr_SetRotationAngle(&rc, 10);
    gr_StepRotationAngle(&rc, 20);
    EXPECT_EQ(rc.IntSinAngle, 512);
    rc.RotAreaDestOrg = {5, 5};
    gr_SetRotationAngle(&rc, 0);
    EXPECT_EQ(rc.RotAreaDestOrg.px, 0);
    gr_SetRotationAreaDim(&rc, 10, 20);
    EXPECT_EQ(rc.RotAreaDim.pw, 9);
    EXPECT_EQ(rc.RotAreaDim.ph, 19);
}
