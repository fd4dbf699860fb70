// Aerial photos in a chart image: the chart's weight from the photo
// transparency and the pixel blend, the source rectangle of large photos,
// clipping to the photo buffers, the order of the search ranges, the chain
// of layer-code call-backs, the port-site icons by scale, and the photos of
// the harbour card (chartfixture, JPEGs by cjpeg) read through the photo
// toolkit into an image, north up and turned.
#include "chart/views/t_chart_aerial.h"
#include "chart/views/t_chart_aerial_internal.h"
#include "chart/views/t_chart_info_menu.h"
#include "chart/task/t_chart_info_internal.h"
#include "chart/pool/t_chart_pool.h"
#include "chart/views/t_chart_setup.h"
#include "chart/access/u_chart_cache.h"
#include "chart_test_support.h"
#include "chartcard.h"

#include "chartinfo/tides/tc_external.h"
#include "core/runtime/h_database.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_sema.h"
#include "nav/engine/t_nav_alarm.h"
#include "graphics/raster/gp_gl.h"
#include "core/runtime/lsvc.h"
#include "graphics/graphics.h"
#include "nav/maths/u_nav_geometry.h"
#include "terrain/iit/iit.h"
#include "vchart/Gp_error.h"
#include "vchart/Pl_defs.h"
#include "support/paths.h"
#include "nav/note/t_nav_note.h"
#include "chart/views/t_chart_view.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using aerial::BOX;

// ------------------------------------------------------------ the blend

TEST(AerialBlend, ChartWeightAndPixelsForChosenTransparencies) {
    struct CASE {
        U32 spot;
        U8 a;
        COLOR photo, chart, want;
    };
    const CASE cases[] = {
        // 0 %: the photo replaces the chart.
        {0, 0, 0xFFFF, 0x0000, 0xFFFF},
        {0, 0, 0x1234, 0xFFFF, 0x1234},
        // The default 60 %: 103/256 of the photo.
        {60, 153, 0xFFFF, 0x0000, 0x632C},
        {50, 127, 0xFFFF, 0x0000, 0x7BEF},
        // 100 % leaves the chart nearly as it was (weight 255 of 256).
        {100, 255, 0xFFFF, 0x0000, 0x0000},
        {100, 255, 0x0000, 0xFFFF, 0xF7DE},
        // A transparency beyond 100 % does not wrap into an opaque photo.
        {101, 255, 0xFFFF, 0x0000, 0x0000},
        {200, 255, 0x0000, 0xFFFF, 0xF7DE},
    };
    for (const CASE& c : cases) {
        EXPECT_EQ(aerial::chart_weight(c.spot), c.a) << c.spot;
        EXPECT_EQ(aerial::blend_pixel(c.photo, c.chart, aerial::chart_weight(c.spot)), c.want)
            << "SPOT " << c.spot << " photo " << c.photo << " chart " << c.chart;
    }
}

TEST(AerialBlend, OnlyThePhotoPixelsInsideTheClipMarginsChangeTheChart) {
    constexpr S32 w = 8, h = 6, stride = 10;
    std::vector<COLOR> photo(w * h, 0xFFFF), chart(stride * h, 0x0000);
    aerial::blend(photo.data(), chart.data(), stride, w, h, 2, 1, 0);
    for (S32 y = 0; y < h; ++y)
        for (S32 x = 0; x < stride; ++x) {
            const bool inside = x >= 2 && x < w - 2 && y >= 1 && y < h - 1;
            EXPECT_EQ(chart[y * stride + x], inside ? 0xFFFF : 0x0000) << x << "," << y;
        }
    // Where the photo holds the background colour no photo lies.
    const COLOR background = 0x4A4A;
    for (S32 y = 0; y < h; ++y)
        photo[y * w + 3] = background;
    std::fill(chart.begin(), chart.end(), 0x0000);
    aerial::blend(photo.data(), chart.data(), stride, w, h, 0, 0, 0, &background);
    for (S32 y = 0; y < h; ++y)
        for (S32 x = 0; x < w; ++x)
            EXPECT_EQ(chart[y * stride + x], x == 3 ? 0x0000 : 0xFFFF) << x << "," << y;
}

// ------------------------------------------------- source and destination

