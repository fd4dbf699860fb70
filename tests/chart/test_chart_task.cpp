// The chart task's own rules: the image pool's lookup and borrowed memory,
// auto zoom's speed ranges, the view chooser, the layer lists, the live-chart
// folder table and contour following's path order, and the card set-up on
// cards written by our card writer (best scales, a damaged card, a card
// pulled while several tasks read).
#include "chart/task/t_chart.h"
#include "chart/views/t_chart_choose.h"
#include "chart/pool/t_chart_gridwise.h"
#include "chart/views/t_chart_layer.h"
#include "chart/pool/t_chart_pool.h"
#include "chart/views/t_chart_setup.h"
#include "chart/views/t_chart_view.h"
#include "chart/access/u_chart_cache.h"
#include "chart/pool/u_chart_generic.h"
#include "chart_test_support.h"
#include "chartcard.h"

#include "core/runtime/h_database.h"
#include "core/runtime/h_profile.h"
#include "core/runtime/l_mutex.h"
#include "support/task.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

// ------------------------------------------------------------ image pool

// An image whose relative pixels are map metres (one map metre a pixel),
// centred on (cx, cy) map metres.
CHART_IMAGE* cached(S32 cx, S32 cy, S32 scale, S32 rotation, bool complete = true,
                    S32 suitability = 0) {
    CHART_IMAGE* p = T_CHART_pGetUnusedChartImage();
    MAPCONTEXT2& m = p->MapContext;
    memset(&m, 0, sizeof m);
    m.sMapHeader.slRightInMercatorMeters = 1 << 20;
    m.sMapHeader.slTopInMercatorMeters = 1 << 20;
    m.sMapHeader.slResolutionX = m.sMapHeader.slResolutionY = 1 << 20;
    p->ptCenterRel = POINT{cx, cy};
    memset(&p->RotContext, 0, sizeof p->RotContext);
    p->RotContext.IntCosAngle = 1024;
    p->nChartScale = scale;
    p->nChartRotation = rotation;
    p->bChartView = TRUE;
    p->PathID[0] = '\0';
    p->GridwiseTransparency = 0;
    p->Chart_Type = CHART_TYPE_MAIN;
    p->bRenderComplete = complete ? TRUE : FALSE;
    p->nSuitability = suitability;
    return p;
}

CHART_IMAGE* lookup(S32 x, S32 y, S32 scale, S32 rotation, BOOLEAN offset, BOOLEAN* covered,
                    POINT* at = nullptr) {
    const POINT c{x, y};
    POINT rel{};
    return T_CHART_pGetChartImage(&c, rotation, scale, at ? at : &rel, covered, TRUE, offset, "", 0,
                                  CHART_TYPE_MAIN);
}

class Pool : public ::testing::Test {
  protected:
    void SetUp() override {
        T_CHART_vResetMalloc();
        T_CHART_vInit();
        T_CHART_vSetBorderPixels(100, 100, 100, 100);
    }
};

TEST_F(Pool, NothingCachedIsNullAndCovered) {
    BOOLEAN covered = FALSE;
    EXPECT_EQ(lookup(0, 0, 14, 0, FALSE, &covered), nullptr);
    EXPECT_TRUE(covered);
}

TEST_F(Pool, LookupByPositionAgainstTheMargins) {
    // One image centred on (5000, 5000); the request's pixel in it is
    // 512 + dx across and 384 + dy up.
    struct CASE {
        S32 dx, dy;
        bool found, covered;
    } cases[] = {
        {0, 0, true, true},        {411, 283, true, true}, // 923 < 1024 - 100, 667 < 768 - 100
        {412, 0, true, false},                             // 924 on the right margin: partial
        {-412, 0, true, false},                            // 100 on the left margin
        {0, -284, true, false},                            // 100 on the bottom margin
        {511, 383, true, false},                           // far corner, still inside the bitmap
        {512, 0, false, true},                             // x = 1024: outside the bitmap
        {0, -384, false, true},                            // y = 0: outside
        {-511, -383, true, false},                         // a corner: partial
    };
    for (const CASE& c : cases) {
        SetUp();
        CHART_IMAGE* img = cached(5000, 5000, 14, 0);
        BOOLEAN covered = FALSE;
        POINT at{};
        CHART_IMAGE* got = lookup(5000 + c.dx, 5000 + c.dy, 14, 0, FALSE, &covered, &at);
        EXPECT_EQ(got == img, c.found) << c.dx << "," << c.dy;
        EXPECT_EQ(covered != FALSE, c.covered) << c.dx << "," << c.dy;
        if (got) {
            EXPECT_EQ(at.x, 512 + c.dx);
        }
    }
}

