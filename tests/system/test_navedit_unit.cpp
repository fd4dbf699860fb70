// The navigation edit dialogs in a whole unit, worked by keys as a person
// would: the Nav tab's "Current Track" > "Appearance" hides the track and
// changes its style and colour, "Saved Tracks Defaults" chooses a random
// colour; with AIS reports of our own encoder on the AIS port the "Target
// List" shows the targets, follows the highlighted one by MMSI and moves
// the cursor onto it, and "CPA Limits" are edited and saved. Each dialog's
// screen is a reviewed golden.
#include "support/command.h"
#include "support/golden.h"
#include "support/nmea_fix.h"
#include "support/paths.h"
#include "support/screen.h"
#include "support/unit.h"

#include <unistd.h>

#include <algorithm>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using support::eventually;
using support::Unit;

// A simulator unit past its first start: a fix from the first second, so
// the Nav tab is there and no alarm box holds the keys.
void seeded(const std::string& root) {
    ASSERT_TRUE(support::seed_settings(root, "SQCD=1 SFVR=7660 SAIS=1"));
}

// One position report (type 1) of our own encoder.
std::string report(long mmsi, double lat, double lon) {
    char cmd[512];
    std::snprintf(cmd, sizeof cmd,
                  "cd '%s' && " KORVID_PYTHON " -c \"import aisgen; "
                  "p,f=aisgen.armour(aisgen.msg123({'mmsi':%ld,'sog':50,'lat':%d,'lon':%d,"
                  "'cog':900,'heading':90,'second':10})); "
                  "print(''.join(aisgen.sentences(p,f)),end='')\"",
                  AIS_GEN_DIR, mmsi, static_cast<int>(lat * 600000),
                  static_cast<int>(lon * 600000));
    const auto out = support::command_output(cmd);
    return out ? *out : std::string();
}

class NavEditUnit : public ::testing::Test {
  protected:
    explicit NavEditUnit(bool simulator = true,
                         const std::function<void(const std::string&)>& prepare = seeded)
        : u(prepare, simulator ? std::vector<std::string>{"KORVID_SIMULATOR=1"}
                               : std::vector<std::string>{}) {}

    // Presses one key of the open dialog and waits until the edit dump
    // shows `want`.
    ::testing::AssertionResult press(const std::string& key, const std::string& want) {
        return support::press_shows(u, "edit", key, "M_NAV", want);
    }

    // MENU, a tab, its item and RIGHT (and, for a list, the list item and
    // RIGHT): the edit dump then starts with `opened`.
    ::testing::AssertionResult open_item(const std::string& tab,
                                         const std::vector<std::string>& path,
                                         const std::string& opened) {
        if (!support::open_main_menu(u)) return ::testing::AssertionFailure() << "no main menu";
        std::string menu;
        ::testing::AssertionResult t = support::press_until(
            u, "menu", "RIGHT", "M_MENU",
            [&](const std::string& d) { return d.find("tab " + tab + "\n") != std::string::npos; },
            12, menu);
        if (!t) return t;
        ::testing::AssertionResult list = support::press_until(
            u, "menu", "DOWN", "M_MENU",
            [](const std::string& d) { return d.find("focus list\n") != std::string::npos; }, 3,
            menu);
        if (!list) return list;
        for (const std::string& step : path) {
            // "ITEM" opens an item; "ITEM=N" runs choice N of its action list
            // (RIGHT shows the list at its first choice, DOWN steps it).
            const size_t eq = step.find('=');
            const std::string item = step.substr(0, eq);
            menu = u.dump("menu");
            if (menu.find("> " + item) == std::string::npos &&
                !support::menu_step_to(u, "DOWN", item))
                return ::testing::AssertionFailure() << "no item " << item << ":\n"
                                                     << u.dump("menu");
            if (!support::press_when_taken(u, "RIGHT", "M_MENU"))
                return ::testing::AssertionFailure() << "RIGHT is not the menu's";
            eventually([&] { return u.dump("menu") != menu; }, 3000);
            if (eq == std::string::npos) continue;
            for (int i = atoi(step.c_str() + eq + 1); i > 0; --i)
                if (!support::press_when_taken(u, "DOWN", "M_MENU"))
                    return ::testing::AssertionFailure() << "DOWN is not the menu's";
            if (!support::press_when_taken(u, "RIGHT", "M_MENU"))
                return ::testing::AssertionFailure() << "RIGHT is not the menu's";
        }
        if (!eventually([&] { return u.dump("edit").rfind(opened, 0) == 0; }))
            return ::testing::AssertionFailure() << "not opened:\n"
                                                 << u.dump("edit") << u.dump("menu");
        return ::testing::AssertionSuccess();
    }

