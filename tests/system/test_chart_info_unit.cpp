// The INFO key on a chart in a whole unit, as a new user tries it: a card
// whose chart carries a harbour with its services (chartfixture), a fix by
// the harbour fed on the NMEA port; INFO opens "Chart Info", "Nearest Port"
// puts the cursor on the harbour and opens the information panel with the
// position, the port and its services; INFO closes it. The panel is
// compared with a reviewed golden.
#include "support/golden.h"
#include "support/need.h"
#include "support/nmea_fix.h"
#include "support/paths.h"
#include "support/screen.h"
#include "support/unit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace support;

std::vector<std::string> panel_lines(const std::string& dump) {
    std::vector<std::string> out;
    std::istringstream in(dump);
    std::string l;
    while (std::getline(in, l))
        if (l.rfind("line ", 0) == 0) out.push_back(l.substr(5));
    return out;
}

class ChartInfo : public ::testing::Test {
  protected:
    void SetUp() override { start(PORTINFO_SPEC, "4330.600,N,01019.000,E"); }
    // A unit with the card `description` describes in slot 0 and a fix at `at`.
    void start(const std::string& description, const std::string& at,
               const std::string& settings = "SQCD=1", const std::string& time = "000000") {
        description_ = description;
        unit_ = std::make_unique<Unit>([&](const std::string& root) {
            const std::string cmd = std::string(CHARTFIXTURE) + " " + description + " '" + root +
                                    "/cards/0' > /dev/null";
            ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
            ASSERT_TRUE(seed_settings(root, settings));
        });
        ASSERT_TRUE(unit_->started()) << unit_->log();
        const int fd = unit_->far_end("ttyS0");
        ASSERT_GE(fd, 0);
        fix_.move_to(at);
        fix_.at_time(time);
        fix_.start(fd);
    }
    Unit& u() { return *unit_; }
    void set(const std::string& key, const std::string& value) {
        ASSERT_TRUE(u().control("setting " + key + " " + value));
        ASSERT_TRUE(eventually([&] { return u().setting(key) == value; })) << key;
    }
    // The card read, the fix in and the chart in view 28 at scale 17.
    void chart_view() {
        ASSERT_TRUE(eventually([&] {
            return u().dump("charts").find("available 1") != std::string::npos &&
                   !u().setting("ILAT").empty() && u().setting("ILAT") != "invalid";
        })) << u().log();
        set("SNCS", "17");
        // The sonar views may still register at the start and take the
        // screen once: the view is asked for again until it stays.
        ASSERT_TRUE(show_view(u(), "28"));
    }
    // INFO without the cursor opens the "Chart Info" menu; `row` is chosen.
    void chart_info(const std::string& row) {
        std::string menu;
        ASSERT_TRUE(press_until(
            u(), "menu", "INFO", "M_NAV",
            [](const std::string& m) { return m.find("menu info") != std::string::npos; }, 5,
            menu));
        ASSERT_TRUE(menu_step_to(u(), "DOWN", row)) << u().dump("menu");
        ASSERT_TRUE(press_when_taken(u(), "RIGHT", "M_MENU"));
    }
    // The panel's dump once its search has ended.
    std::string filled_panel() {
        std::string dump;
        EXPECT_TRUE(eventually(
            [&] {
                dump = u().dump("info-panel");
                return dump.find("open 1") != std::string::npos &&
                       dump.find("retrieving 0") != std::string::npos;
            },
            60000, 200))
            << dump << u().log();
        return dump;
    }
    // The panel's dump in a file of the unit's host folder: its name.
    std::string saved(const std::string& dump) {
        const std::string file = u().path("/host/panel.txt");
        FILE* f = fopen(file.c_str(), "wb");
        if (!f) return "/nonexistent";
        fwrite(dump.data(), 1, dump.size(), f);
        fclose(f);
        return file;
    }
    // What a checking command prints, "" when it agrees (exits with 0).
    static std::string faults(const std::string& cmd) {
        std::string out;
        FILE* p = popen((cmd + " 2>&1").c_str(), "r");
        char buf[256];
        while (p && fgets(buf, sizeof buf, p))
            out += buf;
        return (p ? pclose(p) : -1) == 0 ? "" : cmd + "\n" + out;
    }
    // chart_info_check.py on the panel's dump.
    std::string check(const std::string& dump, const std::string& args) {
        return faults(std::string("/usr/bin/python3 ") + CHART_INFO_CHECK + " " + description_ +
                      " '" + saved(dump) + "' " + args);
    }
    // INFO closes the panel.
    void close_panel() {
        std::string dump;
        ASSERT_TRUE(press_until(
            u(), "info-panel", "INFO", "M_NAV",
            [](const std::string& d) { return d == "open 0\n"; }, 5, dump));
    }
    // A steady screen compared until it is the golden (or the bound passes).
    ::testing::AssertionResult shows(const std::string& name) {
        constexpr int kChartX = 160, kChartW = 640, kH = 480;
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
    std::string description_;
    std::unique_ptr<Unit> unit_;
    SteadyFix fix_; // ends before the unit goes
};

TEST_F(ChartInfo, NearestPortPutsTheCursorOnTheHarbourAndListsItInThePanel) {
    chart_view();
    EXPECT_EQ(u().dump("info-panel"), "open 0\n");
    // INFO without the cursor: the "Chart Info" menu, its first row the
    // nearest port.
    std::string menu;
    ASSERT_TRUE(press_until(
        u(), "menu", "INFO", "M_NAV",
        [](const std::string& m) { return m.find("menu info") != std::string::npos; }, 5, menu));
    EXPECT_NE(menu.find("> Nearest Port"), std::string::npos) << menu;
    EXPECT_NE(menu.find("Nearest Tide Station"), std::string::npos) << menu;
    ASSERT_TRUE(press_when_taken(u(), "RIGHT", "M_MENU"));
    // The port has neither photo nor pilot-book page: the panel opens at once.
    const std::string dump = filled_panel();
    const std::vector<std::string> lines = panel_lines(dump);
    const auto has = [&](const std::string& s) {
        for (const std::string& l : lines)
            if (l == s) return true;
        return false;
    };
    EXPECT_NE(dump.find("title Chart Info\n"), std::string::npos) << dump;
    ASSERT_FALSE(lines.empty()) << dump;
    // The cursor's position first: the harbour's, 43.5 N 10.33 E, in the
    // default degrees and minutes with the fonts' degree mark.
    EXPECT_EQ(lines[0], "0 Latitude: N 43\xBA"
                        "30.000'")
        << dump;
    EXPECT_EQ(lines[1], "0 Longitude: E 010\xBA"
                        "19.800'")
        << dump;
    EXPECT_TRUE(has("0 PORT: Harbour")) << dump;
    EXPECT_TRUE(has("1 Harbour")) << dump; // the principal service group
    EXPECT_TRUE(has("2 Fuel")) << dump;
    EXPECT_TRUE(has("2 Water")) << dump;
    // The same, from the card's description by an independent script, and
    // the cursor where pyproj puts the harbour.
    EXPECT_EQ(check(dump, u().setting("ICLT") + " " + u().setting("ICLN") + " a"), "");
    // The panel over the chart as a person sees it (right of the readout
    // column, whose sonar values move).
    EXPECT_TRUE(shows("chart_info_panel"));
    // The cursor went onto the harbour.
    EXPECT_EQ(u().setting("ICAC"), "1");
    const double lat = std::stod(u().setting("ICTD")), lon = std::stod(u().setting("ICND"));
    EXPECT_NEAR(lat, 43.5, 1e-4);
    EXPECT_NEAR(lon, 10.33, 1e-4);
    close_panel();
}

// A unit in German (port-services language 4) with a card whose port
// services are in English alone: the services are listed in the card's
// first language instead of as empty lines.
class ChartInfoGerman : public ChartInfo {
  protected:
    void SetUp() override { start(PORTINFO_SPEC, "4330.600,N,01019.000,E", "SQCD=1 SLNG=5"); }
};

TEST_F(ChartInfoGerman, PortServicesFallBackToTheCardsFirstLanguage) {
    chart_view();
    ASSERT_EQ(u().setting("SLNG"), "5");
    chart_info("Nearest Port");
    const std::string dump = filled_panel();
    const std::vector<std::string> lines = panel_lines(dump);
    for (const char* service : {"0 PORT: Harbour", "1 Harbour", "2 Fuel", "2 Water"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), service), lines.end()) << service << "\n"
                                                                               << dump;
    close_panel();
}

