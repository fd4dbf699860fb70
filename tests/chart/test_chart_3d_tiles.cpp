// The 3D chart's height colours against a Python reading of the colour
// stops, the drawing order of the tiles around the camera, one frame's walk
// along it, the dataset directory on a card, and the tile textures of a
// dataset written by damwrite as the frame builds and maps them.
#include "chart/views/t_chart_3d_internal.h"
#include "graphics/qv3d/qvDisplay.h"

#include "support/command.h"
#include "support/files.h"
#include "support/paths.h"
#include "chart/3d_view/t_chart_3d_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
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

// Four tiles of 32 cells (2 x 2) of a coast whose slope changes from tile
// to tile and whose shore winds through them, written by damwrite with
// lossless tile images of the frame's 512 pixels; each tile's texture fused
// as a frame fuses it, and its mesh refined down to the leaves.
class Chart3DTileTextures : public ::testing::Test {
  protected:
    static constexpr int kCells = 32, kTiles = 2, kPoints = kCells * kTiles + 1;
    static constexpr int kTex = QV_TILE_TEXTURE_SIZE;
    // Height at grid column c, row r (row 0 south), world units.
    static double height(int c, int r) {
        return 1.1 * r - 35.0 + 14.0 * std::sin(c / 9.0) + 0.012 * (c - 20) * (c - 20);
    }
    void SetUp() override {
        const std::string asc = dir_.path() + "/coast.asc";
        {
            std::ofstream g(asc);
            g << "ncols " << kPoints << "\nnrows " << kPoints
              << "\nxllcorner 500000\nyllcorner 6200000\ncellsize 10\n";
            for (int r = kPoints - 1; r >= 0; --r) { // north row first
                for (int c = 0; c < kPoints; ++c)
                    g << height(c, r) << ' ';
                g << '\n';
            }
        }
        const std::string dds = dir_.path() + "/COAST.DDS";
        ASSERT_TRUE(support::command_output(std::string(DAMWRITE) + " " + asc + " " + dds +
                                            " --tile 32 --images jp2 --image-size 512")
                        .has_value());
        ASSERT_EQ(
            InitDamLib(static_cast<int>(load_.size()), load_.data(), 256, 4096, blocks_.data()), 1);
        SetVerticalExageration(1.0f);
        ASSERT_EQ(OpenDataset(dds.c_str()), 1);
        SetDataPath((dir_.path() + "/3D/").c_str()); // as the task does after opening
        t_chart_3d_build_color_map(colours_);
        for (int t = 0; t < kTiles * kTiles; ++t) {
            ASSERT_EQ(LoadTile(t), 1) << t;
            std::vector<U8> shade(kTex * kTex), heights(kTex * kTex);
            DamTexture s{0, kTex, kTex, shade.data(), 1}, h{0, kTex, kTex, heights.data(), 1};
            ASSERT_EQ(ReadTexture(t, kDamShading, &s), 1) << t;
            ASSERT_EQ(ReadTexture(t, kDamHeightMap, &h), 1) << t;
            texture_[t].resize(kTex * kTex);
            qvDisplay_FuseShadeHeight(texture_[t].data(), shade.data(), heights.data(),
                                      &colours_[0][0]);
        }
    }
    void TearDown() override { ShutDownDamLib(); }
    // Tile (x, y) counting from the south-west: damwrite lists them row by
    // row from the south.
    static int tile(int x, int y) { return y * kTiles + x; }
    U16 texel(int t, int row, int col) const { return texture_[t][row * kTex + col]; }
    // The colour map's land rows (128 up, sand) are redder than blue; its
    // water rows (below 128) bluer than red, at every shade.
    static bool land(U16 px) { return (px >> 11) > (px & 31); }

    support::TempDir dir_{"korvid-3dtex"};
    std::vector<U8> load_ = std::vector<U8>(1 << 20), blocks_ = std::vector<U8>(256 * 4096);
    COLOR colours_[256][256] = {};
    std::vector<U16> texture_[kTiles * kTiles];
};

TEST_F(Chart3DTileTextures, EveryVertexShowsTheColourOfItsOwnHeight) {
    SetScreenError(0);
    std::vector<int> v(3 * 8192), uv(2 * 8192);
    for (int t = 0; t < kTiles * kTiles; ++t) {
        const int n = RefineTileMesh_Fix(t, v.data(), nullptr, uv.data(), 8192);
        ASSERT_GT(n, 3 * kCells * kCells) << t; // damwrite leaves out flat leaves
        int shore = 0;
        for (int i = 0; i < n; ++i) {
            // The vertex's grid point from its position (dataset coordinates
            // x 8, cells of 10).
            const int c = static_cast<int>(std::lround(v[3 * i] / 80.0));
            const int r = static_cast<int>(std::lround(v[3 * i + 1] / 80.0));
            const double z = height(c, r);
            if (std::fabs(z) < 1.0) continue; // too near the shore to tell
            shore += std::fabs(z) < 12.0;
            const int col = std::min(uv[2 * i] >> 7, kTex - 1);
            const int row = std::min(uv[2 * i + 1] >> 7, kTex - 1);
            ASSERT_EQ(land(texel(t, row, col)), z > 0)
                << "tile " << t << " point (" << c << ", " << r << ") height " << z << " texel row "
                << row << " column " << col;
        }
        EXPECT_GT(shore, 0) << "tile " << t << " has points near its shore";
    }
}

TEST_F(Chart3DTileTextures, NeighbouringTilesMeetWithoutASeam) {
    // Texture row 0 is a tile's north edge, column 0 its west edge; the edge
    // texels of two neighbours show their common points.
    for (int y = 0; y < kTiles; ++y)
        for (int x = 0; x + 1 < kTiles; ++x)
            for (int row = 0; row < kTex; ++row)
                ASSERT_EQ(texel(tile(x, y), row, kTex - 1), texel(tile(x + 1, y), row, 0))
                    << "tiles (" << x << ", " << y << ") and east, row " << row;
    for (int y = 0; y + 1 < kTiles; ++y)
        for (int x = 0; x < kTiles; ++x)
            for (int col = 0; col < kTex; ++col)
                ASSERT_EQ(texel(tile(x, y), 0, col), texel(tile(x, y + 1), kTex - 1, col))
                    << "tiles (" << x << ", " << y << ") and north, column " << col;
}

} // namespace
