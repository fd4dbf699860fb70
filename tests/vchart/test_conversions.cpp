// Zoom, view, pixel conversions and the range arithmetic on maps set up in
// memory: the rounding of the integer conversions, maps across the 180th
// meridian, degenerate maps, and the range ladders.
#include "vchart/Gp2Chart.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

MAPCONTEXT2 map_of(SLONG west, SLONG south, SLONG east, SLONG north, SLONG rx, SLONG ry,
                   SINT max_scale = 10) {
    MAPCONTEXT2 m;
    std::memset(&m, 0, sizeof m);
    ch2_ClearMapHeader(&m);
    ch2_ClearMapZoom(&m);
    MAPHEADER2& h = m.sMapHeader;
    h.iChartDeviceId = 0;
    h.iMapId = 0;
    h.slLeftInMercatorMeters = west;
    h.slBottomInMercatorMeters = south;
    h.slRightInMercatorMeters = east;
    h.slTopInMercatorMeters = north;
    h.slResolutionX = rx;
    h.slResolutionY = ry;
    h.iMaxScale = max_scale;
    h.fMaxField = 6.0;
    h.fMinField = 1000.0;
    h.sEnvLim = CH2_ENV_LIMITS;
    return m;
}

TEST(Conversions, MetresToPixelsRoundHalfAwayFromZero) {
    // 1000 m over 3 pixels: a pixel is 333.3 m.
    const MAPCONTEXT2 m = map_of(0, 0, 1000, 1000, 3, 3);
    struct CASE {
        POINT metres;
        POINT pixel;
        ERRORCODE result;
    };
    const CASE cases[] = {
        {{0, 0}, {0, 0}, GP_OK},
        {{166, 167}, {0, 1}, GP_OK}, // 0.498 and 0.501 pixels
        {{500, 1000}, {2, 3}, GP_OK},
        {{-167, -166}, {-1, 0}, CH2_WARN_OUTSIDE_MAP},
        {{1200, 0}, {4, 0}, CH2_WARN_OUTSIDE_MAP},
        {{0, 15433199}, {0, 0}, CH2_ERR_LATITUDE_RANGE},
        {{-20038301, 0}, {0, 0}, CH2_ERR_LONGITUDE_RANGE},
    };
    for (const CASE& c : cases) {
        POINT p{99, 99};
        EXPECT_EQ(ch2_MeterToPixel(&m, c.metres, &p), c.result) << c.metres.x << "," << c.metres.y;
        EXPECT_EQ(p.x, c.pixel.x) << c.metres.x;
        EXPECT_EQ(p.y, c.pixel.y) << c.metres.y;
    }
}

TEST(Conversions, PixelsToMetresExtrapolateOutsideTheMap) {
    const MAPCONTEXT2 m = map_of(1000, -2000, 5000, 2000, 400, 400);
    struct CASE {
        POINT pixel;
        POINT metres;
        ERRORCODE result;
    };
    const CASE cases[] = {
        {{0, 0}, {1000, -2000}, GP_OK},
        {{400, 400}, {5000, 2000}, GP_OK},
        {{-10, 200}, {900, 0}, CH2_WARN_OUTSIDE_MAP},
        {{1, -1}, {1010, -2010}, CH2_WARN_OUTSIDE_MAP},
    };
    for (const CASE& c : cases) {
        POINT p{99, 99};
        EXPECT_EQ(ch2_PixelToMeter(&m, c.pixel, &p), c.result) << c.pixel.x;
        EXPECT_EQ(p.x, c.metres.x) << c.pixel.x;
        EXPECT_EQ(p.y, c.metres.y) << c.pixel.y;
    }
}

TEST(Conversions, AMapAcrossTheAntimeridianConvertsBothSides) {
    const MAPCONTEXT2 m = map_of(20000000, 0, -20000000, 1000, 76600, 1000);
    POINT p{0, 0};
    // 38,300 m each side of the meridian; east of the east edge is outside.
    EXPECT_EQ(ch2_MeterToPixel(&m, {-20010000, 500}, &p), GP_OK);
    EXPECT_EQ(p.x, 66600);
    EXPECT_EQ(ch2_MeterToPixel(&m, {20010000, 500}, &p), GP_OK);
    EXPECT_EQ(p.x, 10000);
    EXPECT_EQ(ch2_MeterToPixel(&m, {-19990000, 500}, &p), CH2_WARN_OUTSIDE_MAP);
    EXPECT_EQ(p.x, 86600);
    POINT back{0, 0};
    EXPECT_EQ(ch2_PixelToMeter(&m, {66600, 500}, &back), GP_OK);
    EXPECT_EQ(back.x, -20010000);
}