TEST_F(Pool, ACoveringImageWinsOverAPartialOneOfTheSameKind) {
    CHART_IMAGE* partial = cached(5000, 5000, 14, 0);
    CHART_IMAGE* wholly = cached(5500, 5000, 14, 0);
    BOOLEAN covered = FALSE;
    EXPECT_EQ(lookup(5450, 5000, 14, 0, FALSE, &covered), wholly);
    EXPECT_TRUE(covered);
    // Another scale, path or pane never matches.
    EXPECT_EQ(lookup(5450, 5000, 15, 0, FALSE, &covered), nullptr);
    (void)partial;
}

TEST_F(Pool, RotationCountsOnlyWithAnOffset) {
    CHART_IMAGE* img = cached(0, 0, 14, 350);
    BOOLEAN covered = FALSE;
    EXPECT_EQ(lookup(0, 0, 14, 10, FALSE, &covered), img);
    EXPECT_EQ(lookup(0, 0, 14, 10, TRUE, &covered), img); // 20 degrees apart
    EXPECT_EQ(lookup(0, 0, 14, 11, TRUE, &covered), nullptr);
    const struct {
        S32 a, b, diff;
    } diffs[] = {{0, 0, 0},     {350, 10, 20},  {10, 350, 20},
                 {0, 180, 180}, {90, 271, 179}, {-5, 5, 10}};
    for (const auto& d : diffs)
        EXPECT_EQ(T_CHART_nAbsRotationDiff(d.a, d.b), d.diff) << d.a << " " << d.b;
}

TEST_F(Pool, BorrowingTwoMillionBytesLeavesTwentyTwoImagesAndEmptiesTheCache) {
    cached(0, 0, 14, 0);
    ASSERT_EQ(T_CHART_u32ImageCount(), 24u);
    BOOLEAN covered = FALSE;
    ASSERT_NE(lookup(0, 0, 14, 0, FALSE, &covered), nullptr);
    auto* block = static_cast<U8*>(T_CHART_pvMalloc(2000000));
    EXPECT_EQ(T_CHART_u32ImageCount(), 22u);
    EXPECT_EQ(lookup(0, 0, 14, 0, FALSE, &covered), nullptr);
    // Blocks are 16-byte aligned and do not overlap.
    auto* small = static_cast<U8*>(T_CHART_pvMalloc(3));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(small) % 16, 0u);
    EXPECT_LE(small + 16, block);
    // Only images below the borrowed memory are handed out.
    for (int i = 0; i < 40; ++i) {
        CHART_IMAGE* p = T_CHART_pGetUnusedChartImage();
        const auto* pixels = reinterpret_cast<const U8*>(p->pBitmap->pBuffer);
        EXPECT_LE(pixels + CHART_IMAGE_BYTES, small);
    }
}

// ------------------------------------------------------------- auto zoom

TEST(AutoZoom, SpeedRangesAndScales) {
    const struct {
        double mph;
        S32 range, scale;
    } cases[] = {{0, 0, 0},     {5.9, 0, 0},   {6.0, 1, 13},  {20.0, 1, 13},
                 {20.1, 2, 14}, {49.0, 2, 14}, {49.1, 3, 15}, {120, 3, 15}};
    for (const auto& c : cases) {
        EXPECT_EQ(T_CHART_s32GetSpeedRange(c.mph), c.range) << c.mph;
        EXPECT_EQ(T_CHART_s32GetAutoZoomScale(c.mph), c.scale) << c.mph;
    }
}

TEST(AutoZoom, ANewRangeHoldsOnItsThirdSample) {
    const struct {
        std::vector<double> mph;
        std::vector<bool> crossing;
    } cases[] = {
        {{5, 7, 7, 7}, {false, false, false, true}},
        {{5, 25, 25, 25}, {false, false, false, false}}, // two ranges at once
        {{7, 7, 5, 7, 7, 7}, {false, false, false, false, false, true}},
    };
    for (const auto& c : cases) {
        T_CHART_vResetSpeedHistory();
        for (size_t i = 0; i < c.mph.size(); ++i)
            EXPECT_EQ(T_CHART_bCrossSpeedRangeAt(c.mph[i]) != FALSE, c.crossing[i])
                << "sample " << i << " of " << c.mph.size();
    }
}

