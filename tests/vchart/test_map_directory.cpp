// Map directories and headers written by our card writer and read back:
// directory sizes, every header field, every length width, the derived
// scale and fields, degenerate headers, a full directory and damaged cards.
#include "vchart/Gp2Chart.h"
#include "vchart_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using chartcard::MAP;
using chartcard::SCENE;
using vchart_test::open_card;
using vchart_test::read_card;

class MapDirectory : public ::testing::Test {
  protected:
    void SetUp() override { U_CHART_CACHE_vInit(); }
    void TearDown() override { U_CHART_CACHE_vCloseAllChartFiles(); }

    struct LOADED {
        ERRORCODE count_result = 0;
        SINT count = -1;
        ERRORCODE load_result = 0;
        SINT loaded = -1;
        std::vector<MAPHEADER2> headers;
    };

    // Counts and loads the card's directory into room for `room` headers
    // (the count when negative).
    static LOADED load(const SCENE& scene, int room = -1) {
        const SINT id = open_card(chartcard::write_card(scene));
        LOADED r;
        EXPECT_TRUE(read_card([&] {
            CHARTCONFIG2 config{id};
            r.count_result = ch2_GetMapDirectoryCount(&config, &r.count);
            r.headers.resize(static_cast<size_t>(room < 0 ? std::max(r.count, 0) : room));
            MAPDIRECTORY2 dir{0, static_cast<SINT>(r.headers.size()), r.headers.data()};
            ch2_ClearMapDirectory(&dir);
            r.load_result = ch2_LoadMapDirectory(&config, &dir, &r.loaded);
        }));
        return r;
    }
};

MAP map_n(int i) {
    MAP m;
    m.code = static_cast<uint16_t>(1000 + i);
    m.type = static_cast<int16_t>(i % 7 - 3);
    m.west = -1000000 + i * 1000;
    m.south = 2000000 + i * 500;
    m.east = m.west + 50000 + i;
    m.north = m.south + 40000 + i;
    m.title = static_cast<uint16_t>(i * 3);
    m.notes = static_cast<uint16_t>(65535 - i);
    m.resolution_x = 10 + i;
    m.resolution_y = 8 + i;
    m.usage = static_cast<uint16_t>(i & 0xF);
    m.limitations = static_cast<uint16_t>(i * 5);
    m.range_upper = -i;
    m.range_lower = 100000 + i;
    m.spatial = 0xA0000000u + static_cast<uint32_t>(i);
    m.first_layer = 0x1000u + static_cast<uint32_t>(i);
    m.form.width = (i % 3 == 0) ? 1 : (i % 3 == 1) ? 2 : 4;
    return m;
}

void expect_fields(const MAPHEADER2& h, const MAP& m, int id) {
    EXPECT_EQ(h.iMapId, id);
    EXPECT_EQ(h.usMapCode, m.code);
    EXPECT_EQ(h.usMapType, m.type);
    EXPECT_EQ(h.slLeftInMercatorMeters, m.west);
    EXPECT_EQ(h.slBottomInMercatorMeters, m.south);
    EXPECT_EQ(h.slRightInMercatorMeters, m.east);
    EXPECT_EQ(h.slTopInMercatorMeters, m.north);
    EXPECT_EQ(h.usMapTitle, m.title);
    EXPECT_EQ(h.usMapNotes, m.notes);
    EXPECT_EQ(h.slResolutionX, m.resolution_x * 16384);
    EXPECT_EQ(h.slResolutionY, m.resolution_y * 16384);
    EXPECT_EQ(h.usIntendedUsage, m.usage);
    EXPECT_EQ(h.usUsageLimitations, m.limitations);
    EXPECT_EQ(h.slRangeUpper, m.range_upper);
    EXPECT_EQ(h.slRangeLower, m.range_lower);
    EXPECT_EQ(h.ulAddressOfSpatialDataRecordForMap, m.spatial);
    EXPECT_EQ(h.ulAddrOfTheFirstMapLayerRec, m.first_layer);
    EXPECT_EQ(h.sEnvLim.iMaxScale, 6);
    EXPECT_EQ(h.sEnvLim.iMaxOvz, 14);
}

