// Key routing through the keypad FIFO: the head user by level and newest
// registration, the transitions a user wants, POWER registered alone, the
// key reader reprogrammed for the head user, the postponed VIEW down, the
// bad click, and the long presses of GOTO and VIEW on a settable clock.
#include "ui_test.h"

#include "core/runtime/h_memory.h"
#include "core/runtime/l_errors.h"
#include "core/runtime/l_sema.h"
#include "ui/framework/t_menu.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

using namespace uitest;

class Keys : public ::testing::Test {
  protected:
    void SetUp() override {
        start_ui();
        real_clock();
    }
    void TearDown() override { real_clock(); }
    static void reg(const KeySink& s, U32 keys, KEY_USAGE usage, KEY_STATE state = KEY_CHANGE,
                    BOOLEAN repeat = FALSE, BOOLEAN accelerate = FALSE,
                    CURSOR_MODE mode = NOT_CURSOR_KEY) {
        ASSERT_TRUE(
            U_KEYBOARD_bRegisterKeys(s.mbox(), keys, state, repeat, accelerate, mode, usage));
        settle();
    }
    static void unreg(const KeySink& s, U32 keys) {
        ASSERT_TRUE(U_KEYBOARD_bUnregisterKeys(s.mbox(), keys));
        settle();
    }
};

bool signalled(SEMA s) {
    return L_SEMA_GetWaitingTaskID(s) == -lsSEMA_DONE;
}

TEST_F(Keys, HeadUserByLevelThenNewest) {
    KeySink a(M_INLINETEST), b(M_SLPTEST), c(M_GMSG_TEST);
    struct Step {
        const char* what;
        std::function<void()> change;
        int receiver; // 0 a, 1 b, 2 c
    };
    // The block the registration mail gets held something before.
    void* used = H_MEMORY_pvMalloc(sizeof(MSG_REGISTER_FOR_KEYS));
    memset(used, 0xA5, sizeof(MSG_REGISTER_FOR_KEYS));
    H_MEMORY_vFree(used);
    const Step steps[] = {
        {"a alone", [&] { reg(a, KEY_MASK_ZOOM_IN, REGISTER_VIEW); }, 0},
        {"b at the same level, later", [&] { reg(b, KEY_MASK_ZOOM_IN, REGISTER_VIEW); }, 1},
        {"c lower", [&] { reg(c, KEY_MASK_ZOOM_IN, REGISTER_BASIC); }, 1},
        {"c higher", [&] { reg(c, KEY_MASK_ZOOM_IN, REGISTER_MENU); }, 2},
        {"c leaves one node", [&] { unreg(c, KEY_MASK_ZOOM_IN); }, 1},
        {"b leaves", [&] { unreg(b, KEY_MASK_ZOOM_IN); }, 0},
        {"a leaves, c's basic node remains", [&] { unreg(a, KEY_MASK_ZOOM_IN); }, 2},
    };
    KeySink* sinks[] = {&a, &b, &c};
    for (const Step& s : steps) {
        s.change();
        tap("ZOOM_IN");
        for (int i = 0; i < 3; ++i) {
            const std::vector<KeyEvent> ev = sinks[i]->events();
            if (i != s.receiver) {
                EXPECT_TRUE(ev.empty()) << s.what << ": sink " << i;
                continue;
            }
            ASSERT_EQ(ev.size(), 2u) << s.what;
            EXPECT_EQ(ev[0].key, KEY_MASK_ZOOM_IN);
            EXPECT_EQ(ev[0].state, KEY_DOWN);
            EXPECT_EQ(ev[1].state, KEY_UP);
            EXPECT_EQ(ev[0].count, 0u) << "no repeat: count 0";
            EXPECT_EQ(ev[0].flag, 0u) << "the registration's flag is filled, not left over";
        }
    }
}

TEST_F(Keys, TransitionsWantedAndMasks) {
    KeySink down(M_INLINETEST), up(M_SLPTEST), both(M_GMSG_TEST);
    reg(down, KEY_MASK_INFO, REGISTER_VIEW, KEY_DOWN);
    tap("INFO");
    reg(up, KEY_MASK_INFO, REGISTER_VIEW, KEY_UP);
    tap("INFO");
    // A mask of several keys: a node on each, none on POWER.
    reg(both, 0xFFFF, REGISTER_MENU, KEY_CHANGE);
    tap("INFO");
    tap("ZOOM_OUT");
    tap("POWER");
    std::vector<KeyEvent> d = down.events(), u = up.events(), b = both.events();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].state, KEY_DOWN);
    ASSERT_EQ(u.size(), 1u);
    EXPECT_EQ(u[0].state, KEY_UP);
    ASSERT_EQ(b.size(), 4u);
    EXPECT_EQ(b[0].key, KEY_MASK_INFO);
    EXPECT_EQ(b[2].key, KEY_MASK_ZOOM_OUT);
    EXPECT_EQ(b[3].state, KEY_UP);
    // POWER only for a request for POWER alone.
    reg(both, KEY_MASK_POWER, REGISTER_BASIC, KEY_DOWN);
    tap("POWER");
    b = both.events();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].key, KEY_MASK_POWER);
    unreg(both, KEY_MASK_POWER);
    // An unregistration of several keys takes one node off each.
    unreg(both, KEY_MASK_INFO | KEY_MASK_ZOOM_OUT);
    tap("ZOOM_OUT");
    EXPECT_TRUE(both.events().empty());
}

