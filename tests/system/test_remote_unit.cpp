// A whole unit with the wireless remote's dongle on the far end of its NMEA
// port (tools/donglesim): the mode question after hello, the remote
// connected and its menu under Accessories, a view button stepping the
// view, the data bar and a unit key hiding it, the Sensitivity menu stepped
// by PLUS and gone 2 s later, an unacknowledged request sent once more,
// pairing, the dongle lost after 46 s of silence, MARK held to power
// the unit off, and the data bar's page over the weather view's legend.
#include "support/accsim.h"
#include "support/golden.h"
#include "support/need.h"
#include "support/nmea_fix.h"
#include "support/paths.h"
#include "support/unit.h"

#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using support::Dongle;
using support::eventually;
using support::Unit;

bool need_peer() {
    return access("/usr/bin/python3", X_OK) == 0 &&
           system("/usr/bin/python3 -c 'import serial' 2>/dev/null") == 0;
}

// How many lines of the dongle's log start (after the time) with `text`.
int count(const std::string& log, const std::string& text) {
    std::istringstream in(log);
    int n = 0;
    for (std::string l; std::getline(in, l);) {
        const size_t sp = l.find(' ');
        n += sp != std::string::npos && l.compare(sp + 1, text.size(), text) == 0;
    }
    return n;
}

// A heartbeat every 2 s: the unit's NMEA port loses the first sentence
// that follows some seconds of silence, so the dongle keeps it busy.
const char* const kDongle = "--battery 15 --heartbeat 2";

// Opens the main menu's last tab, "Accessories" (the menu opens on the tab
// it was left on), and enters its list.
::testing::AssertionResult open_accessories(Unit& u) {
    ::testing::AssertionResult open = support::open_main_menu(u);
    if (!open) return open;
    const bool there = u.dump("menu").find("tab Accessories") != std::string::npos;
    return support::menu_keys(u, there ? "DOWN" : "LEFT DOWN");
}

// Accessories, Wireless Remote, Options, "Sync New Remote", by keys.
::testing::AssertionResult sync_new_remote(Unit& u) {
    ::testing::AssertionResult ok = open_accessories(u);
    for (const char* row : {"Wireless Remote", "Options", "Sync New Remote"}) {
        if (ok) ok = support::menu_step_to(u, "DOWN", row);
        if (ok) ok = support::menu_keys(u, "RIGHT");
    }
    return ok << u.dump("menu");
}

bool connected(Unit& u) {
    return u.setting("IBTR") == "1" && u.setting("IBTD") == "1";
}