// ------------------------------------------------------------ layer lists

std::vector<UCHAR> groups() {
    std::vector<UCHAR> out;
    for (const UCHAR* g = T_CHART_LAYERS_pu8GetGroupListPointer()[0]; *g != 0xFF; ++g)
        out.push_back(*g);
    return out;
}

bool has_group(UCHAR g) {
    for (UCHAR x : groups())
        if (x == g) return true;
    return false;
}

TEST(LayerLists, DetailLevelsAndTheCustomMask) {
    EXPECT_EQ(T_CHART_LAYERS_pu8GetGroupListPointer()[1], nullptr);
    T_CHART_LAYER_vSetupDatabaseItems(TRUE);
    U32 mask = 0;
    ASSERT_TRUE(db_read_valid_u32(FCID("SLAY"), &mask));
    EXPECT_EQ(mask, 0xFFFDFFFFu);
    const struct {
        LAYER_TOKENS token;
        std::vector<UCHAR> groups;
    } cases[] = {
        {LAYER_TOKEN_WEATHER, {5, 11, 27}},
        {LAYER_TOKEN_BASIC, {5, 1, 15, 20}},
        {LAYER_TOKEN_NAVIGATION, {13, 14, 17, 7, 6, 3, 10, 9, 5, 1, 15, 20}},
    };
    for (const auto& c : cases) {
        T_CHART_LAYERS_vSetupLayers(c.token);
        EXPECT_EQ(groups(), c.groups) << c.token;
    }
    T_CHART_LAYERS_vSetupLayers(LAYER_TOKEN_CUSTOM);
    EXPECT_TRUE(has_group(5));
    EXPECT_TRUE(has_group(19)); // row 27's nature of seabed
    EXPECT_EQ(T_CHART_LAYERS_pu8GetLayerListPointer()[0][0], 144);
    // JL04 off: the coastline goes from SLAY and the lists.
    T_CHART_LAYER_vProcessLayerChange(FCID("JL04"), FALSE);
    ASSERT_TRUE(db_read_valid_u32(FCID("SLAY"), &mask));
    EXPECT_EQ(mask, 0xFFFDFFEFu);
    T_CHART_LAYERS_vSetupLayers(LAYER_TOKEN_CUSTOM);
    EXPECT_FALSE(has_group(5));
    // JL27 has a bit and no menu; JL28 and beyond change nothing.
    T_CHART_LAYER_vProcessLayerChange(FCID("JL27"), FALSE);
    T_CHART_LAYER_vProcessLayerChange(FCID("JL28"), FALSE);
    ASSERT_TRUE(db_read_valid_u32(FCID("SLAY"), &mask));
    EXPECT_EQ(mask, 0xF7FDFFEFu);
    // A declutter draws the coastline alone, then the level's lists return.
    T_CHART_LAYERS_vSetupLayers(LAYER_TOKEN_NAVIGATION);
    T_CHART_LAYERS_vSetupChartDeclutterLayer();
    EXPECT_EQ(groups(), std::vector<UCHAR>{5});
    T_CHART_LAYERS_vSetupLayers(LAYER_TOKEN_NAVIGATION);
    EXPECT_EQ(groups().size(), 12u);
}

// ------------------------------------------------------ chart profiles

