// The waypoint manager in a whole unit, worked by keys as a person would:
// MENU, the Nav tab, "Waypoints, Routes, Tracks" opens the default group of
// a seeded store; the six sort orders, opening a route and a group and LEFT
// back to the directory left, the option and row menus and their wrap, the
// zoom keys within 8 ... 25, MARK adding a highlighted waypoint, GOTO on a
// waypoint closing the manager, a path 20 groups deep, an export a chart
// card refuses, and EXIT EXIT. The manager's screens are compared with
// reviewed goldens (the part right of the view strip it leaves at the
// left). The chart view's waypoint and point lists, which read the same
// store, are worked here too.
#include "support/command.h"
#include "support/files.h"
#include "support/need.h"
#include "support/nmea_fix.h"
#include "support/paths.h"
#include "support/unit.h"

#include <csignal>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/mount.h>
#include <unistd.h>

namespace {

using support::eventually;
using support::Unit;

// The probe's tree under a store that is past its first start, in the
// simulator (a fix from the first second, so the Nav tab is there).
void seeded_with(const std::string& root, const std::string& settings) {
    ASSERT_TRUE(support::seed_settings(root, settings));
    const std::string cmd =
        "KORVID_ROOT='" + root + "' KORVID_SCHED=normal " + NAVSTORE_PROBE + " tree 1000 2000";
    ASSERT_EQ(system(cmd.c_str()), 0);
}

void seeded(const std::string& root) {
    seeded_with(root, "SQCD=1 SFVR=7660 SAGS=5 SAGE=5");
}

// The same tree as the first start after a software update finds it: no
// settings save has yet stored the version and operating-time items.
void first_start(const std::string& root) {
    seeded_with(root, "SQCD=1");
}

// The rows of the wpm dump, one string.
std::string rows(const std::string& dump) {
    std::string out;
    size_t at = 0;
    while ((at = dump.find("row ", at)) != std::string::npos) {
        const size_t end = dump.find('\n', at);
        out += dump.substr(at + 4, end - at - 4) + "|";
        at = end;
    }
    return out;
}

class WpmUnit : public ::testing::Test {
  protected:
    explicit WpmUnit(const std::function<void(const std::string&)>& prepare = seeded,
                     std::vector<std::string> env = {"KORVID_SIMULATOR=1"})
        : u(prepare, std::move(env)) {}

