// The block cache against tools/wxgen's field, written apart from the
// unit's code: screen tiles equal the reference renderer's votes and
// thinned icon flags, and the boat-area summary equals wxgen's. Then the
// alert radius boundary, alert warnings, a code-15 cell, place look-ups
// and the point query's echo check.
#include "weather/tasks/t_xmweather_data_internal.h"

#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/mail_payload.h"
#include "core/runtime/u_convert.h"
#include "graphics/graphics.h"
#include "graphics/icons.h"
#include "support/command.h"
#include "support/need.h"
#include "support/paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Corner = std::pair<int, int>;

std::string wxgen(const std::string& args) {
    const auto out = support::command_output(std::string(KORVID_WXGEN) + " " + args);
    return out ? *out : std::string();
}

// Fills slots 0 on with wxgen's blocks at the corners, valid.
void load_blocks(const std::vector<Corner>& corners) {
    std::string args = "block";
    for (const Corner& c : corners)
        args += " " + std::to_string(c.first) + " " + std::to_string(c.second);
    std::istringstream in(wxgen(args));
    std::map<Corner, int> slot;
    for (size_t i = 0; i < corners.size(); ++i) {
        DATA_TILE& t = s_aLiveTiles[i];
        memset(&t, 0, sizeof t);
        t.u16Index = static_cast<U16>(i);
        t.posStart = {static_cast<double>(corners[i].first),
                      static_cast<double>(corners[i].second)};
        t.u8Resolution = XMW_RESOLUTION;
        t.flags.bValid = 1;
        slot[corners[i]] = static_cast<int>(i);
    }
    int lat, lon, x, y;
    std::string cur, adv;
    size_t n = 0;
    while (in >> lat >> lon >> x >> y >> cur >> adv) {
        WEATHER_DATA& c = s_aLiveTiles[slot.at({lat, lon})].aData[x][y];
        c.u16CurrentData = static_cast<U16>(std::stoi(cur, nullptr, 16));
        c.u16AdvisoryData = static_cast<U16>(std::stoi(adv, nullptr, 16));
        ++n;
    }
    ASSERT_EQ(n, 1024 * corners.size());
}

std::vector<Corner> area(const POSITION& boat) {
    const XmwCorner base = xmw_base_corner(&boat);
    std::vector<Corner> out;
    for (int i = 0; i < XMW_AREA_SLOTS; ++i)
        out.push_back(
            {base.lat + s_sDataBlockOffsets[i].lat, base.lon + s_sDataBlockOffsets[i].lon});
    return out;
}

XmwIconSizes icon_sizes() {
    auto size = [](const ICON& i) {
        return XmwIconSize{static_cast<U8>(G_ICON_u32GetHeight(&i)),
                           static_cast<U8>(G_ICON_u32GetWidth(&i))};
    };
    return {size(XMov_WindD_icon), size(XMov_Lightning_icon), size(XMov_Storm5_icon),
            size(XMov_Storm15_icon), size(XMov_Storm20_icon)};
}

POINT map_of(double lat, double lon) {
    const POSITION p{lat, lon};
    POINT m{};
    nv_DegrToMeter(&p, &m);
    return m;
}

class WeatherCache : public ::testing::Test {
  protected:
    void SetUp() override {
        KORVID_NEED(support::have_program("python3"), "python3");
        U_CONVERT_vInitialiseConversionUtility();
        xmw_reset_state();
        xmw_clear_slots();
        xmw_clear_places_and_alerts();
        s_fAlertRadius = s_fMinAlertRadius =
            static_cast<float>(dConvertToInternal(60.0, D_DISTANCE, U_STAT_MILES));
    }
    void TearDown() override {
        while (MSGHEADER* h = L_MBOX_Receive(M_XMWEATHER))
            mail_dispose(h);
    }
    void set_boat(POINT p) {
        H_DATABASE_bUpdateEverythingS32(FCID("ILAT"), p.y, P_NORMAL, D_UNKNOWN, nullptr,
                                        DB_NO_TIMEOUT);
        H_DATABASE_bUpdateEverythingS32(FCID("ILON"), p.x, P_NORMAL, D_UNKNOWN, nullptr,
                                        DB_NO_TIMEOUT);
    }
};

