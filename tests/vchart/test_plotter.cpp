// The layer plotter, by reading the pixels of renders of small cards: the
// depth-area colours against the safety depth, the contour limit in the
// card's unit, night colours, light sectors and their radii, soundings,
// rotation, abandonment by the check-point, the group and list limits, the
// timber obstruction rule; and the reviewed pictures of three scenes.
#include "chartrender.h"
#include "vchart_test_support.h"

#include "chart/access/u_chart_cache.h"
#include "host/devices/host_emul.h"
#include "support/command.h"
#include "support/files.h"
#include "support/golden.h"
#include "support/paths.h"
#include "vchart/Pl_defs.h"
#include "vchart/Pl_priv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace test_plotter {

using chartcard::ATTRIBUTE;
using chartcard::CARD_POINT;
using chartcard::FEATURE;
using chartcard::ITEM;
using chartcard::LAYER;
using chartcard::PATH;
using chartcard::RUN;

// The test map: 4000 card units across 100 km; at zoom 14 one card unit is
// one window pixel, and the centre (card unit M, M) is pixel (400, 240).
constexpr SINT kZoom = 14;
constexpr SLONG kCentre = 50000;
constexpr int M = 2000;

SINT column_of(SINT card_x) {
    return 400 + card_x - M;
}
SINT row_of(SINT card_y) {
    return chartrender::kHeight - 1 - (240 + card_y - M);
}

chartcard::SCENE scene_of(const std::vector<LAYER>& layers) {
    chartcard::SCENE s = vchart_test::one_map(layers);
    s.maps[0].resolution_x = s.maps[0].resolution_y = 2 * M;
    return s;
}

ATTRIBUTE number(double v) {
    ATTRIBUTE a;
    a.number = v;
    return a;
}

ATTRIBUTE list(std::vector<int> v) {
    ATTRIBUTE a;
    a.list = std::move(v);
    return a;
}

PATH path(std::vector<CARD_POINT> points) {
    PATH p;
    p.runs.push_back(RUN{std::move(points), false});
    return p;
}

PATH square(int x0, int y0, int x1, int y1) {
    return path({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}});
}

ITEM one(int type, FEATURE f, bool more_at_spot = false) {
    ITEM i;
    i.type = type;
    i.members.push_back(std::move(f));
    i.more_at_spot = more_at_spot;
    return i;
}

FEATURE area(int object, PATH p) {
    FEATURE f;
    f.object = object;
    f.paths.push_back(std::move(p));
    return f;
}

FEATURE point(int object, SLONG east, SLONG north) {
    FEATURE f;
    f.object = object;
    f.east = east;
    f.north = north;
    return f;
}

chartrender::OPTIONS options() {
    chartrender::OPTIONS o;
    o.east = o.north = kCentre;
    o.zoom = kZoom;
    return o;
}

struct RENDER {
    ERRORCODE result = 0;
    chartrender::PICTURE picture;
    U16 at(SINT x, SINT row) const { return picture.pixel(x, row); }
};

RENDER render_card(const chartcard::BYTES& card, const chartrender::OPTIONS& o) {
    RENDER r;
    const SINT id = vchart_test::open_card(card);
    EXPECT_TRUE(vchart_test::read_card([&] { r.result = chartrender::render(id, o, &r.picture); }));
    return r;
}

RENDER render_scene(const chartcard::SCENE& scene, const chartrender::OPTIONS& o) {
    return render_card(chartcard::write_card(scene), o);
}

RENDER render(const std::vector<LAYER>& layers, const chartrender::OPTIONS& o) {
    return render_scene(scene_of(layers), o);
}

U16 palette(SINT index, PL_DISPLAYMODE mode = PL_DISPMODE_DAY) {
    return plt_GetChartPalette(mode)[index];
}

// Each render opens a fresh card under the same name.
class Plotter : public ::testing::Test {
  protected:
    void SetUp() override { U_CHART_CACHE_vInit(); }
};

// ---------------------------------------------------------------- depth areas

