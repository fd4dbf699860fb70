// The menu task: value editing (steps, limits, acceleration, variable
// steps, angle wrap), the arrows, the filing of declarations, and menus
// opened, nested, edited and closed through the keypad in the running
// tasks, with reviewed pictures of a hot menu, a main menu with a
// sub-menu, a slider being edited and a confirmation box.
#include "ui_test.h"

#include "support/mail.h"

#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "graphics/color.h"
#include "graphics/g_nav_icons.h"
#include "graphics/graphics.h"
#include "graphics/icons.h"
#include "lang/nav.h"
#include "lang/system.h"
#include "navstore/store/t_nav_init.h"
#include "navstore/store/t_nav_store.h"
#include "ui/framework/t_menu.h"
#include "ui/framework/t_menu_internal.h"
#include "ui/client/menu_rows.h"
#include "ui/client/u_menu.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <gtest/gtest.h>

namespace {

using namespace uitest;
using tmenu::MenuLock;

#define TEXT22(t)                                                                                  \
    { t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t }

LANG_TEXT kTestTab = TEXT22("Tests");
LANG_TEXT kGain = TEXT22("Gain");
LANG_TEXT kMode = TEXT22("Mode");
LANG_TEXT kReset = TEXT22("Reset");
LANG_TEXT kMore = TEXT22("More");
LANG_TEXT kMoreMenu = TEXT22("More Settings");
LANG_TEXT kRange = TEXT22("Range");
LANG_TEXT kDepth = TEXT22("Depth");
LANG_TEXT kAuto = TEXT22("Auto");
LANG_TEXT kManual = TEXT22("Manual");
LANG_TEXT kFast = TEXT22("Fast");
LANG_TEXT kInfoMenu = TEXT22("Waypoint");
LANG_TEXT kGoTo = TEXT22("Go To");
LANG_TEXT kFloat = TEXT22("Heading Hold");
LANG_TEXT kAngle = TEXT22("Heading");
LANG_TEXT kPick = TEXT22("Pick");
LANG_TEXT kFar = TEXT22("Far");

LANG_TEXT* const kModes[] = {&kAuto, &kManual, &kFast};
constexpr U32 kModeValues[] = {0, 1, 2};

constexpr FOURCHARID kGainKey = FCID("SMG1"), kModeKey = FCID("SMM1"), kRangeKey = FCID("SMR1"),
                     kAngleKey = FCID("SMA1"), kPickKey = FCID("SMP1"), kFastKey = FCID("SMF1");
const MENU_LIMITS kGainLimits[] = {{U_NONE, 0.0f, 10.0f, 0.5f}};
const MENU_LIMITS kRangeLimits[] = {{U_NONE, 0.0f, 1000.0f, 1.0f}};

constexpr LAYER_ID kView = DEVELOPMENT_VIEW_PRIORITY;

std::atomic<int> g_resets{0}, g_gotos{0}, g_exits{0};
void on_reset() {
    ++g_resets;
}
void on_goto() {
    ++g_gotos;
}
void on_exit() {
    ++g_exits;
}

U32 cmnu() {
    U32 v = 0;
    H_DATABASE_bFetchU32(FCID("CMNU"), &v, nullptr, nullptr);
    return v;
}

F32 fetch_float(FOURCHARID k) {
    F32 v = -1;
    H_DATABASE_bFetchFloat(k, &v, nullptr, nullptr);
    return v;
}

S32 fetch_s32(FOURCHARID k) {
    S32 v = -1;
    H_DATABASE_bFetchS32(k, &v, nullptr, nullptr);
    return v;
}

// A key event straight into the menu task's mailbox, as the keyboard task
// sends it.
// `pressed_ms` stamps it with the time of the press (0: no stamp).
void key_mail(U32 key, KEY_STATE state, U32 count, CURSOR_POSITION cursor, U32 pressed_ms = 0) {
    MSG_KEY_CHANGE* m =
        support::key_mail(support::key_change(key, state, cursor, count, pressed_ms));
    L_MBOX_Send(M_MENU, &m->header.msghdr, MSG_PRIORITY_HIGHEST, 0);
}

// ---- editing, without the task

struct Edit {
    const char* what;
    DATA_FORMAT format;
    double from, lo, hi, step;
    U32 count;
    bool up;
    double want;
    BOOLEAN moved;
};

DB_DATA_TYPE as(DATA_FORMAT f, double v) {
    DB_DATA_TYPE d{};
    if (f == DF_FLOAT)
        d.fVal = static_cast<F32>(v);
    else if (f == DF_UNSIGNED32)
        d.u32Val = static_cast<U32>(v);
    else
        d.s32Val = static_cast<S32>(v);
    return d;
}

double of(DATA_FORMAT f, DB_DATA_TYPE d) {
    if (f == DF_FLOAT) return d.fVal;
    if (f == DF_UNSIGNED32) return d.u32Val;
    return d.s32Val;
}

TEST(MenuEditing, StepsSnapAndStopAtTheLimits) {
    const Edit cases[] = {
        {"1.3 by 0.5 snaps to 2.0", DF_FLOAT, 1.3, 0, 10, 0.5, 1, true, 2.0, TRUE},
        {"float at its maximum", DF_FLOAT, 10, 0, 10, 0.5, 1, true, 10, FALSE},
        {"float clamps at the maximum", DF_FLOAT, 9.8, 0, 10, 0.5, 3, true, 10, TRUE},
        {"float down clamps at the minimum", DF_FLOAT, 0.2, 0, 10, 0.5, 1, false, 0, TRUE},
        {"float at its minimum", DF_FLOAT, 0, 0, 10, 0.5, 1, false, 0, FALSE},
        {"unsigned by 11 steps of 1", DF_UNSIGNED32, 3, 0, 100, 1, 11, true, 14, TRUE},
        {"unsigned wrapping past zero stops at the minimum", DF_UNSIGNED32, 5, 2, 100, 1, 10, false,
         2, TRUE},
        {"unsigned at its minimum", DF_UNSIGNED32, 2, 2, 100, 1, 1, false, 2, FALSE},
        {"signed up to the maximum", DF_SIGNED32, -5, -10, 10, 1, 20, true, 10, TRUE},
        {"signed down to the minimum", DF_SIGNED32, 3, -2, 10, 1, 10, false, -2, TRUE},
    };
    for (const Edit& c : cases) {
        const DATA_TYPE type = c.format == DF_FLOAT        ? D_FLOAT
                               : c.format == DF_UNSIGNED32 ? D_UNSIGNED32
                                                           : D_SIGNED32;
        DB_DATA_TYPE value{}, units = as(c.format, c.from);
        const BOOLEAN moved =
            c.up ? tmenu::T_MENU_bIncrementValue(type, &value, &units, c.format, U_NONE,
                                                 as(c.format, c.hi), as(c.format, c.step), c.count)
                 : tmenu::T_MENU_bDecrementValue(type, &value, &units, c.format, U_NONE,
                                                 as(c.format, c.lo), as(c.format, c.hi),
                                                 as(c.format, c.step), c.count);
        EXPECT_EQ(moved, c.moved) << c.what;
        EXPECT_NEAR(of(c.format, units), c.want, 1e-5) << c.what;
        EXPECT_NEAR(of(c.format, value), c.want, 1e-5) << c.what << " (stored)";
    }
}

TEST(MenuEditing, VariableStepsAndPrecision) {
    // Steps 1 up to 10, 5 up to 50, 10 above; the count drops to 1 where a
    // boundary is crossed.
    struct Case {
        F32 value;
        U32 count;
        bool up;
        tmenu::STEP_LEVEL step;
        U32 countAfter;
    };
    const Case cases[] = {
        {5, 1, true, tmenu::VAR_STEP_1, 1},   {9, 1, true, tmenu::VAR_STEP_1, 1},
        {10, 1, true, tmenu::VAR_STEP_2, 1},  {8, 3, true, tmenu::VAR_STEP_2, 1},
        {20, 3, true, tmenu::VAR_STEP_2, 3},  {46, 1, true, tmenu::VAR_STEP_3, 1},
        {60, 2, true, tmenu::VAR_STEP_3, 2},  {5, 2, false, tmenu::VAR_STEP_1, 2},
        {30, 1, false, tmenu::VAR_STEP_2, 1}, {12, 1, false, tmenu::VAR_STEP_2, 1},
        {70, 1, false, tmenu::VAR_STEP_3, 1}, {55, 1, false, tmenu::VAR_STEP_2, 1},
    };
    for (const Case& c : cases) {
        U32 n = c.count;
        EXPECT_EQ(tmenu::T_MENU_eGetStepLevel(c.value, 10, 50, &n, c.up), c.step)
            << c.value << (c.up ? " up" : " down");
        EXPECT_EQ(n, c.countAfter) << c.value << (c.up ? " up" : " down");
    }
    const struct {
        F32 step;
        U8 decimals;
    } precisions[] = {{1, 0}, {10, 0}, {0.5f, 1}, {0.25f, 2}, {0.125f, 3}};
    for (const auto& p : precisions)
        EXPECT_EQ(tmenu::T_MENU_u8FindPrecision(p.step), p.decimals) << p.step;
    char text[12];
    U_MENU_vPrecisionFormat(text, 2.5f, 5);
    EXPECT_STREQ(text, "2.500");
}

TEST(MenuEditing, ArrowsAreStackedLines) {
    static U32 pixels[32 * 32];
    BITMAP b;
    G_BUFFERS_pCreateBitmap(32, 32, &b, pixels);
    const struct {
        void (*draw)(BITMAP*, const POINT*, U32, COLOR);
        U32 size;
        bool vertical; // lines run up the screen (left and right arrows)
        int dir;
        std::vector<int> lengths;
    } arrows[] = {
        {U_MENU_vDrawArrowRight, 8, true, +1, {7, 5, 3, 1}},
        {U_MENU_vDrawArrowLeft, 5, true, -1, {5, 3, 1}},
        {U_MENU_vDrawArrowUp, 7, false, +1, {7, 5, 3, 1}},
        {U_MENU_vDrawArrowDown, 1, false, -1, {1}},
    };
    for (const auto& a : arrows) {
        G_BMP_vSet(&b, 0);
        const POINT anchor{16, 16};
        a.draw(&b, &anchor, a.size, 0xFFFF);
        std::vector<int> lengths;
        for (int i = 0; i < 16; ++i) {
            int n = 0;
            for (int j = -16; j < 16; ++j) {
                const int x = a.vertical ? 16 + a.dir * i : 16 + j;
                const int y = a.vertical ? 16 + j : 16 + a.dir * i;
                // Stored top row first.
                if (x >= 0 && x < 32 && y >= 0 && y < 32 &&
                    G_PIXEL_colorGetPhysicalPixel(&b, x, 31 - y) == 0xFFFF)
                    ++n;
            }
            if (n) lengths.push_back(n);
        }
        EXPECT_EQ(lengths, a.lengths) << "size " << a.size;
    }
}

TEST(MenuEditing, OpenSubMenuColumnStaysOnTheScreen) {
    // Five choices of rows 30 high opened on a row at y 20: the top box
    // would start at 95 and is raised by 30 until the lowest is on the
    // screen (125); its top edge is row 154.
    static U32 pixels[800 * 480];
    BITMAP b;
    G_BUFFERS_pCreateBitmap(800, 480, &b, pixels);
    G_BMP_vSet(&b, 0x0841);
    LANG_TEXT* const choices[] = {&kAuto, &kManual, &kFast, &kAuto, &kManual};
    CONTROL_PARAMETERS p{};
    p.submenu.pSubMenuChoices = choices;
    p.submenu.numberChoices = 5;
    p.submenu.bIsActive = TRUE;
    const POINT anchor{100, 20};
    U_MENU_vDrawControlSubMenu(&b, &anchor, 0, &p, 200, 30);
    const int x = 100 - 1 + 200 + 10;
    int top = -1, bottom = 480;
    for (int y = 0; y < 480; ++y)
        if (G_PIXEL_colorGetPhysicalPixel(&b, x, 479 - y) != 0x0841) {
            top = std::max(top, y);
            bottom = std::min(bottom, y);
        }
    EXPECT_EQ(top, 125 + 29);
    EXPECT_EQ(bottom, 125 - 4 * 29);
}

// ---- the running task

class MenuTask : public ::testing::Test {
  protected:
    void SetUp() override {
        start_ui();
        set_clock(s_now);
        // Once the tasks are started anew (after the kernel reset, which
        // emptied the settings database too).
        float gain = 0.0f;
        if (!H_DATABASE_bFetchFloat(kGainKey, &gain, nullptr, nullptr)) declare();
        ASSERT_TRUE(register_layer(paint_view, kView, USED_BY_NONE, 0));
        set_view(kView);
        // Each test starts from the same settings (the pictures show them).
        H_DATABASE_bUpdateValueFloat(kGainKey, 2.0f, P_NORMAL);
        H_DATABASE_bUpdateValueU32(kModeKey, 1, P_NORMAL);
        H_DATABASE_bUpdateValueFloat(kRangeKey, 0.0f, P_NORMAL);
        close_all();
        MenuLock lock;
        tmenu::s.activeTab = ALARM_TAB_PRIORITY;
    }
    void TearDown() override {
        close_all();
        clear_layers();
        real_clock();
    }

