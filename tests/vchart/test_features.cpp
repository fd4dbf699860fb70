// Layers and the feature reader on cards our writer makes: the depth list,
// spatial groups, every record layout, the view and zoom filters, relation
// batches, and chains a damaged card turns into loops.
#include "vchart/Gp2Chart.h"
#include "vchart_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using chartcard::ATTRIBUTE;
using chartcard::CARD_POINT;
using chartcard::FEATURE;
using chartcard::ITEM;
using chartcard::LAYER;
using vchart_test::load_map;
using vchart_test::one_map;
using vchart_test::open_card;
using vchart_test::read_card;

class Features : public ::testing::Test {
  protected:
    void SetUp() override { U_CHART_CACHE_vInit(); }
    void TearDown() override { U_CHART_CACHE_vCloseAllChartFiles(); }
};

// A feature known by its identifier (uniqid).
FEATURE feature(int object, int id) {
    FEATURE f;
    f.object = object;
    ATTRIBUTE a;
    a.number = id;
    f.attributes["uniqid"] = a;
    return f;
}

FEATURE point(int id, int32_t east, int32_t north, int zmin = 0, int zmax = 15) {
    FEATURE f = feature(75, id); // LNDELV
    f.east = east;
    f.north = north;
    f.zoom_min = zmin;
    f.zoom_max = zmax;
    return f;
}

FEATURE line(int id, std::vector<CARD_POINT> points, int zmin = 0, int zmax = 15) {
    FEATURE f = feature(42, id); // DEPCNT
    f.paths.push_back({{{std::move(points), false}}});
    f.zoom_min = zmin;
    f.zoom_max = zmax;
    return f;
}

ITEM record(int type, std::vector<FEATURE> members) {
    ITEM i;
    i.type = type;
    i.members = std::move(members);
    return i;
}

ITEM group(std::vector<ITEM> items, bool metres = false) {
    ITEM g;
    g.type = 19;
    g.metre_group = metres;
    g.items = std::move(items);
    return g;
}

LAYER layer(int code, std::vector<ITEM> items) {
    LAYER l;
    l.code = code;
    l.items = std::move(items);
    return l;
}

// The view: card units 100..199 by 100..149 at scaling 0 (a 100 by 50
// pixel screen), which is 10,000..19,990 by 10,000..14,990 metres.
void place_view(MAPCONTEXT2* map, SINT zoom_level = 4) {
    map->sChartView.ulViewOrigX = 100;
    map->sChartView.ulViewOrigY = 100;
    map->sChartView.iZoomLevel = zoom_level;
    map->sVideoSize = {100, 50};
    map->sMapView.sLeftBottomInMM = {10000, 10000};
    map->sMapView.sRightTopInMM = {19990, 14990};
}

struct SEEN {
    std::vector<long> ids;
    ERRORCODE end = 0;
};

// The identifiers of the first layer's features, walked with the flags.
SEEN walk(SINT id, SINT flags, SINT zoom_level = 4, size_t limit = 1000) {
    SEEN seen;
    EXPECT_TRUE(read_card([&] {
        MAPCONTEXT2 map{};
        load_map(id, &map);
        place_view(&map, zoom_level);
        auto layer = std::make_unique<LAYERCONTEXT2>();
        ASSERT_EQ(ch2_GetLayer(&map, layer.get(), 1), GP_OK);
        FEATURECONTEXT2 f{};
        while (seen.ids.size() < limit) {
            const ERRORCODE e = ch2_GetFeature(&map, layer.get(), &f, flags);
            if (e != GP_OK) {
                seen.end = e;
                break;
            }
            ATTRIBUTEINFO2 a{};
            EXPECT_EQ(ch2_GetSpecificAttribute(&map, &f, &a, 191), GP_OK);
            seen.ids.push_back(static_cast<long>(a.uAttributeValue.ulUnsignedInteger));
        }
    }));
    return seen;
}