// Two charts of the same harbour, each with the port at the same place:
// the nearest port is found at an equal distance in both, and the panel
// lists it once (the second chart's entry is a duplicate).
class TwoCharts : public ChartInfo {
  protected:
    void SetUp() override { start(TWOCHARTS_SPEC, "4330.600,N,01019.000,E"); }
};

TEST_F(TwoCharts, APortInBothChartsIsFoundAndListedOnce) {
    chart_view();
    chart_info("Nearest Port");
    const std::string dump = filled_panel();
    const std::vector<std::string> lines = panel_lines(dump);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "0 PORT: Harbour"), 1) << dump;
    EXPECT_EQ(check(dump, u().setting("ICLT") + " " + u().setting("ICLN") + " a"), "") << dump;
    close_panel();
}

// The harbour with business records, a panoramic photo and a pilot-book
// page: "Nearest Port" offers them in the "Port Info" menu.
class PortGuide : public ChartInfo {
  protected:
    void SetUp() override { start(PORTGUIDE_SPEC, "4330.600,N,01019.000,E"); }
    // "Nearest Port", then `row` of the "Port Info" menu.
    void port_info(const std::string& row) {
        chart_info("Nearest Port");
        std::string menu;
        ASSERT_TRUE(eventually([&] {
            menu = u().dump("menu");
            return menu.find("Port Information") != std::string::npos;
        })) << menu;
        EXPECT_NE(menu.find("Pilot Book"), std::string::npos) << menu;
        EXPECT_NE(menu.find("Panoramic Photo"), std::string::npos) << menu;
        ASSERT_TRUE(menu_step_to(u(), "DOWN", row)) << u().dump("menu");
        ASSERT_TRUE(press_when_taken(u(), "RIGHT", "M_MENU"));
    }
};