TEST_F(Plotter, DepthAreasAreColouredAgainstTheSafetyDepth) {
    const struct {
        int lower, upper; // tenths of metres
        int safety;       // metres
        SINT colour;
    } cases[] = {
        {0, 200, 3, 6},                     // reaches the safety depth but starts at 0: shallow
        {10, 200, 3, 14},                   // from 1 m down past the safety depth
        {-20, 0, 3, 2},                     // drying
        {500, 1000, 3, 15},                 // deeper than the safety depth: the table's colour
        {0, 200, 0, 15},                    // no safety depth: the table's colour
        {-20, 0, 0, 2},     {20, 29, 3, 6}, // wholly above the safety depth
    };
    for (const auto& c : cases) {
        LAYER depth;
        depth.code = 38;
        depth.lower = c.lower;
        depth.upper = c.upper;
        depth.items.push_back(one(24, area(41, square(M - 100, M - 100, M + 100, M + 100))));
        chartrender::OPTIONS o = options();
        o.safety = c.safety;
        const RENDER r = render({depth}, o);
        EXPECT_EQ(r.result, CH2_WARN_END_OF_LAYERS);
        EXPECT_EQ(r.at(400, 239), palette(c.colour))
            << c.lower << ".." << c.upper << " against " << c.safety;
    }
}

// ------------------------------------------------------------------- contours

TEST_F(Plotter, TheContourLimitIsTakenInTheCardsUnit) {
    // A card in feet, a limit of 10 m: 10 m is 32 ft, so 32.4 ft (32) is
    // drawn and 32.6 ft (33) is not.
    LAYER contours;
    contours.code = 37;
    contours.unit = 1;
    for (const auto& [value, y] : {std::pair{32.4, M}, std::pair{32.6, M + 20}}) {
        FEATURE f = area(42, path({{M - 200, y}, {M + 200, y}}));
        f.attributes["VALDCO"] = number(value);
        contours.items.push_back(one(32, f));
    }
    for (const auto& [limit, deep_drawn] : {std::pair{10, false}, std::pair{255, true}}) {
        chartrender::OPTIONS o = options();
        o.contour = limit;
        const RENDER r = render({contours}, o);
        EXPECT_EQ(r.at(column_of(M), row_of(M)), palette(8)) << limit;
        EXPECT_EQ(r.at(column_of(M), row_of(M + 20)), deep_drawn ? palette(8) : palette(15))
            << limit;
    }
}

TEST_F(Plotter, AtNightABlackBorderTurnsToColour15) {
    LAYER lake;
    lake.code = 58;
    lake.items.push_back(one(24, area(70, square(M - 100, M - 100, M + 100, M + 100))));
    chartrender::OPTIONS o = options();
    EXPECT_EQ(render({lake}, o).at(column_of(M - 100), row_of(M)), palette(0));
    o.mode = PL_DISPMODE_NIGHT;
    const RENDER night = render({lake}, o);
    EXPECT_NE(palette(0, PL_DISPMODE_NIGHT), palette(15, PL_DISPMODE_NIGHT));
    EXPECT_EQ(night.at(column_of(M - 100), row_of(M)), palette(15, PL_DISPMODE_NIGHT));
}

// --------------------------------------------------------------------- lights

FEATURE sector_light(double from, double to) {
    FEATURE f = point(71, kCentre, kCentre);
    f.attributes["COLOUR"] = list({1});
    f.attributes["SECTR1"] = number(from);
    f.attributes["SECTR2"] = number(to);
    return f;
}

LAYER lights(const std::vector<FEATURE>& at_one_spot) {
    LAYER l;
    l.code = 88;
    for (size_t i = 0; i < at_one_spot.size(); ++i)
        l.items.push_back(one(40, at_one_spot[i], i + 1 < at_one_spot.size()));
    return l;
}

TEST_F(Plotter, LightSectorsAreDrawnAt60AndTheNarrowerOfOverlappingOnesAt90) {
    // Sector 45..135 is seen from the west: its arc crosses the window's
    // row through the light at x - 60 (or x - 90).
    const U16 white_light = palette(11);
    const struct {
        const char* what;
        std::vector<FEATURE> group;
        PL_TOGGLE sectors;
        bool at60, at90;
    } cases[] = {
        {"alone", {sector_light(45, 135)}, PL_TOGGLE_ON, true, false},
        {"inside a wider one",
         {sector_light(45, 135), sector_light(0, 180)},
         PL_TOGGLE_ON,
         true,
         true},
        {"beside a wider one",
         {sector_light(45, 135), sector_light(135, 300)},
         PL_TOGGLE_ON,
         true,
         false},
        {"sectors off", {sector_light(45, 135)}, PL_TOGGLE_OFF, false, false},
        {"sectors auto", {sector_light(45, 135)}, PL_TOGGLE_AUTO, false, false},
    };
    for (const auto& c : cases) {
        chartrender::OPTIONS o = options();
        o.sectors = c.sectors;
        o.present = PL_TOGGLE_INT;
        const RENDER r = render({lights(c.group)}, o);
        EXPECT_EQ(r.result, CH2_WARN_END_OF_LAYERS) << c.what;
        EXPECT_EQ(r.at(400 - 60, 239) == white_light, c.at60) << c.what;
        EXPECT_EQ(r.at(400 - 90, 239) == white_light, c.at90) << c.what;
    }
}