    // The dialog's rectangle of the screen (columns x0 .. x0 + w - 1, rows
    // counted from the top), once it and the dump hold still: what lies
    // around it shows the running simulator.
    ::testing::AssertionResult screen_is(const std::string& golden, int x0, int top, int w, int h) {
        return support::still_region_is(u, "edit", KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL,
                                        golden, x0, w, {{top, h}});
    }

    // The first report, of target 244000002 at lat, lon, on the AIS port
    // `fd`: the port is read once the unit runs, so the report again until
    // pooled.
    bool first_report_pooled(int fd, double lat, double lon) {
        const std::string first = report(244000002, lat, lon);
        if (first.empty()) return false;
        return eventually(
            [&] {
                const std::string s = "\r\n" + first;
                if (write(fd, s.data(), s.size()) < 0) return false;
                return u.dump("ais").find("mmsi 244000002 ") != std::string::npos;
            },
            90000);
    }

    Unit u;
};

TEST_F(NavEditUnit, CurrentTrackAppearanceAndSavedTracksDefaultsByKeys) {
    ASSERT_TRUE(u.started()) << u.log();
    ASSERT_TRUE(open_item("Nav", {"Current Track=2"}, "dialog current-track\n")) << u.log();
    EXPECT_TRUE(screen_is("navedit_current_track", 289, 20, 382, 244));
    // Hidden: the dialog shrinks to visibility and Save.
    ASSERT_TRUE(press("RIGHT", "field visibility-value\n"));
    ASSERT_TRUE(press("UP", "value Visibility Hidden\n"));
    ASSERT_TRUE(press("DOWN", "value Visibility Visible\n"));
    ASSERT_TRUE(press("LEFT", "field visibility\n"));
    ASSERT_TRUE(press("DOWN", "field style\n"));
    ASSERT_TRUE(press("RIGHT", "field style-value\n"));
    const std::string style = u.dump("edit");
    // Another line style, so the colour row stays.
    ASSERT_TRUE(press(style.find("value Style 1\n") != std::string::npos ? "DOWN" : "UP",
                      "field style-value\n"));
    ASSERT_TRUE(eventually([&] { return u.dump("edit") != style; }));
    ASSERT_TRUE(press("RIGHT", "field color\n"));
    ASSERT_TRUE(press("RIGHT", "field color-value\n"));
    ASSERT_TRUE(press("DOWN", "field color-value\n"));
    ASSERT_TRUE(press("RIGHT", "field save\n"));
    const std::string chosen = u.dump("edit");
    ASSERT_TRUE(press("UP", "field color\n"));
    ASSERT_TRUE(press("UP", "field style\n"));
    ASSERT_TRUE(press("UP", "field visibility\n"));
    ASSERT_TRUE(press("RIGHT", "field visibility-value\n"));
    ASSERT_TRUE(press("UP", "value Visibility Hidden\n"));
    EXPECT_TRUE(screen_is("navedit_current_track_hidden", 289, 20, 382, 146));
    ASSERT_TRUE(press("RIGHT", "field save\n"));
    ASSERT_TRUE(press("RIGHT", "dialog none\n"));
    EXPECT_TRUE(eventually([&] { return u.setting("SCTV") == "0"; })) << u.setting("SCTV");
    const auto value_of = [&](const std::string& label) {
        const size_t at = chosen.find("value " + label + " ");
        return chosen.substr(at + 7 + label.size(), chosen.find('\n', at) - at - 7 - label.size());
    };
    EXPECT_TRUE(eventually([&] { return u.setting("SNCP") == value_of("Style"); }))
        << u.setting("SNCP") << " " << chosen;
    EXPECT_TRUE(eventually([&] { return u.setting("SNCC") == value_of("Color"); }))
        << u.setting("SNCC") << " " << chosen;

    // The main menu stayed under the dialog: EXIT closes it.
    ASSERT_TRUE(eventually([&] {
        if (u.dump("menu").rfind("menu none", 0) == 0) return true;
        u.keys("EXIT");
        return false;
    })) << u.dump("menu");
    // The defaults of saved tracks: down the colours to the random one.
    ASSERT_TRUE(open_item("Nav", {"Saved Tracks Defaults"}, "dialog track-defaults\n")) << u.log();
    ASSERT_TRUE(press("DOWN", "field style\n"));
    std::string d = u.dump("edit");
    if (d.find("value Style 0\n") != std::string::npos ||
        d.find("value Style 4\n") != std::string::npos) {
        // A line style, so the colour row is there.
        ASSERT_TRUE(press("RIGHT", "field style-value\n"));
        ASSERT_TRUE(press(d.find("value Style 0\n") != std::string::npos ? "DOWN" : "UP",
                          "field style-value\n"));
        ASSERT_TRUE(press("LEFT", "field style\n"));
    }
    ASSERT_TRUE(press("DOWN", "field color\n"));
    ASSERT_TRUE(press("RIGHT", "field color-value\n"));
    for (int i = 0; i < 17 && u.dump("edit").find("value Color random\n") == std::string::npos; ++i)
        ASSERT_TRUE(support::press_when_taken(u, "DOWN", "M_NAV"));
    ASSERT_TRUE(eventually([&] {
        return u.dump("edit").find("value Color random\n") != std::string::npos;
    })) << u.dump("edit");
    // Short of the dialog's last rows, whose rounded corners show what lies behind.
    EXPECT_TRUE(screen_is("navedit_track_defaults", 289, 20, 382, 304));
    ASSERT_TRUE(press("RIGHT", "field save\n"));
    ASSERT_TRUE(press("RIGHT", "dialog none\n"));
    EXPECT_TRUE(eventually([&] { return u.setting("SNRC") == "16"; })) << u.setting("SNRC");
    EXPECT_LT(atoi(u.setting("SNDC").c_str()), 15);
}