TEST_F(PortGuide, PortInformationListsTheBusinessRecordsAroundThePort) {
    chart_view();
    port_info("Port Information");
    const std::string dump = filled_panel();
    // The port and its records as an independent script reads the card's
    // description: each record's lines in their order, '&' written "and".
    EXPECT_EQ(check(dump, u().setting("ICLT") + " " + u().setting("ICLN") + " a"), "") << dump;
    EXPECT_NE(dump.find("line 0 Bait and Tackle\n"), std::string::npos) << dump;
    close_panel();
}

TEST_F(PortGuide, PanoramicPhotoFillsTheScreenWithThePortsPicture) {
    chart_view();
    port_info("Panoramic Photo");
    std::string dump;
    ASSERT_TRUE(eventually(
        [&] {
            dump = u().dump("info-panel");
            return dump.find("retrieving 0") != std::string::npos;
        },
        60000, 200))
        << dump << u().log();
    // The stem 12 names the picture 12A.JPG in the card's photo folder.
    EXPECT_NE(dump.find("photo 1 12A.JPG\n"), std::string::npos) << dump << u().log();
    EXPECT_TRUE(shows("chart_info_photo"));
    close_panel();
}

TEST_F(PortGuide, PilotBookOpensThePortsPageBesideTheChart) {
    chart_view();
    port_info("Pilot Book");
    // The card writes the page's name with backslashes; a card with a pilot
    // book (IPPB) brings up the chart-plus-pilot-book view.
    std::string book;
    EXPECT_TRUE(eventually(
        [&] {
            book = u().dump("pilotbook");
            return book.find("url file:///mnt/mmc0/dizevuzo/charts/pb/p/12.pbp") !=
                   std::string::npos;
        },
        60000, 200))
        << book;
    EXPECT_TRUE(eventually([&] { return u().setting("CVEW") == "29"; }, 60000, 200))
        << u().setting("CVEW");
}

// A chart of Boston harbour whose port services are real tide and current
// stations (Debian's xtide-data packed by tools/tidefixture), the boat
// near the tide station at 13:30 UTC.
class Tides : public ChartInfo {
  protected:
    void SetUp() override { start(TIDES_SPEC, "4221.000,N,07101.000,W", "SQCD=1", "133000"); }
};

TEST_F(Tides, NearestTideStationListsTheDaysTidesAndDrawsTheDayGraph) {
    const std::string predictor = std::string(TC_NODE_MODULES) + "/@neaps/tide-predictor";
    KORVID_NEED(access(predictor.c_str(), R_OK) == 0,
                "@neaps/tide-predictor, the independent predictor");
    chart_view();
    chart_info("Nearest Tide Station");
    const std::string dump = filled_panel();
    EXPECT_NE(dump.find("graph 1\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("line 0 TIDE STATION: Boston"), std::string::npos) << dump;
    // The day's high and low waters as the independent predictor has them.
    int zone = 0, summer = 0;
    sscanf(u().setting("SLTZ").c_str(), "%d", &zone);
    sscanf(u().setting("SDST").c_str(), "%d", &summer);
    EXPECT_EQ(faults(std::string("NODE_PATH='") + TC_NODE_MODULES + "' /usr/bin/python3 " +
                     TIDE_PANEL_CHECK + " '" + saved(dump) + "' " + TIDE_ORACLE + " " +
                     TIDE_STATIONS + " 1 " + u().setting("IDTM") + " " +
                     std::to_string(zone * 60 + summer * 3600)),
              "")
        << dump;
    // The text above the day's graph, its marker at 13:30.
    EXPECT_TRUE(shows("chart_info_tide"));
    // Cursor right shows the next day, left the day again.
    ASSERT_TRUE(press_when_taken(u(), "RIGHT", "M_NAV"));
    EXPECT_TRUE(shows("chart_info_tide_next_day"));
    ASSERT_TRUE(press_when_taken(u(), "LEFT", "M_NAV"));
    EXPECT_TRUE(shows("chart_info_tide"));
    close_panel();
}

} // namespace