TEST_F(Plotter, A31stLightAtOneSpotEndsTheLayer) {
    for (const auto& [count, result] :
         {std::pair{30, CH2_WARN_END_OF_LAYERS}, std::pair{31, PL_ERR_GROUP_FULL}}) {
        std::vector<FEATURE> group(static_cast<size_t>(count), sector_light(10, 20));
        EXPECT_EQ(render({lights(group)}, options()).result, result) << count;
    }
}

// ------------------------------------------------ object-information symbols

struct INFO_SYMBOL {
    ERRORCODE result;
    SINT slot, index, pivot_x, pivot_y;
    SINT lights_left; // lights in the group table after the feature
};

// plr_GetPointData for every feature of the card's first layer, with the
// point pivots last selected for the object-information display or not.
std::vector<INFO_SYMBOL> info_symbols(const LAYER& layer, UCHAR code, BOOL info_pivots) {
    std::vector<INFO_SYMBOL> out;
    const SINT id = vchart_test::open_card(chartcard::write_card(scene_of({layer})));
    EXPECT_TRUE(vchart_test::read_card([&] {
        MAPCONTEXT2 map{};
        vchart_test::load_map(id, &map);
        auto lc = std::make_unique<LAYERCONTEXT2>();
        ASSERT_EQ(ch2_GetLayer(&map, lc.get(), 1), GP_OK);
        PLT_CONSTDBASE k{};
        k.PresentationType = PL_TOGGLE_INT;
        k.DispMode = PL_DISPMODE_DAY;
        NAVAID_GROUPDATA navaids;
        LIGHT_GROUPDATA lights;
        pl_ClearNavaidGroupData(&navaids);
        pl_ClearLightGroupData(&lights);
        pl_select_point_pivots(info_pivots);
        auto s = std::make_unique<PL_POINT_SYMBOL>();
        FEATURECONTEXT2 f{};
        while (ch2_GetFeature(&map, lc.get(), &f, 0) == GP_OK) {
            const ERRORCODE r = plr_GetPointData(nullptr, &k, &map, nullptr, &f, code, TRUE,
                                                 s.get(), &navaids, &lights, 0);
            out.push_back({r, s->ucSlot, s->ucIndex, s->sPivot.x, s->sPivot.y, lights.iIndex + 1});
        }
        pl_select_point_pivots(FALSE);
    }));
    return out;
}

TEST_F(Plotter, ObjectInformationSymbolsFollowTheDrawersRulesWithoutItsDefaults) {
    LAYER station;
    station.code = 128;
    station.items.push_back(one(40, point(PL_CGUSTA, kCentre, kCentre)));
    LAYER plain;
    plain.code = 12; // the drawer's default symbol 0
    plain.items.push_back(one(40, point(PL_CGUSTA, kCentre, kCentre)));
    const struct {
        const char* what;
        const LAYER& layer;
        BOOL info_pivots;
        SINT slot, index;
        POINT pivot;
    } cases[] = {
        {"a coast-guard station, object-information pivots",
         station,
         TRUE,
         55,
         3,
         {pl_point_pivot_table(TRUE)[3].x, pl_point_pivot_table(TRUE)[3].y}},
        {"a coast-guard station, the chart's pivots",
         station,
         FALSE,
         55,
         3,
         {pl_point_pivot_table(FALSE)[3].x, pl_point_pivot_table(FALSE)[3].y}},
        {"a layer with only a default symbol", plain, TRUE, PL_NO_SLOT, PL_NO_SYMBOL, {0, 0}},
    };
    ASSERT_NE(pl_point_pivot_table(TRUE)[3].x, pl_point_pivot_table(FALSE)[3].x)
        << "the two tables differ for symbol 3";
    for (const auto& c : cases) {
        const std::vector<INFO_SYMBOL> got =
            info_symbols(c.layer, static_cast<UCHAR>(c.layer.code), c.info_pivots);
        ASSERT_EQ(got.size(), 1u) << c.what;
        EXPECT_EQ(got[0].result, GP_OK) << c.what;
        EXPECT_EQ(std::vector<SINT>({got[0].slot, got[0].index, got[0].pivot_x, got[0].pivot_y}),
                  std::vector<SINT>({c.slot, c.index, c.pivot.x, c.pivot.y}))
            << c.what;
    }
}