    // Presses one key of the open manager once and waits until the dump
    // changes to show `want` (a part of it).
    ::testing::AssertionResult press(const std::string& key, const std::string& want) {
        const std::string before = u.dump("wpm");
        ::testing::AssertionResult pressed = support::press_when_taken(u, key, "M_NAV");
        if (!pressed) return pressed;
        std::string shown;
        if (!eventually(
                [&] {
                    shown = u.dump("wpm");
                    return shown != before && shown.find(want) != std::string::npos;
                },
                10000))
            return ::testing::AssertionFailure() << key << " does not show \"" << want << "\":\n"
                                                 << shown;
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult open_manager() {
        return open_nav_item("Waypoints, Routes, Tracks", "manager open browse list");
    }

    // MENU, the Nav tab, its item and RIGHT: the manager's dump then starts
    // with `opened`.
    ::testing::AssertionResult open_nav_item(const std::string& item, const std::string& opened) {
        if (!support::open_main_menu(u)) return ::testing::AssertionFailure() << "no main menu";
        std::string menu;
        ::testing::AssertionResult tab = support::press_until(
            u, "menu", "RIGHT", "M_MENU",
            [](const std::string& d) { return d.find("tab Nav\n") != std::string::npos; }, 12,
            menu);
        if (!tab) return tab;
        ::testing::AssertionResult list = support::press_until(
            u, "menu", "DOWN", "M_MENU",
            [](const std::string& d) { return d.find("focus list\n") != std::string::npos; }, 3,
            menu);
        if (!list) return list;
        if (menu.find("> " + item + "\n") == std::string::npos &&
            !support::menu_step_to(u, "DOWN", item))
            return ::testing::AssertionFailure() << "no item:\n" << u.dump("menu");
        if (!support::press_when_taken(u, "RIGHT", "M_MENU"))
            return ::testing::AssertionFailure() << "RIGHT is not the menu's";
        if (!eventually([&] { return u.dump("wpm").rfind(opened, 0) == 0; }))
            return ::testing::AssertionFailure() << "not opened:\n" << u.dump("wpm");
        return ::testing::AssertionSuccess();
    }

    // The manager's part of the screen, once it and the dump hold still.
    ::testing::AssertionResult screen_is(const std::string& golden) {
        return support::still_region_is(u, "wpm", KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL,
                                        golden, 160, 640, {{0, 480}});
    }

    // Presses one key of the open edit dialog and waits until its dump
    // shows `want`.
    ::testing::AssertionResult edit_press(const std::string& key, const std::string& want) {
        return support::press_shows(u, "edit", key, "M_NAV", want);
    }

    // A dialog of the chart view: its title box and its frame, one under
    // the other; between and beside them the chart under the sailing boat
    // shows.
    ::testing::AssertionResult dialog_is(const std::string& golden, int x0, int w) {
        return support::still_region_is(u, "edit", KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL,
                                        golden, x0, w, {{20, 50}, {75, 296}});
    }

    Unit u;
};

TEST_F(WpmUnit, BrowsingSortingAndTheMenusByKeys) {
    ASSERT_TRUE(u.started()) << u.log();
    ASSERT_TRUE(open_manager()) << u.log();
    std::string d = u.dump("wpm");
    EXPECT_NE(d.find("path Home\n"), std::string::npos) << d;
    EXPECT_NE(d.find("instruction Default Group: Home\n"), std::string::npos) << d;
    EXPECT_EQ(rows(d), "> waypoint Alpha|waypoint Charlie|group Empty|group Lakes|group Level01|"
                       "route Trip|waypoint bravo|");
    EXPECT_TRUE(screen_is("wpm_root"));

    // Up from the first row to Options, up to the sort bar, then each order.
    ASSERT_TRUE(press("UP", "manager open browse options"));
    ASSERT_TRUE(press("UP", "manager open browse sort"));
    const struct {
        const char* label;
        const char* rows; // "" for the distance order, which follows the boat
    } orders[] = {
        {"Z to A", "route Trip|group Level01|group Lakes|group Empty|waypoint Charlie|"
                   "waypoint bravo|waypoint Alpha|"},
        {"Newest", "waypoint Charlie|group Lakes|waypoint bravo|route Trip|waypoint Alpha|"
                   "group Empty|group Level01|"},
        {"Oldest", "group Level01|group Empty|waypoint Alpha|route Trip|waypoint bravo|"
                   "group Lakes|waypoint Charlie|"},
        {"Distance", ""},
        {"Icon", "route Trip|group Empty|group Lakes|group Level01|waypoint bravo|"
                 "waypoint Alpha|waypoint Charlie|"},
    };
    for (const auto& o : orders) {
        SCOPED_TRACE(o.label);
        ASSERT_TRUE(press("RIGHT", std::string("sort ") + o.label + "\n"));
        d = u.dump("wpm");
        if (*o.rows) {
            EXPECT_EQ(rows(d), o.rows);
        }
    }
    // Back to A to Z, down to Options and open it: "New" and its items.
    for (const char* label : {"Distance", "Oldest", "Newest", "Z to A", "A to Z"})
        ASSERT_TRUE(press("LEFT", std::string("sort ") + label + "\n"));
    ASSERT_TRUE(press("DOWN", "manager open browse options"));
    ASSERT_TRUE(press("RIGHT", "popup menu\nitem > New\n"));
    ASSERT_TRUE(press("RIGHT", "item > New Group\n"));
    EXPECT_TRUE(screen_is("wpm_options_new"));
    ASSERT_TRUE(press("UP", "item > New Route\n")) << "up from the first item wraps";
    ASSERT_TRUE(press("LEFT", "item > New\n"));
    ASSERT_TRUE(press("EXIT", "sort A to Z\n"));
    EXPECT_EQ(u.dump("wpm").find("popup"), std::string::npos);

    // A waypoint's row menu, and its wrap from the last item.
    ASSERT_TRUE(press("DOWN", "row > waypoint Alpha\n"));
    ASSERT_TRUE(press("RIGHT", "item > Edit\n"));
    ASSERT_TRUE(press("UP", "item > Grid\n"));
    ASSERT_TRUE(press("EXIT", "manager open browse list"));

    // Into the route and back: the route is highlighted in its group.
    for (const char* row :
         {"waypoint Charlie", "group Empty", "group Lakes", "group Level01", "route Trip"})
        ASSERT_TRUE(press("DOWN", std::string("row > ") + row + "\n"));
    ASSERT_TRUE(press("RIGHT", "item > Open\n"));
    ASSERT_TRUE(press("RIGHT", "path Home/Trip\n"));
    d = u.dump("wpm");
    EXPECT_NE(d.find("high Reverse\n"), std::string::npos) << d;
    EXPECT_EQ(rows(d), "> waypoint Alpha|waypoint bravo|waypoint Charlie|");
    EXPECT_TRUE(screen_is("wpm_route"));
    ASSERT_TRUE(press("LEFT", "row > route Trip\n"));
    EXPECT_NE(u.dump("wpm").find("path Home\n"), std::string::npos);

    // The zoom keys step the preview's scale and stop at its ends.
    const int incn = atoi(u.setting("INCN").c_str());
    ASSERT_TRUE(support::press_when_taken(u, "ZOOM_OUT", "M_NAV"));
    EXPECT_TRUE(
        eventually([&] { return atoi(u.setting("INCN").c_str()) == std::min(incn + 1, 25); }));
    for (int i = 0; i < 20; ++i)
        u.keys("ZOOM_IN");
    EXPECT_TRUE(eventually([&] { return u.setting("INCN") == "8"; })) << u.setting("INCN");

    // Twenty groups deep: the innermost names that fit, and the empty group.
    ASSERT_TRUE(press("UP", "row > group Level01\n"));
    for (int i = 1; i <= 20; ++i) {
        char path[16];
        snprintf(path, sizeof path, "Level%02d\n", i);
        ASSERT_TRUE(press("RIGHT", "item > Open\n"));
        ASSERT_TRUE(press("RIGHT", path));
    }
    d = u.dump("wpm");
    EXPECT_NE(d.find("manager open browse options\n"), std::string::npos) << "empty: on Options";
    EXPECT_NE(d.find("path Level05/"), std::string::npos) << "the 16 innermost names";
    EXPECT_TRUE(screen_is("wpm_path20"));

    // EXIT EXIT: the first leaves the list (here already on a bar), the
    // manager closes from the bar.
    ASSERT_TRUE(press("EXIT", "manager closed"));
}

// The seeded store shown in UTC, where the waypoints were made after ten
// in the evening: times of two-digit hours.
class WpmUtcUnit : public WpmUnit {
  protected:
    WpmUtcUnit()
        : WpmUnit([](const std::string& root) {
              seeded_with(root, "SQCD=1 SFVR=7660 SAGS=5 SAGE=5 SLTZ=0 SDST=0");
          }) {}
};

// A creation time of two-digit hours stays inside its box in the
// information panel: it ran over the box's right side.
TEST_F(WpmUtcUnit, ACreationTimeOfTwoDigitHoursStaysInsideItsBox) {
    ASSERT_TRUE(open_manager());
    ASSERT_NE(u.dump("wpm").find("row > waypoint Alpha\n"), std::string::npos) << u.dump("wpm");
    // The panel's last row, "Created" and its box, from the panel's left
    // edge to the screen's right.
    EXPECT_TRUE(support::still_region_is(u, "wpm", KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL,
                                         "wpm_created_two_digit_hour", 480, 320, {{404, 38}}));
}

TEST_F(WpmUnit, MarkAddsAHighlightedWaypointAndGotoNavigatesAndCloses) {
    ASSERT_TRUE(u.started()) << u.log();
    ASSERT_TRUE(
        eventually([&] { return u.setting("ILAT") != "invalid" && !u.setting("ILAT").empty(); }));
    ASSERT_TRUE(open_manager()) << u.log();
    ASSERT_TRUE(support::press_when_taken(u, "MARK", "M_NAV"));
    std::string d;
    ASSERT_TRUE(eventually([&] {
        d = u.dump("wpm");
        return d.find("row > waypoint ") != std::string::npos &&
               d.find("row > waypoint Alpha") == std::string::npos;
    })) << d;
    EXPECT_NE(d.find("manager open browse list"), std::string::npos) << d;
    ASSERT_TRUE(support::press_when_taken(u, "GOTO", "M_NAV"));
    EXPECT_TRUE(eventually([&] { return u.dump("wpm") == "manager closed\n"; }));
    EXPECT_TRUE(eventually([&] { return u.setting("INIP") == "1"; })) << "navigation runs";
    EXPECT_TRUE(u.logged("Navigation started toward waypoint WP")) << u.log();

    // Opened again, EXIT on the list moves to Options and a second closes.
    ASSERT_TRUE(open_manager()) << u.log();
    ASSERT_TRUE(press("EXIT", "manager open browse options"));
    ASSERT_TRUE(press("EXIT", "manager closed"));
}

// A search by name typed with the keys, its results (reviewed golden), the
// way out of the results, and "Select All and. . . Delete" answered yes.
TEST_F(WpmUnit, SearchByNameAndSelectAllDeleteByKeys) {
    ASSERT_TRUE(u.started()) << u.log();
    ASSERT_TRUE(open_manager()) << u.log();
    ASSERT_TRUE(press("UP", "manager open browse options"));
    ASSERT_TRUE(press("RIGHT", "item > New\n"));
    ASSERT_TRUE(press("DOWN", "item > Select Multiple and . . .\n"));
    ASSERT_TRUE(press("DOWN", "item > Search By\n"));
    ASSERT_TRUE(press("RIGHT", "item > Name\n"));
    ASSERT_TRUE(press("RIGHT", "popup form Search By Name\n"));
    // Into the name, then forward from the blank through "-", "/", "+" to "A".
    ASSERT_TRUE(support::press_when_taken(u, "RIGHT", "M_NAV"));
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(support::press_when_taken(u, "UP", "M_NAV"));
    ASSERT_TRUE(eventually([&] { return u.dump("wpm").find("Name: A") != std::string::npos; }))
        << u.dump("wpm");
    // Past the last place the row is left for the button.
    for (int i = 0; i < 11; ++i)
        ASSERT_TRUE(support::press_when_taken(u, "RIGHT", "M_NAV"));
    ASSERT_TRUE(eventually([&] {
        return u.dump("wpm").find("field > Enter") != std::string::npos;
    })) << u.dump("wpm");
    ASSERT_TRUE(press("RIGHT", "manager open search list"));
    std::string d = u.dump("wpm");
    EXPECT_NE(d.find("instruction Search Results\n"), std::string::npos) << d;
    EXPECT_NE(rows(d).find("> waypoint Alpha|"), std::string::npos) << d;
    EXPECT_NE(rows(d).find("waypoint Charlie|"), std::string::npos) << d;
    EXPECT_EQ(rows(d).find("Trip"), std::string::npos) << "no a in Trip:\n" << d;
    EXPECT_TRUE(screen_is("wpm_search_name"));

    ASSERT_TRUE(press("UP", "manager open search options"));
    ASSERT_TRUE(press("RIGHT", "manager open browse list"));
    ASSERT_TRUE(press("UP", "manager open browse options"));
    ASSERT_TRUE(press("RIGHT", "item > New\n"));
    for (const char* item : {"Select Multiple and . . .", "Search By", "Select All and. . ."})
        ASSERT_TRUE(press("DOWN", std::string("item > ") + item + "\n"));
    ASSERT_TRUE(press("RIGHT", "item > Delete\n"));
    ASSERT_TRUE(support::press_when_taken(u, "RIGHT", "M_NAV"));
    ASSERT_TRUE(eventually([&] {
        return u.dump("wpm").find("confirm Delete All") != std::string::npos;
    })) << u.dump("wpm");
    ASSERT_TRUE(support::press_when_taken(u, "RIGHT", "M_NAV"));
    EXPECT_TRUE(eventually(
        [&] {
            d = u.dump("wpm");
            return rows(d).find("Alpha") == std::string::npos &&
                   rows(d).find("Trip") == std::string::npos;
        },
        30000))
        << d;
}

// The seeded route's form and its information window (reviewed goldens), a
// route planned with "Plan Route", filled, reordered and saved by keys, and
// "Waypoint Settings" from the Nav tab.
TEST_F(WpmUnit, RoutesPlannedReorderedAndShownByKeys) {
    ASSERT_TRUE(u.started()) << u.log();
    ASSERT_TRUE(
        eventually([&] { return u.setting("ILAT") != "invalid" && !u.setting("ILAT").empty(); }));
    ASSERT_TRUE(open_manager()) << u.log();
    for (const char* row :
         {"waypoint Charlie", "group Empty", "group Lakes", "group Level01", "route Trip"})
        ASSERT_TRUE(press("DOWN", std::string("row > ") + row + "\n"));
    ASSERT_TRUE(press("RIGHT", "item > Open\n"));
    for (const char* item : {"Travel", "Add/Remove", "Edit"})
        ASSERT_TRUE(press("DOWN", std::string("item > ") + item + "\n"));
    ASSERT_TRUE(press("RIGHT", "popup form Edit Route\n"));
    std::string d = u.dump("wpm");
    EXPECT_NE(d.find("field > Name: Trip\n"), std::string::npos) << d;
    EXPECT_TRUE(screen_is("wpm_edit_route"));
    ASSERT_TRUE(press("EXIT", "row > route Trip\n"));
    EXPECT_EQ(u.dump("wpm").find("popup"), std::string::npos);

    ASSERT_TRUE(press("RIGHT", "item > Open\n"));
    ASSERT_TRUE(press("UP", "item > Info\n")) << "up from the first item wraps";
    ASSERT_TRUE(press("RIGHT", "popup info Show Route Information\n"));
    EXPECT_TRUE(screen_is("wpm_route_info"));
    ASSERT_TRUE(press("EXIT", "row > route Trip\n"));

    // Plan a route: New, New Route, down to "Plan Route".
    ASSERT_TRUE(press("EXIT", "manager open browse options"));
    ASSERT_TRUE(press("RIGHT", "item > New\n"));
    ASSERT_TRUE(press("RIGHT", "item > New Group\n"));
    ASSERT_TRUE(press("DOWN", "item > New Waypoint\n"));
    ASSERT_TRUE(press("DOWN", "item > New Route\n"));
    ASSERT_TRUE(press("RIGHT", "popup form New Route\n"));
    for (const char* field : {"Shared", "Visible", "Plan Route"})
        ASSERT_TRUE(press("DOWN", std::string("field > ") + field));
    ASSERT_TRUE(press("RIGHT", "manager open edit-route list"));
    d = u.dump("wpm");
    const size_t at = d.find("row > route RT");
    ASSERT_NE(at, std::string::npos) << "the new route is listed and highlighted:\n" << d;
    const std::string name = d.substr(at + 12, d.find('\n', at) - at - 12);

    // Two waypoints picked from the group, then into the route.
    for (const char* row : {"group Level01", "group Lakes", "group Empty", "waypoint Charlie"})
        ASSERT_TRUE(press("UP", std::string("row > ") + row + "\n"));
    // Each pick shows a note for two seconds: the route's rows below tell.
    ASSERT_TRUE(support::press_when_taken(u, "RIGHT", "M_NAV"));
    ASSERT_TRUE(press("UP", "row > waypoint Alpha\n"));
    ASSERT_TRUE(support::press_when_taken(u, "RIGHT", "M_NAV"));
    for (const char* row : {"waypoint Charlie", "group Empty", "group Lakes", "group Level01"})
        ASSERT_TRUE(press("DOWN", std::string("row > ") + row + "\n"));
    ASSERT_TRUE(press("DOWN", "row > route " + name + "\n"));
    ASSERT_TRUE(press("RIGHT", "path Home/" + name + "\n"));
    EXPECT_EQ(rows(u.dump("wpm")), "> waypoint Charlie|waypoint Alpha|");

    // Reorder: the first point down one place, placed, and the route saved.
    ASSERT_TRUE(press("RIGHT", "item > Reorder\n"));
    ASSERT_TRUE(press("RIGHT", "manager open reorder list"));
    ASSERT_TRUE(press("DOWN", "row waypoint Alpha\nrow > waypoint Charlie\n"));
    ASSERT_TRUE(press("RIGHT", "manager open edit-route list"));
    ASSERT_TRUE(press("EXIT", "manager open edit-route options"));
    ASSERT_TRUE(press("RIGHT", "manager open browse"));
    EXPECT_EQ(rows(u.dump("wpm")), "waypoint Alpha|waypoint Charlie|");
    ASSERT_TRUE(press("EXIT", "manager closed"));

    // "Waypoint Settings": the form over the view, EXIT gives the keys back.
    ASSERT_TRUE(open_nav_item("Waypoint Settings", "manager open waypoint-settings list"))
        << u.log();
    d = u.dump("wpm");
    EXPECT_NE(d.find("popup form Waypoint Settings\n"), std::string::npos) << d;
    EXPECT_NE(d.find("field Default waypoint icon: 0\n"), std::string::npos) << d;
    ASSERT_TRUE(press("EXIT", "manager closed"));
}

// On the chart view, "Cursor To Waypoint" of the view's menu lists the
// store's waypoints by name, time and distance (RIGHT and LEFT on the order
// row, which is kept in SNWS) and brings the cursor onto the chosen one;
// GOTO without the cursor opens the point list, whose orders end at routes
// without an autopilot, and its waypoint starts navigation. Both lists are
// reviewed goldens.
TEST_F(WpmUnit, CursorToWaypointInEachOrderAndGotoThroughThePointList) {
    ASSERT_TRUE(u.started()) << u.log();
    ASSERT_TRUE(
        eventually([&] { return u.setting("ILAT") != "invalid" && !u.setting("ILAT").empty(); }));
    ASSERT_TRUE(support::to_chart_view(u)) << u.log();
    ASSERT_TRUE(support::menu_keys(u, "MENU"));
    ASSERT_TRUE(support::menu_step_to(u, "DOWN", "Cursor To Waypoint")) << u.dump("menu");
    ASSERT_TRUE(support::menu_keys(u, "RIGHT"));
    ASSERT_TRUE(eventually([&] {
        return u.dump("edit").rfind("dialog select-waypoint\n", 0) == 0;
    })) << u.dump("edit")
        << u.log();
    // Names compare byte by byte: capitals first.
    EXPECT_EQ(rows(u.dump("edit")), "> Sort By: Name|Alpha|Charlie|Pike|bravo|");
    // The title box and the list's frame, which is as wide as its order row.
    EXPECT_TRUE(dialog_is("navedit_select_waypoint", 338, 284));

    // The probe put the waypoints 2 km apart along one line: the distance
    // order is that line's, from the end nearer the boat.
    const double bx = atof(u.setting("ILON").c_str()), by = atof(u.setting("ILAT").c_str());
    const auto far = [&](double dx) { return std::hypot(1000 + dx - bx, 2000 + dx / 2 - by); };
    const std::string near_first = "> Sort By: Distance|Alpha|bravo|Charlie|Pike|";
    const std::string far_first = "> Sort By: Distance|Pike|Charlie|bravo|Alpha|";
    const struct {
        const char* key;
        const char* order;
        std::string rows;
        const char* snws;
    } steps[] = {
        {"RIGHT", "Time", "> Sort By: Time|Pike|Charlie|bravo|Alpha|", "1"},
        {"RIGHT", "Distance", far(0) < far(6000) ? near_first : far_first, "2"},
        {"LEFT", "Time", "> Sort By: Time|Pike|Charlie|bravo|Alpha|", "1"},
        {"LEFT", "Name", "> Sort By: Name|Alpha|Charlie|Pike|bravo|", "0"},
        {"RIGHT", "Time", "> Sort By: Time|Pike|Charlie|bravo|Alpha|", "1"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::string(s.key) + " to " + s.order);
        ASSERT_TRUE(edit_press(s.key, std::string("row > Sort By: ") + s.order + "\n"));
        EXPECT_EQ(rows(u.dump("edit")), s.rows);
        EXPECT_TRUE(eventually([&] { return u.setting("SNWS") == s.snws; })) << u.setting("SNWS");
    }
    // Charlie, the second newest: the cursor goes onto it and the list closes.
    ASSERT_TRUE(edit_press("DOWN", "row > Pike\n"));
    ASSERT_TRUE(edit_press("DOWN", "row > Charlie\n"));
    ASSERT_TRUE(edit_press("RIGHT", "dialog none\n"));
    EXPECT_TRUE(eventually([&] {
        return u.setting("ICAC") == "1" && u.setting("ICLN") == "5000" &&
               u.setting("ICLT") == "4000";
    })) << u.setting("ICAC")
        << " " << u.setting("ICLN") << " " << u.setting("ICLT");

    // The view's menu stayed under the list: EXIT closes it, the next EXIT
    // ends the cursor; GOTO then asks for a point, in the kept order.
    ASSERT_TRUE(eventually(
        [&] {
            if (support::key_user(u, "EXIT") == "M_NAV") return true;
            u.keys("EXIT");
            return false;
        },
        support::kWaitLimitMs, 700))
        << u.dump("menu");
    ASSERT_TRUE(support::press_when_taken(u, "EXIT", "M_NAV"));
    ASSERT_TRUE(eventually([&] { return u.setting("ICAC") == "0"; }));
    ASSERT_TRUE(support::press_when_taken(u, "GOTO", "M_NAV"));
    ASSERT_TRUE(eventually([&] { return u.dump("edit").rfind("dialog select-point\n", 0) == 0; }))
        << u.dump("edit") << u.log();
    EXPECT_EQ(rows(u.dump("edit")).rfind("> Sort By: Time|", 0), 0u) << u.dump("edit");
    // Right to the routes, the last order without an autopilot: each end of
    // the route is a point.
    for (const char* order : {"Distance", "Waypoints", "Stayvors", "Routes"})
        ASSERT_TRUE(edit_press("RIGHT", std::string("row > Sort By: ") + order + "\n"));
    EXPECT_EQ(rows(u.dump("edit")), "> Sort By: Routes|Trip to start|Trip to end|");
    EXPECT_EQ(u.setting("SNWS"), "5");
    ASSERT_TRUE(edit_press("LEFT", "row > Sort By: Stayvors\n"));
    ASSERT_TRUE(edit_press("LEFT", "row > Sort By: Waypoints\n"));
    const std::string waypoints = rows(u.dump("edit"));
    EXPECT_NE(waypoints.find("|Charlie|"), std::string::npos) << waypoints;
    EXPECT_EQ(waypoints.find("Trip"), std::string::npos) << waypoints;
    EXPECT_TRUE(dialog_is("navedit_select_point", 289, 382));
    std::string shown;
    ASSERT_TRUE(support::press_until(
        u, "edit", "DOWN", "M_NAV",
        [](const std::string& d) { return d.find("row > Charlie\n") != std::string::npos; }, 4,
        shown));
    ASSERT_TRUE(edit_press("RIGHT", "dialog none\n"));
    EXPECT_TRUE(eventually([&] { return u.setting("INIP") == "1"; })) << "navigation runs";
    EXPECT_TRUE(eventually([&] { return u.logged("Navigation started toward waypoint Charlie"); }))
        << u.log();
}

// The seeded store with a card in the slot, and a still boat of a steady
// fix instead of the simulator: what the forms show of the boat's place and
// of the time holds still for their goldens.
class WpmCardUnit : public WpmUnit {
  protected:
    explicit WpmCardUnit(const std::function<void(const std::string&)>& prepare = seeded)
        : WpmUnit(
              [prepare](const std::string& root) {
                  prepare(root);
                  std::filesystem::create_directories(root + "/cards/0");
              },
              {}) {}
    void SetUp() override { ASSERT_TRUE(fed()); }

