// A unit started without a transducer but with a serial number is a unit on
// a shop shelf: it runs the store demo. The demo's steps are fired through
// the control FIFO, so no test waits out the demo's delays.
#include "support/unit.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using support::eventually;
using support::seed_settings;
using support::Unit;

// Fires demo steps until the log shows `text`.
bool step_until(Unit& u, const std::string& text) {
    return eventually(
        [&] {
            if (u.logged(text)) return true;
            u.control("demo-step");
            return false;
        },
        60000, 200);
}

TEST(DemoUnit, PointOfSaleRunsTheBuiltInScriptAndRefusesABadCardScript) {
    Unit u([](const std::string& root) { ASSERT_TRUE(seed_settings(root, "SQCD=1 SENU=12345")); },
           {"KORVID_TRANSDUCER=off"});
    ASSERT_TRUE(u.booted()) << u.log();
    ASSERT_TRUE(eventually([&] { return u.setting("CCST") == "6"; }, 30000)) << u.log();
    ASSERT_TRUE(eventually([&] { return u.logged("store demo: the built-in script"); })) << u.log();
    EXPECT_EQ(u.setting("CKCK"), "0");
    // The script names the sonar view: fire no step before it is on show.
    // The view item can read 49 before the sonar has registered the view;
    // until it has, the view task puts another in its place at its next
    // frame. So the test asks for the view until it stays.
    ASSERT_TRUE(support::show_view(u, "49"));
    // The view presses before the script, then the script's first view.
    EXPECT_TRUE(step_until(u, "view 49: Sonar View")) << u.log();
    EXPECT_TRUE(eventually([&] { return u.setting("CVEW") == "49"; })) << u.log();

    // EXIT leaves the demo to the passer-by, with key clicks.
    u.keys("EXIT");
    ASSERT_TRUE(eventually([&] { return u.logged("store demo: left for three minutes"); }))
        << u.log();
    EXPECT_TRUE(eventually([&] { return u.setting("CKCK") == "1"; })) << u.log();

    // A card with a script of its own restarts the demo with it; its error
    // halts it with a line in the log, and the unit runs on.
    const std::string card = u.path("/cards/0");
    std::filesystem::create_directories(card);
    FILE* f = fopen((card + "/POSDemo.txt").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("// a script with an error\nWAIT 0.1\nVIEW NO SUCH VIEW\nWAIT 5\n", f);
    fclose(f);
    EXPECT_TRUE(step_until(u, "POS script /mnt/mmc0/POSDemo.txt: ")) << u.log();
    EXPECT_TRUE(step_until(u, "Bad view name in POS script")) << u.log();
    EXPECT_TRUE(u.alive());
    EXPECT_EQ(u.setting("CCST"), "6");
}

} // namespace
