// The Network tab as a person uses it on units that see each other: the
// unit-name editor, and the network source menu's tabs as they are drawn.
#include "net_units.h"

#include "support/golden.h"
#include "support/paths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using support::press_until;
using unit_test::eventually;
using unit_test::has_line;
using unit_test::kDiscoveryLimitMs;
using unit_test::line_starting;
using unit_test::Unit;
using unit_test::UnitNetwork;

// A part of the screen (x and y from the top left), row by row.
struct Area {
    int x, y, w, h;
};

std::vector<U16> cut(const std::vector<U16>& px, const Area& a) {
    std::vector<U16> out;
    for (int y = a.y; y < a.y + a.h; ++y)
        out.insert(out.end(), px.begin() + y * 800 + a.x, px.begin() + y * 800 + a.x + a.w);
    return out;
}

// The source panel: from x 159 to the right edge. The status tab's panel
// ends 17 rows above the screen's bottom, where only its "more" tab at the
// right edge (its 120 columns) is the panel's: the view beside it, up to
// the tab's border, is blanked.
std::vector<U16> panel(const std::vector<U16>& px, bool status) {
    std::vector<U16> out = cut(px, {159, 0, 641, 480});
    if (status)
        for (int y = 463; y < 480; ++y)
            for (int x = 0; x < 641 - 120; ++x)
                out[static_cast<size_t>(y * 641 + x)] = 0;
    return out;
}

// What `dump` shows, once it and the screen hold still: the screen is
// compared with a golden (the part `part` takes) while the dump is the same
// before and after the screenshot.
::testing::AssertionResult
steady_screen_is(Unit& u, const std::string& golden,
                 const std::function<std::vector<U16>(const std::vector<U16>&)>& part, int width,
                 int height) {
    ::testing::AssertionResult last = ::testing::AssertionFailure() << "no screenshot";
    std::vector<U16> px, before;
    eventually(
        [&] {
            const std::string shown = u.dump("net-menu");
            if (!u.screenshot(px)) return false;
            std::vector<U16> now = part(px);
            if (u.dump("net-menu") != shown || now != before) {
                before = now;
                return false;
            }
            last = support::matches_golden(KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL, golden, now,
                                           width, height);
            return static_cast<bool>(last) || support::regenerating_goldens();
        },
        60000, 300);
    return last;
}

::testing::AssertionResult panel_is(Unit& u, const std::string& golden, bool status = false) {
    return steady_screen_is(
        u, golden, [status](const std::vector<U16>& px) { return panel(px, status); }, 641, 480);
}

// The editor's box, centred right of the view's left strip; the sonar
// moves on round it and in its rounded corners, which are blanked. Its
// question box stands inside it.
constexpr Area kEditor = {217, 165, 525, 150};

std::vector<U16> editor_box(const std::vector<U16>& px) {
    std::vector<U16> out = cut(px, kEditor);
    for (int y : {0, kEditor.h - 6})
        for (int x : {0, kEditor.w - 6})
            for (int i = 0; i < 6; ++i)
                for (int j = 0; j < 6; ++j)
                    out[static_cast<size_t>((y + i) * kEditor.w + x + j)] = 0;
    return out;
}

::testing::AssertionResult editor_is(Unit& u, const std::string& golden) {
    return steady_screen_is(u, golden, editor_box, kEditor.w, kEditor.h);
}

auto open_tab(const std::string& label) {
    return [label](const std::string& t) { return line_starting(t, "tabs ", "[" + label + "]"); };
}

