// The INFO key on a chart in a whole unit, as a new user tries it: a card
// whose chart carries a harbour with its services (chartfixture), a fix by
// the harbour fed on the NMEA port; INFO opens "Chart Info", "Nearest Port"
// puts the cursor on the harbour and opens the information panel with the
// position, the port and its services; INFO closes it. The panel is
// compared with a reviewed golden.
#include "support/golden.h"
#include "support/screen.h"
#include "support/unit.h"

#include <gtest/gtest.h>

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

std::string checksummed(const std::string& body) {
    unsigned sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    char tail[8];
    snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return "$" + body + tail;
}

// A fix sent every quarter second by a thread of its own, so that it never
// lapses while the test waits on a slow machine.
class Fix {
  public:
    void start(int fd) {
        fd_ = fd;
        thread_ = std::thread([this] {
            while (!stop_) {
                for (const std::string& body :
                     {std::string("GPGGA,000000,4330.600,N,01019.000,E,1,08,0.9,1.0,M,0.0,M,,"),
                      std::string("GPRMC,000000,A,4330.600,N,01019.000,E,0.0,60.0,121226,,,A")}) {
                    const std::string line = checksummed(body);
                    if (write(fd_, line.data(), line.size()) < 0) return;
                }
                usleep(250000);
            }
        });
    }
    ~Fix() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }

  private:
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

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
    void SetUp() override {
        unit_ = std::make_unique<Unit>([](const std::string& root) {
            const std::string cmd = std::string(CHARTFIXTURE) + " " + PORTINFO_SPEC + " '" + root +
                                    "/cards/0' > /dev/null";
            ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
            ASSERT_TRUE(seed_settings(root, "SQCD=1"));
        });
        ASSERT_TRUE(unit_->started()) << unit_->log();
        const int fd = unit_->far_end("ttyS0");
        ASSERT_GE(fd, 0);
        fix_.start(fd);
    }
    Unit& u() { return *unit_; }
    void set(const std::string& key, const std::string& value) {
        ASSERT_TRUE(u().control("setting " + key + " " + value));
        ASSERT_TRUE(eventually([&] { return u().setting(key) == value; })) << key;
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
    std::unique_ptr<Unit> unit_;
    Fix fix_; // ends before the unit goes
};

TEST_F(ChartInfo, NearestPortPutsTheCursorOnTheHarbourAndListsItInThePanel) {
    ASSERT_TRUE(eventually([&] {
        return u().dump("charts").find("available 1") != std::string::npos &&
               !u().setting("ILAT").empty() && u().setting("ILAT") != "invalid";
    })) << u().log();
    set("SNCS", "17");
    set("CVEW", "28");
    ASSERT_TRUE(view_settled(u(), "28"));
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
    std::string dump;
    ASSERT_TRUE(eventually(
        [&] {
            dump = u().dump("info-panel");
            return dump.find("retrieving 0") != std::string::npos;
        },
        60000, 200))
        << dump << u().log();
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
    {
        const std::string file = u().path("/host/panel.txt");
        FILE* f = fopen(file.c_str(), "wb");
        ASSERT_TRUE(f);
        fwrite(dump.data(), 1, dump.size(), f);
        fclose(f);
        const std::string cmd = std::string("/usr/bin/python3 ") + CHART_INFO_CHECK + " " +
                                PORTINFO_SPEC + " '" + file + "' " + u().setting("ICLT") + " " +
                                u().setting("ICLN") + " a 2>&1";
        std::string out;
        FILE* p = popen(cmd.c_str(), "r");
        char buf[256];
        while (p && fgets(buf, sizeof buf, p))
            out += buf;
        EXPECT_EQ(p ? pclose(p) : -1, 0) << cmd << "\n" << out;
    }
    // The panel over the chart as a person sees it (right of the readout
    // column, whose sonar values move).
    EXPECT_TRUE(shows("chart_info_panel"));
    // The cursor went onto the harbour.
    EXPECT_EQ(u().setting("ICAC"), "1");
    const double lat = std::stod(u().setting("ICTD")), lon = std::stod(u().setting("ICND"));
    EXPECT_NEAR(lat, 43.5, 1e-4);
    EXPECT_NEAR(lon, 10.33, 1e-4);
    // INFO closes the panel.
    ASSERT_TRUE(press_until(
        u(), "info-panel", "INFO", "M_NAV", [](const std::string& d) { return d == "open 0\n"; }, 5,
        dump));
}

} // namespace
