// The bird's-eye views' perspective: the projection's parameters at every
// scale and the centre column of each pane with the items published for
// the chart overlay, the four edges of the visible ground, the limits of
// that ground along map lines against a shapely trapezoid and circle, and
// the sky band's rounded edge column by column; the 3D layer's frame copy,
// the 3D task's exaggeration and its freeze around a screen capture.
#include "chart/views/t_chart_3d.h"
#include "chart/views/t_chart_3d_internal.h"
#include "chart/views/t_chart_highway.h"
#include "chart_test_support.h"

#include "core/runtime/h_database.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "graphics/qv3d/qvDisplay_internal.h"
#include "support/command.h"
#include "support/files.h"
#include "support/golden.h"
#include "support/need.h"
#include "support/paths.h"
#include "support/task.h"
#include "chart/client/chart_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

template <size_t N> S32 fetched(const char (&key)[N]) {
    S32 v = -1;
    BOOLEAN valid = FALSE;
    H_DATABASE_bFetchS32(FCID(key), &v, &valid, nullptr);
    return v;
}

GP_ROTCONTEXT heading(double degrees) {
    GP_ROTCONTEXT rc{};
    gr_ResetRotationContext(&rc);
    gr_SetRotationAngle(&rc, degrees);
    return rc;
}

TEST(HighwayGeometry, EyeOffsetAndPixelScaleKeepThePictureAtEveryScale) {
    EXPECT_EQ(T_CHART_nCalculateHighwayEyeOffsetMM(16), 1024);
    EXPECT_EQ(T_CHART_nCalculateHighwayPixelsPerMMM(16), 11 * 65536);
    for (S32 s = 8; s <= 25; ++s) {
        const S64 E = T_CHART_nCalculateHighwayEyeOffsetMM(s);
        const S64 P = T_CHART_nCalculateHighwayPixelsPerMMM(s);
        EXPECT_EQ(E, S64{1} << (s - 6)) << s;
        // One eye offset across at the centre's distance spans 704 pixels.
        EXPECT_EQ((E * P) >> 20, 704) << s;
    }
}

TEST(HighwayGeometry, CentreColumnOfEachPaneAndThePublishedItems) {
    struct CASE {
        LAYER_ID view;
        S32 left, right;
        U32 navigating;
        S32 centre;
    } const cases[] = {
        {BIRDS_EYE_VIEW_PRIORITY, 0, 799, 0, 513},
        {BIRDS_EYE_VIEW_PRIORITY, 0, 799, 3, 626},
        {CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, 400, 799, 0, 599},
        // The readout column stays clear of a pane from the screen's edge.
        {CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, 0, 399, 0, 160 + (399 - 160) / 2},
        {CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, 0, 399, 2, 160 + (399 - 160) / 2},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << "view " << c.view << " clip " << c.left << ".."
                                        << c.right << " INIP " << c.navigating);
        H_DATABASE_bUpdateEverythingU32(FCID("INIP"), c.navigating, P_NORMAL, D_UNKNOWN, nullptr,
                                        DB_NO_TIMEOUT);
        NAV_VIEW_INFO nvi{};
        nvi.nChartScale = 20;
        T_CHART_vCalculateHighwayParameters(&nvi, c.left, c.right, c.view);
        EXPECT_EQ(nvi.CenterOffset.x, c.centre);
        EXPECT_EQ(nvi.CenterOffset.y, 455);
        EXPECT_EQ(fetched("IBCX"), c.centre);
        EXPECT_EQ(fetched("IBCY"), 455);
        EXPECT_EQ(fetched("IBEO"), 1 << 14);
        EXPECT_EQ(fetched("IBPM"), 11 << 12);
        EXPECT_EQ(fetched("IBCR"), c.right);
    }
}