TEST(RemoteUnit, DongleButtonsMenusAndLoss) {
    KORVID_NEED(need_peer(), "python3-serial");
    Unit u([](const std::string& root) { ASSERT_TRUE(support::seed_settings(root, "SQCD=1")); });
    ASSERT_TRUE(u.booted()) << u.log();
    NEED_TASK(u, "BTREMOTETASK");
    Dongle d(u, kDongle);
    ASSERT_TRUE(d.ready()) << d.log();
    ASSERT_TRUE(u.started());
    ASSERT_TRUE(support::show_view(u, "49"));

    // Hello: the unit asks for the dongle's mode; mode 05 is a remote.
    d.command("hello");
    ASSERT_TRUE(eventually([&] { return count(d.log(), "rx $PZRW127,01*") >= 1; }, 20000))
        << d.log() << u.log();
    d.command("mode 05");
    ASSERT_TRUE(eventually([&] { return connected(u); })) << u.setting("IBTR") << d.log();
    ASSERT_TRUE(open_accessories(u));
    ASSERT_TRUE(support::menu_step_to(u, "DOWN", "Wireless Remote")) << u.dump("menu");
    u.keys("EXIT EXIT EXIT");
    ASSERT_TRUE(eventually([&] { return u.setting("CMNU") == "0"; })) << u.dump("menu");

    // PLUS on the 2D sonar view steps Sensitivity in its single-centred
    // menu, which goes 2 s after the button.
    // A press the line lost (the unit logs a release with no button) is
    // pressed again, as a person would.
    const std::string sensitivity = u.setting("SSS2");
    bool stepped = false;
    for (int i = 0; i < 3 && !stepped; ++i) {
        d.command("press PLUS 100");
        stepped = eventually([&] { return u.setting("SSS2") != sensitivity; }, 8000);
    }
    ASSERT_TRUE(stepped) << u.log();
    EXPECT_EQ(atoi(u.setting("SSS2").c_str()), atoi(sensitivity.c_str()) + 1);
    ASSERT_TRUE(eventually([&] { return u.dump("menu").rfind("menu none", 0) == 0; }, 10000))
        << u.dump("menu");

    // DATA_BOX shows the data bar, whose keys a unit key gives back.
    d.command("press DATA_BOX 100");
    ASSERT_TRUE(eventually([&] { return support::key_user(u, "MENU") == "M_BT_REMOTE"; }))
        << u.dump("keys");
    u.keys("EXIT");
    ASSERT_TRUE(eventually([&] { return support::key_user(u, "MENU") != "M_BT_REMOTE"; }))
        << u.dump("keys");

    // A request the dongle leaves unacknowledged goes once more a second
    // later: the pairing request of "Sync New Remote".
    d.command("withhold 1");
    ASSERT_TRUE(sync_new_remote(u));
    ASSERT_TRUE(eventually([&] { return count(d.log(), "rx $PZRW126,04*") >= 2; }, 10000))
        << d.log();
    EXPECT_EQ(count(d.log(), "withheld $PZRW126,04*"), 1) << d.log();
    // The pairing message holds the keys until the remote is paired.
    ASSERT_TRUE(eventually([&] { return support::key_user(u, "MENU") == "M_BT_REMOTE"; }))
        << u.dump("keys");
    d.command("mode 05");
    ASSERT_TRUE(eventually([&] { return support::key_user(u, "MENU") != "M_BT_REMOTE"; }))
        << u.dump("keys");

    // VIEW2 steps the view as the unit's VIEW key does, and VIEW1 back as
    // its EXIT key does: first the unit's keys show where they lead.
    const std::string first = u.setting("CVEW");
    u.keys("VIEW");
    ASSERT_TRUE(eventually([&] { return u.setting("CVEW") != first; })) << u.log();
    const std::string next = u.setting("CVEW");
    u.keys("EXIT");
    ASSERT_TRUE(eventually([&] { return u.setting("CVEW") == first; })) << u.log();
    // A button is pressed again only if the view has not moved: the port
    // may lose a sentence after a pause.
    const auto press_once = [&](const char* button, const std::string& from) {
        return eventually(
            [&] {
                if (u.setting("CVEW") != from) return true;
                d.command(std::string("press ") + button + " 100");
                return eventually([&] { return u.setting("CVEW") != from; }, 3000);
            },
            20000);
    };
    ASSERT_TRUE(press_once("VIEW2", first));
    EXPECT_EQ(u.setting("CVEW"), next);
    ASSERT_TRUE(press_once("VIEW1", next));
    EXPECT_EQ(u.setting("CVEW"), first);

    // 46 s of silence: the dongle is lost (checked every 15 s).
    d.command("silent on");
    EXPECT_TRUE(
        eventually([&] { return u.setting("IBTR") == "0" && u.setting("IBTD") == "0"; }, 75000))
        << u.log();
    // Back: its first sentence after the silence may be lost, so it reports
    // its mode until heard.
    d.command("silent off");
    ASSERT_TRUE(eventually(
        [&] {
            d.command("mode 05");
            return eventually([&] { return connected(u); }, 2000);
        },
        30000));

    // MARK held with the factory "Power Off" assignment ends the unit.
    // Pressed again only while the unit runs: the port may lose a sentence
    // after a pause, as above.
    EXPECT_TRUE(eventually(
        [&] {
            d.command("press MARK 1500");
            return u.ended(6000);
        },
        40000))
        << u.log() << d.log();
}

// The pixels of a part of the screen, top row first.
std::vector<U16> crop(const std::vector<U16>& px, int x, int y, int w, int h) {
    std::vector<U16> out;
    for (int r = y; r < y + h; ++r)
        out.insert(out.end(), px.begin() + r * 800 + x, px.begin() + r * 800 + x + w);
    return out;
}

// Waits until two screenshots in a row agree in the part given, and gives it.
bool steady_part(Unit& u, int x, int y, int w, int h, std::vector<U16>& part) {
    std::vector<U16> px, before;
    return eventually(
        [&] {
            if (!u.screenshot(px)) return false;
            part = crop(px, x, y, w, h);
            if (part == before) return true;
            before = part;
            return false;
        },
        20000, 200);
}