// Without a GPS: the AIS port is read, and the boat's position is what the
// test writes.
class NavEditAisUnit : public NavEditUnit {
  protected:
    NavEditAisUnit() : NavEditUnit(false) {}
};

TEST_F(NavEditAisUnit, AisTargetListFollowsTheTargetAndMovesTheCursorAndLimitsAreSaved) {
    ASSERT_TRUE(u.started()) << u.log();
    const int fd = u.far_end("ttySC0");
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(first_report_pooled(fd, 52.02, 4.02)) << u.log();
    const std::string second = report(244000003, 52.03, 4.03);
    ASSERT_EQ(write(fd, second.data(), second.size()), static_cast<ssize_t>(second.size()));
    ASSERT_TRUE(
        eventually([&] { return u.dump("ais").find("mmsi 244000003 ") != std::string::npos; }));

    // Without a fix the chart view raises the no-GPS alarm, which holds
    // the keys until EXIT.
    const auto close_alarm = [&] {
        eventually(
            [&] {
                if (support::key_user(u, "EXIT") != "M_ALARM") return false;
                u.keys("EXIT");
                return true;
            },
            3000);
    };
    close_alarm();
    ASSERT_TRUE(open_item("Accessories", {"AIS", "Target List"}, "dialog ais-list\n")) << u.log();
    ASSERT_TRUE(press("DOWN", "row > 244000003 \n"));
    // The name, MMSI and IMO columns: the time and TCPA columns run on.
    EXPECT_TRUE(screen_is("navedit_ais_list", 0, 0, 368, 443));
    // The foot of the screen, under the list's box: the list's own (its last
    // row of cells, its more tab), nothing of the view under the list.
    EXPECT_TRUE(screen_is("navedit_ais_list_foot", 0, 443, 800, 37));
    // A target with a smaller MMSI comes before: the highlight follows.
    const std::string third = report(244000001, 52.01, 4.01);
    ASSERT_EQ(write(fd, third.data(), third.size()), static_cast<ssize_t>(third.size()));
    ASSERT_TRUE(
        eventually([&] { return u.dump("ais").find("mmsi 244000001 ") != std::string::npos; }));
    // Its row keeps its place on the screen; the list scrolls under it.
    ASSERT_TRUE(eventually([&] {
        return u.dump("edit").rfind(
                   "dialog ais-list\nrow 244000002 \nrow > 244000003 \nlast-message ", 0) == 0;
    })) << u.dump("edit");
    ASSERT_TRUE(press("UP", "row > 244000002 \n"));
    ASSERT_TRUE(press("UP", "row > 244000001 \nrow 244000002 \nrow 244000003 \n"));
    ASSERT_TRUE(press("DOWN", "row > 244000002 \n"));
    ASSERT_TRUE(press("DOWN", "row > 244000003 \n"));
    // No position of the boat: RIGHT closes the list and refuses the move,
    // and the AIS port is still read.
    ASSERT_TRUE(press("RIGHT", "dialog none\n"));
    const std::string fourth = report(244000004, 52.04, 4.04);
    ASSERT_EQ(write(fd, fourth.data(), fourth.size()), static_cast<ssize_t>(fourth.size()));
    ASSERT_TRUE(
        eventually([&] { return u.dump("ais").find("mmsi 244000004 ") != std::string::npos; }));
    EXPECT_TRUE(u.setting("ICTD") == "invalid" || u.setting("ICTD").empty()) << u.setting("ICTD");

    // With the boat's position and course the cursor lands on the target.
    ASSERT_TRUE(u.control("setting ILAT 0"));
    ASSERT_TRUE(u.control("setting ILON 0"));
    ASSERT_TRUE(u.control("settingf IHDG 90"));
    close_alarm();
    ASSERT_TRUE(eventually([&] { return u.dump("menu").rfind("menu none", 0) == 0; }))
        << u.dump("menu");
    ASSERT_TRUE(open_item("Accessories", {"AIS", "Target List"}, "dialog ais-list\n")) << u.log();
    ASSERT_TRUE(press("DOWN", "row > 244000002 \n"));
    ASSERT_TRUE(press("DOWN", "row > 244000003 \n"));
    ASSERT_TRUE(press("RIGHT", "dialog none\n"));
    EXPECT_TRUE(eventually([&] {
        return std::abs(atof(u.setting("ICTD").c_str()) - 52.03) < 1e-4 &&
               std::abs(atof(u.setting("ICND").c_str()) - 4.03) < 1e-4;
    })) << u.setting("ICTD")
        << " " << u.setting("ICND");
    // The cursor is on: EXIT leaves cursor mode.
    support::press_when_taken(u, "EXIT", "M_NAV");
    close_alarm();

    ASSERT_TRUE(open_item("Accessories", {"AIS", "CPA Limits"}, "dialog ais-limits\n")) << u.log();
    const std::string before = u.dump("edit");
    ASSERT_TRUE(press("RIGHT", "field cpa-value\n"));
    const std::string unchanged = u.dump("edit");
    ASSERT_TRUE(support::press_when_taken(u, "UP", "M_NAV"));
    std::string raised;
    ASSERT_TRUE(eventually([&] {
        raised = u.dump("edit");
        return raised != unchanged;
    }));
    ASSERT_TRUE(press("LEFT", "field cpa\n"));
    ASSERT_TRUE(press("DOWN", "field tcpa\n"));
    EXPECT_TRUE(screen_is("navedit_ais_limits", 289, 20, 382, 244));
    ASSERT_TRUE(press("DOWN", "field save\n"));
    ASSERT_TRUE(press("RIGHT", "field save\n"));
    // The question, over the dialog, answered yes.
    EXPECT_TRUE(eventually([&] {
        const std::string d = u.dump("edit");
        return d.rfind("dialog ais-limits\nfield save\n", 0) == 0 &&
               d.ends_with("\nconfirm Save Changes?\n");
    })) << u.dump("edit");
    ASSERT_TRUE(support::press_when_taken(u, "RIGHT", "M_NAV"));
    ASSERT_TRUE(eventually([&] { return u.dump("edit") == "dialog none\n"; })) << u.dump("edit");
    const double cpa = atof(raised.c_str() + raised.find("value CPA ") + 10);
    EXPECT_NE(before, raised);
    // The limit is stored as the float it is, and the dump shows it so.
    EXPECT_TRUE(eventually([&] { return std::abs(atof(u.setting("SCPA").c_str()) - cpa) < 1e-3; }))
        << u.setting("SCPA") << " for " << raised;
    EXPECT_NE(u.dump("settings").find("\nSCPA D_FLOAT "), std::string::npos) << u.dump("settings");
    close(fd);
}

} // namespace

