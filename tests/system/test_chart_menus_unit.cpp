// The Chart tab of the main menu as a person finds it from a first start
// (the quick set-up closed with EXIT, a fix fed on the NMEA port), by keys
// alone: with the harbour card of chartfixture the vector chart's items,
// with a lake card of lakecard the lake chart's (also when it is put in
// and pulled while the unit runs), and with live-chart layer
// folders beside the lake card the layer selectors too, each compared with
// the table of the items the card brings, and the layer selectors also in
// the quick pop-up of the right pane of chart-plus-chart; then what the
// items do to the chart: "Lat/Lon Grid" draws the grid (a reviewed golden),
// "Contour Lines" takes the lake's depth lines away, "Base Layer" opens
// another layer, "Set Simulation Position" moves the simulator's start to
// the cursor.
#include "support/chart_items.h"
#include "support/golden.h"
#include "support/nmea_fix.h"
#include "support/paths.h"
#include "support/screen.h"
#include "support/unit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace support;

constexpr int kChartX = 160, kChartW = 640, kH = 480;

// Runs a command of the fixture writers, quietly.
void write(const std::string& cmd) {
    ASSERT_EQ(system((cmd + " > /dev/null").c_str()), 0) << cmd;
}

// The Chart tab from the tables of its rows, after a first fix: a vector
// card's, and a lake card's with its lake list, without and with live-chart
// layer folders.
const std::set<std::string> kVector = chart_tab_titles({});
const std::set<std::string> kLake = chart_tab_titles({.lakeCard = true, .lakeList = true});
const std::set<std::string> kLakeLiveChart =
    chart_tab_titles({.lakeCard = true, .lakeList = true, .liveChart = true});

// A row's title, without the value the dump writes after a tab.
std::string title(const std::string& row) {
    return row.substr(0, row.find('\t'));
}

std::string listed(const std::set<std::string>& s) {
    std::string out;
    for (const std::string& r : s)
        out += "\n  " + r;
    return out;
}

class ChartMenus : public ::testing::Test {
  protected:
    // A unit on its first start with the cards `cards` writes under its
    // root, fed a fix at `at`, with the quick set-up closed and the chart
    // view on the screen, as a person gets there.
    void start(const std::function<void(const std::string&)>& cards,
               const std::string& at = "4330.000,N,01019.800,E") {
        unit_ = std::make_unique<Unit>([&](const std::string& root) { cards(root); });
        ASSERT_TRUE(unit_->started()) << unit_->log();
        const int fd = unit_->far_end("ttyS0");
        ASSERT_GE(fd, 0);
        fix_.move_to(at);
        fix_.start(fd);
        ASSERT_TRUE(keys_free(u()));
        ASSERT_TRUE(eventually([&] {
            return u().dump("charts").find("available 1") != std::string::npos &&
                   !u().setting("ILAT").empty();
        })) << u().log();
        ASSERT_TRUE(to_chart_view(u()));
    }
    Unit& u() { return *unit_; }

    // The Chart tab's titles once they are `want` (the items come by mail
    // as the chart set-up and the first fix declare them, so the tab is
    // looked over again until they have all come, within a bound).
    ::testing::AssertionResult chart_tab_is(const std::set<std::string>& want) {
        std::set<std::string> seen;
        for (int look = 0; look < 5; ++look) {
            std::vector<std::string> rows;
            ::testing::AssertionResult walked = main_tab_rows(u(), "Chart", rows);
            if (!walked) return walked;
            seen.clear();
            for (const std::string& r : rows)
                seen.insert(title(r));
            if (seen == want) return ::testing::AssertionSuccess();
            eventually([] { return false; }, 2000);
        }
        std::set<std::string> missing, extra;
        std::set_difference(want.begin(), want.end(), seen.begin(), seen.end(),
                            std::inserter(missing, missing.end()));
        std::set_difference(seen.begin(), seen.end(), want.begin(), want.end(),
                            std::inserter(extra, extra.end()));
        return ::testing::AssertionFailure()
               << "missing:" << listed(missing) << "\nnot expected:" << listed(extra);
    }

    // Opens the Chart tab, steps its list to `row` and presses `keys` there
    // ("RIGHT"), then leaves the menu.
    ::testing::AssertionResult in_chart_tab(const std::string& row, const std::string& keys) {
        ::testing::AssertionResult opened = open_main_menu(u());
        if (!opened) return opened;
        std::string menu;
        ::testing::AssertionResult tab = press_until(
            u(), "menu", "RIGHT", "M_MENU",
            [](const std::string& d) { return d.find("tab Chart\n") != std::string::npos; }, 12,
            menu);
        if (!tab) return tab;
        ::testing::AssertionResult result = menu_keys(u(), "DOWN");
        if (result) result = menu_step_to(u(), "DOWN", row);
        if (result) result = menu_keys(u(), keys);
        press_until(
            u(), "menu", "EXIT", "M_MENU",
            [](const std::string& d) { return d.rfind("menu none", 0) == 0; }, 6, menu);
        return result;
    }