    // The unit started, fed the still boat's fix (on its new far end after
    // a restart), and holding the position.
    ::testing::AssertionResult fed() {
        if (!u.started()) return ::testing::AssertionFailure() << u.log();
        const int fd = u.far_end("ttyS0");
        if (fd < 0) return ::testing::AssertionFailure() << "no far end of ttyS0";
        fix_.restart(fd);
        if (!eventually(
                [&] { return u.setting("ILAT") != "invalid" && !u.setting("ILAT").empty(); }))
            return ::testing::AssertionFailure() << "no position\n" << u.log();
        return ::testing::AssertionSuccess();
    }

    // The manager's low or high bar, or a row of its list, by UP or DOWN
    // until the dump shows `want`.
    ::testing::AssertionResult walk_to(const std::string& key, const std::string& want) {
        std::string shown;
        return support::press_until(
            u, "wpm", key, "M_NAV",
            [&](const std::string& d) { return d.find(want) != std::string::npos; }, 12, shown);
    }

    // The manager's options menu from the list: its first item "New".
    ::testing::AssertionResult options() {
        ::testing::AssertionResult up = walk_to("UP", "manager open browse options");
        if (!up) return up;
        return press("RIGHT", "item > New\n");
    }

    // The highlight moved onto the row `want` ("waypoint Alpha") of the
    // shown list, up or down as it lies.
    ::testing::AssertionResult to_row(const std::string& want) {
        const std::string r = rows(u.dump("wpm"));
        const size_t at = r.find(want + "|"), high = r.find("> ");
        if (at == std::string::npos || high == std::string::npos)
            return ::testing::AssertionFailure() << "no " << want << " or no highlight: " << r;
        if (at == high + 2) return ::testing::AssertionSuccess();
        return walk_to(at < high ? "UP" : "DOWN", "row > " + want + "\n");
    }

