// The nearest-object search: batches handed out nearest first with rhumb
// distances against GeographicLib's RhumbSolve, equal distances across
// batches, the record-type and distance filters, the inside test of areas
// with holes and the line distances against shapely
// (tests/vchart/search_oracle.py), and the lookups by identifier.
#include "chartrender.h"
#include "support/command.h"
#include "support/files.h"
#include "support/need.h"
#include "support/paths.h"
#include "vchart/Gp2Chart.h"
#include "vchart_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using chartcard::ATTRIBUTE;
using chartcard::CARD_POINT;
using chartcard::FEATURE;
using chartcard::ITEM;
using chartcard::LAYER;
using vchart_test::open_card;
using vchart_test::read_card;

class Search : public ::testing::Test {
  protected:
    void SetUp() override { U_CHART_CACHE_vInit(); }
    void TearDown() override { U_CHART_CACHE_vCloseAllChartFiles(); }
};

// The map: 40 km square from 11.9 E, 55.4 N, one card unit 10 m, so card
// units, absolute pixels (x 16384) and view pixels at zoom 14 meet exactly.
constexpr int32_t kUnit = 10;
constexpr int32_t kSide = 4000;
const int32_t kWest = chartcard::easting_of(11.9);
const int32_t kSouth = chartcard::northing_of(55.4);
// Where the map is placed: its middle.
constexpr int32_t kMiddle = kSide / 2;

int32_t east_of(double units) {
    return kWest + static_cast<int32_t>(std::lround(units * kUnit));
}
int32_t north_of(double units) {
    return kSouth + static_cast<int32_t>(std::lround(units * kUnit));
}

FEATURE with_id(int object, int id) {
    FEATURE f;
    f.object = object;
    ATTRIBUTE a;
    a.number = id;
    f.attributes["uniqid"] = a;
    return f;
}

ITEM point_at(int object, int id, int32_t east, int32_t north, int type = 40) {
    FEATURE f = with_id(object, id);
    f.east = east;
    f.north = north;
    ITEM i;
    i.type = type;
    i.members.push_back(f);
    return i;
}

ITEM shape(int object, int id, const std::vector<std::vector<CARD_POINT>>& rings) {
    FEATURE f = with_id(object, id);
    for (const auto& r : rings)
        f.paths.push_back({{{r, false}}});
    ITEM i;
    i.type = 24;
    i.members.push_back(f);
    return i;
}

LAYER layer_of(int code, std::vector<ITEM> items) {
    LAYER l;
    l.code = code;
    l.items = std::move(items);
    return l;
}

SINT open_map(const std::vector<LAYER>& layers, MAPHEADER2* header) {
    chartcard::SCENE s;
    chartcard::MAP m;
    m.code = 1;
    m.west = kWest;
    m.south = kSouth;
    m.east = kWest + kSide * kUnit;
    m.north = kSouth + kSide * kUnit;
    m.resolution_x = m.resolution_y = kSide;
    m.layers = layers;
    s.maps.push_back(m);
    const SINT id = open_card(chartcard::write_card(s));
    EXPECT_TRUE(read_card([&] {
        CHARTCONFIG2 config{id};
        MAPDIRECTORY2 dir{0, 1, header};
        ch2_ClearMapDirectory(&dir);
        ASSERT_EQ(ch2_LoadMapDirectory(&config, &dir, nullptr), GP_OK);
    }));
    return id;
}

// The map placed as the chart view places it at zoom 14 (view pixels are
// card units), every layer on.
void place(const MAPHEADER2& header, MAPCONTEXT2* map) {
    POINT centre;
    ASSERT_EQ(chartrender::place(map, header, east_of(kMiddle), north_of(kMiddle), 14, &centre),
              GP_OK);
    ch2_SetAllLayersOn(map);
}

ULONG id_of(const MAPCONTEXT2* map, const FEATURECONTEXT2& f) {
    ATTRIBUTEINFO2 a;
    EXPECT_EQ(ch2_GetSpecificAttribute(map, &f, &a, CH2_ATTR_UNIQID), GP_OK);
    return a.uAttributeValue.ulUnsignedInteger;
}

struct FOUND {
    ULONG id;
    double distance;
};

enum class KIND { Point, Line, Area };