std::string flags_text(const DATA_DETAIL& d) {
    std::string s;
    if (d.bLightning) s += "L";
    if (d.bHail) s += "H";
    if (d.bHailNow) s += "N";
    if (d.bShear) s += "S";
    if (d.bShearNow) s += "T";
    if (d.bStorm) s += "F";
    if (d.u8Wind) s += "W" + std::to_string(d.u8Wind);
    return s.empty() ? "-" : s;
}

TEST_F(WeatherCache, ScreenTilesEqualTheReferenceRenderer) {
    const POSITION boat{28.0, -81.75};
    const std::vector<Corner> corners = area(boat);
    load_blocks(corners);
    std::string blocks;
    for (const Corner& c : corners)
        blocks += " " + std::to_string(c.first) + " " + std::to_string(c.second);
    struct Case {
        double lat, lon; // the tile's upper-left corner
        S32 scale;
        bool forecast;
    } cases[] = {
        {28.6, -81.7, 2400, false},   // a cell of about 16 pixels, over the storm
        {28.6, -81.7, 2400, true},    // the forecast levels and storms
        {30.9, -83.9, 300, false},    // zoomed out: cells of two pixels, over block edges
        {28.45, -81.5, 20000, false}, // zoomed in: one cell over the tile
        {25.3, -79.4, 2400, false},   // the area's south-east edge
    };
    const XmwIconSizes icons = icon_sizes();
    for (const Case& c : cases) {
        const POINT ul = map_of(c.lat, c.lon);
        const S32 span = static_cast<S32>((128LL << 20) / c.scale);
        const POINT lr{ul.x + span, ul.y - span};
        const XMWEATHER_DATA_SELECTION sel =
            c.forecast ? XMWEATHER_FORECAST_DATA : XMWEATHER_CURRENT_DATA;
        auto* tile = static_cast<SCREEN_TILE*>(calloc(1, sizeof(SCREEN_TILE)));
        const XmwRenderResult r = xmw_render_tile(
            tile, s_aLiveTiles, {ul, lr, c.scale, sel, XMW_ALL_SLOTS}, XMW_RESOLUTION, icons);
        ASSERT_TRUE(r.rendered) << c.lat << " " << c.lon;
        EXPECT_TRUE(tile->Header.bValid);
        for (S32 v : {r.ptStart.x, r.ptStart.y, r.ptEnd.x, r.ptEnd.y}) {
            EXPECT_GE(v, 0);
            EXPECT_LE(v, 128);
        }
        const std::string ref =
            wxgen("tile " + std::to_string(ul.x) + " " + std::to_string(ul.y) + " " +
                  std::to_string(lr.x) + " " + std::to_string(lr.y) + " " +
                  std::to_string(c.scale) + blocks + (c.forecast ? " --forecast" : ""));
        ASSERT_FALSE(ref.empty());
        std::map<std::pair<int, int>, std::string> want;
        std::istringstream in(ref);
        for (std::string line; std::getline(in, line);) {
            std::istringstream f(line);
            int x, y;
            f >> x >> y;
            std::string rest;
            std::getline(f, rest);
            want[{x, y}] = rest.substr(1);
        }
        int differing = 0, flagged = 0;
        for (int x = 0; x < 128; ++x) {
            for (int y = 0; y < 128; ++y) {
                const DATA_DETAIL& d = tile->aDetail[x][y];
                std::string got;
                for (int k = 0; k < 15; ++k)
                    got += std::to_string(d.au8Weather[k]) + " ";
                got += flags_text(d);
                flagged += got.back() != '-';
                const auto it = want.find({x, y});
                const std::string expect =
                    it != want.end() ? it->second : "0 0 0 0 0 0 0 1 0 0 0 0 0 0 0 -";
                if (got != expect && ++differing <= 5)
                    ADD_FAILURE() << c.lat << " " << c.lon << " at " << c.scale << " pixel " << x
                                  << "," << y << ": " << got << " where " << expect;
            }
        }
        EXPECT_EQ(differing, 0);
        if (c.lat == 28.6 && !c.forecast) {
            EXPECT_GT(flagged, 0) << "no icon on the storm";
        }
        free(tile);
    }
}

