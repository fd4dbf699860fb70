// Chart objects, names and texts: the depth texts of coded tile pixels, the
// cursor texts on lakecard's card (depths, objects by text or type name,
// the most populous lake at a coarse level), the type-name file, and files
// broken on purpose, which end their section instead of being read.
#include "lake_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using laketest::Heap;

class LakeObjects : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        card_ = new support::TempDir("korvid-lake-objects");
        ASSERT_TRUE(laketest::write_lakecard(card_->path()));
    }
    static void TearDownTestSuite() {
        delete card_;
        card_ = nullptr;
    }
    void SetUp() override {
        inst_ = ClCreateInstance(root().c_str());
        ASSERT_NE(inst_, nullptr);
        DepthOffset = 0;
        MaxNamesPerTile = 0;
    }
    void TearDown() override {
        ClDestroyInstance(inst_);
        DepthOffset = 0;
        MaxNamesPerTile = 0;
    }
    static std::string root() { return card_->path() + "/"; }
    static std::string folder() { return root() + "Tarnwl/"; }

    // The position dx, dy metres from lakecard's origin point.
    static void at(double dx, double dy, double* lat, double* lon) {
        double n = 0, e = 0;
        LLtoUTM(23, 34.325, -83.95833333333333, &n, &e, 17, nullptr, 1);
        UTMtoLL(23, n + dy, e + dx, 17, 1, lat, lon);
    }
    std::vector<std::string> texts(double dx, double dy, double radius, double res) {
        double lat = 0, lon = 0;
        at(dx, dy, &lat, &lon);
        std::vector<std::string> out;
        ClEnumTextHandle h = nullptr;
        if (!ClBeginEnumObjectsText(inst_, lat, lon, radius, res, &h)) return out;
        char buffer[100];
        while (ClEnumNextObjectText(h, buffer, sizeof(buffer)))
            out.push_back(buffer);
        ClEndEnumObjectsText(h);
        return out;
    }

    Heap heap_{4 << 20};
    ClInstanceHandle inst_ = nullptr;
    static support::TempDir* card_;
};
support::TempDir* LakeObjects::card_ = nullptr;

// A 4 x 1 tile whose pixels are palette entries 0-3.
struct CodedTile {
    TileImage tile{};
    unsigned char px[4] = {0, 1, 2, 3};
    CodedTile(RGBQUAD4 a, RGBQUAD4 b, RGBQUAD4 c, RGBQUAD4 d) {
        tile.width = 4;
        tile.height = 1;
        tile.palette[0] = a;
        tile.palette[1] = b;
        tile.palette[2] = c;
        tile.palette[3] = d;
        tile.pixels = px;
    }
};

RGBQUAD4 code(int k) {
    const int v = k + 0x8000;
    return RGBQUAD4{254, static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v & 0xFF),
                    0};
}

TEST(LakeDepthText, CodedPixelsReadAsContoursAreasOrLand) {
    const CardState saved = g_card;
    g_card.minsym = 10;
    g_card.maxsym = 12;
    g_card.symDepth[0][0] = 12; // code 10: the 12-foot contour
    g_card.symDepth[0][1] = 0;
    g_card.symDepth[1][0] = 10; // code 11: 10 to 15 feet
    g_card.symDepth[1][1] = 15;
    g_card.symDepth[2][0] = 4; // code 12: 4 feet all over
    g_card.symDepth[2][1] = 4;
    CodedTile t(code(10), code(11), RGBQUAD4{150, 190, 200, 0}, RGBQUAD4{240, 240, 0, 0});
    struct Case {
        int offset, x, result;
        const char* text;
    } cases[] = {
        {0, 0, 2, "12 feet "},
        {0, 1, 1, "10 to 15 feet "},
        {-12, 1, 1, "0 to 3 feet "},
        {-13, 0, 2, "0 feet "},
        {0, 2, 1, "-999"},
        {0, 3, 0, ""},
        {0, 4, 0, ""},
        {0, -1, 0, ""},
    };
    for (const Case& c : cases) {
        DepthOffset = c.offset;
        char text[64] = "";
        unsigned char colour[4] = {};
        EXPECT_EQ(GetTileElevAtPoint(c.x, 0, &t.tile, colour, text, sizeof(text)), c.result)
            << c.x << " offset " << c.offset;
        if (c.result != 0) {
            EXPECT_STREQ(text, c.text) << c.x << " offset " << c.offset;
        }
    }
    // A code outside the table is no depth; an equal pair reads as one depth.
    t.tile.palette[0] = code(13);
    char text[64] = "";
    unsigned char colour[4] = {};
    DepthOffset = 0;
    EXPECT_EQ(GetTileElevAtPoint(0, 0, &t.tile, colour, text, sizeof(text)), 0);
    t.tile.palette[0] = code(12);
    EXPECT_EQ(GetTileElevAtPoint(0, 0, &t.tile, colour, text, sizeof(text)), 1);
    EXPECT_STREQ(text, "4 feet ");
    g_card = saved;
}