namespace {

// A GPS fix at 13:30:00 UTC, the clock shown as UTC on 24 hours.
class NavEditAisTimeUnit : public NavEditUnit {
  protected:
    NavEditAisTimeUnit()
        : NavEditUnit(false, [](const std::string& root) {
              ASSERT_TRUE(support::seed_settings(root, "SQCD=1 SFVR=7660 SAIS=1 SITF=4 SLTZ=0 "
                                                       "SDST=0"));
          }) {}
    support::SteadyFix fix_;
};

// The text after `key` up to the line's end in `dump`, "" when absent.
std::string after(const std::string& dump, const std::string& key) {
    const size_t at = dump.find(key);
    if (at == std::string::npos) return "";
    const size_t from = at + key.size();
    return dump.substr(from, dump.find('\n', from) - from);
}

// A target heard a moment ago shows the time of day it was heard: the
// target list's "Last Message" and the INFO panel's "Time stamp" (that time
// cut to the minute, plus the report's own second, 10) near 13:30 of the
// fix's clock.
TEST_F(NavEditAisTimeUnit, ATargetsTimesAreTheTimeOfDayItWasHeard) {
    ASSERT_TRUE(u.started()) << u.log();
    fix_.at_time("133000");
    fix_.start(u.far_end("ttyS0"));
    ASSERT_TRUE(eventually([&] {
        return u.setting("IDTM") != "invalid" && !u.setting("IDTM").empty();
    })) << u.log();
    const int fd = u.far_end("ttySC0");
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(first_report_pooled(fd, 43.51, 10.34)) << u.log();
    support::close_alarm_boxes(u);
    ASSERT_TRUE(open_item("Accessories", {"AIS", "Target List"}, "dialog ais-list\n")) << u.log();
    const std::string list = u.dump("edit");
    const std::string last = after(list, "last-message 244000002 ");
    EXPECT_TRUE(last.rfind("13:29:", 0) == 0 || last.rfind("13:30:", 0) == 0) << list;
    // RIGHT puts the cursor on the target; INFO there tells of it.
    ASSERT_TRUE(press("RIGHT", "dialog none\n"));
    std::string panel;
    ASSERT_TRUE(support::press_until(
        u, "info-panel", "INFO", "M_NAV",
        [](const std::string& d) { return d.find("Time stamp") != std::string::npos; }, 3, panel))
        << panel;
    const size_t at = panel.find("Time stamp");
    const std::string stamp = panel.substr(at, panel.find('\n', at) - at);
    EXPECT_TRUE(stamp.find("13:29:10") != std::string::npos ||
                stamp.find("13:30:10") != std::string::npos)
        << panel;
}

} // namespace

