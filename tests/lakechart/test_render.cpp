// Renders of lakecard's card through the library's front: the working
// image and its reuse, aborts, too small a heap, positions the zone cannot
// take, re-pointing an instance, and cards that are broken on purpose.
#include "lake_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace test_render {

namespace fs = std::filesystem;
using laketest::base_params;
using laketest::Heap;

constexpr int kW = 800, kH = 480;

class LakeRender : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        card_ = new support::TempDir("korvid-lake-card");
        ASSERT_TRUE(laketest::write_lakecard(card_->path()));
    }
    static void TearDownTestSuite() {
        delete card_;
        card_ = nullptr;
    }
    void SetUp() override {
        ClSetLayerType(0);
        SetOverlayInProgressTN(nullptr);
    }
    static std::string root() { return card_->path() + "/"; }

    struct Result {
        ClError error;
        unsigned long tiles, reads;
    };
    Result render(ClInstanceHandle inst, ClRenderChartParams p, ClAbortCallback cb = nullptr,
                  void* arg = nullptr) {
        const unsigned long tiles = cl_tiles_decoded(), reads = db_card_reads();
        ClBitmap bm{kW, kH, pixels_.data()};
        const ClError e = ClRenderChart(inst, &p, &bm, cb, arg);
        return {e, cl_tiles_decoded() - tiles, db_card_reads() - reads};
    }
    // The colour of output pixel (x, y), rows downward.
    ClColor colour_at(ClInstanceHandle inst, int x, int y) {
        ClPalette* pal = nullptr;
        ClGetChartPalette(inst, &pal);
        return pal->colors[pixels_[static_cast<size_t>(kH - 1 - y) * kW + x]];
    }

    static support::TempDir* card_;
    std::vector<unsigned char> pixels_ = std::vector<unsigned char>(kW * kH, 0x77);
};
support::TempDir* LakeRender::card_ = nullptr;

