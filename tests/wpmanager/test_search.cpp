// Searching: the case-blind name match, the tree order of the results
// (a group before its content, a route before its points, an item once
// per place it is linked), distances in the user's unit, icon categories,
// a tree with a loop that ends, and Jump To and Delete from a result.
#include "manager_fixture.h"

#include "core/runtime/u_convert.h"
#include "nav/engine/t_nav_alarm.h"
#include "wpmanager/window/t_nav_group_actions.h"
#include "wpmanager/window/t_nav_group_forms.h"

namespace {

using wpm_test::Manager;

class Search : public Manager {
  protected:
    void TearDown() override {
        T_NAV_CONF_vReset();
        Manager::TearDown();
    }
    // Opens a search popup, sets its first row and presses Enter.
    void run(void (*open)(S32), const char* first, const char* second = nullptr) {
        T_NAV_GROUP_vSetup();
        open(0);
        auto* w = reinterpret_cast<POPUP_EDIT_WINDOW*>(g_wpm.popup);
        ASSERT_TRUE(w && w->parent.bActive);
        if (first) strcpy(w->pEditFields[0].value_string, first);
        if (second) strcpy(w->pEditFields[1].value_string, second);
        int n = 0;
        for (EDIT_FIELD* f = w->pEditFields; f->name; ++f, ++n)
            f->highlight = -1;
        w->pEditFields[n - 1].highlight = 0;
        ASSERT_EQ(cursor(CURSOR_EAST).good, 1u);
        ASSERT_EQ(g_wpm.mode, MODE_SEARCH);
    }
    std::vector<std::string> results() {
        std::vector<std::string> out;
        for (U16 i = 0; i < g_wpm.listCount; ++i) {
            char n[21], p[21];
            wpm::name_of(g_wpm.list[i], n, sizeof n);
            wpm::name_of(g_wpm.listParent[i], p, sizeof p);
            out.push_back(std::string(n) + "@" + p);
        }
        return out;
    }
};

TEST_F(Search, StristrMatchesWithoutCaseAndAnEmptyTextEverywhere) {
    struct Case {
        const char* source;
        const char* sought;
        int at; // -1: not found
    } cases[] = {{"CAB1", "ab", 1}, {"Abby", "ab", 0}, {"A B", "ab", -1}, {"aXab", "AB", 2},
                 {"Dock", "", 4},   {"ab", "abc", -1}, {"", "a", -1}};
    for (const Case& c : cases) {
        const char* got = stristr(c.source, c.sought);
        EXPECT_EQ(got ? static_cast<int>(got - c.source) : -1, c.at) << c.source << " " << c.sought;
    }
}

TEST_F(Search, ResultsFollowTheTreeAndEveryPlaceAnItemIsLinked) {
    const U16 bay = group("Bay", root);
    const U16 cab = waypoint("CAB1", bay);
    waypoint("A B", root);
    const U16 abby = waypoint("Abby", root);
    route("Rab", {cab, abby}, bay);
    // Bay below its own subgroup: the walk still ends.
    const U16 sub = group("Sub", bay);
    T_NAV_GROUP_DATA_bAddLink(sub, bay);

    run(T_NAV_GROUP_vSearchByName, "ab");
    char rootName[21];
    wpm::name_of(root, rootName, sizeof rootName);
    const std::string r = std::string("@") + rootName;
    EXPECT_EQ(results(), (std::vector<std::string>{"CAB1@Bay", "Rab@Bay", "CAB1@Rab", "Abby@Rab",
                                                   "Abby" + r}));

    run(T_NAV_GROUP_vSearchByName, "");
    EXPECT_EQ(results().front(), "Bay" + r) << "a group before its content";
    EXPECT_EQ(g_wpm.listCount, 9)
        << "Bay, CAB1, Rab and its two points, Sub, Bay again where Sub links it (not walked "
           "again), A B, Abby";

    // Jump To the point found in the route: the route opens on it.
    run(T_NAV_GROUP_vSearchByName, "abby");
    ASSERT_EQ(g_wpm.listCount, 2);
    g_wpm.highlight = 0;
    T_NAV_GROUP_vSearchJumpTo(0);
    EXPECT_EQ(g_wpm.mode, MODE_BROWSE);
    EXPECT_EQ(wpm::kind_of(g_wpm.currentGroup), WpmKind::route);
    EXPECT_EQ(wpm::highlighted_id(), abby);
}

TEST_F(Search, DistancesAreInTheUsersUnitAndCategoriesAllListsEverything) {
    H_DATABASE_bUpdateValueS32(FCID("ILAT"), 0, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FCID("ILON"), 0, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SUDS"), U_STAT_MILES, P_NORMAL);
    // 10 nautical miles east along the equator: about 11.5 statute miles.
    const S32 tenNm = static_cast<S32>(6378388.0 * (10.0 / 60.0) * 3.14159265358979 / 180.0);
    waypoint("FAR", root, 1, 3, POINT{tenNm, 0});
    waypoint("NEAR", root, 1, 53, POINT{1000, 0});
    route("R", {}, root);
    struct Case {
        const char* min;
        const char* max;
        std::vector<std::string> found;
    } cases[] = {{"11      ", "12      ", {"FAR"}},
                 {"9       ", "11      ", {}},
                 {"2       ", "0       ", {"FAR"}},
                 {"0       ", "0       ", {"FAR", "NEAR"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.min) + "-" + c.max);
        run(T_NAV_GROUP_vSearchByDistance, c.min, c.max);
        std::vector<std::string> names;
        for (U16 i = 0; i < g_wpm.listCount; ++i) {
            char n[21];
            wpm::name_of(g_wpm.list[i], n, sizeof n);
            names.push_back(n);
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.found);
    }

    run(T_NAV_GROUP_vSearchByIconCategory, ""); // "All"
    EXPECT_EQ(g_wpm.listCount, 3) << "routes too";
}

TEST_F(Search, DeletingAResultDropsItsRowAndTheLink) {
    const U16 g = group("G", root);
    const U16 w = waypoint("ONLY", g);
    run(T_NAV_GROUP_vSearchByName, "only");
    ASSERT_EQ(g_wpm.listCount, 1);
    g_wpm.highlight = 0;
    T_NAV_GROUP_vSearchDeleteEX(0);
    MSG_KEY_CHANGE m{};
    m.key = KEY_MASK_CURSOR;
    m.state = KEY_DOWN;
    m.cursor = CURSOR_EAST;
    T_NAV_CONF_bHandleKeys(&m);
    EXPECT_EQ(g_wpm.listCount, 0);
    EXPECT_EQ(g_wpm.mode, MODE_SEARCH);
    const WAYPOINT* gone = T_NAV_pGetWaypoint(w);
    EXPECT_TRUE(!gone || WP_KIND(gone) != WP_KIND_WAYPOINT) << "linked nowhere, collected";
    T_NAV_GROUP_vExitSearch();
    EXPECT_EQ(g_wpm.mode, MODE_BROWSE);
    EXPECT_EQ(g_wpm.currentGroup, root);
}

} // namespace
