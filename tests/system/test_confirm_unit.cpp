// The questions of the main menu and of the hot menus stay on the screen
// while they wait for an answer. The network updater clears its own box at
// every tick of its timer while it offers nothing, and its box shares the
// layer number of the menu's confirmation: each question is asked from a
// first start, left open over several of the updater's ticks, and must
// still be drawn, then answered "No". Each with no network, and with one
// (a namespace of its own).
#include "net_units.h"
#include "support/unit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using support::eventually;
using support::Unit;
using unit_test::has_line;

// A question and the keys that lead to it. `hot` questions are asked from
// the hot menu MENU opens over the chart view, the others from the main
// menu's tab `tab`; `row` is the row RIGHT runs, and `choice`, when given,
// the choice of the row's action list that asks.
struct Question {
    const char* name;
    bool hot;
    const char* tab;
    const char* row;
    const char* choice;
};

const Question kQuestions[] = {
    {"Restore Defaults", false, "Setup", "Restore Defaults", nullptr},
    {"Triplog Reset", false, "Setup", "Triplog Reset", nullptr},
    {"Format Nav Directories", false, "Setup", "Format Nav Directories", nullptr},
    {"Save Current Track", false, "Nav", "Current Track", "Save"},
    {"Clear Current Track", false, "Nav", "Current Track", "Clear"},
    {"Stop Tracking", false, "Nav", "Current Track", "Stop Tracking"},
    {"Save Current Track (hot)", true, nullptr, "Save Current Track", nullptr},
    {"Clear Current Track (hot)", true, nullptr, "Clear Current Track", nullptr},
};

// The question's name in the test's report.
void PrintTo(const Question& q, std::ostream* os) {
    *os << q.name;
}