TEST_F(WeatherCache, NoTileIsRenderedWhereNoBlockLiesOrAtNoScale) {
    load_blocks({{29, -82}});
    auto* tile = static_cast<SCREEN_TILE*>(calloc(1, sizeof(SCREEN_TILE)));
    const POINT ul = map_of(40, -100), lr = map_of(39, -99);
    EXPECT_FALSE(xmw_render_tile(tile, s_aLiveTiles, {ul, lr, 2400, XMWEATHER_CURRENT_DATA, 77},
                                 XMW_RESOLUTION, icon_sizes())
                     .rendered);
    EXPECT_FALSE(tile->Header.bValid);
    const POINT a = map_of(28.5, -81.5), b = map_of(28, -81);
    EXPECT_FALSE(xmw_render_tile(tile, s_aLiveTiles, {a, b, 0, XMWEATHER_CURRENT_DATA, 77},
                                 XMW_RESOLUTION, icon_sizes())
                     .rendered);
    // Equal latitudes still render one row of cells.
    const POINT c{a.x, a.y}, d{b.x, a.y};
    EXPECT_TRUE(xmw_render_tile(tile, s_aLiveTiles, {c, d, 2400, XMWEATHER_CURRENT_DATA, 77},
                                XMW_RESOLUTION, icon_sizes())
                    .rendered);
    free(tile);
}

TEST_F(WeatherCache, ACodeFifteenCellVotesAndCountsAsNoData) {
    load_blocks({{29, -82}});
    DATA_TILE& t = s_aLiveTiles[0];
    for (auto& column : t.aData)
        for (WEATHER_DATA& c : column)
            c = {0x0800, 0x8000}; // code 8: the least severe
    t.aData[16][16] = {0x0F00, 0x8000};
    auto* tile = static_cast<SCREEN_TILE*>(calloc(1, sizeof(SCREEN_TILE)));
    // Inside the cell's corner, so the cell is the first the tile meets.
    const POINT ul = map_of(28.0 - 1 / 64.0, -81.0 + 1 / 64.0);
    const XmwRenderResult r = xmw_render_tile(
        tile, s_aLiveTiles, {ul, {ul.x + 50000, ul.y - 50000}, 2400, XMWEATHER_CURRENT_DATA, 0},
        XMW_RESOLUTION, icon_sizes());
    ASSERT_TRUE(r.rendered);
    EXPECT_EQ(tile->aDetail[2][125].au8Weather[7], 2); // the start vote and the cell's
    free(tile);
    // The summary takes it as "No Data", which outranks code 8.
    set_boat(map_of(28.0, -81.0));
    s_u8MinAreaOfInterestDataIdx = 0;
    T_XMWEATHER_DATA_vUpdateInfoBoxValues(0);
    U32 code = 0;
    ASSERT_TRUE(db_read_valid_u32(FCID("IXCC"), &code));
    EXPECT_EQ(code, 7u);
}

// The summary items as wxgen has them at the boat, each checked.
void expect_wxgens_summary(POINT at) {
    std::istringstream in(wxgen("summary-mm " + std::to_string(at.x) + " " + std::to_string(at.y)));
    int items = 0;
    std::string key;
    U32 want;
    while (in >> key >> want) {
        DB_DATA_TYPE v{};
        BOOLEAN valid = FALSE;
        ASSERT_TRUE(
            H_DATABASE_bFetch(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), &v, &valid, nullptr))
            << key;
        EXPECT_EQ(v.u32Val, want) << key;
        ++items;
    }
    EXPECT_EQ(items, 6);
}