TEST(AerialRects, SourceRectangleOfThePartOfAPhoto) {
    struct CASE {
        const char* name;
        BOX photo;
        U32 w, h;
        BOX part;
        bool ok;
        ItlRect want;
    };
    const CASE cases[] = {
        {"whole", {0, 0, 1000, 500}, 200, 100, {0, 0, 1000, 500}, true, {0, 0, 200, 100}},
        {"south-east quarter",
         {0, 0, 1000, 500},
         200,
         100,
         {500, 0, 1000, 250},
         true,
         {100, 50, 100, 50}},
        // 40000 pixels x 150000 metres is beyond 32 bits: the product must
        // not wrap.
        {"large photo",
         {0, 0, 200000, 200000},
         40000,
         40000,
         {150000, 0, 200000, 50000},
         true,
         {30000, 30000, 10000, 10000}},
        {"negative metres",
         {-300000, -300000, -100000, -100000},
         30000,
         30000,
         {-150000, -300000, -100000, -250000},
         true,
         {22500, 22500, 7500, 7500}},
        {"thinner than a pixel", {0, 0, 1000, 1000}, 10, 10, {0, 0, 50, 1000}, false, {}},
        {"part outside", {0, 0, 1000, 1000}, 10, 10, {900, 0, 1100, 1000}, false, {}},
        {"empty photo box", {0, 0, 0, 1000}, 10, 10, {0, 0, 0, 1000}, false, {}},
    };
    for (const CASE& c : cases) {
        ItlRect r{};
        ASSERT_EQ(aerial::source_rect(c.photo, c.w, c.h, c.part, &r) != FALSE, c.ok) << c.name;
        if (!c.ok) continue;
        EXPECT_EQ(r.left, c.want.left) << c.name;
        EXPECT_EQ(r.top, c.want.top) << c.name;
        EXPECT_EQ(r.width, c.want.width) << c.name;
        EXPECT_EQ(r.height, c.want.height) << c.name;
    }
}

TEST(AerialRects, DestinationCountsRowsFromTheTop) {
    // 1 pixel per 16 map metres around (512, 384) of a 768-row buffer.
    const POINT centreMM{1000000, 2000000}, centre{512, 384};
    const BOX part{1000000 - 1600, 2000000 - 800, 1000000 + 3200, 2000000 + 1600};
    const ItlRect d = aerial::dest_rect(part, centreMM, centre, 1 << 16, 768);
    EXPECT_EQ(d.left, 512 - 100);
    EXPECT_EQ(d.width, 300);
    EXPECT_EQ(d.top, 768 - (384 + 100));
    EXPECT_EQ(d.height, 150);
}

TEST(AerialRects, DestinationsAreClippedToTheBufferAndTheSourceWithThem) {
    struct CASE {
        const char* name;
        ItlRect src, dst;
        S32 bw, bh;
        bool ok;
        ItlRect wantSrc, wantDst;
    };
    const CASE cases[] = {
        {"inside",
         {0, 0, 400, 300},
         {10, 20, 200, 150},
         1024,
         768,
         true,
         {0, 0, 400, 300},
         {10, 20, 200, 150}},
        {"left",
         {0, 0, 400, 100},
         {-100, 0, 200, 100},
         1024,
         768,
         true,
         {200, 0, 200, 100},
         {0, 0, 100, 100}},
        {"right",
         {0, 0, 480, 100},
         {1000, 0, 48, 100},
         1024,
         768,
         true,
         {0, 0, 240, 100},
         {1000, 0, 24, 100}},
        {"top and bottom",
         {0, 0, 100, 80},
         {0, -20, 100, 800},
         1024,
         768,
         true,
         {0, 2, 100, 77},
         {0, 0, 100, 768}},
        {"rotate buffer",
         {0, 0, 100, 100},
         {1200, 1200, 100, 100},
         1280,
         1280,
         true,
         {0, 0, 80, 80},
         {1200, 1200, 80, 80}},
        {"outside", {0, 0, 100, 100}, {2000, 0, 100, 100}, 1024, 768, false, {}, {}},
        {"above", {0, 0, 100, 100}, {0, -200, 100, 100}, 1024, 768, false, {}, {}},
        {"empty", {0, 0, 100, 100}, {0, 0, 0, 100}, 1024, 768, false, {}, {}},
        // A destination near the limits of int: no overflow, the buffer is
        // covered by the matching middle of the source.
        {"huge",
         {0, 0, 1000000, 10},
         {-1000000000, 0, 2000000000, 10},
         1024,
         768,
         true,
         {500000, 0, 1, 10},
         {0, 0, 1024, 10}},
    };
    for (const CASE& c : cases) {
        ItlRect s = c.src, d = c.dst;
        ASSERT_EQ(aerial::clip_to_buffer(&s, &d, c.bw, c.bh) != FALSE, c.ok) << c.name;
        if (!c.ok) continue;
        EXPECT_EQ(
            (std::vector<int>{s.left, s.top, s.width, s.height}),
            (std::vector<int>{c.wantSrc.left, c.wantSrc.top, c.wantSrc.width, c.wantSrc.height}))
            << c.name;
        EXPECT_EQ(
            (std::vector<int>{d.left, d.top, d.width, d.height}),
            (std::vector<int>{c.wantDst.left, c.wantDst.top, c.wantDst.width, c.wantDst.height}))
            << c.name;
    }
}

