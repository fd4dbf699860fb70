// The pilot book in a whole unit: a card written by tools/pbcard in slot 0,
// view 29 with the book's pane on the right, the keys a person presses in
// it (scrolling, the focus through links and buttons, GOTO), the pages the
// buttons lead to, the pane against reviewed goldens, and the card pulled;
// the view offered in the Views tab of the main menu and reached by keys.
#include "support/files.h"
#include "support/golden.h"
#include "support/paths.h"
#include "support/unit.h"

#include "core/runtime/types.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <unistd.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace support;

const std::string kBook = "file:///mnt/mmc0/dizevuzo/charts/pb/";

void write_card(const std::string& root) {
    const std::string cmd = std::string(KORVID_PBCARD) + " '" + root + "/cards/0' > /dev/null";
    ASSERT_EQ(0, std::system(cmd.c_str()));
}

std::string pane(Unit& u) {
    return u.dump("pilotbook");
}

// The dump's line that starts with `head` ("url", "scroll" ...).
std::string line(const std::string& dump, const std::string& head) {
    size_t at = dump.rfind("\n" + head + " ");
    if (dump.rfind(head + " ", 0) == 0)
        at = 0;
    else if (at == std::string::npos)
        return "";
    else
        ++at;
    return dump.substr(at, dump.find('\n', at) - at);
}

