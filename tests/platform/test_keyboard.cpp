// Raw key lines and the logical keys over them.
#include "platform_test.h"

#include "core/runtime/l_utils.h"
#include "platform/services/dd_keyboard.h"
#include "platform/services/h_keyboard.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

struct Event {
    U32 key;
    KEY_STATE state;
    U32 count;
    CURSOR_POSITION cursor;
};

std::vector<Event> fetch_all() {
    std::vector<Event> out;
    Event e;
    while (H_KEYBOARD_bFetchKeyEvent(&e.key, &e.state, &e.count, &e.cursor))
        out.push_back(e);
    return out;
}

void line(U16 code, int v) {
    DD_KEYBOARD_vApplyEvent(1, code, v);
}

class Keys : public ::testing::Test {
  protected:
    void SetUp() override {
        for (int i = 0; i < 16; ++i)
            line(kCodes[i], 0);
        H_KEYBOARD_vInit();
        for (U32 k = 0; k < HKEY_NUM_KEYS; ++k)
            H_KEYBOARD_vSetupKey(k, FALSE, FALSE, k == HKEY_CURSOR ? CURSOR_4 : NOT_CURSOR_KEY);
        H_KEYBOARD_bProcessKeys();
        fetch_all();
    }
    static constexpr U16 kCodes[16] = {46, 50,  30,  28, 106, 103, 36, 18,
                                       24, 105, 108, 23, 49,  48,  33, 37};
};

TEST_F(Keys, CodesMapToLinesAndOtherEventsAreIgnored) {
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(DD_KEYBOARD_nLineOfCode(kCodes[i]), i);
    EXPECT_EQ(DD_KEYBOARD_nLineOfCode(999), -1);
    line(999, 1);                      // unknown code
    DD_KEYBOARD_vApplyEvent(1, 46, 2); // device repeat
    DD_KEYBOARD_vApplyEvent(4, 46, 1); // not a key event
    EXPECT_FALSE(H_KEYBOARD_bProcessKeys());
    EXPECT_FALSE(H_KEYBOARD_bIsPowerPressed());
}

TEST_F(Keys, PressAndReleaseAcrossPollsLowestKeyFirst) {
    line(28, 1); // VIEW
    line(50, 1); // MENU
    EXPECT_TRUE(H_KEYBOARD_bProcessKeys());
    auto ev = fetch_all();
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0].key, HKEY_MENU);
    EXPECT_EQ(ev[1].key, HKEY_VIEW);
    EXPECT_EQ(ev[1].state, KEY_DOWN);
    EXPECT_TRUE(H_KEYBOARD_bIsDown(HKEY_VIEW));
    line(28, 0);
    line(50, 0);
    EXPECT_TRUE(H_KEYBOARD_bProcessKeys());
    ev = fetch_all();
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0].state, KEY_UP);
    // Pressed and released between two polls: nothing.
    line(46, 1);
    line(46, 0);
    EXPECT_FALSE(H_KEYBOARD_bProcessKeys());
    EXPECT_TRUE(fetch_all().empty());
    EXPECT_FALSE(H_KEYBOARD_bIsDown(99));
}

TEST_F(Keys, CursorDirectionsInFourAndEightWayModes) {
    struct Case {
        std::vector<U16> codes;
        CURSOR_MODE mode;
        CURSOR_POSITION want;
    } cases[] = {
        {{105}, CURSOR_4, CURSOR_NORTH},
        {{108}, CURSOR_4, CURSOR_SOUTH},
        {{23}, CURSOR_4, CURSOR_WEST},
        {{49}, CURSOR_4, CURSOR_EAST},
        {{105, 23}, CURSOR_4, CURSOR_ILLEGAL},
        {{105, 23}, CURSOR_8, CURSOR_NORTH_WEST},
        {{108, 49}, CURSOR_8, CURSOR_SOUTH_EAST},
        {{105, 108}, CURSOR_8, CURSOR_ILLEGAL},
        {{105, 108}, CURSOR_4, CURSOR_ILLEGAL},
        {{23, 49, 105}, CURSOR_8, CURSOR_ILLEGAL},
    };
    for (const Case& c : cases) {
        H_KEYBOARD_vSetupKey(HKEY_CURSOR, FALSE, FALSE, c.mode);
        for (U16 code : c.codes)
            line(code, 1);
        EXPECT_TRUE(H_KEYBOARD_bProcessKeys());
        auto ev = fetch_all();
        ASSERT_EQ(ev.size(), 1u);
        EXPECT_EQ(ev[0].key, HKEY_CURSOR);
        EXPECT_EQ(ev[0].cursor, c.want) << c.codes.size() << " lines, mode " << c.mode;
        for (U16 code : c.codes)
            line(code, 0);
        H_KEYBOARD_bProcessKeys();
        fetch_all();
    }
}

TEST_F(Keys, RepeatsAfterHalfASecondWithCounts) {
    H_KEYBOARD_vSetupKey(HKEY_ZOOM_IN, TRUE, TRUE, NOT_CURSOR_KEY);
    line(106, 1);
    EXPECT_TRUE(H_KEYBOARD_bProcessKeys());
    auto ev = fetch_all();
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].count, 1u);
    // However slow the machine, after 520 ms at least the first repeat is due
    // and at most one repeat per 200 ms more has come.
    std::this_thread::sleep_for(std::chrono::milliseconds(520));
    EXPECT_TRUE(H_KEYBOARD_bProcessKeys());
    ev = fetch_all();
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].state, KEY_DOWN);
    EXPECT_EQ(ev[0].count, 2u);
    std::this_thread::sleep_for(std::chrono::milliseconds(210));
    H_KEYBOARD_bProcessKeys();
    ev = fetch_all();
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].count, 3u);
    line(106, 0);
    H_KEYBOARD_bProcessKeys();
    fetch_all();
}

TEST_F(Keys, KeysHeldAtStartGiveNoEvent) {
    line(46, 1);
    H_KEYBOARD_vInit();
    EXPECT_TRUE(H_KEYBOARD_bIsDown(HKEY_POWER));
    EXPECT_TRUE(H_KEYBOARD_bIsPowerPressed());
    EXPECT_TRUE(fetch_all().empty());
    line(46, 0);
}

} // namespace

namespace {

TEST(KeysFake, FakeKeyTogglesItsLine) {
    // Pressed for 100 ms, released for 250 ms, over and over.
    opt_fakekey = 2;
    U8 lines[16];
    bool seen_down = false, seen_up_after = false;
    ASSERT_TRUE(ptest::eventually([&] {
        DD_KEYBOARD_vGetState(lines);
        if (lines[2]) seen_down = true;
        if (seen_down && !lines[2]) seen_up_after = true;
        return seen_up_after;
    }));
    opt_fakekey = 99; // not a line: ignored
    DD_KEYBOARD_vGetState(lines);
    opt_fakekey = -1;
}

} // namespace