TEST_F(Features, FiltersDecideWhatAWalkDelivers) {
    // Points west of, inside and east of the view; lines inside and left of
    // it; a group entirely left of the screen; zoom ranges 3..5 and 0..15.
    const SINT id = open_card(chartcard::write_card(one_map({layer(
        60,
        {record(40, {point(1, 15000, 12000, 3, 5)}), record(40, {point(2, 50000, 12000)}),
         record(24, {line(3, {{120, 120}, {130, 125}})}),
         record(33, {line(4, {{10, 120}, {20, 125}}), line(5, {{150, 110}, {160, 130}}, 6, 9)}),
         group({record(34, {line(6, {{10, 110}, {20, 111}})}), record(40, {point(7, 500, 12000)})}),
         record(41, {point(8, 9000, 12000), point(9, 12000, 11000), point(10, 21000, 12000),
                     point(11, 13000, 12500)}),
         record(42, {point(12, 11000, 11000), point(13, 12000, 14000)})})})));
    struct CASE {
        SINT flags, zoom;
        std::vector<long> ids;
    };
    const CASE cases[] = {
        // No filter: everything, group entered, members in west-east order.
        {0, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 10, 12, 13}},
        // View: the point east of the view, the line left of the screen and
        // the group are out; line 4 is a member of a record partly in view
        // (line members are not tested one by one); member 8 west of the
        // view is passed, member 10 east of it ends its record.
        {CH2_FILTER_VIEW, 4, {1, 3, 4, 5, 9, 11, 12, 13}},
        // Zoom 4: feature 5 (6..9) is out; at zoom 6 feature 1 (3..5) is.
        {CH2_FILTER_ZOOM, 4, {1, 2, 3, 4, 6, 7, 8, 9, 11, 10, 12, 13}},
        {CH2_FILTER_ZOOM, 6, {2, 3, 4, 5, 6, 7, 8, 9, 11, 10, 12, 13}},
        {CH2_FILTER_ZOOM, 3, {1, 2, 3, 4, 6, 7, 8, 9, 11, 10, 12, 13}},
        {CH2_FILTER_VIEW | CH2_FILTER_ZOOM, 6, {3, 4, 5, 9, 11, 12, 13}},
    };
    for (const CASE& c : cases) {
        const SEEN seen = walk(id, c.flags, c.zoom);
        EXPECT_EQ(seen.ids, c.ids) << "flags " << c.flags << " zoom " << c.zoom;
        EXPECT_EQ(seen.end, CH2_WARN_END_OF_FEATURES);
    }
}