// The chart hands the profiles the menu rows whose items they keep, from the
// rows' own field: a change through each is saved in the current profile's
// slot of its item, and a change through any other row is not.
TEST(ChartProfile, AChangeThroughAKeptRowIsSavedInTheSlotOfItsItem) {
    H_DATABASE_vInit();
    ASSERT_TRUE(H_PROFILE_bLoadChartProfile(nullptr));
    const struct {
        MENU_PRIORITY menu;
        FOURCHARID item;
    } kept[] = {
        {MENU_WAYPOINT_DECLUTTERING, FCID("SNWD")},
        {MENU_CHART_DETAIL_LEVEL, FCID("SCDL")},
        {MENU_CONT_NAV_MODE, FCID("SNCM")},
        {MENU_MAP_BORDERS, FCID("SCMB")},
        {MENU_LAT_LON_GRID, FCID("SCLG")},
        {MENU_GRID_ROTATION, FCID("SNGA")},
        {MENU_SPOT_SOUNDINGS, FCID("SCSS")},
        {MENU_SHADED_DEPTH, FCID("SCSD")},
        {MENU_CHART_ORIENTATION, FCID("SCOR")},
        {MENU_NORTH_UP_INDICATOR, FCID("SNUP")},
        {MENU_NORTH_REFERENCE, FCID("SUHD")},
        {MENU_AUTO_ZOOM, FCID("SAZM")},
        {MENU_MAP_DATUM, FCID("SDTM")},
        {MENU_AUTO_RANGE, FCID("SARS")},
        {MENU_COURSE_PROJECTION_LINE, FCID("SCCP")},
        {MENU_VESSEL_OFFSET, FCID("SVOS")},
        {MENU_NAVAIDS_ON_BIRDS_EYE_VIEW, FCID("SCSN")},
        {MENU_OFFSET_SPEED, FCID("SNOS")},
    };
    U32 value = 100;
    for (const auto& k : kept) {
        DB_DATA_TYPE v{};
        v.u32Val = ++value;
        EXPECT_TRUE(H_PROFILE_bSaveChartMenuSetting(k.menu, v)) << k.menu;
        const CHART_PROFILE_TYPE* p = h_profile_chart(db_valid_u32(FCID("SUPC"), 0));
        bool found = false;
        for (const FCID_DB_PAIR& slot : p->Settings)
            if (slot.fcid == k.item) found = slot.value.u32Val == value;
        EXPECT_TRUE(found) << k.menu;
    }
    for (MENU_PRIORITY other : {MENU_CHART_SELECT, MENU_CONTOUR_LINES, MENU_TRACKPOINT_INTERVAL,
                                MENU_GRIDWISE_MAIN_TRANSPARENCY, MENU_SONAR_COLORS}) {
        DB_DATA_TYPE v{};
        v.u32Val = 7;
        EXPECT_FALSE(H_PROFILE_bSaveChartMenuSetting(other, v)) << other;
    }
}

// --------------------------------------------------- live-chart folders

TEST(LiveChartFolders, PathTextsAndTheFolderTable) {
    const struct {
        const char* path;
        U32 slot, row;
    } paths[] = {{"1A2", 1, 4}, {"0", 0, 0}, {"1", 1, 0}, {"0S0", 0, 6}, {"020", 0, 62}};
    for (const auto& p : paths) {
        U32 slot = 9, row = 99;
        U_CHART_GENERIC_vGetDeviceAndFolderPath(p.path, &slot, &row);
        EXPECT_EQ(slot, p.slot) << p.path;
        EXPECT_EQ(row, p.row) << p.path;
    }
    char id[3];
    U_CHART_GENERIC_vGetFolderPathID(GRIDWISE_GW2, id);
    EXPECT_STREQ(id, "A2");
    // A card with GW/ and FV/: rows 2 and 6; the satellite rows 37 and 38
    // share row 1's folder and are never on a card.
    for (const char* dir : {"GW", "FV", "AER"})
        chart_test::write_file(std::string("/mnt/mmc1/") + dir + "/Tarnwl/setup.bin", {1});
    EXPECT_EQ(U_CHART_GENERIC_vScanGridwiseFolders(1), 3u);
    EXPECT_TRUE(U_CHART_GENERIC_bIsFolderOnCard(3, 1, GRIDWISE_GW));
    EXPECT_TRUE(U_CHART_GENERIC_bIsFolderOnCard(3, 1, GRIDWISE_SAT));
    EXPECT_FALSE(U_CHART_GENERIC_bIsFolderOnCard(3, 1, GRIDWISE_SAT_LAND));
    EXPECT_FALSE(U_CHART_GENERIC_bIsFolderOnCard(3, 1, GRIDWISE_SAT_CONTOUR));
    EXPECT_FALSE(U_CHART_GENERIC_bIsFolderOnCard(0, 1, GRIDWISE_GW));
    std::filesystem::remove_all(chart_test::host("/mnt/mmc1/AER"));
    std::filesystem::remove_all(chart_test::host("/mnt/mmc1/FV"));
    // One folder alone counts 0 and is still recorded.
    EXPECT_EQ(U_CHART_GENERIC_vScanGridwiseFolders(1), 0u);
    U32 rows[4];
    EXPECT_EQ(U_CHART_GENERIC_u32FolderRows(1, rows, 4), 1u);
    EXPECT_EQ(rows[0], static_cast<U32>(GRIDWISE_GW));
    std::filesystem::remove_all(chart_test::host("/mnt/mmc1"));
    EXPECT_EQ(U_CHART_GENERIC_pcChartCardName(2), nullptr);
}