    // A "Select Multiple and . . ." run: the items marked in the browsed
    // group, then "Done" on the low bar (and its question answered yes).
    ::testing::AssertionResult multiple(const std::string& run,
                                        const std::vector<std::string>& marked) {
        ::testing::AssertionResult ok = options();
        if (ok) ok = press("DOWN", "item > Select Multiple and . . .\n");
        if (ok) ok = press("RIGHT", "item > Delete\n");
        if (ok && run != "Delete") ok = walk_to("DOWN", "item > " + run + "\n");
        if (ok) ok = press("RIGHT", "manager open multi-select");
        for (const std::string& m : marked) {
            if (ok) ok = to_row(m);
            if (ok) ok = press("RIGHT", "row > * " + m + "\n");
        }
        if (ok) ok = press("EXIT", "manager open multi-select options");
        if (!ok) return ok;
        ::testing::AssertionResult pressed = support::press_when_taken(u, "RIGHT", "M_NAV");
        if (!pressed) return pressed;
        return answered_yes(
            [](const std::string& d) {
                return d.rfind("manager open browse", 0) == 0 && d.find("* ") == std::string::npos;
            },
            run);
    }

    // Waits until the dump satisfies `done`, answering yes (RIGHT) once to
    // a question that shows meanwhile.
    ::testing::AssertionResult answered_yes(const std::function<bool(const std::string&)>& done,
                                            const std::string& what) {
        std::string d;
        bool answered = false;
        if (!eventually([&] {
                d = u.dump("wpm");
                const bool asked = d.find("\nconfirm ") != std::string::npos;
                if (asked && !answered && support::key_user(u, "RIGHT") == "M_NAV") {
                    u.keys("RIGHT");
                    answered = true;
                }
                return !asked && done(d);
            }))
            return ::testing::AssertionFailure() << what << " did not end:\n" << d;
        return ::testing::AssertionSuccess();
    }

    // Options, "Search By", the entry and its popup; `fill` sets the
    // criterion; "Enter" shows the results.
    ::testing::AssertionResult search(const std::string& by,
                                      const std::function<::testing::AssertionResult()>& fill) {
        ::testing::AssertionResult ok = options();
        if (ok) ok = press("DOWN", "item > Select Multiple and . . .\n");
        if (ok) ok = press("DOWN", "item > Search By\n");
        if (ok) ok = press("RIGHT", "item > Name\n");
        if (ok && by != "Name") ok = walk_to("DOWN", "item > " + by + "\n");
        if (ok) ok = press("RIGHT", "popup form Search By " + by + "\n");
        if (ok) ok = fill();
        if (ok) ok = walk_to("DOWN", "field > Enter\n");
        if (ok) ok = press("RIGHT", "manager open search list");
        return ok;
    }

    // The result rows, sorted: the tree order is the list's own tests'.
    std::multiset<std::string> results() {
        std::multiset<std::string> out;
        std::istringstream r(rows(u.dump("wpm")));
        for (std::string row; std::getline(r, row, '|');)
            out.insert(row.rfind("> ", 0) == 0 ? row.substr(2) : row);
        return out;
    }

    // A store probe over the unit's root once the unit has stopped.
    std::string probe(const std::string& mode) {
        const auto out = support::command_output(
            "KORVID_ROOT='" + u.root() + "' KORVID_SCHED=normal " + NAVSTORE_PROBE + " " + mode);
        return out ? *out : "";
    }

    // Options, New Group, its form's "Add Items": the new group's items are
    // picked from here on.
    ::testing::AssertionResult new_group_items() {
        ::testing::AssertionResult ok = options();
        if (ok) ok = press("RIGHT", "item > New Group\n");
        if (ok) ok = press("RIGHT", "popup form Create New Group\n");
        if (ok) ok = walk_to("DOWN", "field > Add Items\n");
        if (ok) ok = press("RIGHT", "manager open edit-group");
        return ok;
    }

    // Whether a group header named `name` has its file in the store's
    // waypoint folder (read as it lies, without a start that may tidy it).
    bool stored_group(const std::string& name) {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(u.path("/usr/korvid/wpts"), ec)) {
            std::ifstream in(e.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), {});
            if (bytes.size() == 36 && static_cast<unsigned char>(bytes[8]) == 0x10 &&
                bytes.compare(24, name.size(), name) == 0)
                return true;
        }
        return false;
    }

    support::SteadyFix fix_; // ends before the unit goes
};

