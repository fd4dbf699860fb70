// Every tab of the main menu walked by keys, as a person would after a first
// start (EXIT closes the quick set-up): MENU opens the main menu, RIGHT steps
// the tab bar, DOWN walks each tab's list to its end, and the rows read from
// the "menu" dump are those of menu_rows.txt (the Chart tab's from the
// tables the rows are declared from) for the unit's situation: no
// fix, a fix (the simulator), a vector chart card, a lake-chart card, the
// emulated radar, autopilot and unit-link gateway. Then MENU opens the hot
// menu of each view the table names, and RIGHT each sub-menu it names.
#include "gateway_peer.h"
#include "qlsim_link.h"
#include "radar_network.h"
#include "support/chart_items.h"
#include "support/files.h"
#include "support/unit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace menu_walk {

using namespace support;

// One menu of the table: its rows as the unit shows them today (rows marked
// "+ " left out, "- " kept) and as they are to be; rows marked "? " may show
// or not, as they come with a task's timing, and are left out of both.
struct Rows {
    std::vector<std::string> today, whole, optional;
};

// `rows` without the rows that may show or not.
std::vector<std::string> without(const std::vector<std::string>& rows, const Rows& table) {
    std::vector<std::string> out;
    for (const std::string& r : rows)
        if (std::find(table.optional.begin(), table.optional.end(), r) == table.optional.end())
            out.push_back(r);
    return out;
}

// A menu opened from a view: its hot menu, or a sub-menu of the main menu;
// the rows that lead to it (for a sub-menu, first the tab), and its rows.
struct Menu {
    bool hot;
    std::string view;
    std::vector<std::string> path;
    Rows rows;
};

// situation -> tab title -> rows, tabs in the order of the tab bar; the hot
// menus and sub-menus in the order of the table.
struct Situation {
    std::vector<std::string> tabs;
    std::map<std::string, Rows> rows;
    std::vector<Menu> menus;
};

// "Accessories > Radar > Installation" as its parts.
std::vector<std::string> path_of(const std::string& text) {
    std::vector<std::string> out;
    for (size_t at = 0;;) {
        const size_t end = text.find(" > ", at);
        out.push_back(text.substr(at, end - at));
        if (end == std::string::npos) return out;
        at = end + 3;
    }
}

std::map<std::string, Situation> read_table() {
    std::map<std::string, Situation> out;
    std::ifstream in(MENU_ROWS);
    Situation* sit = nullptr;
    Rows* rows = nullptr;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        if (line.rfind("situation ", 0) == 0) {
            sit = &out[line.substr(10)];
            continue;
        }
        const bool awaited_tab = line.rfind("+ tab ", 0) == 0;
        if ((awaited_tab || line.rfind("tab ", 0) == 0) && sit) {
            const std::string title = line.substr(awaited_tab ? 6 : 4);
            if (!awaited_tab) sit->tabs.push_back(title);
            rows = &sit->rows[title];
            continue;
        }
        const bool hot = line.rfind("hot ", 0) == 0;
        if ((hot || line.rfind("sub ", 0) == 0) && sit) {
            const size_t space = line.find(' ', 4);
            std::vector<std::string> path;
            if (space != std::string::npos) {
                std::string rest = line.substr(space + 1);
                if (hot && rest.rfind("> ", 0) == 0) rest.erase(0, 2); // "hot 28 > Row"
                path = path_of(rest);
            }
            sit->menus.push_back({hot, line.substr(4, space - 4), path, Rows{}});
            rows = &sit->menus.back().rows;
            continue;
        }
        if (!rows) continue;
        if (line.rfind("= chart rows: ", 0) == 0) {
            const std::string card = line.substr(14);
            EXPECT_TRUE(card == "vector card" || card == "lake card") << line;
            const bool lake = card == "lake card";
            for (const std::string& r : chart_tab_rows({.lakeCard = lake, .lakeList = lake})) {
                rows->today.push_back(r);
                rows->whole.push_back(r);
            }
            continue;
        }
        if (line.rfind("? ", 0) == 0) {
            rows->optional.push_back(line.substr(2));
            continue;
        }
        const std::string row = line.substr(line.size() > 2 && line[1] == ' ' ? 2 : 0);
        if (line.rfind("+ ", 0) != 0) rows->today.push_back(line.rfind("- ", 0) == 0 ? row : line);
        if (line.rfind("- ", 0) != 0) rows->whole.push_back(line.rfind("+ ", 0) == 0 ? row : line);
    }
    return out;
}

