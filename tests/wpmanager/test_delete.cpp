// Deleting in the manager: every instance of an item goes from groups and
// route points (also in a tree that loops), a waypoint deleted inside a
// route leaves the route saved without it, a group edit collects what it
// removed only when it ends, and a deleted group that held the default
// group gives the default back to the root.
#include "manager_fixture.h"

#include "lang/nav.h"
#include "lang/wpmanager.h"
#include "nav/engine/t_nav_alarm.h"
#include "wpmanager/window/t_nav_group_actions.h"

namespace {

using wpm_test::Manager;

bool exists(U16 id) {
    const WAYPOINT* w = T_NAV_pGetWaypoint(id);
    return w && WP_KIND(w) == WP_KIND_WAYPOINT;
}

std::vector<U16> points_of(U16 routeId) {
    const ROUTE* r = T_NAV_pGetRoute(NAV_ROUTE_INDEX(routeId));
    std::vector<U16> out;
    if (!r) return out;
    for (U32 i = 0; i < RT_COUNT(r); ++i)
        out.push_back(r->anWaypoint[i]);
    return out;
}

// Members of one group, read from its bodies (at most 64 bodies).
std::vector<U16> members_of(U16 groupId) {
    std::vector<U16> out;
    const GROUP_HEADER_V1* h = wpm::group_header(groupId);
    U16 b = h ? h->u16FirstBodyIndex : NAV_NO_ID;
    for (int n = 0; b != NAV_NO_ID && n < 64; ++n) {
        const GROUP_SLOT* s = T_NAV_pGetGroupSlot(b);
        if (!s) break;
        for (U16 id : s->body.u16Item)
            if (id != NAV_NO_ID) out.push_back(id);
        b = s->body.u16NextIndex;
    }
    return out;
}

bool has(const std::vector<U16>& v, U16 id) {
    return std::find(v.begin(), v.end(), id) != v.end();
}

// Answers the confirmation box the way the right key does.
void answer_yes() {
    MSG_KEY_CHANGE m{};
    m.key = KEY_MASK_CURSOR;
    m.state = KEY_DOWN;
    m.cursor = CURSOR_EAST;
    ASSERT_GT(T_NAV_CONF_nQueued(), 0);
    T_NAV_CONF_bHandleKeys(&m);
}

class Delete : public Manager {
  protected:
    void TearDown() override {
        T_NAV_CONF_vReset();
        Manager::TearDown();
    }
    void browse(U16 dir, U16 highlight) {
        T_NAV_GROUP_vSetup();
        ASSERT_TRUE(T_NAV_GROUP_bEnterDirectory(dir, highlight));
        g_wpm.input = STATE_ITEM_LIST;
        ASSERT_EQ(wpm::highlighted_id(), highlight);
    }
    // An edit of group g in which its member w is removed (answered yes).
    void remove_in_edit(U16 g, U16 w) {
        browse(g, w);
        g_wpm.mode = MODE_EDIT_GROUP;
        g_wpm.editGroup = g;
        g_wpmUndoCount = 0;
        T_NAV_GROUP_vRemoveItemConfirm();
        ASSERT_FALSE(has(members_of(g), w));
    }
};

TEST_F(Delete, AllInstancesLeaveEveryGroupAndRoutePointAlsoInALoopedTree) {
    const U16 w = waypoint("W", root);
    const U16 x = waypoint("X", root);
    const U16 a = group("A", root);
    const U16 b = group("B", a);
    T_NAV_GROUP_DATA_bAddLink(a, w);
    T_NAV_GROUP_DATA_bAddLink(b, w);
    const U16 r = route("R", {w, w, x, w}, a);
    // B links A again: a walk of the subgroups without memory never ends.
    GROUP_SLOT loop{};
    loop.body.u8Status = WP_KIND_GROUP_BODY;
    loop.body.u16NextIndex = NAV_NO_ID;
    for (U16& id : loop.body.u16Item)
        id = NAV_NO_ID;
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(b, x));
    const U16 bBody = wpm::group_header(b)->u16FirstBodyIndex;
    loop = *T_NAV_pGetGroupSlot(bBody);
    for (U16& id : loop.body.u16Item)
        if (id == x) id = a;
    ASSERT_TRUE(T_NAV_bSetGroupSlot(bBody, &loop));
    ASSERT_TRUE(has(members_of(b), a)) << "the tree loops";

    T_NAV_GROUP_vDeleteAllInstancesFromGroup(root, w);

    struct Case {
        const char* where;
        std::vector<U16> members;
    } cases[] = {{"root", members_of(root)},
                 {"A", members_of(a)},
                 {"B", members_of(b)},
                 {"route R", points_of(r)}};
    for (const Case& c : cases)
        EXPECT_FALSE(has(c.members, w)) << c.where;
    EXPECT_EQ(points_of(r), std::vector<U16>{x}) << "repeated points all go, the others stay";
    EXPECT_TRUE(has(members_of(root), x));
    EXPECT_TRUE(has(members_of(a), r));

    T_NAV_GROUP_vDeleteAllInstancesFromGroup(r, x);
    EXPECT_EQ(points_of(r), std::vector<U16>{x}) << "a route is no group to walk";
    T_NAV_GROUP_vDeleteAllInstancesFromGroup(root, a);
    EXPECT_TRUE(has(members_of(root), a)) << "groups are not removed this way";
}