TEST_F(LakeRender, AFirstRenderBuildsASquareWorkingImageOfTheDiagonal) {
    Heap heap(7 * kW * kH);
    ClInstanceHandle inst = ClCreateInstance(root().c_str());
    ASSERT_NE(inst, nullptr);
    int x = -1, y = -1;
    ClRenderChartParams p = base_params();
    ClBitmap bm{kW, kH, pixels_.data()};
    EXPECT_EQ(ClCalcPixelCoord(inst, &p, &bm, p.dblLatitude, p.dblLongitude, &x, &y), 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    const Result r = render(inst, p);
    EXPECT_EQ(r.error, clError_Success);
    EXPECT_GT(r.tiles, 0u);
    EXPECT_EQ(inst->chartImage.iWidth, 932);
    EXPECT_EQ(inst->chartImage.iHeight, 932);
    EXPECT_EQ(ClCalcPixelCoord(inst, &p, &bm, p.dblLatitude, p.dblLongitude, &x, &y), 1);
    EXPECT_EQ(x, kW / 2);
    EXPECT_EQ(y, kH / 2);
    // The bowl's deepest point: a 58-60 foot area, shaded with factor 4.
    const ClColor deep = colour_at(inst, kW / 2, kH / 2);
    EXPECT_EQ(deep.ucRed, 139);
    EXPECT_EQ(deep.ucGreen, 139);
    EXPECT_EQ(deep.ucBlue, 255);
    ClDestroyInstance(inst);
}

TEST_F(LakeRender, TurnsReuseTheImageAndOptionChangesRenderFromTheCache) {
    Heap heap(7 * kW * kH);
    ClInstanceHandle inst = ClCreateInstance(root().c_str());
    ASSERT_NE(inst, nullptr);
    ClRenderChartParams p = base_params();
    ASSERT_EQ(render(inst, p).error, clError_Success);
    p.iHeadingRotation = 30;
    Result r = render(inst, p);
    EXPECT_EQ(r.error, clError_Success);
    EXPECT_EQ(r.tiles, 0u) << "a 30-degree turn reuses the working image";
    p.iHighlightDepth = 20;
    p.iHighlightDepthRange = 2;
    r = render(inst, p);
    EXPECT_GT(r.tiles, 0u) << "a new highlight renders again";
    EXPECT_EQ(r.reads, 0u) << "from the read cache";
    p.iHeadingRotation = 30 + 91;
    EXPECT_GT(render(inst, p).tiles, 0u) << "a turn of 91 degrees renders again";
    p.bIsNorthUp = 1;
    EXPECT_GT(render(inst, p).tiles, 0u) << "north up is another render";
    ClDestroyInstance(inst);
}

TEST_F(LakeRender, TheRotationTakesOffTheGridConvergenceAndWrapsOnce) {
    Heap heap(7 * kW * kH);
    ClInstanceHandle inst = ClCreateInstance(root().c_str());
    ASSERT_NE(inst, nullptr);
    // Convergence about atan(tan(lon - meridian) x sin(lat)); the card's
    // meridian is -81 degrees.
    struct Case {
        const char* what;
        double lon;
        int heading, north, want;
    };
    const Case cases[] = {
        {"north up on the meridian", -81, 77, 1, 0},
        {"heading 359, convergence -3: 362 wraps to 2", -86.33, 359, 0, 2},
        {"heading 0, convergence +2: -2 wraps to 358", -77.45, 0, 0, 358},
        {"north up, convergence -3", -86.33, 45, 1, 3},
    };
    for (const Case& c : cases) {
        ClRenderChartParams p = base_params();
        p.dblLongitude = c.lon;
        p.iHeadingRotation = c.heading;
        p.bIsNorthUp = c.north;
        ASSERT_EQ(render(inst, p).error, clError_Success) << c.what;
        EXPECT_EQ(inst->lastParams.iHeadingRotation, c.want) << c.what;
    }
    ClDestroyInstance(inst);
}

TEST_F(LakeRender, AnAbortOnTheFirstTileInvalidatesTheImage) {
    Heap heap(7 * kW * kH);
    ClInstanceHandle inst = ClCreateInstance(root().c_str());
    ASSERT_NE(inst, nullptr);
    int calls = 0;
    auto abort_first = [](ClInstanceHandle, void* arg) {
        return ++*static_cast<int*>(arg) == 1 ? 1 : 0;
    };
    Result r = render(inst, base_params(), abort_first, &calls);
    EXPECT_EQ(r.error, clError_ChartRenderAbort);
    EXPECT_EQ(r.tiles, 1u);
    r = render(inst, base_params());
    EXPECT_EQ(r.error, clError_Success);
    EXPECT_GT(r.tiles, 1u) << "the identical render decodes again";
    ClDestroyInstance(inst);
}

TEST_F(LakeRender, TooSmallAHeapLeavesTheBitmapUntouched) {
    // Room for the instance and the reserve, not for 932 x 932 besides.
    Heap heap(259072 + 932 * 932 - 1000);
    ClInstanceHandle inst = ClCreateInstance(root().c_str());
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(render(inst, base_params()).error, clError_ChartMemAlloc);
    EXPECT_EQ(std::count(pixels_.begin(), pixels_.end(), 0x77), kW * kH);
    ClDestroyInstance(inst);
}

TEST_F(LakeRender, PositionsTheZoneCannotTakeDrawNothing) {
    Heap heap(7 * kW * kH);
    ClInstanceHandle inst = ClCreateInstance(root().c_str());
    ASSERT_NE(inst, nullptr);
    const std::pair<double, double> bad[] = {
        {NAN, -83.9}, {34.3, INFINITY}, {95, -83.9}, {34.3, 100}, {-91, -83.9}};
    for (const auto& [lat, lon] : bad) {
        ClRenderChartParams p = base_params();
        p.dblLatitude = lat;
        p.dblLongitude = lon;
        EXPECT_EQ(render(inst, p).error, clError_InvalidLatLon) << lat << " " << lon;
    }
    EXPECT_EQ(std::count(pixels_.begin(), pixels_.end(), 0x77), kW * kH);
    ClDestroyInstance(inst);
}

TEST_F(LakeRender, APathThatFailsKeepsTheInstanceUnusable) {
    Heap heap(7 * kW * kH);
    support::TempDir empty("korvid-lake-empty");
    ClInstanceHandle inst = ClCreateInstance(root().c_str());
    ASSERT_NE(inst, nullptr);
    ASSERT_EQ(render(inst, base_params()).error, clError_Success);
    EXPECT_EQ(ClCreatePath(inst, (empty.path() + "/").c_str()), clError_ChartFileIo);
    EXPECT_EQ(render(inst, base_params()).error, clError_ChartFileIo);
    EXPECT_EQ(ClLakeListGetNumberOfRecords(inst), 0);
    EXPECT_EQ(ClCreatePath(inst, root().c_str()), clError_Success);
    EXPECT_EQ(render(inst, base_params()).error, clError_Success);
    EXPECT_EQ(ClLakeListGetNumberOfRecords(inst), 2);
    ClDestroyInstance(inst);
    EXPECT_EQ(ClFreeMemorySize(), static_cast<int>((7 * kW * kH) / 8 - 1) * 8) << "all given back";
}

TEST_F(LakeRender, AGridIsUsableExactlyWhenItsFirstTileFileOpens) {
    Heap heap(7 * kW * kH);
    support::TempDir copy("korvid-lake-copy");
    fs::copy(card_->path(), copy.path(), fs::copy_options::recursive);
    fs::remove(copy / "Tarnwl/mn2A.bin");
    ClInstanceHandle inst = ClCreateInstance((copy.path() + "/").c_str());
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(g_card.gridValid[0], 1);
    EXPECT_EQ(g_card.gridValid[1], 0);
    EXPECT_EQ(g_card.gridValid[2], 1);
    EXPECT_EQ(g_card.gridValid[3], 1);
    EXPECT_EQ(g_card.isFTCChip, 1);
    char name[16];
    EXPECT_EQ(ClChartCardName((copy.path() + "/").c_str(), name, sizeof(name)), 1);
    EXPECT_STREQ(name, "KORVID LAKES");
    ClDestroyInstance(inst);
}

// A copy of the card with one file changed by `edit`.
using Edit = void (*)(const std::string& folder);

void patch(const std::string& path, size_t at, std::vector<unsigned char> bytes) {
    std::vector<unsigned char> b = support::read_bytes(path);
    if (b.size() < at + bytes.size()) b.resize(at + bytes.size());
    std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<long>(at));
    laketest::write_bytes(path, b);
}