    // What a task of the unit would declare: a tab with a sub-menu entry,
    // a sub-menu, a hot menu with a slider, a selector and a confirmed
    // action, an info menu, and the settings they edit.
    static void declare() {
        H_DATABASE_bUpdateEverythingFloat(kGainKey, 2.0f, P_NORMAL, D_FLOAT, nullptr,
                                          DB_NO_TIMEOUT);
        H_DATABASE_bUpdateEverythingU32(kModeKey, 1, P_NORMAL, D_UNSIGNED32, nullptr,
                                        DB_NO_TIMEOUT);
        H_DATABASE_bUpdateEverythingFloat(kRangeKey, 0.0f, P_NORMAL, D_FLOAT, nullptr,
                                          DB_NO_TIMEOUT);
        ASSERT_TRUE(U_MENU_bRegisterTab(&kTestTab, SONAR_TAB_PRIORITY, &SonarTab_icon, M_BASIC));
        LANG_TEXT* const choices[] = {&kMore};
        LANG_TEXT* const names[] = {&kMoreMenu};
        static LANG_TEXT* const sChoices[] = {choices[0]};
        static LANG_TEXT* const sNames[] = {names[0]};
        U_MENU_bRegisterMainSubMenu(&kMore, &kTestTab, MENU_PRIORITY_1, sChoices, sNames, nullptr,
                                    1, M_BASIC);
        U_MENU_bRegisterMainSliderMenu(&kRange, &kTestTab, MENU_PRIORITY_2, kRangeKey, kRangeLimits,
                                       nullptr, nullptr, nullptr, M_BASIC);
        U_MENU_bRegisterSubMenuSelectorMenu(&kMode, &kMoreMenu, nullptr, MENU_PRIORITY_1, kModeKey,
                                            3, kModes, kModeValues, M_BASIC);
        U_MENU_bRegisterSubMenuSliderMenu(&kGain, &kMoreMenu, nullptr, MENU_PRIORITY_2, kGainKey,
                                          kGainLimits, &lang::Off, nullptr, nullptr, M_BASIC);
        U_MENU_bRegisterHotSliderMenu(&kGain, &Sens_icon, MENU_PRIORITY_1, kGainKey, kGainLimits,
                                      &lang::Off, nullptr, nullptr, M_BASIC, kView,
                                      SPLIT_FULL_WINDOW);
        U_MENU_bRegisterHotSelectorMenu(&kMode, &quad_layout_icon, MENU_PRIORITY_2, kModeKey, 3,
                                        kModes, kModeValues, M_BASIC, kView, SPLIT_FULL_WINDOW);
        U_MENU_bRegisterHotActionMenu(&kReset, &clear_icon, MENU_PRIORITY_3, on_reset, TRUE,
                                      M_BASIC, kView, SPLIT_FULL_WINDOW);
        U_MENU_bRegisterInfoMenu(&kInfoMenu);
        U_MENU_bRegisterInfoActionMenu(&kGoTo, &kInfoMenu, MENU_GO_TO, on_goto, FALSE, M_BASIC);
    }