TEST(Conversions, DegenerateMapsRefuseInsteadOfDividingByZero) {
    struct CASE {
        const char* what;
        MAPCONTEXT2 map;
        ERRORCODE m2p, p2m;
    };
    const CASE cases[] = {
        {"north = south", map_of(0, 500, 1000, 500, 10, 10), CH2_ERR_ZERO_DIVISOR, GP_OK},
        {"east = west", map_of(700, 0, 700, 1000, 10, 10), CH2_ERR_ZERO_DIVISOR, GP_OK},
        {"no resolution", map_of(0, 0, 1000, 1000, 0, 0), GP_OK, CH2_ERR_ZERO_DIVISOR},
        {"a cleared header", map_of(0, 0, 0, 0, 0, 0), CH2_ERR_ZERO_DIVISOR, CH2_ERR_ZERO_DIVISOR},
    };
    for (const CASE& c : cases) {
        POINT p{5, 5};
        const ERRORCODE m2p = ch2_MeterToPixel(&c.map, {0, 0}, &p);
        if (c.m2p == CH2_ERR_ZERO_DIVISOR) {
            EXPECT_EQ(m2p, c.m2p) << c.what;
            EXPECT_EQ(p.x, 0) << c.what;
            EXPECT_EQ(p.y, 0) << c.what;
        }
        const ERRORCODE p2m = ch2_PixelToMeter(&c.map, {3, 3}, &p);
        if (c.p2m == CH2_ERR_ZERO_DIVISOR) {
            EXPECT_EQ(p2m, c.p2m) << c.what;
        }
        MAPCONTEXT2 z = c.map;
        if (c.map.sMapHeader.slResolutionX == 0) {
            EXPECT_EQ(ch2_CalcMapZoom(&z, 3, 0, 0), CH2_ERR_ZERO_DIVISOR) << c.what;
        }
    }
}

TEST(Conversions, ExtremeMapsStayWithinSixtyFourBits) {
    // The largest resolution with the widest extent: products pass 32 bits.
    const MAPCONTEXT2 m = map_of(-20038300, -15433198, 20038300, 15433198, INT32_MAX, INT32_MAX);
    POINT p{0, 0};
    EXPECT_EQ(ch2_MeterToPixel(&m, {20038300, 15433198}, &p), GP_OK);
    EXPECT_EQ(p.x, INT32_MAX);
    EXPECT_EQ(p.y, INT32_MAX);
    POINT back{0, 0};
    EXPECT_EQ(ch2_PixelToMeter(&m, {INT32_MAX, INT32_MAX}, &back), GP_OK);
    EXPECT_EQ(back.x, 20038300);
    EXPECT_EQ(back.y, 15433198);
    EXPECT_EQ(ch2_PixelToMeter(&m, {INT32_MIN, INT32_MIN}, &back), CH2_WARN_OUTSIDE_MAP);
}

TEST(Conversions, ZoomUsesTheMapsLargestScaleAndADefaultSurface) {
    struct CASE {
        SINT scaling, width, height;
        SINT got_scaling;
        SLONG gx, gy;
        ERRORCODE result;
    };
    // iMaxScale 10; the limit of the warning is min(14 + 6, 10) = 10.
    const CASE cases[] = {
        {3, 800, 480, 3, 6400, 3840, GP_OK},
        {3, 0, 0, 3, 4096, 4096, GP_OK},
        {12, 800, 480, 10, 524288, 524288, CH2_WARN_SCALE_TOO_LARGE},
        {10, 800, 480, 10, 524288, 524288, GP_OK},
        {-2, 800, 480, -2, 200, 120, CH2_WARN_SCALE_NEGATIVE},
    };
    for (const CASE& c : cases) {
        MAPCONTEXT2 m = map_of(0, 0, 1000000, 500000, 1 << 20, 1 << 19);
        EXPECT_EQ(ch2_CalcMapZoom(&m, c.scaling, c.width, c.height), c.result) << c.scaling;
        EXPECT_EQ(m.sMapZoom.iScaling, c.got_scaling);
        EXPECT_EQ(m.sMapZoom.slGCSizeX, c.gx) << c.scaling;
        EXPECT_EQ(m.sMapZoom.slGCSizeY, c.gy) << c.scaling;
        EXPECT_EQ(m.sMapZoom.slMsize, 4194304);
        EXPECT_EQ(m.sMapZoom.fMmPixX,
                  static_cast<double>(static_cast<float>(1000000.0 / (1 << 20))));
    }
    MAPCONTEXT2 m = map_of(0, 0, 1000, 1000, 10, 10);
    ch2_ClearMapZoom(&m);
    ch2_SetScreenSize(&m, 300, 200);
    EXPECT_EQ(m.sMapZoom.slGCSizeX, 512);
    EXPECT_EQ(m.sMapZoom.slGCSizeY, 512);
}

