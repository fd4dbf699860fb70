// Graphic context set-up, clip area, pen, colour, write modes and the
// line-pattern cursor.
#include "raster_canvas.h"

#include <gtest/gtest.h>

TEST(RasterContext, InitOddWidthAddressesThirdWordLowHalf) {
    RasterCanvas c(5, 4);
    EXPECT_EQ(c.gc.scrdim.rowsize, 3);
    EXPECT_EQ(c.gc.nbytes, 12u * 4u);
    EXPECT_EQ(c.gc.colour, 0xFFFFu);
    EXPECT_EQ(c.gc.cliplim.px, 4);
    EXPECT_EQ(c.gc.cliplim.py, 3);
    gf_PutPixel(&c.gc, 4, 2);
    EXPECT_EQ(c.buf[2 * 3 + 2], 0x0000FFFFu);
    gf_PutPixel(&c.gc, 3, 2);
    EXPECT_EQ(c.buf[2 * 3 + 1], 0xFFFF0000u);
}

TEST(RasterContext, PenInLogicalCoordinates) {
    RasterCanvas c(800, 480);
    EXPECT_EQ(gr_SetAbsPenPos(&c.gc, 10, 0), GR_OK);
    EXPECT_EQ(c.gc.cp.py, 479);
    PIXELPOS p;
    gr_GetLogicPosition(&c.gc, &p);
    EXPECT_EQ(p.px, 10);
    EXPECT_EQ(p.py, 0);
    EXPECT_EQ(gr_SetRelPenPos(&c.gc, -11, 0), GR_WARN_CLIPPED);
    EXPECT_EQ(c.gc.cp.px, -1); // moved all the same
    EXPECT_EQ(gr_SetRelPenPos(&c.gc, 11, 5), GR_OK);
    EXPECT_EQ(c.gc.cp.py, 474);
}

TEST(RasterContext, ClipAreaClampsAndOrders) {
    struct Case {
        int x, y, w, h;
        ERRORCODE res;
        int x0, r0, x1, r1;
    };
    const Case cases[] = {
        {-5, 0, 20, 10, GR_WARN_CLIPPED, 0, 470, 14, 479},
        {10, 10, 5, 3, GR_OK, 10, 467, 14, 469},
        {790, 470, 20, 20, GR_WARN_CLIPPED, 790, 0, 799, 9},
        {50, 50, 0, 1, GR_OK, 49, 429, 50, 429}, // width 0: the two columns x - 1 and x
    };
    for (const Case& k : cases) {
        RasterCanvas c(800, 480);
        EXPECT_EQ(gr_SetClipArea(&c.gc, k.x, k.y, k.w, k.h), k.res) << k.x;
        EXPECT_EQ(c.gc.cliporig.px, k.x0) << k.x;
        EXPECT_EQ(c.gc.cliporig.py, k.r0) << k.x;
        EXPECT_EQ(c.gc.cliplim.px, k.x1) << k.x;
        EXPECT_EQ(c.gc.cliplim.py, k.r1) << k.x;
    }
}

TEST(RasterContext, ColourFromPaletteOrDirect) {
    RasterCanvas c(8, 8);
    gr_SetColorPalette(test_palette());
    gr_SetColor(&c.gc, static_cast<SLONG>(0x8000FFFFu));
    EXPECT_EQ(gr_GetColor(&c.gc), 0xFFFFu);
    gr_SetColor(&c.gc, 3);
    EXPECT_EQ(gr_GetColor(&c.gc), 0x1003u);
}

