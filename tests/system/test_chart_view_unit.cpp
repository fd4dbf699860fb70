// The chart panes in a whole unit: the harbour card of chartfixture, a fix
// by the harbour fed on the NMEA port, and the chart view as a person sees
// it north up, heading up, zoomed, panned with the cursor, in
// chart-plus-chart and far from any chart, compared with reviewed goldens
// (the chart part of the screen, right of the readout column whose sonar
// values move).
#include "support/files.h"
#include "support/golden.h"
#include "support/nmea_fix.h"
#include "support/screen.h"
#include "support/unit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using namespace support;

constexpr int kChartX = 160, kChartW = 640, kH = 480;

class ChartView : public ::testing::Test {
  protected:
    void SetUp() override {
        unit_ = std::make_unique<Unit>([](const std::string& root) {
            const std::string cmd = std::string(CHARTFIXTURE) + " " + HARBOUR_SPEC + " '" + root +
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
    // Sets an item and waits for it, feeding the fix meanwhile.
    void set(const std::string& key, const std::string& value) {
        ASSERT_TRUE(u().control("setting " + key + " " + value));
        ASSERT_TRUE(eventually([&] { return u().setting(key) == value; })) << key;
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
    // The steady screen's no-chart grid checked by chart_grid_check.py
    // with the published scale and the boat's map metres.
    ::testing::AssertionResult grid_where_proj_puts_it(double spacing) {
        std::vector<U16> px;
        if (!steady_screen(u(), px, [] {}))
            return ::testing::AssertionFailure() << "no steady screen";
        const std::string raw = u().path("/host/grid.raw");
        FILE* f = fopen(raw.c_str(), "wb");
        if (!f) return ::testing::AssertionFailure() << raw;
        fwrite(px.data(), sizeof(U16), px.size(), f);
        fclose(f);
        char cmd[512];
        snprintf(cmd, sizeof cmd, "/usr/bin/python3 %s %s %s %s %s %.12f 480 240 2>&1",
                 CHART_GRID_CHECK, raw.c_str(), u().setting("ILAT").c_str(),
                 u().setting("ILON").c_str(), u().setting("ICPM").c_str(), spacing);
        std::string out;
        FILE* p = popen(cmd, "r");
        char buf[256];
        while (p && fgets(buf, sizeof buf, p))
            out += buf;
        const int rc = p ? pclose(p) : -1;
        if (rc != 0) return ::testing::AssertionFailure() << cmd << "\n" << out;
        return ::testing::AssertionSuccess() << out;
    }
    std::unique_ptr<Unit> unit_;
    SteadyFix fix_; // ends before the unit goes
};

TEST_F(ChartView, TheHarbourAroundTheBoatAsAPersonSeesIt) {
    ASSERT_TRUE(eventually([&] {
        return u().dump("charts").find("available 1") != std::string::npos &&
               !u().setting("ILAT").empty();
    })) << u().log();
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
    ASSERT_TRUE(eventually(
        [&] {
            if (u().setting("SNCS") != "17") return true;
            u().keys("ZOOM_OUT");
            return eventually([&] { return u().setting("SNCS") != "17"; }, 10000, 200);
        },
        60000))
        << u().log();
    EXPECT_EQ(u().setting("SNCS"), "18");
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
    ASSERT_TRUE(eventually(
        [&] {
            if (u().setting("SNCS") != "18") return true;
            u().keys("ZOOM_IN");
            return eventually([&] { return u().setting("SNCS") != "18"; }, 10000, 200);
        },
        60000));
    ASSERT_EQ(u().setting("SNCS"), "17");
    EXPECT_TRUE(grid_where_proj_puts_it(1.0 / 30));
}

} // namespace