TEST_F(LakeObjects, TheCursorOnAContourPixelReadsItsDepthAndBesideItTheArea) {
    // Along the big lake's east axis the 30-foot ring lies near 990 m: one
    // whole metre there is a contour pixel, read at the centre alone.
    bool contour = false;
    for (double dx = 975; dx <= 1005 && !contour; dx += 1) {
        const auto t = texts(dx, 1, 1, 2);
        ASSERT_FALSE(t.empty()) << dx;
        contour = t[0] == "30 feet ";
    }
    EXPECT_TRUE(contour);
    const auto inside = texts(900, 1, 1, 2);
    ASSERT_FALSE(inside.empty());
    EXPECT_EQ(inside[0], "34 to 36 feet ");
    // With a radius, the nearest contour pixel wins over the area under the
    // cursor.
    const auto near = texts(985, 11, 60, 2);
    ASSERT_FALSE(near.empty());
    EXPECT_EQ(near[0], "30 feet ");
    // The lake level's offset moves every depth.
    DepthOffset = -12;
    EXPECT_EQ(texts(900, 1, 1, 2).at(0), "22 to 24 feet ");
}

TEST_F(LakeObjects, LandReadsMinus999AndGetDepthAtPointGivesTheNumber) {
    // The island in the big lake is land inside a tile with water; a cell
    // of land alone has no tile and no depth.
    EXPECT_EQ(texts(450, 250, 1, 2).at(0), "-999");
    EXPECT_TRUE(texts(3000, 3000, 1, 2).empty());
    double n = 0, e = 0;
    LLtoUTM(23, 34.325, -83.95833333333333, &n, &e, 17, nullptr, 1);
    const double land[2] = {e + 450, n + 250};
    EXPECT_EQ(GetDepthAtPoint(land), -999);
    const double deep[2] = {e + 900, n + 1};
    EXPECT_EQ(GetDepthAtPoint(deep), 35);
}

TEST_F(LakeObjects, ObjectsFollowTheDepthByTextOrTypeName) {
    // The boat ramp has no text: its type's name from objlst.txt.
    const auto t = texts(-1000, -200, 100, 2);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[1], "Boat ramp");
    // Objects with texts are not symbols: the cursor lists symbols alone.
    EXPECT_EQ(texts(-400, 450, 100, 2).size(), 1u);
}

TEST_F(LakeObjects, ACoarseLevelGivesTheMostPopulousLakeWithinTheRadius) {
    // Until a labelling pass has drawn names no cell gives one.
    EXPECT_TRUE(texts(0, 0, 8000, 16).empty());
    MaxNamesPerTile = 5;
    const auto t = texts(1000, -800, 8000, 16);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0], "NORTH BOWL LAKE");
    // The pond alone within a small radius.
    EXPECT_EQ(texts(2600, -1700, 300, 16), std::vector<std::string>{"LITTLE ROUND POND"});
}

TEST_F(LakeObjects, EnumerationsGiveKindsPositionsAndLongTexts) {
    double n = 0, e = 0;
    LLtoUTM(23, 34.325, -83.95833333333333, &n, &e, 17, nullptr, 1);
    const int x = static_cast<int>(e), y = static_cast<int>(n);
    struct Want {
        int kind;
        const char* text;
        int dx, dy;
    } wants[] = {
        {3, "", -1000, -200},
        {4, "FISH ATTRACTOR", -400, 450},
        {4, "Marina with fuel dock, bait shop and a launch open from dawn to dusk", 700, -550},
        {13, "12", 3000, 0}};
    WantExtendedText = 1;
    for (const Want& w : wants) {
        ObjEnum* en = nullptr;
        ASSERT_EQ(TNWBeginEnumObjects(x + w.dx, y + w.dy, 50, 2, w.kind, &en), 1) << w.text;
        ClObject* o = nullptr;
        ASSERT_EQ(TNWEnumNextObject(en, &o), 1) << w.text;
        EXPECT_EQ(o->kind, w.kind);
        EXPECT_STREQ(o->text, w.text);
        // Positions come back to within the 1/1000 of a cell the records keep.
        EXPECT_NEAR(o->easting, x + w.dx, 5) << w.text;
        EXPECT_NEAR(o->northing, y + w.dy, 5) << w.text;
        cl_free(o);
        EXPECT_EQ(TNWEnumNextObject(en, &o), 0);
        TNWEndEnumObjects(en);
    }
    // Without long texts the named object has none.
    WantExtendedText = 0;
    ObjEnum* en = nullptr;
    ASSERT_EQ(TNWBeginEnumObjects(x + 700, y - 550, 50, 2, 4, &en), 1);
    ClObject* o = nullptr;
    ASSERT_EQ(TNWEnumNextObject(en, &o), 1);
    EXPECT_EQ(o->textLength, 0);
    cl_free(o);
    TNWEndEnumObjects(en);
    // Names: a town in range, by falling population per cell.
    MinPopulation = 0;
    MaxNamesPerTile = 10;
    ASSERT_EQ(TNWBeginEnumObjects(x, y + 3000, 1000, 30, 11, &en), 1);
    std::vector<std::string> towns;
    while (TNWEnumNextName(en, &o)) {
        towns.push_back(o->text);
        EXPECT_EQ(o->kind, 11);
        cl_free(o);
    }
    TNWEndEnumObjects(en);
    EXPECT_EQ(towns, (std::vector<std::string>{"KORVID", "EASTON"}));
    MinPopulation = 28;
    ASSERT_EQ(TNWBeginEnumObjects(x, y + 3000, 1000, 30, 11, &en), 1);
    towns.clear();
    while (TNWEnumNextName(en, &o)) {
        towns.push_back(o->text);
        cl_free(o);
    }
    TNWEndEnumObjects(en);
    EXPECT_EQ(towns, std::vector<std::string>{"KORVID"});
    MinPopulation = 0;
}