TEST(HighwayGeometry, TheFourEdgesOfTheVisibleGround) {
    const S32 E = 1024;
    const GP_ROTCONTEXT north = heading(0);
    struct CASE {
        POINT p;
        bool right, left, back, horizon;
    } const cases[] = {
        {{0, -E / 2}, true, true, true, true},      // half an eye offset behind
        {{0, -E / 2 - 1}, true, true, false, true}, // one metre farther back
        {{0, 4 * E}, true, true, true, true},       // on the horizon
        {{0, 4 * E + 1}, true, true, true, false},
        {{E, 2 * E - E}, true, true, true, true}, // on the right edge: 2u - v = E
        {{E + 1, E}, false, true, true, true},
        {{-E - 1, E}, true, false, true, true},
        {{0, -E}, true, true, false, true}, // the eye
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << ", " << c.p.y);
        const HIGHWAY_TESTS t = T_CHART_sHighwayTests(&c.p, &north, E);
        EXPECT_EQ(t.bRight, c.right);
        EXPECT_EQ(t.bLeft, c.left);
        EXPECT_EQ(t.bBack, c.back);
        EXPECT_EQ(t.bHorizon, c.horizon);
    }
    // Heading east: ahead is +x.
    const GP_ROTCONTEXT east = heading(90);
    const POINT ahead{3 * E, 0}, behind{-E, 0};
    EXPECT_TRUE(T_CHART_sHighwayTests(&ahead, &east, E).visible());
    EXPECT_FALSE(T_CHART_sHighwayTests(&behind, &east, E).visible());
    S32 lo = 0, hi = 0;
    GP_ROTCONTEXT rc = north;
    EXPECT_FALSE(T_CHART_bPerspectiveLimitsY(4 * E + 1, &lo, &hi, &rc, E));
    EXPECT_FALSE(T_CHART_bPerspectiveLimitsX(-4 * E - 1, &lo, &hi, &rc, E));
}

TEST(HighwayGeometry, LimitsAlongMapLinesAsAShapelyTrapezoidAndCircle) {
    struct CASE {
        char axis;
        S32 E;
        GP_ROTCONTEXT rc;
        S32 v;
    };
    std::vector<CASE> cases;
    std::mt19937 rng(58);
    for (int n = 0; n < 400; ++n) {
        const S32 E = S32{1} << std::uniform_int_distribution<int>(4, 19)(rng);
        const double h = std::uniform_real_distribution<double>(0, 360)(rng);
        const S32 v = std::uniform_int_distribution<S32>(-9 * E / 2, 9 * E / 2)(rng);
        cases.push_back({n % 2 ? 'X' : 'Y', E, heading(h), v});
    }
    std::ostringstream in;
    for (const CASE& c : cases)
        in << c.axis << ' ' << c.E << ' ' << c.rc.IntSinAngle << ' ' << c.rc.IntCosAngle << ' '
           << c.v << '\n';
    support::TempDir dir;
    const std::string file = dir / "limits.txt";
    std::ofstream(file) << in.str();
    const auto out = support::command_output(std::string("/usr/bin/python3 ") + CHART_TEST_DIR +
                                             "/highway_limits_oracle.py " + file);
    ASSERT_TRUE(out) << "highway_limits_oracle.py";
    std::istringstream expect(*out);
    for (CASE& c : cases) {
        std::string want;
        std::getline(expect, want);
        S32 lo = 0, hi = 0;
        const BOOLEAN got = c.axis == 'Y' ? T_CHART_bPerspectiveLimitsY(c.v, &lo, &hi, &c.rc, c.E)
                                          : T_CHART_bPerspectiveLimitsX(c.v, &lo, &hi, &c.rc, c.E);
        SCOPED_TRACE(testing::Message() << c.axis << " E " << c.E << " s " << c.rc.IntSinAngle
                                        << " c " << c.rc.IntCosAngle << " line " << c.v
                                        << ": shapely " << want << ", got " << lo << " " << hi);
        // Each bound is an integer quotient truncated toward zero: within
        // two map metres of the exact edge.
        if (want == "-") {
            EXPECT_TRUE(!got || hi - lo <= 2);
            continue;
        }
        double a = 0, b = 0;
        std::istringstream(want) >> a >> b;
        if (b - a <= 2) continue; // a sliver: either answer is right
        ASSERT_TRUE(got);
        EXPECT_NEAR(lo, a, 2.0);
        EXPECT_NEAR(hi, b, 2.0);
    }
}

class HighwaySky : public ::testing::Test {
  protected:
    void SetUp() override {
        static std::vector<COLOR> table(256, 0x0000);
        table[97] = kSky;
        gCOLOR_pcolColorTable = table.data();
        pixels_.assign(800 * 480 / 2, 0);
        nvi_.pBitmap = G_BUFFERS_pCreateBitmap(800, 480, &header_, pixels_.data());
    }
    bool sky(S32 x, S32 y) {
        // Rows of the buffer run from the top.
        return G_PIXEL_colorGetPhysicalPixel(nvi_.pBitmap, x, 479 - y) == kSky;
    }
    static constexpr COLOR kSky = 0x4494;
    std::vector<U32> pixels_; // two pixels a word
    BITMAP header_{};
    NAV_VIEW_INFO nvi_{};
};