// ------------------------------------------------------------ the search

// A scripted photo lookup: per range, the results it gives call after call
// (photos found with each); every call recorded.
struct LOOKUP_CALL {
    double range;
    bool restart;
};
struct SCRIPTED {
    double range;
    std::vector<std::pair<ERRORCODE, int>> results;
};
std::vector<SCRIPTED> s_script;
std::vector<LOOKUP_CALL> s_calls;

ERRORCODE scripted_lookup(SINT, BOOL bRestart, AP_SECTIONCONTEXT* pSection,
                          AP_TOPDOWN_INFO_PHOTOS* pPhotos, const SLONG*, DOUBLE dRange) {
    s_calls.push_back({dRange, bRestart != FALSE});
    if (bRestart) pSection->usNextEntryIndex = 0;
    pPhotos->iNoOfPhotos = 0;
    for (SCRIPTED& s : s_script)
        if (s.range == dRange && pSection->usNextEntryIndex < s.results.size()) {
            const auto [result, count] = s.results[pSection->usNextEntryIndex++];
            pPhotos->iNoOfPhotos = static_cast<UINT16>(count);
            return result;
        }
    return AP_WARN_NO_PHOTOS;
}

TEST(AerialSearch, RangesTriedInOrderUntilPhotosAreFoundAndListedToTheEnd) {
    struct CASE {
        const char* name;
        std::vector<SCRIPTED> script;
        std::vector<LOOKUP_CALL> calls;
        S32 found;
    };
    const double r = 100.0;
    const CASE cases[] = {
        {"none anywhere",
         {},
         {{r, true},
          {r / 2, true},
          {r * 2, true},
          {r / 4, true},
          {r * 4, true},
          {r / 8, true},
          {r * 8, true}},
         0},
        {"at the view's range", {{r, {{GP_OK, 3}}}}, {{r, true}}, 3},
        {"at four times it, listed on",
         {{r * 4, {{AP_WARN_MORE_PHOTOS, 10}, {AP_WARN_MORE_PHOTOS, 10}, {GP_OK, 2}}},
          {r * 8, {{GP_OK, 1}}}},
         {{r, true},
          {r / 2, true},
          {r * 2, true},
          {r / 4, true},
          {r * 4, true},
          {r * 4, false},
          {r * 4, false}},
         22},
        {"a failure ends the search",
         {{r / 2, {{AP_ERR_PHOTO_SECTION, 0}}}},
         {{r, true}, {r / 2, true}},
         0},
    };
    for (const CASE& c : cases) {
        s_script = c.script;
        s_calls.clear();
        S32 seen = 0;
        const SLONG area[4] = {0, 0, 1000, 1000};
        const S32 found = aerial::find_photos(7, area, r, scripted_lookup,
                                              [&](const AP_TOPDOWN_INFO&) { ++seen; });
        EXPECT_EQ(found, c.found) << c.name;
        EXPECT_EQ(seen, c.found) << c.name;
        ASSERT_EQ(s_calls.size(), c.calls.size()) << c.name;
        for (size_t i = 0; i < c.calls.size(); ++i) {
            EXPECT_EQ(s_calls[i].range, c.calls[i].range) << c.name << " call " << i;
            EXPECT_EQ(s_calls[i].restart, c.calls[i].restart) << c.name << " call " << i;
        }
    }
}

