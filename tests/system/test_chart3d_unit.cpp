// The bird's-eye view over a terrain dataset in a whole unit: a card with
// the dataset of chartfixture, a fix in its middle fed on the NMEA port,
// and the 3D frame drawn through Mesa's OpenGL ES (surfaceless, llvmpipe)
// under the overlay, as a person sees it at the scales where the 3D view
// runs, and the 2D perspective back outside them.
#include "support/command.h"
#include "support/files.h"
#include "support/golden.h"
#include "support/nmea.h"
#include "support/screen.h"
#include "support/unit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using namespace support;

// The big-digit readouts cover the bird's-eye view's columns left of this.
constexpr size_t kReadoutsRight = 200;

class Chart3D : public ::testing::Test {
  protected:
    void SetUp() override {
        unit_ = std::make_unique<Unit>([](const std::string& root) {
            const std::string cmd =
                std::string(CHARTFIXTURE) + " " + BAY_SPEC + " '" + root + "/cards/0' > /dev/null";
            ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
            ASSERT_TRUE(seed_settings(root, "SQCD=1"));
        });
        ASSERT_TRUE(unit_->started()) << unit_->log();
        fd_ = unit_->far_end("ttyS0");
        ASSERT_GE(fd_, 0);
        // The fix never lapses while the test waits on a slow machine.
        feeder_ = std::thread([this] {
            while (!stop_) {
                for (const std::string& body :
                     {std::string("GPGGA,000000,4330.000,N,01020.000,E,1,08,0.9,1.0,M,0.0,M,,"),
                      std::string("GPRMC,000000,A,4330.000,N,01020.000,E,0.0,30.0,121226,,,A")}) {
                    const std::string line = nmea_sentence(body);
                    if (write(fd_, line.data(), line.size()) < 0) break;
                }
                usleep(250000);
            }
        });
    }
    void TearDown() override {
        stop_ = true;
        if (feeder_.joinable()) feeder_.join();
    }
    Unit& u() { return *unit_; }
    void set(const std::string& key, const std::string& value) {
        ASSERT_TRUE(u().control("setting " + key + " " + value));
        ASSERT_TRUE(eventually([&] { return u().setting(key) == value; })) << key;
    }
    std::unique_ptr<Unit> unit_;
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::thread feeder_;
};

TEST_F(Chart3D, TheBirdsEyeViewShowsTheTerrainAtTheScalesOf3D) {
    ASSERT_TRUE(eventually([&] { return u().logged("3D chart: 1 datasets"); })) << u().log();
    ASSERT_FALSE(u().logged("3D chart: no EGL display"))
        << "this machine has no EGL display with OpenGL ES 2 (Mesa's surfaceless platform, "
           "libegl-mesa0 and libgles2): the 3D view cannot be drawn";
    ASSERT_TRUE(eventually([&] { return !u().setting("ILAT").empty(); })) << u().log();
    set("SP3E", "1");
    set("SNBS", "16");
    set("CVEW", "23");
    ASSERT_TRUE(eventually([&] { return u().setting("IBP3") == "1"; }, 60000, 200))
        << "IBP3 " << u().setting("IBP3") << " CVEW " << u().setting("CVEW");
    // The terrain under water fills the picture below the overlay: most
    // pixels are of the height colours' blue and green side, none of them
    // the overlay's colour key.
    std::vector<U16> px;
    auto watery = [&] {
        size_t blue = 0, key = 0, all = 0;
        for (size_t i = 0; i < px.size(); ++i) {
            // The readouts stand over the view's left columns.
            if (i % 800 < kReadoutsRight) continue;
            const U16 p = px[i];
            const int r = (p >> 11) << 3, b = (p & 31) << 3;
            blue += b > r && p != 0;
            key += p == 0x8401;
            ++all;
        }
        return key == 0 && blue > all * 3 / 4;
    };
    ASSERT_TRUE(eventually([&] { return u().screenshot(px) && watery(); }, 60000, 500))
        << matches_golden(KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL, "chart3d_terrain", px, 800,
                          480);
    // The ground below the horizon is coloured by the elevation colour map,
    // as an independent computation from its seven stops gives it.
    std::string out;
    ASSERT_TRUE(eventually(
        [&] {
            if (!u().screenshot(px)) return false;
            const std::string raw = u().path("/host/chart3d.raw");
            FILE* f = fopen(raw.c_str(), "wb");
            if (!f) return false;
            fwrite(px.data(), sizeof(U16), px.size(), f);
            fclose(f);
            out = command_output("/usr/bin/python3 " GROUND_CHECK " " + raw +
                                 " 150 470 200 790 2>&1; echo status $?")
                      .value_or("(did not run)");
            return out.find("status 0") != std::string::npos;
        },
        60000, 1000))
        << out;
    // The perspective overlay lies over the frame: the sky band with its
    // rounded horizon fills the top rows in the sky colour the 2D
    // perspective view uses, and the heading posts stand on the horizon.
    set("SNBS", "15");
    ASSERT_TRUE(eventually([&] { return u().setting("IBP3") == "0"; }, 60000, 200));
    U16 sky = 0;
    ASSERT_TRUE(eventually([&] { return u().screenshot(px) && (sky = px[10 * 800 + 600]) != 0; }));
    set("SNBS", "16");
    ASSERT_TRUE(eventually([&] { return u().setting("IBP3") == "1"; }, 60000, 200));
    const auto overlaid = [&] {
        if (!u().screenshot(px)) return false;
        for (int row : {0, 10, 20})
            for (int col : {250, 600, 790})
                if (px[static_cast<size_t>(row) * 800 + col] != sky) return false;
        return watery();
    };
    ASSERT_TRUE(eventually(overlaid, 60000, 500)) << matches_golden(
        KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL, "chart3d_overlay", px, 800, 480);
    for (const char* scale : {"21", "15", "22"}) {
        set("SNBS", scale);
        const bool runs = std::string(scale) == "21";
        if (runs)
            ASSERT_TRUE(eventually([&] { return u().setting("IBP3") == "1"; }, 60000, 200));
        else
            ASSERT_TRUE(eventually([&] { return u().setting("IBP3") == "0"; }, 60000, 200))
                << "scale " << scale;
    }
}