TEST_F(Keys, NobodysKeyGivesTheBadClickOnItsPressOnly) {
    L_SEMA_SetPending(SEMA_KEYCLICK_BAD);
    key("ZOOM_OUT", 1);
    EXPECT_TRUE(signalled(SEMA_KEYCLICK_BAD));
    L_SEMA_SetPending(SEMA_KEYCLICK_BAD);
    key("ZOOM_OUT", 0);
    EXPECT_FALSE(signalled(SEMA_KEYCLICK_BAD));
}

TEST_F(Keys, KeyReaderFollowsTheHeadUsersRepeat) {
    KeySink rep(M_INLINETEST), plain(M_SLPTEST);
    reg(rep, KEY_MASK_CURSOR, REGISTER_VIEW, KEY_DOWN, TRUE, TRUE, CURSOR_4);
    // Held: the press (count 1), then repeats counting up.
    key("UP", 1);
    std::vector<KeyEvent> ev;
    ASSERT_TRUE(eventually([&] {
        for (const KeyEvent& e : rep.events())
            ev.push_back(e);
        return ev.size() >= 3;
    }));
    key("UP", 0);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(ev[i].state, KEY_DOWN);
        EXPECT_EQ(ev[i].count, i + 1);
        EXPECT_EQ(ev[i].cursor, CURSOR_NORTH);
    }
    // A user above it without repeat: the key reader stops repeating.
    reg(plain, KEY_MASK_CURSOR, REGISTER_DIALOG_BOX, KEY_DOWN, FALSE, FALSE, CURSOR_4);
    key("DOWN", 1);
    ASSERT_TRUE(eventually([&] { return !(ev = plain.events()).empty(); }));
    EXPECT_EQ(ev[0].count, 0u);
    EXPECT_EQ(ev[0].cursor, CURSOR_SOUTH);
    key("DOWN", 0);
    EXPECT_TRUE(plain.events().empty()) << "no repeat, no release wanted";
    // It leaves: the first user's repeat is programmed again.
    unreg(plain, KEY_MASK_CURSOR);
    rep.clear();
    key("LEFT", 1);
    ev.clear();
    ASSERT_TRUE(eventually([&] {
        for (const KeyEvent& e : rep.events())
            ev.push_back(e);
        return ev.size() >= 2;
    }));
    key("LEFT", 0);
    EXPECT_EQ(ev[0].count, 1u);
    EXPECT_EQ(ev[1].count, 2u);
}

TEST_F(Keys, LongGotoOncePerPress) {
    KeySink nav(M_INLINETEST);
    reg(nav, KEY_MASK_GOTO, REGISTER_EXCLUSIVE, KEY_CHANGE);
    set_clock(5000000);
    L_SEMA_SetPending(SEMA_KEYBOARD_LONG_GOTO);
    key("GOTO", 1);
    set_clock(5000000 + 1499);
    key("GOTO", 1); // waits for two more polls
    EXPECT_FALSE(signalled(SEMA_KEYBOARD_LONG_GOTO)) << "held 1499 ms";
    set_clock(5000000 + 1500);
    key("GOTO", 1);
    EXPECT_TRUE(signalled(SEMA_KEYBOARD_LONG_GOTO)) << "held 1500 ms";
    L_SEMA_SetPending(SEMA_KEYBOARD_LONG_GOTO);
    set_clock(5000000 + 4000);
    key("GOTO", 1);
    EXPECT_FALSE(signalled(SEMA_KEYBOARD_LONG_GOTO)) << "once per press";
    key("GOTO", 0);
    // The GOTO events themselves still reach their user.
    const std::vector<KeyEvent> ev = nav.events();
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0].state, KEY_DOWN);
    EXPECT_EQ(ev[1].state, KEY_UP);
    // A new press measures again.
    key("GOTO", 1);
    set_clock(5000000 + 4000 + 1500);
    key("GOTO", 1);
    EXPECT_TRUE(signalled(SEMA_KEYBOARD_LONG_GOTO));
    key("GOTO", 0);
    L_SEMA_SetPending(SEMA_KEYBOARD_LONG_GOTO);
}

TEST_F(Keys, ViewIsSentAtTheReleaseAndHeldOpensThePopUp) {
    // Above the view-key task and the menu the pop-up opens, taking both
    // transitions.
    KeySink menu(M_INLINETEST);
    reg(menu, KEY_MASK_VIEW, REGISTER_DIALOG_BOX, KEY_CHANGE);
    set_clock(7000000);
    const int popups = g_recorded.select_view_popup;
    key("VIEW", 1);
    EXPECT_TRUE(menu.events().empty()) << "the press waits for the release";
    set_clock(7000000 + 1000);
    key("VIEW", 1);
    EXPECT_EQ(g_recorded.select_view_popup, popups) << "held 1000 ms";
    set_clock(7000000 + 1001);
    key("VIEW", 1);
    EXPECT_EQ(g_recorded.select_view_popup - popups, 1);
    set_clock(7000000 + 3000);
    key("VIEW", 1);
    EXPECT_EQ(g_recorded.select_view_popup - popups, 1) << "once per press";
    key("VIEW", 0);
    const std::vector<KeyEvent> ev = menu.events();
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0].state, KEY_DOWN);
    EXPECT_EQ(ev[1].state, KEY_UP);
    T_MENU_vRemoveMenus();
    menu_settle();
}

} // namespace