TEST_F(Delete, AWaypointDeletedInARouteLeavesTheRouteSavedAndTheRecordWhileLinked) {
    const U16 w = waypoint("W", root);
    const U16 x = waypoint("X", NAV_NO_ID);
    const U16 r = route("R", {x, w, x}, root);
    browse(r, w);
    T_NAV_GROUP_vDeleteWaypointEX(0);
    answer_yes();
    EXPECT_EQ(points_of(r), (std::vector<U16>{x, x}));
    EXPECT_TRUE(exists(w)) << "the root still links it";
    EXPECT_EQ(g_wpm.currentGroup, r);

    browse(root, w);
    T_NAV_GROUP_vDeleteWaypointEX(0);
    answer_yes();
    EXPECT_FALSE(exists(w)) << "linked nowhere, the collection deleted it";
}

// A removal in group-edit mode stays undoable until the edit ends: discard
// links the item again, Save collects it.
TEST_F(Delete, AGroupEditCollectsWhatItRemovedOnlyWhenItEnds) {
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save ? "save" : "discard");
        const U16 g = group("G", root);
        const U16 w = waypoint("ONLY", g);
        remove_in_edit(g, w);
        EXPECT_TRUE(exists(w)) << "kept for the discard";
        if (save)
            T_NAV_GROUP_vClearGroupDeleteBackup();
        else
            T_NAV_GROUP_vDiscardChangesConfirm();
        EXPECT_EQ(has(members_of(g), w), !save);
        EXPECT_EQ(exists(w), !save);
        EXPECT_EQ(g_wpmUndoCount, 0u);
        T_NAV_GROUP_vShutdown();
    }
}

// A discard undoes the edit newest step first: a waypoint removed and then
// linked again is in the group once after it, as before the edit.
TEST_F(Delete, ADiscardUndoesTheGroupEditNewestStepFirst) {
    const U16 g = group("G", root);
    const U16 w = waypoint("W", g);
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, w));
    remove_in_edit(g, w);
    // RIGHT on the waypoint in another group links it into the edited one.
    ASSERT_TRUE(T_NAV_GROUP_bEnterDirectory(root, w));
    g_wpm.input = STATE_ITEM_LIST;
    EXPECT_EQ(cursor(CURSOR_EAST).good, 1u);
    ASSERT_TRUE(has(members_of(g), w));
    T_NAV_GROUP_vDiscardChangesConfirm();
    const std::vector<U16> after = members_of(g);
    EXPECT_EQ(std::count(after.begin(), after.end(), w), 1) << "linked once, as before";
    EXPECT_TRUE(exists(w));
}

TEST_F(Delete, AGroupHoldingTheDefaultGroupGivesTheDefaultToTheRoot) {
    const U16 outer = group("OUTER", root);
    const U16 mid = group("MID", outer);
    const U16 inner = group("INNER", mid);
    waypoint("W", inner);
    ASSERT_TRUE(T_NAV_GROUP_DATA_bSetDefaultGroup(inner));
    browse(root, outer);
    T_NAV_GROUP_vDeleteGroupEX(0);
    answer_yes();
    EXPECT_EQ(T_NAV_GROUP_DATA_nGetDefaultGroup(), root);
    U32 sndg = 0;
    EXPECT_TRUE(H_DATABASE_bFetchU32(FCID("SNDG"), &sndg, nullptr, nullptr));
    EXPECT_EQ(sndg, root);
    EXPECT_FALSE(has(members_of(root), outer));
    EXPECT_EQ(wpm::group_header(inner), nullptr) << "the collection took the groups below";
}

// "Exit and Discard?" restores the route backup only into the route whose
// edit took it.
TEST_F(Delete, ADiscardRestoresOnlyTheBackupOfTheRouteBeingEdited) {
    const U16 a = waypoint("A", root), b = waypoint("B", root);
    const U16 ra = route("RA", {a, b}, root);
    const U16 rb = route("RB", {b}, root);
    for (const bool own : {true, false}) {
        SCOPED_TRACE(own ? "its own backup" : "another route's backup");
        browse(rb, b);
        g_wpm.mode = MODE_EDIT_ROUTE;
        g_wpm.editGroup = rb;
        g_wpmRouteBackupForEdit = *T_NAV_pGetRoute(NAV_ROUTE_INDEX(own ? rb : ra));
        // Another route's backup is an older state of it, left by an edit
        // that ended.
        if (!own) RT_SET_COUNT(&g_wpmRouteBackupForEdit, 1);
        g_wpmRouteIndexBackupForEdit = own ? rb : ra;
        ROUTE changed = *T_NAV_pGetRoute(NAV_ROUTE_INDEX(rb));
        RT_SET_COUNT(&changed, 0);
        ASSERT_TRUE(T_NAV_bSaveRoute(NAV_ROUTE_INDEX(rb), &changed, FALSE));
        T_NAV_GROUP_vDiscardChangesConfirm();
        EXPECT_EQ(points_of(ra), (std::vector<U16>{a, b})) << "RA is untouched";
        EXPECT_EQ(points_of(rb), own ? std::vector<U16>{b} : std::vector<U16>{});
        T_NAV_GROUP_vShutdown();
    }
}

} // namespace