// By keys: a waypoint created at the boat (its form a reviewed golden), a
// new group filled with it and with Alpha, Charlie renamed, Alpha and the
// new group marked and exported to the card (its file decoded apart from
// the store: exactly those items and their groups); after the unit stops,
// the flash holds those records and links.
TEST_F(WpmCardUnit, CreatedFilledRenamedAndExportedByKeysAndKeptInFlash) {
    ASSERT_TRUE(open_manager()) << u.log();
    ASSERT_TRUE(options());
    ASSERT_TRUE(press("RIGHT", "item > New Group\n"));
    ASSERT_TRUE(press("DOWN", "item > New Waypoint\n"));
    ASSERT_TRUE(press("RIGHT", "popup form Create New Waypoint\n"));
    std::string d = u.dump("wpm");
    EXPECT_NE(d.find("field > Name: WP001\n"), std::string::npos) << d;
    EXPECT_NE(d.find("field Shared: 1\n"), std::string::npos) << d;
    EXPECT_TRUE(screen_is("wpm_create_waypoint"));
    ASSERT_TRUE(walk_to("DOWN", "field > Save\n"));
    ASSERT_TRUE(press("RIGHT", "waypoint WP001\n"));
    EXPECT_EQ(u.dump("wpm").find("popup"), std::string::npos) << u.dump("wpm");

    // A new group, then its items picked from the default group.
    ASSERT_TRUE(options());
    ASSERT_TRUE(press("RIGHT", "item > New Group\n"));
    ASSERT_TRUE(press("RIGHT", "popup form Create New Group\n"));
    d = u.dump("wpm");
    EXPECT_NE(d.find("field > Name: GP001\n"), std::string::npos) << d;
    ASSERT_TRUE(walk_to("DOWN", "field > Add Items\n"));
    ASSERT_TRUE(press("RIGHT", "manager open edit-group"));
    // Each pick shows its note for two seconds.
    ASSERT_TRUE(walk_to("DOWN", "row > waypoint WP001\n"));
    ASSERT_TRUE(press("RIGHT", "WP001 added to Group"));
    ASSERT_TRUE(walk_to("UP", "row > waypoint Alpha\n"));
    ASSERT_TRUE(press("RIGHT", "Alpha added to Group"));
    ASSERT_TRUE(press("EXIT", "manager open edit-group options"));
    ASSERT_TRUE(press("RIGHT", "manager open browse"));
    ASSERT_TRUE(walk_to("DOWN", "row > group GP001\n"));
    ASSERT_TRUE(press("RIGHT", "item > Open\n"));
    ASSERT_TRUE(press("RIGHT", "path Home/GP001\n"));
    EXPECT_EQ(rows(u.dump("wpm")), "> waypoint Alpha|waypoint WP001|");
    ASSERT_TRUE(press("LEFT", "row > group GP001\n"));

    // Charlie renamed: its first letter stepped on, then saved.
    ASSERT_TRUE(walk_to("UP", "row > waypoint Charlie\n"));
    ASSERT_TRUE(press("RIGHT", "item > Edit\n"));
    ASSERT_TRUE(press("RIGHT", "popup form Edit Waypoint\n"));
    // Into the name and out again show as the row they were on.
    ASSERT_TRUE(support::press_when_taken(u, "RIGHT", "M_NAV"));
    ASSERT_TRUE(press("UP", "field > Name: Dharlie\n"));
    ASSERT_TRUE(support::press_when_taken(u, "LEFT", "M_NAV"));
    ASSERT_TRUE(walk_to("DOWN", "field > Save\n"));
    ASSERT_TRUE(press("RIGHT", "waypoint Dharlie\n"));
    EXPECT_EQ(u.dump("wpm").find("Charlie"), std::string::npos) << u.dump("wpm");

    // Alpha and the new group marked for the card, then exported.
    ASSERT_TRUE(options());
    ASSERT_TRUE(press("DOWN", "item > Select Multiple and . . .\n"));
    ASSERT_TRUE(press("RIGHT", "item > Delete\n"));
    ASSERT_TRUE(press("DOWN", "item > Export\n"));
    ASSERT_TRUE(press("RIGHT", "manager open multi-select"));
    ASSERT_TRUE(walk_to("DOWN", "row > waypoint Alpha\n"));
    ASSERT_TRUE(press("RIGHT", "row > * waypoint Alpha\n"));
    // A group asks whether to open it or to mark it.
    ASSERT_TRUE(walk_to("DOWN", "row > group GP001\n"));
    ASSERT_TRUE(press("RIGHT", "item > Open\n"));
    ASSERT_TRUE(press("DOWN", "item > Select\n"));
    ASSERT_TRUE(press("RIGHT", "row > * group GP001\n"));
    ASSERT_TRUE(press("EXIT", "manager open multi-select options"));
    // The card's file is written over: the question, answered yes.
    ASSERT_TRUE(press("RIGHT", "confirm Save tracks, waypoints and routes to MMC/SD"));
    ASSERT_TRUE(press("RIGHT", "manager open browse"));
    const std::string file = u.path("/cards/0/KORVID/DATA.QWR");
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(file); }, 30000)) << u.log();
    ASSERT_TRUE(eventually([&] { return u.logged("Nav data successfully exported"); }, 30000))
        << u.log();
    const auto decoded = support::command_output(std::string(KORVID_PYTHON " ") +
                                                 NAV_STREAM_DECODER + " '" + file + "'");
    ASSERT_TRUE(decoded);
    // Waypoints by name; the groups' header and body slots carry none.
    std::multiset<std::string> waypoints, others;
    std::istringstream lines(*decoded);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream w(line);
        std::string kind, index, what, name;
        w >> kind >> index >> what >> name;
        if (kind == "slot" && what == "waypoint")
            waypoints.insert(name);
        else
            others.insert(kind + " " + what);
    }
    EXPECT_EQ(waypoints, (std::multiset<std::string>{"Alpha", "WP001"})) << *decoded;
    for (const std::string& o : others)
        EXPECT_TRUE(o == "slot group" || o == "slot body") << o << " in\n" << *decoded;
    EXPECT_EQ(others.count("slot group"), 2u) << "the new group and Home:\n" << *decoded;

    // The card pulled and put back (whole, as a card goes in) while the
    // manager is open: the unit asks to load its data, and yes loads
    // nothing twice; the list stays as it was.
    const std::string listed = rows(u.dump("wpm"));
    std::filesystem::rename(u.path("/cards/0"), u.path("/card-out"));
    ASSERT_TRUE(eventually([&] { return u.logged("MMC card in slot 0 gone"); })) << u.log();
    std::filesystem::rename(u.path("/card-out"), u.path("/cards/0"));
    ASSERT_TRUE(eventually(
        [&] {
            return u.dump("wpm").find("confirm Upload Nav Data from SD card?\n") !=
                   std::string::npos;
        },
        30000))
        << u.dump("wpm") << u.log();
    ASSERT_TRUE(answered_yes([&](const std::string&) { return u.logged("No new nav data found."); },
                             "the import"))
        << u.log();
    EXPECT_EQ(rows(u.dump("wpm")), listed) << u.dump("wpm");
    ASSERT_TRUE(walk_to("UP", "manager open browse options"));
    ASSERT_TRUE(press("EXIT", "manager closed"));

    // The flash after the unit stopped.
    u.send_signal(SIGTERM);
    ASSERT_TRUE(eventually([&] { return !u.alive(); }));
    const std::string links = probe("links");
    EXPECT_NE(links.find("links GP001: WP001 Alpha\n"), std::string::npos) << links;
    EXPECT_NE(links.find("links Home: Alpha bravo Dharlie route:Trip group:Empty group:Lakes "
                         "group:Level01 WP001 group:GP001\n"),
              std::string::npos)
        << links;
    // Exactly these records: the import added none.
    std::multiset<std::string> records;
    std::istringstream dumped(probe("dump"));
    for (std::string line; std::getline(dumped, line);)
        if (line.rfind("track ", 0) != 0 && line.rfind("group Level", 0) != 0) records.insert(line);
    EXPECT_EQ(records, (std::multiset<std::string>{"wp Alpha", "wp bravo", "wp Dharlie", "wp Pike",
                                                   "wp WP001", "group Home", "group Empty",
                                                   "group Lakes", "group GP001", "route Trip"}));
}