std::string line_starting(const std::string& dump, const std::string& prefix) {
    std::istringstream in(dump);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
    return "";
}

// The title of the selected row ("> Title<TAB>value"), "" when none is.
std::string selected(const std::string& dump) {
    const std::string row = line_starting(dump, "> ");
    return row.substr(0, row.find('\t'));
}

// From the tab bar: DOWN enters the list on its first row and walks it; DOWN
// on the last row goes back to the tab bar.
::testing::AssertionResult tab_rows(Unit& u, std::vector<std::string>& rows) {
    rows.clear();
    for (int n = 0; n < 80; ++n) {
        ::testing::AssertionResult ok = menu_keys(u, "DOWN");
        if (!ok) return ok;
        const std::string dump = u.dump("menu");
        const std::string row = selected(dump);
        if (row.empty() && line_starting(dump, "focus ") == "tab")
            return ::testing::AssertionSuccess();
        if (row.empty() || (!rows.empty() && row == rows.back()))
            return ::testing::AssertionFailure() << "DOWN does not walk the list:\n" << dump;
        rows.push_back(row);
    }
    return ::testing::AssertionFailure() << "no end to the list";
}

std::string joined(const std::vector<std::string>& rows) {
    std::string out;
    for (const std::string& r : rows)
        out += "  " + r + "\n";
    return out;
}

// EXIT until no menu is open.
::testing::AssertionResult menus_closed(Unit& u) {
    if (eventually(
            [&] {
                if (u.dump("menu").rfind("menu none", 0) == 0) return true;
                u.keys("EXIT");
                return false;
            },
            kWaitLimitMs, 500))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the menus do not close:\n" << u.dump("menu");
}

// DOWN until the selected row is `row`, in the list of the open menu.
::testing::AssertionResult step_to(Unit& u, const std::string& row) {
    std::vector<std::string> seen;
    for (int n = 0; n < 80; ++n) {
        const std::string at = selected(u.dump("menu"));
        if (at == row) return ::testing::AssertionSuccess();
        if (std::find(seen.begin(), seen.end(), at) != seen.end()) break;
        seen.push_back(at);
        ::testing::AssertionResult ok = menu_keys(u, "DOWN");
        if (!ok) return ok;
    }
    return ::testing::AssertionFailure() << "no row " << row << " in:\n" << joined(seen);
}

// The rows of the open hot menu or sub-menu, from the selected one on: the
// window shows seven at most, so DOWN walks them, which on the last row goes
// back to the first.
::testing::AssertionResult list_rows(Unit& u, std::vector<std::string>& rows) {
    rows.clear();
    for (int n = 0; n < 80; ++n) {
        const std::string row = selected(u.dump("menu"));
        if (!rows.empty() && row == rows.front()) return ::testing::AssertionSuccess();
        if (row.empty() || (!rows.empty() && row == rows.back()))
            return ::testing::AssertionFailure() << "DOWN does not walk the list:\n"
                                                 << u.dump("menu");
        rows.push_back(row);
        ::testing::AssertionResult ok = menu_keys(u, "DOWN");
        if (!ok) return ok;
    }
    return ::testing::AssertionFailure() << "no end to the list";
}

// From the menu's view, opens its hot menu with MENU, or the main menu and
// its tab path[0]; then each menu path[...] with RIGHT on its row, and walks
// the last one's rows.
::testing::AssertionResult menu_rows(Unit& u, const Menu& m, std::vector<std::string>& rows) {
    rows.clear();
    ::testing::AssertionResult ok = menus_closed(u);
    if (ok) ok = show_view(u, m.view);
    // A chart window without a receiver says so in a box that holds the
    // keys until EXIT.
    if (ok && !eventually([&] {
            close_alarm_boxes(u);
            return key_user(u, "MENU") == "M_MENU";
        }))
        ok = ::testing::AssertionFailure() << "MENU goes to " << key_user(u, "MENU");
    std::string shown;
    size_t from = 0;
    if (ok && m.hot) {
        ok = press_until(
            u, "menu", "MENU", "M_MENU",
            [](const std::string& d) { return d.rfind("menu hot", 0) == 0; }, 3, shown);
    } else if (ok) {
        ok = open_main_menu(u);
        if (ok)
            ok = press_until(
                u, "menu", "RIGHT", "M_MENU",
                [&](const std::string& d) { return line_starting(d, "tab ") == m.path[0]; }, 16,
                shown);
        if (ok) ok = menu_keys(u, "DOWN");
        from = 1;
    }
    for (size_t i = from; ok && i < m.path.size(); ++i) {
        ok = step_to(u, m.path[i]);
        const std::string before = u.dump("menu");
        if (ok) ok = menu_keys(u, "RIGHT");
        if (ok && u.dump("menu") == before)
            ok = ::testing::AssertionFailure() << m.path[i] << " does not open:\n"
                                               << before << u.log();
    }
    if (ok) ok = list_rows(u, rows);
    // A hot menu opens on the entry last used, if it still shows (another
    // view's menu may have left one it shares): the walk goes round from
    // there, and the table's order starts at its first row.
    if (ok && m.hot && !m.rows.today.empty()) {
        const auto first = std::find(rows.begin(), rows.end(), m.rows.today.front());
        if (first != rows.end()) std::rotate(rows.begin(), first, rows.end());
    }
    return ok;
}