    // The chart pane once it holds still.
    std::vector<U16> chart_pane() {
        std::vector<U16> px;
        if (!steady_screen(u(), px, [] {})) return {};
        return crop(px, kChartX, 0, kChartW, kH);
    }

    std::unique_ptr<Unit> unit_;
    SteadyFix fix_; // ends before the unit goes
};

// The harbour card: the vector chart's items. Chart Select, which the chart
// set-up offers before the first fix has made the tab, is there too, and so
// is the detail level without a card change. "Lat/Lon Grid" turned to
// Visible by keys draws the harbour's grid; "Set Simulation Position" with
// the cursor on the chart puts the simulator's start there.
TEST_F(ChartMenus, VectorCardItemsAndWhatTheyDo) {
    start([](const std::string& root) {
        write(std::string(CHARTFIXTURE) + " " + HARBOUR_SPEC + " '" + root + "/cards/0'");
    });
    ASSERT_TRUE(chart_tab_is(kVector));

    ASSERT_EQ(u().setting("SCLG"), "0");
    ASSERT_TRUE(in_chart_tab("Lat/Lon Grid", "RIGHT"));
    ASSERT_TRUE(eventually([&] { return u().setting("SCLG") == "1"; })) << u().log();
    ::testing::AssertionResult grid = ::testing::AssertionFailure() << "no steady screen";
    eventually(
        [&] {
            grid = matches_golden(KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL, "chart_north_up",
                                  chart_pane(), kChartW, kH);
            return static_cast<bool>(grid);
        },
        60000, 500);
    EXPECT_TRUE(grid);

    // The other settings of the card's items step by keys as well (towards
    // the other end from their defaults).
    const struct {
        const char* row;
        const char* key;
        const char* press;
    } items[] = {{"Shaded Depth", "SCSD", "RIGHT"},
                 {"Map Borders", "SCMB", "RIGHT"},
                 {"Spot Soundings", "SCSS", "LEFT"},
                 {"Navaids on Bird's Eye View", "SCSN", "LEFT"},
                 {"Chart Detail Level", "SCDL", "LEFT"}};
    for (const auto& item : items) {
        const std::string before = u().setting(item.key);
        EXPECT_TRUE(in_chart_tab(item.row, item.press)) << item.row;
        EXPECT_TRUE(eventually([&] { return u().setting(item.key) != before; }))
            << item.row << " stays " << before;
    }

    // The cursor moved on the chart, then the item chosen and confirmed.
    ASSERT_TRUE(eventually([&] {
        if (u().setting("ICAC") == "1") return true;
        u().keys("RIGHT");
        return eventually([&] { return u().setting("ICAC") == "1"; }, 5000, 200);
    })) << u().log();
    u().keys("RIGHT RIGHT UP");
    ASSERT_TRUE(eventually([&] { return u().setting("ICLN") != u().setting("ILON"); }));
    const std::string lat = u().setting("ICLT"), lon = u().setting("ICLN");
    ASSERT_TRUE(in_chart_tab("Set Simulation Position", "RIGHT RIGHT"));
    EXPECT_TRUE(eventually([&] {
        return u().setting("SNLT") == lat && u().setting("SNLN") == lon;
    })) << "SNLT "
        << u().setting("SNLT") << " SNLN " << u().setting("SNLN") << ", cursor " << lat << " "
        << lon;
}

// A lake card around the boat: the lake chart's items in place of the
// vector chart's; "Contour Lines" hidden by keys takes the depth lines off
// the lake's picture.
TEST_F(ChartMenus, LakeCardItemsAndTheContourLines) {
    // (Beside the vector base map a unit holds in its own store, over which
    // the lake is drawn.)
    start([](const std::string& root) {
        write(std::string(CHARTFIXTURE) + " " + LAKE_BASE_CARD + " '" + root + "/usr/korvid'");
        write(std::string(LAKECARD) + " '" + root + "/cards/0/' --at 43.5,10.33");
    });
    ASSERT_TRUE(eventually([&] { return u().setting("IPCS") == "1"; })) << u().log();
    ASSERT_TRUE(chart_tab_is(kLake));

    // Zoomed in by keys until the lake's depth lines are apart.
    ASSERT_TRUE(eventually(
        [&] {
            if (u().setting("SNCS") == "14") return true;
            const std::string was = u().setting("SNCS");
            u().keys("ZOOM_IN");
            eventually([&] { return u().setting("SNCS") != was; }, 5000, 200);
            return u().setting("SNCS") == "14";
        },
        60000, 100))
        << u().setting("SNCS");
    // The depth lines are black, and little else is.
    const auto black = [](const std::vector<U16>& px) {
        return std::count(px.begin(), px.end(), U16{0});
    };
    // A steady screen can come between two stages of the drawing at the new
    // scale (on two loaded cores the lake's lines came a stage later): the
    // lines are waited for.
    long lined = 0;
    ASSERT_TRUE(eventually(
        [&] {
            lined = static_cast<long>(black(chart_pane()));
            return lined > 2000;
        },
        60000, 500))
        << lined << " black pixels";
    ASSERT_TRUE(in_chart_tab("Contour Lines", "LEFT"));
    ASSERT_TRUE(eventually([&] { return u().setting("SCCL") == "0"; })) << u().log();
    long without = 0;
    EXPECT_TRUE(eventually([&] {
        const std::vector<U16> now = chart_pane();
        without = now.empty() ? lined : black(now);
        return without < lined / 4;
    })) << lined
        << " black pixels with the lines, " << without << " without";
}

