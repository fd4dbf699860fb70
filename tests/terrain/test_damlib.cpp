// The terrain dataset library against datasets built here from a height
// function: heights at grid vertices, whole-tile meshes, and records that are
// refused or drawn coarser.
#include "core/runtime/h_memory.h"
#include "terrain/damlib/DamLib.h"
#include "terrain/damlib/dam_internal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void put(Bytes& b, const void* p, size_t n) {
    const auto* c = static_cast<const uint8_t*>(p);
    b.insert(b.end(), c, c + n);
}
template <typename T> void put(Bytes& b, T v) {
    put(b, &v, sizeof v);
}
template <typename T> void poke(Bytes& b, size_t at, T v) {
    std::memcpy(b.data() + at, &v, sizeof v);
}

struct Grid {
    int n;                             // vertices per side, 2^k + 1
    std::function<double(int, int)> z; // height at grid column, row
};

// One bintree node record with both children following (link value 3), as
// deep as the level count; nodes at the last level are leaves.
struct TreeWriter {
    const Grid& g;
    int levels;
    int fixz(int c, int r) const { return DamFixed_FromFloat(static_cast<float>(g.z(c, r))); }

    // The record and its error (damFixed): the split vertex's distance from
    // the edge midpoint, at least its children's.
    Bytes node(int ax, int ay, int lx, int ly, int rx, int ry, int level,
               int* error = nullptr) const {
        const int sx = (lx + rx) >> 1, sy = (ly + ry) >> 1;
        const int mid = (fixz(lx, ly) + fixz(rx, ry)) >> 1;
        const int delta = 2 * (fixz(sx, sy) - mid);
        const bool leaf = level >= levels;
        Bytes c0, c1;
        int e0 = 0, e1 = 0;
        if (!leaf && (level & 1) == 0) {
            c0 = node(sx, sy, ax, ay, lx, ly, level + 1, &e0);
            c1 = node(sx, sy, rx, ry, ax, ay, level + 1, &e1);
        } else if (!leaf) {
            c0 = node(sx, sy, rx, ry, ax, ay, level + 1, &e0);
            c1 = node(sx, sy, ax, ay, lx, ly, level + 1, &e1);
        }
        const int err = std::max({std::abs(delta / 2), e0, e1});
        if (error != nullptr) *error = err;
        Bytes b;
        b.push_back(static_cast<uint8_t>(leaf ? 0x00 : 0x03));
        put(b, static_cast<int16_t>(delta));
        put(b, static_cast<uint16_t>(2 * err));
        if (leaf) return b;
        put(b, static_cast<uint16_t>(c0.size()));
        put(b, c0.data(), c0.size());
        put(b, c1.data(), c1.size());
        return b;
    }
};

struct RecordOptions {
    int levelOverride = -1;
    int blockSize = 8192;
    int gridSizeOverride = -1;
    int waterLevel16 = 0; // corner water levels in 1/16 unit, 0 = none
    // Appended images (JPEG), each with its size in pixels; empty = none.
    Bytes heightMap, shading;
    int imageSize = 0;
    // Appended validity bitmap (zlib), empty = none.
    Bytes validity;
};

// The default options with `change` made to them.
template <typename F> RecordOptions options(F change) {
    RecordOptions o;
    change(o);
    return o;
}

// A tile record with fixed-size blocks: tree 0 in block 0, tree 1 in block 1.
Bytes make_record(const Grid& g, const RecordOptions& o = {}) {
    const int m = g.n - 1;
    int levels = 0;
    while ((1 << (levels / 2)) < m)
        levels += 2;
    TreeWriter w{g, levels};
    const int A[2] = {0, 0}, B[2] = {m, 0}, C[2] = {m, m}, D[2] = {0, m};
    Bytes t0 = w.node(A[0], A[1], B[0], B[1], D[0], D[1], 1);
    Bytes t1 = w.node(C[0], C[1], D[0], D[1], B[0], B[1], 1);
    Bytes r(192, 0);
    poke(r, 40, -100.0);
    poke(r, 48, 100.0);
    const int* corners[4] = {A, B, C, D};
    for (int i = 0; i < 4; ++i) {
        poke(r, 56 + 12 * i, corners[i][0]);
        poke(r, 60 + 12 * i, corners[i][1]);
        poke(r, 64 + 12 * i, static_cast<float>(g.z(corners[i][0], corners[i][1])));
    }
    poke(r, 104, static_cast<uint16_t>(o.gridSizeOverride >= 0 ? o.gridSizeOverride : g.n));
    poke(r, 106, static_cast<uint8_t>(o.levelOverride >= 0 ? o.levelOverride : levels));
    poke(r, 116, static_cast<uint16_t>(1));
    poke(r, 118, static_cast<uint16_t>(1));
    poke(r, 120, static_cast<uint32_t>(192));
    poke(r, 124, static_cast<uint16_t>(o.blockSize));
    poke(r, 126, static_cast<uint8_t>(1));
    put(r, static_cast<uint32_t>(192 + 4)); // block 0 start
    Bytes blocks(2 * static_cast<size_t>(o.blockSize), 0);
    std::memcpy(blocks.data(), t0.data(), std::min<size_t>(t0.size(), o.blockSize));
    std::memcpy(blocks.data() + o.blockSize, t1.data(), std::min<size_t>(t1.size(), o.blockSize));
    put(r, blocks.data(), blocks.size());
    if (o.waterLevel16 != 0) {
        poke(r, 132, static_cast<uint32_t>(r.size()));
        put(r, static_cast<uint32_t>(1));
        put(r, static_cast<uint32_t>(1));
        put(r, static_cast<uint32_t>(r.size() + 8));
        put(r, static_cast<uint32_t>(0));
        for (int i = 0; i < 4; ++i)
            put(r, static_cast<int32_t>(o.waterLevel16));
    }
    const struct {
        size_t at;
        const Bytes& coded;
    } images[] = {{156, o.heightMap}, {180, o.shading}};
    for (const auto& im : images) {
        if (im.coded.empty()) continue;
        poke(r, im.at, static_cast<uint32_t>(r.size()));
        poke(r, im.at + 4, static_cast<uint32_t>(im.coded.size()));
        poke(r, im.at + 8, static_cast<uint16_t>(o.imageSize));
        poke(r, im.at + 10, static_cast<uint16_t>(2));
        put(r, im.coded.data(), im.coded.size());
    }
    if (!o.validity.empty()) {
        poke(r, 148, static_cast<uint32_t>(r.size()));
        poke(r, 152, static_cast<uint32_t>(o.validity.size()));
        put(r, o.validity.data(), o.validity.size());
    }
    return r;
}

void put_bounds(Bytes& b, double w, double s, double e, double n) {
    put(b, int32_t{0});
    put(b, int32_t{0});
    put(b, w), put(b, s), put(b, e), put(b, n);
}

struct TileSpec {
    std::string name;
    double west, south, size;
};

