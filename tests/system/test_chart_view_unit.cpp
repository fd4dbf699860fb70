// The chart panes in a whole unit: the harbour card of chartfixture, a fix
// by the harbour fed on the NMEA port, and the chart view as a person sees
// it north up, heading up, zoomed, panned with the cursor, in
// chart-plus-chart and far from any chart, compared with reviewed goldens
// (the chart part of the screen, right of the readout column whose sonar
// values move), with the land and the grid where PROJ's Mercator puts them;
// the harbour's port icon by the coast, from the chart file's own port
// services; the vessel offset of a moving boat; the custom detail level's layer
// switches in the menu opened from the chart view; and a lake card of
// lakecard drawn by the lake library around the boat.
#include "support/files.h"
#include "support/golden.h"
#include "support/nmea_fix.h"
#include "support/paths.h"
#include "support/screen.h"
#include "support/unit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using namespace support;

constexpr int kChartX = 160, kChartW = 640, kH = 480;

// Runs a command of the fixture writers, quietly.
void write(const std::string& cmd) {
    ASSERT_EQ(system((cmd + " > /dev/null").c_str()), 0) << cmd;
}

class ChartView : public ::testing::Test {
  protected:
    void SetUp() override {
        start([](const std::string& root) {
            write(std::string(CHARTFIXTURE) + " " + HARBOUR_SPEC + " '" + root + "/cards/0'");
        });
    }
    // A unit with the cards the writer puts under its root, fed a fix.
    void start(const std::function<void(const std::string&)>& cards) {
        unit_ = std::make_unique<Unit>([&](const std::string& root) {
            cards(root);
            ASSERT_TRUE(seed_settings(root, "SQCD=1"));
        });
        ASSERT_TRUE(unit_->started()) << unit_->log();
        const int fd = unit_->far_end("ttyS0");
        ASSERT_GE(fd, 0);
        fix_.start(fd);
    }
    Unit& u() { return *unit_; }
    // The harbour's chart is set up and the fix has reached the unit.
    bool ready() {
        return eventually([&] {
            return u().dump("charts").find("available 1") != std::string::npos &&
                   !u().setting("ILAT").empty();
        });
    }
    // Sets an item and waits for it, feeding the fix meanwhile.
    void set(const std::string& key, const std::string& value) {
        ASSERT_TRUE(u().control("setting " + key + " " + value));
        ASSERT_TRUE(eventually([&] { return u().setting(key) == value; })) << key;
    }
    // Presses `key` as a person does, again only when a press changed
    // nothing (a press before the view took the keys is lost), until `done`.
    bool press_until(const std::string& key, const std::function<bool()>& done) {
        return eventually(
            [&] {
                if (done()) return true;
                u().keys(key);
                return eventually(done, 10000, 200);
            },
            60000);
    }
    // The outline comes first and the detail after: on a loaded machine the
    // outline can stand still for a while, so a steady screen is compared
    // until it is the golden (or the bound passes).
    ::testing::AssertionResult shows(const std::string& name) {
        ::testing::AssertionResult last = ::testing::AssertionFailure() << "no steady screen";
        eventually(
            [&] {
                std::vector<U16> px;
                if (!steady_screen(u(), px, [] {})) return false;
                last = matches_golden(KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL, name,
                                      crop(px, kChartX, 0, kChartW, kH), kChartW, kH);
                return static_cast<bool>(last);
            },
            60000, 500);
        return last;
    }
    // The harbour north up at scale 17 with its grid, as its golden shows it.
    ::testing::AssertionResult harbour_north_up() {
        if (!ready()) return ::testing::AssertionFailure() << "no charts or no fix\n" << u().log();
        set("SCLG", "1");
        set("SNCS", "17");
        set("CVEW", "28");
        return shows("chart_north_up");
    }
    // The steady screen as it is now, against the golden (no second try: a
    // stale picture that a later redraw would replace fails here).
    ::testing::AssertionResult shows_now(const std::string& name) {
        std::vector<U16> px;
        if (!steady_screen(u(), px, [] {}))
            return ::testing::AssertionFailure() << "no steady screen";
        return matches_golden(KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL, name,
                              crop(px, kChartX, 0, kChartW, kH), kChartW, kH);
    }
    // The steady screen handed to a python3-pyproj check with its
    // arguments after the screen's file.
    ::testing::AssertionResult proj_check(const char* script, const std::string& args) {
        std::vector<U16> px;
        if (!steady_screen(u(), px, [] {}))
            return ::testing::AssertionFailure() << "no steady screen";
        const std::string raw = u().path("/host/check.raw");
        FILE* f = fopen(raw.c_str(), "wb");
        if (!f) return ::testing::AssertionFailure() << raw;
        fwrite(px.data(), sizeof(U16), px.size(), f);
        fclose(f);
        const std::string cmd =
            std::string("/usr/bin/python3 ") + script + " " + raw + " " + args + " 2>&1";
        std::string out;
        FILE* p = popen(cmd.c_str(), "r");
        char buf[256];
        while (p && fgets(buf, sizeof buf, p))
            out += buf;
        const int rc = p ? pclose(p) : -1;
        if (rc != 0) return ::testing::AssertionFailure() << cmd << "\n" << out;
        return ::testing::AssertionSuccess() << out;
    }
    // The no-chart grid's meridians and parallels with the published scale
    // around the boat.
    ::testing::AssertionResult grid_where_proj_puts_it(double spacing) {
        char args[160];
        snprintf(args, sizeof args, "%s %s %s %.12f 480 240", u().setting("ILAT").c_str(),
                 u().setting("ILON").c_str(), u().setting("ICPM").c_str(), spacing);
        return proj_check(CHART_GRID_CHECK, args);
    }
    // The harbour's land around the view's centre: the boat, or the cursor
    // while it is on.
    // The pane draws a new scale's outline first and its filled land once
    // the background render is done, which on a loaded machine can hold
    // still long enough to pass for the settled picture: the check is made
    // again until it holds, and its last answer is the one reported.
    ::testing::AssertionResult land_where_proj_puts_it() {
        ::testing::AssertionResult last = ::testing::AssertionFailure() << "not checked";
        eventually(
            [&] {
                const bool cursor = u().setting("ICAC") == "1";
                const std::string args = u().setting(cursor ? "ICLT" : "ILAT") + " " +
                                         u().setting(cursor ? "ICLN" : "ILON") + " " +
                                         u().setting("ICPM") + " 480 240 " + HARBOUR_SPEC;
                last = proj_check(CHART_LAND_CHECK, args);
                return static_cast<bool>(last);
            },
            60000, 1000);
        return last;
    }
    std::unique_ptr<Unit> unit_;
    SteadyFix fix_; // ends before the unit goes
};

