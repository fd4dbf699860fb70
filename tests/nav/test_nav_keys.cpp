// The navigation task's keys through its key handler: the chart cursor
// (free steps, snapping, the latitude limit, the 3D views), the zoom limits,
// EXIT, MARK and GOTO, and the cursor's menu actions (map offset, simulation
// start, waypoint deletion). Key clicks are read from their semaphores,
// menu and key registrations from the mails the handler sends.
#include "nav_key_mails.h"
#include "support/nav_store_reset.h"
#include "nav_settings.h"

#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_errors.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_convert.h"
#include "lang/dialogs.h"
#include "lang/nav.h"
#include "nav/maths/nv_navig.h"
#include "nav/engine/t_nav.h"
#include "nav/note/t_nav_note.h"
#include "nav/engine/t_nav_internal.h"
#include "navstore/store/t_nav_init.h"
#include "navstore/store/t_nav_nvram.h"
#include "navstore/store/t_nav_store.h"
#include "platform/services/t_mmc_internal.h"
#include "ui/client/u_keyboard.h"
#include "ui/client/u_menu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace navtest;

namespace {

constexpr S32 kScaleOne = 1 << 20; // one pixel per map metre
constexpr S32 kBoatX = 100000, kBoatY = 3000000;

struct MenuMail {
    CMD_ID cmd;
    LANG_TEXT* name;
    LAYER_ID view;
    U32 count; // choices of an action list, entries of an info menu
    std::vector<LANG_TEXT*> entries = {};
};

class NavKeys : public ::testing::Test {
  protected:
    void SetUp() override {
        nav_test::fresh_settings_and_store();
        navengine::reset_all_for_test();
        db_publish_task_mailbox(FCID("TALR"), M_ALARM, "Alarm Task Mailbox");
        db_publish_task_mailbox(FCID("TKBD"), M_KEYB, "Keyboard Task Mailbox");
        db_publish_task_mailbox(FCID("TMNU"), M_MENU, "Menu Task Mailbox");
        T_NAV_vSetDefaultSettings(FALSE);
        view(CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
        set_s("ICPM", kScaleOne);
        set_s("ILON", kBoatX);
        set_s("ILAT", kBoatY);
        set_f("IHDG", 0.0f);
        set_f("ICHH", 0.0f);
        drain();
    }
    void TearDown() override {
        drain();
        T_NAV_NVRAM_vErase();
    }

    static void view(LAYER_ID v, SPLIT_WINDOW_TYPE s) {
        H_DATABASE_bUpdateValueS32(FCID("CVEW"), v, P_NORMAL);
        H_DATABASE_bUpdateValueS32(FCID("CVAS"), s, P_NORMAL);
    }
    static F32 f(const char (&k)[5]) {
        F32 v = -999.0f;
        H_DATABASE_bFetchFloat(FCID(k), &v, nullptr, nullptr);
        return v;
    }
    static bool active() {
        BOOLEAN b = FALSE;
        return H_DATABASE_bFetchBoolean(FCID("ICAC"), &b, nullptr, nullptr) && b;
    }
    static POINT cursor() { return POINT{s("ICLN"), s("ICLT")}; }
    static void place_cursor(S32 x, S32 y, F32 heading = 0.0f) {
        set_b("ICAC", TRUE);
        set_s("ICLN", x);
        set_s("ICLT", y);
        set_f("ICHD", heading);
    }

    // The key clicks given since the last call: "good", "bad", "both" or "".
    static std::string clicks() {
        const bool good = L_SEMA_GetWaitingTaskID(SEMA_KEYCLICK_GOOD) == -lsSEMA_DONE;
        const bool bad = L_SEMA_GetWaitingTaskID(SEMA_KEYCLICK_BAD) == -lsSEMA_DONE;
        L_SEMA_SetPending(SEMA_KEYCLICK_GOOD);
        L_SEMA_SetPending(SEMA_KEYCLICK_BAD);
        return good && bad ? "both" : good ? "good" : bad ? "bad" : "";
    }
    static void key(U32 k, KEY_STATE state = KEY_DOWN, U32 count = 1,
                    CURSOR_POSITION dir = CURSOR_ILLEGAL) {
        MSG_KEY_CHANGE m = {};
        m.key = k;
        m.state = state;
        m.count = count;
        m.cursor = dir;
        T_NAV_vHandleKeys(&m);
    }
    static void cursor_key(CURSOR_POSITION dir, U32 count = 1) {
        key(KEY_MASK_CURSOR, KEY_DOWN, count, dir);
    }
    static void zoom(U32 k) {
        key(k, KEY_DOWN);
        key(k, KEY_UP);
    }
    static std::vector<int> exit_mails() { return nav_test::exit_key_mails(); }
    static std::vector<MenuMail> menu_mails() {
        std::vector<MenuMail> out;
        while (MSGHEADER* h = L_MBOX_Receive(M_MENU)) {
            const auto* g = reinterpret_cast<GENERIC_MESSAGE*>(h);
            if (g->Cmd == CMD_ID_REGISTER_MENU_ITEM) {
                const auto* m = reinterpret_cast<MSG_ADD_MENU_ITEM*>(h);
                const U32 n = m->descriptor.control == M_ACTION_LIST
                                  ? m->descriptor.parameters.actionList.numberChoices
                                  : 0;
                out.push_back({g->Cmd, m->descriptor.pMenuName, m->view, n});
            } else if (g->Cmd == CMD_ID_UNREGISTER_MENU_ITEM) {
                const auto* m = reinterpret_cast<MSG_REMOVE_MENU*>(h);
                out.push_back({g->Cmd, m->pMenuName, m->view, 0});
            } else if (g->Cmd == CMD_ID_ACTIVATE_INFO_MENU) {
                const auto* m = reinterpret_cast<MSG_ACTIVATE_INFO_MENU*>(h);
                // The list is read when the menu task gets the mail, as it would.
                out.push_back({g->Cmd, m->pInfoMenuName, NO_VIEW_PRIORITY, m->u8numActiveMenus,
                               std::vector<LANG_TEXT*>(m->pActiveMenus,
                                                       m->pActiveMenus + m->u8numActiveMenus)});
            }
            H_MEMORY_vDumpMail(h);
        }
        return out;
    }
    static const MenuMail* find(const std::vector<MenuMail>& v, CMD_ID cmd, LANG_TEXT* name) {
        for (const MenuMail& m : v)
            if (m.cmd == cmd && m.name == name) return &m;
        return nullptr;
    }
    static void drain() {
        clicks();
        exit_mails();
        menu_mails();
        while (MSGHEADER* h = L_MBOX_Receive(M_ALARM))
            H_MEMORY_vDumpMail(h);
    }
    static U16 waypoint(S32 x, S32 y, const char* name = "") {
        WAYPOINT w = {};
        w.u8Status = WP_KIND_WAYPOINT;
        w.pt = POINT{x, y};
        memcpy(w.sName, name, strnlen(name, sizeof w.sName));
        return T_NAV_nAddWaypoint(&w, FALSE);
    }
    static U16 route(const std::vector<U16>& ids) {
        ROUTE r = {};
        RT_SET_COUNT(&r, static_cast<U32>(ids.size()));
        for (size_t i = 0; i < ids.size(); ++i)
            r.anWaypoint[i] = ids[i];
        strncpy(r.sName, "R", sizeof r.sName);
        return T_NAV_nAddRoute(&r);
    }
    static std::string note() { return T_NAV_pGetNavUINoteText(); }
    static std::vector<U16> current_route() {
        const ROUTE* r = T_NAV_pGetCurrentRoute();
        return std::vector<U16>(r->anWaypoint, r->anWaypoint + RT_POINTS(r));
    }
};

// --- The 2D cursor -------------------------------------------------------------------------

// The first press puts the cursor on the boat, takes EXIT and steps one
// pixel; a held key steps faster; a rotated chart turns the steps with
// the heading.
TEST_F(NavKeys, CursorStepsGrowWithTheRepeatCountAndTurnWithARotatedChart) {
    cursor_key(CURSOR_NORTH);
    EXPECT_TRUE(active());
    EXPECT_EQ(exit_mails(), std::vector<int>{1});
    EXPECT_EQ(cursor().x, kBoatX);
    EXPECT_EQ(cursor().y, kBoatY + 1);
    EXPECT_EQ(clicks(), "good");
    EXPECT_GT(f("ICBD"), 0.0f);

    struct Case {
        CURSOR_POSITION dir;
        U32 count;
        S32 dx, dy;
        const char* click;
    } cases[] = {
        {CURSOR_EAST, 1, 1, 0, "good"},      {CURSOR_SOUTH_WEST, 1, -1, -1, "good"},
        {CURSOR_NORTH, 2, 0, 7, ""},    // 6 x 2 - 5
        {CURSOR_NORTH, 10, 0, 55, ""},  // 6 x 10 - 5
        {CURSOR_SOUTH, 11, 0, -57, ""}, // 2 x 11 + 35
        {CURSOR_NORTH_WEST, 3, -13, 13, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "direction " << c.dir << " count " << c.count);
        const POINT before = cursor();
        cursor_key(c.dir, c.count);
        EXPECT_EQ(cursor().x - before.x, c.dx);
        EXPECT_EQ(cursor().y - before.y, c.dy);
        EXPECT_EQ(clicks(), c.click);
    }

    // Half the scale: each pixel is two map metres.
    set_s("ICPM", kScaleOne / 2);
    POINT before = cursor();
    cursor_key(CURSOR_EAST);
    EXPECT_EQ(cursor().x - before.x, 2);

    // Heading-up chart, heading east: "up" moves east.
    set_s("ICPM", kScaleOne);
    set_s("SCOR", 1);
    place_cursor(kBoatX, kBoatY, 90.0f);
    cursor_key(CURSOR_NORTH, 2);
    EXPECT_EQ(cursor().x - kBoatX, 7);
    EXPECT_EQ(cursor().y, kBoatY);
    EXPECT_TRUE(exit_mails().empty()) << "an active cursor takes EXIT once";
}

TEST_F(NavKeys, CursorKeyIsRefusedOutsideChartPanesWithoutAFixOrAPositiveScale) {
    view(SONAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
    cursor_key(CURSOR_NORTH);
    EXPECT_EQ(clicks(), "bad");
    EXPECT_FALSE(active());

    view(CHART_PLUS_2D_VIEW_PRIORITY, SPLIT_LEFT_WINDOW); // the sonar half
    cursor_key(CURSOR_NORTH);
    EXPECT_EQ(clicks(), "bad");

    view(CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
    for (S32 scale : {0, -5}) {
        set_s("ICPM", scale);
        cursor_key(CURSOR_NORTH);
        EXPECT_EQ(clicks(), "bad") << "scale " << scale << " never divides";
        EXPECT_FALSE(active());
    }
}

TEST_F(NavKeys, CursorStopsAtTheLatitudeLimitWithABadClickOnEveryRepeat) {
    place_cursor(kBoatX, NV_MAX_Y - 3);
    cursor_key(CURSOR_NORTH, 1);
    EXPECT_EQ(cursor().y, NV_MAX_Y - 2);
    EXPECT_EQ(clicks(), "good");
    for (U32 count = 2; count < 6; ++count) {
        cursor_key(CURSOR_NORTH, count);
        EXPECT_EQ(cursor().y, NV_MAX_Y);
        EXPECT_EQ(clicks(), "bad") << "repeat " << count;
    }
    // Across the date line x wraps instead.
    place_cursor(NV_MAX_X, 0);
    cursor_key(CURSOR_EAST);
    EXPECT_EQ(cursor().x, NV_MAX_X + 1 - NV_WORLD_WIDTH);
    EXPECT_EQ(clicks(), "good");
}

// A waypoint ahead within ten pixels catches the cursor, which then rests
// on it for four repeats before it moves on.
TEST_F(NavKeys, CursorSnapsToAWaypointAndRestsThereForFourRepeats) {
    const U16 wp = waypoint(kBoatX + 2, kBoatY + 8);
    place_cursor(kBoatX, kBoatY);
    cursor_key(CURSOR_NORTH, 1);
    EXPECT_EQ(cursor().x, kBoatX + 2);
    EXPECT_EQ(cursor().y, kBoatY + 8);
    EXPECT_EQ(u("ICWP"), wp);
    EXPECT_EQ(clicks(), "good");
    const auto menus = menu_mails();
    const MenuMail* hot = find(menus, CMD_ID_REGISTER_MENU_ITEM, &lang::Cursor_Waypoint_Title);
    ASSERT_NE(hot, nullptr);
    EXPECT_EQ(hot->view, CHART_VIEW_PRIORITY);
    EXPECT_EQ(hot->count, 4u) << "Edit, Delete, Target, Grid without autopilot navigation";

    for (U32 count = 2; count <= 5; ++count) {
        cursor_key(CURSOR_NORTH, count);
        EXPECT_EQ(cursor().y, kBoatY + 8) << "repeat " << count;
        EXPECT_EQ(u("ICWP"), wp);
    }
    cursor_key(CURSOR_NORTH, 6);
    EXPECT_EQ(cursor().y, kBoatY + 9) << "moves on one pixel";
    EXPECT_EQ(u("ICWP"), NAV_NO_ID);
    EXPECT_EQ(clicks(), "good");
    EXPECT_NE(find(menu_mails(), CMD_ID_UNREGISTER_MENU_ITEM, &lang::Cursor_Waypoint_Title),
              nullptr);

    // The waypoint's menu offers position hold with autopilot navigation on.
    set_b("IPNE", TRUE);
    place_cursor(kBoatX, kBoatY);
    cursor_key(CURSOR_NORTH, 1);
    hot = nullptr;
    const auto again = menu_mails();
    hot = find(again, CMD_ID_REGISTER_MENU_ITEM, &lang::Cursor_Waypoint_Title);
    ASSERT_NE(hot, nullptr);
    EXPECT_EQ(hot->count, 5u);
}

// In the 3D view the cursor moves along its heading and turns by 3 degrees.
TEST_F(NavKeys, BirdsEyeCursorMovesForwardAndTurns) {
    view(BIRDS_EYE_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
    set_s("IBPM", 0x800000 / 100); // steps of 100 map metres
    cursor_key(CURSOR_NORTH_EAST);
    EXPECT_TRUE(active());
    EXPECT_EQ(cursor().x, kBoatX);
    EXPECT_EQ(cursor().y, kBoatY + 100);
    EXPECT_FLOAT_EQ(f("ICHD"), 3.0f);
    EXPECT_EQ(clicks(), "good");

    place_cursor(kBoatX, kBoatY, 90.0f);
    cursor_key(CURSOR_SOUTH, 2);
    EXPECT_EQ(cursor().x, kBoatX - 100);
    EXPECT_EQ(cursor().y, kBoatY);
    EXPECT_EQ(clicks(), "") << "no click on a repeat";
    cursor_key(CURSOR_WEST);
    EXPECT_FLOAT_EQ(f("ICHD"), 87.0f);
    EXPECT_EQ(clicks(), "good");

    set_s("IBPM", 0);
    cursor_key(CURSOR_NORTH);
    EXPECT_EQ(clicks(), "bad");
}

// --- Zoom, EXIT -------------------------------------------------------------------------------

TEST_F(NavKeys, ZoomKeysStepTheChartScaleWithinItsLimits) {
    struct Case {
        FOURCHARID item;
        LAYER_ID view;
        SPLIT_WINDOW_TYPE split;
        U32 key, from, to;
        const char* click;
    } cases[] = {
        {FCID("SNCS"), CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW, KEY_MASK_ZOOM_IN, 9, 8, "good"},
        {FCID("SNCS"), CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW, KEY_MASK_ZOOM_IN, 8, 8, "bad"},
        {FCID("SNCS"), CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW, KEY_MASK_ZOOM_OUT, 24, 25, "good"},
        {FCID("SNCS"), CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW, KEY_MASK_ZOOM_OUT, 25, 25, "bad"},
        {FCID("SNCL"), CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW, KEY_MASK_ZOOM_IN, 12, 11,
         "good"},
        {FCID("SNBS"), BIRDS_EYE_VIEW_PRIORITY, SPLIT_FULL_WINDOW, KEY_MASK_ZOOM_OUT, 10, 11,
         "good"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "view " << c.view << " from " << c.from);
        view(c.view, c.split);
        H_DATABASE_bUpdateValueU32(c.item, c.from, P_NORMAL);
        zoom(c.key);
        U32 now = 0;
        H_DATABASE_bFetchU32(c.item, &now, nullptr, nullptr);
        EXPECT_EQ(now, c.to);
        EXPECT_EQ(clicks(), c.click);
    }
    EXPECT_EQ(u("KZMC"), 1u) << "a zoom in of the chart ends its automatic zoom";

    // A hold the tick turned into the declutter: the key-up changes no scale.
    view(CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
    H_DATABASE_bUpdateValueU32(FCID("SNCS"), 12, P_NORMAL);
    key(KEY_MASK_ZOOM_IN, KEY_DOWN);
    navengine::s_u32ZoomKeyDownTime = 0;
    key(KEY_MASK_ZOOM_IN, KEY_UP);
    EXPECT_EQ(u("SNCS"), 12u);
    EXPECT_EQ(clicks(), "");
}

TEST_F(NavKeys, ExitEndsCursorModeAndClearsTheCursorWaypoint) {
    key(KEY_MASK_EXIT);
    EXPECT_EQ(clicks(), "bad") << "no cursor to end";
    const U16 wp = waypoint(kBoatX, kBoatY + 5);
    cursor_key(CURSOR_NORTH);
    ASSERT_EQ(u("ICWP"), wp);
    drain();
    key(KEY_MASK_EXIT);
    EXPECT_FALSE(active());
    EXPECT_EQ(u("ICWP"), NAV_NO_ID);
    EXPECT_EQ(exit_mails(), std::vector<int>{-1});
    EXPECT_EQ(clicks(), "good");
}

// --- MARK ----------------------------------------------------------------------------------

TEST_F(NavKeys, MarkTwiceAtOnePlaceSaysTheMarkExists) {
    set_f("IDEP", 12.345f);
    key(KEY_MASK_MARK);
    EXPECT_EQ(clicks(), "good");
    const U16 first = T_NAV_nFindWaypointAtPosition(kBoatX, kBoatY, TRUE);
    ASSERT_NE(first, NAV_NO_ID);
    const WAYPOINT* w = T_NAV_pGetWaypoint(first);
    EXPECT_EQ(w->u16Depth, 1235);
    char name[16] = "";
    T_NAV_vCopyWaypointName(first, name, sizeof name);
    EXPECT_EQ(note(), "Waypoint " + std::string(name) + " Created");
    EXPECT_EQ(T_NAV_TWR_nGetWaypointCount(), 1);

    key(KEY_MASK_MARK);
    EXPECT_EQ(note(), "Waypoint " + std::string(name) + " already exists at this location");
    EXPECT_EQ(clicks(), "good");
    EXPECT_EQ(T_NAV_TWR_nGetWaypointCount(), 1);

    // At the cursor: depth 0, and it becomes the cursor waypoint.
    place_cursor(kBoatX + 500, kBoatY + 500);
    key(KEY_MASK_MARK);
    const U16 atCursor = T_NAV_nFindWaypointAtPosition(kBoatX + 500, kBoatY + 500, TRUE);
    ASSERT_NE(atCursor, NAV_NO_ID);
    EXPECT_EQ(T_NAV_pGetWaypoint(atCursor)->u16Depth, 0);
    EXPECT_EQ(u("ICWP"), atCursor);

    // At a sonar cursor: its depth, in centimetres.
    view(SONAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
    place_cursor(kBoatX + 700, kBoatY);
    set_b("ICLV", TRUE);
    set_f("ICDP", 4.567f);
    key(KEY_MASK_MARK);
    const U16 atSonar = T_NAV_nFindWaypointAtPosition(kBoatX + 700, kBoatY, TRUE);
    ASSERT_NE(atSonar, NAV_NO_ID);
    EXPECT_EQ(T_NAV_pGetWaypoint(atSonar)->u16Depth, 457);
    view(CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW);

    // A position-hold mark with a long name.
    place_cursor(kBoatX + 900, kBoatY);
    T_NAV_vHandleNamedMarkWithIcon("ABCDEFGHIJKLMN", WP_ICON_POSITION_HOLD, nullptr, nullptr);
    EXPECT_EQ(note(), "Stayvor ABCDEFGHIJK Created");
}

TEST_F(NavKeys, MarkWithoutAFixOrOnAPaneWithoutCursorSavesNothing) {
    H_DATABASE_vInit(); // no position at all
    view(CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
    key(KEY_MASK_MARK);
    EXPECT_EQ(note(), "GPS Fix required for this operation");
    EXPECT_EQ(clicks(), "bad");
    // A caller that asks whether a place was found (a screenshot saved all
    // the same) is told so quietly: no error over its own message.
    navengine::reset_notes_for_test();
    POINT p{1, 1};
    BOOLEAN valid = TRUE;
    T_NAV_vHandleNamedMarkWithIcon("X", 0, &p, &valid);
    EXPECT_FALSE(valid);
    EXPECT_EQ(note(), "");
    EXPECT_EQ(clicks(), "");

    place_cursor(kBoatX, kBoatY);
    view(SONAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW); // a sonar cursor not placed
    T_NAV_vHandleNamedMarkWithIcon("X", 0, &p, &valid);
    EXPECT_FALSE(valid);
    EXPECT_EQ(clicks(), "bad");
    EXPECT_EQ(T_NAV_TWR_nGetWaypointCount(), 0);
}

// A screenshot's or a recording's mark reaches the engine through the call it
// handed the card task at start-up, named after the saved file.
TEST_F(NavKeys, CardSaveMarksAWaypointNamedAfterItsFile) {
    POINT p{1, 1};
    BOOLEAN valid = FALSE;
    mmc_mark("S00001", 29, &p, &valid);
    EXPECT_TRUE(valid);
    EXPECT_EQ(p.x, kBoatX);
    EXPECT_EQ(p.y, kBoatY);
    const U16 id = T_NAV_nFindWaypointAtPosition(kBoatX, kBoatY, TRUE);
    ASSERT_NE(id, NAV_NO_ID);
    char name[16] = "";
    T_NAV_vCopyWaypointName(id, name, sizeof name);
    EXPECT_STREQ(name, "S00001");
    EXPECT_EQ(T_NAV_pGetWaypoint(id)->u8Icon, 29);
}

// --- GOTO ----------------------------------------------------------------------------------

TEST_F(NavKeys, GotoToTheCursorMakesATemporaryWaypointAndNavigatesThere) {
    key(KEY_MASK_GOTO);
    EXPECT_EQ(clicks(), "bad") << "no cursor: the point list, which is not built";
    EXPECT_EQ(u("INIP"), 0u);

    cursor_key(CURSOR_EAST, 12); // 59 pixels east, on empty water
    drain();
    key(KEY_MASK_GOTO);
    EXPECT_EQ(clicks(), "good");
    EXPECT_EQ(u("INIP"), 1u);
    const U16 temp = T_NAV_nFindWaypointAtPosition(kBoatX + 59, kBoatY, TRUE);
    ASSERT_NE(temp, NAV_NO_ID);
    EXPECT_EQ(T_NAV_pGetWaypoint(temp)->u8Status & WP_KIND_MASK, WP_KIND_TEMPORARY);
    EXPECT_EQ(u("ICWP"), temp);
    const auto r = current_route();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[1], temp);
}

// With autopilot navigation on, a go-to to the cursor is the autopilot's only
// within a quarter statute mile of the boat, as the cursor's distance says.
TEST_F(NavKeys, GotoToTheCursorWithTheAutopilotWantsTheCursorWithinItsReach) {
    set_b("IPNE", TRUE);
    set_s("ICPM", kScaleOne / 16); // 16 map metres a pixel
    cursor_key(CURSOR_EAST, 12);
    ASSERT_GT(f("ICBD"), 402.4f);
    drain();
    key(KEY_MASK_GOTO);
    EXPECT_EQ(note(), "Selected location is too far for Quillon navigation");
    EXPECT_EQ(clicks(), "bad");
    EXPECT_EQ(T_NAV_TWR_nGetWaypointCount(), 0) << "no temporary waypoint for a refused go-to";

    set_s("ICPM", kScaleOne);
    place_cursor(kBoatX, kBoatY);
    cursor_key(CURSOR_EAST, 12); // 59 pixels east
    ASSERT_LT(f("ICBD"), 402.3f);
    drain();
    key(KEY_MASK_GOTO);
    EXPECT_EQ(clicks(), "good");
    const U16 temp = T_NAV_nFindWaypointAtPosition(kBoatX + 59, kBoatY, TRUE);
    ASSERT_NE(temp, NAV_NO_ID) << "the go-to goes on to the autopilot";
    EXPECT_EQ(u("ICWP"), temp);
}

TEST_F(NavKeys, GotoOnAWaypointOfRoutesOffersTheRouteChoices) {
    const U16 a = waypoint(kBoatX, kBoatY + 1000, "A");
    const U16 b = waypoint(kBoatX + 1000, kBoatY + 1000, "B");
    const U16 r1 = route({a, b});
    place_cursor(kBoatX, kBoatY + 1000);
    T_NAV_vUpdateCursorWaypoint(a);
    drain();
    key(KEY_MASK_GOTO);
    auto menus = menu_mails();
    const MenuMail* m = find(menus, CMD_ID_ACTIVATE_INFO_MENU, &lang::GoTo_Menu);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->count, 5u) << "point, forward and reverse from it, travel either way";
    EXPECT_EQ(clicks(), "good");

    set_s("CCRT", r1);
    key(KEY_MASK_GOTO);
    menus = menu_mails();
    m = find(menus, CMD_ID_ACTIVATE_INFO_MENU, &lang::GoTo_Menu);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->count, 3u) << "the travelled route offers no travel again";

    route({b, a});
    key(KEY_MASK_GOTO);
    menus = menu_mails();
    m = find(menus, CMD_ID_ACTIVATE_INFO_MENU, &lang::GoTo_Menu);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->entries,
              (std::vector<LANG_TEXT*>{&lang::Go_To_Point, &lang::Route0_Nav, &lang::Route1}))
        << "Go To Point and one entry per route, the travelled one marked";

    // A waypoint of no route: straight to it.
    const U16 c = waypoint(kBoatX + 3000, kBoatY);
    T_NAV_vUpdateCursorWaypoint(c);
    key(KEY_MASK_GOTO);
    EXPECT_EQ(u("INIP"), 1u);
    EXPECT_EQ(current_route().back(), c);
}

TEST_F(NavKeys, GotoDuringManOverboardOnlyShowsTheNote) {
    place_cursor(kBoatX + 50, kBoatY);
    T_NAV_vStartMOB();
    const auto before = current_route();
    drain();
    key(KEY_MASK_GOTO);
    EXPECT_EQ(note(), "MOB navigation is in progress");
    EXPECT_EQ(clicks(), "bad");
    EXPECT_EQ(current_route(), before);
    EXPECT_EQ(T_NAV_nFindWaypointAtPosition(kBoatX + 50, kBoatY, TRUE), NAV_NO_ID);
}

TEST_F(NavKeys, InfoWithoutCursorOffersTheNearestPlacesOnlyWithAFix) {
    key(KEY_MASK_INFO);
    const auto menus = menu_mails();
    const MenuMail* m = find(menus, CMD_ID_ACTIVATE_INFO_MENU, &lang::Chart_Info);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->count, 3u) << "port, tide and current stations without AIS";
    EXPECT_EQ(clicks(), "good");

    H_DATABASE_vInit(); // no position at all
    key(KEY_MASK_INFO);
    EXPECT_EQ(note(), "GPS Fix required for this operation");
    EXPECT_EQ(clicks(), "bad");
}

// --- Cursor menu actions -------------------------------------------------------------------

TEST_F(NavKeys, MapOffsetNeedsAReadableCursorAndWrapsAcrossTheDateLine) {
    set_s("SCOT", 7);
    set_s("SCON", 9);
    T_NAV_vSetMapOffset();
    EXPECT_EQ(clicks(), "bad") << "no cursor: the note";
    EXPECT_EQ(s("SCOT"), 7);

    // Active but its position unknown: refused, nothing written, no reset.
    set_b("ICAC", TRUE);
    T_NAV_vSetMapOffset();
    EXPECT_EQ(clicks(), "bad");
    EXPECT_EQ(s("SCOT"), 7);
    EXPECT_EQ(s("SCON"), 9);
    const S32 simStart = s("SNLT");
    T_NAV_vSetBoatSimulationStartPosition();
    EXPECT_EQ(clicks(), "bad");
    EXPECT_EQ(s("SNLT"), simStart);

    struct Case {
        S32 cursorX, expect;
    } cases[] = {
        {kBoatX + NV_MAX_X, NV_MAX_X},
        {kBoatX + NV_MAX_X + 1, NV_MAX_X + 1 - NV_WORLD_WIDTH},
        {kBoatX - 250, -250},
    };
    for (const Case& c : cases) {
        place_cursor(c.cursorX, kBoatY + 40);
        drain();
        T_NAV_vSetMapOffset();
        EXPECT_EQ(s("SCON"), c.expect);
        EXPECT_EQ(s("SCOT"), 40);
        EXPECT_FALSE(active());
        EXPECT_EQ(clicks(), "good");
        EXPECT_NE(find(menu_mails(), CMD_ID_REGISTER_MENU_ITEM, &lang::Clear_Map_Offset), nullptr);
    }
    // The cursor on the boat: no offset, so "Set Map Offset" comes back.
    place_cursor(kBoatX, kBoatY);
    drain();
    T_NAV_vSetMapOffset();
    EXPECT_EQ(s("SCON"), 0);
    EXPECT_EQ(s("SCOT"), 0);
    EXPECT_NE(find(menu_mails(), CMD_ID_REGISTER_MENU_ITEM, &lang::Set_Map_Offset), nullptr);
}

TEST_F(NavKeys, AWaypointUsedInARouteIsNotDeleted) {
    const U16 a = waypoint(kBoatX, kBoatY + 100, "A");
    const U16 b = waypoint(kBoatX, kBoatY + 200, "B");
    const U16 lone = waypoint(kBoatX, kBoatY + 300, "C");
    route({a, b});
    T_NAV_vUpdateCursorWaypoint(a);
    T_NAV_vDeleteCursorWaypoint();
    EXPECT_EQ(note(), "Waypoint cannot be deleted because it is used in a route");
    EXPECT_EQ(clicks(), "bad");
    EXPECT_NE(T_NAV_nFindWaypointAtPosition(kBoatX, kBoatY + 100, TRUE), NAV_NO_ID);

    T_NAV_vDeleteSelectedWaypoint(lone);
    EXPECT_EQ(clicks(), "good");
    EXPECT_EQ(T_NAV_nFindWaypointAtPosition(kBoatX, kBoatY + 300, TRUE), NAV_NO_ID);
    T_NAV_vDeleteSelectedWaypoint(NAV_NO_ID);
    EXPECT_EQ(clicks(), "good");

    set_f("IDEP", 700.0f);
    EXPECT_EQ(T_NAV_u16GetDepth(), 65535);
}

} // namespace