// A 31st light at one spot has no symbol but no failure either, and the
// light that closes the spot empties the group tables.
TEST_F(Plotter, ObjectInformationForAFullSpotOfLights) {
    std::vector<FEATURE> group(31, sector_light(10, 20));
    const std::vector<INFO_SYMBOL> got = info_symbols(lights(group), 88, TRUE);
    ASSERT_EQ(got.size(), 31u);
    EXPECT_EQ(got[0].slot, PL_SLOT_SMALL_LIGHTS)
        << "the object-information form takes the small lights";
    EXPECT_NE(got[0].index, PL_NO_SYMBOL);
    EXPECT_EQ(got[29].lights_left, 30);
    EXPECT_EQ(got[30].result, GP_OK);
    EXPECT_EQ(got[30].index, PL_NO_SYMBOL);
    EXPECT_EQ(got[30].lights_left, 0) << "the last of the spot clears the tables";
}

// ------------------------------------------------------------------ soundings

TEST_F(Plotter, SoundingsAreSplitIntoWholeUnitsAndTenths) {
    const struct {
        double value;
        SINT source, target; // 0 metres, 1 feet, 2 fathoms
        SINT whole, tenths;
        UCHAR flags; // 1 without tenths, 2 drying
    } cases[] = {
        {10, 0, 1, 32, 8, 0}, // 10 m in feet: 32.8
        {10, 0, 2, 5, 4, 0},  // in fathoms: 5.47
        {10, 0, 0, 10, 0, 1}, // no tenths to print
        {12.34, 0, 0, 12, 3, 0},
        {31.5, 0, 0, 31, 5, 1}, // above 30 m: whole metres only
        {29.9, 0, 0, 29, 9, 0},
        {-1.2, 0, 0, 1, 2, 2},  // a drying height
        {10, 2, 1, 59, 9, 0},   // 10 fathoms in feet: 59.98
        {98.5, 1, 1, 98, 5, 1}, // above 98.42519685 ft
        {16.5, 2, 2, 16, 5, 1}, // above 16.4105997 fm
        {0.04, 0, 0, 0, 0, 1},
        {1e30, 0, 0, 4000000, 0, 1}, // a damaged value is held, not wrapped
    };
    for (const auto& c : cases) {
        SINT whole = -1, tenths = -1;
        UCHAR flags = 0xFF;
        EXPECT_EQ(ConvertSpotSoundings(c.value, c.source, c.target, &whole, &tenths, &flags),
                  GP_OK);
        EXPECT_EQ(whole, c.whole) << c.value;
        EXPECT_EQ(tenths, c.tenths) << c.value;
        EXPECT_EQ(flags, c.flags) << c.value;
    }
}

TEST_F(Plotter, DepthValuesConvertWithTheCardsFactors) {
    const struct {
        SLONG value;
        UCHAR card;
        PL_DEPTHUNIT unit;
        SLONG out;
        ERRORCODE result;
    } cases[] = {
        {10, CH2_UNIT_FEET, PL_METERS, 32, GP_OK},
        {10, CH2_UNIT_METRES, PL_FATHOMS, 18, GP_OK},
        {-10, CH2_UNIT_FEET, PL_METERS, -32, GP_OK},
        {10, CH2_UNIT_FATHOMS, PL_METERS, 5, GP_OK},
        {100, CH2_UNIT_METRES, PL_FEET, 30, GP_OK},
        {7, CH2_UNIT_FEET, PL_FEET, 7, GP_OK},
        {10, 0, PL_METERS, 10, PL_ERR_DEPTH_UNITS},
        {10, CH2_UNIT_FEET, BEGIN_PL_DEPTHUNIT, 10, PL_ERR_DEPTH_UNITS},
    };
    for (const auto& c : cases) {
        SLONG v = c.value;
        EXPECT_EQ(pl_ConvertDepthValue(&v, c.card, c.unit), c.result) << c.value;
        EXPECT_EQ(v, c.out) << c.value << " " << int(c.card) << " " << c.unit;
    }
}

