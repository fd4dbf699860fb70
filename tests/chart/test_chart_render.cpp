// The background render of a chart pane on real cards: the harbour card of
// chartfixture drawn whole, given up at a checkpoint when a chart setting
// changes, and cut short by a card pulled while the chart task waits at a
// checkpoint; a live-chart overlay drawn over its base as a third picture;
// and the lake card of lakecard drawn by the lake library into a picture at
// the library's own grid scale, turned with the view.
#include "chart/pool/t_chart_gridwise.h"
#include "chart/task/t_chart.h"
#include "chart/pool/t_chart_pool.h"
#include "chart/views/t_chart_setup.h"
#include "chart/views/t_chart_view.h"
#include "chart/access/u_chart_cache.h"
#include "chart/pool/u_chart_generic.h"
#include "chart_test_support.h"

#include "core/runtime/h_database.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/lsvc.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "nav/maths/nv_navig.h"
#include "nav/maths/u_nav_geometry.h"
#include "ui/client/u_view.h"
#include "support/paths.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace test_chart_render {

void put_u32(FOURCHARID key, U32 v) {
    H_DATABASE_bUpdateEverythingU32(key, v, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}
void put_s32(FOURCHARID key, S32 v) {
    H_DATABASE_bUpdateEverythingS32(key, v, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}
void put_f32(FOURCHARID key, F32 v) {
    H_DATABASE_bUpdateEverythingFloat(key, v, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

POINT map_metres(double lat, double lon) {
    POSITION pos{lat, lon};
    POINT mm{};
    nv_DegrToMeter(&pos, &mm);
    return mm;
}

bool no_mutex_held() {
    bool none = true;
    for (RESOURCE m = 1; m <= NUM_MUTEXES; ++m)
        if (L_MUTEX_GetOwnerTaskID(m) != 0) {
            ADD_FAILURE() << "mutex " << m << " is held";
            none = false;
        }
    return none;
}

// ----------------------------------------------------------- the harbour

constexpr S32 kScale = 14;

class HarbourRender : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::remove_all(chart_test::host("/mnt/mmc0"));
        const std::string command =
            std::string(CHARTFIXTURE) + " " + HARBOUR_SPEC + " " + chart_test::host("/mnt/mmc0");
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        // A colour table of distinct colours, so that land and water differ.
        static std::vector<COLOR> table(256);
        for (size_t i = 0; i < table.size(); ++i)
            table[i] = static_cast<COLOR>(i * 0x0841u + 0x1000u);
        gCOLOR_pcolColorTable = table.data();
        gr_SetColorPalette(&table[148]);
        L_MBOX_DefineSema(M_CHART, SEMA_MBOX_CHART);
        U_CHART_CACHE_vInit();
        put_u32(FCID("CSD0"), TRUE);
        put_u32(FCID("CSD1"), FALSE);
        put_u32(FCID("SCSL"), 0);
        T_CHART_vResetMalloc();
        T_CHART_vInit();
        ASSERT_TRUE(chart_test::in_task(CHARTTASK, [] {
            T_CHART_vForgetCharts();
            T_CHART_vResetMalloc();
            T_CHART_vSetupCharts(0, FALSE);
        }));
        ASSERT_GT(s_Charts.nNumCharts, 0);
        s_bChartsAvailable = true;
        s_bAbortDetailedRender = false;
        // The boat off the harbour's coast, north up, in the full chart view.
        boat_ = map_metres(43.50, 10.35);
        put_s32(FCID("ILAT"), boat_.y);
        put_s32(FCID("ILON"), boat_.x);
        put_f32(FCID("IHDG"), 0.0f);
        put_u32(FCID("SCOR"), 0);
        put_u32(FCID("ICAC"), 0);
        put_f32(FCID("OSXS"), 0.0f);
        put_f32(FCID("OSYS"), 0.0f);
        put_s32(FCID("CVEW"), CHART_VIEW_PRIORITY);
        put_s32(FCID("CVAS"), SPLIT_FULL_WINDOW);
        T_CHART_vSetBorderPixels(0, 0, 0, 0);
    }
    void TearDown() override {
        s_bChartsAvailable = false;
        s_bAbortDetailedRender = false;
        while (L_MBOX_Receive(M_CHART) != nullptr) {
        }
        chart_test::in_task(CHARTTASK, [] { T_CHART_vForgetCharts(); });
        T_CHART_vResetMalloc();
        std::filesystem::remove_all(chart_test::host("/mnt/mmc0"));
    }

    // One background render of the main pane, as the chart task runs it.
    void render() {
        ASSERT_TRUE(chart_test::in_task(
            CHARTTASK, [] { T_CHART_bBackgroundRender(kScale, CHART_TYPE_MAIN, TRUE); }));
    }

    // The picture of the boat's position the chart view would find.
    CHART_IMAGE* found(BOOLEAN* covered = nullptr, POINT* boatAt = nullptr) {
        POINT rel{};
        BOOLEAN c = FALSE;
        char path[9] = {};
        U8 transparency = 0;
        T_CHART_vPicturePath(false, path, &transparency);
        CHART_IMAGE* image = T_CHART_pGetChartImage(&boat_, 0, kScale, &rel, &c, TRUE, FALSE, path,
                                                    transparency, CHART_TYPE_MAIN);
        if (covered) *covered = c;
        if (boatAt) *boatAt = rel;
        return image;
    }

    // The image the last render drew into (published or not).
    static CHART_IMAGE* drawn() { return s_pChartImage; }

    POINT boat_{};
};

TEST_F(HarbourRender, AWholeRenderIsPublishedCompleteAndNotDrawnTwice) {
    render();
    BOOLEAN covered = FALSE;
    CHART_IMAGE* image = found(&covered);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(covered);
    EXPECT_TRUE(image->bRenderComplete);
    EXPECT_EQ(image->nChartScale, kScale);
    // The land east of the coast is drawn: not one colour all over.
    const COLOR first = G_PIXEL_colorGetPhysicalPixel(image->pBitmap, 0, 0);
    int other = 0;
    for (S32 y = 0; y < 768; y += 8)
        for (S32 x = 0; x < 1024; x += 8)
            other += G_PIXEL_colorGetPhysicalPixel(image->pBitmap, x, y) != first;
    EXPECT_GT(other, 100);
    // Nothing to gain: the next render leaves the picture as it is.
    s_pChartImage = nullptr;
    render();
    EXPECT_EQ(drawn(), nullptr);
    EXPECT_EQ(found(), image);
    EXPECT_TRUE(no_mutex_held());
}

// The coast east of the boat where the projection puts it: on the boat's
// row, the first pixel that is not water lies where the land's west corner
// (10.36 E on 43.50 N) falls at the picture's published scale. Map metres
// east are 111323.8715697006 per degree of longitude, as PROJ's Mercator on
// the sphere of 6378388 m gives them. A card whose absolute pixels are
// not square in map metres draws the coast about 23 pixels short of it.
TEST_F(HarbourRender, TheCoastLiesWhereTheProjectionPutsIt) {
    render();
    POINT at{};
    CHART_IMAGE* image = found(nullptr, &at);
    ASSERT_NE(image, nullptr);
    ASSERT_GT(image->nPixelsPerMMM, 0);
    const double corner = 10.36 * 111323.8715697006;
    const double expect = at.x + (corner - boat_.x) * image->nPixelsPerMMM / 1048576.0;
    const COLOR water = G_PIXEL_colorGetPhysicalPixel(image->pBitmap, at.x, at.y);
    S32 x = at.x;
    while (x < 1023 && G_PIXEL_colorGetPhysicalPixel(image->pBitmap, x, at.y) == water)
        ++x;
    EXPECT_NEAR(x, expect, 2.0) << "boat at " << at.x << ", scale " << image->nPixelsPerMMM;
}

// A chart setting changed while the render runs: the change reaches the
// chart task as a mail, which the next checkpoint serves, and the render is
// given up there, incomplete; the chart task's loop then discards the
// pictures, and the next render draws the chart whole.
TEST_F(HarbourRender, ASettingChangedDuringTheRenderGivesItUpAtTheCheckpoint) {
    H_DATABASE_bRegisterForDataWithConditions(FCID("SCSS"), M_CHART, TRUE, FALSE, FALSE);
    put_u32(FCID("SCSS"), FALSE);
    put_u32(FCID("SCSS"), TRUE);
    ASSERT_EQ(L_SEMA_GetWaitingTaskID(SEMA_MBOX_CHART), -lsSEMA_DONE);
    s_bInvalidateChartImages = false;
    render();
    ASSERT_NE(drawn(), nullptr);
    EXPECT_FALSE(drawn()->bRenderComplete);
    // The abort was taken, and the pictures are to go.
    EXPECT_FALSE(s_bAbortDetailedRender);
    EXPECT_TRUE(s_bInvalidateChartImages.exchange(false));
    T_CHART_vInvalidateChartImages();
    EXPECT_EQ(found(), nullptr);
    render();
    ASSERT_NE(found(), nullptr);
    EXPECT_TRUE(found()->bRenderComplete);
    EXPECT_TRUE(no_mutex_held());
}

// The view task asks the chart task to wait at its next checkpoint (as it
// does for an outline render); while it waits the card goes. The render
// ends at its recovery point with the picture incomplete and no lock held.
TEST_F(HarbourRender, ACardPulledWhileTheRenderWaitsLeavesItUnpublished) {
    std::atomic<bool> pulled{false};
    L_SEMA_Signal(SEMA_CHART_SLEEP);
    std::thread view([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (L_SEMA_GetWaitingTaskID(SEMA_CHART_SLEEP) == -lsSEMA_DONE &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        U_CHART_CACHE_vCloseAllChartFiles();
        pulled = true;
        L_SEMA_Signal(SEMA_CHART_AWAKE);
    });
    render();
    view.join();
    ASSERT_TRUE(pulled);
    // Unpublished, or published with the layers drawn before the pull, but
    // never complete.
    ASSERT_NE(drawn(), nullptr);
    EXPECT_FALSE(drawn()->bRenderComplete);
    EXPECT_TRUE(drawn()->nChartScale == 7 || drawn()->nChartScale == kScale);
    EXPECT_TRUE(no_mutex_held());
}

// ------------------------------------------------- a live-chart overlay

// Two live-chart folders on the harbour's card, each with a lake of
// lakecard, the overlay's a kilometre east of the base's; the main pane
// shows the overlay over the base at about half weight.
class LiveChartOverlay : public HarbourRender {
  protected:
    void SetUp() override {
        HarbourRender::SetUp();
        if (HasFatalFailure()) return;
        for (const auto& [folder, at] :
             {std::pair{"GW", "43.5,10.35"}, std::pair{"FV", "43.5,10.3624"}}) {
            const std::string command = std::string(LAKECARD) + " " +
                                        chart_test::host(std::string("/mnt/mmc0/") + folder + "/") +
                                        " --at " + at + " > /dev/null";
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
        }
        ASSERT_TRUE(chart_test::in_task(CHARTTASK, [] {
            U_CHART_GENERIC_vChartCardOpen(0, GRIDWISE_GW, CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT);
        }));
        ASSERT_TRUE(U_CHART_GENERIC_bIsChartCardOpen());
        s_Gridwise.u32GridwiseDevice0TotalFolders = 2;
        s_Gridwise.main.u32OverlayLayeridx = 1;
        s_Gridwise.main.u8GridwiseUserDataAlpha = kAlpha;
        memcpy(s_Gridwise.main.sBase_GridwisePath, "0A0", 4);
        memcpy(s_Gridwise.main.sOverlay_GridwisePath, "0S0", 4);
    }
    void TearDown() override {
        s_Gridwise = CHART_GRIDWISE_STATE{};
        chart_test::in_task(CHARTTASK, [] { U_CHART_GENERIC_vChartCardClose(); });
        HarbourRender::TearDown();
    }
    // A picture of the pane's position by its path and transparency.
    CHART_IMAGE* picture(const char* path, U8 transparency) {
        POINT rel{};
        BOOLEAN covered = FALSE;
        return T_CHART_pGetChartImage(&boat_, 0, kScale, &rel, &covered, TRUE, FALSE, path,
                                      transparency, CHART_TYPE_MAIN);
    }
    static constexpr U8 kAlpha = 128;
};

TEST_F(LiveChartOverlay, TheOverlayAndTheBaseAreDrawnThenBlendedIntoThePanesPicture) {
    render();
    CHART_IMAGE* overlay = picture("0S0", kAlpha);
    CHART_IMAGE* base = picture("0A0", 0);
    CHART_IMAGE* shown = found();
    ASSERT_NE(overlay, nullptr);
    ASSERT_NE(base, nullptr);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(std::string(shown->PathID, 7), "0A00S0O");
    EXPECT_TRUE(shown->bRenderComplete);
    // The two lakes lie apart, so the pictures differ; the pane's is their
    // blend everywhere.
    int differing = 0, wrong = 0;
    for (S32 y = 0; y < 768; y += 4)
        for (S32 x = 0; x < 1024; x += 4) {
            const COLOR o = G_PIXEL_colorGetPhysicalPixel(overlay->pBitmap, x, y);
            const COLOR b = G_PIXEL_colorGetPhysicalPixel(base->pBitmap, x, y);
            differing += o != b;
            wrong += G_PIXEL_colorGetPhysicalPixel(shown->pBitmap, x, y) !=
                     T_CHART_colorBlend(o, b, kAlpha);
        }
    EXPECT_GT(differing, 1000);
    EXPECT_EQ(wrong, 0);
    // Once blended nothing is drawn again.
    s_pChartImage = nullptr;
    render();
    EXPECT_EQ(s_pChartImage, nullptr);
    EXPECT_EQ(found(), shown);
    EXPECT_TRUE(no_mutex_held());
}

// --------------------------------------------------------- the lake card

constexpr double kLakeLat = 45.0, kLakeLon = -93.0;

class LakeRender : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::remove_all(chart_test::host("/mnt/mmc0"));
        const std::string command = std::string(LAKECARD) + " " + chart_test::host("/mnt/mmc0/") +
                                    " --at 45.0,-93.0 > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        T_CHART_vResetMalloc();
        T_CHART_vInit();
        ASSERT_TRUE(chart_test::in_task(CHARTTASK, [] {
            U_CHART_GENERIC_vChartCardOpen(0, GRIDWISE_BASE, CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT);
        }));
        ASSERT_TRUE(U_CHART_GENERIC_bIsChartCardOpen());
        put_u32(FCID("SCOR"), 0);
        s_bAbortDetailedRender = false;
    }
    void TearDown() override {
        s_bAbortDetailedRender = false;
        chart_test::in_task(CHARTTASK, [] { U_CHART_GENERIC_vChartCardClose(); });
        T_CHART_vResetMalloc();
        std::filesystem::remove_all(chart_test::host("/mnt/mmc0"));
    }

    // Ground metres per pixel of a view's scale at the lake.
    static double metres_per_pixel(S32 pixelsPerMMM) {
        const U16 scaling = U_NAV_u16ScalingMMPerKm(map_metres(kLakeLat, kLakeLon).y);
        return (1024.0 / scaling) * 1048576.0 / pixelsPerMMM;
    }

    // Renders around the lake's deepest point at about 5 metres a pixel.
    ERRORCODE render(S32 width, S32 height, S32 rotation) {
        pixels_.assign(static_cast<size_t>(width) * height / 2 + 1, 0);
        bitmap_ = G_BUFFERS_pCreateBitmap(width, height, &header_, pixels_.data());
        nvi_ = NAV_VIEW_INFO{};
        nvi_.pBitmap = bitmap_;
        nvi_.ptOffsetCenterMM = map_metres(kLakeLat, kLakeLon);
        nvi_.nChartRotation = rotation;
        put_u32(FCID("SCOR"), rotation == 0 ? 0 : 1);
        const U16 scaling = U_NAV_u16ScalingMMPerKm(nvi_.ptOffsetCenterMM.y);
        nvi_.nPixelsPerMMM = static_cast<S32>(std::lround((1024.0 / scaling) * 1048576.0 / 5.0));
        ERRORCODE r = 0;
        EXPECT_TRUE(chart_test::in_task(CHARTTASK, [&] {
            MutexHold image(RES_TNW_VXIMAGE);
            r = U_CHART_GENERIC_vRenderChart(&nvi_);
        }));
        return r;
    }
    // y from the bottom row, as the render writes.
    COLOR at(S32 x, S32 y) const { return G_PIXEL_colorGetPhysicalPixel(bitmap_, x, 767 - y); }
    // The card's land (lakecard's red 200, green 190, blue 150).
    static constexpr COLOR kLand = 0xCDF2;

    std::vector<U32> pixels_;
    BITMAP header_{};
    BITMAP* bitmap_ = nullptr;
    NAV_VIEW_INFO nvi_{};
};

TEST_F(LakeRender, TheLakeLiesAroundTheCentreAtTheCardsGridScale) {
    ASSERT_EQ(render(1024, 768, 0), GP_OK);
    // The view learns the scale the library drew at.
    EXPECT_NEAR(metres_per_pixel(nvi_.nPixelsPerMMM), 5.0, 0.05);
    // At 5 m a pixel the lake reaches 280 pixels east and west of its
    // deepest point and 180 north and south; its island stands 90 pixels
    // east and 50 north of it.
    struct CASE {
        S32 dx, dy;
        bool land;
    } const cases[] = {{0, 0, false},   {260, 0, false},  {-260, 0, false}, {300, 0, true},
                       {-300, 0, true}, {0, 160, false},  {0, -160, false}, {0, 200, true},
                       {0, -200, true}, {260, 160, true}, {90, 50, true},   {90, -50, false}};
    for (const CASE& c : cases)
        EXPECT_EQ(at(512 + c.dx, 384 + c.dy) == kLand, c.land) << c.dx << "," << c.dy;
}

// Heading up with the boat heading east, the lake's long axis stands
// upright and its island lies to the upper left.
TEST_F(LakeRender, TurnedTheLakesLongAxisFollowsTheView) {
    ASSERT_EQ(render(1024, 768, 90), GP_OK);
    struct CASE {
        S32 dx, dy;
        bool land;
    } const cases[] = {{0, 260, false}, {0, -260, false}, {200, 0, true},
                       {-200, 0, true}, {-50, 90, true},  {50, 90, false}};
    for (const CASE& c : cases)
        EXPECT_EQ(at(512 + c.dx, 384 + c.dy) == kLand, c.land) << c.dx << "," << c.dy;
}

TEST_F(LakeRender, WhatCannotBeDrawnIsReportedUndrawn) {
    // A picture larger than the instance was opened for would overrun its
    // buffer.
    EXPECT_EQ(render(1280, 800, 0), 0x8100u);
    // The chart task wants the render given up.
    s_bAbortDetailedRender = true;
    EXPECT_EQ(render(1024, 768, 0), 0x8100u);
    s_bAbortDetailedRender = false;
    chart_test::in_task(CHARTTASK, [] { U_CHART_GENERIC_vChartCardClose(); });
    EXPECT_EQ(render(1024, 768, 0), 0x8100u);
    EXPECT_TRUE(no_mutex_held());
}

} // namespace test_chart_render
