// The waypoint manager over a real navigation store: the page of a
// highlighted id, the six sort orders and their ties, the focus rules and
// the one click a key gives, menu placement at the screen edges, the
// selection toggle that deselects one item out of a selected group, the
// timed note, the edit window's stepping and masks, the preview's scale, and
// a damaged tree (a loop of bodies, a group under its own child) that every
// walk leaves.
#include "wpmanager/window/t_nav_group.h"
#include "wpmanager/window/t_nav_group_priv.h"

#include "core/runtime/h_database.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_convert.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "lang/dialogs.h"
#include "lang/nav.h"
#include "lang/wpmanager.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_init.h"
#include "navstore/store/t_nav_nvram.h"
#include "navstore/store/t_nav_store.h"
#include "support/files.h"
#include "support/paths.h"
#include "manager_fixture.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using wpm_test::Clicks;
using wpm_test::Manager;

TEST_F(Manager, EnteringAGroupShowsThePageThatHoldsTheHighlightedId) {
    std::vector<U16> ids;
    for (int i = 0; i < 35; ++i) {
        char name[12];
        snprintf(name, sizeof name, "W%02d", i);
        ids.push_back(waypoint(name, root));
    }
    g_wpm.maxShow = 10;
    const struct {
        int index; // -1: an id not in the list
        U16 first;
        U16 highlight;
        U16 rows;
    } cases[] = {
        {0, 0, 0, 10},   {9, 0, 9, 10},  {10, 10, 0, 10},
        {25, 20, 5, 10}, {34, 30, 4, 5}, {-1, 0, 0, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        const U16 h = c.index < 0 ? static_cast<U16>(0x0ABC) : ids[static_cast<size_t>(c.index)];
        ASSERT_TRUE(T_NAV_GROUP_bEnterGroup(root, h));
        EXPECT_EQ(g_wpm.firstShown, c.first);
        EXPECT_EQ(g_wpm.highlight, c.highlight);
        EXPECT_EQ(g_wpm.showCount, c.rows);
        if (c.index >= 0) {
            EXPECT_EQ(wpm::highlighted_id(), h);
        }
    }
}

TEST_F(Manager, TheSixOrdersAndTheirTies) {
    const U16 lakes = group("Lakes", root, 50);
    waypoint("apple", root, 30, 5);
    waypoint("Banana", root, 10, 9);
    waypoint("cherry", root, 20, 5);
    // Two equal names (elsewhere, or the store would take them for one):
    // the order between them is the id's, whatever the sort did before.
    waypoint("cherry", root, 20, 5, {500, 500});
    route("Trip", {}, root, 40);
    (void)lakes;
    const struct {
        SORTBY_ORDER order;
        std::vector<std::string> names;
    } cases[] = {
        {SORTBY_ATOZ, {"Banana", "Lakes", "Trip", "apple", "cherry", "cherry"}},
        {SORTBY_ZTOA, {"Trip", "Lakes", "cherry", "cherry", "Banana", "apple"}},
        {SORTBY_NEWEST, {"Lakes", "Trip", "apple", "cherry", "cherry", "Banana"}},
        {SORTBY_OLDEST, {"Banana", "cherry", "cherry", "apple", "Trip", "Lakes"}},
        // Routes (201), groups (200), then waypoints from the highest icon,
        // each run in name order.
        {SORTBY_ICON, {"Trip", "Lakes", "Banana", "apple", "cherry", "cherry"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        g_wpm.sortOrder = c.order;
        ASSERT_TRUE(T_NAV_GROUP_bEnterGroup(root, NAV_NO_ID));
        EXPECT_EQ(shown_names(), c.names);
        for (U16 i = 0; i < g_wpm.listCount; ++i)
            EXPECT_NE(g_wpm.list[i], root);
    }
}

TEST_F(Manager, ComparatorsAreStrictWeakOrdersThatBreakTiesById) {
    // Names that compare equal (and equal keys of the other orders) must not
    // compare equal to themselves' twins: the sort is given one order.
    S32 x = 0;
    for (const char* n : {"Zulu", "alpha", "Zulu", "alpha", "Zulu"})
        waypoint(n, root, 7, 3, {x += 100, 0});
    for (SORTBY_ORDER o : {SORTBY_ATOZ, SORTBY_ZTOA, SORTBY_NEWEST, SORTBY_OLDEST, SORTBY_ICON}) {
        SCOPED_TRACE(o);
        g_wpm.sortOrder = o;
        ASSERT_TRUE(T_NAV_GROUP_bEnterGroup(root, NAV_NO_ID));
        std::vector<std::string> names = shown_names();
        if (o == SORTBY_ATOZ || o == SORTBY_ZTOA) {
            EXPECT_EQ(names, (std::vector<std::string>{"Zulu", "Zulu", "Zulu", "alpha", "alpha"}));
        }
        // Within equal keys the ids ascend, in the icon order's runs of
        // equal names too.
        for (U16 i = 1; i < g_wpm.listCount; ++i) {
            char a[21], b[21];
            wpm::name_of(g_wpm.list[i - 1], a, sizeof a);
            wpm::name_of(g_wpm.list[i], b, sizeof b);
            if (strcmp(a, b) == 0) {
                EXPECT_LT(g_wpm.list[i - 1], g_wpm.list[i]);
            }
        }
    }
}

// The name orders over names that share their first eight bytes or more,
// differ only in case, in the bytes between the capitals and the small
// letters, in bytes past 127, or end where another goes on: A-Z in byte
// order, Z-A backwards in the order that folds case where two names differ
// in letter and takes the byte order where they differ only in case; equal
// names in id order both ways.
TEST_F(Manager, NameOrdersHoldPastTheFirstBytesAndAcrossCase) {
    const char* const names[] = {
        "Harbour",     "harbour",     "HARBOUR",     "Harbour1",   "Harbour10",  "Harbour2",
        "HarbourEast", "HarbourWest", "Harbourwest", "Harbour_",   "Harbour[",   "Harbour`",
        "Harbou",      "Harbor",      "Hzrbour",     "_Dock",      "[Pier",      "`Mark",
        "Dock",        "dock",        "DOCK",        "Dock\xC4",   "Dock\x7F",   "a",
        "A",           "z",           "Z",           "ABCDEFGH",   "abcdefgh",   "ABCDEFGHi",
        "ABCDEFGHI",   "abcdefghI",   "12345678ab",  "12345678aB", "12345678Ab", "12345678",
        "1234567",     "Dock",        "harbour",     "ABCDEFGHi",
    };
    struct Made {
        std::string name;
        U16 id;
    };
    std::vector<Made> made;
    S32 x = 0;
    for (const char* n : names)
        made.push_back({n, waypoint(n, root, 1, 0, {x += 100, 0})});
    // A name as the Z-A order reads it: each byte as (folded, raw), then
    // the end, below every byte.
    const auto folded = [](const std::string& n) {
        std::vector<std::pair<int, int>> out;
        for (unsigned char c : n)
            out.emplace_back(c >= 'A' && c <= 'Z' ? c + 32 : c, c);
        out.emplace_back(0, 0);
        return out;
    };
    std::vector<Made> atoz = made, ztoa = made;
    std::sort(atoz.begin(), atoz.end(), [](const Made& a, const Made& b) {
        return a.name != b.name ? a.name < b.name : a.id < b.id;
    });
    std::sort(ztoa.begin(), ztoa.end(), [&](const Made& a, const Made& b) {
        const auto fa = folded(a.name), fb = folded(b.name);
        return fa != fb ? fa > fb : a.id < b.id;
    });
    const struct {
        SORTBY_ORDER order;
        const std::vector<Made>& expected;
    } cases[] = {{SORTBY_ATOZ, atoz}, {SORTBY_ZTOA, ztoa}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        g_wpm.sortOrder = c.order;
        ASSERT_TRUE(T_NAV_GROUP_bEnterGroup(root, NAV_NO_ID));
        ASSERT_EQ(g_wpm.listCount, c.expected.size());
        for (U16 i = 0; i < g_wpm.listCount; ++i) {
            SCOPED_TRACE(c.expected[i].name);
            EXPECT_EQ(g_wpm.list[i], c.expected[i].id);
        }
    }
}

// The icon order over many items: the runs of each icon from the highest,
// each run in strcmp order of its names, whatever order the items were made
// in (names that differ in case and in length among them).
TEST_F(Manager, IconOrderSortsEveryRunByName) {
    std::vector<std::pair<U8, std::string>> made;
    for (int i = 0; i < 120; ++i) {
        const U8 icon = static_cast<U8>((i * 7) % 3 * 5);
        char name[12];
        snprintf(name, sizeof name, "%c%c%d",
                 (i * 11) % 2 ? 'a' + (i * 13) % 26 : 'A' + (i * 5) % 26, 'a' + (i * 17) % 26,
                 (i * 37) % 100);
        waypoint(name, root, 1, icon, {i * 100, 0});
        made.emplace_back(icon, name);
    }
    std::sort(made.begin(), made.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first
                                  : strcmp(a.second.c_str(), b.second.c_str()) < 0;
    });
    std::vector<std::string> expected;
    for (const auto& m : made)
        expected.push_back(m.second);
    g_wpm.sortOrder = SORTBY_ICON;
    ASSERT_TRUE(T_NAV_GROUP_bEnterGroup(root, NAV_NO_ID));
    ASSERT_EQ(g_wpm.listCount, expected.size());
    std::vector<std::string> got;
    for (U16 i = 0; i < g_wpm.listCount; ++i) {
        char n[21];
        wpm::name_of(g_wpm.list[i], n, sizeof n);
        got.push_back(n);
    }
    EXPECT_EQ(got, expected);
}

TEST_F(Manager, FocusMovesByTheRulesAndEveryKeyClicksAtMostOnce) {
    const U16 lakes = group("Lakes", root);
    waypoint("Pike", lakes);
    waypoint("Alpha", root);
    T_NAV_GROUP_vSetup();
    ASSERT_EQ(g_wpm.input, STATE_ITEM_LIST);
    const struct {
        const char* what;
        U32 key;
        CURSOR_POSITION dir;
        GROUP_MGR_INPUT_STATE focus;
        U16 highlight;
        Clicks clicks;
    } steps[] = {
        {"down to Lakes", KEY_MASK_CURSOR, CURSOR_SOUTH, STATE_ITEM_LIST, 1, {1, 0}},
        {"down past the last row", KEY_MASK_CURSOR, CURSOR_SOUTH, STATE_ITEM_LIST, 1, {0, 1}},
        {"up", KEY_MASK_CURSOR, CURSOR_NORTH, STATE_ITEM_LIST, 0, {1, 0}},
        {"up from the first row",
         KEY_MASK_CURSOR,
         CURSOR_NORTH,
         STATE_OPTIONS_MENU,
         NAV_NO_ID,
         {1, 0}},
        {"MENU on a bar", KEY_MASK_MENU, CURSOR_UP, STATE_OPTIONS_MENU, NAV_NO_ID, {0, 1}},
        {"up to the sort bar", KEY_MASK_CURSOR, CURSOR_NORTH, STATE_SORTBY_MENU, NAV_NO_ID, {1, 0}},
        {"up on the sort bar", KEY_MASK_CURSOR, CURSOR_NORTH, STATE_SORTBY_MENU, NAV_NO_ID, {0, 1}},
        {"left at A to Z", KEY_MASK_CURSOR, CURSOR_WEST, STATE_SORTBY_MENU, NAV_NO_ID, {0, 1}},
        {"down to Options", KEY_MASK_CURSOR, CURSOR_SOUTH, STATE_OPTIONS_MENU, NAV_NO_ID, {1, 0}},
        {"down to the list", KEY_MASK_CURSOR, CURSOR_SOUTH, STATE_ITEM_LIST, 0, {1, 0}},
        {"down to Lakes again", KEY_MASK_CURSOR, CURSOR_SOUTH, STATE_ITEM_LIST, 1, {1, 0}},
        {"GOTO on a group", KEY_MASK_GOTO, CURSOR_UP, STATE_ITEM_LIST, 1, {0, 1}},
        {"INFO on the list", KEY_MASK_INFO, CURSOR_UP, STATE_ITEM_LIST, 1, {0, 1}},
        {"EXIT on the list", KEY_MASK_EXIT, CURSOR_UP, STATE_OPTIONS_MENU, NAV_NO_ID, {1, 0}},
    };
    // Alpha sorts before Lakes.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        const Clicks c = key(s.key, s.dir);
        EXPECT_EQ(g_wpm.input, s.focus);
        EXPECT_EQ(g_wpm.highlight, s.highlight);
        EXPECT_EQ(c.good, s.clicks.good);
        EXPECT_EQ(c.bad, s.clicks.bad);
    }
    const Clicks last = key(KEY_MASK_EXIT);
    EXPECT_EQ(g_wpm.input, STATE_SLEEP) << "a second EXIT closes the manager";
    EXPECT_EQ(last.good + last.bad, 1u);
    EXPECT_FALSE(T_NAV_GROUP_bHandleKeys(nullptr));
}

TEST_F(Manager, OpeningAGroupAndGoingBackHighlightsTheGroupLeft) {
    const U16 lakes = group("Lakes", root);
    waypoint("Pike", lakes);
    for (const char* n : {"A1", "A2", "A3"})
        waypoint(n, root);
    T_NAV_GROUP_vSetup();
    while (wpm::highlighted_id() != lakes)
        ASSERT_EQ(cursor(CURSOR_SOUTH).good, 1u);
    T_NAV_GROUP_vOpenDirectory(0);
    EXPECT_EQ(g_wpm.currentGroup, lakes);
    EXPECT_EQ(g_wpm.pathDepth, 2);
    EXPECT_STREQ(g_wpm.path[1], "Lakes");
    EXPECT_EQ(cursor(CURSOR_WEST).good, 1u);
    EXPECT_EQ(g_wpm.currentGroup, root);
    EXPECT_EQ(wpm::highlighted_id(), lakes);
    EXPECT_EQ(g_wpm.pathDepth, 1);
    EXPECT_EQ(cursor(CURSOR_WEST).bad, 1u) << "nothing above the root";
}

TEST_F(Manager, ZoomKeysKeepThePreviewScaleWithinEightToTwentyFive) {
    waypoint("Alpha", root);
    T_NAV_GROUP_vSetup();
    const struct {
        S32 before;
        U32 key;
        S32 after;
        bool good;
    } cases[] = {
        {8, KEY_MASK_ZOOM_IN, 8, false},    {9, KEY_MASK_ZOOM_IN, 8, true},
        {25, KEY_MASK_ZOOM_OUT, 25, false}, {24, KEY_MASK_ZOOM_OUT, 25, true},
        {16, KEY_MASK_ZOOM_OUT, 17, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        H_DATABASE_bUpdateValueS32(FCID("INCN"), c.before, P_NORMAL);
        const Clicks k = key(c.key);
        S32 v = 0;
        ASSERT_TRUE(H_DATABASE_bFetchS32(FCID("INCN"), &v, nullptr, nullptr));
        EXPECT_EQ(v, c.after);
        EXPECT_EQ(k.good, c.good ? 1u : 0u);
        EXPECT_EQ(k.bad, c.good ? 0u : 1u);
    }
}

TEST_F(Manager, MenusOpenWithinTheScreen) {
    const S32 P = static_cast<S32>(wpm::font_height()) + 4;
    const struct {
        const char* what;
        S32 count;
        S32 width;
        POINT anchor;
        bool centred;
        S32 above;
        S32 shift;
    } cases[] = {
        {"hanging", 5, 100, {300, 300}, false, 0, 0},
        {"centred", 5, 100, {300, 240}, true, 2, 0},
        {"centred at the top", 5, 100, {300, 470}, true, -1, 0},
        {"centred at the bottom", 7, 100, {300, 10}, true, 6, 0},
        {"at the right edge", 3, 150, {700, 240}, true, 1, 51},
        {"just inside the right edge", 3, 99, {700, 240}, true, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const wpm::MenuPlace p = wpm::menu_place(c.count, c.width, c.anchor, c.centred);
        // Every item lies within the screen's rows.
        const S32 top = c.anchor.y + p.above * P;
        const S32 bottom = c.anchor.y - (c.count - 1 - p.above) * P;
        EXPECT_LT(top, 480);
        EXPECT_GE(bottom, 0);
        EXPECT_LE(c.anchor.x - p.shift + c.width, 800);
        EXPECT_EQ(p.shift, c.shift);
        EXPECT_EQ(p.above, c.above);
    }
}

TEST_F(Manager, SelectingOneWaypointOfASelectedGroupDeselectsItAlone) {
    const U16 lakes = group("Lakes", root);
    const U16 a = waypoint("A", lakes), b = waypoint("B", lakes), c = waypoint("C", lakes);
    const U16 sub = group("Sub", lakes);
    const U16 d = waypoint("D", sub);
    T_NAV_GROUP_vSetup();
    g_wpm.mode = MODE_MULTI_SELECT;
    T_NAV_GROUP_bEnterGroup(root, lakes);
    T_NAV_GROUP_vSelectItem(0);
    ASSERT_EQ(g_wpm.selectedCount, 1);
    EXPECT_TRUE(T_NAV_GROUP_bItemSelected(d, sub, lakes)) << "below a selected group";
    ++g_wpm.pathDepth;
    T_NAV_GROUP_bEnterGroup(lakes, b);
    ASSERT_EQ(wpm::highlighted_id(), b);
    T_NAV_GROUP_vSelectItem(0);
    std::vector<U16> ids(g_wpm.selected, g_wpm.selected + g_wpm.selectedCount);
    std::sort(ids.begin(), ids.end());
    std::vector<U16> want{a, c, sub};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(ids, want) << "the group's entry gives way to its other members";
    for (U16 i = 0; i < g_wpm.selectedCount; ++i)
        EXPECT_EQ(g_wpm.selectedParent[i], lakes);
    EXPECT_FALSE(T_NAV_GROUP_bItemSelected(b, lakes, root));
    EXPECT_TRUE(T_NAV_GROUP_bItemSelected(a, lakes, root));
    T_NAV_GROUP_vSelectItem(0);
    EXPECT_EQ(g_wpm.selectedCount, 4) << "selecting it again adds it back";
}

TEST_F(Manager, ANoteIsGoneAtTheThirdTickOrAtOnceOnAKey) {
    waypoint("Alpha", root);
    T_NAV_GROUP_vSetup();
    char text[32];
    strcpy(text, "composed");
    T_NAV_GROUP_vSetNavUIRawNoteWithTimeout(text, 2);
    strcpy(text, "gone");
    ASSERT_NE(g_wpm.note, nullptr);
    EXPECT_STREQ(g_wpm.note->pStrMessage, "composed") << "the note keeps its own copy";
    T_NAV_vHandleUpdateNAVUITimer();
    T_NAV_vHandleUpdateNAVUITimer();
    EXPECT_NE(g_wpm.note, nullptr) << "still shown after two ticks";
    T_NAV_vHandleUpdateNAVUITimer();
    EXPECT_EQ(g_wpm.note, nullptr) << "gone at the third";

    T_NAV_GROUP_vSetNavUIRawNoteWithTimeout("again", 2);
    T_NAV_vHandleUpdateNAVUITimer();
    const Clicks k = cursor(CURSOR_NORTH);
    EXPECT_EQ(g_wpm.note, nullptr) << "a key closes it";
    EXPECT_EQ(g_wpm.input, STATE_OPTIONS_MENU) << "and still acts";
    EXPECT_EQ(k.good, 1u);

    for (U32 never : {0u, 65535u}) {
        T_NAV_GROUP_vSetNavUIRawNoteWithTimeout("stays", never);
        for (int i = 0; i < 10; ++i)
            T_NAV_vHandleUpdateNAVUITimer();
        EXPECT_NE(g_wpm.note, nullptr) << never;
    }
}

TEST_F(Manager, ThePreviewScaleOfSpansOfNothingAndOfTheWholeWorld) {
    const struct {
        POINT lo, hi;
        S32 scale;
    } cases[] = {
        {{0, 0}, {0, 0}, 8},
        {{-20038300, -15433198}, {20038300, 15433198}, 25},
        // One north-south line: the width gives 4, the height decides.
        {{100, 0}, {100, 200 << 10}, 22},
        {{0, 0}, {311 << 12, 0}, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        EXPECT_EQ(wpm::scale_for(c.lo, c.hi), c.scale);
    }
    const U16 a = waypoint("A", root, 1, 0, {1000, 1000});
    waypoint("B", root, 2, 0, {1000, 1000 + (200 << 10)});
    route("R", {a}, root);
    T_NAV_GROUP_vSetup();
    S32 incn = 0;
    ASSERT_TRUE(H_DATABASE_bFetchS32(FCID("INCN"), &incn, nullptr, nullptr));
    EXPECT_EQ(incn, 16) << "a waypoint is highlighted";
}

struct StepCase {
    const char* what;
    GROUP_MGR_EDIT_TYPE type;
    char old;
    bool forward;
    char want;
};

TEST_F(Manager, EditWindowValuesStepWithinTheirTables) {
    static const char* const kList[] = {"a", "b", "c", "d", "e", "f", "g", "h"};
    EDIT_FIELD list{};
    list.nDisplayList = 8;
    list.pDisplayList = kList;
    const StepCase cases[] = {
        {"N to S", EDIT_TYPE_NS, 'N', true, 'S'},
        {"S wraps to N", EDIT_TYPE_NS, 'S', true, 'N'},
        {"tens of degrees wrap at 7", EDIT_TYPE_07, '7', true, '0'},
        {"minute tens back from 0", EDIT_TYPE_05, '0', false, '5'},
        {"blank digit first", EDIT_TYPE_00, ' ', true, '0'},
        {"blank up is -", EDIT_TYPE_CHAR, ' ', true, '-'},
        {"blank down is 9", EDIT_TYPE_CHAR, ' ', false, '9'},
        {"a terminator counts as a blank", EDIT_TYPE_CHAR, '\0', true, '-'},
        {"a letter in a digit place steps to A", EDIT_TYPE_09, 'x', true, 'A'},
        {"icon 0 back to 71", EDIT_TYPE_ICON, 0, false, 71},
        {"icon 0 on to 1", EDIT_TYPE_ICON, 0, true, 1},
        {"a list of 8 wraps from 7", EDIT_TYPE_STRING_LIST, 7, true, 0},
        {"yes/no 5 up", EDIT_TYPE_YESNO, 5, true, 0},
        {"yes/no 5 down", EDIT_TYPE_YESNO, 5, false, 0},
        {"colour wraps 15 to 0", EDIT_TYPE_COLOR, 15, true, 0},
        {"path colour back from 0", EDIT_TYPE_LORPATHCOLOR, 0, false, 16},
        {"track style back from 0", EDIT_TYPE_TRACKSTYLE, 0, false, 4},
        {"no stepping for a button", EDIT_TYPE_SAVE, 0, true, static_cast<char>(255)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(T_NAV_GROUP_cEditWindowStepValue(&list, c.old, c.type, c.forward), c.want);
    }
}

// A form with a latitude row, a name row and the button, driven by keys.
class EditWindow : public Manager {
  protected:
    void SetUp() override {
        Manager::SetUp();
        waypoint("Alpha", root);
        T_NAV_GROUP_vSetup();
        strcpy(lat, "N 45 30 000 ");
        strcpy(name, "Pike5");
        rows[0] = EDIT_FIELD{
            &lang::Lat_Label, 0, EDIT_TYPE_CHAR, 12, lat, "S 79 59 999 ", 0, FALSE, nullptr,
            nullptr,          0, FALSE};
        rows[1] = EDIT_FIELD{&lang::Wpm_Name, -1,      EDIT_TYPE_CHAR, 11, name, "CCCCCCCCCCC", 0,
                             FALSE,           nullptr, nullptr,        0,  FALSE};
        rows[2] = EDIT_FIELD{&lang::Save, -1,    EDIT_TYPE_SAVE, 0,       nullptr, nullptr,
                             0,           FALSE, nullptr,        nullptr, 0,       FALSE};
        rows[3] = EDIT_FIELD{};
        form = POPUP_EDIT_WINDOW{};
        form.parent = POPUP_WINDOW{&lang::New_Waypoint,
                                   TRUE,
                                   {288, 100},
                                   384,
                                   200,
                                   nullptr,
                                   T_NAV_GROUP_vEditWindowDraw,
                                   T_NAV_GROUP_bEditWindowHandleKeys,
                                   nullptr,
                                   nullptr};
        form.pEditFields = rows;
        form.u32Index = NAV_NO_ID;
        form.pSaveFunc = [](void*, U16) { ++s_saved; };
        s_saved = 0;
        g_wpm.popup = &form.parent;
    }
    static int s_saved;
    char lat[16];
    char name[16];
    EDIT_FIELD rows[8];
    POPUP_EDIT_WINDOW form;
};
int EditWindow::s_saved = 0;

TEST_F(EditWindow, RightAndLeftWalkThePositionsAndSkipTheMasksBlanks) {
    const struct {
        const char* what;
        CURSOR_POSITION dir;
        S16 latPos;
        const char* lat;
        bool good;
    } steps[] = {
        {"into the row", CURSOR_EAST, 1, "N 45 30 000 ", true},
        {"N steps to S", CURSOR_NORTH, 1, "S 45 30 000 ", true},
        {"over the blank", CURSOR_EAST, 3, "S 45 30 000 ", true},
        {"tens of degrees 4 to 5", CURSOR_NORTH, 3, "S 55 30 000 ", true},
        {"on to the units", CURSOR_EAST, 4, "S 55 30 000 ", true},
        {"back over nothing", CURSOR_WEST, 3, "S 55 30 000 ", true},
        {"back over the blank", CURSOR_WEST, 1, "S 55 30 000 ", true},
        {"out of the row", CURSOR_WEST, 0, "S 55 30 000 ", true},
        {"up from the first row", CURSOR_NORTH, 0, "S 55 30 000 ", false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        const Clicks c = cursor(s.dir);
        EXPECT_EQ(rows[0].highlight, s.latPos);
        EXPECT_STREQ(lat, s.lat);
        EXPECT_EQ(c.good + c.bad, 1u);
        EXPECT_EQ(c.good, s.good ? 1u : 0u);
    }
    EXPECT_TRUE(form.bDirty);
}

TEST_F(EditWindow, RightAtTheEndOfANameAddsABlankAndEndsTheTextAfterIt) {
    ASSERT_EQ(cursor(CURSOR_SOUTH).good, 1u);
    ASSERT_EQ(rows[1].highlight, 0);
    for (int i = 0; i < 6; ++i)
        ASSERT_EQ(cursor(CURSOR_EAST).good, 1u);
    EXPECT_EQ(rows[1].highlight, 6);
    EXPECT_STREQ(name, "Pike5 ");
    ASSERT_EQ(cursor(CURSOR_NORTH).good, 1u);
    EXPECT_STREQ(name, "Pike5-");
}

// The form as drawn: title, the latitude being edited at its tens of
// degrees, the name, a yes/no, a list, an icon, a colour and the button.
TEST_F(EditWindow, LooksAsReviewed) {
    static char yes[] = {1, 0}, list[] = {1, 0}, icon[] = {3, 0}, colour[] = {5, 0};
    static LANG_TEXT* const kChoices[] = {&lang::A_to_Z, &lang::Z_to_A};
    const EDIT_FIELD button = rows[2];
    rows[2] = EDIT_FIELD{&lang::Wpm_Show, -1,      EDIT_TYPE_YESNO, 1, yes,  nullptr, 0,
                         FALSE,           nullptr, nullptr,         0, FALSE};
    rows[3] = EDIT_FIELD{
        &lang::Sort_By, -1, EDIT_TYPE_STRING_LIST, 1, list, nullptr, 0, FALSE, nullptr, kChoices, 2,
        FALSE};
    rows[4] = EDIT_FIELD{&lang::Wpm_Icon, -1,      EDIT_TYPE_ICON, 1, icon, nullptr, 0,
                         FALSE,           nullptr, nullptr,        0, FALSE};
    rows[5] = EDIT_FIELD{&lang::Track, -1,      EDIT_TYPE_COLOR, 1, colour, nullptr, 0,
                         FALSE,        nullptr, nullptr,         0, TRUE};
    rows[6] = button;
    rows[7] = EDIT_FIELD{};
    form.parent.nHeight = 8 * (static_cast<S32>(wpm::font_height()) + 15) + 20;
    form.parent.ptAnchor = POINT{288, (480 - form.parent.nHeight) / 2};
    cursor(CURSOR_EAST);
    cursor(CURSOR_EAST);
    G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);
    BITMAP* b = G_BUFFERS_pCreateBitmap(800, 480, nullptr, nullptr);
    ASSERT_NE(b, nullptr);
    G_BMP_vSet(b, 0);
    T_NAV_GROUP_vEditWindowDraw(&form.parent, b);
    const U16* p = reinterpret_cast<const U16*>(b->pBuffer);
    const std::vector<U16> px(p, p + 800 * 480);
    G_BUFFERS_vFreeBitmap(b);
    EXPECT_TRUE(support::matches_golden(KORVID_WPM_GOLDENS, KORVID_WPM_ACTUAL, "edit_window", px,
                                        800, 480));
}

TEST_F(EditWindow, ExitClosesAnUnchangedFormAtOnceAndTheButtonSaves) {
    ASSERT_EQ(cursor(CURSOR_SOUTH).good, 1u);
    EXPECT_EQ(key(KEY_MASK_EXIT).good, 1u);
    EXPECT_FALSE(form.parent.bActive) << "only the selection moved: no question";
    EXPECT_EQ(s_saved, 0);

    form.parent.bActive = TRUE;
    rows[1].highlight = -1;
    rows[2].highlight = 0;
    EXPECT_EQ(key(KEY_MASK_MARK).good + g_wpmClicks.bad, 0u + g_wpmClicks.bad)
        << "MARK on a form not opened by MARK does nothing";
    EXPECT_TRUE(form.parent.bActive);
    EXPECT_EQ(cursor(CURSOR_EAST).good, 1u);
    EXPECT_FALSE(form.parent.bActive);
    EXPECT_EQ(s_saved, 1);
}

// A body chain that loops and a group under its own child, made through
// the store: entering, going up, the preview and the render all end.
TEST_F(Manager, ADamagedTreeNeitherHangsTheListNorThePreviewNorTheRender) {
    const U16 g = group("Loop", root);
    for (int i = 0; i < 14; ++i) {
        char n[12];
        snprintf(n, sizeof n, "L%02d", i);
        waypoint(n, g);
    }
    const U16 child = group("Child", g);
    const GROUP_HEADER_V1* h = wpm::group_header(g);
    ASSERT_NE(h, nullptr);
    const U16 first = h->u16FirstBodyIndex;
    GROUP_SLOT* b1 = T_NAV_pGetGroupSlot(first);
    ASSERT_NE(b1, nullptr);
    const U16 second = b1->body.u16NextIndex;
    ASSERT_NE(second, NAV_NO_ID) << "15 items take two bodies";
    GROUP_SLOT loop = *T_NAV_pGetGroupSlot(second);
    loop.body.u16NextIndex = first;
    ASSERT_TRUE(T_NAV_bSetGroupSlot(second, &loop));
    ASSERT_EQ(T_NAV_pGetGroupSlot(second)->body.u16NextIndex, first) << "the bodies loop";

    GROUP_HEADER_V1 moved = *wpm::group_header(g);
    moved.u16ParentIndex = child;
    ASSERT_TRUE(T_NAV_GROUP_DATA_bModifyGroup(g, &moved));
    T_NAV_GROUP_DATA_bAddLink(child, g);
    ASSERT_EQ(wpm::parent_of(child), g);
    ASSERT_EQ(wpm::parent_of(g), child) << "the group lies under its own child";

    T_NAV_GROUP_vSetup();
    ASSERT_TRUE(T_NAV_GROUP_bEnterGroup(g, NAV_NO_ID));
    EXPECT_EQ(g_wpm.listCount, 15) << "the 14 waypoints and the child, once each";
    EXPECT_FALSE(T_NAV_GROUP_bIsValidAllParentGroup(g));
    T_NAV_GROUP_vGenerateGroupPath(g);
    EXPECT_LE(g_wpm.pathDepth, WPM_PATH_DEPTH);
    while (wpm::highlighted_id() != child)
        ASSERT_EQ(cursor(CURSOR_SOUTH).good, 1u);
    T_NAV_GROUP_vComputeChartScale();
    double far = -1;
    T_NAV_GROUP_vCalGroupDistance(g, &far);
    EXPECT_GE(far, 0);
    T_NAV_GROUP_vOpenDirectory(0);
    EXPECT_EQ(g_wpm.currentGroup, child);
    cursor(CURSOR_WEST);

    static U32 pixels[800 * 480];
    BITMAP bmp;
    G_BUFFERS_pCreateBitmap(800, 480, &bmp, pixels);
    WINDOW_SPECIFICATION spec{};
    T_NAV_GROUP_vRender(&bmp, &spec);
    EXPECT_TRUE(T_NAV_GROUP_bIsValidAllParentGroup(g_wpm.currentGroup))
        << "the render falls back to a group that reaches the root";
}

} // namespace