    static void paint_view(BITMAP* b, WINDOW_SPECIFICATION_POINTER) { G_BMP_vSet(b, 0x4208); }

    // Time for left and right: they are ignored for 500 ms after up, down
    // or the opening of a hot menu.
    static void pass_time() {
        s_now += 1000;
        set_clock(s_now);
    }

    static void close_all() {
        T_MENU_vRemoveMenus();
        menu_settle();
    }

    // Closes the quick menu and gives back the keys it took that a close
    // leaves it (MENU and the zoom keys), as the start-up task does when
    // the owner leaves it: the keyboard's registrations outlive the
    // kernel reset between the tests, and the keys would stay with the
    // menu task in the tests after.
    static void end_quick_menu() {
        close_all();
        U_KEYBOARD_bUnregisterKeys(M_MENU, KEY_MASK_MENU | KEY_MASK_ZOOM_IN | KEY_MASK_ZOOM_OUT);
        settle();
    }

    static void press(const char* name) {
        tap(name);
        menu_settle();
    }

    static std::vector<U16> shown() { return screen_after_menu(s_now); }

    static U32 s_now;
};
U32 MenuTask::s_now = 100000;

TEST_F(MenuTask, HotMenuOpensAndItsSliderWritesAtTheRelease) {
    press("MENU");
    ASSERT_EQ(cmnu(), ZIPMENU_MENU);
    // Right on the slider within 500 ms of the opening does nothing.
    press("RIGHT");
    EXPECT_FLOAT_EQ(fetch_float(kGainKey), 2.0f);
    EXPECT_TRUE(matches_golden("menu_hot", shown(), 800, 480));
    pass_time();
    // Held (a press without its release, sent as the keyboard task sends
    // it, so no repeat can come in between): the value moves, the setting
    // is written at the release.
    key_mail(KEY_MASK_CURSOR, KEY_DOWN, 1, CURSOR_EAST);
    menu_settle();
    {
        MenuLock lock;
        ASSERT_NE(tmenu::selected_item(), nullptr);
        EXPECT_FLOAT_EQ(tmenu::selected_item()->unitsValue.fVal, 2.5f);
    }
    EXPECT_FLOAT_EQ(fetch_float(kGainKey), 2.0f) << "not while held";
    EXPECT_TRUE(matches_golden("menu_slider", shown(), 800, 480));
    key_mail(KEY_MASK_CURSOR, KEY_UP, 1, CURSOR_EAST);
    menu_settle();
    EXPECT_FLOAT_EQ(fetch_float(kGainKey), 2.5f);
    // EXIT closes; the next EXIT within 400 ms stays with the menu task.
    press("EXIT");
    EXPECT_EQ(cmnu(), NO_MENU);
}

// What the open menu shows is kept by the menu task, not by its draws: a
// setting another task changes while its row is shown is shown, and a hot
// menu whose entries are all withdrawn closes, each once the task has read
// its mail, whether a frame was drawn meanwhile or not.
TEST_F(MenuTask, ShownRowsFollowTheirSettingsAndEntries) {
    press("MENU");
    ASSERT_EQ(cmnu(), ZIPMENU_MENU);
    const auto shown_text = [](LANG_TEXT* title) {
        MenuLock lock;
        for (S32 i = 0; i < tmenu::s.numActiveMenuItems; ++i) {
            const tmenu::MENU_ITEM* it = tmenu::s.activeMenuList[i];
            if (it && it->pMenuTitle == title) return std::string(it->value_string);
        }
        return std::string("(no row)");
    };
    EXPECT_EQ(shown_text(&kGain), "2.0");
    EXPECT_EQ(shown_text(&kMode), "Manual");
    H_DATABASE_bUpdateValueFloat(kGainKey, 7.5f, P_NORMAL);
    H_DATABASE_bUpdateValueU32(kModeKey, 2, P_NORMAL);
    menu_settle();
    EXPECT_EQ(shown_text(&kGain), "7.5");
    EXPECT_EQ(shown_text(&kMode), "Fast");
    close_all();

    constexpr LAYER_ID v = ACCESSORY_22_VIEW_PRIORITY;
    U_MENU_bRegisterHotActionMenu(&kDepth, nullptr, MENU_PRIORITY_1, on_reset, FALSE, M_BASIC, v,
                                  SPLIT_FULL_WINDOW);
    menu_settle();
    T_MENU_vActivateSpecifiedHotMenu(v);
    ASSERT_EQ(cmnu(), ZIPMENU_MENU);
    U_MENU_bUnregisterHotMenuItem(&kDepth, v, SPLIT_FULL_WINDOW);
    menu_settle();
    EXPECT_EQ(cmnu(), NO_MENU);
}

// The side keys' quiet time counts from the presses, not from when the
// menu task gets to them: on a loaded unit, a RIGHT pressed well after the
// hot menu opened is taken though the task handles both at one moment, and
// a RIGHT pressed at once is ignored however late it is handled.
TEST_F(MenuTask, TheSideKeysQuietTimeCountsFromThePresses) {
    const auto slider_value = [] {
        MenuLock lock;
        return tmenu::selected_item() ? tmenu::selected_item()->unitsValue.fVal : -1.0f;
    };
    struct Case {
        U32 right_after_ms; // the RIGHT's press after the MENU's
        U32 handled_at_ms;  // the task's clock when it handles both
        float value;
    };
    for (const Case& c : {Case{600, 0, 2.5f}, Case{100, 1000, 2.0f}}) {
        SCOPED_TRACE(c.right_after_ms);
        s_now += 10000;
        set_clock(s_now + c.handled_at_ms);
        key_mail(KEY_MASK_MENU, KEY_DOWN, 1, CURSOR_UP, s_now);
        menu_settle();
        ASSERT_EQ(cmnu(), ZIPMENU_MENU);
        key_mail(KEY_MASK_CURSOR, KEY_DOWN, 1, CURSOR_EAST, s_now + c.right_after_ms);
        menu_settle();
        EXPECT_FLOAT_EQ(slider_value(), c.value);
        key_mail(KEY_MASK_CURSOR, KEY_UP, 1, CURSOR_EAST, s_now + c.right_after_ms + 100);
        close_all();
        s_now += c.handled_at_ms;
        H_DATABASE_bUpdateValueFloat(kGainKey, 2.0f, P_NORMAL);
    }
}

TEST_F(MenuTask, HeldCursorAcceleratesAfterTwentyEvents) {
    press("MENU");
    press("MENU");
    ASSERT_EQ(cmnu(), MAIN_MENU);
    pass_time();
    // Alarms is first; the test tab is next.
    press("RIGHT");
    press("DOWN");
    press("DOWN");
    {
        MenuLock lock;
        ASSERT_NE(tmenu::selected_item(), nullptr);
        ASSERT_EQ(tmenu::selected_item()->pMenuTitle, &kRange);
    }
    pass_time();
    // 30 events: 1 step for each of the first 19, then 1, 2, ... 11.
    for (U32 count = 1; count <= 30; ++count)
        key_mail(KEY_MASK_CURSOR, KEY_DOWN, count, CURSOR_EAST);
    menu_settle();
    EXPECT_FLOAT_EQ(fetch_float(kRangeKey), 0.0f) << "written at the release only";
    key_mail(KEY_MASK_CURSOR, KEY_UP, 30, CURSOR_EAST);
    menu_settle();
    EXPECT_FLOAT_EQ(fetch_float(kRangeKey), 19.0f + 66.0f);
    // Reversing while held writes what was reached before the reversal.
    key_mail(KEY_MASK_CURSOR, KEY_DOWN, 1, CURSOR_EAST);
    key_mail(KEY_MASK_CURSOR, KEY_DOWN, 1, CURSOR_WEST);
    menu_settle();
    EXPECT_FLOAT_EQ(fetch_float(kRangeKey), 86.0f);
    key_mail(KEY_MASK_CURSOR, KEY_UP, 1, CURSOR_WEST);
    menu_settle();
    EXPECT_FLOAT_EQ(fetch_float(kRangeKey), 85.0f);
}

TEST_F(MenuTask, MainMenuNestsASubMenuAndEditsThere) {
    press("MENU");
    press("MENU");
    ASSERT_EQ(cmnu(), MAIN_MENU);
    pass_time();
    press("RIGHT");
    press("DOWN");
    pass_time();
    press("RIGHT"); // "More" has one choice: its sub-menu opens at once
    ASSERT_EQ(cmnu(), MAIN_SUB_MENU);
    EXPECT_TRUE(matches_golden("menu_main_sub", shown(), 800, 480));
    // A selector writes at once; at its first choice left is refused.
    pass_time();
    press("LEFT");
    U32 mode = 9;
    H_DATABASE_bFetchU32(kModeKey, &mode, nullptr, nullptr);
    EXPECT_EQ(mode, 0u);
    press("LEFT");
    H_DATABASE_bFetchU32(kModeKey, &mode, nullptr, nullptr);
    EXPECT_EQ(mode, 0u);
    // EXIT leaves the sub-menu with "More" selected again, then the list,
    // then the menu.
    press("EXIT");
    EXPECT_EQ(cmnu(), MAIN_MENU);
    {
        MenuLock lock;
        ASSERT_NE(tmenu::selected_item(), nullptr);
        EXPECT_EQ(tmenu::selected_item()->pMenuTitle, &kMore);
    }
    press("EXIT");
    EXPECT_EQ(cmnu(), MAIN_MENU);
    press("EXIT");
    EXPECT_EQ(cmnu(), NO_MENU);
}

// An owner above the menus is asked, by the sub-menu's name, before one of
// its sub-menus opens, and may keep it closed.
LANG_TEXT* s_pAskedFor = nullptr;
bool s_bRefuse = false;
BOOLEAN ask_owner(LANG_TEXT* pName) {
    s_pAskedFor = pName;
    return s_bRefuse ? FALSE : TRUE;
}

TEST_F(MenuTask, AnOwnerMayKeepItsSubMenuClosed) {
    static constexpr MENU_SUB_MENU_CALLS kOwner = {ask_owner};
    T_MENU_vSetSubMenuCalls(&kOwner);
    for (bool refuse : {true, false}) {
        s_bRefuse = refuse;
        s_pAskedFor = nullptr;
        press("MENU");
        press("MENU");
        ASSERT_EQ(cmnu(), MAIN_MENU);
        pass_time();
        press("RIGHT");
        press("DOWN");
        pass_time();
        press("RIGHT");
        EXPECT_EQ(s_pAskedFor, &kMoreMenu) << refuse;
        EXPECT_EQ(cmnu(), refuse ? MAIN_MENU : MAIN_SUB_MENU) << refuse;
        close_all();
        MenuLock lock; // the next round starts from the same tab
        tmenu::s.activeTab = ALARM_TAB_PRIORITY;
    }
    T_MENU_vSetSubMenuCalls(nullptr);
}

TEST_F(MenuTask, ConfirmedActionRunsOnTheSecondRight) {
    press("MENU");
    ASSERT_EQ(cmnu(), ZIPMENU_MENU);
    press("UP"); // wraps to the last entry, "Reset"
    pass_time();
    const int before = g_resets;
    press("RIGHT");
    {
        MenuLock lock;
        EXPECT_TRUE(tmenu::s.bConfirmActive);
    }
    EXPECT_EQ(g_resets, before);
    EXPECT_TRUE(matches_golden("menu_confirm", shown(), 800, 480));
    press("DOWN"); // refused while the box is up
    pass_time();
    press("RIGHT");
    EXPECT_EQ(g_resets, before + 1);
    {
        MenuLock lock;
        EXPECT_FALSE(tmenu::s.bConfirmActive);
    }
    // LEFT withdraws a confirmation without the action.
    pass_time();
    press("RIGHT");
    press("LEFT");
    EXPECT_EQ(g_resets, before + 1);
    press("EXIT");
    EXPECT_EQ(cmnu(), NO_MENU);
}

TEST_F(MenuTask, InfoFloatingAndSingleCentredMenus) {
    // Info menu: the entries offered are those named; INFO closes it.
    LANG_TEXT* const offered[] = {&kGoTo};
    U_MENU_ActivateInfoMenu(&kInfoMenu, offered, 1);
    menu_settle();
    ASSERT_EQ(cmnu(), INFO_MENU);
    pass_time();
    const int gotos = g_gotos;
    press("RIGHT");
    EXPECT_EQ(g_gotos, gotos + 1);
    EXPECT_EQ(cmnu(), NO_MENU) << "an info action closes the menus first";

    // Floating menu with an angle: 359 wraps to 0, 1 back to 360.
    H_DATABASE_bUpdateEverythingS32(kAngleKey, 359, P_NORMAL, D_SIGNED32, nullptr, DB_NO_TIMEOUT);
    U_MENU_bRegisterFloatingMenu(&kFloat, nullptr, on_exit, TRUE, "A name much too long to keep");
    U_MENU_bRegisterFloatingMenuAngleAdjustItem(&kFloat, &kAngle, nullptr, nullptr, MENU_PRIORITY_0,
                                                kAngleKey, 0, 360, 1, TRUE, nullptr, nullptr,
                                                M_BASIC);
    U_MENU_ActivateFloatingMenu(&kFloat);
    menu_settle();
    ASSERT_EQ(cmnu(), FLOATING_MENU);
    {
        MenuLock lock;
        EXPECT_STREQ(tmenu::s.floatingMenus[tmenu::s.activeFloatingMenu].aStrAltName,
                     "A name much too lon");
    }
    press("RIGHT");
    EXPECT_EQ(fetch_s32(kAngleKey), 0);
    press("RIGHT");
    press("LEFT");
    EXPECT_EQ(fetch_s32(kAngleKey), 360);
    const int exits = g_exits;
    press("EXIT");
    EXPECT_EQ(cmnu(), NO_MENU);
    EXPECT_EQ(g_exits, exits + 1);

    // Single-centred selector, not shown: the task that uses it sends the
    // keys itself and reads the value text; its choices loop.
    H_DATABASE_bUpdateEverythingU32(kPickKey, 2, P_NORMAL, D_UNSIGNED32, nullptr, DB_NO_TIMEOUT);
    U_MENU_bRegisterSingleCenteredMenuSelectorMenu(&kPick, kPickKey, 3, kModes, kModeValues, FALSE,
                                                   TRUE);
    menu_settle();
    ASSERT_EQ(cmnu(), SINGLE_CENTERED_MENU);
    char text[32] = "";
    T_MENU_vGetSelection(&kPick, text);
    EXPECT_STREQ(text, "Fast");
    key_mail(KEY_MASK_CURSOR, KEY_DOWN, 1, CURSOR_EAST);
    key_mail(KEY_MASK_CURSOR, KEY_UP, 1, CURSOR_EAST);
    menu_settle();
    T_MENU_vGetSelection(&kPick, text);
    EXPECT_STREQ(text, "Auto");
    T_MENU_vDoRemoveSingleCenteredMenu();
    EXPECT_EQ(cmnu(), NO_MENU);
}

// ---- filing

struct Listed {
    std::vector<LANG_TEXT*> titles;
    S16 count;
};

Listed tab_list(TAB_PRIORITY slot) {
    menu_settle();
    MenuLock lock;
    Listed l{{}, tmenu::s.mainMenuTabs[slot].list.numMenuItems};
    for (const tmenu::MENU_ITEM* it = tmenu::s.mainMenuTabs[slot].list.pFirstItem; it;
         it = it->pNextMenu)
        l.titles.push_back(it->pMenuTitle);
    return l;
}

LANG_TEXT kA = TEXT22("A"), kB = TEXT22("B"), kC = TEXT22("C"), kD = TEXT22("D"), kE = TEXT22("E"),
          kF = TEXT22("F"), kOrderTab = TEXT22("Order");

void action_item(LANG_TEXT* title, LANG_TEXT* tab, S32 priority) {
    U_MENU_bRegisterMainActionMenu(title, tab, static_cast<MENU_PRIORITY>(priority), on_reset,
                                   FALSE, M_BASIC);
}

TEST_F(MenuTask, ItemsAreFiledInPriorityOrder) {
    ASSERT_TRUE(U_MENU_bRegisterTab(&kOrderTab, DATA_TAB_PRIORITY, nullptr, M_BASIC));
    action_item(&kA, &kOrderTab, 50);
    action_item(&kB, &kOrderTab, 50);
    action_item(&kC, &kOrderTab, NO_PRIORITY);
    action_item(&kD, &kOrderTab, 40);
    action_item(&kE, &kOrderTab, NO_PRIORITY);
    action_item(&kF, &kOrderTab, 50);
    Listed l = tab_list(DATA_TAB_PRIORITY);
    // An equal priority goes before the earlier ones but never before the
    // head; NO_PRIORITY keeps the order of arrival at the end.
    EXPECT_EQ(l.titles, (std::vector<LANG_TEXT*>{&kD, &kF, &kA, &kB, &kC, &kE}));
    EXPECT_EQ(l.count, 6);
    // Declared again: replaced where it stands.
    action_item(&kA, &kOrderTab, 10);
    l = tab_list(DATA_TAB_PRIORITY);
    EXPECT_EQ(l.titles, (std::vector<LANG_TEXT*>{&kD, &kF, &kA, &kB, &kC, &kE}));
    EXPECT_EQ(l.count, 6);
    U_MENU_bUnregisterMainMenuItem(&kF, &kOrderTab);
    l = tab_list(DATA_TAB_PRIORITY);
    EXPECT_EQ(l.titles, (std::vector<LANG_TEXT*>{&kD, &kA, &kB, &kC, &kE}));
    EXPECT_EQ(l.count, 5);
    U_MENU_bUnregisterTab(&kOrderTab);
    menu_settle();
}

// A table's rows between two catalogue places take places after the one
// above them: the tab shows them in the table's order, between their
// neighbours, whatever the order they are declared in and beside rows of
// other owners.
LANG_TEXT kBorders = TEXT22("Borders"), kFirstAfter = TEXT22("First after"),
          kSecondAfter = TEXT22("Second after"), kSoundings = TEXT22("Soundings"),
          kOther = TEXT22("Other owner");
constexpr auto kPlacedRows = menu_rows_placed<MENU_ROW>({
    menu_action(&kBorders, &kOrderTab, MENU_MAP_BORDERS, FALSE, M_BASIC),
    menu_action(&kFirstAfter, &kOrderTab, kPlaceAfterRowAbove, FALSE, M_BASIC),
    menu_action(&kSecondAfter, &kOrderTab, kPlaceAfterRowAbove, FALSE, M_BASIC),
    menu_action(&kSoundings, &kOrderTab, MENU_SPOT_SOUNDINGS, FALSE, M_BASIC),
});
static_assert(kPlacedRows[1].place == menu_place_after(MENU_MAP_BORDERS, 1));
static_assert(kPlacedRows[2].place == menu_place_after(MENU_MAP_BORDERS, 2));
static_assert(kPlacedRows[3].place == MENU_SPOT_SOUNDINGS);
static_assert(menu_catalogue_place(kPlacedRows[2].place) == MENU_MAP_BORDERS);

TEST_F(MenuTask, RowsBetweenTwoCataloguePlacesKeepTheirTablesOrder) {
    ASSERT_TRUE(U_MENU_bRegisterTab(&kOrderTab, DATA_TAB_PRIORITY, nullptr, M_BASIC));
    for (size_t i : {3u, 2u, 0u, 1u})
        register_menu_action_row(kPlacedRows[i], on_reset);
    action_item(&kOther, &kOrderTab, MENU_SPOT_SOUNDINGS + 1);
    action_item(&kA, &kOrderTab, MENU_CUSTOM_DETAIL_SETUP);
    Listed l = tab_list(DATA_TAB_PRIORITY);
    EXPECT_EQ(l.titles, (std::vector<LANG_TEXT*>{&kA, &kBorders, &kFirstAfter, &kSecondAfter,
                                                 &kSoundings, &kOther}));
    // Taken away and declared again, a row goes back to its place.
    unregister_menu_row(kPlacedRows[1]);
    register_menu_action_row(kPlacedRows[1], on_reset);
    l = tab_list(DATA_TAB_PRIORITY);
    EXPECT_EQ(l.titles, (std::vector<LANG_TEXT*>{&kA, &kBorders, &kFirstAfter, &kSecondAfter,
                                                 &kSoundings, &kOther}));
    U_MENU_bUnregisterTab(&kOrderTab);
    menu_settle();
}

// A table whose catalogue places do not follow its order, or that starts
// with a row after the one above, is refused (at compile time for a
// constexpr table).
TEST(MenuRowTables, ATableOutOfPlaceOrderIsRefused) {
    EXPECT_ANY_THROW(menu_rows_placed<MENU_ROW>({
        menu_action(&kSoundings, &kOrderTab, MENU_SPOT_SOUNDINGS, FALSE, M_BASIC),
        menu_action(&kBorders, &kOrderTab, MENU_MAP_BORDERS, FALSE, M_BASIC),
    }));
    EXPECT_ANY_THROW(menu_rows_placed<MENU_ROW>({
        menu_action(&kFirstAfter, &kOrderTab, kPlaceAfterRowAbove, FALSE, M_BASIC),
    }));
    // A catalogue place equal to the one above a row placed after it would
    // sort before that row.
    EXPECT_ANY_THROW(menu_rows_placed<MENU_ROW>({
        menu_action(&kBorders, &kOrderTab, MENU_MAP_BORDERS, FALSE, M_BASIC),
        menu_action(&kFirstAfter, &kOrderTab, kPlaceAfterRowAbove, FALSE, M_BASIC),
        menu_action(&kSoundings, &kOrderTab, MENU_MAP_BORDERS, FALSE, M_BASIC),
    }));
    // Equal catalogue places one after the other (rows of which one at a
    // time is shown) are taken.
    EXPECT_NO_THROW(menu_rows_placed<MENU_ROW>({
        menu_action(&kBorders, &kOrderTab, MENU_MAP_OFFSET, FALSE, M_BASIC),
        menu_action(&kSoundings, &kOrderTab, MENU_MAP_OFFSET, FALSE, M_BASIC),
    }));
}

// Tasks start apart: an item may come before its tab. It waits for the tab
// (a later declaration replacing it, a removal taking it away) and is filed
// when the tab comes.
TEST_F(MenuTask, ItemsDeclaredBeforeTheirTabWaitForIt) {
    action_item(&kA, &kOrderTab, 50);
    action_item(&kB, &kOrderTab, 40);
    action_item(&kC, &kOrderTab, 30);
    action_item(&kA, &kOrderTab, 20);
    U_MENU_bUnregisterMainMenuItem(&kC, &kOrderTab);
    EXPECT_EQ(tab_list(DATA_TAB_PRIORITY).count, 0);
    ASSERT_TRUE(U_MENU_bRegisterTab(&kOrderTab, DATA_TAB_PRIORITY, nullptr, M_BASIC));
    Listed l = tab_list(DATA_TAB_PRIORITY);
    EXPECT_EQ(l.titles, (std::vector<LANG_TEXT*>{&kA, &kB}));
    EXPECT_EQ(l.count, 2);
    // Once filed they wait no more: the tab removed and made again keeps
    // them once.
    U_MENU_bUnregisterTab(&kOrderTab);
    ASSERT_TRUE(U_MENU_bRegisterTab(&kOrderTab, DATA_TAB_PRIORITY, nullptr, M_BASIC));
    EXPECT_EQ(tab_list(DATA_TAB_PRIORITY).count, 2);
    U_MENU_bUnregisterMainMenuItem(&kA, &kOrderTab);
    U_MENU_bUnregisterMainMenuItem(&kB, &kOrderTab);
    U_MENU_bUnregisterTab(&kOrderTab);
    menu_settle();
}

TEST_F(MenuTask, TabOutsideTheTwelveSlotsIsDropped) {
    const TAB_PRIORITY bad[] = {NUM_TAB_PRIORITIES, static_cast<TAB_PRIORITY>(0xFFFFFFFFu)};
    for (TAB_PRIORITY p : bad)
        ASSERT_TRUE(U_MENU_bRegisterTab(&kFar, p, nullptr, M_BASIC));
    menu_settle();
    MenuLock lock;
    for (const tmenu::MENU_TAB& t : tmenu::s.mainMenuTabs)
        EXPECT_NE(t.pTabTitle, &kFar);
    EXPECT_LT(tmenu::s.lastTabIndex, tmenu::kTabs);
}

TEST_F(MenuTask, HotMenusPerViewAndSplit) {
    constexpr LAYER_ID v1 = ACCESSORY_20_VIEW_PRIORITY, v2 = ACCESSORY_21_VIEW_PRIORITY;
    // No hot menu for v1 yet: the item makes one for its split position.
    U_MENU_bRegisterHotActionMenu(&kA, nullptr, MENU_PRIORITY_1, on_reset, FALSE, M_BASIC, v1,
                                  SPLIT_LEFT_WINDOW);
    // v1 has a hot menu for another split only: dropped.
    U_MENU_bRegisterHotActionMenu(&kB, nullptr, MENU_PRIORITY_1, on_reset, FALSE, M_BASIC, v1,
                                  SPLIT_RIGHT_WINDOW);
    EXPECT_EQ(hot_items(v1, SPLIT_LEFT_WINDOW), (std::vector<LANG_TEXT*>{&kA}));
    EXPECT_FALSE(has_hot_menu(v1, SPLIT_RIGHT_WINDOW));
    // For every view: every hot menu now, and those made later.
    U_MENU_bRegisterHotActionMenu(&kC, nullptr, MENU_PRIORITY_2, on_reset, FALSE, M_BASIC,
                                  USED_BY_ALL, SPLIT_FULL_WINDOW);
    EXPECT_EQ(hot_items(v1, SPLIT_LEFT_WINDOW), (std::vector<LANG_TEXT*>{&kA, &kC}));
    U_MENU_bRegisterZipmenuMenu(v2, SPLIT_FULL_WINDOW);
    EXPECT_EQ(hot_items(v2, SPLIT_FULL_WINDOW), (std::vector<LANG_TEXT*>{&kC}));
    {
        MenuLock lock;
        for (const tmenu::HOT_MENU& h : tmenu::s.hotMenus) {
            if (h.view != v2) continue;
            EXPECT_EQ(h.list.numMenuItems, 0) << "copies do not count";
        }
    }
    U_MENU_bUnregisterHotMenuItem(&kC, USED_BY_ALL, SPLIT_FULL_WINDOW);
    EXPECT_EQ(hot_items(v1, SPLIT_LEFT_WINDOW), (std::vector<LANG_TEXT*>{&kA}));
    EXPECT_TRUE(hot_items(v2, SPLIT_FULL_WINDOW).empty());
}

// The first-start quick menu: "Quick Setup" stands whole above its rows,
// the message panel below it.
TEST_F(MenuTask, QuickMenuShowsItsTitleAboveTheRows) {
    U_MENU_bRegisterQuickSelectorMenu(&kMode, MENU_PRIORITY_1, kModeKey, 3, kModes, kModeValues,
                                      M_BASIC);
    U_MENU_bRegisterQuickSliderMenu(&kGain, MENU_PRIORITY_2, kGainKey, kGainLimits, &lang::Off,
                                    nullptr, nullptr, M_BASIC);
    U_MENU_bRegisterQuickSliderMenu(&kRange, MENU_PRIORITY_3, kRangeKey, kRangeLimits, nullptr,
                                    nullptr, nullptr, M_BASIC);
    menu_settle();
    T_MENU_vActivateQuickMenu();
    menu_settle();
    ASSERT_EQ(cmnu(), QUICK_SETUP_MENU);
    EXPECT_TRUE(matches_golden("menu_quick", shown(), 800, 480));
    for (LANG_TEXT* item : {&kMode, &kGain, &kRange})
        U_MENU_bUnregisterQuickMenuItem(item);
    unregister_layer(QUICK_CONFIGURE_LAYER);
    end_quick_menu();
}

// A task that takes the screen closes every open menu, the quick menu too,
// by mail. The quick menu's layer stays registered and draws nothing once
// the menu is closed; a frame drawn while the mail was on its way showed
// the menu, so the close itself must have the screen drawn again, or the
// menu stays on it while its keys are gone.
TEST_F(MenuTask, ClosingTheQuickMenuRedrawsTheScreen) {
    const std::vector<U16> plain = shown();
    U_MENU_bRegisterQuickSelectorMenu(&kMode, MENU_PRIORITY_1, kModeKey, 3, kModes, kModeValues,
                                      M_BASIC);
    menu_settle();
    T_MENU_vActivateQuickMenu();
    ASSERT_NE(shown(), plain);
    // The redraws asked for so far are drawn, until none has come for a
    // while.
    pass_time();
    while (eventually([] { return frames() > 0; }, 300)) {
    }
    U_MENU_vClearMenus();
    menu_settle();
    EXPECT_EQ(cmnu(), NO_MENU);
    // Redraws are the view task's own doing here: none is asked for.
    EXPECT_TRUE(eventually([] { return frames() > 0; }, 3000));
    EXPECT_EQ(screen(), plain);
    U_MENU_bUnregisterQuickMenuItem(&kMode);
    unregister_layer(QUICK_CONFIGURE_LAYER);
    end_quick_menu();
}

// Sub-menus chained five deep from a tab: the fifth level is refused.
LANG_TEXT kL1 = TEXT22("L1"), kL2 = TEXT22("L2"), kL3 = TEXT22("L3"), kL4 = TEXT22("L4"),
          kL5 = TEXT22("L5"), kLeaf = TEXT22("Leaf"), kDeepTab = TEXT22("Deep");
LANG_TEXT* const kLevelNames[] = {&kL1, &kL2, &kL3, &kL4, &kL5};

TEST_F(MenuTask, FifthSubMenuLevelIsRefused) {
    ASSERT_TRUE(U_MENU_bRegisterTab(&kDeepTab, PREMIER_TAB_PRIORITY, nullptr, M_BASIC));
    U_MENU_bRegisterMainSubMenu(&kL1, &kDeepTab, MENU_PRIORITY_0, &kLevelNames[0], &kLevelNames[0],
                                nullptr, 1, M_BASIC);
    for (int i = 0; i < 4; ++i)
        U_MENU_bRegisterSubMenuSubMenu(kLevelNames[i + 1], kLevelNames[i], nullptr, MENU_PRIORITY_0,
                                       &kLevelNames[i + 1], &kLevelNames[i + 1], nullptr, 1,
                                       M_BASIC);
    U_MENU_bRegisterSubMenuActionMenu(&kLeaf, &kL5, nullptr, MENU_PRIORITY_0, on_reset, FALSE,
                                      M_BASIC);
    menu_settle();
    menu_settle();
    {
        MenuLock lock;
        tmenu::s.activeTab = PREMIER_TAB_PRIORITY;
    }
    press("MENU");
    press("MENU");
    press("DOWN");
    pass_time();
    const ACTIVE_MENU kinds[] = {MAIN_SUB_MENU, MAIN_SUB_MENU_1, MAIN_SUB_MENU_2, MAIN_SUB_MENU_3,
                                 MAIN_SUB_MENU_3};
    for (ACTIVE_MENU k : kinds) {
        key_mail(KEY_MASK_CURSOR, KEY_DOWN, 1, CURSOR_EAST);
        key_mail(KEY_MASK_CURSOR, KEY_UP, 1, CURSOR_EAST);
        menu_settle();
        EXPECT_EQ(cmnu(), k);
    }
    {
        MenuLock lock;
        EXPECT_EQ(tmenu::s.menuLevel, tmenu::kLevels);
        ASSERT_NE(tmenu::selected_item(), nullptr);
        EXPECT_EQ(tmenu::selected_item()->pMenuTitle, &kL5) << "still in the fourth level";
    }
    U_MENU_bUnregisterTab(&kDeepTab);
}

// ---- row titles

LANG_TEXT kAct = TEXT22("Act");
LANG_TEXT* const kActChoices[] = {&kAct};
const MENU_ACTION_FP kActActions[] = {on_goto};

// An entry as the menu task files it: an action list keyed to the record it
// acts on, or an action.
tmenu::MENU_ITEM entry(LANG_TEXT* title, MENU_CONTROL control, FOURCHARID key,
                       MENU_PRIORITY prio = MENU_PRIORITY_1) {
    tmenu::MENU_ITEM it{};
    it.pMenuTitle = title;
    it.control = control;
    it.priority = prio;
    if (control == M_ACTION_LIST) {
        M_ACTION_LIST_PARAMETERS& p = it.parameters.actionList;
        p.pActionListChoices = kActChoices;
        p.numberChoices = 1;
        p.pt2Function = kActActions;
        p.FourCharId = key;
    }
    return it;
}

void set_u32(FOURCHARID key, U32 v, DATA_TYPE type) {
    H_DATABASE_bUpdateEverythingU32(key, v, P_NORMAL, type, nullptr, DB_NO_TIMEOUT);
}

S32 text_width(const char* t) {
    return static_cast<S32>(
        G_STRING_u32GetWidth(std_16x17_font_def_ptr, reinterpret_cast<const BYTE*>(t)));
}

// Entries that act on a stored record carry its name (and a waypoint's or
// path's entry its icon) in the rows that show the whole title; the
// sub-menu layer names only the routes under the cursor, the main menu
// none. A waypoint that holds a position titles its entry "Stayvor". The
// row is measured wide enough for what it shows.
TEST_F(MenuTask, RowsNameTheRecordsTheirEntriesActOn) {
    T_NAV_vResetStore();
    T_NAV_vInitTracksWaypointsRoutes();
    WAYPOINT hold{}, mark{};
    hold.u8Status = mark.u8Status = WP_KIND_WAYPOINT;
    hold.u8Icon = 71;
    memcpy(hold.sName, "HARBOUR GATE", sizeof hold.sName); // twelve: no zero
    mark.u8Icon = 3;
    mark.pt = {2000, 1000};
    memcpy(mark.sName, "REEF", 4);
    const U16 holdId = T_NAV_nAddWaypoint(&hold, FALSE), markId = T_NAV_nAddWaypoint(&mark, FALSE);
    ASSERT_NE(holdId, NAV_NO_ID);
    ASSERT_NE(markId, NAV_NO_ID);
    ROUTE route{};
    memcpy(route.sName, "Loop", 4);
    route.anWaypoint[0] = holdId;
    route.anWaypoint[1] = markId;
    RT_SET_COUNT(&route, 2);
    const U16 routeId = T_NAV_nAddRoute(&route);
    ASSERT_NE(routeId, NAV_NO_ID);
    auto path = std::make_unique<LORPATH>();
    memcpy(path->tHeader.sName, "Shore", 5);
    path->tHeader.nCount = 2;
    path->aTrackPoints[1] = {500, 500};
    const U16 pathId = T_NAV_u16LorpathAdd(path.get());
    ASSERT_NE(pathId, NAV_NO_ID);
    set_u32(FCID("CLWC"), holdId, D_WAYPOINT);
    set_u32(FCID("ICWP"), markId, D_WAYPOINT);
    set_u32(FCID("IRT2"), routeId, D_UNSIGNED32);
    set_u32(FCID("CLRT"), routeId, D_UNSIGNED32);
    set_u32(FCID("ICIT"), pathId, D_UNSIGNED32);
    set_u32(FCID("CCRT"), routeId, D_SIGNED32);

    tmenu::MENU_ITEM items[] = {
        entry(&lang::Waypoint_MRC, M_ACTION_LIST, FCID("CLWC")),
        entry(&lang::Cursor_Waypoint_Title, M_ACTION_LIST, FCID("ICWP")),
        entry(&lang::Route, M_ACTION_LIST, FCID("IRT2")),
        entry(&lang::Route, M_ACTION_LIST, FCID("CLRT")),
        entry(&lang::Lorpath, M_ACTION_LIST, FCID("ICIT")),
        entry(&lang::Reverse, M_ACTION, 0, MENU_CURRENT_ACTIVE_ROUTE),
        entry(&kAct, M_ACTION_LIST, 0),
    };
    struct Want {
        const char* full;
        const char* routes;
        const char* plain;
        const ICON* icon;
    };
    const Want want[] = {
        {"Stayvor HARBOUR GATE", "Waypoint", "Waypoint", g_NAV_Icons_Large[71]},
        {"Waypoint REEF", "Waypoint", "Waypoint", g_NAV_Icons_Large[3]},
        {"Route Loop", "Route Loop", "Route", nullptr},
        {"Route Loop", "Route", "Route", nullptr},
        {"Lorpath Shore", "Lorpath", "Lorpath", &Quillon_Lorpath_icon},
        {"Reverse Loop", "Reverse", "Reverse", nullptr},
        {"Act", "Act", "Act", nullptr},
    };
    constexpr S32 n = static_cast<S32>(std::size(items));
    const auto title = [](const tmenu::MENU_ITEM& it, tmenu::RowTitles rule) {
        char t[96];
        tmenu::row_title(&it, rule, t, sizeof t);
        return std::string(t);
    };
    {
        MenuLock lock;
        const S16 shown = tmenu::s.numActiveMenuItems;
        tmenu::MENU_ITEM* saved[n];
        std::copy_n(tmenu::s.activeMenuList, n, saved);
        for (S32 i = 0; i < n; ++i)
            tmenu::s.activeMenuList[i] = &items[i];
        tmenu::s.numActiveMenuItems = n;
        const S32 W = static_cast<S32>(tmenu::T_MENU_u32FindMinMenuWidths(n));
        for (S32 i = 0; i < n; ++i) {
            SCOPED_TRACE(want[i].full);
            EXPECT_EQ(title(items[i], tmenu::RowTitles::full), want[i].full);
            EXPECT_EQ(title(items[i], tmenu::RowTitles::routes), want[i].routes);
            EXPECT_EQ(title(items[i], tmenu::RowTitles::plain), want[i].plain);
            EXPECT_EQ(items[i].pMenuIcon, want[i].icon);
            // Icon, title and the row's margins fit in the row.
            const S32 icon = items[i].pMenuIcon ? items[i].pMenuIcon->nWidth + 6 : 0;
            EXPECT_GE(W, 4 + icon + text_width(want[i].full) + 4);
        }
        // Not travelling: the action carries no name.
        set_u32(FCID("CCRT"), static_cast<U32>(-1), D_SIGNED32);
        tmenu::T_MENU_u32FindMinMenuWidths(n);
        EXPECT_EQ(title(items[5], tmenu::RowTitles::full), "Reverse");
        std::copy_n(saved, n, tmenu::s.activeMenuList);
        tmenu::s.numActiveMenuItems = shown;
    }
    T_NAV_bDeleteLorpath(pathId, TRUE);
    T_NAV_bDeleteRoute(routeId, TRUE);
    T_NAV_bDeleteWaypoint(markId, TRUE);
    T_NAV_bDeleteWaypoint(holdId, TRUE);
}

} // namespace