// A dataset file of single-tile files (no supertiles), origin (ox, oy).
Bytes make_dataset(const std::vector<TileSpec>& tiles, double ox, double oy, int gridSize,
                   const char* tag = "DNV200a0") {
    Bytes b;
    double e = 0, n = 0;
    for (const TileSpec& t : tiles) {
        e = std::max(e, t.west + t.size);
        n = std::max(n, t.south + t.size);
    }
    put_bounds(b, ox, oy, ox + e, oy + n);
    put(b, tag, 8);
    put(b, ox), put(b, oy);
    put(b, -100.0f), put(b, 100.0f);
    put(b, int32_t{0}), put(b, int32_t{0});
    put(b, 1.0);
    put(b, static_cast<int32_t>(tiles.size()));
    put(b, uint16_t{0}), put(b, uint16_t{0}), put(b, uint16_t{0}), put(b, uint16_t{0});
    put(b, uint32_t{112});
    put(b, static_cast<uint32_t>(112 + 80 * tiles.size()));
    put(b, uint32_t{0});
    for (const TileSpec& t : tiles) {
        char name[16] = {};
        std::snprintf(name, sizeof name, "%s", t.name.c_str());
        put(b, name, 16);
        put_bounds(b, t.west, t.south, t.west + t.size, t.south + t.size);
        put(b, -100.0f), put(b, 100.0f);
        put(b, t.size / (gridSize - 1));
        put(b, static_cast<uint16_t>(gridSize));
        put(b, uint16_t{0});
        put(b, uint32_t{0});
    }
    for (size_t i = 0; i < tiles.size(); ++i)
        put(b, uint64_t{0});
    return b;
}

void write_file(const std::filesystem::path& p, const Bytes& b) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
}

class DamLibTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("damlib-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        memory_.assign(256 * 8192, 0);
        ASSERT_EQ(InitDamLib(1 << 16, nullptr, 256, 8192, memory_.data()), 1);
        SetVerticalExageration(1.0f);
    }
    void TearDown() override {
        ShutDownDamLib();
        std::filesystem::remove_all(dir_);
    }
    // Writes a dataset of the given tiles (each the same record) and opens it.
    int open(const std::vector<TileSpec>& tiles, const Bytes& record, int gridSize,
             double ox = 1000, double oy = 2000) {
        for (const TileSpec& t : tiles)
            write_file(dir_ / (t.name + ".dam"), record);
        write_file(dir_ / "SET.DDS", make_dataset(tiles, ox, oy, gridSize));
        return OpenDataset((dir_ / "SET.DDS").c_str());
    }
    // The height at a world point, loading its tile when needed.
    bool height(double x, double y, int* z, int* water = nullptr, int* tile = nullptr) {
        int t = -1;
        int rc = GetZValue(x, y, 0, z, water, &t);
        if (rc == 0 && LoadTile(t) == 1) rc = GetZValue(x, y, 0, z, water, &t);
        if (tile != nullptr) *tile = t;
        return rc == 1;
    }
    std::filesystem::path dir_;
    std::vector<uint8_t> memory_;
};

const Grid kPlane{17, [](int c, int r) { return 3.5 + 0.75 * c - 1.25 * r; }};
const Grid kRidge{33, [](int c, int r) { return 5 * std::sin(c / 3.0) + 0.2 * r; }};
const Grid kBowl{
    17, [](int c, int r) { return -40.0 + 0.3 * ((c - 8) * (c - 8) + (r - 8) * (r - 8)); }};

TEST(DamFixedTest, ConversionsFollowTheRoundingRule) {
    struct Case {
        float in;
        damFixed out;
    } cases[] = {{0.0f, 0},   {1.0f, 8},     {1385.6f, 11085},   {0.0625f, 1},
                 {-1.0f, -8}, {-0.0625f, 0}, {1e12f, 1073741824}};
    for (const Case& c : cases)
        EXPECT_EQ(DamFixed_FromFloat(c.in), c.out) << c.in;
}

TEST_F(DamLibTest, FieldOfViewAndExaggerationSetters) {
    SetFieldOfViewParams(170, 60, 800);
    EXPECT_EQ(gDamCamera.hHalfAngle, 43);
    EXPECT_EQ(gDamCamera.focalLength, 4800);
    SetFieldOfViewParams(60, 60, 800);
    EXPECT_EQ(gDamCamera.hHalfAngle, 43);
    EXPECT_EQ(gDamCamera.vHalfAngle, 43);
    EXPECT_EQ(gDamCamera.focalLength, DamFixed_FromFloat(1385.6f));
    SetVerticalExageration(0.05f);
    EXPECT_EQ(gDamCamera.exaggeration, 8);
    EXPECT_FLOAT_EQ(GetVerticalExageration(), 1.0f);
}

TEST_F(DamLibTest, HeightMapBandsMapToClasses) {
    const float heights[] = {-10, 0, 5};
    const unsigned char colours[] = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(SetHeightMap(2, heights, colours), 1);
    const unsigned char* map = DamLib_HeightColorMap();
    for (int k : {255, 200, 128})
        EXPECT_EQ(map[3 * k], 1) << k;
    for (int k : {127, 50, 0})
        EXPECT_EQ(map[3 * k], 4) << k;
    const float notBelowZero[] = {0, 1, 5};
    EXPECT_EQ(SetHeightMap(2, notBelowZero, colours), 0);
}

// A colour map from a file: what the file holds, the rest white; a file
// that cannot be opened leaves the map all white and fails.
TEST_F(DamLibTest, HeightMapFromAFile) {
    write_file(dir_ / "short.map", Bytes{1, 2, 3, 4});
    ASSERT_EQ(LoadHeightMap((dir_ / "short.map").c_str()), 1);
    const unsigned char* map = DamLib_HeightColorMap();
    EXPECT_EQ(std::vector<int>(map, map + 6), std::vector<int>({1, 2, 3, 4, 255, 255}));
    EXPECT_EQ(map[767], 255);
    EXPECT_EQ(LoadHeightMap((dir_ / "missing.map").c_str()), 0);
    EXPECT_EQ(map[0], 255);
}

// The loaded size counts the stages in state 3 of both trees; releasing
// every tile keeps one with a stage in state 2.
TEST_F(DamLibTest, TileStatisticsAndReleasingEveryTile) {
    ASSERT_EQ(open({{"T0", 0, 0, 16}, {"T1", 16, 0, 16}}, make_record(kPlane), 17), 1);
    EXPECT_EQ(DatasetMgr_GetTileSuperTileId(0), -1) << "no supertiles";
    EXPECT_EQ(DatasetMgr_GetTileLastUsedStage(0), -1) << "not loaded";
    ASSERT_EQ(LoadTile(0), 1);
    ASSERT_EQ(LoadTile(1), 1);
    DamTile* t = gDatasetMgr.tileObjects[0];
    if (t->stageState) H_MEMORY_vFree(t->stageState);
    t->stageState = static_cast<int32_t*>(H_MEMORY_pvMalloc(3 * sizeof(int32_t)));
    t->stageCount = 3;
    const int32_t states[3] = {1, 3, 3};
    for (int s = 0; s < 3; ++s) {
        t->stageState[s] = states[s];
        t->trees[0]->stageSize[s] = 100u << s;
        t->trees[1]->stageSize[s] = 10u << s;
    }
    EXPECT_EQ(DatasetMgr_GetTileLoadedSize(0), 200 + 20 + 400 + 40);
    EXPECT_EQ(DatasetMgr_GetTileLastUsedStage(0), 0);
    t->stageState[0] = 2;
    DatasetMgr_ReleaseAllTileInfo();
    int loaded[4];
    ASSERT_EQ(GetLoadedTiles(loaded, 4), 1);
    EXPECT_EQ(loaded[0], 0);
    t->stageState[0] = 1;
    DatasetMgr_ReleaseAllTileInfo();
    EXPECT_EQ(GetLoadedTiles(loaded, 4), 0);
}

TEST_F(DamLibTest, InitRefusesTooManyBlocksAndASecondInit) {
    EXPECT_EQ(InitDamLib(1024, nullptr, 4, 64, nullptr), 0); // already initialised
    ShutDownDamLib();
    EXPECT_EQ(InitDamLib(1024, nullptr, 32767, 16, nullptr), 0);
    EXPECT_EQ(OpenDataset("/nonexistent"), 0);
    ASSERT_EQ(InitDamLib(1 << 16, nullptr, 256, 8192, memory_.data()), 1);
}

