// The chart panes' rules: the view predicates, orientation and the vessel
// offset, auto zoom and auto range, the pane's centre, the map offset's wrap
// and clamp, grid spacing and scale-bar rows, the live-chart blend, and the
// saved frame of a pane drawn without charts.
#include "chart/views/t_chart_choose.h"
#include "chart/task/t_chart.h"
#include "chart/views/t_chart_nav.h"
#include "chart/pool/t_chart_pool.h"
#include "chart/views/t_chart_setup.h"
#include "chart/views/t_chart_view.h"
#include "chart/access/u_chart_cache.h"
#include "chart_test_support.h"
#include "chartcard.h"

#include "core/runtime/h_database.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/u_convert.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "ui/client/u_view.h"
#include "chart/client/chart_client.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

template <size_t N> void put_u32(const char (&key)[N], U32 v) {
    H_DATABASE_bUpdateEverythingU32(FCID(key), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}
template <size_t N> void put_s32(const char (&key)[N], S32 v) {
    H_DATABASE_bUpdateEverythingS32(FCID(key), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}
template <size_t N> void put_f32(const char (&key)[N], F32 v) {
    H_DATABASE_bUpdateEverythingFloat(FCID(key), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}
template <size_t N> F32 get_f32(const char (&key)[N]) {
    F32 v = 0;
    BOOLEAN valid = FALSE;
    H_DATABASE_bFetchFloat(FCID(key), &v, &valid, nullptr);
    return v;
}

// ------------------------------------------------------------ predicates

TEST(ChartPredicates, TheTableOfViewsAndPanes) {
    const SPLIT_WINDOW_TYPE L = SPLIT_LEFT_WINDOW, R = SPLIT_RIGHT_WINDOW, F = SPLIT_FULL_WINDOW;
    struct CASE {
        LAYER_ID view;
        SPLIT_WINDOW_TYPE split;
        bool chart, main, cursor, left, birdsCursor, weather, weatherCursor;
    } const cases[] = {
        {CHART_VIEW_PRIORITY, F, true, true, true, false, false, false, false},
        {CHART_PLUS_CHART_VIEW_PRIORITY, L, true, false, true, true, false, false, false},
        {CHART_PLUS_CHART_VIEW_PRIORITY, R, true, true, true, false, false, false, false},
        {CHART_PLUS_2D_VIEW_PRIORITY, R, true, true, true, false, false, false, false},
        {CHART_PLUS_2D_VIEW_PRIORITY, L, true, false, false, false, false, false, false},
        {CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, L, true, true, true, false, false, false, false},
        {RADAR_PLUS_CHART_VIEW_PRIORITY, L, true, true, true, false, false, false, false},
        {RADAR_PLUS_CHART_VIEW_PRIORITY, R, true, false, false, false, false, false, false},
        {CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, L, true, false, false, false, true, false, false},
        {CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, R, true, true, true, false, false, false, false},
        {BIRDS_EYE_VIEW_PRIORITY, R, false, false, false, false, true, false, false},
        // The weather view takes the cursor but is no main chart pane.
        {XMWEATHER_VIEW_PRIORITY, F, true, false, true, false, false, true, true},
        {CHART_PLUS_XMWEATHER_VIEW_PRIORITY, L, true, true, true, false, false, false, false},
        {CHART_PLUS_XMWEATHER_VIEW_PRIORITY, R, true, false, true, false, false, false, true},
        {SONAR_VIEW_PRIORITY, F, false, false, false, false, false, false, false},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << "view " << c.view << " split " << c.split);
        EXPECT_EQ(T_NAV_bIsMyChartView(c.view) != FALSE, c.chart);
        EXPECT_EQ(T_NAV_bIsMyChartMainView(c.view, c.split) != FALSE, c.main);
        EXPECT_EQ(T_NAV_bIsMyChartCursorView(c.view, c.split) != FALSE, c.cursor);
        EXPECT_EQ(T_NAV_bIsMyChartPlusChartLeftView(c.view, c.split) != FALSE, c.left);
        EXPECT_EQ(T_NAV_bIsMyBirdsEyeCursorView(c.view, c.split) != FALSE, c.birdsCursor);
        EXPECT_EQ(T_NAV_WEATHER_bIsMyWeatherCursorView(c.view, c.split) != FALSE, c.weatherCursor);
        if (c.split == F) {
            EXPECT_EQ(T_NAV_WEATHER_bIsMyWeatherView(c.view) != FALSE, c.weather);
        }
    }
}

// ---------------------------------------------------------- orientation

TEST(ChartOrientation, NorthHeadingAndCourseUp) {
    put_u32("INIP", 0);
    put_u32("IPAH", 0);
    put_u32("IPNO", 0);
    put_f32("IHDG", 123.4f);
    put_f32("IHDC", 359.6f);
    for (U32 north : {0u, 3u}) {
        put_u32("SCOR", north);
        EXPECT_EQ(T_CHART_s32GetChartOrientationAngle(FALSE), 0) << north;
    }
    // Heading up follows the compass; 359.6 rounds to 360 (callers fold it).
    put_u32("SCOR", 1);
    EXPECT_EQ(T_CHART_s32GetChartOrientationAngle(FALSE), 360);
    // The cursor's frozen heading wins.
    put_f32("ICHH", 45.4f);
    EXPECT_EQ(T_CHART_s32GetChartOrientationAngle(TRUE), 45);
    // Course up with a route: the desired track, kept after the route ends.
    put_u32("SCOR", 2);
    put_u32("INIP", 1);
    put_f32("ITRK", 211.6f);
    EXPECT_EQ(T_CHART_s32GetChartOrientationAngle(FALSE), 212);
    put_u32("INIP", 0);
    put_f32("ITRK", 10.0f);
    EXPECT_EQ(T_CHART_s32GetChartOrientationAngle(FALSE), 212);
    put_u32("SCOR", 0);
}

TEST(VesselOffset, TheCourseHoldsWithinFifteenDegrees) {
    put_f32("OMLC", -380.0f);
    put_f32("OMPC", 100.0f);
    float angle = 0;
    // No offset laid last frame: the heading, at once.
    ASSERT_TRUE(T_CHART_bGetVesselOffsetAngle(FALSE, 100.0f, FALSE, &angle));
    EXPECT_EQ(angle, 100.0f);
    put_f32("OMLC", 100.0f);
    // The heading wanders step by step between 86 and 114: the course stays.
    float previous = 100.0f;
    for (float h : {96.0f, 90.0f, 86.0f, 92.0f, 100.0f, 108.0f, 114.0f}) {
        put_f32("OMPC", previous);
        ASSERT_TRUE(T_CHART_bGetVesselOffsetAngle(FALSE, h, FALSE, &angle));
        EXPECT_EQ(angle, 100.0f) << h;
        previous = h;
    }
    put_f32("OMPC", 114.0f);
    ASSERT_TRUE(T_CHART_bGetVesselOffsetAngle(FALSE, 115.0f, FALSE, &angle));
    EXPECT_EQ(angle, 115.0f);
    // Course up lays no offset direction.
    EXPECT_FALSE(T_CHART_bGetVesselOffsetAngle(TRUE, 115.0f, FALSE, &angle));
}

TEST(VesselOffset, DistanceAlongTheRayAndItsSpeedHysteresis) {
    NAV_VIEW_INFO nvi{};
    nvi.nWindowWidth = 640;
    nvi.nWindowHeight = 480;
    nvi.nChartRotation = 90;
    nvi.fBoatHeading = 90.0f; // heading up: straight up the pane
    put_u32("SVOS", 1);
    put_f32("SNOS", 5.0f);
    put_f32("ISOG", 6.0f);
    put_f32("OSXS", 0.0f);
    put_f32("OSYS", 0.0f);
    const S32 ppmmm = 1 << 20; // a pixel a map metre
    float dx = 0, dy = 0;
    ASSERT_TRUE(T_CHART_bGetVesselOffsetMMDistance(&nvi, ppmmm, &dx, &dy, FALSE));
    // (0, 160) pixels on the pane, turned into map axes by the rotation.
    EXPECT_NEAR(dx, 160.0f, 1e-3);
    EXPECT_NEAR(dy, 0.0f, 1e-3);
    // North up, heading east: the right edge.
    nvi.nChartRotation = 0;
    ASSERT_TRUE(T_CHART_bGetVesselOffsetMMDistance(&nvi, ppmmm, &dx, &dy, FALSE));
    EXPECT_NEAR(dx, 213.0f, 1e-3);
    EXPECT_NEAR(dy, 0.0f, 1e-3);
    // Below the threshold: an offset in use stays within a mph, an offset
    // of (0, 0) does not start.
    put_f32("ISOG", 4.7f);
    ASSERT_TRUE(T_CHART_bGetVesselOffsetMMDistance(&nvi, ppmmm, &dx, &dy, FALSE));
    EXPECT_EQ(dx, 0.0f);
    T_CHART_vUpdateVesselOffset(213.0f, 0.0f, FALSE);
    EXPECT_EQ(get_f32("OSXS"), 213.0f);
    ASSERT_TRUE(T_CHART_bGetVesselOffsetMMDistance(&nvi, ppmmm, &dx, &dy, FALSE));
    EXPECT_NEAR(dx, 213.0f, 1e-3);
    put_f32("ISOG", 4.5f); // 1.1 mph below
    ASSERT_TRUE(T_CHART_bGetVesselOffsetMMDistance(&nvi, ppmmm, &dx, &dy, FALSE));
    EXPECT_EQ(dx, 0.0f);
    // A pane of width 0: no offset, zeros written.
    nvi.nWindowWidth = 0;
    dx = dy = 7.0f;
    EXPECT_FALSE(T_CHART_bGetVesselOffsetMMDistance(&nvi, ppmmm, &dx, &dy, FALSE));
    EXPECT_EQ(dx, 0.0f);
    EXPECT_EQ(dy, 0.0f);
    put_u32("SVOS", 0);
}

// -------------------------------------------------------- numbers of a pane

TEST(ChartPane, AutoZoomAutoRangeCentreAndMapOffset) {
    const struct {
        double mph;
        S32 scale;
    } zoom[] = {{5.9, 0}, {6.0, 13}, {20.0, 13}, {49.0, 14}, {49.1, 15}};
    for (const auto& z : zoom)
        EXPECT_EQ(T_CHART_s32GetAutoZoomScale(z.mph), z.scale) << z.mph;
    // 1000 map metres east-west on an 800-wide pane: q = 671088, scale 13,
    // one more as the table adds.
    EXPECT_EQ(T_CHART_nAutoRangeScale(1000, 0, 800, 480), 14);
    // Far apart: the widest scale stays; close: at least 10, plus one.
    EXPECT_EQ(T_CHART_nAutoRangeScale(30000000, 0, 800, 480), 25);
    EXPECT_EQ(T_CHART_nAutoRangeScale(1, 1, 800, 480), 11);
    POINT c{};
    S32 b[4];
    T_CHART_vPaneCentre(0, 799, 0, 480, &c, b);
    EXPECT_EQ(c.x, 480);
    EXPECT_EQ(c.y, 240);
    EXPECT_EQ(b[0], 320);
    EXPECT_EQ(b[1], 320);
    T_CHART_vPaneCentre(400, 799, 0, 480, &c, b);
    EXPECT_EQ(c.x, 600);
    // The map offset: x wraps round the world, y stops at the limit.
    const POINT east = T_CHART_ptOffsetPoint(POINT{20038000, 0}, 1000, 0);
    EXPECT_EQ(east.x, 20039000 - 40076600);
    const POINT north = T_CHART_ptOffsetPoint(POINT{0, 15433000}, 0, 1000);
    EXPECT_EQ(north.y, 15433198);
    const POINT south = T_CHART_ptOffsetPoint(POINT{0, -15433000}, 0, -1000);
    EXPECT_EQ(south.y, -15433198);
}

TEST(ChartPane, GridSpacingAndScaleBarRowsKeepToTheirTables) {
    EXPECT_DOUBLE_EQ(T_CHART_dGridSpacing(17, TRUE), 0.1);       // 6'
    EXPECT_DOUBLE_EQ(T_CHART_dGridSpacing(17, FALSE), 1.0 / 30); // 2'
    EXPECT_DOUBLE_EQ(T_CHART_dGridSpacing(20, TRUE), 1.0);       // 1 degree
    EXPECT_DOUBLE_EQ(T_CHART_dGridSpacing(20, FALSE), 0.25);     // 15'
    // The no-chart pane draws below scale 8 and the keys never pass 25:
    // the ends of the tables hold.
    EXPECT_DOUBLE_EQ(T_CHART_dGridSpacing(3, FALSE), 1.0 / 7200);
    EXPECT_DOUBLE_EQ(T_CHART_dGridSpacing(31, TRUE), 30.0);
    put_u32("SUDS", U_KM);
    EXPECT_EQ(T_NAV_pGetScaleBarLengths(16)->nMeters, 1000u);
    EXPECT_EQ(T_NAV_pGetScaleBarLengths(2)->nMeters, 5u);
    EXPECT_EQ(T_NAV_pGetScaleBarLengths(40)->nMeters, 500000u);
    // At the equator a 1 km bar at scale 16 (2^16 pixels per 2^20 map
    // metres) is about 62 pixels.
    const U32 px = T_CHART_u32ScaleBarPixels(1 << 16, 1000, 0);
    EXPECT_NEAR(static_cast<double>(px), 1000.0 / 16.0, 1.0);
    // A 500 km bar on a detailed picture (2^14 pixels per 2^20 map metres)
    // passes 2^32 on the way: its length does not wrap.
    const U32 far = T_CHART_u32ScaleBarPixels(1 << 14, 500000, 0);
    EXPECT_NEAR(static_cast<double>(far), 500000.0 / 64.0 * 1019.0 / 1024.0, 1.0);
}

TEST(LiveChartBlend, WeightsAndTheTransparentColour) {
    const struct {
        COLOR overlay, base;
        U32 a;
        COLOR out;
    } cases[] = {
        {0xF81F, 0x1234, 200, 0x1234}, // magenta overlay: the base shows
        {0xFFFF, 0x0000, 256, 0xFFFF}, // full weight: the overlay
        {0xFFFF, 0x0000, 0, 0x0000},   // no weight: the base
        // Half: each channel halved (31 -> 15, 63 -> 31).
        {0xFFFF, 0x0000, 128, static_cast<COLOR>((15 << 11) | (31 << 5) | 15)},
        // 153 of 256 (the 60 % photo weight) of red over blue.
        {0xF800, 0x001F, 153, static_cast<COLOR>(((153 * 31) >> 8) << 11 | ((103 * 31) >> 8))},
    };
    for (const auto& c : cases)
        EXPECT_EQ(T_CHART_colorBlend(c.overlay, c.base, c.a), c.out)
            << std::hex << c.overlay << " " << c.base << " " << std::dec << c.a;
}

// ------------------------------------------------------------ saved frame

class SavedFrame : public ::testing::Test {
  protected:
    void SetUp() override {
        static std::vector<COLOR> table(256, 0xFFFF);
        gCOLOR_pcolColorTable = table.data();
        gr_SetColorPalette(&table[148]);
        screen_ = G_BUFFERS_pCreateBitmap(800, 480, &header_, pixels_.data());
        s_bChartsAvailable = false;
        put_u32("IPFI", 1);
        put_s32("ILAT", 5000000);
        put_s32("ILON", 1000000);
        put_f32("IHDG", 0.0f);
        put_u32("SCOR", 0);
        put_s32("SNCS", 16);
        put_u32("ICAC", 0);
        put_u32("SVOS", 0);
        put_u32("SAZM", 0);
        spec_.currentLayer = CHART_VIEW_PRIORITY;
        spec_.activeWindow = SPLIT_FULL_WINDOW;
        spec_.drawWindowType = SPLIT_FULL_WINDOW;
        spec_.drawWindow = WINDOW_LOCATION{0, 479, 799, 0};
    }
    void draw() { T_CHART_vDrawChartView(screen_, &spec_); }
    std::vector<U32> pixels_ = std::vector<U32>(800 * 480 / 2);
    BITMAP header_{};
    BITMAP* screen_ = nullptr;
    WINDOW_SPECIFICATION spec_{};
};

TEST_F(SavedFrame, AMoveUnderHalfAPixelKeepsTheFrameAndItsCentre) {
    draw();
    ASSERT_EQ(T_CHART_eSavedState(FALSE), SBS_COMPLETE);
    EXPECT_EQ(T_CHART_pSavedNVI()->nPixelsPerMMM, 1 << 16);
    // At scale 16 a pixel is 16 map metres: 0.4 pixel is 6, 0.6 is 10.
    const struct {
        S32 dx;
        bool kept;
    } moves[] = {{6, true}, {10, false}};
    for (const auto& m : moves) {
        const POINT before = T_CHART_pSavedNVI()->ptCenterMM;
        put_s32("ILON", before.x + m.dx);
        draw();
        EXPECT_EQ(T_CHART_eSavedState(FALSE), SBS_COMPLETE);
        if (m.kept)
            EXPECT_EQ(T_CHART_pSavedNVI()->ptCenterMM.x, before.x) << m.dx;
        else
            EXPECT_EQ(T_CHART_pSavedNVI()->ptCenterMM.x, before.x + m.dx) << m.dx;
    }
    // A scale change or a settings change starts the frame afresh.
    const POINT before = T_CHART_pSavedNVI()->ptCenterMM;
    put_s32("ILON", before.x + 3);
    s_stateMain.bInvalidateSavedBitmap = true;
    draw();
    EXPECT_EQ(T_CHART_pSavedNVI()->ptCenterMM.x, before.x + 3);
    put_s32("SNCS", 17);
    draw();
    EXPECT_EQ(T_CHART_pSavedNVI()->nChartScale, 17);
    EXPECT_EQ(T_CHART_pSavedNVI()->nPixelsPerMMM, 1 << 15);
}

TEST_F(SavedFrame, AFrameLargerThanTheSavedOneIsRefused) {
    H_DATABASE_bUpdateEverythingS32(FCID("SNCS"), 16, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    put_u32("SCOR", 0);
    // A frame larger than the saved one is refused, not overrun.
    BITMAP big{};
    std::vector<U32> pixels(1024 * 768 / 2, 0);
    BITMAP* b = G_BUFFERS_pCreateBitmap(1024, 768, &big, pixels.data());
    WINDOW_SPECIFICATION spec = spec_;
    spec.drawWindow = WINDOW_LOCATION{0, 767, 1023, 0};
    T_CHART_vDrawChartView(b, &spec);
    EXPECT_EQ(pixels[0], 0u);
}

} // namespace

// ------------------------------------------------------------ fast render

namespace fast {

// A card of one map with a coastline layer of many short zigzags, far more
// vectors than one budget check.
std::vector<U8> coast_card() {
    std::string features;
    for (int f = 0; f < 120; ++f) {
        std::string pts;
        for (int i = 0; i < 12; ++i) {
            const int x = 200 + (f % 12) * 300 + i * 20;
            const int y = 200 + (f / 12) * 300 + (i % 2) * 60;
            pts += (i ? "," : "") + std::string("[") + std::to_string(x) + "," + std::to_string(y) +
                   "]";
        }
        features += (f ? "," : "") +
                    std::string("{\"object\":29,\"zoom\":[0,15],\"paths\":[[{\"points\":[") + pts +
                    "]}]]}";
    }
    return chartcard::write_card(chartcard::parse_scene(
        "{\"maps\":[{\"code\":1,\"type\":1,\"metres\":[1000000,5000000,1100000,5100000],"
        "\"resolution\":[4096,4096],\"layers\":[{\"code\":61,\"records\":[{\"type\":33,"
        "\"features\":[" +
        features + "]}]}]}]}"));
}

} // namespace fast

TEST(FastRender, OutOfBudgetItResumesWhereItStoppedAndDrawsTheSamePicture) {
    U_CHART_CACHE_vInit();
    std::filesystem::remove_all(chart_test::host("/mnt/mmc0"));
    chart_test::write_file("/mnt/mmc0/DIZEVUZO/CHARTS/COAST.NV2", fast::coast_card());
    put_u32("CSD0", TRUE);
    put_u32("CSD1", FALSE);
    put_u32("SCSL", 0);
    ASSERT_TRUE(chart_test::in_task(CHARTTASK, [] {
        T_CHART_vForgetCharts();
        T_CHART_vResetMalloc();
        T_CHART_vSetupCharts(0, FALSE);
    }));
    ASSERT_EQ(s_Charts.nNumCharts, 1);
    ASSERT_NE(s_Charts.pnBestChartScale[0], nullptr);
    const S32 scale = s_Charts.pnBestChartScale[0][0];
    // The outline's palette colour 0 black on a white frame.
    static std::vector<COLOR> table(256, 0xFFFF);
    table[148] = 0x0000;
    gCOLOR_pcolColorTable = table.data();
    gr_SetColorPalette(&table[148]);
    T_CHART_vSetBorderPixels(0, 0, 0, 0);
    // Draws the outline into a fresh 800 x 480 frame; the picture and the
    // number of calls it took.
    const auto outline = [&](S32 budget, int* calls) {
        std::vector<U32> pixels(800 * 480 / 2, 0xFFFFFFFFu);
        chart_test::in_task(VIEWTASK, [&] {
            T_CHART_vSetFastRenderBudget(budget);
            MAPCONTEXT2 map;
            NAV_VIEW_INFO nvi{};
            gr_InitGC(&nvi.GrContext, 800, 480, pixels.data());
            gr_ResetRotationContext(&nvi.RotContext);
            nvi.CenterOffset = POINT{400, 240};
            nvi.ptOffsetCenterMM = POINT{1050000, 5050000};
            T_CHART_vInitializeMapContext(&map, 1024, 768);
            const ERRORCODE c = chart_recover(T_CHART_NO_CHART, [&]() -> ERRORCODE {
                MutexHold library(RES_CHART_MMC);
                return T_CHART_eChooseView(CHART_FILETYPE_NV2, scale, &nvi.ptOffsetCenterMM, &map,
                                           &nvi.ptCenterRel, 6, nullptr, nullptr, TRUE);
            });
            if (c != GP_OK) return;
            ERRORCODE r = T_CHART_eRenderFastMap(&map, nullptr, &nvi, FALSE);
            *calls = 1;
            while (r == T_CHART_RENDER_ABANDONED && *calls < 100000) {
                r = T_CHART_eRenderFastMap(&map, nullptr, &nvi, TRUE);
                ++*calls;
            }
            if (r != GP_OK) *calls = -1;
        });
        T_CHART_vSetFastRenderBudget(100);
        return pixels;
    };
    int whole = 0, pieces = 0;
    const std::vector<U32> once = outline(100000, &whole);
    const std::vector<U32> resumed = outline(-1, &pieces);
    EXPECT_EQ(whole, 1);
    // 120 features of 11 segments in runs: interrupted every 64 vectors.
    EXPECT_GT(pieces, 1);
    size_t drawn = 0;
    for (U32 w : once)
        drawn += w != 0xFFFFFFFFu;
    EXPECT_GT(drawn, 1000u);
    EXPECT_TRUE(once == resumed);
    chart_test::in_task(CHARTTASK, [] { T_CHART_vForgetCharts(); });
    T_CHART_vResetMalloc();
}
