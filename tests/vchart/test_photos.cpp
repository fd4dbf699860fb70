// The aerial-photo index on photo cards our writer makes, with the photo
// files in the card's photo folder.
#include "../chart/chart_test_support.h"
#include "vchart/gp_apchart.h"
#include "vchart_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace test_photos {

using chartcard::PHOTO;
using chartcard::PHOTO_ITEM;
using chartcard::SCENE;
using vchart_test::open_card;
using vchart_test::read_card;

class Photos : public ::testing::Test {
  protected:
    void SetUp() override { U_CHART_CACHE_vInit(); }
    void TearDown() override { U_CHART_CACHE_vCloseAllChartFiles(); }
};

PHOTO_ITEM photo(const std::string& file, int32_t west, int32_t south, int lower = 0,
                 int upper = 15, bool image = true) {
    PHOTO_ITEM i;
    i.photo.west = west;
    i.photo.south = south;
    i.photo.east = west + 1000;
    i.photo.north = south + 1000;
    i.photo.resolution_x = 640;
    i.photo.resolution_y = 480;
    i.photo.lower = lower;
    i.photo.upper = upper;
    i.photo.file = file;
    i.photo.image = image;
    return i;
}

PHOTO_ITEM group(std::vector<PHOTO_ITEM> items) {
    PHOTO_ITEM g;
    g.group = true;
    g.items = std::move(items);
    return g;
}

// The card and its images in the photo folder of card slot 0.
SINT open_photos(const std::vector<PHOTO_ITEM>& items) {
    SCENE s;
    s.photo_card = true;
    s.photos = items;
    for (const PHOTO* p : chartcard::photo_images(s)) {
        const chartcard::BYTES image = chartcard::photo_image(*p);
        chart_test::write_file("/mnt/mmc0/DIZEVUZO/CHARTS/TOPDOWN/" + p->file,
                               std::vector<unsigned char>(image.begin(), image.end()));
    }
    return open_card(chartcard::write_card(s));
}

struct CALL {
    ERRORCODE result;
    std::vector<std::string> files;
};

// The best-photo lookup over the area at the range, call after call.
std::vector<CALL> lookup(SINT id, std::vector<SLONG> area, DOUBLE range) {
    std::vector<CALL> calls;
    EXPECT_TRUE(read_card([&] {
        AP_SECTIONCONTEXT section{};
        auto photos = std::make_unique<AP_TOPDOWN_INFO_PHOTOS>();
        for (BOOL restart = TRUE; calls.size() < 100; restart = FALSE) {
            CALL c;
            c.result = ap_GetBestTopdownPhotosInfoInViewInDevice(id, restart, &section,
                                                                 photos.get(), area.data(), range);
            for (UINT16 i = 0; i < photos->iNoOfPhotos; ++i)
                c.files.push_back(reinterpret_cast<char*>(photos->sAp_TopDown_Info[i].ucFilePath));
            calls.push_back(c);
            if (c.result != AP_WARN_MORE_PHOTOS) break;
        }
    }));
    return calls;
}

TEST_F(Photos, TwelvePhotosComeInTwoCalls) {
    std::vector<PHOTO_ITEM> items;
    for (int i = 0; i < 12; ++i)
        items.push_back(photo("P" + std::to_string(i) + ".PGM", 1000 * i, 0));
    const SINT id = open_photos(items);
    const auto calls = lookup(id, {0, 0, 20000, 5000}, 1.0);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].result, AP_WARN_MORE_PHOTOS);
    EXPECT_EQ(calls[0].files.size(), 10u);
    EXPECT_EQ(calls[0].files.front(), "P0.PGM");
    EXPECT_EQ(calls[1].result, GP_OK);
    EXPECT_EQ(calls[1].files, (std::vector<std::string>{"P10.PGM", "P11.PGM"}));
    EXPECT_TRUE(read_card([&] { EXPECT_EQ(ap_ChartPresence(id), GP_OK); }));
}

TEST_F(Photos, AreaZoomGroupsAndFilesChooseThePhotos) {
    const SINT id = open_photos({
        photo("IN.PGM", 10000, 10000, 2, 5),              // inside the area, zoom fits
        photo("ZOOM.PGM", 12000, 10000, 4, 5),            // level 3 below its lower range
        photo("MISSING.PGM", 14000, 10000, 0, 15, false), // no file in the folder
        group({photo("EAST.PGM", 90000, 10000)}),         // a group far east of the area
        group({photo("NEAR.PGM", 16000, 10000)}),
        photo("CORNER.PGM", 9500, 9500), // over the area's corner
        photo("OUT.PGM", 50000, 50000),
    });
    const auto calls = lookup(id, {9800, 9800, 20000, 12000}, 1.0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].result, GP_OK);
    EXPECT_EQ(calls[0].files, (std::vector<std::string>{"IN.PGM", "NEAR.PGM", "CORNER.PGM"}));
    // Range 4 is level 5: the zoom photo fits, the first still does.
    const auto wider = lookup(id, {9800, 9800, 20000, 12000}, 4.0);
    ASSERT_EQ(wider.size(), 1u);
    EXPECT_EQ(wider[0].files,
              (std::vector<std::string>{"IN.PGM", "ZOOM.PGM", "NEAR.PGM", "CORNER.PGM"}));
    // An area with nothing: no photos.
    const auto empty = lookup(id, {-90000, -90000, -80000, -80000}, 1.0);
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].result, AP_WARN_NO_PHOTOS);
}

