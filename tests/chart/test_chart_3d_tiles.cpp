// The 3D chart's height colours against a Python reading of the colour
// stops, the drawing order of the tiles around the camera, one frame's walk
// along it, and the dataset directory on a card.
#include "chart/t_chart_3d_internal.h"

#include "support/command.h"
#include "support/files.h"
#include "support/paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(Chart3DColours, TheColourMapIsTheStopsInterpolatedAndShaded) {
    static COLOR map[256][256];
    t_chart_3d_build_color_map(map);
    const auto out = support::command_output(std::string("/usr/bin/python3 ") + CHART_TEST_DIR +
                                             "/colormap_oracle.py");
    ASSERT_TRUE(out.has_value());
    std::istringstream in(*out);
    for (int j = 0; j < 256; ++j)
        for (int k = 0; k < 256; ++k) {
            unsigned v = 0;
            in >> v;
            ASSERT_EQ(map[j][k], v) << "height " << j << " shade " << k;
        }
    // The cases a reader checks by eye: shade 0 is black in every row, row 0
    // is the first stop, row 255 the sixth (sand), not the white last one.
    for (int j = 0; j < 256; ++j)
        EXPECT_EQ(map[j][0], 0) << j;
    EXPECT_EQ(map[0][255], ((17 * 255 + 255) & 0xF800) | (((82 * 255 + 255) >> 10) << 5) |
                               ((97 * 255 + 255) >> 11));
    EXPECT_EQ(map[255][255], ((255 * 255 + 255) & 0xF800) | (((244 * 255 + 255) >> 10) << 5) |
                                 ((89 * 255 + 255) >> 11));
}

// Tiles of 1024 map metres in a row east of the camera at (0, 0): rings
// of 2048 metres by the nearer edge.
DamRect tile_at(S64 west, S64 south, S64 size = 1024) {
    return DamRect{static_cast<double>(west), static_cast<double>(south),
                   static_cast<double>(west + size), static_cast<double>(south + size)};
}

TEST(Chart3DOrder, TilesAreDrawnRingByRingThenTheFarOnes) {
    struct CASE {
        const char* what;
        std::vector<DamRect> extents;
        std::vector<U32> order; // of the tiles numbered 10, 11, ... in list order
    };
    const CASE cases[] = {
        {"nearest ring first, each ring in list order",
         {tile_at(4096, 0), tile_at(-512, -512), tile_at(2048, 0), tile_at(1024, 0)},
         {11, 13, 12, 10}},
        {"far tiles (ring 8 and on) after ring 7, in list order",
         {tile_at(20000, 0), tile_at(0, 0), tile_at(16384, 0), tile_at(14336, 0)},
         {11, 13, 10, 12}},
        {"across the date line the distance wraps",
         {tile_at(40076600 - 1024, 0), tile_at(6144, 0)},
         {10, 11}},
    };
    for (const CASE& c : cases) {
        std::vector<int> tiles;
        for (size_t i = 0; i < c.extents.size(); ++i)
            tiles.push_back(10 + static_cast<int>(i));
        std::vector<U32> order(c.extents.size(), 0xFFFF);
        t_chart_3d_order_tiles(tiles.data(), c.extents.data(), static_cast<int>(tiles.size()), 0, 0,
                               order.data());
        EXPECT_EQ(order, c.order) << c.what;
    }
}

// One frame along the order 10..14: where it resumes, which tiles the
// renderer holds and whether the cursor moves decide what it draws.
TEST(Chart3DFrame, AFrameDrawsCachedTilesAndAtMostOneNewOneWrappingRound) {
    struct CASE {
        const char* what;
        int from;
        std::vector<int> held;
        bool cursor;
        std::vector<int> drawn; // fresh ones negative
        int to;
    };
    const CASE cases[] = {
        {"all held from the start: the whole order",
         0,
         {10, 11, 12, 13, 14},
         false,
         {10, 11, 12, 13, 14},
         5},
        {"all held, resumed at 3: round to the start, five tiles, no further",
         3,
         {10, 11, 12, 13, 14},
         false,
         {13, 14, 10, 11, 12},
         8},
        {"resumed at 3, tile 11 not held: loaded last, the frame ends there",
         3,
         {10, 12, 13, 14},
         false,
         {13, 14, 10, -11},
         7},
        {"nothing held: one new tile only", 0, {}, false, {-10}, 1},
        {"the cursor moves: no new tile at all", 1, {10, 12}, true, {}, 1},
        {"the cursor moves: held tiles up to the first missing one",
         4,
         {14, 10},
         true,
         {14, 10},
         6},
    };
    const U32 order[] = {10, 11, 12, 13, 14};
    for (const CASE& c : cases) {
        int iter = c.from;
        std::vector<int> drawn;
        const int n = t_chart_3d_walk_frame(
            order, 5, &iter, c.cursor,
            [&](int tile) { return std::find(c.held.begin(), c.held.end(), tile) != c.held.end(); },
            [&](int tile, bool fresh) { drawn.push_back(fresh ? -tile : tile); });
        EXPECT_EQ(drawn, c.drawn) << c.what;
        EXPECT_EQ(n, static_cast<int>(c.drawn.size())) << c.what;
        EXPECT_EQ(iter, c.to) << c.what;
    }
}

