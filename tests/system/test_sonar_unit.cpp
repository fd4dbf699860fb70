// A whole unit pinging the emulated sonar coprocessor: IDEP follows the
// bottom the emulation is set to, and lapses when the transducer goes.
#include "support/need.h"
#include "support/unit.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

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