// Read lowest slot first, as the first download reads them; then, as the
// stale scan takes them after a spell of failed reads (a receiver that sent
// garbage), highest slot first, two rounds: each round's summary is the
// whole area's.
TEST_F(WeatherCache, TheSummaryEqualsWxgensInEitherOrderOfTheBlocks) {
    const POSITION boat{28.0, -81.75};
    const POINT at = map_of(boat.lat, boat.lon);
    POSITION back;
    nv_MeterToDegr(&at, &back);
    load_blocks(area(back));
    set_boat(at);
    for (U32 i = 0; i < XMW_AREA_SLOTS; ++i)
        T_XMWEATHER_DATA_vUpdateInfoBoxValues(i);
    expect_wxgens_summary(at);
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        for (U32 i = XMW_AREA_SLOTS; i-- > 0;)
            T_XMWEATHER_DATA_vUpdateInfoBoxValues(i);
        expect_wxgens_summary(at);
    }
}

// The summary and the nearest-weather search count a cell exactly at the
// alert radius; the alert check frees only what lies beyond it.
TEST_F(WeatherCache, TheAlertRadiusIncludesItsEdge) {
    load_blocks({{29, -82}});
    DATA_TILE& t = s_aLiveTiles[0];
    for (auto& column : t.aData)
        for (WEATHER_DATA& c : column)
            c = {0x0000, 0x8000};
    t.aData[10][0] = {0x2000, 0x0580}; // lightning, alert 5, at 29 N
    const POINT boat = map_of(29.0 - 0.9, -82.0 + 10 / 16.0);
    set_boat(boat);
    POSITION cell;
    const POINT cellMM = map_of(29.0, -82.0 + 10 / 16.0);
    nv_MeterToDegr(&cellMM, &cell);
    const float edge = T_XMWEATHER_DATA_fDistanceBetweenPoints(boat, cellMM);
    for (float radius : {edge, std::nextafter(edge, 0.0f)}) {
        s_fAlertRadius = radius;
        s_u8MinAreaOfInterestDataIdx = 0;
        T_XMWEATHER_DATA_vUpdateInfoBoxValues(0);
        BOOLEAN lightning = FALSE;
        ASSERT_TRUE(db_read_valid_bool(FCID("IXCL"), &lightning));
        EXPECT_EQ(lightning, radius == edge ? TRUE : FALSE) << radius;
    }
    // The alert added at the edge stays at the edge and goes just inside it.
    s_fAlertRadius = edge;
    s_u8MinAreaOfInterestDataIdx = 0;
    T_XMWEATHER_DATA_vUpdateInfoBoxValues(0);
    U32 index = static_cast<U32>(-1);
    WEATHER_ALERT_DATA* a = nullptr;
    ASSERT_TRUE(T_XMWEATHER_DATA_bScanAlertDisplayList(&index, &a));
    EXPECT_EQ(a->s8AlertType, 5);
    T_XMWEATHER_DATA_vVerifyAlertDisplayList();
    EXPECT_EQ(a->s8AlertType, 5);
    s_fAlertRadius = std::nextafter(edge, 0.0f);
    T_XMWEATHER_DATA_vVerifyAlertDisplayList();
    EXPECT_EQ(a->s8AlertType, -1);
    index = static_cast<U32>(-1);
    EXPECT_FALSE(T_XMWEATHER_DATA_bScanAlertDisplayList(&index, &a));
}