// ------------------------------------------------------------------- rotation

TEST_F(Plotter, RotationUnderOneDegreeIsNoneAndLargerTurnsAboutTheCentre) {
    LAYER contours;
    contours.code = 37;
    FEATURE f = area(42, path({{M - 150, M}, {M + 150, M}}));
    f.attributes["VALDCO"] = number(5);
    contours.items.push_back(one(32, f));
    // A sounding far from the centre, where a turn moves it most.
    LAYER soundings;
    soundings.code = 140;
    FEATURE sounding = point(136, kCentre + 9000, kCentre + 4000);
    sounding.value = 12.3;
    ITEM record;
    record.type = 45;
    record.members.push_back(sounding);
    soundings.items.push_back(record);
    chartrender::OPTIONS o = options();
    const RENDER straight = render({contours, soundings}, o);
    o.rotate = 0.9;
    EXPECT_EQ(render({contours, soundings}, o).picture.words, straight.picture.words);
    // A light's sector lines and arc too.
    o.rotate = 0;
    o.sectors = PL_TOGGLE_ON;
    const RENDER light = render({lights({sector_light(45, 135)})}, o);
    o.rotate = 0.9;
    EXPECT_EQ(render({lights({sector_light(45, 135)})}, o).picture.words, light.picture.words);
    o.sectors = options().sectors;
    o.rotate = 30;
    const RENDER turned = render({contours, soundings}, o);
    EXPECT_NE(turned.picture.words, straight.picture.words);
    // The line's far end, 150 pixels from the centre, has turned by 30
    // degrees counter-clockwise about (400, 240).
    const SINT x = 400 + static_cast<SINT>(std::lround(150 * std::cos(M_PI / 6)));
    const SINT y = 240 + static_cast<SINT>(std::lround(150 * std::sin(M_PI / 6)));
    bool found = false;
    for (SINT dx = -1; dx <= 1; ++dx)
        for (SINT dy = -1; dy <= 1; ++dy)
            found = found || turned.at(x + dx, chartrender::kHeight - 1 - (y + dy)) == palette(8);
    EXPECT_TRUE(found);
    EXPECT_EQ(turned.at(550, 239), palette(15));
    EXPECT_EQ(turned.at(400, 239), palette(8)) << "the centre stays";
}

// ------------------------------------------------------------- abandonment

int s_calls = 0;
int s_stop_at = 0;
BOOL stop_at_call() {
    return ++s_calls == s_stop_at ? TRUE : FALSE;
}

TEST_F(Plotter, ACheckpointAbandonsALayerAndLeavesNothingBehind) {
    LAYER depth;
    depth.code = 38;
    depth.lower = 0;
    depth.upper = 100;
    for (int k = 0; k < 4; ++k)
        depth.items.push_back(
            one(24, area(41, square(M - 200 + 50 * k, M - 100, M - 160 + 50 * k, M + 100))));
    LAYER land;
    land.code = 62;
    land.items.push_back(one(24, area(74, square(M - 50, M - 50, M + 50, M + 50))));
    const chartcard::SCENE scene = scene_of({depth, land});
    chartrender::OPTIONS o = options();
    o.safety = 5;
    const RENDER whole = render_scene(scene, o);
    EXPECT_EQ(whole.result, CH2_WARN_END_OF_LAYERS);
    // The area drawer asks after every feature: stop at the second.
    s_calls = 0;
    s_stop_at = 2;
    o.checkpoint = stop_at_call;
    const RENDER stopped = render_scene(scene, o);
    EXPECT_EQ(stopped.result, PL_ERR_ABANDONED);
    EXPECT_NE(stopped.picture.words, whole.picture.words);
    o.checkpoint = nullptr;
    EXPECT_EQ(render_scene(scene, o).picture.words, whole.picture.words);
}

// ---------------------------------------------------------------- switching