// ------------------------------------------------------- port-site icons

TEST(AerialSites, IconsByQualifierAndScale) {
    struct CASE {
        U32 qualifier;
        S32 scale;
        bool drawn;
        S32 entry, pivot;
    };
    const CASE cases[] = {
        {PORT, 15, true, 10, 13},
        {PORT, 16, false, 0, 0},
        {SITE_QUALIFIER_TIDE_STATION, 16, true, 11, 10},
        {SITE_QUALIFIER_TIDE_STATION, 18, true, 11, 10},
        {SITE_QUALIFIER_TIDE_STATION, 19, false, 0, 0},
        {SITE_QUALIFIER_CURRENT_STATION, 8, true, 12, 10},
        {SITE_QUALIFIER_CURRENT_STATION, 19, false, 0, 0},
        {POINT_OF_INTEREST, 10, false, 0, 0},
        {VOID_QUALIFIER, 10, false, 0, 0},
    };
    for (const CASE& c : cases) {
        S32 entry = 0, pivot = 0;
        ASSERT_EQ(aerial::site_icon(c.qualifier, c.scale, &entry, &pivot) != FALSE, c.drawn)
            << c.qualifier << " at " << c.scale;
        if (!c.drawn) continue;
        EXPECT_EQ(entry, c.entry);
        EXPECT_EQ(pivot, c.pivot);
    }
}

// ------------------------------------------------------ call-back chain