// A person at unit 2 renames it by keys in "Unit Name" of the Network tab:
// RIGHT into the name, UP and DOWN through the alphabet, RIGHT to the next
// character, EXIT asks "Save Changes?", RIGHT says yes. Unit 2 keeps the
// name (SSET set, its own sources renamed), and unit 1's source menu lists
// unit 2's sources under the new name. The editor, its question and the
// source menu's tabs are reviewed goldens.
TEST(SystemNetworkMenus, AUnitRenamedByKeysIsListedUnderItsNewNameByTheOther) {
    NEED_NETWORK();
    // Each unit finds its default name stored: a unit that announces itself
    // in the moment before it has named itself at its first start would
    // otherwise be listed, unnamed, in another place of the other's lists.
    UnitNetwork net(2, [](int i) {
        char items[96];
        std::snprintf(items, sizeof items,
                      "SQCD=1 SFEF=1 SUN0=0x32343031 SUN1=0x31353031 SUN2=0x303031%02x", 0x30 + i);
        return std::string(items);
    });
    ASSERT_TRUE(net.ok()) << "the namespaces could not be made";
    Unit &first = net.unit(1), &second = net.unit(2);
    // Unit 2 has an internal GPS, so that the GPS tab lists a receiver.
    ASSERT_TRUE(eventually([&] { return second.control("setting GPSI 1"); }));
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(second.started());
    NEED_TASK(second, "MENUTASK");
    const std::string old_name = UnitNetwork::name(2), new_name = "35" + old_name.substr(2);
    // Unit 1 lists unit 2's sonar.
    std::string shown;
    ASSERT_TRUE(eventually([&] { return first.logged("T_ETHERNET_vAddNetSource: " + old_name); },
                           kDiscoveryLimitMs))
        << first.log();

    ASSERT_TRUE(unit_test::open_network_item(second, "Unit Name"));
    ASSERT_TRUE(eventually([&] {
        shown = second.dump("net-menu");
        return shown.rfind("panel name\nedit row\nname " + old_name + "\n", 0) == 0;
    })) << shown;
    // Into the first character; UP twice and DOWN once make its 2 a 3, the
    // second character's 4 goes up to 5.
    auto edited = [&](const char* state, const std::string& name, int position) {
        return [=](const std::string& t) {
            return t.rfind(std::string("panel name\nedit ") + state + "\nname " + name +
                               "\nposition " + std::to_string(position) + "\n",
                           0) == 0;
        };
    };
    ASSERT_TRUE(press_until(second, "net-menu", "RIGHT", "M_ETHERNET", edited("cell", old_name, 0),
                            1, shown));
    struct Press {
        const char* key;
        char first;
        int position;
    };
    const Press presses[] = {{"UP", '3', 0}, {"UP", '4', 0}, {"DOWN", '3', 0}, {"RIGHT", '3', 1}};
    for (const Press& p : presses)
        ASSERT_TRUE(press_until(second, "net-menu", p.key, "M_ETHERNET",
                                edited("cell", p.first + old_name.substr(1), p.position), 1,
                                shown));
    ASSERT_TRUE(
        press_until(second, "net-menu", "UP", "M_ETHERNET", edited("cell", new_name, 1), 1, shown));
    EXPECT_TRUE(editor_is(second, "net_unit_name"));
    // EXIT with a changed name asks first.
    ASSERT_TRUE(press_until(
        second, "net-menu", "EXIT", "M_ETHERNET",
        [](const std::string& t) { return has_line(t, "confirm"); }, 1, shown));
    EXPECT_TRUE(has_line(shown, "edit save")) << shown;
    EXPECT_TRUE(editor_is(second, "net_unit_name_save_changes"));
    ASSERT_TRUE(press_until(
        second, "net-menu", "RIGHT", "M_ETHERNET",
        [](const std::string& t) { return t.rfind("panel closed", 0) == 0; }, 1, shown));

    // Unit 2 keeps the name, and its own sources carry it.
    EXPECT_EQ(second.setting("SSET"), "1");
    ASSERT_TRUE(unit_test::open_network_item(second, "Network Source Setup"));
    ASSERT_TRUE(press_until(second, "net-menu", "RIGHT", "M_ETHERNET", open_tab("2D"), 10, shown));
    EXPECT_TRUE(line_starting(shown, "  [ ] " + new_name + " | ", "")) << shown;
    EXPECT_FALSE(line_starting(shown, "  [ ] " + old_name + " | ", "")) << shown;
    ASSERT_TRUE(press_until(
        second, "net-menu", "EXIT", "M_ETHERNET",
        [](const std::string& t) { return t.rfind("panel closed", 0) == 0; }, 2, shown));

    // Unit 1 lists unit 2's sources under the new name once unit 2 announces
    // it again (within 15 s) and a discovery cycle has found it.
    ASSERT_TRUE(unit_test::open_network_item(first, "Network Source Setup"));
    ASSERT_TRUE(press_until(first, "net-menu", "RIGHT", "M_ETHERNET", open_tab("2D"), 10, shown));
    EXPECT_TRUE(eventually(
        [&] {
            shown = first.dump("net-menu");
            return line_starting(shown, "  [ ] " + new_name + " | ", "");
        },
        kDiscoveryLimitMs))
        << shown << "\n"
        << first.log();
    EXPECT_TRUE(panel_is(first, "net_sources_2d"));
    ASSERT_TRUE(
        press_until(first, "net-menu", "RIGHT", "M_ETHERNET", open_tab("Temp.1"), 10, shown));
    EXPECT_TRUE(panel_is(first, "net_sources_temp1"));
    ASSERT_TRUE(press_until(first, "net-menu", "RIGHT", "M_ETHERNET", open_tab("GPS"), 10, shown));
    EXPECT_TRUE(line_starting(shown, "  [", new_name)) << shown;
    EXPECT_TRUE(panel_is(first, "net_sources_gps"));
    ASSERT_TRUE(
        press_until(first, "net-menu", "RIGHT", "M_ETHERNET", open_tab("Status"), 10, shown));
    EXPECT_TRUE(panel_is(first, "net_sources_status", true));
    // Scrolled to its end (two rows down), the status tab's "more" points
    // up only.
    ASSERT_TRUE(press_until(
        first, "net-menu", "DOWN", "M_ETHERNET",
        [](const std::string& t) { return t.find("[Status]\n  Temp.1 | ") != std::string::npos; },
        2, shown));
    EXPECT_TRUE(panel_is(first, "net_sources_status_end", true));
}