TEST_F(DamLibTest, VersionTags) {
    const struct {
        const char* tag;
        int accepted;
    } cases[] = {{"DNV200a0", 1}, {"DNV260a0", 1}, {"DNV100a0", 0}, {"XNV200a0", 0}};
    for (const auto& c : cases) {
        write_file(dir_ / "V.DDS", make_dataset({{"T0", 0, 0, 16}}, 0, 0, 17, c.tag));
        DamRect r{};
        EXPECT_EQ(ReadDatasetExtents((dir_ / "V.DDS").c_str(), &r), c.accepted) << c.tag;
        EXPECT_EQ(OpenDataset((dir_ / "V.DDS").c_str()), c.accepted) << c.tag;
    }
}

TEST_F(DamLibTest, HeightsAtVerticesAndInsideThePlane) {
    ASSERT_EQ(open({{"T0", 0, 0, 16}}, make_record(kPlane), 17), 1);
    for (int r = 0; r < 17; r += 3)
        for (int c = 0; c < 17; c += 2) {
            int z = 0;
            ASSERT_TRUE(height(1000 + c, 2000 + r, &z)) << c << "," << r;
            EXPECT_NEAR(z / 8.0, kPlane.z(c, r), 0.125) << c << "," << r;
        }
    for (double x : {0.3, 4.77, 11.5, 15.9}) {
        int z = 0;
        ASSERT_TRUE(height(1000 + x, 2000 + x / 2, &z));
        EXPECT_NEAR(z / 8.0, 3.5 + 0.75 * x - 1.25 * x / 2, 0.125) << x;
    }
    int z = 0;
    EXPECT_EQ(GetZValue(999.0, 2000.0, 0, &z, nullptr, nullptr), -1);
    EXPECT_EQ(GetZValue(1001.0, 2001.0, 2, &z, nullptr, nullptr), -1);
}

TEST_F(DamLibTest, SharedEdgeBelongsToTheFirstTile) {
    ASSERT_EQ(open({{"T0", 0, 0, 16}, {"T1", 16, 0, 16}}, make_record(kBowl), 17), 1);
    int z = 0, tile = -1;
    ASSERT_TRUE(height(1016, 2005, &z, nullptr, &tile));
    EXPECT_EQ(tile, 0);
    ASSERT_TRUE(height(1017, 2005, &z, nullptr, &tile));
    EXPECT_EQ(tile, 1);
    EXPECT_NEAR(z / 8.0, kBowl.z(1, 5), 0.125);
    int out[4] = {};
    const DamRect touching{1016, 2000, 1016.5, 2016};
    EXPECT_EQ(GetTilesInRect(&touching, 0, out, 4), 1);
    EXPECT_EQ(out[0], 1);
}

TEST_F(DamLibTest, WaterIsLevelMinusHeight) {
    RecordOptions o;
    o.waterLevel16 = -20 * 16; // level -20
    ASSERT_EQ(open({{"T0", 0, 0, 16}}, make_record(kBowl, o), 17), 1);
    int z = 0, w = 0;
    ASSERT_TRUE(height(1008, 2008, &z, &w)); // bowl bottom, -40
    EXPECT_NEAR(z / 8.0, -40, 0.125);
    EXPECT_NEAR(w / 8.0, 20, 0.25);
    ASSERT_TRUE(height(1008, 2003, &z, &w)); // -32.5
    EXPECT_NEAR(w / 8.0, 12.5, 0.25);
    ASSERT_TRUE(height(1000, 2000, &z, &w)); // corner at -1.6: dry
    EXPECT_EQ(w, 0);
}

// The header as stored, from a record that starts inside its file; a
// missing file and a header cut short are told apart from a read one.
TEST_F(DamLibTest, TheTileHeaderIsReadAsStored) {
    const Bytes record = make_record(kPlane);
    Bytes file(37, 0xA5);
    put(file, record.data(), record.size());
    write_file(dir_ / "T.dam", file);
    uint8_t out[kDamRecordHeaderSize];
    ASSERT_EQ(DamTile_ReadTileHeader((dir_ / "T.dam").c_str(), 37, out), 0);
    EXPECT_EQ(Bytes(out, out + kDamRecordHeaderSize),
              Bytes(record.begin(), record.begin() + kDamRecordHeaderSize));
    EXPECT_EQ(DamTile_ReadTileHeader((dir_ / "none.dam").c_str(), 0, out), -2);
    Bytes cut(file.begin(), file.begin() + 37 + 100);
    write_file(dir_ / "cut.dam", cut);
    EXPECT_EQ(DamTile_ReadTileHeader((dir_ / "cut.dam").c_str(), 37, out), -22);
    EXPECT_EQ(out[150], 0) << "what was not read is zero";
}