TEST_F(Features, RecordsAndMembersCarryTheirFields) {
    FEATURE s1 = feature(136, 1), s2 = feature(136, 1);
    s1.value = 50.0;
    s1.east = 12000;
    s1.north = 13000;
    s2.value = -0.1;
    s2.east = 14000;
    s2.north = 12000;
    FEATURE rel = feature(21, 9);
    for (int i = 0; i < 130; ++i)
        rel.relations.push_back({i % 7, static_cast<uint32_t>(1000 + i)});
    ITEM deleted = record(40, {point(99, 15000, 12000)});
    deleted.deleted = true;
    const SINT id = open_card(chartcard::write_card(
        one_map({layer(140, {deleted, record(45, {s1, s2}), record(44, {[] {
                                                                       FEATURE f = feature(136, 3);
                                                                       f.value = 100;
                                                                       f.east = 1;
                                                                       f.north = 2;
                                                                       return f;
                                                                   }()}),
                             record(54, {rel})})})));
    ASSERT_TRUE(read_card([&] {
        MAPCONTEXT2 map{};
        load_map(id, &map);
        place_view(&map);
        auto layer = std::make_unique<LAYERCONTEXT2>();
        FEATURECONTEXT2 f{};
        EXPECT_EQ(ch2_GetFeature(&map, layer.get(), &f, 0), CH2_ERR_NO_LAYER);
        ASSERT_EQ(ch2_GetLayer(&map, layer.get(), 1), GP_OK);
        EXPECT_EQ(layer->ucUnitOfMeasure, 2); // spot soundings carry depths in metres

        struct WANT {
            UINT16 type;
            SLONG east, north;
            double value;
            BOOL last; // the record is done after it
        };
        const WANT want[] = {{45, 12000, 13000, 50.0, FALSE},
                             {45, 14000, 12000, -0.1, TRUE},
                             {44, 1, 2, 100.0, TRUE}};
        for (const WANT& w : want) {
            ASSERT_EQ(ch2_GetFeature(&map, layer.get(), &f, 0), GP_OK);
            EXPECT_EQ(f.usRecordTypeOfFeature, w.type);
            EXPECT_EQ(f.sFeatureRecordInfo.ucS57Type, 136);
            EXPECT_EQ(f.sFeatureRecordInfo.lLongitudeCoordinates, w.east);
            EXPECT_EQ(f.sFeatureRecordInfo.lLatitudeCoordinates, w.north);
            EXPECT_NEAR(f.sFeatureRecordInfo.fValue, w.value, 1e-6);
            EXPECT_EQ(f.bIsFeatureRecord, w.last);
            EXPECT_EQ(f.ucUnitOfMeasure, 2);
        }
        // The relation record: 128 entries, then the last 2.
        ASSERT_EQ(ch2_GetFeature(&map, layer.get(), &f, 0), GP_OK);
        EXPECT_EQ(f.usRecordTypeOfFeature, 54);
        RELATIONDATA2 r{};
        EXPECT_EQ(ch2_GetRelationData(id, &f, &r, 1), CH2_WARN_BUFFER_FULL);
        EXPECT_EQ(r.iCount, 128);
        EXPECT_EQ(r.sEntry[127].ulValue, 1127u);
        EXPECT_EQ(r.sEntry[127].ucCode, 127 % 7);
        EXPECT_EQ(ch2_GetRelationData(id, &f, &r, 0), GP_OK);
        EXPECT_EQ(r.iCount, 2);
        EXPECT_EQ(r.sEntry[1].ulValue, 1129u);
        EXPECT_EQ(ch2_GetFeature(&map, layer.get(), &f, 0), CH2_WARN_END_OF_FEATURES);
        EXPECT_EQ(layer->usCurrentState, LAYERSTATE_ENDOF_LAYER2);
        EXPECT_EQ(ch2_GetFeature(&map, layer.get(), &f, 0), CH2_WARN_END_OF_FEATURES);
        FEATURECONTEXT2 point_feature{};
        point_feature.usRecordTypeOfFeature = 40;
        EXPECT_EQ(ch2_GetRelationData(id, &point_feature, &r, 1), CH2_ERR_NOT_RELATION);
    }));
}

TEST_F(Features, SoundingWordsScaleTheirValue) {
    struct CASE {
        UINT16 word;
        double value;
    };
    for (const CASE& c : {CASE{0x8005, 50.0},
                          {0x3FFF, -0.1},
                          {0xC001, 100.0},
                          {0x4000, 0.0},
                          {0x2000, -819.2},
                          {0x5FFF, 8191.0}})
        EXPECT_NEAR(ch2_SoundingValue(c.word), c.value, 1e-4) << std::hex << c.word;
}