TEST_F(ChartView, TheHarbourAroundTheBoatAsAPersonSeesIt) {
    ASSERT_TRUE(ready()) << u().log();
    set("SCLG", "1");
    set("SNCS", "17");
    set("CVEW", "28");
    ASSERT_TRUE(eventually([&] { return !u().setting("ICPM").empty(); })) << u().log();
    // The scale of the picture shown: the harbour map's own, near the
    // nominal 2^15 pixels per 2^20 map metres of scale 17.
    const long icpm = std::stol(u().setting("ICPM"));
    EXPECT_GT(icpm, 1 << 14);
    EXPECT_LT(icpm, 1 << 16);
    EXPECT_TRUE(shows("chart_north_up"));
    set("SCOR", "1");
    EXPECT_TRUE(shows("chart_heading_up"));
    set("SCOR", "0");
    // Zoomed out by a key, as a person does: pressed again only when a
    // press did nothing (a press before the view took the keys is lost).
    ASSERT_TRUE(press_until("ZOOM_OUT", [&] { return u().setting("SNCS") != "17"; })) << u().log();
    EXPECT_EQ(u().setting("SNCS"), "18");
    EXPECT_TRUE(shows("chart_zoomed_out"));
    // Panned by the arrow keys: the chart follows the cursor, and EXIT
    // brings the boat back to the middle.
    const std::string boatLon = u().setting("ILON");
    ASSERT_TRUE(press_until("RIGHT", [&] { return u().setting("ICAC") == "1"; })) << u().log();
    u().keys("RIGHT RIGHT DOWN DOWN");
    ASSERT_TRUE(eventually([&] {
        return !u().setting("ICLN").empty() && std::stol(u().setting("ICLN")) > std::stol(boatLon);
    }));
    EXPECT_TRUE(shows("chart_panned"));
    ASSERT_TRUE(press_until("EXIT", [&] { return u().setting("ICAC") == "0"; })) << u().log();
    EXPECT_TRUE(shows("chart_zoomed_out"));
    // Chart plus chart: both panes drawn, each at its own scale.
    set("SNCL", "16");
    set("CVEW", "26");
    // (Which picture a split pane shows first depends on the chart task's
    // timing: each pane is checked to hold a chart, not against a golden.)
    std::vector<U16> px;
    ASSERT_TRUE(steady_screen(u(), px, [] {}));
    const auto inked = [&](int x0, int x1) {
        int n = 0;
        for (int r = 0; r < kH; ++r)
            for (int x = x0; x < x1; ++x)
                n += px[r * 800 + x] != 0xFFFF;
        return n;
    };
    EXPECT_GT(inked(170, 470), 200);
    EXPECT_GT(inked(490, 800), 5000); // the land by the harbour
    // Far from the harbour: the grid and "No Chart".
    set("CVEW", "28");
    fix_.move_to("3000.000,N,08000.000,W");
    ASSERT_TRUE(eventually([&] { return u().setting("ILON").rfind('-', 0) == 0; }));
    EXPECT_TRUE(shows("chart_no_chart"));
    // Its meridians and parallels where PROJ's Mercator puts their round
    // values, at scale 18 (5') and zoomed in by a key to 17 (2').
    EXPECT_TRUE(grid_where_proj_puts_it(1.0 / 12));
    const std::string before = u().setting("ICPM");
    ASSERT_TRUE(press_until("ZOOM_IN", [&] { return u().setting("SNCS") != "18"; }));
    ASSERT_EQ(u().setting("SNCS"), "17");
    // The pane publishes the new scale when it draws at it: the screen
    // and the scale are read once it has.
    ASSERT_TRUE(eventually([&] { return u().setting("ICPM") != before; }));
    EXPECT_TRUE(grid_where_proj_puts_it(1.0 / 30));
}