// The four corner water levels (1/16 unit) become the root vertices'
// levels of both trees in damFixed; a position past the file's end leaves
// them as they were.
TEST_F(DamLibTest, CornerWaterLevelsGoToTheRootVertices) {
    Bytes file(10, 0);
    for (int32_t v : {160, -320, 480, 800})
        put(file, v);
    write_file(dir_ / "W.bin", file);
    DamTile t{};
    DamTile_DamTile(&t, 0);
    FILE* f = std::fopen((dir_ / "W.bin").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    DamTile_LoadCornerWaterLevel(&t, f, 1000);
    EXPECT_EQ(t.trees[0]->nodes[1].apexWater, 0);
    DamTile_LoadCornerWaterLevel(&t, f, 10);
    std::fclose(f);
    const DamNode& r0 = t.trees[0]->nodes[1];
    const DamNode& r1 = t.trees[1]->nodes[1];
    // A 80, B -160, C 240, D 400; tree 0 is A, B, D and tree 1 C, D, B.
    EXPECT_EQ(r0.apexWater, 80);
    EXPECT_EQ(r0.leftWater, -160);
    EXPECT_EQ(r0.rightWater, 400);
    EXPECT_EQ(r1.apexWater, 240);
    EXPECT_EQ(r1.leftWater, 400);
    EXPECT_EQ(r1.rightWater, -160);
    DamTile_Destructor(&t);
}

// A box given by its centre, half width and height term passes exactly
// when the tile box it stands for does, over view directions, boxes and
// margins; a set `enabled` or a zero half width is never visible.
TEST(DamCameraTest, ABoxByItsCentreIsVisibleAsItsTileBoxIs) {
    DamCamera c;
    DamCamera_DamCamera(&c);
    const float dirs[][3] = {{0, 1, 0}, {1, 0, -0.3f}, {0, 0, -1}, {-0.6f, -0.8f, -0.2f}};
    int seen = 0, hidden = 0;
    for (const auto& d : dirs) {
        DamCamera_SetViewDirection(&c, d[0], d[1], d[2]);
        for (int x = -4000; x <= 4000; x += 1000)
            for (int y = -4000; y <= 4000; y += 1000)
                for (int size : {2, 64, 800})
                    for (damFixed margin : {0, 8, 20000}) {
                        const DamFixInfo b{x, y, x + size, y + size, -80, 400, 1};
                        const int64_t k = (int64_t{c.exaggeration} * (b.maxZ - b.minZ)) >> 8;
                        const IPoint3d centre{
                            (b.west + b.east) >> 1, (b.south + b.north) >> 1,
                            static_cast<int>((int64_t{c.exaggeration} * (b.minZ + b.maxZ)) >> 4)};
                        const int v = DamCamera_BoxVisible(&c, &b, margin);
                        EXPECT_EQ(DamCamera_BoxIsInViewFrustum(&c, &centre, size >> 1, 0,
                                                               static_cast<int>(k), margin),
                                  v)
                            << x << "," << y << " size " << size << " margin " << margin;
                        (v ? seen : hidden) += 1;
                        EXPECT_EQ(DamCamera_BoxIsInViewFrustum(&c, &centre, size >> 1, 1,
                                                               static_cast<int>(k), margin),
                                  0);
                    }
    }
    EXPECT_GT(seen, 0);
    EXPECT_GT(hidden, 0);
    const IPoint3d ahead{0, 4000, 2000};
    DamCamera_SetViewDirection(&c, 0, 1, 0);
    EXPECT_EQ(DamCamera_BoxIsInViewFrustum(&c, &ahead, 0, 0, 0, 0), 0);
    EXPECT_EQ(DamCamera_BoxIsInViewFrustum(&c, &ahead, 32, 0, 0, 0), 1);
}

double tri_area(const int* v) {
    const double ax = v[3] - v[0], ay = v[4] - v[1], bx = v[6] - v[0], by = v[7] - v[1];
    return std::fabs(ax * by - ay * bx) / 2 / 64;
}

TEST_F(DamLibTest, WholeTileMeshAtErrorZero) {
    ASSERT_EQ(open({{"T0", 0, 0, 16}}, make_record(kBowl), 17), 1);
    ASSERT_EQ(LoadTile(0), 1);
    SetScreenError(0);
    std::vector<int> v(3 * 4096), w(4096), uv(2 * 4096);
    const int n = RefineTileMesh_Fix(0, v.data(), w.data(), uv.data(), 4096);
    ASSERT_EQ(n, 3 * 2 * 16 * 16);
    double area = 0;
    for (int i = 0; i < n; i += 3)
        area += tri_area(&v[3 * i]);
    EXPECT_DOUBLE_EQ(area, 256.0);
    for (int i = 0; i < n; ++i) {
        const double x = v[3 * i] / 8.0, y = v[3 * i + 1] / 8.0;
        EXPECT_NEAR(v[3 * i + 2] / 8.0, kBowl.z(static_cast<int>(x), static_cast<int>(y)), 0.125);
    }
    EXPECT_EQ(RefineTileMesh_Fix(0, v.data(), nullptr, uv.data(), 3), 0);
    EXPECT_EQ(RefineTileMesh_Fix(0, v.data(), nullptr, uv.data(), 4), 3);
}

TEST_F(DamLibTest, ScreenErrorCoarsensFarAway) {
    ASSERT_EQ(open({{"T0", 0, 0, 32}}, make_record(kRidge), 33), 1);
    ASSERT_EQ(LoadTile(0), 1);
    std::vector<int> v(3 * 8192), uv(2 * 8192);
    SetScreenError(0);
    const int full = RefineTileMesh_Fix(0, v.data(), nullptr, uv.data(), 8192);
    EXPECT_EQ(full, 3 * 2 * 32 * 32);
    SetFieldOfViewParams(60, 60, 800);
    SetCameraViewDirection(1, 1, -0.7f);
    SetCameraPos(-15, -15, 15);
    SetScreenError(22);
    const int n = RefineTileMesh_Fix(0, v.data(), nullptr, uv.data(), 8192);
    EXPECT_GT(n, 0);
    EXPECT_LT(n, full);
    double nearArea = 0, farArea = 0, area = 0;
    int nearCount = 0, farCount = 0;
    for (int i = 0; i < n; i += 3) {
        const double cx = (v[3 * i] + v[3 * i + 3] + v[3 * i + 6]) / 24.0;
        const double cy = (v[3 * i + 1] + v[3 * i + 4] + v[3 * i + 7]) / 24.0;
        const double d = std::hypot(cx + 15, cy + 15);
        area += tri_area(&v[3 * i]);
        if (d < 35)
            nearArea += tri_area(&v[3 * i]), ++nearCount;
        else if (d > 55)
            farArea += tri_area(&v[3 * i]), ++farCount;
    }
    EXPECT_DOUBLE_EQ(area, 32.0 * 32.0);
    ASSERT_GT(nearCount, 0);
    ASSERT_GT(farCount, 0);
    EXPECT_LT(nearArea / nearCount, farArea / farCount);
}

// Where fine triangles near the eye meet coarse ones farther off, the coarse
// edge is split at the fine corner on it: no corner of the mesh lies at the
// middle of another triangle's edge (there the two sides would leave a
// crack when drawn), in the fixed and the float list alike, and the mesh
// still covers the tile once.
TEST_F(DamLibTest, CoarseAndFineTrianglesMeetAtWholeEdges) {
    ASSERT_EQ(open({{"T0", 0, 0, 32}}, make_record(kRidge), 33), 1);
    ASSERT_EQ(LoadTile(0), 1);
    SetFieldOfViewParams(60, 60, 800);
    SetCameraViewDirection(1, 1, -0.7f);
    SetCameraPos(-15, -15, 15);
    SetScreenError(22);
    std::vector<int> v(3 * 8192), uv(2 * 8192);
    const int n = RefineTileMesh_Fix(0, v.data(), nullptr, uv.data(), 8192);
    ASSERT_GT(n, 0);
    std::vector<float> fv(3 * 8192);
    ASSERT_EQ(RefineTileMesh(0, fv.data(), nullptr, nullptr, nullptr, 8192), n);
    std::set<std::pair<int, int>> corners;
    for (int i = 0; i < n; ++i) {
        corners.insert({v[3 * i], v[3 * i + 1]});
        EXPECT_FLOAT_EQ(fv[3 * i], v[3 * i] / 8.0f) << i;
    }
    int open_edges = 0;
    double area = 0;
    for (int t = 0; t < n; t += 3) {
        area += tri_area(&v[3 * t]);
        for (int e = 0; e < 3; ++e) {
            const int* a = &v[3 * (t + e)];
            const int* b = &v[3 * (t + (e + 1) % 3)];
            const int x = a[0] + b[0], y = a[1] + b[1];
            open_edges += x % 2 == 0 && y % 2 == 0 && corners.count({x / 2, y / 2}) != 0;
        }
    }
    EXPECT_EQ(open_edges, 0);
    EXPECT_DOUBLE_EQ(area, 32.0 * 32.0);
}

// Records the engine cannot hold are refused at load.
TEST_F(DamLibTest, CorruptRecordsAreRefused) {
    struct Case {
        const char* what;
        RecordOptions o;
    } cases[] = {
        {"level count 24", options([](RecordOptions& o) { o.levelOverride = 24; })},
        {"block above the cache's", options([](RecordOptions& o) { o.blockSize = 16384; })},
        {"grid size 1", options([](RecordOptions& o) { o.gridSizeOverride = 1; })},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(open({{"T0", 0, 0, 16}}, make_record(kPlane, c.o), 17), 1) << c.what;
        EXPECT_EQ(LoadTile(0), 0) << c.what;
        EXPECT_EQ(GetTileStatus(0), eTileUnloaded) << c.what;
    }
}

// The same for header fields written over a sound record.
TEST_F(DamLibTest, CorruptHeaderFieldsAreRefused) {
    const uint32_t cacheBlock = 8192;
    // A variable block table at the record's end.
    auto offsets = [](Bytes& r, uint8_t flags, std::initializer_list<uint32_t> table) {
        poke(r, 126, flags);
        poke(r, 120, static_cast<uint32_t>(r.size()));
        for (uint32_t o : table)
            put(r, o);
    };
    struct Case {
        const char* what;
        std::function<void(Bytes&)> spoil;
    } cases[] = {
        {"1024 blocks", [](Bytes& r) { poke(r, 116, uint16_t{1000}), poke(r, 118, uint16_t{24}); }},
        {"scale factor 1 and 23 levels", [](Bytes& r) { poke(r, 106, uint8_t{23}); }},
        {"a corner off the grid", [](Bytes& r) { poke(r, 56, int32_t{17}); }},
        {"a plain variable block longer than the cache's",
         [&](Bytes& r) {
             offsets(r, 0, {196u, 196u + cacheBlock, 196u + 3 * cacheBlock});
         }},
        {"variable blocks out of order",
         [&](Bytes& r) {
             offsets(r, 0, {196u + cacheBlock, 196u, 196u + cacheBlock});
         }},
        {"a compressed block longer than 16384",
         [&](Bytes& r) {
             offsets(r, 2, {196u, 196u + 16385u, 196u + 16390u});
         }},
    };
    for (const Case& c : cases) {
        Bytes record = make_record(kPlane);
        c.spoil(record);
        ASSERT_EQ(open({{"T0", 0, 0, 16}}, record, 17), 1) << c.what;
        EXPECT_EQ(LoadTile(0), 0) << c.what;
        EXPECT_EQ(GetTileStatus(0), eTileUnloaded) << c.what;
    }
    // The sound record with a variable block table loads.
    Bytes record = make_record(kPlane);
    offsets(record, 0, {196u, 196u + cacheBlock, 196u + 2 * cacheBlock});
    ASSERT_EQ(open({{"T0", 0, 0, 16}}, record, 17), 1);
    ASSERT_EQ(LoadTile(0), 1);
    int z = 0;
    ASSERT_TRUE(height(1003, 2005, &z));
    EXPECT_NEAR(z / 8.0, kPlane.z(3, 5), 0.125);
}

// A record cut off inside its block: the nodes past the cut are drawn at
// their parent's level, every vertex still on the surface.
TEST_F(DamLibTest, TruncatedTreeIsDrawnCoarser) {
    RecordOptions o;
    o.blockSize = 200;
    ASSERT_EQ(open({{"T0", 0, 0, 16}}, make_record(kPlane, o), 17), 1);
    ASSERT_EQ(LoadTile(0), 1);
    SetScreenError(0);
    std::vector<int> v(3 * 4096), uv(2 * 4096);
    const int n = RefineTileMesh_Fix(0, v.data(), nullptr, uv.data(), 4096);
    ASSERT_GT(n, 0);
    EXPECT_LT(n, 3 * 2 * 16 * 16);
    double area = 0;
    for (int i = 0; i < n; i += 3)
        area += tri_area(&v[3 * i]);
    EXPECT_DOUBLE_EQ(area, 256.0);
    int z = 0;
    ASSERT_TRUE(height(1000 + 15.5, 2000 + 15.5, &z));
    EXPECT_NEAR(z / 8.0, kPlane.z(0, 0) + 0.75 * 15.5 - 1.25 * 15.5, 0.125);
}

TEST_F(DamLibTest, SupertileTablesOutOfRangeAreRefused) {
    Bytes ds = make_dataset({{"T0", 0, 0, 16}}, 0, 0, 17);
    // One supertile whose tiles run past the directory.
    poke(ds, 96, uint16_t{1});
    poke(ds, 98, uint16_t{1});
    poke(ds, 108, static_cast<uint32_t>(ds.size()));
    put_bounds(ds, 0, 0, 16, 16);
    const char stem[8] = {'S', 'T'};
    put(ds, stem, 8);
    put(ds, 0.0f), put(ds, 0.0f);
    put(ds, uint16_t{0}), put(ds, uint16_t{2});
    put(ds, int32_t{0});
    write_file(dir_ / "S.DDS", ds);
    EXPECT_EQ(OpenDataset((dir_ / "S.DDS").c_str()), 0);
    poke(ds, ds.size() - 6, uint16_t{1}); // now one tile: fits
    write_file(dir_ / "S.DDS", ds);
    EXPECT_EQ(OpenDataset((dir_ / "S.DDS").c_str()), 1);
    ds.resize(ds.size() - 10); // a short supertile table
    write_file(dir_ / "S.DDS", ds);
    EXPECT_EQ(OpenDataset((dir_ / "S.DDS").c_str()), 0);
}

// A block whose load failed stays bound in the loading state; destroying its
// tile must hand it back without counting it as loaded.
TEST_F(DamLibTest, FailedBlockIsReturnedWithItsTile) {
    ASSERT_EQ(open({{"T0", 0, 0, 16}}, make_record(kPlane), 17), 1);
    ASSERT_EQ(LoadTile(0), 1);
    const DamLoadBlockCallback previous = SetLoadBlockCallback([](int, int) { return -22; });
    int z = 0;
    std::vector<int> v(3 * 64), uv(2 * 64);
    EXPECT_EQ(RefineTileMesh_Fix(0, v.data(), nullptr, uv.data(), 64), 0);
    SetLoadBlockCallback(previous);
    EXPECT_EQ(GetTileLoadedBlocks(0), 0);
    EXPECT_EQ(ReleaseTile(0), 1);
    EXPECT_EQ(gBlockCache.usedCount, 0);
    for (int i = 0; i < gBlockCache.blockCount; ++i)
        EXPECT_EQ(gBlockCache.blocks[i].owner, nullptr);
    EXPECT_TRUE(height(1001, 2001, &z));
}

TEST_F(DamLibTest, RefinementMarkerKeepsBlocksOfThePass) {
    ASSERT_EQ(open({{"T0", 0, 0, 16}, {"T1", 16, 0, 16}}, make_record(kPlane), 17), 1);
    EXPECT_EQ(DiscardUnusedBlocks(5), 0);
    BeginNewRefinement();
    EXPECT_EQ(GetLoadedBlocks(), 1);
    BeginNewRefinement();
    EXPECT_EQ(GetLoadedBlocks(), 1);
    int z = 0;
    ASSERT_TRUE(height(1001, 2001, &z)); // tile 0: tree 0's block (and maybe tree 1's)
    const int tile0 = GetTileLoadedBlocks(0);
    BeginNewRefinement();
    ASSERT_TRUE(height(1017, 2001, &z)); // tile 1, after the marker
    const int tile1 = GetTileLoadedBlocks(1);
    EXPECT_EQ(DiscardUnusedBlocks(100), tile0);
    EXPECT_EQ(GetTileLoadedBlocks(0), 0);
    EXPECT_EQ(GetTileLoadedBlocks(1), tile1);
}

} // namespace