TEST_F(Features, LayersGiveUnitsDepthListsAndSkipGroups) {
    // Depth areas with lower limits 0, 20, 20, 50, 100, 200 metres; a
    // depth layer in feet; a layer behind a group east of the view.
    std::vector<LAYER> layers;
    for (int lower : {0, 20, 20, 50, 100, 200}) {
        LAYER l = layer(38, {});
        l.lower = lower;
        l.upper = lower + 10;
        layers.push_back(l);
    }
    LAYER feet = layer(36 + 1, {});
    feet.unit = 1;
    feet.lower = 100;
    layers.push_back(feet);
    const SINT id = open_card(chartcard::write_card(one_map(layers)));
    ASSERT_TRUE(read_card([&] {
        MAPCONTEXT2 map{};
        load_map(id, &map);
        EXPECT_EQ(ch2_CountLayers(&map), GP_OK);
        EXPECT_EQ(map.usNumberOfLayers, 7);
        const SINT want[4] = {200, 100, 50, 20};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(map.slDepthValuesList[i], want[i]) << i;
        auto layer = std::make_unique<LAYERCONTEXT2>();
        for (SINT n = 1; n <= 6; ++n) {
            ASSERT_EQ(ch2_GetLayer(&map, layer.get(), n == 1 ? 1 : 0), GP_OK);
            EXPECT_EQ(layer->iCurrentDepthLayerNumber, n);
            EXPECT_EQ(layer->ucUnitOfMeasure, 2);
        }
        ASSERT_EQ(ch2_GetLayer(&map, layer.get(), 0), GP_OK);
        EXPECT_EQ(layer->ucUnitOfMeasure, 3);
        EXPECT_EQ(layer->iCurrentDepthLayerNumber, 0);
        EXPECT_EQ(layer->sLayerInformation.slLimitLower, 100);
        EXPECT_DOUBLE_EQ(layer->sLayerInformation.dLimitLower, 10.0);
        EXPECT_EQ(ch2_GetLayer(&map, layer.get(), 0), CH2_WARN_END_OF_LAYERS);
    }));
    // A depth layer in feet alone pushes its lower limit in metres.
    LAYER only = layer(38, {});
    only.unit = 1;
    only.lower = 100;
    U_CHART_CACHE_vCloseAllChartFiles();
    const SINT feet_id = open_card(chartcard::write_card(one_map({only})));
    ASSERT_TRUE(read_card([&] {
        MAPCONTEXT2 map{};
        load_map(feet_id, &map);
        ch2_CountLayers(&map);
        EXPECT_EQ(map.slDepthValuesList[0], 30);
        EXPECT_EQ(map.slDepthValuesList[1], 0x7FFFFFFE);
    }));
    // Depths in fathoms whose metres pass the range of an int (a damaged
    // card) are held at its ends.
    LAYER shoal = layer(38, {}), deep = layer(38, {});
    shoal.unit = deep.unit = 2;
    shoal.lower = -2000000000;
    deep.lower = 2000000000;
    U_CHART_CACHE_vCloseAllChartFiles();
    const SINT fathoms_id = open_card(chartcard::write_card(one_map({shoal, deep})));
    ASSERT_TRUE(read_card([&] {
        MAPCONTEXT2 map{};
        load_map(fathoms_id, &map);
        ch2_CountLayers(&map);
        EXPECT_EQ(map.slDepthValuesList[0], INT32_MAX);
        EXPECT_EQ(map.slDepthValuesList[1], INT32_MIN);
    }));
}

TEST_F(Features, ALayerGroupOutsideTheViewIsSkipped) {
    // The layer chain: a metre group east of the view holding one layer,
    // then a layer outside it. The group record is written by hand: the
    // writer's layer chains have none.
    chartcard::BYTES card = chartcard::write_card(one_map({layer(60, {}), layer(64, {})}));
    const SINT id = open_card(card);
    UINT32 first = 0;
    ASSERT_TRUE(read_card([&] {
        MAPCONTEXT2 map{};
        load_map(id, &map);
        first = map.sMapHeader.ulAddrOfTheFirstMapLayerRec;
    }));
    U_CHART_CACHE_vCloseAllChartFiles();
    // Move the layers back by a group record of 23 bytes in front.
    chartcard::BYTES g;
    for (int32_t v : {50000, 10000, 60000, 20000})
        chartcard::put_u32(&g, static_cast<uint32_t>(v));
    const chartcard::BYTES probe =
        chartcard::record(18, chartcard::layer_record_data(layer(60, {}), 0));
    chartcard::put_u32(&g, first + 23 + static_cast<uint32_t>(probe.size()));
    const chartcard::BYTES group_record = chartcard::record(19, g);
    ASSERT_EQ(group_record.size(), 23u);
    card.insert(card.begin() + first, group_record.begin(), group_record.end());
    // The layers' first-feature addresses moved too; they are not read here.
    const SINT moved = open_card(card);
    ASSERT_TRUE(read_card([&] {
        MAPCONTEXT2 map{};
        load_map(moved, &map);
        place_view(&map);
        auto layer = std::make_unique<LAYERCONTEXT2>();
        ASSERT_EQ(ch2_GetLayer(&map, layer.get(), 1), GP_OK);
        EXPECT_EQ(layer->sLayerInformation.ucLayerCode, 64);
        // A view over the group enters it.
        map.sMapView.sRightTopInMM = {55000, 14990};
        ASSERT_EQ(ch2_GetLayer(&map, layer.get(), 1), GP_OK);
        EXPECT_EQ(layer->sLayerInformation.ucLayerCode, 60);
    }));
}