void truncate(const std::string& path, size_t keep) {
    std::vector<unsigned char> b = support::read_bytes(path);
    b.resize(std::min(keep, b.size()));
    laketest::write_bytes(path, b);
}

TEST_F(LakeRender, BrokenCardsAreRefusedOrReportADataErrorWithoutACrash) {
    struct Case {
        const char* what;
        Edit edit;
        bool opens;
        ClError render;
    };
    const Case cases[] = {
        {"a set-up file of 10 bytes", [](const std::string& f) { truncate(f + "setup.bin", 10); },
         false, 0},
        {"zone 0",
         [](const std::string& f) {
             patch(f + "setup.bin", 0, {0, 0, 0, 0});
         },
         false, 0},
        {"19 grids",
         [](const std::string& f) {
             patch(f + "mngrddef.bin", 0, {19, 0, 0, 0});
         },
         false, 0},
        {"a grid table cut short", [](const std::string& f) { truncate(f + "mngrddef.bin", 100); },
         false, 0},
        {"cells 0 metres wide",
         [](const std::string& f) {
             patch(f + "mngrddef.bin", 4 + 44 + 20, {0, 0, 0, 0});
         },
         false, 0},
        {"a depth-code range of 5000",
         [](const std::string& f) {
             patch(f + "mnsymls2.bin", 2, {0x88, 0x13});
         },
         false, 0},
        {"a bounds table of 33 records",
         [](const std::string& f) {
             patch(f + "mn4X.bin", 0, std::vector<unsigned char>(33 * 16, 1));
         },
         false, 0},
        {"a tile file cut in half",
         [](const std::string& f) {
             truncate(f + "mn4A.bin", support::read_bytes(f + "mn4A.bin").size() / 2);
         },
         true, clError_ChartDbAccess},
        {"a tile file's payloads overwritten",
         [](const std::string& f) {
             patch(f + "mn4A.bin", 8, std::vector<unsigned char>(20000, 0x33));
         },
         true, clError_ChartDbAccess},
        {"no parameter file and no lake list",
         [](const std::string& f) {
             fs::remove(f + "VXParm.txt");
             fs::remove(f + "lakelist.txt");
         },
         true, clError_Success},
    };
    for (const Case& c : cases) {
        Heap heap(7 * kW * kH);
        support::TempDir copy("korvid-lake-broken");
        fs::copy(card_->path(), copy.path(), fs::copy_options::recursive);
        c.edit(copy / "Tarnwl/");
        ClInstanceHandle inst = ClCreateInstance((copy.path() + "/").c_str());
        EXPECT_EQ(inst != nullptr, c.opens) << c.what;
        if (inst == nullptr) continue;
        EXPECT_EQ(render(inst, base_params()).error, c.render) << c.what;
        ClDestroyInstance(inst);
    }
}

} // namespace test_render