// Live-chart layer folders (GW/ and FV/, each a lake card of their own)
// beside the card's own lake: the base layer and overlay selectors join
// the lake chart's items, and the base layer chosen by keys is opened.
TEST_F(ChartMenus, LiveChartFoldersBringTheLayerSelectors) {
    start([](const std::string& root) {
        for (const char* dir : {"", "GW/", "FV/"})
            write(std::string(LAKECARD) + " '" + root + "/cards/0/" + dir + "' --at 43.5,10.33");
    });
    ASSERT_TRUE(eventually([&] { return u().setting("IPCS") == "1"; })) << u().log();
    ASSERT_TRUE(chart_tab_is(kLakeLiveChart));
    const std::string before = u().setting("CCAB");
    ASSERT_TRUE(in_chart_tab("Base Layer", "RIGHT"));
    EXPECT_TRUE(eventually([&] { return u().setting("CCAB") != before; })) << u().log();

    // The right pane of chart-plus-chart: its quick pop-up, once that side
    // is made the active one there, offers the same three.
    ASSERT_TRUE(show_view(u(), "26"));
    std::string shown;
    const auto pop_up = [&] {
        return press_until(
            u(), "menu", "MENU", "M_MENU",
            [](const std::string& t) { return t.rfind("menu hot", 0) == 0; }, 3, shown);
    };
    ASSERT_TRUE(pop_up()) << shown;
    if (u().setting("CVAS") != "3") {
        ASSERT_TRUE(menu_step_to(u(), "DOWN", "Active Side")) << u().dump("menu");
        ASSERT_TRUE(menu_keys(u(), "RIGHT"));
        ASSERT_TRUE(eventually([&] { return u().setting("CVAS") == "3"; })) << u().log();
        u().keys("EXIT");
        ASSERT_TRUE(eventually([&] { return u().dump("menu").rfind("menu none", 0) == 0; }));
        ASSERT_TRUE(pop_up()) << shown;
    }
    for (const char* row : {"Base Layer\t", "Overlay\t", "Overlay Transparency\t"})
        EXPECT_TRUE(menu_step_to(u(), "DOWN", row)) << row;
}

// Cards swapped while the unit runs with its fix: a lake card put in turns
// the Chart tab to the lake chart's items, and pulled again back to the
// vector chart's. Every item the tasks declared on the way is filed: none
// is dropped for a tab that came after it (Chart Select, declared by the
// chart set-up before the first fix made the Chart tab, and the GPS
// receiver override, declared by the NMEA task before its Nav tab).
TEST_F(ChartMenus, TheChartTabFollowsACardSwap) {
    start([](const std::string& root) {
        write(std::string(CHARTFIXTURE) + " " + LAKE_BASE_CARD + " '" + root + "/usr/korvid'");
    });
    ASSERT_TRUE(chart_tab_is(kVector));

    // The card is written apart and put in whole, as a card goes into a slot.
    const std::string stage = u().root() + "/stage";
    write(std::string(LAKECARD) + " '" + stage + "/' --at 43.5,10.33");
    std::filesystem::rename(stage, u().path("/cards/0"));
    ASSERT_TRUE(eventually([&] { return u().setting("IPCS") == "1"; })) << u().log();
    ASSERT_TRUE(chart_tab_is(kLake));

    std::filesystem::remove_all(u().path("/cards/0"));
    ASSERT_TRUE(eventually([&] { return u().logged("MMC card in slot 0 gone"); })) << u().log();
    ASSERT_TRUE(eventually([&] { return u().setting("IPCS") == "0"; })) << u().log();
    ASSERT_TRUE(chart_tab_is(kVector));

    std::vector<std::string> nav;
    ASSERT_TRUE(main_tab_rows(u(), "Nav", nav));
    EXPECT_TRUE(std::any_of(nav.begin(), nav.end(), [](const std::string& r) {
        return title(r) == "GPS Receiver Override";
    })) << listed(std::set<std::string>(nav.begin(), nav.end()));
    EXPECT_FALSE(u().logged("item dropped")) << u().log();
}

} // namespace