TEST_F(WeatherCache, ARepeatedAlertCodeWarnsOnceAndANewCodeAgain) {
    load_blocks({{29, -82}});
    DATA_TILE& t = s_aLiveTiles[0];
    for (auto& column : t.aData)
        for (WEATHER_DATA& c : column)
            c = {0x0000, 0x8000};
    // Alerts are taken from cells of even column and row, column by column.
    t.aData[14][14].u16AdvisoryData = 0x0580;
    t.aData[14][16].u16AdvisoryData = 0x0580;
    t.aData[16][14].u16AdvisoryData = 0x0980;
    t.aData[16][16].u16AdvisoryData = 0x0980;
    t.aData[16][17].u16AdvisoryData = 0x0380; // odd row: not an alert cell
    set_boat(map_of(28.0, -81.0));
    s_u8MinAreaOfInterestDataIdx = 0;
    T_XMWEATHER_DATA_vUpdateInfoBoxValues(0);
    std::vector<int> warnings;
    while (MSGHEADER* h = L_MBOX_Receive(M_XMWEATHER)) {
        auto* w = reinterpret_cast<MSG_XMWEATHER_WARNING_ALERT*>(h);
        if (w->header.Cmd == CMD_ID_XMWEATHER_WARNING_ALERT) warnings.push_back(w->u8AlertType);
        mail_dispose(h);
    }
    EXPECT_EQ(warnings, (std::vector<int>{5, 9}));
    EXPECT_EQ(s_u32MaxAlertDisplayCount, 4u);
    // The next pass over the same block warns of its first alert again.
    s_u8MinAreaOfInterestDataIdx = 0;
    T_XMWEATHER_DATA_vUpdateInfoBoxValues(0);
    int again = 0;
    while (MSGHEADER* h = L_MBOX_Receive(M_XMWEATHER)) {
        again += reinterpret_cast<GENERIC_MESSAGE*>(h)->Cmd == CMD_ID_XMWEATHER_WARNING_ALERT;
        mail_dispose(h);
    }
    EXPECT_EQ(again, 0) << "the alerts were known: nothing changed";
    EXPECT_EQ(s_u32MaxAlertDisplayCount, 4u);
}

TEST_F(WeatherCache, PlacesAreFoundByIdOrInTheirBox) {
    for (int i = 0; i < XMW_CITIES; ++i) {
        s_aXMWeatherCityInfo[i][3] = static_cast<U8>(i);
        s_aXMWeatherCityInfo[i][4] = 1;
    }
    U8 rec[XMW_PLACE_BYTES];
    // New York City (93) and Newark (94) share a box of 40 km: the later wins.
    const POINT nyc = map_of(40.78, -73.91);
    ASSERT_TRUE(T_XMWEATHER_DATA_bLocateCity(XMW_NO_PLACE, nyc, 40000, rec));
    EXPECT_EQ(rec[3], 94);
    ASSERT_TRUE(T_XMWEATHER_DATA_bLocateCity(XMW_NO_PLACE, nyc, 1000, rec));
    EXPECT_EQ(rec[3], 93);
    EXPECT_FALSE(T_XMWEATHER_DATA_bLocateCity(XMW_NO_PLACE, map_of(45, -40), 1000, rec));
    ASSERT_TRUE(T_XMWEATHER_DATA_bLocateCity(12, nyc, 0, rec));
    EXPECT_EQ(rec[3], 12);
    EXPECT_FALSE(T_XMWEATHER_DATA_bLocateCity(300, nyc, 0, rec));
    POSITION p;
    EXPECT_TRUE(T_XMWEATHER_DATA_bGetCityLocation(155, &p));
    EXPECT_FALSE(T_XMWEATHER_DATA_bGetCityLocation(156, &p));
}