// Every feature a search hands out, in order, with its distance; the last
// result.
ERRORCODE find_all(MAPCONTEXT2* map, KIND kind, SEARCHCONTEXT2* s, std::vector<FOUND>* out,
                   SINT mode = 0) {
    ERRORCODE r = GP_OK;
    for (int call = 0; call < 1000; ++call) {
        FEATURECONTEXT2 f{};
        const BOOL first = call == 0 ? TRUE : FALSE;
        switch (kind) {
        case KIND::Point:
            r = ch2_FindPoint(map, 0, &f, s, first, FALSE, FALSE);
            break;
        case KIND::Line:
            r = ch2_FindLine(map, 0, &f, s, first, FALSE, FALSE, mode);
            break;
        case KIND::Area:
            r = ch2_FindArea(map, 0, &f, s, first, FALSE, FALSE, mode);
            break;
        }
        if (r != GP_OK) return r;
        out->push_back({id_of(map, f), s->fDistanceTable[s->iNearestIdx - 1]});
    }
    return r;
}

SEARCHCONTEXT2 at(double x, double y) {
    SEARCHCONTEXT2 s{};
    s.sCriteria.lLongitudeCoordinates = east_of(x);
    s.sCriteria.lLatitudeCoordinates = north_of(y);
    return s;
}

std::string oracle(const std::string& input) {
    support::TempDir dir("korvid-search-oracle");
    { std::ofstream(dir / "in.txt") << input; }
    const auto out =
        support::command_output(std::string("/usr/bin/python3 ") + VCHART_TEST_DIR +
                                "/search_oracle.py < " + support::shell_quote(dir / "in.txt"));
    EXPECT_TRUE(out.has_value());
    return out.value_or("");
}

TEST_F(Search, TwelveBerthsComeNearestFirstAcrossTwoBatchesAsRhumbSolveMeasures) {
    KORVID_NEED(support::have_program("RhumbSolve"), "RhumbSolve");
    // Berths on a spiral round the search position, stored out of order.
    const double lon0 = 12.1, lat0 = 55.58;
    std::vector<ITEM> items;
    std::vector<std::pair<double, double>> where;
    for (int i = 0; i < 12; ++i) {
        const int k = (i * 5) % 12; // the walk meets them out of distance order
        const double r = 0.004 * (k + 1), a = k * 0.9;
        const double lon = lon0 + r * std::cos(a) * 1.7, lat = lat0 + r * std::sin(a);
        where.push_back({lon, lat});
        items.push_back(
            point_at(10, k + 1, chartcard::easting_of(lon), chartcard::northing_of(lat)));
    }
    MAPHEADER2 header{};
    const SINT id = open_map({layer_of(104, items)}, &header);
    std::vector<FOUND> found;
    ERRORCODE last = 0;
    ERRORCODE follow = 0;
    ASSERT_TRUE(read_card([&] {
        MAPCONTEXT2 map{};
        place(header, &map);
        SEARCHCONTEXT2 s{};
        s.sCriteria.lLongitudeCoordinates = chartcard::easting_of(lon0);
        s.sCriteria.lLatitudeCoordinates = chartcard::northing_of(lat0);
        last = find_all(&map, KIND::Point, &s, &found);
        // A follow-up on a search never started.
        SEARCHCONTEXT2 fresh{};
        FEATURECONTEXT2 f;
        follow = ch2_FindPoint(&map, 0, &f, &fresh, FALSE, FALSE, FALSE);
    }));
    (void)id;
    EXPECT_EQ(last, CH2_WARN_END_OF_FEATURES);
    EXPECT_EQ(follow, CH2_ERR_SEARCH_NOT_VALID);
    ASSERT_EQ(found.size(), 12u);
    std::ostringstream in;
    in.precision(10);
    for (const auto& [lon, lat] : where)
        in << lat0 << " " << lon0 << " " << lat << " " << lon << "\n";
    support::TempDir dir("korvid-search-rhumb");
    { std::ofstream(dir / "in.txt") << in.str(); }
    const auto out =
        support::command_output("RhumbSolve -i < " + support::shell_quote(dir / "in.txt"));
    ASSERT_TRUE(out.has_value());
    std::istringstream lines(*out);
    std::map<ULONG, double> rhumb; // by identifier, nautical miles
    for (int i = 0; i < 12; ++i) {
        double azi, s12, area;
        lines >> azi >> s12 >> area;
        rhumb[static_cast<ULONG>((i * 5) % 12 + 1)] = s12 / 1852.0;
    }
    for (size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].id, i + 1) << "position " << i;
        EXPECT_NEAR(found[i].distance, rhumb[found[i].id], rhumb[found[i].id] * 0.01)
            << "berth " << found[i].id;
    }
}