// Walks every tab from the first and compares the tab bar and each tab's
// rows with the table's for `name`, then each hot menu and sub-menu the
// table names for it.
void walk(Unit& u, const std::string& name) {
    const auto table = read_table();
    ASSERT_TRUE(table.count(name)) << "no situation " << name << " in " << MENU_ROWS;
    const Situation& want = table.at(name);
    // The simulator registers its sonar views again as it starts, and the
    // view shown meanwhile may give way: the sonar view is put on the screen
    // first, then what holds the keys over it is closed.
    ASSERT_TRUE(show_view(u, "49")) << u.log();
    ASSERT_TRUE(keys_free(u));
    // A situation that names no tab names only menus opened from views.
    if (!want.tabs.empty()) {
        ASSERT_TRUE(open_main_menu(u));
    }
    std::vector<std::string> tabs;
    for (int n = 0; n < 16 && !want.tabs.empty(); ++n) {
        const std::string tab = line_starting(u.dump("menu"), "tab ");
        ASSERT_FALSE(tab.empty()) << u.dump("menu");
        if (!tabs.empty() && tab == tabs.front()) break;
        tabs.push_back(tab);
        // A tab's rows are registered by the tasks as they come up (the
        // sonar's once its transducer is set up, the instruments' once the
        // simulator's data comes): a tab that differs is walked again.
        const auto it = want.rows.find(tab);
        std::vector<std::string> rows;
        ::testing::AssertionResult walked = ::testing::AssertionSuccess();
        eventually(
            [&] {
                walked = tab_rows(u, rows);
                return !walked ||
                       (it != want.rows.end() && without(rows, it->second) == it->second.today);
            },
            kWaitLimitMs, 1000);
        ASSERT_TRUE(walked);
        if (it == want.rows.end()) {
            ADD_FAILURE() << "tab " << tab << " is not in the table:\n" << joined(rows);
        } else {
            EXPECT_EQ(joined(without(rows, it->second)), joined(it->second.today))
                << "tab " << tab << " (" << name << ")";
        }
        ASSERT_TRUE(menu_keys(u, "RIGHT"));
    }
    EXPECT_EQ(joined(tabs), joined(want.tabs)) << "the tab bar (" << name << ")";

    // Each hot menu and sub-menu of the table, opened by keys from its view
    // once EXIT has closed what was open.
    for (const Menu& m : want.menus) {
        std::vector<std::string> rows;
        ::testing::AssertionResult walked = ::testing::AssertionSuccess();
        eventually(
            [&] {
                walked = menu_rows(u, m, rows);
                return !walked || without(rows, m.rows) == m.rows.today;
            },
            kWaitLimitMs, 1000);
        ASSERT_TRUE(walked);
        EXPECT_EQ(joined(without(rows, m.rows)), joined(m.rows.today))
            << (m.hot ? "hot menu of view " + m.view : "sub-menu")
            << (m.path.empty() ? "" : " " + m.path.back()) << " (" << name << ")";
    }
}

// Runs a fixture writer quietly.
void write(const std::string& cmd) {
    ASSERT_EQ(system((cmd + " > /dev/null").c_str()), 0) << cmd;
}

TEST(MenuWalkUnit, WithoutAFix) {
    Unit u;
    ASSERT_TRUE(u.started()) << u.log();
    walk(u, "no fix");
}

TEST(MenuWalkUnit, WithAFix) {
    Unit u(nullptr, {"KORVID_SIMULATOR=1"});
    ASSERT_TRUE(u.started()) << u.log();
    walk(u, "fix");
}