TEST_F(Photos, TheOtherLookupsAndTheSection) {
    // B's name is as long as a name can be (255 bytes); it has no file.
    const std::string long_name = std::string(251, 'B') + ".PGM";
    const SINT id =
        open_photos({photo("A.PGM", 0, 0, 9, 9), photo(long_name, 5000, 0, 0, 15, false),
                     group({photo("C.PGM", 90000, 0)})});
    ASSERT_TRUE(read_card([&] {
        AP_SECTIONCONTEXT s{};
        auto p = std::make_unique<AP_TOPDOWN_INFO_PHOTOS>();
        const SLONG area[4] = {0, 0, 10000, 1000};
        EXPECT_EQ(ap_GetBestTopdownPhotosInfoInView(id, TRUE, &s, p.get(), area, 1.0), GP_OK);
        EXPECT_EQ(p->iNoOfPhotos, 1); // B, its file not looked for
        EXPECT_EQ(reinterpret_cast<const char*>(p->sAp_TopDown_Info[0].ucFilePath), long_name);
        EXPECT_EQ(ap_GetTopdownPhotosInfoInView(id, TRUE, &s, p.get(), area), GP_OK);
        EXPECT_EQ(p->iNoOfPhotos, 2);
        EXPECT_EQ(ap_GetTopdownPhotosInfoInViewInDevice(id, TRUE, &s, p.get(), area), GP_OK);
        EXPECT_EQ(p->iNoOfPhotos, 1);
        EXPECT_EQ(ap_GetAllTopDownHandles(id, TRUE, &s, p.get(), 10), GP_OK);
        EXPECT_EQ(p->iNoOfPhotos, 3);
        EXPECT_EQ(ap_GetAllTopDownHandles(id, TRUE, &s, p.get(), 2), GP_OK);
        EXPECT_EQ(p->iNoOfPhotos, 2);
        EXPECT_EQ(ap_GetTopDownHandlesInDevice(id, TRUE, &s, p.get(), 10), GP_OK);
        EXPECT_EQ(p->iNoOfPhotos, 2);
        const AP_TOPDOWN_INFO& a = p->sAp_TopDown_Info[0];
        EXPECT_STREQ(reinterpret_cast<const char*>(a.ucFilePath), "A.PGM");
        EXPECT_EQ(a.sAreaCovered.sUpperRight.ilongitude, 1000);
        EXPECT_EQ(a.usXResolution, 640u);
        EXPECT_EQ(a.usYResolution, 480u);
        EXPECT_EQ(a.usLowerRange, 9u);
        EXPECT_EQ(a.usUpperRange, 9u);
        AP_CHARTINFO info{};
        EXPECT_EQ(ap_ChartInfo(id, &info), GP_OK);
    }));
    U_CHART_CACHE_vCloseAllChartFiles();
    // A vector chart is no photo card.
    const SINT chart = open_card(chartcard::write_card(SCENE{}));
    ASSERT_TRUE(read_card([&] {
        EXPECT_EQ(ap_ChartPresence(chart), AP_WARN_NO_PHOTO_CHART);
        AP_SECTIONCONTEXT s{};
        auto p = std::make_unique<AP_TOPDOWN_INFO_PHOTOS>();
        const SLONG area[4] = {0, 0, 1, 1};
        EXPECT_EQ(ap_GetTopdownPhotosInfoInView(chart, TRUE, &s, p.get(), area),
                  AP_ERR_PHOTO_SECTION);
    }));
}

TEST_F(Photos, AChainThatLoopsEnds) {
    // The end record replaced by a group over the area whose length wraps
    // its next record round to the first photo (its skip address is not
    // taken, the area lying inside it).
    SCENE s;
    s.photo_card = true;
    for (int i = 0; i < 3; ++i)
        s.photos.push_back(photo("L" + std::to_string(i) + ".PGM", 0, 0, 0, 15, false));
    chartcard::BYTES card = chartcard::write_card(s);
    // The directory record's data (at 4 + 130 + 3) holds the first photo's address.
    const uint32_t first = card[137] | card[138] << 8 | card[139] << 16 | card[140] << 24;
    card.erase(card.end() - 3, card.end());
    chartcard::BYTES g;
    for (int32_t v : {-100, -100, 100000, 100000})
        chartcard::put_u32(&g, static_cast<uint32_t>(v));
    chartcard::put_u32(&g, 0);
    chartcard::BYTES wrap;
    chartcard::put_u16(&wrap, 0x8080 | 19);
    const uint32_t at = static_cast<uint32_t>(card.size());
    chartcard::put_u32(&wrap, first - (at + 6));
    card.insert(card.end(), wrap.begin(), wrap.end());
    card.insert(card.end(), g.begin(), g.end());
    const SINT id = open_card(card);
    ASSERT_TRUE(read_card([&] {
        AP_SECTIONCONTEXT section{};
        auto p = std::make_unique<AP_TOPDOWN_INFO_PHOTOS>();
        const SLONG area[4] = {0, 0, 1000, 1000};
        ERRORCODE e = AP_WARN_MORE_PHOTOS;
        int calls = 0;
        for (BOOL restart = TRUE; e == AP_WARN_MORE_PHOTOS && calls < 100000;
             restart = FALSE, ++calls)
            e = ap_GetTopdownPhotosInfoInView(id, restart, &section, p.get(), area);
        EXPECT_EQ(e, GP_OK);
        EXPECT_LT(calls, 1000);
    }));
}

} // namespace test_photos