TEST(RemoteUnit, DataBarBatteryGauge) {
    KORVID_NEED(need_peer(), "python3-serial");
    Unit u([](const std::string& root) { ASSERT_TRUE(support::seed_settings(root, "SQCD=1")); });
    ASSERT_TRUE(u.booted()) << u.log();
    NEED_TASK(u, "BTREMOTETASK");
    Dongle d(u, kDongle);
    ASSERT_TRUE(d.ready()) << d.log();
    ASSERT_TRUE(u.started());
    ASSERT_TRUE(support::show_view(u, "49"));
    d.command("mode 05");
    ASSERT_TRUE(eventually([&] { return connected(u); })) << d.log();
    ASSERT_TRUE(eventually([&] { return count(d.log(), "tx $PZRW103,0F") >= 1; })) << d.log();

    // The data bar covers the view; its battery gauge at the top right
    // shows a battery of 15 as two red segments.
    d.command("press DATA_BOX 100");
    ASSERT_TRUE(eventually([&] { return support::key_user(u, "MENU") == "M_BT_REMOTE"; }))
        << u.dump("keys");
    std::vector<U16> gauge;
    ASSERT_TRUE(steady_part(u, 760, 0, 40, 52, gauge));
    EXPECT_TRUE(support::matches_golden(KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL,
                                        "remote_battery_15", gauge, 40, 52));
    // The supply voltage's readout, bottom left, in its large digits.
    std::vector<U16> voltage;
    ASSERT_TRUE(steady_part(u, 0, 240, 400, 240, voltage));
    EXPECT_TRUE(support::matches_golden(KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL,
                                        "remote_data_bar_voltage", voltage, 400, 240));
}

// Parts of the screen inside the confirmation box and the pairing message,
// which stand centred right of the first 160 columns over a moving view.
constexpr int kBoxX = 350, kBoxY = 200, kBoxW = 260, kBoxH = 80;
constexpr int kMessageX = 215, kMessageY = 180, kMessageW = 530, kMessageH = 120;

// The colour most pixels of a picture have.
U16 main_colour(const std::vector<U16>& px) {
    std::map<U16, int> n;
    for (U16 p : px)
        ++n[p];
    U16 best = 0;
    int most = -1;
    for (const auto& [colour, count] : n)
        if (count > most) best = colour, most = count;
    return best;
}

// Waits until two screenshots in a row agree in the part given and a box
// covers it (its main colour is no longer the view's `behind`), and gives it.
bool boxed_part(Unit& u, int x, int y, int w, int h, U16 behind, std::vector<U16>& part) {
    std::vector<U16> px, before;
    return eventually(
        [&] {
            if (!u.screenshot(px)) return false;
            part = crop(px, x, y, w, h);
            if (part == before && main_colour(part) != behind) return true;
            before = part;
            return false;
        },
        20000, 100);
}

// The main colour of a part of the screen now.
U16 colour_now(Unit& u, int x, int y, int w, int h) {
    std::vector<U16> px;
    return u.screenshot(px) ? main_colour(crop(px, x, y, w, h)) : 0;
}