// By keys in the default group: two new waypoints locked and one shared
// back, one duplicated into one group and the other moved into another, a
// waypoint hidden and one deleted; searches by date (the new ones are
// today's), distance (they lie at the boat) and icon, whose result found in
// the route is jumped to. After the unit stops, the flash holds each change.
TEST_F(WpmCardUnit, LockShareDuplicateMoveHideDeleteAndSearchByKeysAndKeptInFlash) {
    // Two waypoints at the still boat: a mark, and one by the form (a second
    // mark there would find the first).
    ASSERT_TRUE(open_manager()) << u.log();
    ASSERT_TRUE(support::press_when_taken(u, "MARK", "M_NAV"));
    ASSERT_TRUE(eventually([&] {
        return u.dump("wpm").find("row > waypoint WP001\n") != std::string::npos;
    })) << u.dump("wpm");
    ASSERT_TRUE(options());
    ASSERT_TRUE(press("RIGHT", "item > New Group\n"));
    ASSERT_TRUE(press("DOWN", "item > New Waypoint\n"));
    ASSERT_TRUE(press("RIGHT", "field > Name: WP002\n"));
    ASSERT_TRUE(walk_to("DOWN", "field > Save\n"));
    ASSERT_TRUE(press("RIGHT", "row > waypoint WP002\n"));

    // Both locked, then WP002 shared back.
    ASSERT_TRUE(multiple("Lock", {"waypoint WP001", "waypoint WP002"}));
    ASSERT_TRUE(multiple("Share", {"waypoint WP002"}));

    // The locked WP001 duplicated into the shared Empty: the paste mode, the
    // group, "Paste here"; the paste links a shared copy there.
    ASSERT_TRUE(to_row("waypoint WP001"));
    ASSERT_TRUE(press("RIGHT", "item > Edit\n"));
    ASSERT_TRUE(walk_to("DOWN", "item > Duplicate\n"));
    ASSERT_TRUE(press("RIGHT", "manager open paste"));
    EXPECT_NE(u.dump("wpm").find("low Paste here\n"), std::string::npos) << u.dump("wpm");
    ASSERT_TRUE(to_row("group Empty"));
    ASSERT_TRUE(press("RIGHT", "path Home/Empty\n"));
    ASSERT_TRUE(walk_to("UP", "manager open paste options"));
    ASSERT_TRUE(press("RIGHT", "manager open browse"));
    ASSERT_TRUE(eventually([&] {
        return rows(u.dump("wpm")).find("waypoint WP001|") != std::string::npos;
    })) << u.dump("wpm");
    EXPECT_NE(u.dump("wpm").find("path Home/Empty\n"), std::string::npos) << u.dump("wpm");
    ASSERT_TRUE(walk_to("UP", "manager open browse list"));
    ASSERT_TRUE(press("LEFT", "path Home\n"));
    EXPECT_NE(rows(u.dump("wpm")).find("waypoint WP001|"), std::string::npos)
        << "the locked one stays:\n"
        << u.dump("wpm");

    // The shared WP002 moved into the shared Lakes, beside Pike (the record
    // itself); then Pike deleted there.
    ASSERT_TRUE(to_row("waypoint WP002"));
    ASSERT_TRUE(press("RIGHT", "item > Edit\n"));
    ASSERT_TRUE(walk_to("DOWN", "item > Move\n"));
    ASSERT_TRUE(press("RIGHT", "manager open paste"));
    ASSERT_TRUE(to_row("group Lakes"));
    ASSERT_TRUE(press("RIGHT", "path Home/Lakes\n"));
    ASSERT_TRUE(walk_to("UP", "manager open paste options"));
    ASSERT_TRUE(press("RIGHT", "manager open browse"));
    ASSERT_TRUE(eventually([&] {
        const std::string r = rows(u.dump("wpm"));
        return r.find("waypoint WP002|") != std::string::npos &&
               r.find("waypoint Pike|") != std::string::npos;
    })) << u.dump("wpm");
    ASSERT_TRUE(walk_to("UP", "manager open browse list"));
    ASSERT_TRUE(to_row("waypoint Pike"));
    ASSERT_TRUE(press("RIGHT", "item > Edit\n"));
    ASSERT_TRUE(press("DOWN", "item > Delete\n"));
    ASSERT_TRUE(press("RIGHT", "item > Selected\n"));
    ASSERT_TRUE(support::press_when_taken(u, "RIGHT", "M_NAV"));
    ASSERT_TRUE(
        answered_yes([](const std::string& d) { return rows(d).find("Pike") == std::string::npos; },
                     "Delete Selected"));
    std::string d = u.dump("wpm");
    EXPECT_NE(rows(d).find("waypoint WP002|"), std::string::npos) << d;
    ASSERT_TRUE(walk_to("UP", "manager open browse list"));
    ASSERT_TRUE(press("LEFT", "path Home\n"));
    EXPECT_EQ(rows(u.dump("wpm")).find("WP002"), std::string::npos) << "moved:\n" << u.dump("wpm");

    // Charlie hidden.
    ASSERT_TRUE(multiple("Hide", {"waypoint Charlie"}));

    // The two new waypoints where they are linked: WP001 locked in Home
    // and its shared copy in Empty, WP002 in Lakes. The way out of the
    // results: up to "Done" and RIGHT.
    const std::multiset<std::string> fresh{"waypoint WP001", "waypoint WP001", "waypoint WP002"};
    const auto leave_results = [&] {
        ::testing::AssertionResult ok = press("UP", "manager open search options");
        if (ok) ok = press("RIGHT", "manager open browse list");
        return ok;
    };

    // Today's items (the preset date): the new ones.
    ASSERT_TRUE(search("Date", [] { return ::testing::AssertionSuccess(); }));
    EXPECT_EQ(results(), fresh) << u.dump("wpm");
    ASSERT_TRUE(leave_results());

    // Within 1 km of the boat (the unit's distance unit): the two new ones,
    // which lie there.
    ASSERT_TRUE(search("Distance", [&] {
        ::testing::AssertionResult ok = walk_to("DOWN", "field > Dist. Max");
        if (ok) ok = support::press_when_taken(u, "RIGHT", "M_NAV");
        if (ok) ok = press("UP", "Max (km): 1");
        if (ok) ok = support::press_when_taken(u, "LEFT", "M_NAV");
        return ok;
    }));
    EXPECT_EQ(results(), fresh) << u.dump("wpm");
    ASSERT_TRUE(leave_results());

    // Icon 3: Alpha and Charlie in the group and again as the route's
    // points; the route's Alpha jumped to.
    ASSERT_TRUE(search("Icon", [&] {
        ::testing::AssertionResult ok = support::press_when_taken(u, "RIGHT", "M_NAV");
        std::string shown;
        if (ok)
            ok = support::press_until(
                u, "wpm", "UP", "M_NAV",
                [](const std::string& d) { return d.find("Icon: 3\n") != std::string::npos; }, 80,
                shown);
        if (ok) ok = support::press_when_taken(u, "LEFT", "M_NAV");
        return ok;
    }));
    EXPECT_EQ(results(), (std::multiset<std::string>{"waypoint Alpha", "waypoint Alpha",
                                                     "waypoint Charlie", "waypoint Charlie"}))
        << u.dump("wpm");
    d = u.dump("wpm");
    // The tree lists the group's own links before the route's points.
    ASSERT_TRUE(walk_to("DOWN", "row waypoint Charlie\nrow > waypoint Alpha\n")) << d;
    // Jump To: the route's points, that Alpha highlighted; LEFT goes up to
    // the route in its group.
    ASSERT_TRUE(press("RIGHT", "item > Jump To\n"));
    ASSERT_TRUE(press("RIGHT", "manager open browse list"));
    d = u.dump("wpm");
    EXPECT_NE(d.find("high Reverse\n"), std::string::npos) << "a route is browsed:\n" << d;
    EXPECT_EQ(rows(d), "> waypoint Alpha|waypoint bravo|waypoint Charlie|") << d;
    ASSERT_TRUE(press("LEFT", "row > route Trip\n"));
    ASSERT_TRUE(press("EXIT", "manager open browse options"));
    ASSERT_TRUE(press("EXIT", "manager closed"));

    // The flash after the unit stopped.
    u.send_signal(SIGTERM);
    ASSERT_TRUE(eventually([&] { return !u.alive(); }));
    const std::string links = probe("links");
    EXPECT_NE(links.find("links Empty: WP001\n"), std::string::npos) << links;
    EXPECT_NE(links.find("links Lakes: WP002\n"), std::string::npos) << links;
    const std::string flags = probe("flags");
    for (const char* record : {"wp WP001 1 0\n", "wp WP001 0 0\n", "wp WP002 0 0\n",
                               "wp Charlie 0 1\n", "wp Alpha 0 0\n", "route Trip 0 0\n"})
        EXPECT_NE(flags.find(record), std::string::npos) << record << flags;
    EXPECT_EQ(flags.find("wp Pike"), std::string::npos) << flags;
    const std::string all = probe("dump");
    size_t copies = 0;
    for (size_t at = all.find("wp WP00"); at != std::string::npos; at = all.find("wp WP00", at + 1))
        ++copies;
    EXPECT_EQ(copies, 3u) << "WP001 locked and its shared copy, WP002 shared again (the "
                             "copies replaced the records they were made of):\n"
                          << all;
}

// A power cut (SIGKILL) while "Add Items" of a new group is open, once
// the empty group's record is on the flash: the next start removes the
// group, which its owner never saved. After the power comes back, a group
// made the same way, filled with two waypoints and saved, is on the flash
// at the next stop, with its links.
TEST_F(WpmCardUnit, AGroupMadeAfterAKillDuringANewGroupsAddItemsIsStored) {
    ASSERT_TRUE(open_manager() && new_group_items()) << u.dump("wpm");
    ASSERT_TRUE(eventually([&] { return stored_group("GP001"); }));
    u.send_signal(SIGKILL);
    ASSERT_TRUE(u.ended());

    ASSERT_TRUE(u.restart());
    ASSERT_TRUE(fed());
    ASSERT_TRUE(open_manager()) << u.dump("wpm");
    EXPECT_EQ(rows(u.dump("wpm")).find("group GP001|"), std::string::npos) << u.dump("wpm");
    EXPECT_TRUE(u.logged("group GP001 removed: empty, and its form was never saved")) << u.log();
    ASSERT_TRUE(new_group_items()) << u.dump("wpm");
    const std::string path = u.dump("wpm");
    ASSERT_TRUE(to_row("waypoint Alpha"));
    ASSERT_TRUE(press("RIGHT", "Alpha added to Group"));
    ASSERT_TRUE(to_row("waypoint Charlie"));
    ASSERT_TRUE(press("RIGHT", "Charlie added to Group"));
    ASSERT_TRUE(press("EXIT", "manager open edit-group options"));
    ASSERT_TRUE(press("RIGHT", "manager open browse"));
    u.send_signal(SIGTERM);
    ASSERT_TRUE(u.ended());
    const std::string links = probe("links");
    bool stored = false;
    std::istringstream lines(links);
    for (std::string line; std::getline(lines, line);)
        stored = stored || (line.rfind("links GP", 0) == 0 &&
                            line.find(": Alpha Charlie") != std::string::npos);
    EXPECT_TRUE(stored) << links << "\n" << path << "\n" << u.log();
}

// A group its owner saved empty ("Add Items", then Save with nothing
// picked) outlives a power cut (SIGKILL) and the next start.
TEST_F(WpmCardUnit, AGroupSavedEmptyOutlivesAKill) {
    ASSERT_TRUE(open_manager()) << u.log();
    ASSERT_TRUE(new_group_items());
    ASSERT_TRUE(press("EXIT", "manager open edit-group options"));
    ASSERT_TRUE(press("RIGHT", "manager open browse"));
    // The saved header is on the flash once a start on a copy keeps it.
    ASSERT_TRUE(eventually([&] {
        return probe("links").find("links GP001:\n") != std::string::npos;
    })) << probe("links");
    u.send_signal(SIGKILL);
    ASSERT_TRUE(u.ended());
    ASSERT_TRUE(u.restart());
    ASSERT_TRUE(fed());
    ASSERT_TRUE(open_manager()) << u.dump("wpm");
    EXPECT_NE(rows(u.dump("wpm")).find("group GP001|"), std::string::npos) << u.dump("wpm");
}

