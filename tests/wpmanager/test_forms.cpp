// The manager's item forms and what their saves leave in the store: the
// default names with their counters and roll-back, "Set As Default", a new
// group entering its edit, Shared changed at the root (a copy in the other
// partition, also for a group holding the default group) and refused below
// it, the waypoint form's position checks and its exact position kept when
// the texts are untouched, and the icon categories.
#include "manager_fixture.h"

#include "graphics/color.h"
#include "graphics/graphics.h"
#include "lang/nav.h"
#include "lang/wpmanager.h"
#include "nav/maths/nv_navig.h"
#include "nav/engine/t_nav_alarm.h"
#include "nav/maths/u_nav_position.h"
#include "navstore/store/t_nav_nvram.h"
#include "navstore/store/t_nav_nvram_internal.h"
#include "support/golden.h"
#include "support/paths.h"
#include "wpmanager/window/t_nav_group_actions.h"
#include "wpmanager/window/t_nav_group_forms.h"
#include "wpmanager/names/t_nav_group_names.h"
#include "nav/note/t_nav_note.h"

namespace {

using wpm_test::Clicks;
using wpm_test::Manager;

class Forms : public Manager {
  protected:
    void SetUp() override {
        Manager::SetUp();
        H_DATABASE_bUpdateValueS32(FCID("ILAT"), 5591000, P_NORMAL);
        H_DATABASE_bUpdateValueS32(FCID("ILON"), -9800000, P_NORMAL);
        H_DATABASE_bUpdateValueU32(FCID("IDTM"), 1700000000, P_NORMAL);
        H_DATABASE_bUpdateValueU32(FCID("SIPF"), F_DD_MM_MMM, P_NORMAL);
    }
    void TearDown() override {
        T_NAV_CONF_vReset();
        Manager::TearDown();
    }
};

TEST_F(Forms, DefaultNamesFollowTheirCountersAndALeftFormRollsItsCounterBack) {
    for (const char* n : {"WP001", "WP002", "WP003", "WP004", "WP005", "WP006", "WP007"})
        waypoint(n, root);
    H_DATABASE_bUpdateValueS32(FCID("SWID"), 3, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FCID("SGID"), 5, P_NORMAL);
    browse(root);

    struct Case {
        const char* what;
        void (*open)(S32);
        FOURCHARID key;
        const char* proposed;
        S32 whileOpen;
        S32 afterExit;
    } cases[] = {
        {"waypoint", T_NAV_GROUP_vNewWaypoint, FCID("SWID"), "WP008", 8, 7},
        {"group", T_NAV_GROUP_vNewGroup, FCID("SGID"), "GP005", 6, 5},
        {"group again", T_NAV_GROUP_vNewGroup, FCID("SGID"), "GP005", 6, 5},
        {"group a third time", T_NAV_GROUP_vNewGroup, FCID("SGID"), "GP005", 6, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.open(0);
        ASSERT_NE(form(), nullptr);
        EXPECT_EQ(value(0), c.proposed);
        S32 v = 0;
        H_DATABASE_bFetchS32(c.key, &v, nullptr, nullptr);
        EXPECT_EQ(v, c.whileOpen);
        EXPECT_EQ(key(KEY_MASK_EXIT).good, 1u);
        EXPECT_EQ(form(), nullptr);
        H_DATABASE_bFetchS32(c.key, &v, nullptr, nullptr);
        EXPECT_EQ(v, c.afterExit);
    }

    // Inside a route no group form opens, but the name was taken.
    const U16 r = route("R", {}, root);
    browse(r);
    T_NAV_GROUP_vNewGroup(0);
    EXPECT_EQ(form(), nullptr);
    S32 g = 0;
    H_DATABASE_bFetchS32(FCID("SGID"), &g, nullptr, nullptr);
    EXPECT_EQ(g, 6);

    // Route names follow the first free slot.
    route("R2", {}, root);
    route("R3", {}, root);
    route("R4", {}, root);
    ROUTE* third = T_NAV_pGetRoute(2);
    ASSERT_NE(third, nullptr);
    ASSERT_TRUE(T_NAV_bDeleteRoute(2, FALSE));
    ASSERT_NE(T_NAV_GROUP_pGetDefaultRouteName(), nullptr);
    EXPECT_STREQ(T_NAV_GROUP_pGetDefaultRouteName(), "RT003");

    H_DATABASE_vDeleteEntry(FCID("SGID"));
    EXPECT_STREQ(T_NAV_GROUP_pGetDefaultGroupName(), "GP001") << "a missing counter counts from 1";
    T_NAV_GROUP_vUpdateGroupNameCounter();
    H_DATABASE_bFetchS32(FCID("SGID"), &g, nullptr, nullptr);
    EXPECT_EQ(g, 3);
}

// A power cut can take the counter back to before the last groups were
// made while they are on the flash: the name proposed passes over the
// names groups bear, and a form left without saving sets the counter back
// as before.
TEST_F(Forms, TheDefaultGroupNamePassesOverNamesGroupsBear) {
    group("GP005", root);
    group("GP006", root);
    H_DATABASE_bUpdateValueS32(FCID("SGID"), 5, P_NORMAL);
    browse(root);
    T_NAV_GROUP_vNewGroup(0);
    ASSERT_NE(form(), nullptr);
    EXPECT_EQ(value(0), "GP007");
    S32 g = 0;
    H_DATABASE_bFetchS32(FCID("SGID"), &g, nullptr, nullptr);
    EXPECT_EQ(g, 8);
    EXPECT_EQ(key(KEY_MASK_EXIT).good, 1u);
    H_DATABASE_bFetchS32(FCID("SGID"), &g, nullptr, nullptr);
    EXPECT_EQ(g, 5);
}

// The flash full: a waypoint of the "Create New Waypoint" form is not made,
// a changed one waits in the store for room; both say the memory is full,
// in the words MARK uses.
TEST_F(Forms, AFullFlashSaysTheMemoryIsFull) {
    const char* const kOutOfMemory = "No more waypoints can be saved. Out of waypoint memory.";
    const U16 kept = waypoint("KEPT", root);
    browse(root);
    const auto waypoints = [] {
        int n = 0;
        for (U16 i = 0; i < NAV_MAX_WAYPOINTS; ++i)
            n += WP_KIND(T_NAV_pGetWaypoint(i)) == WP_KIND_WAYPOINT;
        return n;
    };
    nav_nvram_fail_writes_from(1);
    T_NAV_vClearNavUIError();
    T_NAV_GROUP_vNewWaypoint(0);
    ASSERT_NE(form(), nullptr);
    save();
    EXPECT_STREQ(T_NAV_pGetNavUINoteText(), kOutOfMemory);
    EXPECT_EQ(waypoints(), 1);

    T_NAV_vClearNavUIError();
    WAYPOINT changed = *T_NAV_pGetWaypoint(kept);
    memcpy(changed.sName, "MOVED", 6);
    T_NAV_GROUP_vSaveWaypoint(&changed, kept);
    nav_nvram_fail_writes_from(0);
    EXPECT_STREQ(T_NAV_pGetNavUINoteText(), kOutOfMemory);
    EXPECT_TRUE(nav_nvram_unwritten(NAV_DIR_WAYPOINTS, kept));
}

TEST_F(Forms, ANewGroupIsStoredInTheBrowsedGroupAndEntersItsEdit) {
    const U16 parent = group("PARENT", root);
    browse(parent);
    T_NAV_GROUP_vNewGroup(0);
    ASSERT_NE(form(), nullptr);
    EXPECT_TRUE(row(1).bDisabled) << "Shared changes only at the root";
    EXPECT_EQ(save().good, 1u);
    EXPECT_EQ(form(), nullptr);
    EXPECT_EQ(g_wpm.mode, MODE_EDIT_GROUP);
    const U16 made = g_wpm.editGroup;
    ASSERT_NE(wpm::group_header(made), nullptr);
    EXPECT_EQ(wpm::group_header(made)->u16ParentIndex, parent);
    char name[13];
    wpm::name_of(made, name, sizeof name);
    EXPECT_STREQ(name, "GP001");
    // "Exit and Discard?" deletes the new group again.
    T_NAV_GROUP_vDiscardChangesConfirm();
    EXPECT_EQ(wpm::group_header(made), nullptr);
}

TEST_F(Forms, SetAsDefaultTakesGroupsAndRefusesRoutes) {
    const U16 a = group("A", root);
    const U16 b = group("B", a);
    const U16 c = group("C", b);
    browse(c);
    T_NAV_GROUP_vSetAsDefaultGroup(0);
    EXPECT_EQ(T_NAV_GROUP_DATA_nGetDefaultGroup(), c);
    char rootName[13];
    wpm::name_of(root, rootName, sizeof rootName);
    EXPECT_EQ(std::string(g_wpm.instruction), "Default Group: " + std::string(rootName) + "/A/B/C");
    EXPECT_EQ(g_wpm.mode, MODE_BROWSE);

    const U16 r = route("R", {}, root);
    browse(r);
    const WpmClicks before = g_wpmClicks;
    T_NAV_GROUP_vSetAsDefaultGroup(0);
    EXPECT_EQ(g_wpmClicks.bad - before.bad, 1u);
    EXPECT_EQ(T_NAV_GROUP_DATA_nGetDefaultGroup(), c);
    ASSERT_NE(g_wpm.note, nullptr);
    EXPECT_STREQ(g_wpm.note->pStrMessage, "Only groups can be set as the default");
}

// Shared changes at the root only, and then as a copy in the other part of
// the store: the old record goes once nothing links it.
TEST_F(Forms, SharedChangedAtTheRootCopiesTheItemIntoTheOtherPartition) {
    const U16 w = waypoint("W", root);
    const U16 g = group("G", root);
    const U16 inner = group("INNER", g);
    const U16 member = waypoint("M", inner);
    ASSERT_TRUE(T_NAV_GROUP_DATA_bSetDefaultGroup(g));

    browse(root, w);
    T_NAV_GROUP_vEditWaypoint(0);
    ASSERT_NE(form(), nullptr);
    EXPECT_FALSE(row(3).bDisabled);
    EXPECT_EQ(row(3).value_string[0], 1) << "shared";
    row(3).value_string[0] = 0;
    form()->bDirty = TRUE;
    EXPECT_EQ(save().good, 1u);
    const U16 copy = wpm::highlighted_id();
    ASSERT_NE(copy, w);
    ASSERT_TRUE(NAV_IS_WAYPOINT_ID(copy));
    EXPECT_TRUE(WP_IS_LOCKED(T_NAV_pGetWaypoint(copy)));
    EXPECT_STREQ(T_NAV_pGetWaypoint(copy)->sName, "W");
    EXPECT_FALSE(T_NAV_GROUP_DATA_bIsInAnyGroup(w)) << "the shared record went";

    browse(root, g);
    T_NAV_GROUP_vEditGroup(0);
    ASSERT_NE(form(), nullptr);
    row(1).value_string[0] = 0;
    form()->bDirty = TRUE;
    EXPECT_EQ(save().good, 1u);
    const U16 gCopy = T_NAV_GROUP_DATA_nGetDefaultGroup();
    EXPECT_NE(gCopy, g) << "the copy of the default group is the default";
    ASSERT_NE(wpm::group_header(gCopy), nullptr);
    EXPECT_NE(wpm::group_header(gCopy)->u8Status & WP_NOT_SHARED, 0);
    EXPECT_EQ(wpm::highlighted_id(), gCopy);
    ASSERT_TRUE(T_NAV_GROUP_bEnterGroup(gCopy, NAV_NO_ID));
    ASSERT_EQ(g_wpm.listCount, 1);
    const U16 innerCopy = g_wpm.list[0];
    EXPECT_NE(innerCopy, inner);
    ASSERT_TRUE(T_NAV_GROUP_bEnterGroup(innerCopy, NAV_NO_ID));
    ASSERT_EQ(g_wpm.listCount, 1);
    EXPECT_NE(g_wpm.list[0], member);
    EXPECT_TRUE(WP_IS_LOCKED(T_NAV_pGetWaypoint(g_wpm.list[0])));

    browse(inner, member);
    T_NAV_GROUP_vEditWaypoint(0);
    ASSERT_NE(form(), nullptr);
    EXPECT_TRUE(row(3).bDisabled) << "below the root Shared is fixed";
}

// The waypoint an import links rather than copies: equal in kind, sharing,
// icon, depth, time, position and name; being hidden does not matter.
TEST_F(Forms, AnEqualWaypointIsFoundByContentWhateverItsVisibility) {
    const U16 id = waypoint("REEF1", root, 500, 3, {1000, 2000});
    const WAYPOINT stored = *T_NAV_pGetWaypoint(id);
    struct Case {
        const char* what;
        void (*change)(WAYPOINT&);
        bool found;
    } cases[] = {
        {"the same", [](WAYPOINT&) {}, true},
        {"hidden", [](WAYPOINT& w) { w.u8Status |= WP_HIDE; }, true},
        {"locked", [](WAYPOINT& w) { w.u8Status |= WP_NOT_SHARED; }, false},
        {"man overboard",
         [](WAYPOINT& w) {
             w.u8Status = static_cast<U8>((w.u8Status & ~WP_KIND_MASK) | WP_KIND_MOB);
         },
         false},
        {"another icon", [](WAYPOINT& w) { w.u8Icon = 4; }, false},
        {"another depth", [](WAYPOINT& w) { w.u16Depth = 7; }, false},
        {"another time", [](WAYPOINT& w) { w.u32DateTime = 501; }, false},
        {"moved", [](WAYPOINT& w) { w.pt.y = 2001; }, false},
        {"renamed", [](WAYPOINT& w) { w.sName[4] = '2'; }, false},
    };
    for (const Case& c : cases) {
        WAYPOINT w = stored;
        c.change(w);
        EXPECT_EQ(T_NAV_GROUP_u16FindWaypoint(&w), c.found ? id : NAV_NO_ID) << c.what;
    }
}

TEST_F(Forms, TheWaypointFormKeepsOrParsesItsPositionAndChecksItsLimits) {
    const POINT exact{-9812345, 5591234};
    const U16 w = waypoint("POS", root, 1, 0, exact);
    struct Case {
        const char* what;
        const char* lat; // null: untouched
        const char* lon;
        bool saved;
    } cases[] = {
        {"untouched texts keep the exact position", nullptr, nullptr, true},
        {"80 degrees north is the limit",
         "N 80\xBA"
         "00.000'",
         nullptr, true},
        {"past 80 degrees is refused",
         "N 80\xBA"
         "00.001'",
         nullptr, false},
        {"an unreadable latitude is refused",
         "X 10\xBA"
         "00.000'",
         nullptr, false},
        {"a longitude past 180 degrees is refused", nullptr,
         "E 181\xBA"
         "00.000'",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WAYPOINT before = *T_NAV_pGetWaypoint(w);
        before.pt = exact;
        T_NAV_vSaveWaypoint(w, &before, FALSE, FALSE);
        browse(root, w);
        T_NAV_GROUP_vEditWaypoint(0);
        ASSERT_NE(form(), nullptr);
        if (c.lat) set(5, c.lat);
        if (c.lon) set(6, c.lon);
        const Clicks k = save();
        EXPECT_EQ(k.good == 1, c.saved);
        EXPECT_EQ(form() == nullptr, c.saved);
        const POINT pt = T_NAV_pGetWaypoint(w)->pt;
        if (!c.lat && !c.lon && c.saved) {
            EXPECT_EQ(pt.x, exact.x);
            EXPECT_EQ(pt.y, exact.y);
        } else if (c.saved) {
            POSITION p{};
            EXPECT_EQ(nv_MeterToDegr(&pt, &p), NV_OK) << pt.y;
            EXPECT_NEAR(p.lat, 80.0, 0.15) << "on the map, where it can be read back";
        } else {
            EXPECT_EQ(pt.x, exact.x);
            EXPECT_EQ(pt.y, exact.y);
        }
        if (form()) key(KEY_MASK_EXIT);
        T_NAV_CONF_vReset();
    }
}

// EXIT asks "Save Changes?" only when a row holds another value than the
// form opened with: steps that come back, or the cursor moved along a name,
// close the form without the question.
TEST_F(Forms, ExitAsksToSaveOnlyWhenAValueDiffersFromTheOpenedOne) {
    const U16 w = waypoint("W", root);
    const U16 g = group("G", root);
    const U16 r = route("R", {w}, root);
    struct Case {
        const char* what;
        void (*open)(S32);
        U16 id;
        std::vector<CURSOR_POSITION> keys;
        bool asks;
    } cases[] = {
        {"waypoint name stepped up and back",
         T_NAV_GROUP_vEditWaypoint,
         w,
         {CURSOR_EAST, CURSOR_NORTH, CURSOR_SOUTH},
         false},
        {"waypoint name: the cursor moved along it",
         T_NAV_GROUP_vEditWaypoint,
         w,
         {CURSOR_EAST, CURSOR_EAST, CURSOR_EAST, CURSOR_WEST},
         false},
        {"waypoint name stepped", T_NAV_GROUP_vEditWaypoint, w, {CURSOR_EAST, CURSOR_NORTH}, true},
        {"group name stepped up and back",
         T_NAV_GROUP_vEditGroup,
         g,
         {CURSOR_EAST, CURSOR_SOUTH, CURSOR_NORTH},
         false},
        {"group name stepped", T_NAV_GROUP_vEditGroup, g, {CURSOR_EAST, CURSOR_SOUTH}, true},
        {"route name stepped up and back",
         T_NAV_GROUP_vEditRoute,
         r,
         {CURSOR_EAST, CURSOR_NORTH, CURSOR_SOUTH},
         false},
        {"route name stepped", T_NAV_GROUP_vEditRoute, r, {CURSOR_EAST, CURSOR_NORTH}, true},
        // List place 32 is the code of a blank: a value, not a trailing blank.
        {"waypoint icon moved from list place 0 to 32", T_NAV_GROUP_vEditWaypoint, w,
         [] {
             std::vector<CURSOR_POSITION> k{CURSOR_SOUTH, CURSOR_SOUTH, CURSOR_EAST};
             k.insert(k.end(), 32, CURSOR_NORTH);
             return k;
         }(),
         true},
        {"waypoint icon stepped up and back",
         T_NAV_GROUP_vEditWaypoint,
         w,
         {CURSOR_SOUTH, CURSOR_SOUTH, CURSOR_EAST, CURSOR_NORTH, CURSOR_SOUTH},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        browse(root, c.id);
        c.open(0);
        ASSERT_NE(form(), nullptr);
        for (CURSOR_POSITION k : c.keys)
            cursor(k);
        key(KEY_MASK_EXIT);
        EXPECT_EQ(T_NAV_CONF_nQueued() > 0, c.asks);
        EXPECT_EQ(form() != nullptr, c.asks) << "the form stays open under the question";
        if (form()) T_NAV_GROUP_vEditWindowCancelAndExit();
        T_NAV_CONF_vReset();
    }
}

// Each answer of a confirmation runs its stored action once and empties
// its slot; the other answer's action stays stored.
TEST_F(Forms, TheConfirmationAnswersRunTheirActionOnce) {
    static int yes = 0, no = 0;
    yes = no = 0;
    g_wpm.confYes = [] { ++yes; };
    g_wpm.confNo = [] { ++no; };
    T_NAV_GROUP_vNavConfYes();
    T_NAV_GROUP_vNavConfYes();
    EXPECT_EQ(yes, 1);
    EXPECT_EQ(g_wpm.confYes, nullptr);
    ASSERT_NE(g_wpm.confNo, nullptr) << "the yes answer leaves the no action";
    T_NAV_GROUP_vNavConfNo();
    T_NAV_GROUP_vNavConfNo();
    EXPECT_EQ(no, 1);
    EXPECT_EQ(g_wpm.confNo, nullptr);
}

TEST_F(Forms, SaveAsOfAWaypointIsTitledSaveAsWaypoint) {
    const U16 w = waypoint("W", root);
    browse(root, w);
    T_NAV_GROUP_vSaveAsWaypoint(0);
    ASSERT_NE(form(), nullptr);
    EXPECT_STREQ(wpm::text(form()->parent.strTitle), "Save as Waypoint");
    EXPECT_EQ(value(0), "W");
}

TEST_F(Forms, ACategoryResetsTheIconToItsFirstAndAManOverboardIconIsFixed) {
    const U16 fish = waypoint("FISH", root, 1, 53);
    browse(root, fish);
    T_NAV_GROUP_vEditWaypoint(0);
    ASSERT_NE(form(), nullptr);
    const auto icon_of_row = [&] {
        const auto* list = static_cast<const U16*>(row(2).pDisplayList);
        return list[static_cast<U8>(row(2).value_string[0])];
    };
    EXPECT_EQ(icon_of_row(), 53);
    row(1).value_string[0] = 2; // Fish
    T_NAV_GROUP_vEditIconCategoryChange(form());
    EXPECT_EQ(row(2).nDisplayList, 9);
    EXPECT_EQ(icon_of_row(), 3) << "the first fish icon, though 53 is a fish too";
    key(KEY_MASK_EXIT);
    T_NAV_CONF_vReset();

    const U16 mob = waypoint("MOB", root, 1, 30);
    browse(root, mob);
    T_NAV_GROUP_vEditWaypoint(0);
    ASSERT_NE(form(), nullptr);
    EXPECT_EQ(row(2).nDisplayList, 1);
    EXPECT_TRUE(row(1).bDisabled);
    EXPECT_TRUE(row(2).bDisabled);
    EXPECT_FALSE(row(0).bDisabled);
}

// "Create New Waypoint" as drawn: the default name, the icon category and
// icon, Shared and Visible at the root, the boat's position and the footer
// with the creation time.
TEST_F(Forms, CreateNewWaypointLooksAsReviewed) {
    H_DATABASE_bUpdateValueS32(FCID("SWID"), 11, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FCID("SITF"), 4, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FCID("SIDF"), 1, P_NORMAL);
    browse(root);
    T_NAV_GROUP_vNewWaypoint(0);
    ASSERT_NE(form(), nullptr);
    EXPECT_EQ(value(0), "WP012");
    G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);
    BITMAP* b = G_BUFFERS_pCreateBitmap(800, 480, nullptr, nullptr);
    ASSERT_NE(b, nullptr);
    G_BMP_vSet(b, 0);
    T_NAV_GROUP_vEditWindowDraw(g_wpm.popup, b);
    const U16* p = reinterpret_cast<const U16*>(b->pBuffer);
    const std::vector<U16> px(p, p + 800 * 480);
    G_BUFFERS_vFreeBitmap(b);
    EXPECT_TRUE(support::matches_golden(KORVID_WPM_GOLDENS, KORVID_WPM_ACTUAL,
                                        "create_new_waypoint", px, 800, 480));
}

} // namespace