::testing::AssertionResult shows(Unit& u, const std::string& head, const std::string& want) {
    std::string last;
    if (eventually([&] { return (last = line(pane(u), head)) == want; }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pane shows \"" << last << "\", wanted \"" << want << "\"\n"
           << pane(u);
}

// The keypad's codes of the pane's keys.
int code_of(const std::string& key) {
    const struct {
        const char* name;
        int code;
    } codes[] = {{"UP", 105},      {"DOWN", 108},     {"LEFT", 23}, {"RIGHT", 49},
                 {"ZOOM_IN", 106}, {"ZOOM_OUT", 103}, {"GOTO", 18}};
    for (const auto& c : codes)
        if (key == c.name) return c.code;
    return -1;
}

// One press of a key through the keypad, held until the pane's `head` line
// reads `want`. The pane holds the keys while view 29's
// right window is active (checked once the view is up).
::testing::AssertionResult press(Unit& u, const std::string& key, const std::string& head,
                                 const std::string& want) {
    const std::string code = std::to_string(code_of(key));
    // Held as scripts/keys holds a key (the keypad takes a shorter touch for
    // a bounce), and until the pane has acted on it.
    if (!u.control("key " + code + " 1")) return ::testing::AssertionFailure() << "no key " << key;
    usleep(150 * 1000);
    ::testing::AssertionResult seen = shows(u, head, want);
    u.control("key " + code + " 0");
    // A finger's gap before the next press, as scripts/keys leaves one: the
    // keypad takes a press that follows a release at once for a bounce.
    usleep(150 * 1000);
    return seen;
}

// The right-hand window of the screen: the pane as a person sees it. The
// chart pane's note of no GPS receiver can come up late, over the book: it
// is closed with EXIT, as a person would.
::testing::AssertionResult pane_matches(Unit& u, const std::string& name, int width) {
    ::testing::AssertionResult result = ::testing::AssertionFailure() << "no screenshot";
    const int left = 800 - width;
    eventually([&] {
        support::close_alarm_boxes(u);
        std::vector<U16> px;
        if (!u.screenshot(px) || px.size() != 800u * 480u) return false;
        std::vector<U16> cut(static_cast<size_t>(width) * 480);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < width; ++x)
                cut[static_cast<size_t>(y * width + x)] =
                    px[static_cast<size_t>(y * 800 + left + x)];
        result = matches_golden(KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL, name, cut, width, 480);
        return static_cast<bool>(result);
    });
    return result;
}

// Closes what the first start shows over the view (the quick set-up).
::testing::AssertionResult no_menu(Unit& u) {
    if (eventually([&] {
            if (u.dump("menu") == "menu none\n") return true;
            u.keys("EXIT");
            return false;
        }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << u.dump("menu");
}

TEST(PilotBookUnit, ThePaneShowsTheBookAndItsKeysLeadThroughIt) {
    Unit u(write_card);
    ASSERT_TRUE(u.started()) << u.log();
    NEED_TASK(u, "HTMLTASK");
    ASSERT_TRUE(eventually([&] { return u.setting("IPPB") == "1"; })) << u.log();
    // Palette 1 by way of another: the pane shown after the change must be
    // drawn from palette 1's colours, whichever of the tasks that load them
    // (the pane's own link colours, the chart task's cartography palette,
    // the readout colours) takes the change last.
    ASSERT_TRUE(u.control("setting SPAL 2"));
    ASSERT_TRUE(u.control("setting SPAL 1"));
    ASSERT_TRUE(shows(u, "url", "url " + kBook + "index.pbp"));
    // The top page: no button leads anywhere.
    ASSERT_TRUE(shows(u, "buttons", "buttons previous 0 home 0 next 0"));
    ASSERT_TRUE(no_menu(u));
    for (const char* c : {"setting SVCH 1", "setting CVEW 29", "setting CVAS 3"})
        ASSERT_TRUE(u.control(c));
    // A chart pane without a GPS receiver raises its note, which holds the
    // keys until EXIT closes it.
    for (const char* key : {"ZOOM_IN", "CURSOR", "GOTO"})
        ASSERT_TRUE(eventually([&] {
            const std::string user = key_user(u, key);
            if (user == "M_ALARM") u.keys("EXIT");
            return user == "M_HTML";
        })) << u.dump("keys");
    ASSERT_TRUE(shows(u, "page", "page 851 window 369 width 317"));
    EXPECT_TRUE(pane_matches(u, "pilotbook_index", 317));

    SCOPED_TRACE("scrolling by a line and by a window");
    const struct {
        const char* key;
        int scroll;
    } scrolls[] = {
        {"DOWN", 19},  {"DOWN", 38},     {"UP", 19},     {"ZOOM_OUT", 369}, {"ZOOM_OUT", 482},
        {"DOWN", 482}, {"ZOOM_IN", 132}, {"ZOOM_IN", 0}, {"UP", 0},         {"DOWN", 19},
    };
    for (const auto& k : scrolls)
        ASSERT_TRUE(press(u, k.key, "scroll", "scroll " + std::to_string(k.scroll))) << k.key;
    EXPECT_TRUE(pane_matches(u, "pilotbook_scrolled", 317));
    ASSERT_TRUE(press(u, "UP", "scroll", "scroll 0"));

    SCOPED_TRACE("the focus through the visible links and round");
    for (const char* link : {"1.htm", "7.pbp", "sub/index.pbp", "missing.pbp", "1.htm"})
        ASSERT_TRUE(press(u, "RIGHT", "focus", std::string("focus link ") + link));
    EXPECT_TRUE(pane_matches(u, "pilotbook_focus", 317));
    for (const char* link : {"missing.pbp", "sub/index.pbp", "7.pbp"})
        ASSERT_TRUE(press(u, "LEFT", "focus", std::string("focus link ") + link));

    SCOPED_TRACE("page 7: page 6 missing, 8 present");
    ASSERT_TRUE(press(u, "GOTO", "url", "url " + kBook + "7.pbp"));
    ASSERT_TRUE(shows(u, "buttons", "buttons previous 0 home 1 next 1"));
    for (const char* focus : {"link 8.pbp", "link index.pbp", "home", "next"})
        ASSERT_TRUE(press(u, "RIGHT", "focus", std::string("focus ") + focus));
    ASSERT_TRUE(press(u, "GOTO", "url", "url " + kBook + "8.pbp"));
    ASSERT_TRUE(shows(u, "buttons", "buttons previous 1 home 1 next 0"));
    ASSERT_TRUE(press(u, "LEFT", "focus", "focus home"));
    ASSERT_TRUE(press(u, "LEFT", "focus", "focus previous"));
    ASSERT_TRUE(press(u, "GOTO", "url", "url " + kBook + "7.pbp"));
    ASSERT_TRUE(press(u, "LEFT", "focus", "focus next"));
    ASSERT_TRUE(press(u, "LEFT", "focus", "focus home"));
    ASSERT_TRUE(press(u, "GOTO", "url", "url " + kBook + "index.pbp"));

    SCOPED_TRACE("the sub-folder: its index, page 12, HOME on each");
    for (const char* link : {"1.htm", "7.pbp", "sub/index.pbp"})
        ASSERT_TRUE(press(u, "RIGHT", "focus", std::string("focus link ") + link));
    ASSERT_TRUE(press(u, "GOTO", "url", "url " + kBook + "sub/index.pbp"));
    ASSERT_TRUE(shows(u, "buttons", "buttons previous 0 home 1 next 0"));
    ASSERT_TRUE(press(u, "RIGHT", "focus", "focus link 12.pbp"));
    ASSERT_TRUE(press(u, "GOTO", "url", "url " + kBook + "sub/12.pbp"));
    ASSERT_TRUE(shows(u, "buttons", "buttons previous 0 home 1 next 0"));
    EXPECT_TRUE(pane_matches(u, "pilotbook_page12", 317));
    ASSERT_TRUE(press(u, "RIGHT", "focus", "focus home"));
    ASSERT_TRUE(press(u, "GOTO", "url", "url " + kBook + "sub/index.pbp"));
    ASSERT_TRUE(press(u, "RIGHT", "focus", "focus link 12.pbp"));
    ASSERT_TRUE(press(u, "RIGHT", "focus", "focus home"));
    ASSERT_TRUE(press(u, "GOTO", "url", "url " + kBook + "index.pbp"));

    SCOPED_TRACE("a link to no page: the viewer stays on the book");
    for (const char* link : {"1.htm", "7.pbp", "sub/index.pbp", "missing.pbp"})
        ASSERT_TRUE(press(u, "RIGHT", "focus", std::string("focus link ") + link));
    ASSERT_TRUE(press(u, "GOTO", "focus", "focus link missing.pbp"));
    ASSERT_TRUE(eventually([&] { return u.logged("pilot book: empty page"); })) << u.log();
    EXPECT_EQ("url " + kBook + "index.pbp", line(pane(u), "url"));

    SCOPED_TRACE("a page shorter than the window, and one ten windows high");
    ASSERT_TRUE(press(u, "RIGHT", "focus", "focus link 1.htm"));
    ASSERT_TRUE(press(u, "GOTO", "url", "url " + kBook + "1.pbp"));
    ASSERT_TRUE(press(u, "RIGHT", "focus", "focus link index.pbp"));
    ASSERT_TRUE(press(u, "RIGHT", "focus", "focus home"));
    ASSERT_TRUE(press(u, "RIGHT", "focus", "focus next"));
    ASSERT_TRUE(press(u, "GOTO", "url", "url " + kBook + "2.pbp"));
    ASSERT_TRUE(press(u, "DOWN", "scroll", "scroll 0"));
    // Shorter than the window: DOWN is refused and the page stays at its
    // top.
    ASSERT_TRUE(shows(u, "scroll", "scroll 0"));
    EXPECT_EQ("page 111 window 369 width 317", line(pane(u), "page"));
    ASSERT_TRUE(press(u, "RIGHT", "focus", "focus previous"));
    ASSERT_TRUE(press(u, "RIGHT", "focus", "focus home"));
    ASSERT_TRUE(press(u, "RIGHT", "focus", "focus next"));
    ASSERT_TRUE(press(u, "GOTO", "url", "url " + kBook + "3.pbp"));
    for (int i = 1; i <= 10; ++i)
        ASSERT_TRUE(press(u, "ZOOM_OUT", "scroll",
                          "scroll " + std::to_string(std::min(350 * i, 3690 - 369))));
    EXPECT_TRUE(pane_matches(u, "pilotbook_thumb_end", 317));

    SCOPED_TRACE("a split 477 wide, its odd column left out");
    ASSERT_TRUE(u.control("setting SZCH 25"));
    ASSERT_TRUE(shows(u, "page", "page 3690 window 369 width 477"));
    EXPECT_TRUE(pane_matches(u, "pilotbook_width477", 477));

    SCOPED_TRACE("the card pulled");
    fs::remove_all(u.path("/cards/0"));
    ASSERT_TRUE(eventually([&] { return u.setting("IPPB") == "0"; })) << u.log();
    EXPECT_TRUE(eventually([&] { return u.setting("CVEW") != "29"; }));
}

// From a first start with the book's card in, as a person finds it: the
// chart-plus-pilot-book view made visible in the Views tab of the main menu,
// VIEW steps to it.
::testing::AssertionResult to_book_view(Unit& u) {
    const std::string row = "Chart/Pilot Book Combo View";
    ::testing::AssertionResult r = open_main_menu(u);
    std::string menu;
    if (r)
        r = press_until(
            u, "menu", "RIGHT", "M_MENU",
            [](const std::string& d) { return d.find("tab Views\n") != std::string::npos; }, 12,
            menu);
    if (r) r = menu_keys(u, "DOWN");
    if (r) r = menu_step_to(u, "DOWN", row);
    if (r) r = menu_keys(u, "RIGHT");
    if (!r) return r;
    if (!eventually([&] { return u.setting("SVCH") == "1"; }))
        return ::testing::AssertionFailure() << "the view stays hidden\n" << u.dump("menu");
    press_until(
        u, "menu", "EXIT", "M_MENU",
        [](const std::string& d) { return d.rfind("menu none", 0) == 0; }, 6, menu);
    // VIEW steps through the views shown, one press at a time.
    std::string seen;
    for (int press = 0; press < 40 && u.setting("CVEW") != "29"; ++press) {
        close_alarm_boxes(u);
        const std::string was = u.setting("CVEW");
        seen += " " + was;
        r = press_when_taken(u, "VIEW", "M_VIEWKEY");
        if (!r) return r;
        eventually([&] { return u.setting("CVEW") != was; }, 5000, 100);
    }
    if (u.setting("CVEW") == "29") return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "views passed:" << seen;
}

// The Views tab lists the view, hidden at first; made visible there, VIEW
// steps to it.
TEST(PilotBookUnit, TheViewsTabOffersTheBookAndVIEWThenReachesIt) {
    Unit u(write_card);
    ASSERT_TRUE(u.started()) << u.log();
    NEED_TASK(u, "HTMLTASK");
    ASSERT_TRUE(eventually([&] { return u.setting("IPPB") == "1"; })) << u.log();
    ASSERT_TRUE(keys_free(u));
    const std::string row = "Chart/Pilot Book Combo View";
    std::vector<std::string> rows;
    ASSERT_TRUE(main_tab_rows(u, "Views", rows));
    EXPECT_NE(std::find(rows.begin(), rows.end(), row + "\tHidden"), rows.end())
        << ::testing::PrintToString(rows);
    EXPECT_TRUE(to_book_view(u));
}

// The unit left in the book's view (POWER held through the countdown keeps
// the view) starts again on its store: with the card in, on the book's view
// once the book has been found on it; with the card pulled while it was off,
// on another view as soon as the cards have been looked at, not after the
// wait for a view whose owner is still starting.
TEST(PilotBookUnit, AStartWithoutTheBooksCardLeavesTheBooksViewAtOnce) {
    const support::TempDir keep("korvid-book-view");
    const std::string& kept = keep.path();
    {
        Unit u(write_card);
        ASSERT_TRUE(u.started()) << u.log();
        NEED_TASK(u, "HTMLTASK");
        ASSERT_TRUE(eventually([&] { return u.setting("IPPB") == "1"; })) << u.log();
        ASSERT_TRUE(keys_free(u));
        ASSERT_TRUE(to_book_view(u));
        u.keys("POWER:hold=4000");
        ASSERT_TRUE(u.ended(60000)) << u.log();
        ASSERT_TRUE(stop_and_keep_store(u, kept));
    }
    {
        SCOPED_TRACE("the card in");
        Unit again([&](const std::string& root) {
            kept_store(kept)(root);
            write_card(root);
        });
        ASSERT_TRUE(again.started()) << again.log();
        EXPECT_TRUE(view_settled(again, "29", 3000)) << again.log();
        EXPECT_FALSE(again.logged("view 29 will not come")) << again.log();
    }
    {
        SCOPED_TRACE("the card pulled");
        Unit again(kept_store(kept));
        ASSERT_TRUE(again.started()) << again.log();
        EXPECT_TRUE(start_view_given_up(again, "29"));
    }
}

} // namespace