// The seeded store on a small file system (a tmpfs in a mount namespace of
// this test alone), which the test fills.
std::string g_smallStore;

class WpmFullStoreUnit : public WpmCardUnit {
  protected:
    WpmFullStoreUnit()
        : WpmCardUnit([](const std::string& root) {
              g_smallStore.clear();
              if (geteuid() != 0) return; // SetUp skips
              g_smallStore = support::mount_small_store(root);
              ASSERT_NE(g_smallStore, "");
              seeded(root);
          }) {}
    void SetUp() override {
        KORVID_NEED(geteuid() == 0, "a store on a small file system needs root");
        WpmCardUnit::SetUp();
    }
    void TearDown() override {
        if (!g_smallStore.empty()) {
            u.send_signal(SIGKILL);
            (void)u.ended();
            umount2(g_smallStore.c_str(), MNT_DETACH);
        }
    }
    // Every block of the store taken.
    void fill() {
        const std::string cmd =
            "dd if=/dev/zero of='" + g_smallStore + "/filler' bs=4k 2>/dev/null";
        ASSERT_NE(system(cmd.c_str()), -1);
    }
    // How many times the unit said that its memory is full.
    size_t said_full() const {
        const std::string log = u.log();
        const std::string said = "T_NAV_vSetNavUIError: No more ";
        size_t n = 0;
        for (size_t at = log.find(said); at != std::string::npos; at = log.find(said, at + 1))
            ++n;
        return n;
    }
    // The key pressed, then the unit says its memory is full once more; the
    // error's box holds the keys until it goes (EXIT closes one that stays),
    // and the manager has them again.
    ::testing::AssertionResult says_full(const std::string& key) {
        const size_t before = said_full();
        ::testing::AssertionResult pressed = support::press_when_taken(u, key, "M_NAV");
        if (!pressed) return pressed;
        if (!eventually([&] { return said_full() > before; }))
            return ::testing::AssertionFailure() << key << " did not say the memory is full\n"
                                                 << u.log();
        const auto manager_has_keys = [&] { return support::key_user(u, "EXIT") == "M_NAV"; };
        if (!eventually(manager_has_keys, 30000)) u.keys("EXIT");
        if (!eventually(manager_has_keys))
            return ::testing::AssertionFailure()
                   << "the keys stay with " << support::key_user(u, "EXIT");
        return ::testing::AssertionSuccess();
    }
};

// By keys, on a store that fills while a new group's items are picked: the
// pick, the group's Save and a route planned from New Route each say that
// the memory is full, and none says it was done. After a power cut
// (SIGKILL) on the still full store, the unit lists neither the group nor
// the route, and every waypoint and group of the store is still there (an
// empty one too).
TEST_F(WpmFullStoreUnit, SavesThatWaitForRoomSayTheMemoryIsFull) {
    ASSERT_TRUE(open_manager()) << u.log();
    ASSERT_TRUE(new_group_items());
    ASSERT_TRUE(eventually([&] { return stored_group("GP001"); }));
    fill();
    ASSERT_TRUE(to_row("waypoint Alpha"));
    ASSERT_TRUE(says_full("RIGHT"));
    ASSERT_TRUE(press("EXIT", "manager open edit-group options"));
    ASSERT_TRUE(says_full("RIGHT"));
    ASSERT_TRUE(eventually([&] { return u.dump("wpm").rfind("manager open browse", 0) == 0; }));

    ASSERT_TRUE(options());
    ASSERT_TRUE(press("RIGHT", "item > New Group\n"));
    ASSERT_TRUE(press("DOWN", "item > New Waypoint\n"));
    ASSERT_TRUE(press("DOWN", "item > New Route\n"));
    ASSERT_TRUE(press("RIGHT", "popup form New Route\n"));
    for (const char* field : {"Shared", "Visible", "Plan Route"})
        ASSERT_TRUE(press("DOWN", std::string("field > ") + field));
    ASSERT_TRUE(says_full("RIGHT"));
    EXPECT_FALSE(u.logged("added to Group")) << u.log();

    u.send_signal(SIGKILL);
    ASSERT_TRUE(u.ended());
    ASSERT_TRUE(u.restart());
    ASSERT_TRUE(fed());
    ASSERT_TRUE(open_manager()) << u.dump("wpm");
    const std::string after = rows(u.dump("wpm"));
    EXPECT_EQ(after.find("group GP001|"), std::string::npos) << after;
    EXPECT_EQ(after.find("route RT"), std::string::npos) << after;
    for (const char* kept :
         {"waypoint Alpha|", "waypoint Charlie|", "group Empty|", "group Lakes|"})
        EXPECT_NE(after.find(kept), std::string::npos) << kept << " in " << after;
}

// A chart card in the slot: the unit writes nothing to it.
class WpmChartCardUnit : public WpmCardUnit {
  protected:
    WpmChartCardUnit()
        : WpmCardUnit([](const std::string& root) {
              seeded(root);
              std::filesystem::create_directories(root + "/cards/0/DIZEVUZO");
          }) {}

    // The bands where the two messages stand over the manager's list: the
    // export's note, then the card's refusal below it.
    ::testing::AssertionResult messages_are(const std::string& golden) {
        return support::still_region_is(u, "wpm", KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL,
                                        golden, 160, 640, {{218, 44}, {286, 40}});
    }
};

// Alpha exported by keys to a chart card: the card refuses to be written,
// and says so alone; once its message has gone the export's note says that
// it failed, alone too. No folder is made on the card.
TEST_F(WpmChartCardUnit, AnExportToAChartCardIsRefusedThenSaysItFailedOneMessageAtATime) {
    ASSERT_TRUE(open_manager()) << u.log();
    ASSERT_TRUE(multiple("Export", {"waypoint Alpha"}));
    EXPECT_TRUE(messages_are("wpm_export_chart_card_refused"));
    ASSERT_TRUE(eventually([&] { return u.logged("NavUINote: Export to MMC/SD card failed."); }))
        << u.log();
    EXPECT_TRUE(messages_are("wpm_export_chart_card_failed"));
    EXPECT_FALSE(std::filesystem::exists(u.path("/cards/0/KORVID")));
}

// A card of two blocks: its profile takes one at the insertion and the
// export's folder the other, so the export's first file finds it full.
class WpmFullCardUnit : public WpmCardUnit {
  protected:
    WpmFullCardUnit()
        : WpmCardUnit([](const std::string& root) {
              seeded(root);
              std::filesystem::create_directories(root + "/cards");
              std::ofstream(root + "/cards/0.size") << 2 * 4096 << "\n";
          }) {}
};

// Alpha exported by keys to a full card: the card refuses the file, the
// note says the export failed, and the card holds no more than its size.
TEST_F(WpmFullCardUnit, AnExportToAFullCardSaysItFailed) {
    ASSERT_TRUE(open_manager()) << u.log();
    ASSERT_TRUE(multiple("Export", {"waypoint Alpha"}));
    ASSERT_TRUE(eventually([&] { return u.logged("NavUINote: Export to MMC/SD card failed."); }))
        << u.log();
    // The note stands over the manager, and the manager's dump tells it.
    EXPECT_TRUE(eventually([&] {
        const std::string d = u.dump("wpm");
        return d.rfind("manager open ", 0) == 0 &&
               d.find("\nnote Export to MMC/SD card failed.\n") != std::string::npos;
    })) << u.dump("wpm");
    EXPECT_FALSE(u.logged("Nav data successfully exported")) << u.log();
    EXPECT_FALSE(std::filesystem::exists(u.path("/cards/0/KORVID/DATA.QWR")));
    std::uintmax_t bytes = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(u.path("/cards/0")))
        if (e.is_regular_file()) bytes += e.file_size();
    EXPECT_LE(bytes, 4096u);
}

// A unit in its first minutes after a software update.
class WpmFirstStartUnit : public WpmCardUnit {
  protected:
    WpmFirstStartUnit() : WpmCardUnit(first_start) {}
};