TEST(Conversions, RangeLaddersAndRounding) {
    MAPCONTEXT2 m = map_of(0, 0, 1000, 1000, 10, 10);
    struct VIEW_RANGE {
        double range, snapped;
    };
    for (const VIEW_RANGE& c :
         {VIEW_RANGE{0.06, 0.0625}, {0.2, 0.25}, {0.9, 1}, {2.4, 2}, {0.03, 0.03125}, {7.5, 8}}) {
        m.sMapView.fRange = c.range;
        DOUBLE r = 0;
        EXPECT_EQ(ctk2r_GetViewRange(&m, &r), GP_OK);
        EXPECT_DOUBLE_EQ(r, c.snapped) << c.range;
    }
    struct ROUND {
        double x, r;
    };
    for (const ROUND& c : {ROUND{3, 4}, {4, 4}, {0.3, 0.5}, {1000, 1024}}) {
        DOUBLE r = 0;
        ch2_RoundRange(c.x, &r);
        EXPECT_NEAR(r, c.r, c.r * 1e-6) << c.x;
    }
    struct GRID {
        double range, step;
    };
    for (const GRID& c : {GRID{0, 0.1}, {200000, 2400}, {1, 0.5}, {8, 2}, {-3, 0.1}})
        EXPECT_FLOAT_EQ(ch2_RoundGridStep(c.range), c.step) << c.range;
    DOUBLE out = 1;
    EXPECT_EQ(ch2_RoundToMileFrac(1.26, 0.25, &out), GP_OK);
    EXPECT_DOUBLE_EQ(out, 1.25);
    EXPECT_EQ(ch2_RoundToMileFrac(1.26, 0, &out), CH2_ERR_ROUNDING_STEP);
    EXPECT_EQ(out, 0.0);
    FLOAT ratio = 1;
    EXPECT_EQ(ch2_CalcRatio(5, 0, &ratio), CH2_ERR_ZERO_DIVISOR);
    EXPECT_EQ(ch2_CalcRatio(5, INT32_MIN, &ratio), GP_OK);
}

TEST(Conversions, ViewPixelsAndAbsolutePixels) {
    MAPCONTEXT2 m = map_of(0, 0, 1000, 1000, 1 << 20, 1 << 20);
    m.sMapZoom.iScaling = 4;
    m.sMapView.sPointScreenOrg = {1000, 2000};
    POINT p{0, 0};
    ch2_AbsolutePixels(&m, {10, -3}, &p);
    EXPECT_EQ(p.x, 1160);
    EXPECT_EQ(p.y, 1952);
    ch2_RelativePixels(&m, p, &p);
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, -3);
    m.sMapZoom.iScaling = 40;
    ch2_AbsolutePixels(&m, {10, -3}, &p);
    EXPECT_EQ(p.x, 1000);
    ch2_RelativePixels(&m, {5000, 0}, &p);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, -1);
}

TEST(Conversions, AViewPlacedOnAMapAndItsChartView) {
    MAPCONTEXT2 m = map_of(0, 6000000, 100000, 6100000, 1 << 20, 1 << 20, 11);
    ASSERT_EQ(ch2_CalcMapZoom(&m, 4, 800, 480), GP_OK);
    BOOL centred = FALSE;
    EXPECT_EQ(ch2_CalcMapView(&m, {1 << 19, 1 << 19}, 8, &centred), GP_OK);
    EXPECT_EQ(centred, TRUE);
    EXPECT_EQ(m.sMapView.sPointScreenOrg.x, (1 << 19) - 6400);
    EXPECT_EQ(m.sMapView.sPointLeftBottom.x, (1 << 19) - 6400 + 128);
    EXPECT_EQ(ch2_CalcMapView(&m, {10, 10}, 0, &centred), GP_OK);
    EXPECT_EQ(centred, FALSE);
    EXPECT_EQ(m.sMapView.sPointScreenOrg.x, 0);
    EXPECT_EQ(ch2_CalcMapView(&m, {(1 << 20) + 1, 10}, 0, &centred), CH2_WARN_OUTSIDE_MAP);
    ASSERT_EQ(ch2_CalcChartView(&m), GP_OK);
    EXPECT_EQ(m.sChartView.iScaling, 4 - 14);
    EXPECT_EQ(m.sChartView.ulViewSizeX, 12800u >> 14);
    BOOL inside = FALSE;
    ch2_IsPointInsideView(&m, m.sMapView.sPointMiddle, 0, &inside);
    EXPECT_EQ(inside, TRUE);
    BOOL outside = FALSE;
    ch2_IsSegmentOutsideView(&m, {-100, -100}, {-50, 1 << 20}, 0, &outside);
    EXPECT_EQ(outside, TRUE);
}

} // namespace