// The harbour's land where PROJ's Mercator puts it, north up at scales 17
// and 18.
TEST_F(ChartView, TheLandWhereProjPutsIt) {
    ASSERT_TRUE(harbour_north_up());
    EXPECT_TRUE(land_where_proj_puts_it());
    // The pane publishes the new scale when it draws at it: until then the
    // scale read would be the old one beside the new picture.
    const std::string before = u().setting("ICPM");
    set("SNCS", "18");
    ASSERT_TRUE(eventually([&] { return u().setting("ICPM") != before; })) << before;
    EXPECT_TRUE(land_where_proj_puts_it());
}

// The harbour's port, a site of the chart file's own port services by the
// coast at 43.525 N 10.367 E, drawn by its icon east of a boat on its
// parallel at 10.35 E, at scale 15 (ports show below 16): the icon centred
// where the published scale puts the port.
TEST_F(ChartView, TheHarbourPortIconWhereThePortIs) {
    ASSERT_TRUE(ready()) << u().log();
    fix_.move_to("4331.500,N,01021.000,E");
    const auto lon = [&] {
        const std::string x = u().setting("ILON");
        return x.empty() ? 0L : std::stol(x);
    };
    // 10.35 E: 1152202 map metres.
    ASSERT_TRUE(eventually([&] { return std::labs(lon() - 1152202) < 50; })) << u().log();
    set("SNCS", "15");
    set("CVEW", "28");
    ASSERT_TRUE(shows("chart_port"));
    constexpr long kPortX = 1154095; // 10.367 E
    const double icpm = std::stod(u().setting("ICPM"));
    const double want = 480 + (kPortX - lon()) * icpm / 1048576.0;
    // The icon's inked columns on the boat's row band, near where it belongs.
    std::vector<U16> px;
    ASSERT_TRUE(steady_screen(u(), px, [] {}));
    int left = 800, right = -1;
    for (int r = 225; r < 255; ++r)
        for (int x = static_cast<int>(want) - 25; x <= static_cast<int>(want) + 25 && x < 800; ++x)
            if (px[r * 800 + x] != 0xFFFF) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GE(right, left) << "no icon near column " << want;
    EXPECT_NEAR((left + right) / 2.0, want, 1.5);
}