void set_u32(FOURCHARID key, U32 value) {
    H_DATABASE_bUpdateEverythingU32(key, value, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

TEST(AerialChain, EachCallBackWaitsForItsLayerThenHandsOver) {
    // Without an image being rendered no photo is drawn; only the chain is
    // seen. Layer 62 (land) and 38 are area layers, 88 a point layer.
    const PL_LAYERCODE_CALLBACK photos = T_CHART_vLayerCodeCallbackDrawAerialPhotos;
    const PL_LAYERCODE_CALLBACK unfilled = T_CHART_vLayerCodeCallbackFillUnfilledAreas;
    const PL_LAYERCODE_CALLBACK grid = T_CHART_vLayerCodeCallbackLatLonLines;
    struct CASE {
        const char* name;
        U32 style;
        std::vector<std::pair<UCHAR, PL_LAYERCODE_CALLBACK>> steps; // code, then the slot
    };
    const CASE cases[] = {
        {"land",
         PREMIER_OVERLAY_LAND,
         {{62, photos}, {62, photos}, {38, unfilled}, {62, unfilled}, {88, grid}}},
        {"land and water",
         PREMIER_OVERLAY_LAND_AND_WATER,
         {{62, photos}, {38, photos}, {61, grid}, {88, grid}}},
        {"hidden", PREMIER_OVERLAY_HIDDEN, {{62, grid}}},
    };
    CHART_IMAGE* const image = s_pChartImage;
    NAV_VIEW_INFO* const nvi = s_pNVI;
    s_pChartImage = nullptr;
    s_pNVI = nullptr;
    for (const CASE& c : cases) {
        set_u32(FCID("SPCO"), c.style);
        PLTK_WINDOWINFO w{};
        w.LayerCodeCallback = photos;
        for (const auto& [code, after] : c.steps) {
            w.LayerCodeCallback(&w, code);
            if (after == grid) {
                // Handed over: the grid's call-back runs at once and goes on
                // down its own chain.
                EXPECT_NE(w.LayerCodeCallback, photos) << c.name << " at layer " << int(code);
                EXPECT_NE(w.LayerCodeCallback, unfilled) << c.name << " at layer " << int(code);
                break;
            }
            EXPECT_EQ(w.LayerCodeCallback, after) << c.name << " at layer " << int(code);
        }
    }
    s_pChartImage = image;
    s_pNVI = nvi;
    set_u32(FCID("SPCO"), PREMIER_OVERLAY_HIDDEN);
}

// ------------------------------------------------ photos of the harbour card

constexpr S32 kMetresPerPixel = 10;
constexpr S32 kPixelsPerMMM = (1 << 20) / kMetresPerPixel;
unsigned char s_loadBuffer[3 << 20];

// HARB0001.JPG of harbour.json.
BOX harbour_photo() {
    return BOX{chartcard::easting_of(10.33), chartcard::northing_of(43.49),
               chartcard::easting_of(10.37), chartcard::northing_of(43.51)};
}

struct QUARTER {
    const char* name;
    double fx, fy; // share of the photo from its west and south edges
    bool red, green, blue;
};
// Well inside each quarter of the photo picture.
constexpr QUARTER kQuarters[] = {
    {"north-west", 0.2, 0.8, true, false, false},
    {"north-east", 0.8, 0.8, false, true, false},
    {"south-east", 0.8, 0.2, true, true, true},
    {"south-west", 0.2, 0.2, false, false, true},
};

bool channel_on(COLOR c, int shift, int bits) {
    const int v = (c >> shift) & ((1 << bits) - 1);
    return v >= ((1 << bits) - 1) * 7 / 8;
}
bool channel_off(COLOR c, int shift, int bits) {
    return ((c >> shift) & ((1 << bits) - 1)) <= ((1 << bits) - 1) / 8;
}

class HarbourPhotos : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::remove_all(chart_test::host("/mnt/mmc0"));
        const std::string command =
            std::string(CHARTFIXTURE) + " " + HARBOUR_SPEC + " " + chart_test::host("/mnt/mmc0");
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        ASSERT_TRUE(std::filesystem::exists(
            chart_test::host("/mnt/mmc0/DIZEVUZO/CHARTS/TOPDOWN/HARB0001.JPG")));
        U_CHART_CACHE_vInit();
        H_DATABASE_bUpdateEverythingBoolean(FCID("CSD0"), TRUE, P_NORMAL, D_UNKNOWN, nullptr,
                                            DB_NO_TIMEOUT);
        H_DATABASE_bUpdateEverythingBoolean(FCID("CSD1"), FALSE, P_NORMAL, D_UNKNOWN, nullptr,
                                            DB_NO_TIMEOUT);
        ASSERT_EQ(iitInitToolkit(s_loadBuffer, sizeof s_loadBuffer, 0, nullptr, nullptr, nullptr),
                  IIT_OK);
        T_CHART_vResetMalloc();
        T_CHART_vInit();
        ASSERT_TRUE(chart_test::in_task(CHARTTASK, [] {
            T_CHART_vForgetCharts();
            T_CHART_vResetMalloc();
            T_CHART_vSetupCharts(0, FALSE);
        }));
        for (S32 k = 0; k < s_Charts.nNumCharts; ++k) {
            const SINT id = s_Charts.list[k].iChartId;
            if (id >= 0 &&
                U_CHART_CACHE_eGetChartFileType(static_cast<U32>(id)) == CHART_FILETYPE_NV2)
                nv2_ = id;
        }
        ASSERT_GE(nv2_, 0);
        ASSERT_GE(U_CHART_CACHE_s32GetAPChartId(static_cast<U32>(nv2_)), 0);
    }
    void TearDown() override {
        set_u32(FCID("SPCO"), PREMIER_OVERLAY_HIDDEN);
        set_u32(FCID("SPOT"), 60);
        set_u32(FCID("SCOR"), 0);
        s_pChartImage = nullptr;
        s_pNVI = nullptr;
        iitShutdown();
        chart_test::in_task(CHARTTASK, [] { T_CHART_vForgetCharts(); });
        T_CHART_vResetMalloc();
        std::filesystem::remove_all(chart_test::host("/mnt/mmc0"));
    }

    // An image of the given rotation centred on the photo's middle, filled
    // with kChart, and its view; then the photo call-back at a point layer.
    void render(S32 rotation) {
        const BOX p = harbour_photo();
        centre_ = POINT{(p.left + p.right) / 2, (p.bottom + p.top) / 2};
        image_ = T_CHART_pGetUnusedChartImage();
        ASSERT_NE(image_, nullptr);
        G_BMP_vSet(image_->pBitmap, kChart);
        image_->nChartRotation = rotation;
        MAPCONTEXT2& m = image_->MapContext;
        std::memset(&m, 0, sizeof m);
        m.sMapHeader.iChartDeviceId = nv2_;
        m.sMapView.sLeftBottomInMM =
            POINT{centre_.x - 512 * kMetresPerPixel, centre_.y - 384 * kMetresPerPixel};
        m.sMapView.sRightTopInMM =
            POINT{centre_.x + 512 * kMetresPerPixel, centre_.y + 384 * kMetresPerPixel};
        m.sMapView.fRange = 1.0f;
        std::memset(&nvi_, 0, sizeof nvi_);
        nvi_.ptOffsetCenterMM = centre_;
        nvi_.CenterOffset = POINT{512, 384};
        nvi_.nPixelsPerMMM = kPixelsPerMMM;
        nvi_.nChartRotation = rotation;
        gr_ResetRotationContext(&nvi_.RotContext);
        gr_SetRotationAngle(&nvi_.RotContext, rotation);
        s_pChartImage = image_;
        s_pNVI = &nvi_;
        set_u32(FCID("SPCO"), PREMIER_OVERLAY_LAND_AND_WATER);
        set_u32(FCID("SPOT"), 0);
        set_u32(FCID("SCOR"), rotation == 0 ? 0 : 1);
        window_ = PLTK_WINDOWINFO{};
        window_.LayerCodeCallback = T_CHART_vLayerCodeCallbackDrawAerialPhotos;
        ASSERT_TRUE(chart_test::in_task(CHARTTASK, [this] {
            EXPECT_TRUE(chart_recover([this] {
                MutexHold library(RES_CHART_MMC);
                window_.LayerCodeCallback(&window_, 88);
            }));
        }));
        // The photos handed over to the grid, which went on down its own
        // chain.
        EXPECT_NE(window_.LayerCodeCallback, T_CHART_vLayerCodeCallbackDrawAerialPhotos);
    }

    // The image's pixel at bitmap position (x, y), y counted from the bottom.
    COLOR pixel(S32 x, S32 y) const {
        return G_PIXEL_colorGetPhysicalPixel(image_->pBitmap, x, 767 - y);
    }

    // Where a share of the photo lands, through the view's own projection.
    POINT where(double fx, double fy) const {
        const BOX p = harbour_photo();
        POINT rel{static_cast<S32>(p.left + fx * (p.right - p.left)) - centre_.x,
                  static_cast<S32>(p.bottom + fy * (p.top - p.bottom)) - centre_.y};
        U_NAV_vConvertMMToPixel(&rel, &nvi_.RotContext, &nvi_.CenterOffset, nvi_.nPixelsPerMMM);
        return rel;
    }

    void expect_quarters() const {
        for (const QUARTER& q : kQuarters) {
            const POINT at = where(q.fx, q.fy);
            const COLOR c = pixel(at.x, at.y);
            EXPECT_TRUE(q.red ? channel_on(c, 11, 5) : channel_off(c, 11, 5)) << q.name << " " << c;
            EXPECT_TRUE(q.green ? channel_on(c, 5, 6) : channel_off(c, 5, 6)) << q.name << " " << c;
            EXPECT_TRUE(q.blue ? channel_on(c, 0, 5) : channel_off(c, 0, 5)) << q.name << " " << c;
        }
    }

    static constexpr COLOR kChart = 0x8410;
    SINT nv2_ = -1;
    POINT centre_{};
    CHART_IMAGE* image_ = nullptr;
    NAV_VIEW_INFO nvi_{};
    PLTK_WINDOWINFO window_{};
};