// MENU held on the 2D sonar view runs its hold assignment, Beam Select, at
// the 1 s mark while the button is still down, with the confirmation box;
// the release does nothing more. "Sync New Remote" shows the pairing
// message until the dongle reports a paired remote.
TEST(RemoteUnit, MenuHeldAndPairingMessage) {
    KORVID_NEED(need_peer(), "python3-serial");
    Unit u([](const std::string& root) { ASSERT_TRUE(support::seed_settings(root, "SQCD=1")); });
    ASSERT_TRUE(u.booted()) << u.log();
    NEED_TASK(u, "BTREMOTETASK");
    Dongle d(u, kDongle);
    ASSERT_TRUE(d.ready()) << d.log();
    ASSERT_TRUE(u.started());
    ASSERT_TRUE(support::show_view(u, "49"));
    d.command("mode 05");
    ASSERT_TRUE(eventually([&] { return connected(u); })) << d.log();

    const U16 behind = colour_now(u, kBoxX, kBoxY, kBoxW, kBoxH);
    const std::string beam = u.setting("SSSV");
    d.command("down MENU");
    // The hold action runs while the button is still down; the box comes
    // with it and goes 2 s later, button down or not.
    ASSERT_TRUE(eventually([&] { return u.setting("SSSV") != beam; }, 10000)) << u.log();
    EXPECT_EQ(count(d.log(), "tx $PZRW100,3C,00"), 0) << d.log();
    std::vector<U16> box;
    ASSERT_TRUE(boxed_part(u, kBoxX, kBoxY, kBoxW, kBoxH, behind, box));
    EXPECT_TRUE(support::matches_golden(KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL,
                                        "remote_beam_select_box", box, kBoxW, kBoxH));
    const std::string stepped = u.setting("SSSV");
    d.command("up MENU");
    ASSERT_TRUE(eventually([&] { return count(d.log(), "tx $PZRW100,3C,00") == 1; })) << d.log();
    std::vector<U16> px;
    ASSERT_TRUE(eventually([&] {
        return u.screenshot(px) && crop(px, kBoxX, kBoxY, kBoxW, kBoxH) != box;
    })) << "the box goes 2 s after the action";
    EXPECT_EQ(u.setting("SSSV"), stepped) << "the release after a hold does nothing";

    const auto pairing = [&](int requests) {
        ASSERT_TRUE(sync_new_remote(u));
        ASSERT_TRUE(eventually([&] { return count(d.log(), "rx $PZRW126,04*") >= requests; }))
            << d.log();
        ASSERT_TRUE(eventually([&] { return u.dump("menu").rfind("menu none", 0) == 0; }));
    };
    pairing(1);
    std::vector<U16> message;
    ASSERT_TRUE(boxed_part(u, kMessageX, kMessageY, kMessageW, kMessageH, behind, message));
    EXPECT_TRUE(support::matches_golden(KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL,
                                        "remote_pairing_message", message, kMessageW, kMessageH));
    // The unit's VIEW key, which the message holds, gives up the pairing.
    const std::string holder = support::key_user(u, "VIEW");
    ASSERT_FALSE(holder.empty());
    ASSERT_TRUE(support::press_when_taken(u, "VIEW", holder));
    EXPECT_TRUE(eventually([&] {
        return u.screenshot(px) && crop(px, kMessageX, kMessageY, kMessageW, kMessageH) != message;
    })) << "VIEW takes the message away";
    EXPECT_EQ(u.setting("CVEW"), "49") << "and does not step the view";
    pairing(2);
    ASSERT_TRUE(boxed_part(u, kMessageX, kMessageY, kMessageW, kMessageH, behind, message));
    d.command("mode 05");
    EXPECT_TRUE(eventually([&] {
        return u.screenshot(px) && crop(px, kMessageX, kMessageY, kMessageW, kMessageH) != message;
    })) << "a paired remote takes the message away";
}

// MENU held on the chart view without a GPS runs its hold assignment, Chart
// Detail Level, while the no-GPS alarm is up (the alarm holds the unit's
// keys, not the remote's buttons): the box that says what the button did
// stands over the alarm's box until it goes 2 s later, and the alarm stays.
TEST(RemoteUnit, MenuHeldOnTheChartShowsItsBoxOverTheAlarm) {
    KORVID_NEED(need_peer(), "python3-serial");
    Unit u([](const std::string& root) { ASSERT_TRUE(support::seed_settings(root, "SQCD=1")); });
    ASSERT_TRUE(u.booted()) << u.log();
    NEED_TASK(u, "BTREMOTETASK");
    ASSERT_TRUE(u.started());
    // The end of the alarm's text and its box around it, right of the boat
    // (which goes with the fix), in the middle of the screen; and inside
    // the remote's box, centred right of the first 160 columns.
    constexpr int kAlarmX = 520, kAlarmY = 226, kAlarmW = 140, kAlarmH = 28;
    constexpr int kConfX = 280, kConfY = 194, kConfW = 400, kConfH = 92;
    std::vector<U16> chart;
    {
        // A receiver on the NMEA port brings the chart views with its first
        // fix, and then goes.
        support::SteadyFix fix;
        fix.start(u.far_end("ttyS0"));
        ASSERT_TRUE(support::to_chart_view(u));
        ASSERT_TRUE(steady_part(u, kAlarmX, kAlarmY, kAlarmW, kAlarmH, chart));
    }
    ASSERT_TRUE(eventually([&] { return support::key_user(u, "EXIT") == "M_ALARM"; }, 60000))
        << u.dump("keys");
    std::vector<U16> alarm;
    ASSERT_TRUE(eventually([&] {
        return steady_part(u, kAlarmX, kAlarmY, kAlarmW, kAlarmH, alarm) && alarm != chart;
    })) << "the alarm's box shows";
    Dongle d(u, kDongle);
    ASSERT_TRUE(d.ready()) << d.log();
    d.command("mode 05");
    ASSERT_TRUE(eventually([&] { return connected(u); })) << d.log();
    const U16 behind = colour_now(u, kConfX, kConfY, kConfW, kConfH);
    const std::string level = u.setting("SCDL");
    d.command("press MENU 1500");
    ASSERT_TRUE(eventually([&] { return u.setting("SCDL") != level; }, 10000)) << u.log();
    std::vector<U16> box;
    ASSERT_TRUE(boxed_part(u, kConfX, kConfY, kConfW, kConfH, behind, box));
    EXPECT_TRUE(support::matches_golden(KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL,
                                        "remote_chart_detail_box_over_alarm", box, kConfW, kConfH));
    EXPECT_EQ(support::key_user(u, "EXIT"), "M_ALARM");
    std::vector<U16> px;
    EXPECT_TRUE(eventually([&] {
        return u.screenshot(px) && crop(px, kAlarmX, kAlarmY, kAlarmW, kAlarmH) == alarm;
    })) << "the box goes 2 s after the action, and the alarm's shows again";
    EXPECT_EQ(support::key_user(u, "EXIT"), "M_ALARM");
}

