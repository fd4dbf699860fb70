// Every tab of the main menu walked by keys, as a person would after a first
// start (EXIT closes the quick set-up): MENU opens the main menu, RIGHT steps
// the tab bar, DOWN walks each tab's list to its end, and the rows read from
// the "menu" dump are those of menu_rows.txt for the unit's situation: no
// fix, a fix (the simulator), a vector chart card, a lake-chart card, the
// emulated radar, autopilot and unit-link gateway. Then MENU opens the hot
// menu of each view the table names, and RIGHT each sub-menu it names.
#include "gateway_peer.h"
#include "qlsim_link.h"
#include "radar_network.h"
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

// A sub-menu of the main menu: the view it is opened from, the tab and the
// rows that lead to it, and its rows.
struct Sub {
    std::string view;
    std::vector<std::string> path;
    Rows rows;
};

// situation -> tab title -> rows, tabs in the order of the tab bar; view ->
// the rows of the hot menu MENU opens in that view; the sub-menus.
struct Situation {
    std::vector<std::string> tabs;
    std::map<std::string, Rows> rows;
    std::vector<std::pair<std::string, Rows>> hot;
    std::vector<Sub> subs;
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
        if (line.rfind("hot ", 0) == 0 && sit) {
            sit->hot.emplace_back(line.substr(4), Rows{});
            rows = &sit->hot.back().second;
            continue;
        }
        if (line.rfind("sub ", 0) == 0 && sit) {
            const size_t space = line.find(' ', 4);
            sit->subs.push_back(
                {line.substr(4, space - 4), path_of(line.substr(space + 1)), Rows{}});
            rows = &sit->subs.back().rows;
            continue;
        }
        if (!rows) continue;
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

// From `view`, opens the main menu, its tab path[0] and then each sub-menu
// path[1] ... with RIGHT on its row, and walks the last one's rows.
::testing::AssertionResult sub_rows(Unit& u, const Sub& sub, std::vector<std::string>& rows) {
    rows.clear();
    ::testing::AssertionResult ok = menus_closed(u);
    if (ok) ok = show_view(u, sub.view);
    // A chart window without a receiver says so in a box that holds the
    // keys until EXIT.
    if (ok && !eventually([&] {
            close_alarm_boxes(u);
            return key_user(u, "MENU") == "M_MENU";
        }))
        ok = ::testing::AssertionFailure() << "MENU goes to " << key_user(u, "MENU");
    if (ok) ok = open_main_menu(u);
    std::string shown;
    if (ok)
        ok = press_until(
            u, "menu", "RIGHT", "M_MENU",
            [&](const std::string& d) { return line_starting(d, "tab ") == sub.path[0]; }, 16,
            shown);
    if (ok) ok = menu_keys(u, "DOWN");
    for (size_t i = 1; ok && i < sub.path.size(); ++i) {
        ok = step_to(u, sub.path[i]);
        const std::string before = u.dump("menu");
        if (ok) ok = menu_keys(u, "RIGHT");
        if (ok && u.dump("menu") == before)
            ok = ::testing::AssertionFailure() << sub.path[i] << " does not open:\n"
                                               << before << u.log();
    }
    return ok ? list_rows(u, rows) : ok;
}

// Walks every tab from the first and compares the tab bar and each tab's
// rows with the table's for `name`.
void walk(Unit& u, const std::string& name) {
    const auto table = read_table();
    ASSERT_TRUE(table.count(name)) << "no situation " << name << " in " << MENU_ROWS;
    const Situation& want = table.at(name);
    // The simulator registers its sonar views again as it starts, and the
    // view shown meanwhile may give way: the sonar view is put on the screen
    // first, then what holds the keys over it is closed.
    ASSERT_TRUE(show_view(u, "49")) << u.log();
    ASSERT_TRUE(keys_free(u));
    ASSERT_TRUE(open_main_menu(u));
    std::vector<std::string> tabs;
    for (int n = 0; n < 16; ++n) {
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

    // Each view's hot menu: EXIT leaves the main menu, MENU in the view
    // opens its hot menu, whose rows DOWN walks. A chart window without a
    // receiver says so in a box that holds the keys until EXIT.
    for (const auto& [view, hot] : want.hot) {
        ASSERT_TRUE(menus_closed(u));
        ASSERT_TRUE(show_view(u, view)) << u.log();
        std::vector<std::string> rows;
        ::testing::AssertionResult walked = ::testing::AssertionSuccess();
        eventually(
            [&] {
                if (u.dump("menu").rfind("menu hot", 0) != 0) {
                    close_alarm_boxes(u);
                    if (press_when_taken(u, "MENU", "M_MENU"))
                        eventually([&] { return u.dump("menu").rfind("menu hot", 0) == 0; }, 10000);
                    return false;
                }
                walked = list_rows(u, rows);
                return !walked || without(rows, hot) == hot.today;
            },
            kWaitLimitMs, 1000);
        ASSERT_TRUE(walked);
        EXPECT_EQ(joined(without(rows, hot)), joined(hot.today))
            << "hot menu of view " << view << " (" << name << ")";
    }

    // Each sub-menu the table names, opened by keys from its view.
    for (const Sub& sub : want.subs) {
        std::vector<std::string> rows;
        ::testing::AssertionResult walked = ::testing::AssertionSuccess();
        eventually(
            [&] {
                walked = sub_rows(u, sub, rows);
                return !walked || without(rows, sub.rows) == sub.rows.today;
            },
            kWaitLimitMs, 1000);
        ASSERT_TRUE(walked);
        EXPECT_EQ(joined(without(rows, sub.rows)), joined(sub.rows.today))
            << "sub-menu " << sub.path.back() << " (" << name << ")";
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

} // namespace menu_walk