TEST_F(MapDirectory, DirectoriesOfOneTwoAndFiveHundredMapsRoundTrip) {
    for (int n : {1, 2, 500}) {
        SCENE scene;
        for (int i = 0; i < n; ++i)
            scene.maps.push_back(map_n(i));
        const LOADED r = load(scene);
        EXPECT_EQ(r.count_result, GP_OK);
        EXPECT_EQ(r.count, n);
        EXPECT_EQ(r.load_result, GP_OK);
        ASSERT_EQ(r.loaded, n);
        for (int i = 0; i < n; ++i)
            expect_fields(r.headers[static_cast<size_t>(i)], scene.maps[static_cast<size_t>(i)], i);
        U_CHART_CACHE_vCloseAllChartFiles();
    }
}

TEST_F(MapDirectory, TheChainReachesTheDirectoryPastDeletedRecordsAndALink) {
    SCENE scene;
    scene.maps = {map_n(0), map_n(1)};
    chartcard::CHAIN_RECORD deleted_dir{4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {}};
    deleted_dir.form.valid = false;
    chartcard::CHAIN_RECORD other{5, {0, 0}, {}};
    other.form.group = true;
    scene.before_directory = {deleted_dir, other};
    scene.directory_via_link = true;
    scene.directory_form.width = 3;
    const LOADED r = load(scene);
    EXPECT_EQ(r.count, 2);
    ASSERT_EQ(r.loaded, 2);
    expect_fields(r.headers[1], scene.maps[1], 1);
}

TEST_F(MapDirectory, FullDirectoriesStopAndSayTheyAreFull) {
    struct CASE {
        int maps, room;
        ERRORCODE result;
        int loaded;
    };
    const CASE cases[] = {{5, 3, CH2_WARN_DIRECTORY_FULL, 3},
                          {3, 3, GP_OK, 3},
                          {0, 0, GP_OK, 0},
                          {2, 0, CH2_WARN_DIRECTORY_FULL, 0}};
    for (const CASE& c : cases) {
        SCENE scene;
        for (int i = 0; i < c.maps; ++i)
            scene.maps.push_back(map_n(i));
        const LOADED r = load(scene, c.room);
        EXPECT_EQ(r.load_result, c.result) << c.maps << " maps in " << c.room;
        EXPECT_EQ(r.loaded, c.loaded) << c.maps << " maps in " << c.room;
        U_CHART_CACHE_vCloseAllChartFiles();
    }
}

TEST_F(MapDirectory, DerivedScaleAndFields) {
    const double lat = 1.5677942451917318e-7;
    auto psi = [lat](double y) {
        return std::atan(std::tan(2 * std::atan(std::exp(y * lat)) - 1.570796327) * 1.0067642927);
    };
    struct CASE {
        const char* what;
        int32_t south, north, west, east;
        int32_t rx, ry;
        int max_scale;
        bool defaults;
    };
    const CASE cases[] = {
        {"resolution 1", 6000000, 6010000, 0, 10000, 1, 1, 5, false},
        {"resolution 100", 6000000, 6010000, 0, 10000, 100, 100, 11, false},
        {"wider than high", -500000, 500000, 1000, 901000, 300, 150, 12, false},
        {"zero resolution", 0, 1000, 0, 1000, 0, 0, 0, true},
        {"resolution past 31 bits", 0, 1000, 0, 1000, 200000, 200000, 0, true},
        {"negative resolution", 0, 1000, 0, 1000, -4, -4, 0, true},
        {"no north-south extent", 5000, 5000, 0, 1000, 10, 10, 0, true},
        {"no east-west extent", 0, 1000, 700, 700, 10, 10, 0, true},
        {"east beyond the limit", 0, 1000, 0, 20038301, 10, 10, 0, true},
    };
    for (const CASE& c : cases) {
        MAP m;
        m.south = c.south;
        m.north = c.north;
        m.west = c.west;
        m.east = c.east;
        m.resolution_x = c.rx;
        m.resolution_y = c.ry;
        SCENE scene;
        scene.maps = {m};
        const LOADED r = load(scene);
        ASSERT_EQ(r.loaded, 1) << c.what;
        const MAPHEADER2& h = r.headers[0];
        EXPECT_EQ(h.iMaxScale, c.max_scale) << c.what;
        if (c.defaults) {
            EXPECT_EQ(h.fMaxField, 6.0) << c.what;
            EXPECT_EQ(h.fMinField, -14.0) << c.what;
            continue;
        }
        const S64 rx = static_cast<S64>(c.rx) * 16384, ry = static_cast<S64>(c.ry) * 16384;
        const int32_t l = static_cast<int32_t>((c.north - c.south) / (double(ry) / double(rx)));
        const double d = std::fabs(psi(c.south + l) - psi(c.south)) * 57.29577951308 * 111136.2;
        EXPECT_EQ(h.fMaxField, static_cast<double>(static_cast<float>(d))) << c.what;
        EXPECT_EQ(h.fMinField, static_cast<double>(static_cast<float>(d / std::exp2(c.max_scale))))
            << c.what;
    }
}

