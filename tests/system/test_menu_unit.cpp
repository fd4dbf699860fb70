// The menus of a whole unit, driven through the keypad: MENU opens the main
// menu with the tabs and items the unit's tasks declared, the cursor edits
// settings of the tone and card tasks, the setting is written and kept over
// a restart; the power-key menu opens beside the menu task; VIEW held opens
// the view-selection pop-up, also over the quick set-up of a first start,
// which it leaves undone; a readout slot chosen in "Select Readouts" shows
// its box; POWER let go while GOTO is held ends the power-off countdown.
#include "support/unit.h"

#include <algorithm>
#include <csignal>
#include <map>
#include <cstdlib>
#include <unistd.h>

namespace {

using support::eventually;
using support::seed_settings;
using support::Unit;

#define NEED_MENUS(u)                                                                              \
    do {                                                                                           \
        ASSERT_TRUE((u).started()) << (u).log();                                                   \
        NEED_TASK(u, "MENUTASK");                                                                  \
        NEED_TASK(u, "KBDTASK");                                                                   \
        NEED_TASK(u, "VIEWTASK");                                                                  \
        NEED_TASK(u, "TONETASK");                                                                  \
    } while (0)

// Open-menu kinds as CMNU holds them.
const std::string kNoMenu = "0", kZipMenu = "2";

TEST(MenuUnit, KeypadEditsASettingThatSurvivesARestart) {
    char keep_tmpl[] = "/tmp/korvid-menus-XXXXXX";
    ASSERT_NE(mkdtemp(keep_tmpl), nullptr);
    const std::string kept = keep_tmpl;
    // "Low Battery Alarm" (a slider) of the Alarms tab, and "Alarm Tone" (a
    // selector) next to it: right edits the one the list is on. The rows
    // above them depend on what has registered by then (the sonar's depth
    // alarms once its transducer is set up), so the list is stepped to the
    // row by name.
    const std::vector<std::string> keys = {"SLBV", "STON"};
    std::string edited, after;
    {
        // The quick configuration of the first start is done.
        Unit u([](const std::string& root) { ASSERT_TRUE(seed_settings(root, "SQCD=1")); });
        NEED_MENUS(u);
        ASSERT_TRUE(eventually([&] { return u.setting("CMNU") == kNoMenu; })) << u.log();
        std::map<std::string, std::string> before;
        // The low-battery level is not listed until it is first set.
        for (const std::string& k : keys)
            before[k] = u.setting(k);
        ASSERT_FALSE(before["STON"].empty());
        // Once the sonar view is on the screen, MENU opens its own menu and
        // MENU again the main menu on its first tab, "Alarms"; down enters
        // its list and goes on to the row, right (after the half second in
        // which it is ignored) takes the next value.
        ASSERT_TRUE(support::view_settled(u, "49"));
        ASSERT_TRUE(support::open_main_menu(u));
        ASSERT_TRUE(support::menu_keys(u, "DOWN"));
        ASSERT_TRUE(support::menu_step_to(u, "DOWN", "Low Battery Alarm"));
        ASSERT_TRUE(support::menu_keys(u, "RIGHT"));
        ASSERT_TRUE(eventually([&] {
            for (const std::string& k : keys)
                if (u.setting(k) != before[k]) edited = k;
            return !edited.empty();
        })) << u.log();
        // EXIT goes back to the tab bar; left wraps to the last tab,
        // "Accessories", where the card's "Screen Snapshot" is turned on.
        ASSERT_EQ(u.setting("SCSC"), "0");
        ASSERT_TRUE(support::menu_keys(u, "EXIT LEFT DOWN RIGHT"));
        EXPECT_TRUE(eventually([&] { return u.setting("SCSC") == "2"; })) << u.log();
        u.keys("EXIT EXIT");
        ASSERT_TRUE(eventually([&] { return u.setting("CMNU") == kNoMenu; })) << u.log();

        // The power-key menu is the display task's own and opens as before.
        std::vector<U16> plain, menu;
        ASSERT_TRUE(u.screenshot(plain));
        ASSERT_TRUE(support::press_when_taken(u, "POWER", "M_DISPLAY"));
        // Most of the menu's box differs from the view under it, whatever
        // that view shows.
        const auto menu_shown = [&] {
            int changed = 0;
            for (int row = 20; row < 190; ++row)
                for (int x = 330; x < 620; ++x)
                    changed += menu[row * 800 + x] != plain[row * 800 + x];
            return changed > 170 * 290 / 2;
        };
        ASSERT_TRUE(eventually([&] { return u.screenshot(menu) && menu_shown(); })) << u.log();
        EXPECT_EQ(u.setting("CMNU"), kNoMenu);
        u.keys("POWER");

        // The value the unit holds when it stops is the one that must come
        // back. Read as soon as the edit showed, a later step would count as
        // lost: a press that lasts half a second repeats, and on a loaded
        // host the unit may see the short press of RIGHT last that long.
        after = u.setting(edited);
        ASSERT_TRUE(support::stop_and_keep_store(u, kept));
    }
    Unit again(support::kept_store(kept));
    ASSERT_TRUE(again.started()) << again.log();
    EXPECT_TRUE(eventually([&] { return again.setting(edited) == after; }))
        << edited << " kept " << after << ", now " << again.setting(edited);
    EXPECT_EQ(system(("rm -rf '" + kept + "'").c_str()), 0);
}

TEST(MenuUnit, HeldViewOpensTheViewSelectionPopUp) {
    Unit u([](const std::string& root) { ASSERT_TRUE(seed_settings(root, "SQCD=1")); });
    NEED_MENUS(u);
    ASSERT_TRUE(eventually([&] { return u.setting("CMNU") == kNoMenu; })) << u.log();
    // The sonar view is the start view and is offered in the pop-up.
    ASSERT_TRUE(support::view_settled(u, "49"));
    std::vector<U16> popup;
    u.keys("VIEW:hold=1600");
    ASSERT_TRUE(eventually([&] { return u.setting("CMNU") == kZipMenu; })) << u.log();
    // The pop-up's box (its two groups, "Sonar" and "System" for the card
    // review) at the top of the screen: both side edges drawn in one colour
    // of their own.
    const auto box_shown = [&] {
        const U16 edge = popup[30 * 800 + 420];
        if (edge == popup[30 * 800 + 470]) return false;
        for (int row = 8; row < 60; ++row)
            if (popup[row * 800 + 420] != edge || popup[row * 800 + 535] != edge) return false;
        return true;
    };
    EXPECT_TRUE(eventually([&] { return u.screenshot(popup) && box_shown(); })) << u.log();
    // The release went to the open menu: the view did not step on.
    EXPECT_EQ(u.setting("CVEW"), "49");
    u.keys("EXIT");
    EXPECT_TRUE(eventually([&] { return u.setting("CMNU") == kNoMenu; })) << u.log();
}

// However the pop-up is left, the view gets its keys back: held again over
// its open group (the menu task takes the menu keys a second time) and then
// closed with EXIT, no key stays with the menu task, and DOWN starts the
// sonar cursor.
TEST(MenuUnit, ThePopUpGivesTheKeysBackHoweverItIsLeft) {
    Unit u([](const std::string& root) { ASSERT_TRUE(seed_settings(root, "SQCD=1")); });
    NEED_MENUS(u);
    NEED_TASK(u, "HISTORYTASK");
    ASSERT_TRUE(eventually([&] { return u.setting("CMNU") == kNoMenu; })) << u.log();
    ASSERT_TRUE(support::view_settled(u, "49"));
    u.keys("VIEW:hold=1600");
    ASSERT_TRUE(eventually([&] { return u.setting("CMNU") == kZipMenu; })) << u.log();
    ASSERT_TRUE(support::menu_keys(u, "RIGHT"));
    ASSERT_TRUE(eventually([&] { return u.dump("menu").rfind("menu sub", 0) == 0; }));
    u.keys("VIEW:hold=1600");
    ASSERT_TRUE(eventually([&] { return u.dump("menu").rfind("menu hot", 0) == 0; }));
    u.keys("EXIT");
    ASSERT_TRUE(eventually([&] { return u.setting("CMNU") == kNoMenu; })) << u.log();
    // The exit-key timer gives EXIT back a moment later.
    ASSERT_TRUE(eventually([&] { return u.dump("keys").find("M_MENU:5") == std::string::npos; }))
        << u.dump("keys");
    EXPECT_EQ(support::key_user(u, "CURSOR"), "M_HISTORY");
    u.keys("DOWN");
    EXPECT_TRUE(eventually([&] { return u.setting("ICAC") == "1"; }, 30000)) << u.log();
}

// The view-selection pop-up held open over the quick set-up of a first
// start ends the quick menu without its EXIT: the quick menu's keys go back
// (no key stays with the menu task at the quick menu's level), and the
// set-up is not done, neither then nor at the next EXIT of another menu.
TEST(MenuUnit, ThePopUpOverTheQuickSetUpLeavesItUndone) {
    Unit u;
    NEED_MENUS(u);
    const std::string kQuickMenu = "1";
    ASSERT_TRUE(eventually([&] { return u.setting("CMNU") == kQuickMenu; })) << u.log();
    u.keys("VIEW:hold=1600");
    ASSERT_TRUE(eventually([&] { return u.setting("CMNU") == kZipMenu; })) << u.log();
    ASSERT_TRUE(support::press_when_taken(u, "EXIT", "M_MENU"));
    ASSERT_TRUE(eventually([&] { return u.setting("CMNU") == kNoMenu; })) << u.log();
    // The exit-key timer gives EXIT back a moment later; nothing else of
    // the menus stays (MENU at the menu task's own level only).
    ASSERT_TRUE(eventually([&] { return u.dump("keys").find("M_MENU:5") == std::string::npos; }))
        << u.dump("keys");
    EXPECT_EQ(u.dump("keys").find("M_MENU:11"), std::string::npos) << u.dump("keys");
    EXPECT_NE(support::key_user(u, "ZOOM_IN"), "M_MENU");
    // Another menu opened and left with EXIT.
    ASSERT_TRUE(support::press_when_taken(u, "MENU", "M_MENU"));
    ASSERT_TRUE(eventually([&] { return u.setting("CMNU") != kNoMenu; })) << u.log();
    ASSERT_TRUE(support::press_when_taken(u, "EXIT", "M_MENU"));
    ASSERT_TRUE(eventually([&] { return u.setting("CMNU") == kNoMenu; })) << u.log();
    EXPECT_EQ(u.setting("SQCD"), "0");
    EXPECT_FALSE(u.logged("STARTUP: quick configuration done")) << u.log();
}

// By keys from a first start: the quick set-up closed, Setup, "Select
// Readouts", "Readout 1" stepped on to "Timer": the top readout box of the
// sonar view shows the timer, as the second box does, which holds it from
// the start. The two boxes stand on the readout column's plain ground.
TEST(MenuUnit, AReadoutChosenByKeysShowsInItsBox) {
    Unit u;
    NEED_MENUS(u);
    NEED_TASK(u, "INFOTASK");
    const std::string timer = std::to_string(FCID("BTAW"));
    ASSERT_TRUE(u.control("setting SIS2 " + timer));
    ASSERT_TRUE(support::keys_free(u));
    // Inside the boxes, between the lines that part them.
    constexpr int kBoxW = 156, kTop = 1, kBottom = 95, kPitch = 96;
    auto boxes_alike = [&] {
        std::vector<U16> px;
        if (!u.screenshot(px)) return false;
        for (int y = kTop; y < kBottom; ++y)
            for (int x = 0; x < kBoxW; ++x)
                if (px[y * 800 + x] != px[(y + kPitch) * 800 + x]) return false;
        return true;
    };
    ASSERT_NE(u.setting("SIS1"), timer);
    EXPECT_FALSE(boxes_alike());

    ASSERT_TRUE(support::open_main_menu(u));
    std::string shown;
    ASSERT_TRUE(support::press_until(
        u, "menu", "RIGHT", "M_MENU",
        [](const std::string& d) { return d.find("\ntab Setup\n") != std::string::npos; }, 16,
        shown))
        << shown;
    ASSERT_TRUE(support::menu_keys(u, "DOWN"));
    ASSERT_TRUE(support::menu_step_to(u, "DOWN", "Select Readouts"));
    ASSERT_TRUE(support::menu_keys(u, "RIGHT"));
    ASSERT_TRUE(eventually([&] { return u.dump("menu").find("> Readout 1") != std::string::npos; }))
        << u.dump("menu");
    shown = u.dump("menu");
    for (const char* row : {"Readout 2", "Readout 3", "Readout 4", "Readout 5"})
        EXPECT_NE(shown.find(row), std::string::npos) << row << "\n" << shown;
    ASSERT_TRUE(support::press_until(
        u, "menu", "RIGHT", "M_MENU",
        [&](const std::string&) { return u.setting("SIS1") == timer; }, 60, shown))
        << shown;
    EXPECT_NE(shown.find("> Readout 1\tTimer"), std::string::npos) << shown;
    u.keys("EXIT EXIT EXIT");
    ASSERT_TRUE(eventually([&] { return u.setting("CMNU") == kNoMenu; })) << u.log();
    EXPECT_TRUE(eventually(boxes_alike)) << u.log();
}

// POWER let go while GOTO is held ends the power-off countdown at once (the
// countdown stands still while GOTO is down).
TEST(MenuUnit, PowerLetGoWhileGotoIsHeldEndsTheCountdown) {
    Unit u;
    NEED_MENUS(u);
    NEED_TASK(u, "KBDTASK");
    ASSERT_TRUE(support::keys_free(u));
    constexpr const char* kPower = "46";
    constexpr const char* kGoto = "18";
    ASSERT_TRUE(u.control(std::string("key ") + kPower + " 1"));
    ASSERT_TRUE(eventually([&] { return u.logged("KEYBOARD: power-off countdown shown"); }))
        << u.log();
    ASSERT_TRUE(u.control(std::string("key ") + kGoto + " 1"));
    ASSERT_TRUE(u.control(std::string("key ") + kPower + " 0"));
    EXPECT_TRUE(eventually([&] { return u.logged("KEYBOARD: power-off countdown withdrawn"); }))
        << u.log();
    ASSERT_TRUE(u.control(std::string("key ") + kGoto + " 0"));
    EXPECT_TRUE(u.alive());
}

// The menu dump is UTF-8, as every dump: a temperature's degree sign comes
// as U+00B0, not as the font's own byte for it.
TEST(MenuUnit, MenuDumpWritesTheDegreeSignAsUtf8) {
    Unit u([](const std::string& root) { ASSERT_TRUE(seed_settings(root, "SQCD=1")); });
    NEED_MENUS(u);
    ASSERT_TRUE(support::view_settled(u, "49"));
    ASSERT_TRUE(support::open_main_menu(u));
    ASSERT_TRUE(support::menu_step_to(u, "DOWN", "Temp Alarm"));
    ASSERT_TRUE(support::menu_keys(u, "RIGHT"));
    // The selected row's value, once the slider has left "Off".
    const std::string row = "> Temp Alarm\t";
    std::string shown, value;
    ASSERT_TRUE(eventually([&] {
        shown = u.dump("menu");
        const size_t at = shown.find(row);
        if (at == std::string::npos) return false;
        const size_t from = at + row.size();
        value = shown.substr(from, shown.find('\n', from) - from);
        return value != "Off";
    })) << shown;
    EXPECT_NE(value.find("\xC2\xB0"), std::string::npos) << value;
    // Nothing but well-formed UTF-8 in the whole dump.
    for (size_t i = 0; i < shown.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(shown[i]);
        if (c < 0x80) continue;
        ASSERT_TRUE(c >= 0xC2 && c <= 0xDF && i + 1 < shown.size() &&
                    (static_cast<unsigned char>(shown[i + 1]) & 0xC0) == 0x80)
            << "byte " << i << " of\n"
            << shown;
        ++i;
    }
}

// An action list opened by RIGHT shows its choices, DOWN moves among them,
// and a choice that asks first shows the confirmation box; the dump says so
// as the screen does.
TEST(MenuUnit, MenuDumpShowsAnActionListsChoicesAndTheConfirmation) {
    // The simulator's fix brings the "Nav" tab with the track's list.
    Unit u([](const std::string& root) { ASSERT_TRUE(seed_settings(root, "SQCD=1")); },
           {"KORVID_SIMULATOR=1"});
    NEED_MENUS(u);
    ASSERT_TRUE(support::keys_free(u, u.setting("CVEW")));
    ASSERT_TRUE(support::open_main_menu(u));
    std::string shown;
    ASSERT_TRUE(support::press_until(
        u, "menu", "RIGHT", "M_MENU",
        [](const std::string& d) { return d.find("tab Nav\n") != std::string::npos; }, 12, shown))
        << shown;
    ASSERT_TRUE(support::menu_step_to(u, "DOWN", "Current Track")) << u.dump("menu");
    EXPECT_EQ(u.dump("menu").find("choice "), std::string::npos) << u.dump("menu");
    ASSERT_TRUE(support::press_when_taken(u, "RIGHT", "M_MENU"));
    const std::string open = "> Current Track\nchoice > Save\nchoice Clear\nchoice Appearance\n"
                             "choice Stop Tracking\n";
    EXPECT_TRUE(eventually([&] { return u.dump("menu").find(open) != std::string::npos; }))
        << u.dump("menu");
    ASSERT_TRUE(support::press_when_taken(u, "DOWN", "M_MENU"));
    EXPECT_TRUE(eventually([&] {
        return u.dump("menu").find("choice Save\nchoice > Clear\n") != std::string::npos;
    })) << u.dump("menu");
    ASSERT_TRUE(support::press_when_taken(u, "RIGHT", "M_MENU"));
    EXPECT_TRUE(eventually([&] {
        return u.dump("menu").find("\nconfirm Clear Current Track\n") != std::string::npos;
    })) << u.dump("menu");
    // No: the box goes and the track stays.
    ASSERT_TRUE(support::press_when_taken(u, "LEFT", "M_MENU"));
    EXPECT_TRUE(eventually([&] { return u.dump("menu").find("confirm ") == std::string::npos; }))
        << u.dump("menu");
}

// The power key's menu stands over the main menu and takes the keys: the
// menu dump tells its rows while it shows (no autopilot: Sonar, the light
// and the background, Sonar selected first), follows the cursor, and is the
// main menu's again once POWER has closed it.
TEST(MenuUnit, MenuDumpShowsThePowerKeyMenuWhileItIsUp) {
    Unit u([](const std::string& root) { ASSERT_TRUE(seed_settings(root, "SQCD=1")); });
    NEED_MENUS(u);
    NEED_TASK(u, "DISPTASK");
    ASSERT_TRUE(support::view_settled(u, "49"));
    ASSERT_TRUE(support::open_main_menu(u));
    ASSERT_TRUE(eventually([&] { return u.dump("menu").rfind("menu main\n", 0) == 0; }))
        << u.dump("menu");
    ASSERT_TRUE(support::press_shows(u, "menu", "POWER", "M_DISPLAY",
                                     "menu power\n> Sonar\tOn\n  Light\t"));
    std::string shown = u.dump("menu");
    EXPECT_NE(shown.find("\n  Background\tWhite\n"), std::string::npos) << shown;
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 4) << shown;
    ASSERT_TRUE(support::press_shows(u, "menu", "DOWN", "M_DISPLAY", "\n  Sonar\tOn\n> Light\t"));
    ASSERT_TRUE(support::press_shows(u, "menu", "UP", "M_DISPLAY", "\n> Sonar\tOn\n  Light\t"));
    ASSERT_TRUE(support::press_when_taken(u, "POWER", "M_DISPLAY"));
    EXPECT_TRUE(eventually([&] { return u.dump("menu").rfind("menu main\n", 0) == 0; }))
        << u.dump("menu");
}

} // namespace
