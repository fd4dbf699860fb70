// A whole unit pinging the emulated sonar coprocessor: IDEP follows the
// bottom the emulation is set to, and lapses when the transducer goes.
#include "support/need.h"
#include "support/unit.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using support::eventually;
using support::Unit;

#define NEED_SONAR(u)                                                                              \
    do {                                                                                           \
        ASSERT_TRUE((u).started()) << (u).log();                                                   \
        NEED_TASK(u, "PINGTASK");                                                                  \
        NEED_TASK(u, "PROCESSTASK");                                                               \
    } while (0)

// IDEP in metres, NAN while it holds no valid depth.
double depth_of(Unit& u) {
    const std::string v = u.setting("IDEP");
    if (v.empty() || v == "invalid") return NAN;
    return strtod(v.c_str(), nullptr);
}

bool depth_near(Unit& u, double metres) {
    const double d = depth_of(u);
    return !std::isnan(d) && std::fabs(d - metres) < 0.5;
}

TEST(SonarUnit, PublishedDepthFollowsTheBottom) {
    Unit u;
    NEED_SONAR(u);
    ASSERT_TRUE(u.control("sonar-depth 12"));
    EXPECT_TRUE(eventually([&] { return depth_near(u, 12.0); }, 60000)) << u.setting("IDEP") << "\n"
                                                                        << u.log();
    ASSERT_TRUE(u.control("sonar-depth 25"));
    EXPECT_TRUE(eventually([&] { return depth_near(u, 25.0); }, 60000)) << u.setting("IDEP");
    EXPECT_EQ(u.setting("ISEN"), "1");
}

TEST(SonarUnit, RemovedTransducerLetsTheDepthLapse) {
    Unit u;
    NEED_SONAR(u);
    ASSERT_TRUE(u.control("sonar-depth 8"));
    ASSERT_TRUE(eventually([&] { return depth_near(u, 8.0); }, 60000)) << u.setting("IDEP");
    ASSERT_TRUE(u.control("transducer off"));
    // No echo comes back: the depth is no longer published and times out.
    EXPECT_TRUE(eventually([&] { return std::isnan(depth_of(u)); }, 60000)) << u.setting("IDEP");
    ASSERT_TRUE(u.control("transducer on"));
    EXPECT_TRUE(eventually([&] { return depth_near(u, 8.0); }, 60000)) << u.setting("IDEP");
}

TEST(SonarUnit, UnitWithoutTransducerAtStartShowsNoSonar) {
    Unit u(nullptr, {"KORVID_TRANSDUCER=off"});
    NEED_SONAR(u);
    EXPECT_TRUE(eventually([&] { return u.setting("ITXD") == "0"; }, 60000));
    EXPECT_TRUE(eventually([&] { return u.setting("ISEN") == "0"; }, 60000));
    EXPECT_TRUE(std::isnan(depth_of(u)));
}

} // namespace

namespace {

constexpr U16 kWhite = 0xFFFF;

U16 at(const std::vector<U16>& px, int x, int row) {
    return px[static_cast<size_t>(row) * 800 + x];
}

// Columns of the history (left of the depth scale) with an echo within a
// few rows of the given screen row.
int columns_with_echo_near(const std::vector<U16>& px, int row, int x0, int x1) {
    int n = 0;
    for (int x = x0; x < x1; ++x) {
        for (int r = std::max(0, row - 6); r < std::min(480, row + 6); ++r) {
            if (at(px, x, r) != kWhite) {
                ++n;
                break;
            }
        }
    }
    return n;
}

// A float item the dump shows by its bits (an item without a quantity).
double float_bits_of(Unit& u, const char* key) {
    const std::string v = u.setting(key);
    if (v.empty() || v == "invalid") return NAN;
    const U32 bits = static_cast<U32>(strtoul(v.c_str(), nullptr, 0));
    float f;
    memcpy(&f, &bits, sizeof f);
    return f;
}

} // namespace

// The 2D sonar view of a unit pinging the emulated coprocessor: the colour
// bar at the right edge, a bottom at the set depth across the history, and
// a picture that scrolls.
TEST(SonarUnit, TheSonarViewShowsTheBottomAndScrolls) {
    Unit u;
    NEED_SONAR(u);
    ASSERT_TRUE(u.control("sonar-depth 12"));
    ASSERT_TRUE(eventually([&] { return depth_near(u, 12.0); }, 60000)) << u.setting("IDEP");
    ASSERT_TRUE(eventually([&] { return u.setting("CVEW") == "49"; }, 60000)) << u.setting("CVEW");
    // The automatic range settles below the bottom.
    double lower = NAN;
    ASSERT_TRUE(eventually(
        [&] {
            lower = float_bits_of(u, "CSLD");
            return lower > 12.0;
        },
        60000))
        << u.setting("CSLD");
    const int bottom_row = static_cast<int>(12.0 / lower * 480.0);
    std::vector<U16> first, later;
    // Once the bottom has scrolled across most of the history.
    EXPECT_TRUE(eventually(
        [&] {
            return u.screenshot(first) && columns_with_echo_near(first, bottom_row, 0, 600) > 570;
        },
        120000))
        << "bottom expected near row " << bottom_row << " of 480 (range " << lower << " m)";
    // The colour bar: the strongest colour at the top, the weakest above
    // the background box at the bottom, all 30 pixels wide.
    ASSERT_FALSE(first.empty());
    EXPECT_NE(at(first, 780, 5), kWhite);
    EXPECT_EQ(at(first, 770, 5), at(first, 797, 5));
    EXPECT_NE(at(first, 780, 5), at(first, 780, 440));
    EXPECT_TRUE(eventually([&] { return u.screenshot(later) && later != first; }, 30000));
}