TEST_F(Search, EqualDistancesAreEachDeliveredOnceInWalkOrder) {
    // Twelve points at one spot (a batch and a bit), and a nearer one.
    std::vector<ITEM> items;
    for (int i = 1; i <= 12; ++i)
        items.push_back(point_at(10, i, east_of(2100), north_of(2000)));
    items.push_back(point_at(10, 99, east_of(2050), north_of(2000)));
    MAPHEADER2 header{};
    open_map({layer_of(104, items)}, &header);
    std::vector<FOUND> found;
    ERRORCODE last = 0;
    ASSERT_TRUE(read_card([&] {
        MAPCONTEXT2 map{};
        place(header, &map);
        SEARCHCONTEXT2 s = at(2000, 2000);
        last = find_all(&map, KIND::Point, &s, &found);
    }));
    EXPECT_EQ(last, CH2_WARN_END_OF_FEATURES);
    std::vector<ULONG> ids;
    for (const FOUND& f : found)
        ids.push_back(f.id);
    EXPECT_EQ(ids, (std::vector<ULONG>{99, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

TEST_F(Search, CriteriaChooseTheFeatures) {
    // Points (single and a multiple-point record), soundings, two object
    // codes, a point layer switched off, and a line layer.
    ITEM many;
    many.type = 41;
    for (int i = 0; i < 2; ++i) {
        FEATURE f = with_id(75, 20 + i);
        f.east = east_of(2010 + i * 10);
        f.north = north_of(2000);
        many.members.push_back(f);
    }
    ITEM sounding = point_at(136, 30, east_of(2005), north_of(2000), 44);
    sounding.members[0].value = 12.5;
    const std::vector<LAYER> layers = {
        layer_of(104, {point_at(10, 1, east_of(2001), north_of(2000)),
                       point_at(10, 2, east_of(2300), north_of(2000)), many}),
        layer_of(140, {sounding}),
        layer_of(88, {point_at(14, 40, east_of(2002), north_of(2000))}),
        layer_of(37, {shape(42, 50, {{{1990, 1990}, {2010, 2010}}})}),
    };
    MAPHEADER2 header{};
    open_map(layers, &header);
    struct CASE {
        const char* what;
        UCHAR object;
        ULONG uniqid;
        UINT16 valflag;
        double max_nm;
        bool navaids_off;
        std::vector<ULONG> ids;
    };
    // 300 units (3 km) are 1.62 nautical miles; 0.5 keeps those within 926 m.
    const CASE cases[] = {
        {"any point but soundings", 0, 0, 0, 0, false, {1, 40, 20, 21, 2}},
        {"soundings, not points", 0, 0, 1, 0, false, {30}},
        {"every record type", 0, 0, 2, 0, false, {1, 40, 30, 20, 21, 2}},
        {"within half a mile", 0, 0, 0, 0.5, false, {1, 40, 20, 21}},
        {"one object code", 75, 0, 0, 0, false, {20, 21}},
        {"one identifier", 0, 21, 0, 0, false, {21}},
        {"a layer switched off", 0, 0, 0, 0, true, {1, 20, 21, 2}},
    };
    for (const CASE& c : cases) {
        std::vector<FOUND> found;
        ERRORCODE last = 0;
        ASSERT_TRUE(read_card([&] {
            MAPCONTEXT2 map{};
            place(header, &map);
            if (c.navaids_off) ch2_SetLayerOff(&map, 88);
            SEARCHCONTEXT2 s = at(2000, 2000);
            s.sCriteria.ucS57Type = c.object;
            s.sCriteria.ulUNIQID = c.uniqid;
            s.sCriteria.usVALFLAG = c.valflag;
            s.sCriteria.fMaxDistance = c.max_nm;
            last = find_all(&map, KIND::Point, &s, &found);
        }));
        EXPECT_EQ(last, CH2_WARN_END_OF_FEATURES) << c.what;
        std::vector<ULONG> ids;
        for (const FOUND& f : found)
            ids.push_back(f.id);
        EXPECT_EQ(ids, c.ids) << c.what;
    }
}

// A star-shaped ring round a centre, counter-clockwise, closed.
std::vector<CARD_POINT> star(std::mt19937* rng, int cx, int cy, int rmin, int rmax, int n) {
    std::uniform_int_distribution<int> radius(rmin, rmax);
    std::vector<CARD_POINT> ring;
    for (int k = 0; k < n; ++k) {
        const double a = 2 * M_PI * k / n;
        const int r = radius(*rng);
        ring.push_back({cx + static_cast<int32_t>(std::lround(r * std::cos(a))),
                        cy + static_cast<int32_t>(std::lround(r * std::sin(a)))});
    }
    ring.push_back(ring.front());
    return ring;
}

std::string ring_line(const char* kind, int id, const std::vector<CARD_POINT>& pts) {
    std::string s = std::string(kind) + " " + std::to_string(id);
    for (const CARD_POINT& p : pts)
        s += " " + std::to_string(p.x) + " " + std::to_string(p.y);
    return s + "\n";
}

TEST_F(Search, AreasHoldAPointAsShapelySaysHolesIncluded) {
    KORVID_NEED(support::run_command("/usr/bin/python3 -c 'import shapely' 2>/dev/null") == 0,
                "python3-shapely");
    std::mt19937 rng(48);
    std::vector<ITEM> items;
    std::string geometry;
    // Six areas, overlapping in pairs, each with one or two holes; rings of
    // up to 90 points run over more than one buffer.
    for (int id = 1; id <= 6; ++id) {
        const int cx = 1800 + (id % 3) * 150, cy = 1900 + (id / 3) * 120;
        std::vector<std::vector<CARD_POINT>> rings = {star(&rng, cx, cy, 90, 140, 20 + id * 12)};
        rings.push_back(star(&rng, cx + 20, cy, 15, 35, 9));
        if (id % 2 == 0) rings.push_back(star(&rng, cx - 45, cy - 20, 10, 25, 7));
        for (const auto& r : rings)
            geometry += ring_line("poly", id, r);
        items.push_back(shape(41, id, rings));
    }
    MAPHEADER2 header{};
    open_map({layer_of(38, items)}, &header);
    std::uniform_int_distribution<int> x(1680, 2250), y(1750, 2200);
    std::vector<std::pair<int, int>> points;
    std::string queries = geometry;
    for (int i = 0; i < 400; ++i) {
        points.push_back({x(rng), y(rng)});
        queries += "inside " + std::to_string(points.back().first) + " " +
                   std::to_string(points.back().second) + "\n";
    }
    std::istringstream answers(oracle(queries));
    int inside = 0, holes = 0;
    for (const auto& [px, py] : points) {
        std::string want;
        std::getline(answers, want);
        ASSERT_FALSE(want.empty());
        if (want == "edge") continue;
        std::vector<FOUND> found;
        ERRORCODE last = 0;
        ASSERT_TRUE(read_card([&, px = px, py = py] {
            MAPCONTEXT2 map{};
            place(header, &map);
            SEARCHCONTEXT2 s = at(px, py);
            last = find_all(&map, KIND::Area, &s, &found);
        }));
        EXPECT_EQ(last, CH2_WARN_END_OF_FEATURES);
        std::set<ULONG> ids;
        for (const FOUND& f : found) {
            ids.insert(f.id);
            EXPECT_EQ(f.distance, 0.0);
        }
        std::string got;
        for (ULONG i : ids)
            got += (got.empty() ? "" : " ") + std::to_string(i);
        EXPECT_EQ(got.empty() ? "-" : got, want) << "at " << px << "," << py;
        inside += !ids.empty();
        holes += ids.empty();
    }
    // Both answers were put to the test.
    EXPECT_GT(inside, 50);
    EXPECT_GT(holes, 50);
}

TEST_F(Search, AreaBoxModeEndsAtTheFirstHit) {
    MAPHEADER2 header{};
    open_map(
        {layer_of(38, {shape(41, 1, {{{2100, 2000}, {2200, 2000}, {2200, 2100}, {2100, 2000}}}),
                       shape(41, 2, {{{1990, 1990}, {2010, 1990}, {2010, 2010}, {1990, 1990}}})})},
        &header);
    std::vector<FOUND> found;
    ASSERT_TRUE(read_card([&] {
        MAPCONTEXT2 map{};
        place(header, &map);
        SEARCHCONTEXT2 s = at(2000, 2000);
        EXPECT_EQ(find_all(&map, KIND::Area, &s, &found, CH2_AREA_BOX), CH2_WARN_END_OF_FEATURES);
    }));
    // The first area, 100 units (1,000 Mercator metres, 566 m of ground at
    // 55.5 N) east of the position, ends the walk.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].id, 1u);
    const double nm = 1000.0 * std::cos(55.5 * M_PI / 180) / 1852.0;
    EXPECT_NEAR(found[0].distance, nm, nm * 0.01);
}

TEST_F(Search, LineDistancesAgreeWithShapely) {
    KORVID_NEED(support::run_command("/usr/bin/python3 -c 'import shapely' 2>/dev/null") == 0,
                "python3-shapely");
    std::mt19937 rng(4848);
    std::vector<ITEM> items;
    std::string geometry;
    std::uniform_int_distribution<int> step(-60, 60);
    for (int id = 1; id <= 5; ++id) {
        std::vector<CARD_POINT> pts{{1800 + id * 70, 1850 + id * 40}};
        for (int k = 0; k < 8 + id * 15; ++k)
            pts.push_back({pts.back().x + step(rng), pts.back().y + step(rng) / 2});
        geometry += ring_line("line", id, pts);
        items.push_back(shape(42, id, {pts}));
    }
    MAPHEADER2 header{};
    open_map({layer_of(37, items)}, &header);
    std::uniform_int_distribution<int> x(1750, 2350), y(1700, 2250);
    std::vector<std::pair<int, int>> points;
    std::string queries = geometry;
    for (int i = 0; i < 150; ++i) {
        points.push_back({x(rng), y(rng)});
        queries += "near " + std::to_string(points.back().first) + " " +
                   std::to_string(points.back().second) + "\n";
    }
    std::istringstream answers(oracle(queries));
    int segment_hits = 0;
    for (const auto& [px, py] : points) {
        std::string row;
        std::getline(answers, row);
        std::istringstream r(row);
        std::map<ULONG, std::pair<double, double>> want;
        ULONG id;
        double line, vertex;
        while (r >> id >> line >> vertex)
            want[id] = {line, vertex};
        ASSERT_EQ(want.size(), 5u);
        std::vector<FOUND> vertices, segments;
        ASSERT_TRUE(read_card([&, px = px, py = py] {
            MAPCONTEXT2 map{};
            place(header, &map);
            SEARCHCONTEXT2 s = at(px, py);
            EXPECT_EQ(find_all(&map, KIND::Line, &s, &vertices, 1), CH2_WARN_END_OF_FEATURES);
            s = at(px, py);
            EXPECT_EQ(find_all(&map, KIND::Line, &s, &segments, CH2_LINE_SEGMENTS),
                      CH2_WARN_END_OF_FEATURES);
        }));
        // Vertices only: every line, the exact distance to its nearest vertex,
        // nearest first.
        ASSERT_EQ(vertices.size(), 5u);
        for (size_t i = 0; i < vertices.size(); ++i) {
            EXPECT_NEAR(vertices[i].distance, want[vertices[i].id].second, 1e-6);
            if (i > 0) {
                EXPECT_LE(vertices[i - 1].distance, vertices[i].distance);
            }
        }
        // Segments: the lines whose box holds the point, within the rounding
        // of the perpendicular's foot to whole pixels (either way).
        for (const FOUND& f : segments) {
            EXPECT_NEAR(f.distance, want[f.id].first, 0.75) << px << "," << py;
            segment_hits += f.distance + 0.5 < want[f.id].second;
        }
    }
    // The feet of perpendiculars, not only vertices, were found.
    EXPECT_GT(segment_hits, 10);
}

TEST_F(Search, OutcodesAndBoxes) {
    struct OUT {
        SLONG x, y;
        SINT code;
    };
    const OUT outs[] = {{5, 20, 1},   {5, -1, 2},  {11, 5, 4}, {-1, 5, 8},
                        {-1, -1, 10}, {11, 11, 5}, {0, 10, 0}, {5, 5, 0}};
    for (const OUT& o : outs)
        EXPECT_EQ(ch2_CheckPointAgainstRect(o.x, o.y, 0, 0, 10, 10), o.code) << o.x << "," << o.y;
    // A rectangle across the 180th meridian.
    EXPECT_EQ(ch2_CheckPointAgainstRectInMeter(-20000000, 5, 19000000, 0, -19000000, 10), 0);
    struct BOX {
        SLONG w, s, e, n;
        SINT result;
    };
    const BOX boxes[] = {{2, 2, 8, 8, 2},
                         {5, 5, 20, 20, 1},
                         {20, 20, 30, 30, 0},
                         {20, 2, 15, 8, 1} /* across the meridian */};
    for (const BOX& b : boxes)
        EXPECT_EQ(ch2_CheckBoundingBoxesInMeters(b.w, b.s, b.e, b.n, 0, 0, 10, 10), b.result)
            << b.w << "," << b.s;
}

TEST_F(Search, IdentifiersAreFoundOnTheCard) {
    std::vector<ITEM> items;
    for (int i = 1; i <= 12; ++i)
        items.push_back(point_at(10, i, east_of(1000 + i * 100), north_of(2000)));
    MAPHEADER2 header{};
    const SINT id = open_map({layer_of(104, items)}, &header);
    ASSERT_TRUE(read_card([&] {
        const MAPDIRECTORY2 dir{1, 1, &header};
        MAPCONTEXT2 map{};
        FEATURECONTEXT2 f{};
        EXPECT_EQ(ch2_FindPointByID(id, &dir, 7, &map, &f), GP_OK);
        EXPECT_EQ(id_of(&map, f), 7u);
        EXPECT_EQ(f.sFeatureRecordInfo.lLongitudeCoordinates, east_of(1700));
        EXPECT_EQ(ch2_FindPointByID(id, &dir, 77, &map, &f), CH2_WARN_ID_NOT_FOUND);
        EXPECT_EQ(map.sMapHeader.iMapId, header.iMapId); // left on the last map searched
        // Only points inside the area.
        EXPECT_EQ(ch2_FindPointByIDInArea(id, east_of(1650), north_of(1900), east_of(1750),
                                          north_of(2100), &dir, 7, &map, &f),
                  GP_OK);
        EXPECT_EQ(ch2_FindPointByIDInArea(id, east_of(1650), north_of(1900), east_of(1750),
                                          north_of(2100), &dir, 8, &map, &f),
                  CH2_WARN_ID_NOT_FOUND);
    }));
    struct CASE {
        SINT start;
        std::vector<ULONG> ids;
        ERRORCODE result;
        SINT count;
    };
    const CASE cases[] = {
        {0, {3, 5}, GP_OK, 2},
        {0, {77}, CH2_WARN_ID_NOT_FOUND, 0},
        {0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, CH2_WARN_BUFFER_FULL, 10},
        {8, {1, 2, 3, 4, 5}, CH2_WARN_BUFFER_FULL, 10},
        {10, {1}, CH2_WARN_BUFFER_FULL, 10},
    };
    for (const CASE& c : cases) {
        auto res = std::make_unique<MULTIIDRESULT2>();
        res->iCount = c.start;
        ERRORCODE r = 0;
        ASSERT_TRUE(read_card([&] {
            const MAPDIRECTORY2 dir{1, 1, &header};
            r = ch2_FindPointByMultipeIDsInArea(id, kWest, kSouth, kWest + kSide * kUnit,
                                                kSouth + kSide * kUnit, &dir, c.ids.data(),
                                                static_cast<SINT>(c.ids.size()), res.get());
            for (SINT i = c.start; i < res->iCount; ++i)
                EXPECT_EQ(id_of(&res->sMap[i], res->sFeature[i]), c.ids[i - c.start]);
        }));
        EXPECT_EQ(r, c.result) << c.ids.size();
        EXPECT_EQ(res->iCount, c.count) << c.ids.size();
    }
}

} // namespace