// Below the 3D scales the 2D perspective view shows where the open
// dataset's tiles lie when map borders are on; on the blue palette in the
// custom colour FFF5.
TEST_F(Chart3D, The2DPerspectiveOutlinesTheDatasetsTiles) {
    ASSERT_TRUE(eventually([&] { return u().logged("3D chart: 1 datasets"); })) << u().log();
    ASSERT_TRUE(eventually([&] { return !u().setting("ILAT").empty(); })) << u().log();
    set("SP3E", "1");
    set("SNBS", "15");
    set("CVEW", "23");
    set("SPAL", "3");
    ASSERT_TRUE(eventually([&] { return u().setting("IBP3") == "0"; }, 60000, 200));
    set("SCMB", "1");
    std::vector<U16> with, without;
    // The 3D chart task lists the tiles once it has opened the dataset.
    ASSERT_TRUE(eventually(
        [&] {
            if (!steady_screen(u(), with, [] {})) return false;
            return std::count(with.begin(), with.end(), U16{0xFFF5}) > 100;
        },
        60000, 500))
        << matches_golden(KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL, "chart3d_tile_outlines",
                          with, 800, 480);
    set("SCMB", "0");
    ASSERT_TRUE(eventually([&] { return steady_screen(u(), without, [] {}) && without != with; }));
    for (size_t i = 0; i < with.size(); ++i) {
        if (with[i] != without[i] && i % 800 >= kReadoutsRight) {
            ASSERT_EQ(with[i], 0xFFF5) << "pixel " << i % 800 << "," << i / 800;
        }
    }
}

// In the chart-plus-bird's-eye view the chart pane outlines the ground
// that the bird's-eye pane beside it shows: drawn with the outline switched
// on, gone with it off, and nowhere but in the chart pane.
TEST_F(Chart3D, TheChartBesideTheBirdsEyeViewOutlinesWhatItSees) {
    ASSERT_TRUE(eventually([&] { return u().logged("3D chart: 1 datasets"); })) << u().log();
    ASSERT_TRUE(eventually([&] { return !u().setting("ILAT").empty(); })) << u().log();
    set("SP3E", "0");
    // The perspective pane outlines the dataset's tiles (map borders) only
    // when the 3D task opened the dataset before 3D was switched off, which
    // depends on how soon the test got here: the borders are switched off.
    set("SCMB", "0");
    set("SNBS", "16");
    set("SNCS", "16");
    set("CVEW", "25");
    ASSERT_TRUE(eventually([&] { return u().setting("IBP3") == "0"; }, 60000, 200));
    ASSERT_TRUE(eventually([&] { return !u().setting("IBCR").empty(); }));
    const int right = std::stoi(u().setting("IBCR"));
    set("SPVO", "1");
    std::vector<U16> with, without;
    ASSERT_TRUE(steady_screen(u(), with, [] {}));
    set("SPVO", "0");
    ASSERT_TRUE(eventually([&] { return steady_screen(u(), without, [] {}) && without != with; }));
    size_t changed = 0, outside = 0;
    U16 colour = 0;
    bool oneColour = true;
    for (size_t i = 0; i < with.size(); ++i) {
        // The readouts left of column 200 show the sonar's changing depth.
        if (with[i] == without[i] || i % 800 < kReadoutsRight) continue;
        ++changed;
        outside += static_cast<int>(i % 800) <= right;
        if (colour == 0) colour = with[i];
        oneColour = oneColour && with[i] == colour;
    }
    EXPECT_GT(changed, 200u) << "the outline is drawn";
    EXPECT_EQ(outside, 0u) << "the outline stays in the chart pane right of column " << right;
    EXPECT_TRUE(oneColour) << "the outline has one colour";
    // The readouts' depth changes with the sonar: the picture is compared
    // right of them.
    std::vector<U16> view = with;
    for (size_t i = 0; i < view.size(); ++i)
        if (i % 800 < kReadoutsRight) view[i] = 0;
    EXPECT_TRUE(matches_golden(KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL, "chart3d_outline", view,
                               800, 480));
}

} // namespace