// The weather receiver on the accessory bus gives the weather view, whose
// legend is an overlay of that view at the foot of the screen. The data
// page covers the view with the legend; the legend is back once a unit key
// has taken the page away.
TEST(RemoteUnit, DataPageCoversTheWeatherLegend) {
    KORVID_NEED(need_peer() && system("/usr/bin/python3 -c 'import pymodbus' 2>/dev/null") == 0,
                "python3-serial, python3-pymodbus");
    Unit u([](const std::string& root) { ASSERT_TRUE(support::seed_settings(root, "SQCD=1")); });
    ASSERT_TRUE(u.booted()) << u.log();
    NEED_TASK(u, "BTREMOTETASK");
    support::BusUnits receiver(u, "--unit 5,WEATHER,5,1,1020 --weather 5");
    ASSERT_TRUE(receiver.ready()) << receiver.log();
    Dongle d(u, kDongle);
    ASSERT_TRUE(d.ready()) << d.log();
    ASSERT_TRUE(u.started());
    ASSERT_TRUE(eventually([&] { return u.setting("SVWL") == "1"; }, 60000)) << u.log();
    ASSERT_TRUE(support::to_view(u, "105"));
    // The chart under the weather has no GPS: its box comes with the view's
    // first picture and is closed as a person would.
    ASSERT_TRUE(eventually([&] { return support::key_user(u, "EXIT") == "M_ALARM"; }))
        << u.dump("keys");
    support::close_alarm_boxes(u);
    ASSERT_NE(support::key_user(u, "EXIT"), "M_ALARM");
    // The legend: x 160 to 799 of the lowest 26 rows.
    std::vector<U16> legend;
    ASSERT_TRUE(steady_part(u, 160, 454, 640, 26, legend));
    d.command("mode 05");
    ASSERT_TRUE(eventually([&] { return connected(u); })) << d.log();

    d.command("press DATA_BOX 100");
    ASSERT_TRUE(eventually([&] { return support::key_user(u, "MENU") == "M_BT_REMOTE"; }))
        << u.dump("keys");
    // The page is up once its grey bar parts the readouts; its lower half:
    // the voltage and the course (none without a fix), nothing of the
    // legend.
    std::vector<U16> px;
    ASSERT_TRUE(eventually([&] { return u.screenshot(px) && px[300 * 800 + 399] == 0xAD55; }));
    std::vector<U16> lower;
    ASSERT_TRUE(steady_part(u, 0, 240, 800, 240, lower));
    EXPECT_TRUE(support::matches_golden(KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL,
                                        "remote_data_page_over_weather", lower, 800, 240));

    ASSERT_TRUE(support::press_when_taken(u, "EXIT", "M_BT_REMOTE"));
    ASSERT_TRUE(eventually([&] { return support::key_user(u, "MENU") != "M_BT_REMOTE"; }))
        << u.dump("keys");
    // At the view's next picture the legend is back.
    EXPECT_TRUE(eventually([&] {
        return u.screenshot(px) && crop(px, 160, 454, 640, 26) == legend;
    })) << "the legend is back under the view";
}

} // namespace