TEST_F(HarbourPhotos, NorthUpThePhotoReplacesTheChartWhereItLiesAndNowhereElse) {
    render(0);
    expect_quarters();
    // The photo is 445 x 307 pixels around the centre; the second photo of
    // the card lies north-east of it, over the top right corner. The other
    // corners keep the chart.
    for (const POINT at : {POINT{5, 5}, POINT{1018, 5}, POINT{5, 762}})
        EXPECT_EQ(pixel(at.x, at.y), kChart) << at.x << "," << at.y;
    const COLOR c = pixel(1018, 762);
    EXPECT_TRUE(channel_off(c, 11, 5) && channel_on(c, 5, 6) && channel_off(c, 0, 5)) << c;
}

TEST_F(HarbourPhotos, TurnedThePhotoFollowsTheViewsRotationAndTheRestKeepsTheChart) {
    render(90);
    expect_quarters();
    // Turned, the photo is 307 pixels wide and 445 high around the centre;
    // the second photo lies to the north-east, at the top left now.
    for (const POINT at : {POINT{5, 5}, POINT{1018, 5}, POINT{1018, 762}, POINT{200, 384}})
        EXPECT_EQ(pixel(at.x, at.y), kChart) << at.x << "," << at.y;
}

// The harbour's one site is a port. Its port services are a file of their
// own, which the sites are not drawn from: the test lends that table to the
// chart's own slot, as if the chart held the port services itself. In
// place of the unit's icons of table 0 the test registers solid 4 x 4
// squares, one colour per entry.
class HarbourSites : public HarbourPhotos {
  protected:
    void SetUp() override {
        HarbourPhotos::SetUp();
        if (HasFatalFailure()) return;
        GR_CONTEXT scratch{};
        static UCHAR squares[13 * 8];
        for (int entry = 0; entry < 13; ++entry)
            std::memset(&squares[entry * 8], entry < 10 ? 0x00 : 0x11 * (entry - 9), 8);
        savedTable_ = BitmapInfo[0];
        savedPalette_ = gl_pucPalette;
        gr_InitBitmap(&scratch, squares, 0, 4, 4, 8);
        static const U16 palette[16] = {0, 0xF800, 0x07E0, 0x001F};
        gr_SetColorPalette(palette);
        image_ = T_CHART_pGetUnusedChartImage();
        ASSERT_NE(image_, nullptr);
        G_BMP_vSet(image_->pBitmap, kChart);
        ASSERT_TRUE(chart_test::in_task(CHARTTASK, [this] {
            EXPECT_TRUE(chart_recover([this] {
                MutexHold library(RES_CHART_MMC);
                BPTABLE* table = nullptr;
                for (S32 k = 0; k < s_Charts.nNumCharts; ++k)
                    if (s_Charts.pBluePagesTable2[k] != nullptr) {
                        table = s_Charts.pBluePagesTable2[k];
                        s_Charts.pBluePagesTable[k] = table;
                    }
                ASSERT_NE(table, nullptr);
                ASSERT_EQ(bp_GetPortCoord(table, 1, &port_), BP_SUCCESS);
            }));
        }));
    }
    void TearDown() override {
        BitmapInfo[0] = savedTable_;
        gl_pucPalette = savedPalette_;
        HarbourPhotos::TearDown();
    }