TEST_F(HighwaySky, TheStepsRoundTheHorizonsEnds) {
    struct CASE {
        S32 centre;
        bool premier;
        S32 row;
        S32 leftEnd;    // last sky column of the left part, -1 none
        S32 rightStart; // first sky column of the right part, -1 none
    } const cases[] = {
        // Navigating, full screen: 626 - 328 = 298; 626 + 328 - 1 = 953 lies
        // beyond the pane, so no right part.
        {626, false, 375, 298, -1},
        {513, false, 384, 513 - 36, 513 + 36 - 1},
        {513, false, 380, 513 - 218, 513 + 218 - 1},
        // Over the 3D frame the steps start at row 360.
        {513, true, 360, 513 - 315, -1},
        {513, true, 384, 513 - 45, 513 + 45 - 1},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << "centre " << c.centre << " row " << c.row);
        std::fill(pixels_.begin(), pixels_.end(), 0);
        nvi_.CenterOffset = POINT{c.centre, 455};
        nvi_.bPremierRender = c.premier ? TRUE : FALSE;
        T_CHART_vDrawHighwaySky(&nvi_, 0, 799);
        EXPECT_TRUE(sky(0, c.row));
        EXPECT_TRUE(sky(c.leftEnd, c.row));
        EXPECT_FALSE(sky(c.leftEnd + 1, c.row));
        if (c.rightStart < 0) {
            EXPECT_FALSE(sky(799, c.row));
        } else {
            EXPECT_FALSE(sky(c.rightStart - 1, c.row));
            EXPECT_TRUE(sky(c.rightStart, c.row));
            EXPECT_TRUE(sky(799, c.row));
        }
        // From the horizon circle's row up the band is whole; below the
        // steps nothing.
        for (S32 x : {0, c.centre, 799}) {
            EXPECT_TRUE(sky(x, 385));
            EXPECT_TRUE(sky(x, 479));
            EXPECT_FALSE(sky(x, c.premier ? 359 : 374));
        }
    }
}

// The rows the sky is said to cover from side to side are sky in every
// column wherever the horizon's centre lies, and the row below them is not
// (the 3D frame draws no terrain under them); a sky in the colour key's
// colour covers nothing.
TEST_F(HighwaySky, TheRowsItCoversWholeAreSkyInEveryColumn) {
    constexpr COLOR kKey = 0x8401;
    const S32 rows = T_CHART_s32HighwaySkyRows(kKey);
    ASSERT_GT(rows, 0);
    for (bool premier : {true, false})
        for (S32 centre : {0, 400, 513, 799}) {
            SCOPED_TRACE(testing::Message() << "centre " << centre << " premier " << premier);
            std::fill(pixels_.begin(), pixels_.end(), 0);
            nvi_.CenterOffset = POINT{centre, 455};
            nvi_.bPremierRender = premier ? TRUE : FALSE;
            T_CHART_vDrawHighwaySky(&nvi_, 0, 799);
            S32 whole = 0;
            for (S32 y = 479; y >= 0; --y) {
                bool all = true;
                for (S32 x = 0; x < 800 && all; ++x)
                    all = sky(x, y);
                if (!all) break;
                ++whole;
            }
            EXPECT_EQ(whole, rows);
        }
    gCOLOR_pcolColorTable[97] = kKey;
    EXPECT_EQ(T_CHART_s32HighwaySkyRows(kKey), 0);
    gCOLOR_pcolColorTable[97] = kSky;
}