// The first start takes itself for the upgrade to grouped waypoints and
// files the tree flat; a group made by keys in its first minute and the
// power cut (SIGKILL) right after its record reached the flash is still
// there, with its waypoint, at the next start on that store: the upgrade
// is not taken again.
TEST_F(WpmFirstStartUnit, AGroupSavedInTheFirstMinuteOutlivesAKill) {
    ASSERT_TRUE(u.logged("no root group, the tree is rebuilt flat")) << u.log();
    ASSERT_TRUE(open_manager()) << u.log();
    ASSERT_TRUE(options());
    ASSERT_TRUE(press("RIGHT", "item > New Group\n"));
    ASSERT_TRUE(press("RIGHT", "popup form Create New Group\n"));
    ASSERT_TRUE(walk_to("DOWN", "field > Add Items\n"));
    ASSERT_TRUE(press("RIGHT", "manager open edit-group"));
    ASSERT_TRUE(to_row("waypoint Alpha"));
    ASSERT_TRUE(press("RIGHT", "Alpha added to Group"));
    ASSERT_TRUE(press("EXIT", "manager open edit-group options"));
    ASSERT_TRUE(press("RIGHT", "manager open browse"));
    ASSERT_TRUE(eventually([&] {
        return probe("links").find("links GP001: Alpha\n") != std::string::npos;
    })) << probe("links");
    u.send_signal(SIGKILL);
    ASSERT_TRUE(u.ended());

    support::TempDir kept("korvid-wpm");
    const std::string copy = "cp -a '" + u.root() + "/usr/korvid/.' '" + kept.path() + "/'";
    ASSERT_EQ(system(copy.c_str()), 0);
    Unit again(support::kept_store(kept.path()));
    ASSERT_TRUE(again.started()) << again.log();
    again.send_signal(SIGTERM);
    ASSERT_TRUE(again.ended());
    EXPECT_FALSE(again.logged("the tree is rebuilt flat")) << again.log();
    const auto links = support::command_output(
        "KORVID_ROOT='" + again.root() + "' KORVID_SCHED=normal " + NAVSTORE_PROBE + " links");
    ASSERT_TRUE(links);
    EXPECT_NE(links->find("links GP001: Alpha\n"), std::string::npos) << *links;
    EXPECT_NE(links->find(" group:GP001"), std::string::npos) << *links;
}

// The tree with a saved track and a recorded path beside it; paths are
// listed once an autopilot has been connected (SIUF). The probe files the
// track under the unit bits 64 (SUID), which the unit takes from its
// settings.
void seeded_with_paths(const std::string& root) {
    seeded_with(root, "SQCD=1 SFVR=7660 SAGS=5 SAGE=5 SIUF=1 SUID=64");
    for (const char* what : {" saved-track 1000 2600 30", " path 1000 3000"}) {
        const std::string cmd =
            "KORVID_ROOT='" + root + "' KORVID_SCHED=normal " + NAVSTORE_PROBE + what;
        ASSERT_EQ(system(cmd.c_str()), 0) << what;
    }
}

class WpmFormsUnit : public WpmCardUnit {
  protected:
    WpmFormsUnit() : WpmCardUnit(seeded_with_paths) {}

    // The open form's region of the screen, from its title down `rows`
    // screen rows (290 take in its footer).
    ::testing::AssertionResult form_is(const std::string& golden, int rows = 290) {
        return support::still_region_is(u, "wpm", KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL,
                                        golden, 280, 400, {{95, rows}});
    }

    // The row's menu "Edit" and the form it opens.
    ::testing::AssertionResult edit(const std::string& row, const std::string& title) {
        ::testing::AssertionResult ok = to_row(row);
        if (ok) ok = press("RIGHT", "item > Edit\n");
        if (ok) ok = press("RIGHT", "popup form " + title + "\n");
        return ok;
    }
};

// The track's Style row shows each style's sample: breadcrumbs, short
// dashes, a thin and a two-pixel line, and "Color By Depth"; the recorded
// path's Color row its colour in a frame. Steps that come back to the
// opened value close the form without a question.
TEST_F(WpmFormsUnit, TheStyleAndColourRowsShowTheirValues) {
    ASSERT_TRUE(u.started()) << u.log();
    ASSERT_TRUE(open_manager()) << u.log();
    ASSERT_TRUE(edit("track TRK001", "Edit Track")) << u.dump("wpm");
    ASSERT_TRUE(walk_to("DOWN", "field > Style: ")) << u.dump("wpm");
    ASSERT_TRUE(support::press_when_taken(u, "RIGHT", "M_NAV"));
    const std::string d = u.dump("wpm");
    const size_t at = d.find("field > Style: ");
    ASSERT_NE(at, std::string::npos) << d;
    const int opened = atoi(d.c_str() + at + 15);
    for (int i = 1; i <= 5; ++i) {
        const int v = (opened + i) % 5;
        SCOPED_TRACE(v);
        ASSERT_TRUE(press("UP", "field > Style: " + std::to_string(v) + "\n"));
        EXPECT_TRUE(form_is("wpm_track_style_" + std::to_string(v)));
    }
    ASSERT_TRUE(press("EXIT", "manager open browse list"));
    EXPECT_EQ(u.dump("wpm").find("confirm"), std::string::npos) << u.dump("wpm");

    ASSERT_TRUE(edit("lorpath LP0001", "Edit Lorpath")) << u.dump("wpm");
    ASSERT_TRUE(walk_to("DOWN", "field > Color: ")) << u.dump("wpm");
    ASSERT_TRUE(support::press_when_taken(u, "RIGHT", "M_NAV"));
    ASSERT_TRUE(press("UP", "field > Color: 1\n")) << u.dump("wpm");
    // Without the footer: the probe's path carries no real creation time.
    EXPECT_TRUE(form_is("wpm_lorpath_colour", 228));
}

// An icon moved from list place 32 to place 0 is a change: EXIT asks
// "Save Changes?" and the form stays open under the question.
TEST_F(WpmFormsUnit, AnIconChangeAsksBeforeItIsLost) {
    ASSERT_TRUE(u.started()) << u.log();
    ASSERT_TRUE(open_manager()) << u.log();
    ASSERT_TRUE(to_row("group Lakes"));
    ASSERT_TRUE(press("RIGHT", "item > Open\n"));
    ASSERT_TRUE(press("RIGHT", "path Home/Lakes\n"));
    ASSERT_TRUE(edit("waypoint Pike", "Edit Waypoint")) << u.dump("wpm");
    ASSERT_TRUE(walk_to("DOWN", "field > Icon: 32\n")) << u.dump("wpm");
    ASSERT_TRUE(support::press_when_taken(u, "RIGHT", "M_NAV"));
    for (int v = 31; v >= 0; --v)
        ASSERT_TRUE(press("DOWN", "field > Icon: " + std::to_string(v) + "\n"));
    ASSERT_TRUE(press("EXIT", "confirm Save Changes?\n"));
    EXPECT_NE(u.dump("wpm").find("popup form Edit Waypoint\n"), std::string::npos) << u.dump("wpm");
}

// Two waypoints at one place on a first start: the position texts give it
// to 0.001 minute, about a metre off its map metres.
void two_at_one_place(const std::string& root) {
    ASSERT_TRUE(support::seed_settings(root, "SQCD=1"));
    const std::string cmd = "KORVID_ROOT='" + root + "' KORVID_SCHED=normal " + NAVSTORE_PROBE +
                            " named S00001 1146518 5361213 S00002 1146518 5361213 > /dev/null";
    ASSERT_EQ(system(cmd.c_str()), 0);
}

class WpmExactPositionUnit : public WpmCardUnit {
  protected:
    WpmExactPositionUnit() : WpmCardUnit(two_at_one_place) {}
};

// Edit Waypoint saved after a change of the icon alone keeps the stored
// position exactly, and after a change of the latitude alone keeps the
// longitude's map metres: only a text the owner changed is read back.
TEST_F(WpmExactPositionUnit, ASaveKeepsThePositionTheOwnerDidNotEdit) {
    ASSERT_TRUE(open_manager()) << u.log();
    struct Case {
        const char* row;
        const char* field; // the one row changed, by one step up
    };
    for (const Case& c : {Case{"waypoint S00001", "Icon"}, Case{"waypoint S00002", "Latitude"}}) {
        SCOPED_TRACE(c.row);
        ASSERT_TRUE(to_row(c.row));
        ASSERT_TRUE(press("RIGHT", "item > Edit\n"));
        ASSERT_TRUE(press("RIGHT", "popup form Edit Waypoint\n"));
        const std::string field = std::string("field > ") + c.field + ": ";
        ASSERT_TRUE(walk_to("DOWN", field)) << u.dump("wpm");
        ASSERT_TRUE(support::press_when_taken(u, "RIGHT", "M_NAV"));
        const std::string before = u.dump("wpm");
        ASSERT_TRUE(support::press_when_taken(u, "UP", "M_NAV"));
        ASSERT_TRUE(eventually([&] { return u.dump("wpm") != before; })) << before;
        ASSERT_TRUE(support::press_when_taken(u, "LEFT", "M_NAV"));
        ASSERT_TRUE(walk_to("DOWN", "field > Save\n"));
        ASSERT_TRUE(press("RIGHT", "row > " + std::string(c.row) + "\n"));
    }
    ASSERT_TRUE(walk_to("UP", "manager open browse options"));
    ASSERT_TRUE(press("EXIT", "manager closed"));
    u.send_signal(SIGTERM);
    ASSERT_TRUE(eventually([&] { return !u.alive(); }));
    const std::string stored = probe("waypoints");
    EXPECT_NE(stored.find("wp S00001 1146518 5361213 "), std::string::npos) << stored;
    EXPECT_NE(stored.find("wp S00002 1146518 "), std::string::npos) << stored;
    EXPECT_EQ(stored.find("wp S00002 1146518 5361213 "), std::string::npos)
        << "the latitude was changed:\n"
        << stored;
    const std::string icons = probe("icons");
    EXPECT_EQ(icons.find("wp S00001 0\n"), std::string::npos) << "the icon was changed:\n" << icons;
}

} // namespace