TEST(LiveChartFolders, ContourFollowingPathOrder) {
    struct CASE {
        const char* base;
        const char* overlay;
        U32 satellite;
        int count;
        const char* first;
    } cases[] = {
        {"0A0", "0S0", 0, 1, "0A0"}, // a contour base goes first, alone
        {"0T0", "0A1", 0, 1, "0A1"}, // satellite base, contour overlay
        {"0", "0A1", 0, 2, "0A1"},   // the card's own chart as base
        {"0", "", 0, 1, "0"},        {"0S0", "0I0", 0, 0, "0S0"},
        {"0S0", "0I0", 1, 1, "0I0"}, // a satellite option puts the overlay first
    };
    for (const CASE& c : cases) {
        char base[8] = {}, overlay[8] = {}, first[8] = {}, second[8] = {};
        strncpy(base, c.base, 7);
        strncpy(overlay, c.overlay, 7);
        s_Gridwise.main.u32SatelliteMapOption = c.satellite;
        EXPECT_EQ(T_CHART_vPrioritizeFTCPaths(base, overlay, first, second, FALSE), c.count)
            << c.base << " " << c.overlay;
        EXPECT_STREQ(first, c.first) << c.base << " " << c.overlay;
    }
    s_Gridwise.main.u32SatelliteMapOption = 0;
}

// ------------------------------------------------------------- chooser

MAPHEADER2 header(S32 west, S32 south, S32 east, S32 north) {
    MAPHEADER2 h{};
    h.slLeftInMercatorMeters = west;
    h.slBottomInMercatorMeters = south;
    h.slRightInMercatorMeters = east;
    h.slTopInMercatorMeters = north;
    h.slResolutionX = h.slResolutionY = 1 << 24;
    h.iMaxScale = 15; // as the reader derives it: the largest n with 2^n <= 32 x 2^24 / 2^14
    h.sEnvLim = CH2_ENV_LIMITS;
    return h;
}

// A chart of the chooser's tables: list position k, its maps and their
// best scales, on a card or not, of a select type.
struct FAKE_CHART {
    std::vector<MAPHEADER2> maps;
    std::vector<S32> best;
    MAPDIRECTORY2 dir{};
};

class Chooser : public ::testing::Test {
  protected:
    void SetUp() override {
        U_CHART_CACHE_vInit();
        T_CHART_vForgetCharts();
        T_CHART_vSetBorderPixels(0, 0, 0, 0);
        H_DATABASE_bUpdateEverythingU32(FCID("SCSL"), 0, P_NORMAL, D_UNKNOWN, nullptr,
                                        DB_NO_TIMEOUT);
    }
    void add(FAKE_CHART& c, bool removable, U8 select) {
        const std::string name = "/mnt/mmc0/DIZEVUZO/CHARTS/C" + std::to_string(n_) + ".NV2";
        chart_test::write_file(name, {0});
        const U32 id = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, name.c_str(), CHART_FILETYPE_NV2);
        ASSERT_NE(id, U_CHART_CACHE_NO_CHART);
        c.dir.iNumOfMaps = c.dir.iMaxMaps = static_cast<SINT>(c.maps.size());
        c.dir.sMapHeader = c.maps.data();
        s_Charts.list[n_] = CHART_LIST_ENTRY{static_cast<SINT>(id), removable ? 1 : 0, select};
        s_Charts.pMapDirectory[n_] = &c.dir;
        s_Charts.pnBestChartScale[n_] = c.best.data();
        s_Charts.bChartDeviceIsRemovable[id] = removable ? TRUE : FALSE;
        s_Charts.eChartSelectFileType[id] = select;
        s_Charts.nNumCharts = ++n_;
    }
    // Whether a map was chosen; its west edge, suitability and coverage.
    // (The fake charts hold no layers: the layer count that ends the
    // context's set-up fails on them, after the choice.)
    bool choose(S32 scale, POINT c, S32 overzoom, S32* west, S32* suit, BOOLEAN* covered) {
        MAPCONTEXT2 ctx;
        T_CHART_vInitializeMapContext(&ctx, 1024, 768);
        POINT rel{};
        ERRORCODE e = 0;
        chart_test::in_task(CHARTTASK, [&] {
            chart_recover([&] {
                MutexHold library(RES_CHART_MMC);
                e = T_CHART_eChooseView(CHART_FILETYPE_NV2, scale, &c, &ctx, &rel, overzoom, suit,
                                        covered, TRUE);
            });
        });
        *west = ctx.sMapHeader.slLeftInMercatorMeters;
        return e != T_CHART_NO_CHART && ctx.sMapHeader.iChartDeviceId != -1;
    }
    S32 n_ = 0;
};

