// The bird's-eye view over a terrain dataset in a whole unit: a card with
// the dataset of chartfixture, a fix in its middle fed on the NMEA port,
// and the 3D frame drawn through Mesa's OpenGL ES (surfaceless, llvmpipe)
// under the overlay, as a person sees it at the scales where the 3D view
// runs, and the 2D perspective back outside them.
#include "support/command.h"
#include "support/files.h"
#include "support/golden.h"
#include "support/nmea.h"
#include "support/paths.h"
#include "support/screen.h"
#include "support/unit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace support;

// The big-digit readouts cover the bird's-eye view's columns left of this.
constexpr size_t kReadoutsRight = 200;

class Chart3D : public ::testing::Test {
  protected:
    // The card's description.
    virtual const char* spec() const { return BAY_SPEC; }
    // The settings stored before the unit starts.
    virtual const char* seeds() const { return "SQCD=1"; }
    // The boat's course over ground, in degrees.
    virtual const char* course() const { return "30.0"; }
    // The boat's fix as the sentences write it.
    virtual const char* position() const { return "4330.000,N,01020.000,E"; }
    void SetUp() override {
        unit_ = std::make_unique<Unit>([this](const std::string& root) {
            const std::string cmd =
                std::string(CHARTFIXTURE) + " " + spec() + " '" + root + "/cards/0' > /dev/null";
            ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
            ASSERT_TRUE(seed_settings(root, seeds()));
        });
        ASSERT_TRUE(unit_->started()) << unit_->log();
        fd_ = unit_->far_end("ttyS0");
        ASSERT_GE(fd_, 0);
        // The fix never lapses while the test waits on a slow machine.
        feeder_ = std::thread([this] {
            while (!stop_) {
                for (const std::string& body :
                     {"GPGGA,000000," + std::string(position()) + ",1,08,0.9,1.0,M,0.0,M,,",
                      "GPRMC,000000,A," + std::string(position()) + ",0.0," +
                          std::string(course()) + ",121226,,,A"}) {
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
    // Waits until the ground below the horizon is coloured by the elevation
    // colour map, as an independent computation from its seven stops gives
    // it; px: the picture, out: the check's last words.
    bool ground_coloured(std::vector<U16>& px, std::string& out) {
        return eventually(
            [&] {
                if (!u().screenshot(px)) return false;
                const std::string raw = u().path("/host/chart3d.raw");
                FILE* f = fopen(raw.c_str(), "wb");
                if (!f) return false;
                fwrite(px.data(), sizeof(U16), px.size(), f);
                fclose(f);
                out = command_output(std::string("/usr/bin/python3 ") + GROUND_CHECK + " " + raw +
                                     " 150 470 200 790 2>&1; echo status $?")
                          .value_or("(did not run)");
                return out.find("status 0") != std::string::npos;
            },
            60000, 1000);
    }
    // Waits until the bird's-eye view shows the 3D frame.
    void show_3d() {
        ASSERT_TRUE(eventually([&] { return u().logged("3D chart: 1 datasets"); })) << u().log();
        ASSERT_TRUE(eventually([&] { return !u().setting("ILAT").empty(); })) << u().log();
        set("SP3E", "1");
        set("SNBS", "16");
        set("CVEW", "23");
        ASSERT_TRUE(eventually([&] { return u().setting("IBP3") == "1"; }, 60000, 200))
            << "IBP3 " << u().setting("IBP3") << " CVEW " << u().setting("CVEW");
    }
    // The same as a person gets there: VIEW steps the views to the bird's-eye
    // view, and ZOOM IN or ZOOM OUT steps its scale to 16, one press at a time,
    // each seen to change the scale.
    void show_3d_by_keys() {
        ASSERT_TRUE(eventually([&] { return u().logged("3D chart: 1 datasets"); })) << u().log();
        ASSERT_TRUE(eventually([&] { return !u().setting("ILAT").empty(); })) << u().log();
        ASSERT_TRUE(to_view(u(), "23"));
        for (int press = 0; press < 12; ++press) {
            const std::string was = u().setting("SNBS");
            if (was == "16") break;
            ASSERT_TRUE(
                press_when_taken(u(), std::stoi(was) > 16 ? "ZOOM_IN" : "ZOOM_OUT", "M_NAV"));
            ASSERT_TRUE(eventually([&] { return u().setting("SNBS") != was; }))
                << was << " CVEW " << u().setting("CVEW") << "\n"
                << u().log();
        }
        ASSERT_EQ(u().setting("SNBS"), "16");
        ASSERT_TRUE(eventually([&] { return u().setting("IBP3") == "1"; }, 60000, 200))
            << "IBP3 " << u().setting("IBP3") << " CVEW " << u().setting("CVEW");
    }
    // One of the 3D chart's counters ("frames", "overlays"); -1 without it.
    long counter(const std::string& name) {
        std::istringstream in(u().dump("chart3d"));
        std::string key;
        long value = 0;
        while (in >> key >> value)
            if (key == name) return value;
        return -1;
    }
    // Waits until the 3D picture stands complete and still: its overlay has
    // been drawn again over it twice with no frame rendered in between.
    bool picture_still() {
        long frames = -1, overlays = -1;
        return eventually(
            [&] {
                const long f = counter("frames"), o = counter("overlays");
                if (f < 0 || f != frames) {
                    frames = f;
                    overlays = o;
                    return false;
                }
                return o >= overlays + 2;
            },
            120000, 200);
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
    show_3d();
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
    std::string out;
    ASSERT_TRUE(ground_coloured(px, out)) << out;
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
    // What the overlay puts over the 3D frame, the terrain (Mesa's pixels)
    // masked as the colour key it shows through: the sky band, the heading
    // posts on the horizon and the boat's wire model, right of the readouts.
    ::testing::AssertionResult frame = ::testing::AssertionFailure() << "no overlay";
    eventually(
        [&] {
            if (!u().screenshot(px, true)) return false;
            for (size_t i = 0; i < px.size(); ++i)
                if (i % 800 < kReadoutsRight) px[i] = 0;
            frame = matches_golden(KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL, "chart3d_frame", px,
                                   800, 480);
            return static_cast<bool>(frame);
        },
        60000, 500);
    EXPECT_TRUE(frame);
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

// The renderer is started when a bird's-eye view first wants the 3D
// picture, given back a while after no view wants it, and started again
// for the next bird's-eye view, which shows the terrain as before.
TEST_F(Chart3D, TheRendererIsGivenBackWithoutABirdsEyeViewAndComesBack) {
    ASSERT_TRUE(eventually([&] { return u().logged("3D chart: 1 datasets"); })) << u().log();
    show_3d();
    std::vector<U16> px;
    std::string out;
    ASSERT_TRUE(ground_coloured(px, out)) << out;
    EXPECT_FALSE(u().logged("3D chart: renderer released"));
    set("CVEW", "28");
    ASSERT_TRUE(eventually([&] { return u().logged("3D chart: renderer released"); }, 60000, 500))
        << u().log();
    set("CVEW", "23");
    ASSERT_TRUE(eventually([&] { return u().setting("IBP3") == "1"; }, 60000, 200));
    ASSERT_TRUE(ground_coloured(px, out)) << out;
    EXPECT_EQ(u().logged_count("3D chart: renderer released"), 1u);
}

// In the chart-plus-bird's-eye view the chart pane outlines the ground
// that the bird's-eye pane beside it shows: drawn with the outline switched
// on, gone with it off, and nowhere but in the chart pane. 3D is off from
// the start, so the 3D task never opens the dataset and the perspective
// pane outlines no tiles, although map borders are on.
class Chart3DOff : public Chart3D {
  protected:
    const char* seeds() const override { return "SQCD=1 SP3E=0"; }
};

TEST_F(Chart3DOff, TheChartBesideTheBirdsEyeViewOutlinesWhatItSees) {
    ASSERT_TRUE(eventually([&] { return u().logged("3D chart: 1 datasets"); })) << u().log();
    ASSERT_TRUE(eventually([&] { return !u().setting("ILAT").empty(); })) << u().log();
    ASSERT_EQ(u().setting("SP3E"), "0");
    ASSERT_EQ(u().setting("SCMB"), "1");
    set("SNBS", "16");
    set("SNCS", "16");
    set("CVEW", "25");
    ASSERT_TRUE(eventually([&] { return u().setting("IBP3") == "0"; }, 60000, 200));
    ASSERT_TRUE(eventually([&] { return !u().setting("IBCR").empty(); }));
    const int right = std::stoi(u().setting("IBCR"));
    // The readouts left of column 200 show the sonar's changing depth: two
    // pictures differ for the outline only right of them.
    const auto differs = [](const std::vector<U16>& a, const std::vector<U16>& b) {
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            if (a[i] != b[i] && i % 800 >= kReadoutsRight) return true;
        return false;
    };
    std::vector<U16> with, without;
    set("SPVO", "0");
    ASSERT_TRUE(steady_screen(u(), without, [] {}));
    set("SPVO", "1");
    // The outline comes with the next drawing, which a loaded machine can
    // keep waiting.
    ASSERT_TRUE(
        eventually([&] { return steady_screen(u(), with, [] {}) && differs(with, without); }));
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

// The cursor steers the camera: an arrow key takes the cursor in the
// bird's-eye view and turns its heading 3 degrees a press; the 3D frame
// follows the cursor's heading, and EXIT gives the view back to the boat.
TEST_F(Chart3D, TheCursorSteersTheCamera) {
    show_3d();
    std::string out;
    std::vector<U16> boat, steered;
    ASSERT_TRUE(ground_coloured(boat, out)) << out;
    ASSERT_TRUE(eventually(
        [&] {
            if (u().setting("ICAC") == "1") return true;
            u().keys("RIGHT");
            return eventually([&] { return u().setting("ICAC") == "1"; }, 10000, 200);
        },
        60000))
        << u().log();
    const double first = std::stod(u().setting("ICHD"));
    u().keys("RIGHT RIGHT RIGHT RIGHT RIGHT");
    ASSERT_TRUE(eventually([&] {
        const double turned = std::stod(u().setting("ICHD")) - first;
        return turned > 14.5 && turned < 15.5;
    })) << "ICHD "
        << u().setting("ICHD") << " from " << first;
    // The terrain seen 15 degrees further round, still through the 3D path
    // (the cursor's own marks stand over it, so only the change is asked).
    ASSERT_TRUE(eventually(
        [&] {
            if (!steady_screen(u(), steered, [] {}) || u().setting("IBP3") != "1") return false;
            size_t differ = 0;
            for (size_t i = 150 * 800; i < steered.size(); ++i)
                differ += i % 800 >= kReadoutsRight && steered[i] != boat[i];
            return differ > 10000;
        },
        60000, 500));
    ASSERT_TRUE(eventually(
        [&] {
            if (u().setting("ICAC") == "0") return true;
            u().keys("EXIT");
            return eventually([&] { return u().setting("ICAC") == "0"; }, 10000, 200);
        },
        60000));
    EXPECT_EQ(u().setting("IBP3"), "1");
}

// A dataset with a photo: with the 3D aerial overlay on, the land is
// draped with the photo (its orange tiles, shaded); off, the land takes
// the height colours again (sand, never orange).
class Chart3DPhoto : public Chart3D {
  protected:
    const char* spec() const override { return BAY_PHOTO_SPEC; }
};

// The share of the picture below the horizon, right of the readouts, in
// the photo's orange (shaded): the land draped with the photo.
double orange_share(const std::vector<U16>& px) {
    size_t orange = 0, all = 0;
    for (size_t i = 150 * 800; i < px.size(); ++i) {
        if (i % 800 < kReadoutsRight) continue;
        const int r = (px[i] >> 11) << 3, g = ((px[i] >> 5) & 63) << 2, b = (px[i] & 31) << 3;
        orange += r >= 64 && g * 10 < r * 7 && b * 3 < r;
        ++all;
    }
    return static_cast<double>(orange) / static_cast<double>(all);
}

TEST_F(Chart3DPhoto, TheAerialOverlayDrapesThePhotoOverTheLand) {
    set("SP3O", "1");
    show_3d();
    std::vector<U16> px;
    const auto orange_share = [&] { return ::orange_share(px); };
    ASSERT_TRUE(eventually([&] { return u().screenshot(px) && orange_share() > 0.1; }, 60000, 500))
        << orange_share() << " "
        << matches_golden(KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL, "chart3d_photo", px, 800,
                          480);
    set("SP3O", "0");
    ASSERT_TRUE(eventually([&] { return steady_screen(u(), px, [] {}) && orange_share() < 0.005; },
                           60000, 500))
        << orange_share();
    EXPECT_EQ(u().setting("IBP3"), "1");
}

// The photo and 3D settings, by keys as a person finds them: with a card
// that brings more than vector charts (the harbour's port services) the
// "Premier" tab holds the aerial overlays and the 3D switch; the chart
// overlay set to "Land" there brings "Overlay Transparency" into the chart
// view's quick pop-up, and the bird's-eye view's pop-up offers
// "Exaggeration", which steps the terrain's exaggeration.
class PhotoMenus : public Chart3D {
  protected:
    const char* spec() const override { return HARBOUR_SPEC; }
};

TEST_F(PhotoMenus, ThePhotoAnd3DItemsAreOfferedByTheMenus) {
    ASSERT_TRUE(eventually([&] {
        return u().setting("IPEN") == "1" && !u().setting("ILAT").empty();
    })) << u().log();
    std::vector<std::string> rows;
    ASSERT_TRUE(main_tab_rows(u(), "Premier", rows));
    const std::vector<std::string> want = {"Chart Aerial Overlay\tHidden", "Premier 3D\tVisible",
                                           "3D Aerial Overlay\tVisible"};
    ASSERT_EQ(rows, want);

    // The chart overlay to "Land" in the tab.
    ASSERT_TRUE(open_main_menu(u()));
    std::string menu;
    ASSERT_TRUE(press_until(
        u(), "menu", "RIGHT", "M_MENU",
        [](const std::string& d) { return d.find("tab Premier\n") != std::string::npos; }, 12,
        menu))
        << menu;
    ASSERT_TRUE(menu_keys(u(), "DOWN RIGHT"));
    ASSERT_TRUE(eventually([&] { return u().setting("SPCO") == "1"; })) << u().dump("menu");
    ASSERT_TRUE(press_until(
        u(), "menu", "EXIT", "M_MENU",
        [](const std::string& d) { return d.rfind("menu none", 0) == 0; }, 6, menu))
        << menu;

    const auto pop_up = [&] {
        return press_until(
            u(), "menu", "MENU", "M_MENU",
            [](const std::string& t) { return t.rfind("menu hot", 0) == 0; }, 3, menu);
    };
    const auto close = [&] {
        return press_until(
            u(), "menu", "EXIT", "M_MENU",
            [](const std::string& d) { return d.rfind("menu none", 0) == 0; }, 6, menu);
    };
    ASSERT_TRUE(to_chart_view(u()));
    ASSERT_TRUE(pop_up()) << menu;
    EXPECT_TRUE(menu_step_to(u(), "DOWN", "Overlay Transparency\t60")) << u().dump("menu");
    ASSERT_TRUE(close()) << menu;

    ASSERT_TRUE(show_view(u(), "23"));
    ASSERT_TRUE(pop_up()) << menu;
    ASSERT_TRUE(menu_step_to(u(), "DOWN", "Exaggeration\t1")) << u().dump("menu");
    // RIGHT steps the slider (a press soon after the pop-up opened is not
    // taken, so it is pressed until the step shows).
    ASSERT_TRUE(press_until(
        u(), "menu", "RIGHT", "M_MENU",
        [](const std::string& d) { return d.find("Exaggeration\t2") != std::string::npos; }, 4,
        menu))
        << menu;
    EXPECT_TRUE(eventually([&] { return u().setting("SPVT") == "2"; })) << u().dump("menu");
    ASSERT_TRUE(close()) << menu;
}

// A photo link wider than the 512-pixel photo map is refused (the read
// would run past the map): the tiles keep their height colours.
class Chart3DBigPhoto : public Chart3D {
  protected:
    const char* spec() const override { return BAY_BIGPHOTO_SPEC; }
};

TEST_F(Chart3DBigPhoto, APhotoLinkWiderThanThePhotoMapIsRefused) {
    set("SP3O", "1");
    show_3d();
    ASSERT_TRUE(eventually([&] { return u().logged("refuses photo link BIGPIC of width 1024"); }))
        << u().log();
    std::vector<U16> px;
    ASSERT_TRUE(eventually(
        [&] { return steady_screen(u(), px, [] {}) && u().setting("IBP3") == "1"; }, 60000, 500));
    EXPECT_LT(orange_share(px), 0.005);
}

// Two hills on the course ahead, 330 and 550 m from the boat, the farther
// one the higher, with water before, between and beyond them, each in tiles
// of its own: the nearer hides the farther one's foot and the farther one's
// top shows over it, up to the horizon. The tiles are drawn nearest first;
// the farther ground and the water beyond it must not paint over the
// nearer. Land is told from water by its colour (red over blue), which any
// Mesa gives; the golden, of this machine's Mesa, is the picture to look at.
class Chart3DHills : public Chart3D {
  protected:
    const char* spec() const override { return HILLS_SPEC; }
    const char* course() const override { return "0.0"; }
};

TEST_F(Chart3DHills, TheNearerHillCoversTheFartherOne) {
    ASSERT_NO_FATAL_FAILURE(show_3d_by_keys());
    ASSERT_TRUE(picture_still()) << u().dump("chart3d");
    std::vector<U16> px;
    ASSERT_TRUE(u().screenshot(px));
    for (size_t i = 0; i < px.size(); ++i)
        if (i % 800 < kReadoutsRight) px[i] = 0;
    // Below the horizon over the middle of the hills: the farther hill's
    // upper slopes, in front of the water beyond it.
    size_t land = 0, all = 0;
    for (size_t row = 100; row < 126; ++row)
        for (size_t col = 420; col < 620; ++col, ++all) {
            const U16 p = px[row * 800 + col];
            land += (p >> 11) > (p & 31);
        }
    EXPECT_GE(land * 10, all * 9) << land << " of " << all << " pixels are land";
    EXPECT_TRUE(
        matches_golden(KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL, "chart3d_hills", px, 800, 480));
}

// A first start, as a new owner meets the unit: the quick set-up is left with
// EXIT as soon as it shows, and then the bird's-eye view is chosen. The 3D task's scan of the card
// once waited for a chart set-up whose signal an earlier one had already taken, and the view stayed
// 2D for good.
class Chart3DFirstStart : public Chart3D {
  protected:
    const char* seeds() const override { return "SP3E=1"; }
};

TEST_F(Chart3DFirstStart, TheQuickSetUpLeftAtOnceStillGivesThe3DView) {
    ASSERT_TRUE(eventually([&] { return u().logged("STARTUP: quick configuration"); }))
        << u().log();
    u().keys("EXIT");
    ASSERT_TRUE(eventually([&] { return u().logged("STARTUP: quick configuration done"); }))
        << u().log();
    ASSERT_NO_FATAL_FAILURE(show_3d_by_keys());
}

// Once the 3D picture is complete, a view that nothing moves in is not
// rendered again: only its overlay is drawn over it now and then, while the
// display shows frame after frame.
TEST_F(Chart3DFirstStart, AStillViewIsNotRenderedAgain) {
    ASSERT_TRUE(eventually([&] { return u().logged("STARTUP: quick configuration"); }))
        << u().log();
    u().keys("EXIT");
    ASSERT_NO_FATAL_FAILURE(show_3d_by_keys());
    ASSERT_TRUE(picture_still()) << u().dump("chart3d");
    auto vsync = [&] {
        std::istringstream in(u().dump("display"));
        std::string key;
        long value = 0;
        while (in >> key >> value)
            if (key == "vsync") return value;
        return -1L;
    };
    const long frames = counter("frames"), from = vsync();
    ASSERT_GE(from, 0);
    // A second of the display's frames, and the overlays drawn meanwhile.
    const long overlays = counter("overlays");
    ASSERT_TRUE(eventually([&] { return vsync() >= from + 60 && counter("overlays") > overlays; },
                           60000, 100));
    EXPECT_EQ(counter("frames"), frames);
    EXPECT_EQ(u().setting("IBP3"), "1");
}

// The harbour card without a dataset, on a unit whose first view after the
// start is the bird's-eye view: no chart pane has been drawn before it. The
// land 3 km east of the boat lies ahead at scale 16; the harbour entrance's
// detail map holds the boat but none of that land, and the wider map that
// holds it must be chosen. The fix holds still, so no later change of the
// view redraws the first picture.
class BirdsEyeFirst : public Chart3D {
  protected:
    const char* spec() const override { return HARBOUR_SPEC; }
    const char* course() const override { return "90.0"; }
    // Once the charts are set up and the fix is in, the bird's-eye view at
    // scale 16 in its 2D perspective.
    void show_perspective() {
        ASSERT_TRUE(eventually([&] {
            return u().dump("charts").find("available 1") != std::string::npos &&
                   !u().setting("ILAT").empty();
        })) << u().log();
        set("SNBS", "16");
        set("CVEW", "23");
        ASSERT_TRUE(eventually([&] { return u().setting("IBP3") == "0"; }, 60000, 200));
    }
};

TEST_F(BirdsEyeFirst, TheFirstViewShowsTheHarboursLand) {
    ASSERT_NO_FATAL_FAILURE(show_perspective());
    // The land's fill on the white palette.
    constexpr U16 kLand = 0xFFF5;
    std::vector<U16> px;
    size_t land = 0;
    const bool shown = eventually(
        [&] {
            if (!u().screenshot(px)) return false;
            land = 0;
            for (size_t i = 0; i < px.size(); ++i)
                land += i % 800 >= kReadoutsRight && px[i] == kLand;
            return land > 3000;
        },
        60000, 500);
    EXPECT_TRUE(shown) << land << " land pixels\n" << u().dump("charts");
}

// The harbour's navigation aids in perspective: the boat lies still, heading
// east 400 m short of the buoy the harbour chart holds at 43.51 N 10.30 E, so
// the buoy stands on the view's centre line with its foot where the
// perspective of pyproj's map metres puts it: the middle of its red body,
// 14 rows tall over the outline's foot row, 8 rows above that point.
// The harbour entrance's detail map does not cover the view, so its own
// buoys are not the ones drawn.
class BirdsEyeNavaids : public BirdsEyeFirst {
  protected:
    const char* position() const override { return "4330.600,N,01017.700,E"; }
};

TEST_F(BirdsEyeNavaids, TheHarboursBuoyStandsAheadInPerspective) {
    ASSERT_NO_FATAL_FAILURE(show_perspective());
    ASSERT_TRUE(eventually([&] { return u().setting("IBPM") == "720896"; }));
    const std::string raw = u().path("/host/navaids.raw");
    std::vector<U16> px;
    std::string out;
    const bool placed = eventually(
        [&] {
            if (!u().screenshot(px)) return false;
            FILE* f = fopen(raw.c_str(), "wb");
            if (!f) return false;
            fwrite(px.data(), sizeof(U16), px.size(), f);
            fclose(f);
            out = command_output(std::string("/usr/bin/python3 ") + BIRDSEYE_CHECK + " " + raw +
                                 " " + u().setting("ILON") + " " + u().setting("ILAT") + " 90 " +
                                 u().setting("IBCX") + " " + u().setting("IBCY") + " " +
                                 u().setting("IBEO") + " " + u().setting("IBPM") +
                                 " 0xF800 0 8 43.51 10.30 2>&1; echo status $?")
                      .value_or("(did not run)");
            return out.find("status 0") != std::string::npos;
        },
        60000, 500);
    ASSERT_TRUE(placed) << out;
    for (size_t i = 0; i < px.size(); ++i)
        if (i % 800 < kReadoutsRight) px[i] = 0;
    EXPECT_TRUE(matches_golden(KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL, "birdseye_navaids", px,
                               800, 480));
}

} // namespace