TEST_F(MapDirectory, ASouthEdgeOneMetrePastTheLimitKeepsTheMinimumField) {
    // The bounds test allows 15,433,199; the field computation does not.
    MAP m;
    m.south = 15433199;
    m.north = 15000000;
    m.east = 1000;
    m.resolution_x = m.resolution_y = 4;
    SCENE scene;
    scene.maps = {m};
    const LOADED r = load(scene);
    ASSERT_EQ(r.loaded, 1);
    EXPECT_EQ(r.headers[0].iMaxScale, 7);
    EXPECT_EQ(r.headers[0].fMaxField, 0.0);
    EXPECT_EQ(r.headers[0].fMinField, -14.0);
}

TEST_F(MapDirectory, DamagedCards) {
    // A wrong signature.
    SCENE wrong;
    wrong.signature = 0x1103EF70u;
    wrong.maps = {map_n(0)};
    LOADED r = load(wrong, 1);
    EXPECT_EQ(r.count_result, CH2_WARN_NO_CHART);
    EXPECT_EQ(r.load_result, CH2_WARN_NO_CHART);
    U_CHART_CACHE_vCloseAllChartFiles();

    // A directory entry that points at a record of another type: the load
    // stops there and keeps what it read.
    SCENE bad_entry;
    bad_entry.maps = {map_n(0), map_n(1), map_n(2)};
    chartcard::BYTES card = chartcard::write_card(bad_entry);
    // The last header record has a 4-byte length: 58 bytes in all.
    card[card.size() - 58] = 0x90; // its type 17 becomes 16
    const SINT id = open_card(card);
    std::vector<MAPHEADER2> headers(3);
    ERRORCODE result = 0;
    ASSERT_TRUE(read_card([&] {
        CHARTCONFIG2 config{id};
        MAPDIRECTORY2 dir{0, 3, headers.data()};
        SINT n = -1;
        result = ch2_LoadMapDirectory(&config, &dir, &n);
        EXPECT_EQ(dir.iNumOfMaps, 2);
    }));
    EXPECT_EQ(result, CH2_ERR_NOT_MAP_HEADER);
    U_CHART_CACHE_vCloseAllChartFiles();

    // A card with no directory in its chain.
    chartcard::BYTES none = chartcard::record(1, {0xAB, 0x73, 0x12, 0x08}, [] {
        chartcard::RECORD_FORM f;
        f.width = 2;
        return f;
    }());
    const chartcard::BYTES end = chartcard::link(chartcard::kEndOfChain);
    none.insert(none.end(), end.begin(), end.end());
    const SINT id2 = open_card(none);
    ASSERT_TRUE(read_card([&] {
        CHARTCONFIG2 config{id2};
        SINT n = -1;
        EXPECT_EQ(ch2_GetMapDirectoryCount(&config, &n), CH2_ERR_NO_MAP_DIRECTORY);
    }));
}

TEST_F(MapDirectory, AHeaderPastTheEndOfTheCardLeavesByTheRecoveryPoint) {
    SCENE scene;
    scene.maps = {map_n(0)};
    chartcard::BYTES card = chartcard::write_card(scene);
    card.erase(card.end() - 10, card.end());
    const SINT id = open_card(card);
    std::vector<MAPHEADER2> headers(1);
    EXPECT_FALSE(read_card([&] {
        CHARTCONFIG2 config{id};
        MAPDIRECTORY2 dir{0, 1, headers.data()};
        ch2_LoadMapDirectory(&config, &dir, nullptr);
    }));
}

TEST_F(MapDirectory, ClearedHeadersHoldNoMap) {
    MAPCONTEXT2 map;
    std::memset(&map, 0x5A, sizeof map);
    ch2_ClearMapHeader(&map);
    EXPECT_EQ(map.sMapHeader.iMapId, -1);
    EXPECT_EQ(map.sMapHeader.iChartDeviceId, -1);
    EXPECT_EQ(map.sMapHeader.slResolutionX, 0);
    EXPECT_EQ(map.sMapHeader.fMinField, 0.0);
    EXPECT_EQ(map.usNumberOfLayers, 0);
    DOUBLE range = 0;
    EXPECT_EQ(ctk2r_GetViewRange(&map, &range), CH2_ERR_NO_MAP);
}

} // namespace