TEST_F(Plotter, GroupListsSwitchOnlyTheWindowsGroups) {
    PLTK_WINDOWINFO w;
    GR_CONTEXT gc{};
    GP_ROTCONTEXT rc{};
    POINT a{1, 2}, b{3, 4};
    pltr_InitWL(&w, &gc, &rc, &a, &b);
    auto map = std::make_unique<MAPCONTEXT2>();
    // Numbers past the 33 switches (a caller's mistake) switch nothing.
    const UCHAR groups[] = {1, 32, 33, 40, 200, 0xFF};
    const UCHAR only_end[] = {0xFF};
    const UCHAR layers[] = {88, 140, 0};
    const UCHAR* group_lists[] = {groups, only_end, nullptr};
    const UCHAR* layer_lists[] = {layers, nullptr};
    plt_SetLayerOnOff(&w, map.get(), 3, group_lists, layer_lists);
    for (SINT g = 0; g < PL_GROUPS; ++g)
        EXPECT_EQ(w.pltGroupOn[g], g == 1 || g == 32 ? TRUE : FALSE) << g;
    EXPECT_EQ(w.ptrGC, &gc);
    EXPECT_EQ(w.ptrRotContext, &rc);
    EXPECT_TRUE(ch2_IsLayerOn(map.get(), 88));
    EXPECT_TRUE(ch2_IsLayerOn(map.get(), 140));
    EXPECT_FALSE(ch2_IsLayerOn(map.get(), 62));
    pl_NatureOfSeabedOn(TRUE);
    pl_CreekBedsOn(FALSE);
    plt_SetLayerOnOff(&w, map.get(), 2, group_lists, layer_lists);
    for (SINT g = 0; g < PL_GROUPS; ++g)
        EXPECT_TRUE(w.pltGroupOn[g]) << g;
    EXPECT_TRUE(ch2_IsLayerOn(map.get(), 62));
    EXPECT_TRUE(pl_AreCreekBedsOn());
    EXPECT_FALSE(pl_IsNatureOfSeabedOn());
}

// ------------------------------------------------------- obstruction texts

TEST_F(Plotter, TimberObstructionsAreKnownByTheirText) {
    // The rule reads INFORM as a card text: only the exact words count.
    for (const auto& [text, filled] :
         {std::pair{"SUBMERGED TIMBER", true}, std::pair{"submerged timber", true},
          std::pair{"Submerged Timber", false}}) {
        LAYER obstruction;
        obstruction.code = 94;
        FEATURE f = area(96, square(M - 200, M - 200, M + 200, M + 200));
        f.attributes["CATOBS"] = number(6);
        f.attributes["INFORM"] = number(300);
        obstruction.items.push_back(one(24, f));
        chartcard::SCENE scene = scene_of({obstruction});
        chartcard::LANGUAGE en;
        en.code = "en";
        en.texts[300] = text;
        scene.languages.push_back(en);
        const RENDER r = render_scene(scene, options());
        int dark = 0;
        for (SINT row = row_of(M + 150); row <= row_of(M - 150); ++row)
            for (SINT x = column_of(M - 150); x <= column_of(M + 150); ++x)
                dark += r.at(x, row) == palette(0);
        EXPECT_EQ(dark > 0, filled) << text;
    }
}

// ------------------------------------------------------------------ pictures