// The updater's timer expiries so far, from its dump (-1 when unreadable).
long updater_ticks(Unit& u) {
    std::istringstream in(u.dump("updater"));
    for (std::string line; std::getline(in, line);)
        if (line.rfind("ticks ", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// Where the box is: the pixels the question turned into the colour most of
// them took (the box's fill), between the screen before and after it.
struct Box {
    U16 colour = 0;
    std::vector<size_t> at;
};

Box box_between(const std::vector<U16>& before, const std::vector<U16>& after) {
    std::map<U16, size_t> count;
    for (size_t i = 0; i < before.size() && i < after.size(); ++i)
        if (before[i] != after[i]) ++count[after[i]];
    Box b;
    size_t most = 0;
    for (const auto& [c, n] : count)
        if (n > most) most = n, b.colour = c;
    for (size_t i = 0; i < before.size() && i < after.size(); ++i)
        if (before[i] != after[i] && after[i] == b.colour) b.at.push_back(i);
    return b;
}

// Whether the pixels fill most of the rectangle around them: a box, not a
// colour strewn over a view that moved meanwhile.
bool solid(const Box& b) {
    if (b.at.empty()) return false;
    size_t left = 800, right = 0, top = 480, bottom = 0;
    for (size_t i : b.at) {
        left = std::min(left, i % 800), right = std::max(right, i % 800);
        top = std::min(top, i / 800), bottom = std::max(bottom, i / 800);
    }
    const double area = static_cast<double>((right - left + 1) * (bottom - top + 1));
    return static_cast<double>(b.at.size()) > 0.8 * area;
}

// The share of the box's pixels the screen shows in the box's colour.
double box_shown(const Box& b, const std::vector<U16>& px) {
    if (b.at.empty()) return 0;
    size_t n = 0;
    for (size_t i : b.at)
        if (i < px.size() && px[i] == b.colour) ++n;
    return static_cast<double>(n) / static_cast<double>(b.at.size());
}

// Opens the menu that holds the question's row and selects it (and the
// choice of its list); the next RIGHT asks.
::testing::AssertionResult reach(Unit& u, const Question& q) {
    std::string shown;
    if (q.hot) {
        ::testing::AssertionResult r = support::to_chart_view(u);
        if (r)
            r = support::press_until(
                u, "menu", "MENU", "M_MENU",
                [](const std::string& d) { return d.rfind("menu hot\n", 0) == 0; }, 3, shown);
        if (r) r = support::menu_step_to(u, "DOWN", q.row);
        return r;
    }
    ::testing::AssertionResult r = support::open_main_menu(u);
    if (r)
        r = support::press_until(
            u, "menu", "RIGHT", "M_MENU",
            [&](const std::string& d) { return has_line(d, std::string("tab ") + q.tab); }, 12,
            shown);
    if (r)
        r = support::press_until(
            u, "menu", "DOWN", "M_MENU",
            [](const std::string& d) { return has_line(d, "focus list"); }, 3, shown);
    if (r) r = support::menu_step_to(u, "DOWN", q.row);
    if (r && q.choice) {
        r = support::menu_keys(u, "RIGHT");
        const std::string want = std::string("choice > ") + q.choice;
        if (r)
            r = support::press_until(
                u, "menu", "DOWN", "M_MENU",
                [&](const std::string& d) { return has_line(d, want); }, 6, shown);
    }
    return r;
}

// Closes every menu with EXIT.
::testing::AssertionResult close_menus(Unit& u) {
    std::string shown;
    return support::press_until(
        u, "menu", "EXIT", "M_MENU",
        [](const std::string& d) { return d.rfind("menu none\n", 0) == 0; }, 6, shown);
}

// Asks the question, keeps it open over three of the updater's ticks, and
// checks the box is still drawn and the menu still asks; then "No" takes
// the box down.
void question_stays(Unit& u, const Question& q) {
    ASSERT_TRUE(support::keys_free(u, u.setting("CVEW"))) << u.log();
    ASSERT_TRUE(reach(u, q)) << u.dump("menu");
    std::vector<U16> before, after;
    ASSERT_TRUE(u.screenshot(before));
    ASSERT_TRUE(support::menu_keys(u, "RIGHT"));
    ASSERT_TRUE(eventually([&] { return u.dump("menu").find("\nconfirm ") != std::string::npos; }))
        << u.dump("menu");
    // The box is up once the screen has a large solid patch of one new
    // colour.
    Box box;
    ASSERT_TRUE(eventually([&] {
        if (!u.screenshot(after)) return false;
        box = box_between(before, after);
        return box.at.size() > 5000 && solid(box);
    })) << "no box came";
    const long ticks = updater_ticks(u);
    ASSERT_GE(ticks, 0) << u.dump("updater");
    ASSERT_TRUE(eventually([&] { return updater_ticks(u) >= ticks + 3; }, 90000))
        << u.dump("updater");
    const std::string asked = u.dump("menu");
    EXPECT_NE(asked.find("\nconfirm "), std::string::npos) << asked;
    std::vector<U16> now;
    ASSERT_TRUE(u.screenshot(now));
    EXPECT_GT(box_shown(box, now), 0.95) << "the box is no longer drawn\n" << asked;
    // "No": the box goes. The navigation asks its own questions (the
    // format's) over the menu, and takes the answer itself.
    const std::string asker = support::key_user(u, "LEFT");
    ASSERT_TRUE(asker == "M_MENU" || asker == "M_NAV") << asker;
    ASSERT_TRUE(support::press_when_taken(u, "LEFT", asker));
    EXPECT_TRUE(eventually([&] { return u.dump("menu").find("\nconfirm ") == std::string::npos; }))
        << u.dump("menu");
    EXPECT_TRUE(eventually([&] {
        std::vector<U16> px;
        return u.screenshot(px) && box_shown(box, px) < 0.5;
    })) << "the box stays after No";
    ASSERT_TRUE(close_menus(u));
}

// One question a test, so that each waits out its own ticks beside the
// others: the simulator's fix brings the Nav tab, the track and the chart
// view.
class ConfirmUnit : public ::testing::TestWithParam<Question> {};

TEST_P(ConfirmUnit, TheQuestionStaysOverTheUpdatersTicks) {
    Unit u(nullptr, {"KORVID_SIMULATOR=1"});
    ASSERT_TRUE(u.started()) << u.log();
    question_stays(u, GetParam());
}

TEST_P(ConfirmUnit, TheQuestionStaysOverTheUpdatersTicksOnANetwork) {
    NEED_NETWORK();
    unit_test::UnitNetwork net(1, nullptr, 1, {"KORVID_SIMULATOR=1"});
    ASSERT_TRUE(net.ok());
    Unit& u = net.unit(1);
    ASSERT_TRUE(u.started()) << u.log();
    question_stays(u, GetParam());
}

std::string question_name(const ::testing::TestParamInfo<Question>& info) {
    std::string name;
    for (const char* c = info.param.name; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
    return name;
}

INSTANTIATE_TEST_SUITE_P(Questions, ConfirmUnit, ::testing::ValuesIn(kQuestions), question_name);

} // namespace