TEST_F(LakeObjects, TypeNamesNeedTheirCarriageReturnWithinTheBytesRead) {
    char name[32] = "untouched";
    EXPECT_EQ(TNWGetObjectNameFromID(20, name, sizeof(name)), 1);
    EXPECT_STREQ(name, "Fish attractor");
    std::strcpy(name, "untouched");
    EXPECT_EQ(TNWGetObjectNameFromID(99, name, sizeof(name)), 0);
    EXPECT_STREQ(name, "untouched");
    // A name running past the 1024 bytes read is not found; a long one is
    // cut to the destination.
    laketest::write_text(folder() + "mnobjlst.txt", "|1,Short\r\n|2," + std::string(40, 'L') +
                                                        "\r\n" + std::string(1000, ' ') + "|3," +
                                                        std::string(100, 'x') + "\r\n");
    EXPECT_EQ(TNWGetObjectNameFromID(2, name, sizeof(name)), 1);
    EXPECT_EQ(std::string(name), std::string(31, 'L'));
    std::strcpy(name, "untouched");
    EXPECT_EQ(TNWGetObjectNameFromID(3, name, sizeof(name)), 0);
    EXPECT_STREQ(name, "untouched");
    ASSERT_TRUE(laketest::write_lakecard(card_->path()));
}

// Bytes of a card file, changed in place.
void patch(const std::string& path, long at, const std::vector<unsigned char>& bytes) {
    FILE* f = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    if (at < 0) {
        std::fseek(f, 0, SEEK_END);
        at += std::ftell(f);
    }
    std::fseek(f, at, SEEK_SET);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

TEST_F(LakeObjects, BrokenCellFilesEndTheirSectionAndNothingElse) {
    double n = 0, e = 0;
    LLtoUTM(23, 34.325, -83.95833333333333, &n, &e, 17, nullptr, 1);
    const int x = static_cast<int>(e), y = static_cast<int>(n);
    struct Case {
        const char* what;
        const char* file;
        long at;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"an index of 66 pairs", "mnpnts.bin", -16, {65, 0, 0, 0}},
        {"a root past the file", "mnpnts.bin", -8, {0, 0, 1, 0}},
        {"an entry past the file", "mnpnts.bin", 4, {0, 0, 1, 0}},
        {"a grid no level has", "mnpnts.bin", -20, {9, 0, 0, 0}},
        {"a name of 69 characters", "mnlnames.bin", 14, {69, 0}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(laketest::write_lakecard(card_->path()));
        patch(folder() + c.file, c.at, c.bytes);
        const bool names = std::strcmp(c.file, "mnlnames.bin") == 0;
        MaxNamesPerTile = 10;
        ObjEnum* en = nullptr;
        int got = 0;
        if (TNWBeginEnumObjects(x, y, 5000, 16, names ? 12 : 3, &en)) {
            ClObject* o = nullptr;
            while (names ? TNWEnumNextName(en, &o) : TNWEnumNextObject(en, &o)) {
                ++got;
                cl_free(o);
            }
            TNWEndEnumObjects(en);
        }
        EXPECT_EQ(got, 0) << c.what;
        // The depth under the cursor is still there.
        EXPECT_EQ(texts(900, 1, 1, 2).at(0), "34 to 36 feet ") << c.what;
    }
    ASSERT_TRUE(laketest::write_lakecard(card_->path()));
}

} // namespace