TEST_F(Plotter, ChartrenderDrawsACardAsACommand) {
    support::TempDir dir("korvid-chartrender");
    LAYER depth;
    depth.code = 38;
    depth.lower = 0;
    depth.upper = 100;
    depth.items.push_back(one(24, area(41, square(M - 100, M - 100, M + 100, M + 100))));
    const chartcard::BYTES card = chartcard::write_card(scene_of({depth}));
    {
        std::ofstream out(dir / "T.NV2", std::ios::binary);
        out.write(reinterpret_cast<const char*>(card.data()),
                  static_cast<std::streamsize>(card.size()));
    }
    auto run = [&](const std::string& args) {
        return support::run_command("cd " + support::shell_quote(dir.path()) +
                                    " && env -u KORVID_ROOT " + CHARTRENDER_BIN + " " + args +
                                    " > out.txt 2> err.txt");
    };
    EXPECT_EQ(run("T.NV2 --map 0 --center 50000,50000 --zoom 14 --out a.png --safety 5 --night"),
              0);
    EXPECT_EQ(support::read_file(dir / "out.txt"), "render CH2_WARN_END_OF_LAYERS\n");
    std::vector<U16> px;
    int w = 0, h = 0;
    ASSERT_TRUE(host_png_read(dir / "a.png", px, w, h));
    EXPECT_EQ(w, chartrender::kWidth);
    EXPECT_EQ(h, chartrender::kHeight);
    EXPECT_EQ(px[static_cast<size_t>(239) * chartrender::kWidth + 400],
              palette(6, PL_DISPMODE_NIGHT));
    EXPECT_EQ(px[0], palette(15, PL_DISPMODE_NIGHT)) << "cleared to 15";
    if (support::have_program("pngcheck")) {
        EXPECT_EQ(support::run_command("pngcheck -q " + dir / "a.png"), 0);
    }
    EXPECT_EQ(run("T.NV2 --map 0 --center 50000,50000 --out a.png"), 2) << "no zoom";
    EXPECT_EQ(run("T.NV2 --map 0 --center 50000 --zoom 14 --out a.png"), 2);
    EXPECT_EQ(run("T.NV2 --map 0 --center 1,2 --zoom 14 --out a.png --unit yards"), 2);
    EXPECT_EQ(run("missing.NV2 --map 0 --center 1,2 --zoom 14 --out a.png"), 1);
}

TEST_F(Plotter, ScenesMatchTheirGoldensAndRenderAlike) {
    support::TempDir dir("korvid-plotter-scenes");
    const struct {
        const char* scene;
        std::vector<std::string> args;
    } scenes[] = {
        {"ven", {"--safety", "5", "--present", "int"}},
        {"bornholm", {"--unit", "ft", "--safety", "16", "--contour", "100"}},
        {"laeso", {"--unit", "fm", "--safety", "3", "--present", "int", "--rotate", "20"}},
    };
    for (const auto& s : scenes) {
        const std::string json = dir / (std::string(s.scene) + ".json");
        const std::string card = dir / (std::string(s.scene) + ".NV2");
        const std::string printed = dir / (std::string(s.scene) + ".txt");
        ASSERT_EQ(support::run_command(std::string("python3 ") + VCHART_TEST_DIR +
                                       "/plotter_scenes.py " + std::string(s.scene) + " " + json +
                                       " > " + printed),
                  0);
        ASSERT_EQ(support::run_command(std::string("env -u KORVID_ROOT ") + CHARTCARD_BIN + " " +
                                       json + " " + card),
                  0);
        // The scene's centre and zoom, then its options, as chartrender takes them.
        std::istringstream line(support::read_file(printed));
        std::string word, east, north, zoom;
        line >> word >> east >> north >> word >> zoom;
        std::vector<std::string> args = {"--center", east + "," + north, "--zoom", zoom, "--out",
                                         "x.png"};
        args.insert(args.end(), s.args.begin(), s.args.end());
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        chartrender::OPTIONS o;
        std::string out;
        ASSERT_TRUE(chartrender::parse(static_cast<int>(argv.size()), argv.data(), &o, &out));
        const std::vector<unsigned char> raw = support::read_bytes(card);
        const chartcard::BYTES bytes(raw.begin(), raw.end());
        for (const auto& [mode, name] :
             {std::pair{PL_DISPMODE_DAY, "day"}, std::pair{PL_DISPMODE_NIGHT, "night"},
              std::pair{PL_DISPMODE_BRIGHT, "bright"}}) {
            o.mode = mode;
            const RENDER r = render_card(bytes, o);
            EXPECT_EQ(r.result, CH2_WARN_END_OF_LAYERS) << s.scene << " " << name;
            std::vector<U16> px;
            for (SINT row = 0; row < chartrender::kHeight; ++row)
                for (SINT x = 0; x < chartrender::kWidth; ++x)
                    px.push_back(r.at(x, row));
            EXPECT_TRUE(support::matches_golden(std::string(VCHART_TEST_DIR) + "/goldens",
                                                VCHART_ACTUAL_DIR,
                                                std::string("plotter_") + s.scene + "_" + name, px,
                                                chartrender::kWidth, chartrender::kHeight));
            if (mode == PL_DISPMODE_DAY) {
                EXPECT_EQ(render_card(bytes, o).picture.words, r.picture.words)
                    << s.scene << ": two renders of one card differ";
            }
        }
    }
}

} // namespace test_plotter
