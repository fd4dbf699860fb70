// The start-up of a whole unit as a person sees it: the splash, on MENU the
// start-up menu, the chart disclaimer, then the views; the state that the
// keys, the splash's time-out and the transducer decide; the System Status
// screen and its keys; the banner of the simulator and the store
// demonstration; the first start's quick configuration; a start without the
// settings task.
#include "support/files.h"
#include "support/golden.h"
#include "support/nmea_fix.h"
#include "support/paths.h"
#include "support/unit.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <memory>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using support::eventually;
using support::logged_at;
using support::seed_settings;
using support::Unit;

// Views as CVEW holds them.
const std::string kSplash = "1", kStartupMenu = "2", kDisclaimer = "3", kSelfTest = "151",
                  kAccessories = "152";

::testing::AssertionResult screen_is(Unit& u, const std::string& golden) {
    // The view task may still be drawing the screen before: compare once two
    // pictures in a row agree.
    std::vector<U16> px, before;
    const bool settled = eventually(
        [&] { return u.screenshot(px) && px == before ? true : (before = px, false); }, 20000, 100);
    if (!settled) return ::testing::AssertionFailure() << "the screen does not settle";
    return support::matches_golden(KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL, golden, px, 800,
                                   480);
}

// A screen whose readouts come in while it is shown: compared until it has
// them all (or the wait limit passes).
::testing::AssertionResult screen_becomes(Unit& u, const std::string& golden) {
    ::testing::AssertionResult last = ::testing::AssertionFailure();
    eventually([&] { return static_cast<bool>(last = screen_is(u, golden)); }, 20000, 200);
    return last;
}

bool valid(Unit& u, const char* key) {
    const std::string v = u.setting(key);
    return !v.empty() && v != "invalid";
}

size_t at(const std::string& log, const std::string& line) {
    return log.find(line);
}

// A unit on its start-up menu, opened by MENU on the splash. The splash
// lasts 8 s from power-up, and on a loaded machine the start can use up
// most of that before MENU reaches the start-up task: as a person who
// missed it would, the unit is then started again, up to three times.
// `on_splash` looks at each splash first. `choose` works the menu and says
// whether the menu took its keys: the menu takes its highlighted row 5 s
// after it opens, and on a loaded machine a slow look or a slow poll can
// let that time-out win over the keys, which a person's quick press would
// not; the unit is then started again too. The third try is returned as it
// is, for the test to judge.
std::unique_ptr<Unit> on_startup_menu(const std::function<std::unique_ptr<Unit>()>& start,
                                      const std::function<void(Unit&)>& on_splash,
                                      const std::function<bool(Unit&)>& choose) {
    for (int tries = 0;; ++tries) {
        std::unique_ptr<Unit> u = start();
        EXPECT_TRUE(u->booted()) << u->log();
        if (!u->booted()) return nullptr;
        if (on_splash) on_splash(*u);
        // The menu opens, or the splash ran out and the start went on.
        const bool pressed = support::press_when_taken(*u, "MENU", "M_STARTUP");
        const auto menu_or_on = [&] {
            return u->setting("CVEW") == kStartupMenu || u->setting("CCST") != "1";
        };
        if (pressed && eventually(menu_or_on) && u->setting("CVEW") == kStartupMenu) {
            if (choose(*u) || tries == 2) return u;
            continue;
        }
        if (tries == 2) {
            ADD_FAILURE() << "MENU did not open the start-up menu\n" << u->log();
            return nullptr;
        }
    }
}

// Presses the start-up menu's keys, each once the menu takes it.
bool press_menu_keys(Unit& u, std::initializer_list<const char*> keys) {
    for (const char* k : keys)
        if (!support::press_when_taken(u, k, "M_STARTUP")) return false;
    return true;
}