namespace {

TEST_F(DamLibTest, TextureLinkFile) {
    const std::string path = (dir_ / "SET.D2T").string();
    ASSERT_EQ(DamTxl_CreateIndexFile(path.c_str(), 2, 100), 1);
    EXPECT_EQ(std::filesystem::file_size(path), 6428u);
    DamTxlMgr m{};
    ASSERT_EQ(DamTxl_OpenTxlMgr(&m, path.c_str(), 1), 1);
    EXPECT_EQ(m.offsets[0], 28);
    EXPECT_EQ(m.offsets[1], 3228);
    DamTxlEntry e{};
    std::memcpy(e.name, "ABCDEFGHIJKLMNOP", 16); // 16 characters: no terminator in the file
    e.left = 1, e.top = 2, e.width = 3, e.height = 4;
    EXPECT_EQ(DamTxl_UpdateEntry(&m, 2, 99, &e), 1);
    EXPECT_EQ(DamTxl_UpdateEntry(&m, 2, 100, &e), 0);
    DamTxl_CloseTxlMgr(&m);
    ASSERT_EQ(OpenTextureLinkFile(path.c_str()), 1);
    char name[17];
    int l = 0, t = 0, w = 0, h = 0;
    EXPECT_EQ(GetTextureLink(99, 0, name, &l, &t, &w, &h), 0);
    EXPECT_EQ(GetTextureLink(99, 3, name, &l, &t, &w, &h), 0);
    ASSERT_EQ(GetTextureLink(99, 2, name, &l, &t, &w, &h), 1);
    EXPECT_STREQ(name, "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(l + t + w + h, 10);
    EXPECT_EQ(GetTextureLink(100, 2, name, &l, &t, &w, &h), 0); // past the end of the file
    ASSERT_EQ(DamTxl_ResizeResolutionCount(path.c_str(), 3), 1);
    ASSERT_EQ(OpenTextureLinkFile(path.c_str()), 1); // a second open closes the first
    EXPECT_EQ(gTxtLinkMgr.resolutionCount, 3);
    EXPECT_EQ(gTxtLinkMgr.offsets[2], 28 + 2 * 100 * 32);
    CloseTextureLinkFile();
}

TEST(DamNormalsTest, CodesMapToUnitVectors) {
    if (!DamTile_sNormalTableInited) DamTile_InitNormalsTable();
    const struct {
        int code;
        float x, y, z;
    } cases[] = {{0, 0, 0, 1},
                 {128 << 7, 0, 0, 1},
                 {64, 0.70710677f, 0, 0.70710677f},
                 {(128 << 7) | 64, 0, 0.70710677f, 0.70710677f}};
    for (const auto& c : cases) {
        const float* n = DamTile_sNormTable[c.code];
        EXPECT_NEAR(n[0], c.x, 1e-5) << c.code;
        EXPECT_NEAR(n[1], c.y, 1e-5) << c.code;
        EXPECT_NEAR(n[2], c.z, 1e-5) << c.code;
    }
}

// The normal on a face is its corners' normals weighted by where the point
// lies: a corner gives its own, the middle of an edge the mean of the two
// ends; a face with no extent in any plane leaves the normal as it was.
TEST(DamNormalsTest, AFacesNormalIsInterpolatedFromItsCorners) {
    if (!DamTile_sNormalTableInited) DamTile_InitNormalsTable();
    const int face[9] = {0, 0, 0, 80, 0, 0, 0, 80, 0}; // (0,0) (10,0) (0,10), grid x 8
    const uint16_t codes[3] = {0, 64, (128 << 7) | 64};
    const float r = 0.70710677f, m = 0.40824829f;
    const struct {
        int px, py;
        float x, y, z;
    } cases[] = {{0, 0, 0, 0, 1}, {80, 0, r, 0, r}, {0, 80, 0, r, r}, {40, 40, m, m, 2 * m}};
    for (const auto& c : cases) {
        float n[3] = {9, 9, 9};
        DamNode_GetFaceNormal(face, codes, c.px, c.py, 0, n);
        EXPECT_NEAR(n[0], c.x, 1e-5) << c.px << "," << c.py;
        EXPECT_NEAR(n[1], c.y, 1e-5) << c.px << "," << c.py;
        EXPECT_NEAR(n[2], c.z, 1e-5) << c.px << "," << c.py;
    }
    const int point[9] = {8, 8, 0, 8, 8, 0, 8, 8, 0};
    float n[3] = {9, 9, 9};
    DamNode_GetFaceNormal(point, codes, 8, 8, 0, n);
    EXPECT_EQ(n[0], 9);
    EXPECT_EQ(n[2], 9);
}

// A grey picture encoded by the library's own encoder.
Bytes jpeg_of(const std::vector<uint8_t>& pixels, int size, int quality = 95) {
    Bytes out(65536);
    JpegParams p{};
    p.width = p.height = size;
    p.components = 1;
    p.quality = quality;
    p.srcData = const_cast<uint8_t*>(pixels.data());
    p.dstData = out.data();
    p.dstSize = static_cast<int>(out.size());
    if (JpegCompress(&p) != 1) return {};
    out.resize(static_cast<size_t>(p.outSize));
    return out;
}

std::vector<uint8_t> gradient(int size, int dx, int dy) {
    std::vector<uint8_t> px(static_cast<size_t>(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            px[static_cast<size_t>(y) * size + x] = static_cast<uint8_t>((x * dx + y * dy) & 0xFF);
    return px;
}

TEST(DamCodecTest, JpegInMemory) {
    const std::vector<uint8_t> src = gradient(256, 1, 0);
    Bytes coded = jpeg_of(src, 256);
    ASSERT_FALSE(coded.empty());
    JpegParams info{};
    info.srcData = coded.data();
    info.srcSize = static_cast<int>(coded.size());
    ASSERT_EQ(JpegGetInfo(&info), 1);
    EXPECT_EQ(info.width, 256);
    EXPECT_EQ(info.height, 256);
    EXPECT_EQ(info.components, 1);

    // Asked for 128 x 128, the picture comes at half scale; guard bytes
    // after the buffer stay untouched.
    std::vector<uint8_t> out(128 * 128 + 16, 0xA5);
    JpegParams d = info;
    d.width = d.height = 128;
    d.dstData = out.data();
    d.dstSize = 128 * 128;
    ASSERT_EQ(JpegDecompress(&d), 1);
    EXPECT_NEAR(out[64 * 128 + 10], 21, 4);
    EXPECT_NEAR(out[64 * 128 + 100], 201, 4);
    EXPECT_TRUE(std::all_of(out.end() - 16, out.end(), [](uint8_t b) { return b == 0xA5; }));

    struct Refused {
        const char* what;
        int width, components, dstSize;
    } refused[] = {{"three components of a grey picture", 128, 3, 128 * 128 * 3},
                   {"a buffer smaller than the request", 128, 1, 128 * 128 - 1},
                   {"a request the buffer holds but the decoder does not make", 100, 1, 100 * 100}};
    for (const Refused& r : refused) {
        JpegParams q = info;
        q.width = q.height = r.width;
        q.components = r.components;
        q.dstData = out.data();
        q.dstSize = r.dstSize;
        EXPECT_EQ(JpegDecompress(&q), 0) << r.what;
    }

    // A stream cut short decodes to its end; one of garbage fails.
    JpegParams cut = d;
    cut.srcSize = static_cast<int>(coded.size() / 2);
    EXPECT_EQ(JpegDecompress(&cut), 1);
    Bytes garbage = coded;
    for (size_t i = 20; i < garbage.size(); i += 7)
        garbage[i] ^= 0x5A;
    JpegParams bad = d;
    bad.srcData = garbage.data();
    EXPECT_EQ(JpegDecompress(&bad), 0);
}

TEST(DamCodecTest, JpegCompressNeverWritesPastItsBuffer) {
    const std::vector<uint8_t> src = gradient(64, 3, 5);
    std::vector<uint8_t> out(200 + 16, 0xA5);
    JpegParams p{};
    p.width = p.height = 64;
    p.components = 1;
    p.quality = 90;
    p.srcData = const_cast<uint8_t*>(src.data());
    p.dstData = out.data();
    p.dstSize = 200;
    EXPECT_EQ(JpegCompress(&p), 0);
    EXPECT_EQ(p.outSize, 0);
    EXPECT_TRUE(std::all_of(out.end() - 16, out.end(), [](uint8_t b) { return b == 0xA5; }));
    p.components = 2;
    p.dstSize = 200;
    EXPECT_EQ(JpegCompress(&p), 0);
}

TEST(DamCodecTest, MemoryReaderOfTheJpeg2000Decoder) {
    Bytes data(100);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i + 1);
    LwMemInput in{100, data.data()};
    uint8_t dest[20];
    std::memset(dest, 0xEE, sizeof dest);
    EXPECT_EQ(Lura_Decomp_Read(dest, 90, 20, reinterpret_cast<JP2_Property_Value>(&in)), 10u);
    EXPECT_EQ(dest[0], 91);
    EXPECT_EQ(dest[9], 100);
    EXPECT_TRUE(std::all_of(dest + 10, dest + 20, [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(Lura_Decomp_Read(dest, 100, 4, reinterpret_cast<JP2_Property_Value>(&in)), 0u);
    EXPECT_EQ(Jp2_DecodeImage(data.data(), 100, nullptr, nullptr), 0);
}

TEST(DamAngleTest, TableValues) {
    InitCosSinTables();
    EXPECT_EQ(cosTable[0], 64);
    EXPECT_EQ(cosTable[128], 0);
    EXPECT_EQ(cosTable[256], -64);
    EXPECT_EQ(sinTable[128], 64);
    EXPECT_EQ(sinTable[64], 45);
}

TEST(DamPolyLineTest, ResamplesAtEvenDistances) {
    const float xs[] = {0, 3, 3}, ys[] = {0, 4, 10};
    float ox[3], oy[3];
    ASSERT_EQ(InterpPolyLine(xs, ys, 3, ox, oy, 3), 0);
    EXPECT_FLOAT_EQ(ox[1], 3.0f);
    EXPECT_FLOAT_EQ(oy[1], 4.5f);
    EXPECT_FLOAT_EQ(ox[2], 3.0f);
    EXPECT_FLOAT_EQ(oy[2], 10.0f);
    // Twelve samples of the 11-unit line: every step 1 unit along it.
    float lx[12], ly[12];
    ASSERT_EQ(InterpPolyLine(xs, ys, 3, lx, ly, 12), 0);
    for (int i = 1; i < 12; ++i) {
        const float step = std::hypot(lx[i] - lx[i - 1], ly[i] - ly[i - 1]);
        // The step across the corner cuts it.
        if (i != 5 && i != 6) {
            EXPECT_NEAR(step, 1.0f, 1e-4) << i;
        }
    }
    const int fx[] = {0, 24, 24}, fy[] = {0, 32, 80};
    int gx[3], gy[3];
    ASSERT_EQ(InterpPolyLine_Fix(fx, fy, 3, gx, gy, 3), 0);
    EXPECT_EQ(gx[1], 24);
    EXPECT_EQ(gy[1], 36);
}

TEST_F(DamLibTest, ProfileAlongThePlane) {
    ASSERT_EQ(open({{"T0", 0, 0, 16}, {"T1", 16, 0, 16}}, make_record(kPlane), 17), 1);
    // Across both tiles and out of the dataset at the far end.
    const double xs[] = {1000.5, 1040.5}, ys[] = {2001.0, 2009.0};
    constexpr int n = 9;
    int out[n];
    double sx[n], sy[n];
    ASSERT_EQ(GetZProfile(xs, ys, 2, n, 0, out, sx, sy), 1);
    for (int i = 0; i < n; ++i) {
        float h;
        std::memcpy(&h, &out[i], sizeof h);
        EXPECT_NEAR(sx[i], 1000.5 + 5 * i, 1e-3);
        EXPECT_NEAR(sy[i], 2001.0 + i, 1e-3);
        const double c = std::fmod(sx[i] - 1000, 16.0), r = sy[i] - 2000;
        if (sx[i] <= 1032)
            EXPECT_NEAR(h, 3.5 + 0.75 * c - 1.25 * r, 0.25) << i;
        else
            EXPECT_EQ(h, 0.0f) << "outside every tile";
    }
    // The profile released the tiles it loaded.
    int loaded[4];
    EXPECT_EQ(GetLoadedTiles(loaded, 4), 0);
    // The vertices themselves when their count is the sample count; damFixed
    // (mode 1) and 16.16 (mode 2).
    int fixed[2], wide[2];
    ASSERT_EQ(GetZProfile(xs, ys, 2, 2, 1, fixed, nullptr, nullptr), 1);
    ASSERT_EQ(GetZProfile(xs, ys, 2, 2, 2, wide, nullptr, nullptr), 1);
    EXPECT_NEAR(fixed[0] / 8.0, 3.5 + 0.75 * 0.5 - 1.25, 0.125);
    EXPECT_EQ(wide[0], fixed[0] << 13);
    EXPECT_EQ(fixed[1], 0);
}

TEST_F(DamLibTest, ContourQueryChecksItsMapAndReleasesItsTiles) {
    ASSERT_EQ(open({{"T0", 0, 0, 16}, {"T1", 16, 0, 16}}, make_record(kPlane), 17), 1);
    const DamRect all{1000, 2000, 1032, 2016};
    const int grid[3] = {0, 8, 4};
    std::vector<int> values(8 * 4);
    DamHeightMap wrong{0, 8, 5, values.data(), 4};
    ASSERT_EQ(LoadTile(1), 1);
    EXPECT_EQ(GetContourLines(&all, grid, 0, 0, 0, nullptr, 0, &wrong), 0);
    EXPECT_EQ(GetTileStatus(1), eTileLoaded) << "a refused query touches no tile";
    DamHeightMap right{0, 8, 4, values.data(), 4};
    EXPECT_EQ(GetContourLines(&all, grid, 0, 0, 0, nullptr, 0, &right), 1);
    int loaded[4];
    EXPECT_EQ(GetLoadedTiles(loaded, 4), 0)
        << "every listed tile is released, loaded before or not";
    EXPECT_EQ(GetContourLines(&all, grid, 0, 0, 0, nullptr, 0, nullptr), 1);
}

TEST_F(DamLibTest, TileImagesAndTheComposite) {
    constexpr int kSize = 32;
    RecordOptions o;
    o.imageSize = kSize;
    o.heightMap = jpeg_of(gradient(kSize, 4, 2), kSize);
    o.shading = jpeg_of(gradient(kSize, 0, 8), kSize);
    ASSERT_FALSE(o.heightMap.empty());
    ASSERT_EQ(open({{"T0", 0, 0, 16}}, make_record(kPlane, o), 17), 1);
    ASSERT_EQ(LoadTile(0), 1);
    DamTextureInfo info;
    EXPECT_EQ(GetTextureInfo(0, kDamColourTexture, &info), 0);
    ASSERT_EQ(GetTextureInfo(0, kDamCompositeTexture, &info), 1);
    EXPECT_EQ(info.width, kSize);
    EXPECT_EQ(info.bytesPerPixel, 3);

    std::vector<uint8_t> h(kSize * kSize), s(kSize * kSize), c(kSize * kSize * 3);
    DamTexture th{0, kSize, kSize, h.data(), 1}, ts{0, kSize, kSize, s.data(), 1},
        tc{0, kSize, kSize, c.data(), 3};
    ASSERT_EQ(ReadTexture(0, kDamHeightMap, &th), 1);
    ASSERT_EQ(ReadTexture(0, kDamShading, &ts), 1);
    EXPECT_NEAR(h[5 * kSize + 7], 4 * 7 + 2 * 5, 4);
    const float heights[3] = {-10, 0, 10};
    const uint8_t colours[6] = {0, 0, 200, 0, 180, 0};
    ASSERT_EQ(SetHeightMap(2, heights, colours), 1);
    ASSERT_EQ(ReadTexture(0, kDamCompositeTexture, &tc), 1);
    const unsigned char* map = DamLib_HeightColorMap();
    for (int i = 0; i < kSize * kSize; i += 37)
        for (int k = 0; k < 3; ++k) {
            const unsigned colour = map[3 * (255 - h[i]) + k];
            EXPECT_EQ(c[3 * i + k], ((((s[i] + 1u) * colour) >> 7) + 1) >> 1) << i;
        }
    // A texture of other bytes per pixel, or a size the decoder cannot make.
    DamTexture three{0, kSize, kSize, c.data(), 3};
    EXPECT_EQ(ReadTexture(0, kDamHeightMap, &three), 0);
    DamTexture odd{0, 30, 30, h.data(), 1};
    EXPECT_EQ(ReadTexture(0, kDamHeightMap, &odd), 0);
    EXPECT_EQ(ReadTexture(0, 7, &th), 0);
}

TEST_F(DamLibTest, ValidityBitmapAsAnImage) {
    // 16 x 16 cells; every cell of an even row valid.
    std::vector<uint8_t> bits(32);
    for (int r = 0; r < 16; r += 2)
        bits[2 * r] = bits[2 * r + 1] = 0xFF;
    RecordOptions o;
    o.validity.resize(256);
    unsigned long len = o.validity.size();
    ASSERT_EQ(Zipper_EncodeData(bits.data(), bits.size(), o.validity.data(), &len, 9), 0);
    o.validity.resize(len);
    ASSERT_EQ(open({{"T0", 0, 0, 16}, {"T1", 16, 0, 16}}, make_record(kPlane, o), 17), 1);
    ASSERT_EQ(LoadTile(0), 1);
    EXPECT_EQ(TileHasInvalidPoints(0), 1);
    std::vector<uint8_t> px(16 * 16 * 2);
    DamTexture image{0, 16, 16, px.data(), 2};
    ASSERT_EQ(GetValidityMap(0, &image), 1);
    EXPECT_EQ(px[0], 0xFF);
    EXPECT_EQ(px[2 * 16 * 1], 0x00) << "row 1 is invalid";
    EXPECT_EQ(px[2 * 16 * 2 + 31], 0xFF);
    DamTexture wrong{0, 15, 16, px.data(), 2};
    EXPECT_EQ(GetValidityMap(0, &wrong), 0);
}

// The indexed and float refinements give the triangle list's triangles.
TEST_F(DamLibTest, IndexedAndFloatMeshesAreTheTriangleList) {
    ASSERT_EQ(open({{"T0", 0, 0, 16}}, make_record(kBowl), 17), 1);
    ASSERT_EQ(LoadTile(0), 1);
    SetScreenError(0);
    constexpr int kCap = 6 * 16 * 16 + 4;
    std::vector<int> list(3 * kCap), listTex(2 * kCap), listWater(kCap);
    const int n = RefineTileMesh_Fix(0, list.data(), listWater.data(), listTex.data(), kCap);
    ASSERT_GT(n, 0);

    std::vector<int> v(3 * kCap), tex(2 * kCap), water(kCap), idx(kCap);
    int count = 0;
    const DamIndexDesc desc{idx.data(), kCap, &count};
    const int m = RefineTileStrip_Fix(0, v.data(), water.data(), tex.data(), kCap, &desc);
    ASSERT_EQ(count, n) << "one index per corner of the same triangles";
    EXPECT_LT(m, n) << "shared vertices are named again, not written again";
    for (int i = 0; i < n; ++i) {
        ASSERT_GE(idx[i], 0);
        ASSERT_LT(idx[i], m);
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(v[3 * idx[i] + k], list[3 * i + k]) << i;
        EXPECT_EQ(water[idx[i]], listWater[i]);
        EXPECT_EQ(tex[2 * idx[i]], listTex[2 * i]);
        // The list counts v from the top, the indexed output from the bottom.
        EXPECT_EQ(tex[2 * idx[i] + 1], 65536 - listTex[2 * i + 1]);
    }

    std::vector<float> fv(3 * kCap), fn(3 * kCap), fw(kCap), ft(2 * kCap);
    ASSERT_EQ(RefineTileMesh(0, fv.data(), fn.data(), fw.data(), ft.data(), kCap), n);
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(fv[3 * i + k], list[3 * i + k] / 8.0f) << i;
        // The tile lies at the dataset origin, one unit per cell of 16.
        EXPECT_NEAR(ft[2 * i], list[3 * i] / 8.0 / 16.0, 1e-6) << i;
        EXPECT_NEAR(fn[3 * i + 2], 1.0f, 1e-6) << "no normals stored: upright";
    }
    int fcount = 0;
    const DamIndexDesc fdesc{idx.data(), kCap, &fcount};
    EXPECT_EQ(RefineTileStrip(0, fv.data(), nullptr, nullptr, nullptr, kCap, &fdesc), m);
    EXPECT_EQ(fcount, n);
}

TEST_F(DamLibTest, IndexedRootsShareTheirDiagonal) {
    ASSERT_EQ(open({{"T0", 0, 0, 16}}, make_record(kBowl), 17), 1);
    ASSERT_EQ(LoadTile(0), 1);
    // Far above, nothing is split: the two root triangles, which share the
    // diagonal, append 4 vertices, not 6.
    SetFieldOfViewParams(60, 60, 800);
    SetScreenError(22);
    SetCameraPos(8, 8, 100000);
    int v[3 * 16], idx[16], count = 0;
    const DamIndexDesc desc{idx, 16, &count};
    EXPECT_EQ(RefineTileStrip_Fix(0, v, nullptr, nullptr, 16, &desc), 4);
    EXPECT_EQ(count, 6);
    // Room for one triangle's indices only.
    const DamIndexDesc small{idx, 5, &count};
    EXPECT_EQ(RefineTileStrip_Fix(0, v, nullptr, nullptr, 16, &small), 3);
    EXPECT_EQ(count, 3);
}

TEST(DamPathStringTest, Operations) {
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
        const char* extension;
    } cases[] = {{"/mnt/a/b.dam", "/mnt/a/", "b.dam", "dam"},
                 {"b.dam", "", "b.dam", "dam"},
                 {"name.", "", "name.", ""},
                 {"/mnt/a/", "/mnt/a/", "", ""},
                 {"noext", "", "noext", ""}};
    for (const Case& c : cases) {
        LString s, folder, name, ext;
        LString_LString2(&s, c.path);
        LString_LString(&folder);
        LString_LString(&name);
        LString_LString(&ext);
        LString_SplitFilePath(&s, &folder, &name);
        LString_GetExtension(&s, &ext);
        EXPECT_STREQ(LString_StrPtr(&folder), c.folder) << c.path;
        EXPECT_STREQ(LString_StrPtr(&name), c.name) << c.path;
        EXPECT_STREQ(LString_StrPtr(&ext), c.extension) << c.path;
        for (LString* l : {&s, &folder, &name, &ext})
            LString_Destructor(l);
    }
    LString s;
    LString_LString2(&s, "Chart.DDS");
    EXPECT_EQ(LString_IsEqualString(&s, "chart.dds"), 1);
    EXPECT_EQ(LString_IsEqualString(&s, nullptr), 0);
    EXPECT_EQ(LString_OffsetCharEnd(&s, '.'), 6);
    EXPECT_EQ(LString_OffsetCharEnd(&s, '/'), 0);
    // Clamped to the string; copied into itself when the length is kept.
    LString part;
    LString_LString(&part);
    LString_CopyChars(&s, 7, 99, &part);
    EXPECT_STREQ(LString_StrPtr(&part), "DDS");
    LString_CopyChars(&s, 1, 3, &part);
    EXPECT_STREQ(LString_StrPtr(&part), "Cha");
    LString_SetNullStr(&s);
    EXPECT_EQ(LString_Length(&s), 0);
    LString_Destructor(&s);
    LString_Destructor(&part);
    EXPECT_EQ(LString_Length(&s), 0);
    EXPECT_EQ(LString_StrPtr(&s), nullptr);
}

} // namespace