// With the vessel offset on, a boat faster than the offset speed (5 mph)
// is drawn towards the pane's edge behind it: the view's centre moves
// ahead along the boat's heading to the rectangle a third of the window's
// size around the middle (800 x 480: 266.7 x 160 pixels); heading 60
// degrees north up, that ray leaves it through the right side, 30 degrees
// above the horizontal. Slowed to a stop, the boat comes back to the middle.
TEST_F(ChartView, TheVesselOffsetMovesTheBoatTowardsTheEdgeBehindIt) {
    ASSERT_TRUE(ready()) << u().log();
    set("SVOS", "1");
    set("CVEW", "28");
    fix_.motion("12.0", "60.0");
    // The offsets are floats the settings list shows by their bits.
    const auto offset = [&](const char* key) {
        const std::string v = u().setting(key);
        // The offsets are float items: the dump writes the value they hold.
        return v.empty() || v == "invalid" ? 0.0f : std::stof(v);
    };
    const auto icpm = [&] {
        const std::string v = u().setting("ICPM");
        return v.empty() || v == "invalid" ? 0.0 : std::stod(v);
    };
    // The offset follows the heading, which reaches the fixes' course a fix
    // or two after the first offset is set: wait for the course's offset.
    const auto near = [](double a, double b) { return std::fabs(a - b) <= 1.0; };
    double x = 0, y = 0;
    EXPECT_TRUE(eventually([&] {
        if (icpm() <= 0) return false;
        const double perPixel = 1048576.0 / icpm();
        x = offset("OSXS") / perPixel;
        y = offset("OSYS") / perPixel;
        return near(x, 800.0 / 3) && near(y, 800.0 / 3 * std::tan(M_PI / 6));
    })) << "offset "
        << x << " " << y << " pixels\n"
        << u().log();
    fix_.motion("0.0", "60.0");
    EXPECT_TRUE(eventually([&] { return offset("OSXS") == 0 && offset("OSYS") == 0; }));
}

// Detail level "Custom" adds the custom layer switches to the Chart tab of
// the main menu, opened from the chart view; another level takes them away.
TEST_F(ChartView, TheCustomDetailLevelPutsTheLayerSwitchesInTheChartTab) {
    ASSERT_TRUE(ready()) << u().log();
    ASSERT_TRUE(show_view(u(), "28"));
    ASSERT_TRUE(keys_free(u(), "28"));
    std::vector<std::string> rows;
    const auto offered = [&] {
        return std::any_of(rows.begin(), rows.end(), [](const std::string& r) {
            return r.rfind("Custom Chart Layers", 0) == 0;
        });
    };
    set("SCDL", "4");
    ASSERT_TRUE(main_tab_rows(u(), "Chart", rows));
    ASSERT_TRUE(offered()) << ::testing::PrintToString(rows);
    // The other rows by their titles (the detail level's value changes).
    const auto titles = [&] {
        std::vector<std::string> out;
        for (const std::string& r : rows)
            if (r.rfind("Custom Chart Layers", 0) != 0) out.push_back(r.substr(0, r.find('\t')));
        return out;
    };
    const std::vector<std::string> others = titles();
    set("SCDL", "3");
    ASSERT_TRUE(main_tab_rows(u(), "Chart", rows));
    EXPECT_FALSE(offered()) << ::testing::PrintToString(rows);
    EXPECT_EQ(titles(), others) << "the other rows stay";
}

// A pulled card's chart leaves the screen once the unit has set its charts
// up without it, though the boat stands still and nothing else changes.
TEST_F(ChartView, APulledCardsChartLeavesTheScreen) {
    ASSERT_TRUE(harbour_north_up());
    std::filesystem::remove_all(u().path("/cards/0"));
    ASSERT_TRUE(eventually([&] { return u().logged("MMC card in slot 0 gone"); })) << u().log();
    ASSERT_TRUE(eventually([&] {
        const std::string charts = u().dump("charts");
        return charts.find("available 1") != std::string::npos &&
               charts.find("\nchart ") == std::string::npos;
    })) << u().dump("charts");
    EXPECT_TRUE(shows_now("chart_card_pulled"));
}