TEST_F(Features, AMemberPastItsRecordsEndIsNotDelivered) {
    // Line records whose member claims more than its record holds: 64
    // pointers (256 bytes) in a 12-byte record, 2 attribute bytes where 1
    // is left.
    ITEM pointers;
    pointers.type = 33;
    pointers.raw = {0, 0, 0, 0, 1, 0, 1, 0, 42, 0x0F, 0, 0x40};
    ITEM attributes;
    attributes.type = 34;
    attributes.raw = {0, 0, 0, 0, 1, 0, 1, 0, 42, 0x0F, 2, 7};
    const SINT id = open_card(chartcard::write_card(
        one_map({layer(60, {pointers, record(40, {point(1, 15000, 12000)}), attributes,
                            record(40, {point(2, 15000, 12000)})})})));
    const SEEN seen = walk(id, 0);
    EXPECT_EQ(seen.ids, (std::vector<long>{1, 2}));
    EXPECT_EQ(seen.end, CH2_WARN_END_OF_FEATURES);
}

TEST_F(Features, AChainThatLoopsEndsTheLayer) {
    chartcard::SCENE scene = one_map(
        {layer(60, {record(40, {point(1, 15000, 12000)}), record(40, {point(2, 15000, 12000)})})});
    const chartcard::BYTES card = chartcard::write_card(scene);
    const SINT id = open_card(card);
    UINT32 first_feature = 0;
    ASSERT_TRUE(read_card([&] {
        MAPCONTEXT2 map{};
        load_map(id, &map);
        auto layer = std::make_unique<LAYERCONTEXT2>();
        ASSERT_EQ(ch2_GetLayer(&map, layer.get(), 1), GP_OK);
        first_feature = layer->sLayerInformation.ulAddressOfFirstFeatureRecord;
    }));
    U_CHART_CACHE_vCloseAllChartFiles();
    // The chain's end record (its last 3 bytes) replaced by a record that
    // leads back to the first: a group left of the screen whose skip
    // address is the first record, or a deleted record whose length wraps
    // the address round to it.
    const uint32_t at = static_cast<uint32_t>(card.size() - 3);
    chartcard::BYTES group_data;
    for (uint16_t v : {0, 0, 1, 1})
        chartcard::put_u16(&group_data, v);
    chartcard::put_u32(&group_data, first_feature);
    chartcard::BYTES wrap;
    chartcard::put_u16(&wrap, 0x0080 | 40); // deleted, 4-byte length
    chartcard::put_u32(&wrap, first_feature - (at + 6));
    struct CASE {
        const char* what;
        chartcard::BYTES tail;
        std::vector<SINT> flags;
    };
    const CASE cases[] = {
        {"group skip", chartcard::record(19, group_data), {CH2_FILTER_VIEW}},
        {"wrapping length", wrap, {0, CH2_FILTER_VIEW}},
    };
    for (const CASE& c : cases) {
        chartcard::BYTES looped = card;
        looped.resize(at);
        looped.insert(looped.end(), c.tail.begin(), c.tail.end());
        const SINT looped_id = open_card(looped);
        for (SINT flags : c.flags) {
            const SEEN seen = walk(looped_id, flags, 4, 100000);
            EXPECT_EQ(seen.end, CH2_WARN_END_OF_FEATURES) << c.what << " " << flags;
            EXPECT_LT(seen.ids.size(), looped.size()) << c.what << " " << flags;
        }
        U_CHART_CACHE_vCloseAllChartFiles();
    }
}

} // namespace