    // The sites drawn at the scale with the port 100 pixels left of the
    // centre pixel.
    ERRORCODE draw(S32 scale) {
        std::memset(&nvi_, 0, sizeof nvi_);
        // The render's context on an image: bitmaps drawn 1:1, upright.
        gr_InitGC(&nvi_.GrContext, 1024, 768, image_->pBitmap->pBuffer);
        gr_SetBitmapZoom(&nvi_.GrContext, 1, 1);
        gr_SetBitmapDirection(&nvi_.GrContext, 0);
        // As a render leaves it: entry 7 is transparent.
        gr_SetTranspAttr(&nvi_.GrContext, 1, 7);
        nvi_.ptOffsetCenterMM = POINT{port_.x + 100 * kMetresPerPixel, port_.y};
        nvi_.CenterOffset = POINT{512, 384};
        nvi_.nPixelsPerMMM = kPixelsPerMMM;
        nvi_.nChartScale = scale;
        gr_ResetRotationContext(&nvi_.RotContext);
        ERRORCODE result = 0;
        EXPECT_TRUE(
            chart_test::in_task(CHARTTASK, [&] { result = T_CHART_eRenderBluePageInfo(&nvi_); }));
        return result;
    }

    POINT port_{};
    BITMAP_INFO savedTable_{};
    const U16* savedPalette_ = nullptr;
};