// Zoomed out step by step past what the harbour's coarsest map can show:
// every step draws the pane at the scale asked for (the map smaller, or the
// chartless grid), so the picture and its scale bar change with each press,
// and the bar stays within the pane.
TEST_F(ChartView, EveryZoomStepOutDrawsAtTheScaleAskedFor) {
    ASSERT_TRUE(harbour_north_up());
    const auto icpm = [&] {
        const std::string v = u().setting("ICPM");
        return v.empty() || v == "invalid" ? 0.0 : std::stod(v);
    };
    for (int scale = 18; scale <= 25; ++scale) {
        SCOPED_TRACE(scale);
        ASSERT_TRUE(press_until("ZOOM_OUT", [&] {
            return u().setting("SNCS") == std::to_string(scale);
        })) << u().log();
        // Within a factor of two of the scale's nominal 2^(32 - scale)
        // pixels per 2^20 map metres: a map's own zoom steps, or exactly
        // that for the grid.
        const double nominal = std::ldexp(1.0, 32 - scale);
        EXPECT_TRUE(eventually([&] { return icpm() >= nominal / 2 && icpm() <= nominal * 2; }))
            << "ICPM " << icpm() << " for " << nominal;
    }
}

// A fix between the map's edge (about 79.9 degrees) and 80 degrees is not
// taken: the unit reports no fix rather than a boat its maps, cursor and
// distances cannot hold. One just inside the edge is taken.
TEST_F(ChartView, AFixPastTheMapsEdgeIsNotTaken) {
    ASSERT_TRUE(ready()) << u().log();
    const auto lat = [&] {
        const std::string v = u().setting("ILAT");
        return v.empty() || v == "invalid" ? 0L : std::stol(v);
    };
    fix_.move_to("7953.900,N,01020.000,E"); // 79.8983 N
    ASSERT_TRUE(eventually([&] { return lat() > 15430000; })) << u().setting("ILAT");
    EXPECT_LE(lat(), 15433198);
    fix_.move_to("7957.000,N,01020.000,E"); // 79.95 N
    EXPECT_TRUE(eventually([&] { return u().setting("IPFI") == "0"; })) << u().setting("IPFI");
    EXPECT_LE(lat(), 15433198);
}

// The unit's own store with a vector base map, as a unit holds one.
void write_base_map(const std::string& root) {
    write(std::string(CHARTFIXTURE) + " " + LAKE_BASE_CARD + " '" + root + "/usr/korvid'");
}

// A lake card of lakecard's lakes around the fix, written into `dir`.
void write_lake_card(const std::string& dir) {
    write(std::string(LAKECARD) + " '" + dir + "/' --at 43.5,10.33");
}

// A lake card in the top slot beside the base map: the chart view shows the
// lake library's picture of the lake around the boat.
class LakeView : public ChartView {
  protected:
    void SetUp() override {
        start([](const std::string& root) {
            write_base_map(root);
            write_lake_card(root + "/cards/0");
        });
    }
    // The lake card open, the fix in: the chart view at scale 16.
    ::testing::AssertionResult lake_pane() {
        if (!eventually([&] {
                return u().dump("charts").find("available 1") != std::string::npos &&
                       u().setting("IPCS") == "1" && !u().setting("ILAT").empty();
            }))
            return ::testing::AssertionFailure() << "no lake card open\n" << u().log();
        set("SNCS", "16");
        set("CVEW", "28");
        return ::testing::AssertionSuccess();
    }
};

TEST_F(LakeView, TheLakeAroundTheBoat) {
    ASSERT_TRUE(lake_pane());
    EXPECT_TRUE(shows("chart_lake"));
}

// The world base map a unit's root is given (tools/basemap), in its store.
void write_world_map(const std::string& root) {
    write(std::string(BASEMAP) + " '" + root + "/usr/korvid' --chartfixture " + CHARTFIXTURE +
          " --cache " + BASEMAP_CACHE);
}

// A unit with its world base map and no card.
class WorldMap : public ChartView {
  protected:
    void SetUp() override { start(write_world_map); }
};

// With no card the unit shows its own chart: the land and coasts of the
// Mediterranean around the fix at the coarsest scale.
TEST_F(WorldMap, ShowsTheWorldWithoutACard) {
    ASSERT_TRUE(ready()) << u().log();
    set("SNCS", "25");
    set("CVEW", "28");
    EXPECT_TRUE(shows("chart_world"));
}