// The bird's-eye layer copies the newest 3D frame into its window whole;
// a frame of another width is not stretched: "Loading Charts" on the custom
// colour stands in. IBP3 says 3D either way, and nothing outside the
// window is touched.
TEST(Premier3DLayer, AFrameIsCopiedOnlyIntoAWindowOfItsWidth) {
    static std::vector<COLOR> table(256, 0x0000);
    gCOLOR_pcolColorTable = table.data();
    std::vector<U32> pixels(800 * 480 / 2, 0);
    BITMAP header{};
    BITMAP* b = G_BUFFERS_pCreateBitmap(800, 480, &header, pixels.data());
    WINDOW_SPECIFICATION w{};
    w.currentLayer = CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY;
    w.drawWindow = WINDOW_LOCATION{0, 479, 399, 0};
    constexpr COLOR kFrame = 0x1234;
    const auto count = [&](COLOR c, S32 from, S32 to) {
        size_t n = 0;
        for (S32 y = 0; y < 480; ++y)
            for (S32 x = from; x <= to; ++x)
                n += G_PIXEL_colorGetPhysicalPixel(b, x, y) == c;
        return n;
    };
    t_chart_3d_publish_frame(400, kFrame);
    T_CHART_3D_vDrawPremier(b, &w);
    EXPECT_EQ(count(kFrame, 0, 399), 400u * 480u);
    EXPECT_EQ(count(0, 400, 799), 400u * 480u);
    EXPECT_EQ(fetched("IBP3"), 1);

    std::fill(pixels.begin(), pixels.end(), 0);
    H_DATABASE_bUpdateEverythingU32(FCID("IBP3"), FALSE, P_NORMAL, D_UNKNOWN, nullptr,
                                    DB_NO_TIMEOUT);
    t_chart_3d_publish_frame(800, kFrame);
    T_CHART_3D_vDrawPremier(b, &w);
    EXPECT_EQ(count(kFrame, 0, 799), 0u);
    // Palette 1 (none set): the white background's custom colour 6.
    EXPECT_GT(count(0xFFFF, 0, 399), 300u * 480u) << "the loading message's ground";
    EXPECT_EQ(count(0, 400, 799), 400u * 480u);
    EXPECT_EQ(fetched("IBP3"), 1);
}