TEST_F(HarbourSites, APortIsDrawnBelowScale16AroundItsPivot) {
    struct CASE {
        S32 scale;
        bool drawn;
    };
    for (const CASE c : {CASE{12, true}, CASE{15, true}, CASE{16, false}, CASE{19, false}}) {
        G_BMP_vSet(image_->pBitmap, kChart);
        EXPECT_EQ(draw(c.scale), GP_OK) << c.scale;
        // Entry 10 with pivot 13: its square's lower left corner lies 13
        // pixels left of and below the port (412, 384).
        EXPECT_EQ(pixel(399, 371), c.drawn ? 0xF800 : kChart) << c.scale;
        EXPECT_EQ(pixel(402, 374), c.drawn ? 0xF800 : kChart) << c.scale;
        EXPECT_EQ(pixel(403, 375), kChart) << c.scale;
        EXPECT_EQ(pixel(412, 384), kChart) << c.scale;
    }
}

// The unit's own table 0, as the plotter's bring-up registers it: the port
// is a 27 x 27 picture centred on the port, nothing drawn beyond it.
TEST_F(HarbourSites, ThePortIconOfTheRegisteredTableIsCentredOnThePort) {
    ASSERT_EQ(plt_InstallPatternsAndBitmaps(), GP_OK);
    G_BMP_vSet(image_->pBitmap, kChart);
    EXPECT_EQ(draw(12), GP_OK);
    struct CASE {
        S32 dx, dy;
        bool drawn;
    };
    for (const CASE c : {CASE{0, 0, true}, CASE{-11, 0, true}, CASE{11, 0, true},
                         CASE{0, -11, true}, CASE{0, 11, true}, CASE{-13, 0, false},
                         CASE{14, 0, false}, CASE{0, -14, false}, CASE{0, 14, false}}) {
        const bool drawn = pixel(412 + c.dx, 384 + c.dy) != kChart;
        EXPECT_EQ(drawn, c.drawn) << c.dx << "," << c.dy;
    }
}

TEST_F(HarbourSites, ACardGoneDuringTheDrawIsReportedAndNoMutexStaysHeld) {
    U_CHART_CACHE_vCloseAllChartFiles();
    EXPECT_EQ(draw(12), 0x8100u);
    for (RESOURCE m = 1; m <= NUM_MUTEXES; ++m)
        EXPECT_EQ(L_MUTEX_GetOwnerTaskID(m), 0) << "mutex " << m << " is held";
}

bool signalled(SEMA s) {
    return L_SEMA_GetWaitingTaskID(s) == -lsSEMA_DONE;
}

// "Nearest Port" from a boat a kilometre north of the port, in the chart
// information task: the port is found and the cursor put on it; once the
// card's files are gone the search ends at its recovery point and the user
// gets the no-port note with the bad click, and no lock stays held.
TEST_F(HarbourSites, ANearestPortSearchWithTheCardPulledGivesTheNoteAndTheBadClick) {
    H_DATABASE_bUpdateEverythingS32(FCID("ILAT"), port_.y + 1000, P_NORMAL, D_POSITION_LAT_MM,
                                    nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingS32(FCID("ILON"), port_.x, P_NORMAL, D_POSITION_LON_MM, nullptr,
                                    DB_NO_TIMEOUT);
    const auto search = [] {
        L_SEMA_SetPending(SEMA_KEYCLICK_BAD);
        MSG_CHART_INFO_MENU mail{};
        mail.header.Cmd = CMD_ID_CHART_INFO_MENU;
        mail.selection = INFO_MENU_NEAREST_PORT;
        EXPECT_TRUE(chart_test::in_task(
            CHARTINFOTASK, [&] { T_CHART_INFO_vHandleMail(reinterpret_cast<MSGHEADER*>(&mail)); }));
    };
    search();
    S32 lat = 0, lon = 0;
    EXPECT_TRUE(db_read_valid_s32(FCID("ICLT"), &lat) && db_read_valid_s32(FCID("ICLN"), &lon));
    EXPECT_EQ(lat, port_.y);
    EXPECT_EQ(lon, port_.x);
    EXPECT_FALSE(signalled(SEMA_KEYCLICK_BAD));

    U_CHART_CACHE_vCloseAllChartFiles();
    search();
    EXPECT_TRUE(signalled(SEMA_KEYCLICK_BAD));
    EXPECT_STREQ(T_NAV_pGetNavUINoteText(), "No Port information is available in this chart");
    for (RESOURCE m = 1; m <= NUM_MUTEXES; ++m)
        EXPECT_EQ(L_MUTEX_GetOwnerTaskID(m), 0) << "mutex " << m << " is held";
}

} // namespace