// The alert radius, 60 statute miles, is 96,560.6 m. The unit measures a
// rhumb line at a nautical mile a minute of latitude on a course taken from
// map metres (a Mercator of the reduced latitude): against RhumbSolve on the
// map's sphere of 6,378,388 m a point at the radius lies within 0.3 % of it
// on every course. Where exactly the edge falls is the unit's own measure
// (TheAlertRadiusIncludesItsEdge).
TEST_F(WeatherCache, DistancesAgreeWithRhumbSolve) {
    KORVID_NEED(support::have_program("RhumbSolve"), "RhumbSolve (geographiclib-tools)");
    const double radius = 96560.6;
    const POINT boat = map_of(28.0, -81.75);
    for (int course : {0, 45, 90, 135, 200, 270, 300}) {
        const auto out = support::command_output("echo 28 -81.75 " + std::to_string(course) +
                                                 " 96560.6 | RhumbSolve -e 6378388 0");
        ASSERT_TRUE(out) << course;
        double lat = 0, lon = 0;
        ASSERT_EQ(sscanf(out->c_str(), "%lf %lf", &lat, &lon), 2) << *out;
        const float d = T_XMWEATHER_DATA_fDistanceBetweenPoints(boat, map_of(lat, lon));
        EXPECT_NEAR(d / radius, 1.0, 0.003) << course;
    }
}

MSG_XMWEATHER_INFO_MENU_RESPONSE menu_answer() {
    MSG_XMWEATHER_INFO_MENU_RESPONSE r{};
    while (MSGHEADER* h = L_MBOX_Receive(M_XMWEATHER)) {
        auto* m = reinterpret_cast<MSG_XMWEATHER_INFO_MENU_RESPONSE*>(h);
        if (m->header.Cmd == CMD_ID_XMWEATHER_INFO_MENU_RESPONSE) r = *m;
        mail_dispose(h);
    }
    return r;
}

// "Nearest weather" is heavy weather (codes 12 to 14) or wind level 2
// exactly; a boat on a city's marker has that city at once.
TEST_F(WeatherCache, NearestWeatherAndNearestCity) {
    load_blocks({{29, -82}});
    DATA_TILE& t = s_aLiveTiles[0];
    for (auto& column : t.aData)
        for (WEATHER_DATA& c : column)
            c = {0x0000, 0x8000};
    set_boat(map_of(28.0, -81.0));
    t.aData[18][16].u16AdvisoryData = 0x8003; // wind level 3, nearer
    t.aData[20][16].u16AdvisoryData = 0x8002; // wind level 2
    T_XMWEATHER_DATA_vLocateNearestWeather(INFO_MENU_NEAREST_WEATHER);
    MSG_XMWEATHER_INFO_MENU_RESPONSE r = menu_answer();
    EXPECT_TRUE(r.bResultFound);
    EXPECT_DOUBLE_EQ(r.posWeatherLocation.lon, -82.0 + 20 / 16.0);
    EXPECT_DOUBLE_EQ(r.posWeatherLocation.lat, 28.0);
    T_XMWEATHER_DATA_vLocateNearestWeather(INFO_MENU_NEAREST_LIGHTNING);
    EXPECT_FALSE(menu_answer().bResultFound);
    t.aData[25][16].u16CurrentData = 0x0D00; // heavy freezing rain, farther
    t.aData[17][16].u16CurrentData = 0x0001; // shear now, nearest
    T_XMWEATHER_DATA_vLocateNearestWeather(INFO_MENU_NEAREST_STORM);
    r = menu_answer();
    EXPECT_TRUE(r.bResultFound);
    EXPECT_DOUBLE_EQ(r.posWeatherLocation.lon, -82.0 + 17 / 16.0);

    const POSITION orlando = s_aXMWeatherCityLocation[99];
    T_XMWEATHER_DATA_vLocateNearestCity(orlando, map_of(orlando.lat, orlando.lon), nullptr);
    r = menu_answer();
    EXPECT_TRUE(r.bResultFound);
    EXPECT_DOUBLE_EQ(r.posWeatherLocation.lat, orlando.lat);
    EXPECT_DOUBLE_EQ(r.posWeatherLocation.lon, orlando.lon);
    // Out at sea, no city within the radius.
    const POSITION sea{30.0, -70.0};
    T_XMWEATHER_DATA_vLocateNearestCity(sea, map_of(sea.lat, sea.lon), nullptr);
    EXPECT_FALSE(menu_answer().bResultFound);
}

} // namespace