// While no frame is published the full bird's-eye pane says "Loading
// Charts" in custom colour 7 on custom colour 6, centred on the view's
// centre column (513 in the full view without navigation); on the blue
// palette that is white on black.
TEST(Premier3DLayer, TheLoadingMessageBeforeTheFirstFrame) {
    static std::vector<COLOR> table(256, 0x0000);
    gCOLOR_pcolColorTable = table.data();
    H_DATABASE_bUpdateEverythingU32(FCID("SPAL"), 3, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingS32(FCID("SNBS"), 16, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    std::vector<U16> pixels(800 * 480, 0);
    BITMAP header{};
    BITMAP* b = G_BUFFERS_pCreateBitmap(800, 480, &header, reinterpret_cast<U32*>(pixels.data()));
    WINDOW_SPECIFICATION w{};
    w.currentLayer = BIRDS_EYE_VIEW_PRIORITY;
    w.drawWindow = WINDOW_LOCATION{0, 479, 799, 0};
    T_CHART_3D_vChartLoading(b, &w);
    H_DATABASE_vDeleteEntry(FCID("SPAL"));
    EXPECT_TRUE(support::matches_golden(KORVID_CHART_GOLDENS, KORVID_CHART_ACTUAL,
                                        "chart3d_loading", pixels, 800, 480));
}

// The exaggeration follows SPVT only while it holds a valid value.
TEST(Premier3DTask, TheExaggerationIsOneWithoutAValidSetting) {
    const FOURCHARID key = FCID("SPVT");
    H_DATABASE_vDeleteEntry(key);
    EXPECT_EQ(t_chart_3d_vertical_exaggeration(), 1u) << "absent";
    // Valid for a second, then expired with 4 still stored.
    H_DATABASE_bUpdateEverythingU32(key, 4, P_NORMAL, D_UNKNOWN, nullptr, 1);
    EXPECT_EQ(t_chart_3d_vertical_exaggeration(), 4u);
    BOOLEAN valid = TRUE;
    for (int i = 0; i < 100 && valid; ++i) {
        usleep(50000);
        H_DATABASE_bFetch(key, nullptr, &valid, nullptr);
    }
    ASSERT_FALSE(valid);
    EXPECT_EQ(t_chart_3d_vertical_exaggeration(), 1u) << "expired, 4 still stored";
    H_DATABASE_vDeleteEntry(key);
}

// The view task freezes the 3D chart before a capture and thaws it after:
// each call returns only once the 3D task has taken the mail, so the
// capture never races a frame. The 3D task here takes its mail only when
// the test lets it; a freeze that returned earlier is seen unfrozen.
TEST(Premier3DTask, FreezingWaitsUntilTheTaskHasTakenIt) {
    std::atomic<bool> open{false}, done{false};
    support::run_as_task(CHART3DTASK, [&] {
        while (!done) {
            if (open) T_CHART_3D_vHandleMail();
            usleep(1000);
        }
    });
    for (const bool freeze : {true, false}) {
        std::atomic<int> seen{-1};
        support::run_as_task(VIEWTASK, [&] {
            T_CHART_3D_vToggleDisplayUpdateFreeze(freeze ? TRUE : FALSE);
            seen = t_chart_3d_frozen() ? 1 : 0;
        });
        // Long enough for a call that does not wait to come back.
        for (int i = 0; i < 200 && seen < 0; ++i)
            usleep(1000);
        open = true;
        ASSERT_TRUE(support::wait_task_done(VIEWTASK));
        EXPECT_EQ(seen, freeze ? 1 : 0) << (freeze ? "freeze" : "thaw");
        open = false;
    }
    done = true;
    EXPECT_TRUE(support::wait_task_done(CHART3DTASK));
}

// Two datasets side by side number their tiles alike. Moving from one into
// the other must give the renderer's tiles of the first back before the
// second is drawn: the cache knows a tile by its number alone, so a tile
// left there would stand in for the other dataset's tile of that number,
// with the first one's texture.
TEST(Premier3DTask, MovingIntoTheNextDatasetGivesBackTheTilesOfTheOneLeft) {
    setenv("EGL_PLATFORM", "surfaceless", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    const std::string folder = chart_test::host("/mnt/mmc0/DIZEVUZO/CHARTS/");
    std::filesystem::create_directories(folder);
    // Each 320 map metres a side in 4 x 4 tiles, the second east of the first.
    constexpr S32 kWest = 1200000, kSouth = 5400000;
    for (const auto& [name, west] :
         {std::pair<const char*, S32>{"WESTBAY", kWest}, {"EASTBAY", kWest + 320}})
        ASSERT_TRUE(support::command_output(
                        std::string(DAMWRITE) + " --surface bowl --size 33 --tile 8 --cell 10 " +
                        "--origin " + std::to_string(west) + "," + std::to_string(kSouth) + " " +
                        support::shell_quote(folder + name + ".DDS"))
                        .has_value());
    const auto put = [](FOURCHARID key, S32 v) {
        H_DATABASE_bUpdateEverythingS32(key, v, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    };
    for (const FOURCHARID on : {FCID("CSD0"), FCID("SP3E")})
        H_DATABASE_bUpdateEverythingBoolean(on, TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    put(FCID("CVEW"), BIRDS_EYE_VIEW_PRIORITY);
    put(FCID("SNBS"), 16);
    put(FCID("ILAT"), kSouth + 160);
    H_DATABASE_bUpdateEverythingFloat(FCID("IHDG"), 0.0f, P_NORMAL, D_UNKNOWN, nullptr,
                                      DB_NO_TIMEOUT);
    const auto held = [] {
        std::vector<S32> tiles;
        for (int i = 0; i < QV_TILE_CACHE_SIZE; ++i)
            if (const qvTileCache* e = qvDisplay_TileCacheEntry(i); e->active)
                tiles.push_back(e->tile);
        return tiles;
    };
    bool graphics = false;
    std::vector<S32> west, east;
    support::run_as_task(CHART3DTASK, [&] {
        t_chart_3d_set_up_drawing();
        graphics = qvDisplay_StartGraphics(&s_Display) != FALSE;
        if (!graphics) return;
        T_CHART_3D_vSetup3dCharts();
        put(FCID("ILON"), kWest + 160);
        if (!t_chart_3d_prepare_view(&s_NVI)) return;
        // Frames until the renderer holds every tile of the first dataset.
        for (int frame = 0; frame < 40 && static_cast<int>(held().size()) < s_NVI.nNumTiles;
             ++frame)
            T_CHART_3D_vRenderFrame(&s_NVI);
        west = held();
        put(FCID("ILON"), kWest + 320 + 160);
        if (t_chart_3d_prepare_view(&s_NVI)) east = held();
    });
    ASSERT_TRUE(support::wait_task_done(CHART3DTASK));
    for (const char* name : {"WESTBAY", "EASTBAY"})
        for (const char* kind : {".DDS", ".D2T"})
            std::filesystem::remove(folder + name + kind);
    KORVID_NEED(graphics, "no EGL display with OpenGL ES 2 can be had");
    ASSERT_EQ(west.size(), 16u) << "the first dataset's tiles were not all drawn";
    EXPECT_TRUE(east.empty()) << east.size() << " tiles of the dataset left are still held";
}

} // namespace