TEST(RasterContext, WriteModesPerPixel) {
    RasterCanvas c(4, 1);
    c.buf[0] = 0x12345678u;
    c.gc.colour = 0x0F0F;
    gr_SetGMode(&c.gc, GR_MODE_XOR);
    gf_PutPixel(&c.gc, 1, 0);
    EXPECT_EQ(c.buf[0], 0x1D3B5678u);
    gf_PutPixel(&c.gc, 1, 0);
    EXPECT_EQ(c.buf[0], 0x12345678u); // XOR twice restores
    gr_SetGMode(&c.gc, GR_MODE_AND);
    gf_PutPixel(&c.gc, 0, 0);
    EXPECT_EQ(c.buf[0], 0x12340608u);
    gr_SetGMode(&c.gc, GR_MODE_OR);
    gf_PutPixel(&c.gc, 1, 0);
    EXPECT_EQ(c.buf[0], 0x1F3F0608u);
    c.gc.colour = 0;
    gr_SetGMode(&c.gc, GR_MODE_AND);
    gf_PutPixel(&c.gc, 1, 0);
    EXPECT_EQ(c.buf[0], 0x00000608u); // AND with 0 clears
    gr_SetGMode(&c.gc, 4);            // not a mode: nothing written
    c.gc.colour = 0xFFFF;
    gf_PutPixel(&c.gc, 0, 0);
    EXPECT_EQ(c.buf[0], 0x00000608u);
    U32 w = 0xAAAA5555u;
    gf_SetBit(&w, 32, 0x1234, GR_MODE_REPLACE);
    EXPECT_EQ(w, 0xAAAA5555u);
}

TEST(RasterContext, ToolAndModeWarningsStillApply) {
    RasterCanvas c(8, 8);
    gr_SetDrawingTool(&c.gc, BRUSH);
    EXPECT_EQ(gr_SetGMode(&c.gc, GR_MODE_XOR), GR_WARN_XOR_BRUSH);
    EXPECT_EQ(c.gc.mode, GR_MODE_XOR);
    gr_SetDrawingTool(&c.gc, STD_PEN);
    EXPECT_EQ(gr_SetDrawingTool(&c.gc, BRUSH), GR_WARN_BRUSH_XOR);
    EXPECT_EQ(c.gc.DrTool, BRUSH);
    EXPECT_EQ(gr_SetPixelSize(&c.gc, 0), GR_ERR_PIXEL_SIZE);
    EXPECT_EQ(c.gc.PixelSize, 1);
    EXPECT_EQ(gr_SetPrintingDirection(&c.gc, 360), GR_ERR_DIRECTION);
    EXPECT_EQ(gr_SetPrintingDirection(&c.gc, -1), GR_ERR_DIRECTION);
    EXPECT_EQ(c.gc.PrintDir, 0);
}

TEST(RasterContext, FontSlotsAreChecked) {
    RasterCanvas c(8, 8);
    static FONT f;
    EXPECT_EQ(gr_AddFont(&f, 70), GR_ERR_FONT_SLOT);
    EXPECT_EQ(gr_AddFont(&f, 69), GR_OK);
    EXPECT_EQ(gr_SetFontType(&c.gc, 69), GR_OK);
    EXPECT_EQ(c.gc.fntattrib.Fptr, &f);
    EXPECT_EQ(gr_SetFontType(&c.gc, 70), GR_ERR_FONT_SLOT);
    EXPECT_EQ(c.gc.fntattrib.Ftyp, 69);
    EXPECT_EQ(c.gc.fntattrib.Fptr, &f);
}

TEST(RasterContext, PatternCursorAdvancesBeforeReading) {
    RasterCanvas c(8, 8);
    static const UCHAR pattern[] = {0x0F};
    gr_InitPattern(pattern, 7, 8, 1, 1);
    gr_SetPatternType(&c.gc, 7);
    gr_SetPatternStatus(&c.gc, 1);
    const int expect[] = {1, 1, 1, 0, 0, 0, 0, 1};
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(gf_CheckPattern(&c.gc), expect[i]) << i;

    // Zoom 2: each bit covers two pixels, the first after a reset only one.
    gr_SetPatternZoom(&c.gc, 2, 1);
    gr_ResetPattern(&c.gc);
    const int zoomed[] = {1, 1, 1, 1, 1, 1, 1, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(gf_CheckPattern(&c.gc), zoomed[i]) << i;

    gr_SetPatternStatus(&c.gc, 0);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(gf_CheckPattern(&c.gc), 1);
}

TEST(RasterContext, PatternIndexSelectsWithinSlot) {
    RasterCanvas c(8, 8);
    static const UCHAR table[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
    gr_InitPattern(table, 8, 8, 2, 2);
    gr_SetPatternType(&c.gc, 8);
    EXPECT_EQ(c.gc.ptrnattrib.ptr, table);
    gr_SetPatternIndex(&c.gc, 2);
    EXPECT_EQ(c.gc.ptrnattrib.ptr, table + 4);
    EXPECT_EQ(c.gc.ptrnattrib.zx, 1);
}