namespace {

// True once the framing of the AIS port (UART 2) has handed on a sentence.
bool ais_port_heard(Unit& u) {
    std::istringstream in(u.dump("nmea-rx"));
    std::string line;
    while (std::getline(in, line)) {
        int port = -1;
        long frames = 0;
        if (sscanf(line.c_str(), "source %*d uart %d frames %ld", &port, &frames) == 2 && port == 2)
            return frames > 0;
    }
    return false;
}

// A steady fix on a unit past its quick set-up: AIS tracking is off and no
// CPA limits are stored until the owner sets them.
class NavEditAisAlarmUnit : public NavEditUnit {
  protected:
    NavEditAisAlarmUnit()
        : NavEditUnit(false, [](const std::string& root) {
              ASSERT_TRUE(support::seed_settings(root, "SQCD=1 SFVR=7660"));
          }) {}
    support::SteadyFix fix_;
};

// Tracking switched on and the limits saved by keys (10 NM, 10 hours); then
// three boats whose MMSIs differ only in their last digit come within them
// one after another, and each raises the collision alarm with its whole
// MMSI: the box shown for each is its own, and the first is a reviewed
// golden.
TEST_F(NavEditAisAlarmUnit, EachBoatInAlarmShowsItsWholeMmsi) {
    ASSERT_TRUE(u.started()) << u.log();
    fix_.start(u.far_end("ttyS0"));
    ASSERT_TRUE(eventually([&] {
        return !u.setting("ILAT").empty() && u.setting("ILAT") != "invalid";
    })) << u.log();
    // The AIS menu comes with the first sentence on the AIS port: a target
    // far out of the limits, which the pool takes once tracking is on.
    const int fd = u.far_end("ttySC0");
    ASSERT_GE(fd, 0);
    const std::string far = "\r\n" + report(244000002, 44.5, 10.33);
    ASSERT_TRUE(eventually([&] {
        return write(fd, far.data(), far.size()) >= 0 &&
               eventually([&] { return ais_port_heard(u); }, 3000, 100);
    })) << u.dump("nmea-rx");
    support::close_alarm_boxes(u);
    // RIGHT on the two-way selector turns it from Off to On.
    ASSERT_TRUE(open_item("Accessories", {"AIS", "Tracking Target"}, "dialog none\n"));
    ASSERT_TRUE(eventually([&] { return u.setting("SAIS") == "1"; })) << u.dump("menu");
    std::string menu;
    ASSERT_TRUE(support::press_until(
        u, "menu", "EXIT", "M_MENU",
        [](const std::string& d) { return d.rfind("menu none", 0) == 0; }, 4, menu))
        << menu;
    ASSERT_TRUE(first_report_pooled(fd, 44.5, 10.33)) << u.log();
    ASSERT_TRUE(open_item("Accessories", {"AIS", "CPA Limits"}, "dialog ais-limits\n")) << u.log();
    const std::pair<const char*, const char*> steps[] = {
        {"RIGHT", "field cpa-value\n"}, {"UP", "value CPA 10.00"},       {"LEFT", "field cpa\n"},
        {"DOWN", "field tcpa\n"},       {"RIGHT", "field tcpa-value\n"}, {"UP", "value TCPA 10:00"},
        {"LEFT", "field tcpa\n"},       {"DOWN", "field save\n"},        {"RIGHT", "field save\n"}};
    for (const auto& [key, want] : steps)
        ASSERT_TRUE(press(key, want));
    ASSERT_TRUE(support::press_when_taken(u, "RIGHT", "M_NAV"));
    ASSERT_TRUE(eventually([&] { return u.setting("STCP") == "600"; })) << u.dump("edit");

    const auto in_alarm = [&](long mmsi) {
        const std::string d = u.dump("ais");
        const size_t at = d.find("mmsi " + std::to_string(mmsi) + " ");
        return at != std::string::npos &&
               d.substr(at, d.find('\n', at) - at).find(" alarm 1 ") != std::string::npos;
    };
    // The menu put away, so that only the box changes.
    ASSERT_TRUE(support::press_until(
        u, "menu", "EXIT", "M_MENU",
        [](const std::string& d) { return d.rfind("menu none", 0) == 0; }, 4, menu))
        << menu;

    // Inside the box's frame: its text on its own ground.
    constexpr int kBoxX = 220, kBoxY = 227, kBoxW = 520, kBoxH = 26;
    std::vector<std::vector<U16>> boxes;
    for (long mmsi : {247000071L, 247000072L, 247000073L}) {
        SCOPED_TRACE(mmsi);
        const std::string r =
            "\r\n" + report(mmsi, 43.502 + 0.001 * static_cast<double>(boxes.size()), 10.331);
        ASSERT_TRUE(eventually([&] {
            return write(fd, r.data(), r.size()) >= 0 &&
                   eventually([&] { return in_alarm(mmsi); }, 3000, 100);
        })) << u.dump("ais");
        ASSERT_TRUE(eventually([&] { return support::key_user(u, "EXIT") == "M_ALARM"; }));
        // The box of this boat: one unlike every box before it, the first
        // the golden's.
        std::vector<U16> box;
        ::testing::AssertionResult golden = ::testing::AssertionSuccess();
        const bool own = eventually(
            [&] {
                std::vector<U16> px;
                if (!support::steady_screen(u, px, [] {})) return false;
                box = support::crop(px, kBoxX, kBoxY, kBoxW, kBoxH);
                if (boxes.empty()) {
                    golden = support::matches_golden(KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL,
                                                     "navedit_ais_alarm", box, kBoxW, kBoxH);
                    return static_cast<bool>(golden);
                }
                return std::find(boxes.begin(), boxes.end(), box) == boxes.end();
            },
            30000, 500);
        if (boxes.empty())
            EXPECT_TRUE(golden);
        else
            EXPECT_TRUE(own) << "the box reads as another boat's";
        boxes.push_back(box);
        // Put away, so that the next boat's alarm shows a box of its own.
        ASSERT_TRUE(support::press_when_taken(u, "EXIT", "M_ALARM"));
        ASSERT_TRUE(eventually([&] { return support::key_user(u, "EXIT") != "M_ALARM"; }));
    }
}

} // namespace