// Two downs and right choose "System Status"; the menu's time-out would
// have chosen the default row.
bool choose_system_status(Unit& u) {
    // Each key once the menu takes it: one pressed before the menu has
    // taken the cursor keys is lost.
    if (!press_menu_keys(u, {"DOWN", "DOWN", "RIGHT"})) return false;
    return eventually([&] { return u.setting("CCST") != "1"; }) && u.setting("CCST") == "7";
}

// The state banner over the sonar view: a box at the top, right of the
// readout column, whose outline runs down columns 404 and 554. The inside
// of the box is compared; its rounded corners let the view show through.
constexpr U16 kBannerOutline = 0x424A;
constexpr int kBannerLeft = 410, kBannerTop = 6, kBannerWidth = 139, kBannerHeight = 27;

bool banner_shown(const std::vector<U16>& px) {
    for (int row = 5; row <= 33; ++row)
        if (px[row * 800 + 404] != kBannerOutline || px[row * 800 + 554] != kBannerOutline)
            return false;
    return true;
}

std::vector<U16> banner_inside(const std::vector<U16>& px) {
    std::vector<U16> inside;
    for (int row = kBannerTop; row < kBannerTop + kBannerHeight; ++row)
        for (int x = kBannerLeft; x < kBannerLeft + kBannerWidth; ++x)
            inside.push_back(px[row * 800 + x]);
    return inside;
}

TEST(StartupUnit, SplashMenuAndDisclaimerComeInOrderThenTheSimulatorRuns) {
    // No "nodisclaimer" switch: the disclaimer is part of the way.
    // MENU opens the menu on "Normal" (a transducer is connected); down and
    // right choose "Simulator".
    const auto started = on_startup_menu(
        [] {
            return std::make_unique<Unit>(nullptr, std::vector<std::string>{},
                                          std::vector<std::string>{"notone"});
        },
        [](Unit& u) {
            EXPECT_EQ(u.setting("CVEW"), kSplash);
            EXPECT_TRUE(screen_is(u, "startup_splash"));
        },
        [](Unit& u) {
            // A look that took more than 3 s could lose the keys to the
            // menu's time-out. The view task may draw the splash again
            // after the menu is chosen: the menu is waited for.
            const auto seen = std::chrono::steady_clock::now();
            EXPECT_TRUE(screen_becomes(u, "startup_menu"));
            if (std::chrono::steady_clock::now() - seen > std::chrono::seconds(3)) return false;
            if (!press_menu_keys(u, {"DOWN", "RIGHT"})) return false;
            // The keys won when the menu closed before its 5 s time-out; a
            // key that came late would have answered the disclaimer instead.
            if (!eventually([&] { return u.logged("STARTUP: disclaimer"); })) return false;
            const std::string log = u.log();
            const double opened = logged_at(log, "STARTUP: start-up menu");
            const double closed = logged_at(log, "STARTUP: disclaimer");
            return opened >= 0 && closed - opened < 4.5 && u.setting("CCST") == "1";
        });
    ASSERT_TRUE(started);
    Unit& u = *started;
    ASSERT_TRUE(eventually([&] { return u.setting("CVEW") == kDisclaimer; })) << u.log();
    EXPECT_TRUE(screen_becomes(u, "startup_disclaimer"));
    EXPECT_EQ(u.setting("CCST"), "1"); // still starting

    // Any key acknowledges it; the simulator runs and the start-up screens
    // are gone.
    u.keys("ZOOM_IN");
    ASSERT_TRUE(eventually([&] { return u.setting("CCST") == "4"; })) << u.log();
    EXPECT_TRUE(eventually([&] {
        const std::string v = u.setting("CVEW");
        return v != kSplash && v != kStartupMenu && v != kDisclaimer;
    })) << u.log();
    const std::string log = u.log();
    ASSERT_NE(at(log, "STARTUP: start-up menu"), std::string::npos);
    EXPECT_LT(at(log, "STARTUP: start-up menu"), at(log, "STARTUP: disclaimer"));
    EXPECT_LT(at(log, "STARTUP: disclaimer"), at(log, "STARTUP: system state 4"));
}