TEST_F(Chooser, EdgeCases) {
    FAKE_CHART card{{header(0, 0, 100000, 100000), header(1000, 0, 5000, 100000)}, {14, 16}};
    FAKE_CHART internal{{header(2000, 0, 100000, 100000)}, {14}};
    FAKE_CHART meridian{{header(20000000, 0, -20000000, 100000)}, {12}};
    add(card, true, CHART_SELECT_BOTTOMCHART);
    add(internal, false, CHART_SELECT_INTERNAL);
    add(meridian, true, CHART_SELECT_TOPCHART);
    S32 west = 0, suit = 0;
    BOOLEAN covered = FALSE;
    // Two maps at the scale, one on a card and one inside: the card's.
    EXPECT_TRUE(choose(14, POINT{50000, 50000}, 6, &west, &suit, &covered));
    EXPECT_EQ(west, 0);
    EXPECT_EQ(suit, 0);
    EXPECT_TRUE(covered);
    // A finer map that holds the centre: overzoomed, when the scale asks.
    EXPECT_TRUE(choose(16, POINT{3000, 50000}, 6, &west, &suit, &covered));
    EXPECT_EQ(west, 1000);
    // More than 6 levels below every best scale there: nothing.
    EXPECT_FALSE(choose(7, POINT{3000, 50000}, 6, &west, &suit, &covered));
    // Wider than the maps there can be drawn (zoom 16 + 14 - 14 = 16, past
    // their whole extent at 15): nothing, rather than a picture at another
    // scale.
    EXPECT_TRUE(choose(15, POINT{50000, 50000}, 6, &west, &suit, &covered));
    EXPECT_FALSE(choose(16, POINT{50000, 50000}, 6, &west, &suit, &covered));
    // Across the 180th meridian.
    EXPECT_TRUE(choose(12, POINT{-20030000, 50000}, 6, &west, &suit, &covered));
    EXPECT_EQ(west, 20000000);
    // Margins the map cannot hold: used, 100 below its base, not covered.
    T_CHART_vSetBorderPixels(1000, 1000, 1000, 1000);
    EXPECT_TRUE(choose(12, POINT{-20030000, 50000}, 6, &west, &suit, &covered));
    EXPECT_FALSE(covered);
    EXPECT_EQ(suit, 12 - 25 - 100);
    T_CHART_vSetBorderPixels(0, 0, 0, 0);
    // With SCSL naming the right card, only its charts.
    H_DATABASE_bUpdateEverythingU32(FCID("SCSL"), CHART_SELECT_TOPCHART, P_NORMAL, D_UNKNOWN,
                                    nullptr, DB_NO_TIMEOUT);
    EXPECT_FALSE(choose(14, POINT{50000, 50000}, 6, &west, &suit, &covered));
    T_CHART_vForgetCharts();
}

// --------------------------------------------------------------- set-up

std::vector<U8> card_bytes(const std::string& maps) {
    return chartcard::write_card(chartcard::parse_scene("{\"maps\":[" + maps + "]}"));
}

const char* const kMap = "{\"code\":1,\"type\":1,\"metres\":[1000000,5000000,1100000,5100000],"
                         "\"resolution\":[4096,4096]}";

class Setup : public ::testing::Test {
  protected:
    void SetUp() override {
        U_CHART_CACHE_vInit();
        std::filesystem::remove_all(chart_test::host("/mnt/mmc0"));
        H_DATABASE_bUpdateEverythingBoolean(FCID("CSD0"), TRUE, P_NORMAL, D_UNKNOWN, nullptr,
                                            DB_NO_TIMEOUT);
        H_DATABASE_bUpdateEverythingBoolean(FCID("CSD1"), FALSE, P_NORMAL, D_UNKNOWN, nullptr,
                                            DB_NO_TIMEOUT);
    }
    void TearDown() override {
        chart_test::in_task(CHARTTASK, [] { T_CHART_vForgetCharts(); });
        T_CHART_vResetMalloc();
        std::filesystem::remove_all(chart_test::host("/mnt/mmc0"));
    }
    void setup() {
        ASSERT_TRUE(chart_test::in_task(CHARTTASK, [] {
            T_CHART_vForgetCharts();
            T_CHART_vResetMalloc();
            T_CHART_vSetupCharts(0, FALSE);
        }));
    }
};