// A unit without a serial number (the factory never wrote one) lists its
// own sources in Network Source Setup under the name its status page gives
// a missing number, "-----", not under its parts formatted as -1
// ("-00001-1-001"); the unit-name editor starts from the same name.
TEST(SystemNetworkMenus, AUnitWithoutASerialNumberListsItsSourcesUnderADashedName) {
    NEED_NETWORK();
    UnitNetwork net(1, [](int) { return std::string("SQCD=1 SFEF=1"); }, 0, {"KORVID_SERIAL="});
    ASSERT_TRUE(net.ok()) << "the namespaces could not be made";
    Unit& u = net.unit(1);
    ASSERT_TRUE(u.started());
    NEED_TASK(u, "MENUTASK");
    EXPECT_EQ(u.setting("SENU"), "4294967295") << "the unit has no serial number";
    std::string shown;
    ASSERT_TRUE(unit_test::open_network_item(u, "Network Source Setup"));
    ASSERT_TRUE(press_until(u, "net-menu", "RIGHT", "M_ETHERNET", open_tab("2D"), 10, shown));
    EXPECT_TRUE(eventually([&] {
        shown = u.dump("net-menu");
        return line_starting(shown, "  [", "] ----- | ");
    })) << shown;
    EXPECT_EQ(shown.find("-00001"), std::string::npos) << shown;
    ASSERT_TRUE(press_until(
        u, "net-menu", "EXIT", "M_ETHERNET",
        [](const std::string& t) { return t.rfind("panel closed", 0) == 0; }, 2, shown));
    ASSERT_TRUE(unit_test::open_network_item(u, "Unit Name"));
    EXPECT_TRUE(eventually([&] {
        shown = u.dump("net-menu");
        return shown.rfind("panel name\nedit row\nname -----_______\n", 0) == 0;
    })) << shown;
}

} // namespace