// The control's `ready` answers that the tasks have taken in that the
// system runs: not while the disclaimer holds the start back, and once its
// key has let the system run.
TEST(StartupUnit, ReadyComesOnlyOnceTheSystemRuns) {
    Unit u(nullptr, {}, {"notone"});
    ASSERT_TRUE(u.booted()) << u.log();
    ASSERT_TRUE(u.control("setting CCST 3"));
    ASSERT_TRUE(eventually([&] { return u.setting("CVEW") == kDisclaimer; })) << u.log();
    EXPECT_EQ(u.dump("ready"), "ready 0\n");
    u.keys("ZOOM_IN");
    std::string answer;
    EXPECT_TRUE(eventually([&] { return (answer = u.dump("ready")) == "ready 1\n"; })) << answer;
    EXPECT_EQ(u.setting("CCST"), "3");
}

TEST(StartupUnit, UntouchedSplashStartsTheStateTheTransducerDecides) {
    struct Case {
        const char* what;
        std::vector<std::string> env;
        const char* state;
    };
    const Case cases[] = {
        {"transducer: normal running", {}, "3"},
        // No transducer and no unit serial number: the factory burn-in.
        {"no transducer: burn-in", {"KORVID_TRANSDUCER=off"}, "2"},
        // No transducer with a unit serial number: the store demonstration.
        {"no transducer, serial number: store demonstration",
         {"KORVID_TRANSDUCER=off", "KORVID_SERIAL=123456010001"},
         "6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Unit u(nullptr, c.env);
        ASSERT_TRUE(u.booted()) << u.log();
        EXPECT_TRUE(eventually([&] { return u.setting("CCST") == c.state; }, 30000)) << u.log();
        EXPECT_TRUE(u.logged(std::string("STARTUP: system state ") + c.state));
    }
}

TEST(StartupUnit, SystemStatusShowsTheSelfTestScreenAndTakesTheSuperUserCode) {
    // Past its first start, with 3,599 s of operating time (the hours box
    // shows 0); the factory gave the unit its serial number but not the
    // board.
    const auto started = on_startup_menu(
        [] {
            return std::make_unique<Unit>(
                [](const std::string& root) {
                    ASSERT_TRUE(seed_settings(root, "SQCD=1 SAGE=3599"));
                },
                std::vector<std::string>{"KORVID_SERIAL=123456010001"});
        },
        nullptr, choose_system_status);
    ASSERT_TRUE(started);
    Unit& u = *started;
    ASSERT_TRUE(eventually([&] { return u.setting("CCST") == "7"; })) << u.log();
    ASSERT_TRUE(eventually([&] { return u.setting("CVEW") == kSelfTest; })) << u.log();
    EXPECT_EQ(u.setting("SVST"), "1");
    EXPECT_EQ(u.setting("SAGE"), "3599");
    // The supply voltage and the water temperature (the readout beside the
    // panel) come from the sonar.
    EXPECT_TRUE(eventually([&] { return valid(u, "IVLT") && valid(u, "ITMP"); })) << u.log();
    EXPECT_TRUE(screen_becomes(u, "status_self_test"));

    // VIEW shows the accessory test page, forced on in System Status: the
    // nine built-in entries, the temperature connected through the sonar;
    // with no GPS fix EXIT goes back to the self-test.
    EXPECT_EQ(u.setting("SVAC"), "1");
    u.keys("VIEW");
    ASSERT_TRUE(eventually([&] { return u.setting("CVEW") == kAccessories; })) << u.log();
    EXPECT_TRUE(screen_becomes(u, "status_accessories"));
    u.keys("EXIT");
    EXPECT_TRUE(eventually([&] { return u.logged("STARTUP: status screen 151"); })) << u.log();
    EXPECT_EQ(u.setting("CVEW"), kSelfTest);

    // The code switches the super-user mode on; VIEW within it starts it
    // over, so the off code is taken only when entered whole.
    u.keys("UP UP DOWN DOWN LEFT RIGHT");
    ASSERT_TRUE(eventually([&] { return u.setting("SMSU") == "1"; })) << u.log();
    u.keys("UP UP DOWN VIEW DOWN LEFT LEFT UP UP DOWN DOWN LEFT LEFT");
    ASSERT_TRUE(eventually([&] { return u.setting("SMSU") == "0"; })) << u.log();
    const std::string log = u.log();
    const size_t off = at(log, "STARTUP: super-user mode off");
    EXPECT_EQ(log.find("STARTUP: super-user mode off", off + 1), std::string::npos) << log;
    // The VIEW inside the code went on to the accessory test page.
    EXPECT_EQ(u.setting("CVEW"), kAccessories);
}

TEST(StartupUnit, AFirstStartIntoSystemStatusLeavesTheFactoryResetForTheNextStart) {
    // A fresh root is a first start: its factory reset would hide the
    // self-test screen again.
    const auto started =
        on_startup_menu([] { return std::make_unique<Unit>(); }, nullptr, choose_system_status);
    ASSERT_TRUE(started);
    Unit& u = *started;
    ASSERT_TRUE(eventually([&] { return u.setting("CCST") == "7"; })) << u.log();
    EXPECT_TRUE(u.logged("STARTUP: factory reset left for the next start")) << u.log();
    // Every task has had the time of a key to act on what the start sent;
    // VIEW goes on to the accessory test page.
    u.keys("VIEW");
    ASSERT_TRUE(eventually([&] { return u.logged("STARTUP: status screen 152"); })) << u.log();
    EXPECT_EQ(u.setting("SVST"), "1");
    EXPECT_EQ(u.setting("CVEW"), kAccessories);
    EXPECT_EQ(u.setting("SSRD"), "1");
}

TEST(StartupUnit, PowerHeldThroughTheCountdownStopsTheTasksAndPowersOff) {
    Unit u;
    ASSERT_TRUE(u.started()) << u.log();
    std::vector<U16> before, countdown;
    ASSERT_TRUE(u.screenshot(before));
    u.keys("POWER:hold=4000");
    ASSERT_TRUE(u.ended(60000)) << u.log();
    EXPECT_EQ(u.exit_status(), 10);
    // The start script sees the power-off and does not start the unit again.
    EXPECT_EQ(access(u.path("/host/powered-off").c_str(), F_OK), 0);
    const std::string log = u.log();
    size_t last = at(log, "shutdown: power down");
    ASSERT_NE(last, std::string::npos) << log;
    // The tasks the first sweep left, each after the other (this build has
    // no TSLP task key).
    for (const char* task : {"shutdown: TMSG", "shutdown: TETH", "shutdown: TDSP"}) {
        const size_t here = at(log, task);
        ASSERT_NE(here, std::string::npos) << task << "\n" << log;
        EXPECT_LT(last, here) << task;
        last = here;
    }
}

TEST(StartupUnit, WithoutTheSettingsTaskTheStartEndsInAReset) {
    // The settings (NVRAM) task, 14, is left out: the start-up waits for it
    // for a limited time and then resets the unit rather than hang.
    Unit u(nullptr, {}, {"nodisclaimer", "task_rem", "14"});
    ASSERT_TRUE(u.ended(60000)) << u.log();
    EXPECT_EQ(u.exit_status(), 10);
    EXPECT_TRUE(u.logged("STARTUP: Where's tNVRAM")) << u.log();
    // A reset, not a power-off: the start script starts the unit again.
    EXPECT_NE(access(u.path("/host/powered-off").c_str(), F_OK), 0);
}

TEST(StartupUnit, ANewStartRemovesThePowerOffMark) {
    Unit u([](const std::string& root) {
        ASSERT_EQ(
            system(
                ("mkdir -p '" + root + "/host' && touch '" + root + "/host/powered-off'").c_str()),
            0);
    });
    ASSERT_TRUE(u.started()) << u.log();
    EXPECT_NE(access(u.path("/host/powered-off").c_str(), F_OK), 0);
}

TEST(StartupUnit, RestoreDefaultsFromTheMenuBringsTheDefaultsBackAfterARestart) {
    const support::TempDir keep("korvid-defaults");
    const std::string& kept = keep.path();
    {
        // The first start's quick configuration is done, so the menu keys
        // go to the main menu.
        Unit u([](const std::string& root) { ASSERT_TRUE(seed_settings(root, "SQCD=1")); });
        ASSERT_TRUE(u.started()) << u.log();
        ASSERT_TRUE(eventually([&] { return u.setting("CMNU") == "0"; })) << u.log();
        // The sonar view is chosen once the sonar tasks run; keys pressed
        // before would open the menu under it.
        ASSERT_TRUE(support::view_settled(u, "49"));
        ASSERT_NE(u.setting("SRDF"), "1") << u.log();
        // The alarm tone away from its default (medium, 2).
        ASSERT_TRUE(u.control("setting STON 3"));
        ASSERT_TRUE(eventually([&] { return u.setting("STON") == "3"; })) << u.log();
        // MENU opens the view's own menu where it has one, MENU again the
        // main menu; right twice goes from "Alarms" to "Setup", down enters
        // its list, and "Restore Defaults" is the fifth item (after the
        // depth and temperature units, the user mode and the language) of a
        // unit without a speed sensor. Right asks, right again confirms.
        ASSERT_TRUE(support::open_main_menu(u));
        ASSERT_TRUE(support::menu_keys(u, "RIGHT RIGHT DOWN DOWN DOWN DOWN DOWN RIGHT RIGHT"));
        ASSERT_TRUE(eventually([&] { return u.logged("MENUTASK factory defaults restored"); }))
            << "the fifth item of Setup is not Restore Defaults?\n"
            << u.log();
        EXPECT_TRUE(eventually([&] { return u.setting("STON") == "2"; })) << u.log();
        EXPECT_EQ(u.setting("SRDF"), "1");
        ASSERT_TRUE(support::stop_and_keep_store(u, kept));
    }
    Unit again(support::kept_store(kept));
    ASSERT_TRUE(again.started()) << again.log();
    EXPECT_EQ(again.setting("STON"), "2");
    // Kept for the next start's quick configuration.
    EXPECT_EQ(again.setting("SRDF"), "1");
}

TEST(StartupUnit, TheSimulatorAndTheStoreDemonstrationShowTheirBanner) {
    struct Case {
        const char* what;
        std::vector<std::string> env;
        const char* state;
    };
    const Case cases[] = {
        {"simulator", {"KORVID_SIMULATOR=1"}, "4"},
        // No transducer and a unit serial number: the splash's time-out
        // starts the store demonstration.
        {"store demonstration", {"KORVID_TRANSDUCER=off", "KORVID_SERIAL=123456010001"}, "6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Unit u([](const std::string& root) { ASSERT_TRUE(seed_settings(root, "SQCD=1")); }, c.env);
        ASSERT_TRUE(u.booted()) << u.log();
        if (std::string(c.state) == "4") {
            ASSERT_TRUE(u.started());
        }
        ASSERT_TRUE(eventually([&] { return u.setting("CCST") == c.state; }, 30000)) << u.log();
        // The sonar views' text, for both states; the banner blinks, so it
        // may take one hidden phase to come. Without a transducer the sonar
        // views register late, and the view task may have shown another
        // view meanwhile: the sonar view is put on the screen first.
        ASSERT_TRUE(support::show_view(u, "49")) << u.log();
        std::vector<U16> px;
        ASSERT_TRUE(eventually([&] { return u.screenshot(px) && banner_shown(px); }, 30000))
            << u.log();
        EXPECT_TRUE(support::matches_golden(KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL,
                                            "unit_banner_simulation", banner_inside(px),
                                            kBannerWidth, kBannerHeight));
        EXPECT_TRUE(eventually([&] { return u.screenshot(px) && !banner_shown(px); }, 30000));
    }
}

TEST(StartupUnit, TheFirstStartOpensTheQuickConfigurationAndKeepsItsChoices) {
    const support::TempDir keep("korvid-quick");
    const std::string& kept = keep.path();
    {
        // A fresh root is a first start: the factory reset runs and the
        // quick menu opens a second after the system.
        Unit u;
        ASSERT_TRUE(u.started()) << u.log();
        ASSERT_TRUE(eventually([&] { return u.setting("CMNU") == "1"; })) << u.log();
        EXPECT_EQ(u.setting("SRDF"), "1");
        EXPECT_EQ(u.setting("SQCD"), "0");
        // Its rows: "Language", "Max Depth", "Water Type". Down twice, and
        // right turns fresh water into "Salt (shallow)" (2).
        ASSERT_TRUE(support::menu_keys(u, "DOWN DOWN RIGHT"));
        ASSERT_TRUE(eventually([&] { return u.setting("SSWA") == "2"; })) << u.log();
        ASSERT_TRUE(support::menu_keys(u, "EXIT"));
        ASSERT_TRUE(eventually([&] { return u.setting("CMNU") == "0"; })) << u.log();
        EXPECT_TRUE(eventually([&] { return u.setting("SQCD") == "1"; })) << u.log();
        EXPECT_EQ(u.setting("SRDF"), "0");
        EXPECT_TRUE(u.logged("STARTUP: quick configuration done"));
        ASSERT_TRUE(support::stop_and_keep_store(u, kept));
    }
    // The next start is an ordinary one with the choice kept.
    Unit again(support::kept_store(kept));
    ASSERT_TRUE(again.started()) << again.log();
    // The sonar view comes once every task has been told the system runs,
    // after the quick menu would have opened.
    ASSERT_TRUE(eventually([&] { return again.setting("CVEW") == "49"; })) << again.log();
    EXPECT_FALSE(again.logged("STARTUP: quick configuration"));
    EXPECT_EQ(again.setting("CMNU"), "0");
    EXPECT_EQ(again.setting("SSWA"), "2");
}

} // namespace

namespace {

// The chart view stepped to by VIEW from a first start with a fix, the unit
// stopped and started again on its store with the fix: it opens on the chart
// view it was left in, though the chart view registers only after the first
// frames are drawn, and stays on it. Both stops keep the view: POWER held
// through the countdown, and a termination signal (the PC's stop, which
// saves the settings changed since the last save).
void restart_opens_on_the_chart_view(bool power_off) {
    const support::TempDir keep("korvid-view");
    const std::string& kept = keep.path();
    {
        Unit u;
        ASSERT_TRUE(u.started()) << u.log();
        support::SteadyFix fix;
        fix.start(u.far_end("ttyS0"));
        ASSERT_TRUE(support::keys_free(u));
        ASSERT_TRUE(eventually([&] {
            return u.dump("charts").find("available 1") != std::string::npos;
        })) << u.log();
        ASSERT_TRUE(support::to_chart_view(u));
        if (power_off) {
            u.keys("POWER:hold=4000");
            ASSERT_TRUE(u.ended(60000)) << u.log();
        }
        ASSERT_TRUE(support::stop_and_keep_store(u, kept));
    }
    Unit again(support::kept_store(kept));
    ASSERT_TRUE(again.booted()) << again.log();
    support::SteadyFix fix;
    fix.start(again.far_end("ttyS0"));
    ASSERT_TRUE(again.started()) << again.log();
    EXPECT_TRUE(support::view_settled(again, "28", 3000)) << again.log();
    EXPECT_FALSE(again.logged("view 28 is not there")) << again.log();
}

TEST(StartupUnit, ARestartOpensOnTheViewTheUnitWasLeftIn) {
    restart_opens_on_the_chart_view(true);
}

TEST(StartupUnit, ARestartAfterATerminationSignalOpensOnTheViewTheUnitWasLeftIn) {
    restart_opens_on_the_chart_view(false);
}

} // namespace