// A lake card beside the world base map: the lake library's picture of the
// lake around the boat, at the zoom the world map's own steps give it.
class WorldAndLake : public LakeView {
  protected:
    void SetUp() override {
        start([](const std::string& root) {
            write_world_map(root);
            write_lake_card(root + "/cards/0");
        });
    }
};

TEST_F(WorldAndLake, TheLakeDrawsOverTheWorldMap) {
    ASSERT_TRUE(lake_pane());
    EXPECT_TRUE(shows("chart_world_lake"));
}

// Overwrites four bytes of a card file at `offset` (from its end when
// negative), little-endian as the card's numbers are.
void patch(const std::string& path, long offset, U32 value) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(f.good()) << path;
    if (offset < 0)
        f.seekp(offset, std::ios::end);
    else
        f.seekp(offset);
    const char bytes[4] = {static_cast<char>(value), static_cast<char>(value >> 8),
                           static_cast<char>(value >> 16), static_cast<char>(value >> 24)};
    f.write(bytes, 4);
    ASSERT_TRUE(f.good()) << path;
}

// Lake cards put in and pulled while the unit runs, beside the base map.
class LakeCards : public ChartView {
  protected:
    void SetUp() override { start(write_base_map); }
    // A lake card, damaged by `damage` (given its Tarnwl folder), goes in
    // whole: written beside the slot and moved into it.
    void insert(const std::function<void(const std::string&)>& damage) {
        const std::string staging = u().path("/card-staging");
        write_lake_card(staging);
        damage(staging + "/Tarnwl/");
        std::filesystem::rename(staging, u().path("/cards/0"));
    }
    // Pulled, and the card task has seen the slot empty.
    void pull() {
        const size_t before = u().logged_count("MMC card in slot 0 gone");
        std::filesystem::remove_all(u().path("/cards/0"));
        ASSERT_TRUE(eventually([&] {
            return u().logged_count("MMC card in slot 0 gone") > before;
        })) << u().log();
    }
};

// A card refused for its grid table says so, as a card whose tiles cannot be
// read does; pulled, then a good card put in and pulled: the lake library's
// memory is whole again for the good card, which draws, and its pull closes
// it.
TEST_F(LakeCards, AGoodCardAfterARefusedOneOpensAndCloses) {
    ASSERT_TRUE(ready()) << u().log();
    set("SNCS", "16");
    set("CVEW", "28");
    insert([](const std::string& dir) { patch(dir + "mngrddef.bin", 0, 99); });
    ASSERT_TRUE(eventually([&] { return u().logged("lake card: bad grid table"); })) << u().log();
    EXPECT_EQ(u().setting("IPCS"), "0");
    EXPECT_TRUE(shows("chart_lake_refused"));
    pull();
    insert([](const std::string&) {});
    ASSERT_TRUE(eventually([&] { return u().setting("IPCS") == "1"; })) << u().log();
    EXPECT_TRUE(shows("chart_lake"));
    pull();
    ASSERT_TRUE(eventually([&] { return u().setting("IPCS") == "0"; })) << u().log();
    EXPECT_TRUE(u().alive()) << u().log();
}

// A card whose tiles cannot be read (every tile file claims a tile size past
// any tile's) is tried a few times; then the pane says so, and the card is
// read no more.
class DamagedLakeCard : public LakeView {
  protected:
    void SetUp() override {
        start([](const std::string& root) {
            write_base_map(root);
            write_lake_card(root + "/cards/0");
            for (int grid = 1; grid <= 4; ++grid)
                patch(root + "/cards/0/Tarnwl/mn" + std::to_string(grid) + "A.bin", -24,
                      0x7FFFFFFF);
        });
    }
};

TEST_F(DamagedLakeCard, IsGivenUpAfterAFewTriesAndThePaneSaysSo) {
    ASSERT_TRUE(lake_pane());
    ASSERT_TRUE(eventually([&] { return u().logged("cannot be read; not drawn any more"); }))
        << u().log();
    const size_t tries = u().logged_count("lake card: bad tile file");
    EXPECT_TRUE(shows("chart_lake_unreadable"));
    EXPECT_EQ(u().logged_count("lake card: bad tile file"), tries) << "read again";
}

} // namespace