TEST_F(Setup, BestScalesNamesAndLinks) {
    chart_test::write_file("/mnt/mmc0/ABC.DEF", {});
    chart_test::write_file("/mnt/mmc0/DIZEVUZO/CHARTS/HARBOUR.NV2",
                           card_bytes(std::string(kMap) + "," + kMap));
    // A port-services file that cannot be read: the chart is set up
    // without its port services.
    chart_test::write_file("/mnt/mmc0/DIZEVUZO/CHARTS/HARBOUR.BP2", {1, 2, 3});
    chart_test::write_file("/mnt/mmc0/DIZEVUZO/CHARTS/README.TXT", {1});
    setup();
    ASSERT_EQ(s_Charts.nNumCharts, 2);
    EXPECT_STREQ(T_CHART_READB_pcChartName(0), "ABC");
    EXPECT_TRUE(T_CHART_READB_bIsChartCard(0));
    EXPECT_FALSE(T_CHART_READB_bIsFishNChipCard(0));
    // The list follows the names: the BP2 file first.
    const CHART_LIST_ENTRY& nv2 = s_Charts.list[1];
    ASSERT_GE(nv2.iChartId, 0);
    EXPECT_EQ(U_CHART_CACHE_s32GetBP2ChartId(static_cast<U32>(nv2.iChartId)),
              s_Charts.list[0].iChartId);
    EXPECT_EQ(nv2.ucChartSelectFileType, CHART_SELECT_BOTTOMCHART);
    const MAPDIRECTORY2* dir = s_Charts.pMapDirectory[1];
    ASSERT_NE(dir, nullptr);
    ASSERT_EQ(dir->iNumOfMaps, 2);
    for (S32 j = 0; j < 2; ++j) {
        const MAPHEADER2& h = dir->sMapHeader[j];
        const S32 expect = static_cast<S32>(lrint(std::log2(h.fMinField * 0.00026993904776301513)) +
                                            h.sEnvLim.iMaxOvz + 15);
        EXPECT_EQ(s_Charts.pnBestChartScale[1][j], expect);
    }
    EXPECT_NE(s_Charts.pResourceContext[1], nullptr);
    EXPECT_EQ(s_Charts.pBluePagesTable2[1], nullptr);
}

// A card is a chart card by the names of its chart files, whether or not
// they open: Chart Select offers it, and the card's name comes from them.
// Here a link (a card's paths may hold none) and a pipe.
TEST_F(Setup, ChartFilesThatDoNotOpenStillMakeAChartCard) {
    struct Case {
        const char* file;
        bool chart, fishNChip;
    };
    const Case cases[] = {
        {"HARBOUR.NV2", true, false},
        {"DEEPSEA.NV3", false, true},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(chart_test::host("/mnt/mmc0"));
        chart_test::write_file("/mnt/mmc0/OTHER.BIN", card_bytes(kMap));
        std::filesystem::create_directories(chart_test::host("/mnt/mmc0/DIZEVUZO/CHARTS"));
        const std::string path =
            chart_test::host(std::string("/mnt/mmc0/DIZEVUZO/CHARTS/") + c.file);
        if (c.chart)
            std::filesystem::create_symlink(chart_test::host("/mnt/mmc0/OTHER.BIN"), path);
        else
            ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path;
        setup();
        EXPECT_EQ(s_Charts.nNumCharts, 0) << c.file;
        EXPECT_EQ(T_CHART_READB_bIsChartCard(0) != FALSE, c.chart) << c.file;
        EXPECT_EQ(T_CHART_READB_bIsFishNChipCard(0) != FALSE, c.fishNChip) << c.file;
        const char* name = T_CHART_READB_pcChartName(0);
        EXPECT_STREQ(name ? name : "", std::string(c.file).substr(0, 7).c_str()) << c.file;
        void* published = nullptr;
        EXPECT_TRUE(H_DATABASE_bFetchVoidPointer(FCID("CCHA"), &published, nullptr, nullptr));
        EXPECT_STREQ(published ? static_cast<const char*>(published) : "",
                     std::string(c.file).substr(0, 7).c_str())
            << c.file;
    }
}