namespace test_render {

// The statistics of a render: counts always, times and the lines drawn
// about the centre only once a render with lake level offset -1 on a card
// that allows it has switched timing on, which then stays on.
TEST_F(LakeRender, ALakeLevelOffsetOfMinusOneSwitchesTimingOnWhereTheCardAllowsIt) {
    Heap heap(7 * kW * kH);
    struct Case {
        const char* what;
        int allow, offset, dbugAfter;
    };
    const Case cases[] = {
        {"offset -1, not allowed", 0, -1, 0},
        {"allowed, offset 0", 1, 0, 0},
        {"allowed, offset -1", 1, -1, 1},
        {"on for good: offset 0 again", 1, 0, 1},
    };
    Dbug = 0;
    std::vector<unsigned char> untimed;
    for (const Case& c : cases) {
        ClInstanceHandle inst = ClCreateInstance(root().c_str());
        ASSERT_NE(inst, nullptr);
        g_parms.AllowDbug = c.allow;
        ClRenderChartParams p = base_params();
        p.iLakeLevelOffset = c.offset;
        ASSERT_EQ(render(inst, p).error, clError_Success) << c.what;
        EXPECT_EQ(Dbug, c.dbugAfter) << c.what;
        EXPECT_EQ(g_stats.NumImageCalls, 1u) << c.what << ": reset by each assembly";
        EXPECT_EQ(g_stats.nImageAborts, 0u) << c.what;
        EXPECT_GT(g_stats.NumStretchCalls, 0u) << c.what;
        EXPECT_GT(g_stats.numreads, 0u) << c.what;
        EXPECT_GT(g_stats.totread, 0u) << c.what;
        if (c.dbugAfter == 0) {
            EXPECT_EQ(g_stats.TotImageTime + g_stats.TotStretchTime + g_stats.totreadtime, 0u)
                << c.what << ": no clock is read while timing is off";
            if (c.offset == -1) untimed = pixels_;
        } else if (c.offset == -1) {
            EXPECT_NE(pixels_, untimed) << "the statistics are drawn about the centre";
        }
        ClDestroyInstance(inst);
    }
    Dbug = 0;
    g_parms.AllowDbug = 0;
}

} // namespace test_render