TEST(MenuWalkUnit, WithAVectorChartCard) {
    Unit u(
        [](const std::string& root) {
            write(std::string(CHARTFIXTURE) + " " + HARBOUR_SPEC + " '" + root + "/cards/0'");
        },
        {"KORVID_SIMULATOR=1"});
    ASSERT_TRUE(u.started()) << u.log();
    ASSERT_TRUE(eventually([&] {
        return u.dump("charts").find("available 1") != std::string::npos;
    })) << u.log();
    walk(u, "vector chart card");
}

TEST(MenuWalkUnit, WithALakeChartCard) {
    Unit u(
        [](const std::string& root) {
            // A vector base map in the unit's own store, as a unit holds one,
            // and the lake card in slot 0.
            write(std::string(CHARTFIXTURE) + " " + LAKE_BASE_CARD + " '" + root + "/usr/korvid'");
            write(std::string(LAKECARD) + " '" + root + "/cards/0/' --at 43.5,10.33");
        },
        {"KORVID_SIMULATOR=1"});
    ASSERT_TRUE(u.started()) << u.log();
    ASSERT_TRUE(eventually([&] { return u.setting("IPCS") == "1"; })) << u.log();
    walk(u, "lake chart card");
}

// The radar sensor in standby: the "Radar" entry of the Accessories tab,
// its installation menus (opened in the radar view) and the radar views'
// hot menus.
TEST(MenuWalkUnit, WithARadar) {
    NEED_NETWORK();
    unit_test::RadarNetwork n;
    ASSERT_TRUE(n.ok());
    Unit& u = n.unit();
    ASSERT_TRUE(u.started()) << u.log();
    ASSERT_TRUE(eventually([&] { return u.setting("CRSE") == "3"; }, 60000)) << u.log();
    walk(u, "radar");
}

// A fix from a GPS receiver, then the autopilot found, with navigation
// through it allowed.
TEST(MenuWalkUnit, WithAnAutopilot) {
    NEED_NETWORK();
    unit_test::QlSimLink link(nullptr, {"KORVID_IFACE=eth0", "KORVID_SERIAL=240115010011"});
    ASSERT_TRUE(link.ok());
    ASSERT_TRUE(link.start_gps("45.5,8.25"));
    Unit& u = link.unit();
    // The navigation task has taken the fix (its first fix names the
    // heading box's item).
    ASSERT_TRUE(eventually([&] { return u.setting("BHDG") == std::to_string(FCID("IHDG")); }))
        << u.log();
    ASSERT_NO_FATAL_FAILURE(link.connect());
    walk(u, "autopilot");

    // The autopilot holds a heading of its own: the chart's hot menu offers
    // to adjust it, in the floating menu "Navigate Lorpath".
    link.ql("status-change 23 91");
    ASSERT_TRUE(eventually([&] { return u.setting("IPAH") == "91"; })) << u.log();
    walk(u, "autopilot heading");
}

// The unit-link gateway found and the link up.
TEST(MenuWalkUnit, WithAUnitLink) {
    KORVID_NEED(unit_test::have_pymodbus(), "python3-pymodbus");
    Unit u;
    ASSERT_TRUE(u.started()) << u.log();
    unit_test::Gateway gw(u, "-", "");
    ASSERT_TRUE(gw.ready()) << gw.log();
    ASSERT_TRUE(eventually([&] { return u.setting("NLUF") == "1"; }, 60000)) << u.log();
    walk(u, "unit link");
}

// A barometer, two downriggers and a weather receiver, each a unit of the
// emulated accessory bus.
TEST(MenuWalkUnit, WithBusAccessories) {
    KORVID_NEED(unit_test::have_pymodbus(), "python3-pymodbus");
    Unit u;
    ASSERT_TRUE(u.booted()) << u.log();
    support::BusUnits bus(u, "--unit 1,BAROVANE --barometer 1 "
                             "--unit 4,DurmelLink,4,1,3000 --downrigger 4 --dl-count 2 "
                             "--unit 5,WEATHER,5,1,1020 --weather 5");
    ASSERT_TRUE(bus.ready()) << bus.log();
    ASSERT_TRUE(u.started()) << u.log();
    ASSERT_TRUE(
        eventually([&] { return u.setting("AC01") == "1" && u.setting("SVDR") == "1"; }, 60000))
        << u.log() << bus.log();
    // The zone alarm's row comes once the downrigger and the first bottom
    // are both there, whichever came first.
    ASSERT_TRUE(eventually(
        [&] { return u.dump("downrigger").find("zone-alarm-row 1\n") != std::string::npos; },
        60000))
        << u.dump("downrigger") << u.setting("IDEP");
    walk(u, "bus accessories");
}

} // namespace menu_walk