TEST_F(Setup, OnlyTheFirst372ChartsOfASlot) {
    const std::vector<U8> bytes = card_bytes(kMap);
    for (int i = 0; i < 373; ++i) {
        char name[64];
        snprintf(name, sizeof name, "/mnt/mmc0/DIZEVUZO/CHARTS/C%03d.NV2", i);
        chart_test::write_file(name, bytes);
    }
    // A file that does not load takes an entry but does not count.
    chart_test::write_file("/mnt/mmc0/DIZEVUZO/CHARTS/A000.NV2", {1, 2, 3});
    setup();
    ASSERT_EQ(s_Charts.nNumCharts, 373);
    EXPECT_EQ(s_Charts.list[0].iChartId, -1);
    char file[U_CHART_CACHE_FILENAME_SIZE];
    U_CHART_CACHE_bGetChartFilename(s_Charts.list[372].iChartId, file);
    EXPECT_STREQ(file, "C371.NV2");
}

TEST_F(Setup, ADamagedChartIsLeftOutAfterTheSetUpStartsOverAndNoMutexIsHeld) {
    // A language directory whose text table lies past the file's end: the
    // map directory loads in the scan, the texts fail in the set-up.
    chartcard::SCENE scene = chartcard::parse_scene(std::string("{\"maps\":[") + kMap +
                                                    "],\"languages\":[{\"code\":\"EN\","
                                                    "\"texts\":{\"1\":\"Harbour\"}}]}");
    std::vector<U8> bytes = chartcard::write_card(scene);
    bytes.resize(bytes.size() - 8);
    chart_test::write_file("/mnt/mmc0/DIZEVUZO/CHARTS/BROKEN.NV2", bytes);
    chart_test::write_file("/mnt/mmc0/DIZEVUZO/CHARTS/GOOD.NV2", card_bytes(kMap));
    setup();
    ASSERT_EQ(s_Charts.nNumCharts, 2);
    EXPECT_NE(s_Charts.pnBestChartScale[1], nullptr) << "the good chart stays";
    EXPECT_NE(s_Charts.pResourceContext[1], nullptr);
    // The damaged one keeps its maps and loses what could not be read.
    EXPECT_NE(s_Charts.pnBestChartScale[0], nullptr);
    EXPECT_EQ(s_Charts.pResourceContext[0], nullptr);
    for (RESOURCE m = 1; m <= NUM_MUTEXES; ++m)
        EXPECT_EQ(L_MUTEX_GetOwnerTaskID(m), 0) << "mutex " << m << " is held";
}

// Three tasks read charts through the library lock while the card goes:
// each recovers at its own recovery point and no mutex stays held.
TEST_F(Setup, ACardPulledWhileThreeTasksReadLeavesNoMutexHeld) {
    const std::vector<U8> bytes = card_bytes(kMap);
    for (int i = 0; i < 40; ++i) {
        char name[64];
        snprintf(name, sizeof name, "/mnt/mmc0/DIZEVUZO/CHARTS/P%02d.NV2", i);
        chart_test::write_file(name, bytes);
    }
    setup();
    ASSERT_EQ(s_Charts.nNumCharts, 40);
    std::atomic<bool> stop{false};
    std::atomic<int> failed[3] = {0, 0, 0};
    const TASK tasks[3] = {CHARTTASK, VIEWTASK, CHARTINFOTASK};
    for (int t = 0; t < 3; ++t) {
        support::run_as_task(tasks[t], [&, t] {
            while (!stop) {
                for (S32 k = 0; k < 40 && !stop; ++k) {
                    const SINT id = s_Charts.list[k].iChartId;
                    const BOOLEAN ok = chart_recover([&] {
                        MutexHold library(RES_CHART_MMC);
                        MAPHEADER2 headers[2];
                        MAPDIRECTORY2 dir{0, 2, headers};
                        const CHARTCONFIG2 config{id};
                        ch2_LoadMapDirectory(&config, &dir, nullptr);
                    });
                    if (!ok) failed[t].fetch_add(1);
                }
            }
        });
    }
    std::filesystem::remove_all(chart_test::host("/mnt/mmc0"));
    chart_test::in_task(MENUTASK, [] { U_CHART_CACHE_vCloseAllChartFiles(); });
    EXPECT_TRUE(
        support::eventually([&] { return failed[0] > 10 && failed[1] > 10 && failed[2] > 10; }));
    stop = true;
    for (TASK t : tasks)
        ASSERT_TRUE(support::wait_task_done(t));
    for (RESOURCE m = 1; m <= NUM_MUTEXES; ++m)
        EXPECT_EQ(L_MUTEX_GetOwnerTaskID(m), 0) << "mutex " << m << " is held";
}

} // namespace