class Chart3DDirectory : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = dir_.path() + "/CHARTS/";
        std::filesystem::create_directories(folder_);
        // One small dataset written by damwrite, copied under many names.
        const std::string dds = folder_ + "A.DDS";
        ASSERT_TRUE(support::command_output(std::string(DAMWRITE) +
                                            " --surface plane --size 33 --tile 32 --cell 10 "
                                            "--origin 500000,6200000 " +
                                            support::shell_quote(dds))
                        .has_value());
        ASSERT_TRUE(std::filesystem::exists(dds));
    }
    void TearDown() override { t_chart_3d_clear_directory(dir, CHART_3D_MAX_DATASETS); }
    void copies(int n) {
        for (int i = 0; i < n; ++i)
            std::filesystem::copy_file(folder_ + "A.DDS", folder_ + "C" + std::to_string(i) +
                                                              (i % 2 ? ".dds" : ".DDS"));
    }
    support::TempDir dir_{"korvid-3ddir"};
    std::string folder_;
    CHART_3D_DIR_ENTRY dir[CHART_3D_MAX_DATASETS] = {};
};

TEST_F(Chart3DDirectory, SixtyFourDatasetsAreListedAndNoMore) {
    copies(63); // with A.DDS: 64
    std::FILE* other = std::fopen((folder_ + "NOTES.TXT").c_str(), "w");
    ASSERT_NE(other, nullptr);
    std::fclose(other);
    EXPECT_EQ(t_chart_3d_scan_folder(folder_.c_str(), 1, dir, 0), 64u);
    t_chart_3d_clear_directory(dir, CHART_3D_MAX_DATASETS);
    copies(0);
    std::filesystem::copy_file(folder_ + "A.DDS", folder_ + "EXTRA.DDS");
    EXPECT_EQ(t_chart_3d_scan_folder(folder_.c_str(), 1, dir, 0), 64u) << "a 65th is not listed";
    EXPECT_EQ(dir[0].nDevice, 1);
    // A slot scanned after a full directory adds nothing.
    EXPECT_EQ(t_chart_3d_scan_folder(folder_.c_str(), 0, dir, 64), 64u);
}

TEST_F(Chart3DDirectory, AnUnreadableDatasetIsSkippedAndBoundsAreExclusive) {
    std::FILE* bad = std::fopen((folder_ + "BAD.DDS").c_str(), "w");
    ASSERT_NE(bad, nullptr);
    std::fputs("not a dataset", bad);
    std::fclose(bad);
    ASSERT_EQ(t_chart_3d_scan_folder(folder_.c_str(), 0, dir, 0), 1u);
    const BOX_BOUNDS& b = dir[0].sChartBounds;
    EXPECT_EQ(b.s32West, 500000);
    EXPECT_EQ(b.s32South, 6200000);
    EXPECT_EQ(b.s32East, 500320);
    EXPECT_EQ(b.s32North, 6200320);
    struct CASE {
        POINT p;
        bool inside;
    };
    for (const CASE& c : {CASE{{500160, 6200160}, true}, CASE{{500000, 6200160}, false},
                          CASE{{500320, 6200160}, false}, CASE{{500160, 6200000}, false},
                          CASE{{500160, 6200320}, false}, CASE{{500001, 6200319}, true}}) {
        EXPECT_EQ(t_chart_3d_find_dataset(dir, 1, c.p) != nullptr, c.inside)
            << c.p.x << "," << c.p.y;
    }
}

} // namespace
