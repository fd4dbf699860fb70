// Operations on marked items: the bulk lists a share or lock run hands the
// unit link (entries 1 and 2, lengths), the autopilot export and its limit
// of 16 per kind, the card export's ids fetched once, duplicate and move
// across share states, hide and show, and a delete run that gives the
// default group back to the root.
#include "manager_fixture.h"

#include "fakes/manager_neighbours.h"
#include "lang/wpmanager.h"
#include "nav/engine/t_nav_alarm.h"
#include "wpmanager/window/t_nav_group_actions.h"
#include "wpmanager/window/t_nav_group_forms.h"

namespace test_multi {

using wpm_test::Manager;

U16 locked_group(Manager* m, U16 root, const char* name) {
    GROUP_HEADER_V1 g{};
    g.u8Status = WP_KIND_GROUP_HEADER | WP_NOT_SHARED;
    g.u32DateTime = 1;
    g.u16ParentIndex = root;
    g.u16FirstBodyIndex = NAV_NO_ID;
    memcpy(g.sName, name, strnlen(name, sizeof g.sName));
    const U16 id = T_NAV_GROUP_DATA_nNewGroup(&g);
    EXPECT_NE(id, NAV_NO_ID);
    T_NAV_GROUP_DATA_bAddLink(root, id);
    (void)m;
    return id;
}

bool locked(U16 id) {
    const WAYPOINT* w = T_NAV_pGetWaypoint(id);
    return w && WP_IS_LOCKED(w);
}

bool exists(U16 id) {
    const WAYPOINT* w = T_NAV_pGetWaypoint(id);
    return w && WP_KIND(w) == WP_KIND_WAYPOINT;
}

void answer(bool yes) {
    MSG_KEY_CHANGE m{};
    m.key = KEY_MASK_CURSOR;
    m.state = KEY_DOWN;
    m.cursor = yes ? CURSOR_EAST : CURSOR_WEST;
    ASSERT_GT(T_NAV_CONF_nQueued(), 0);
    T_NAV_CONF_bHandleKeys(&m);
}

class Multi : public Manager {
  protected:
    void SetUp() override {
        Manager::SetUp();
        g_managerFake = ManagerNeighbours{};
    }
    void TearDown() override {
        T_NAV_CONF_vReset();
        Manager::TearDown();
    }
    void browse(U16 dir) {
        T_NAV_GROUP_vSetup();
        ASSERT_TRUE(T_NAV_GROUP_bEnterDirectory(dir, NAV_NO_ID));
        g_wpm.input = STATE_ITEM_LIST;
    }
    void mark(std::initializer_list<std::pair<U16, U16>> items) {
        g_wpm.selectedCount = 0;
        for (auto [id, parent] : items) {
            g_wpm.selected[g_wpm.selectedCount] = id;
            g_wpm.selectedParent[g_wpm.selectedCount] = parent;
            g_wpm.selectedGrandparent[g_wpm.selectedCount] = NAV_NO_ID;
            ++g_wpm.selectedCount;
        }
    }
    U16 id_named(const char* name) {
        for (U16 i = 0; i < g_wpm.listCount; ++i) {
            char n[21];
            wpm::name_of(g_wpm.list[i], n, sizeof n);
            if (strcmp(n, name) == 0) return g_wpm.list[i];
        }
        return NAV_NO_ID;
    }
};

TEST_F(Multi, ShareAndLockRunsHandTheLinkOneListPerKind) {
    const U16 keep = group("KEEP", root);
    const U16 alone = waypoint("ALONE", root);
    const U16 twice = waypoint("TWICE", root);
    T_NAV_GROUP_DATA_bAddLink(keep, twice);
    browse(root);

    // Lock: a copy replaces each; the shared record linked nowhere else is
    // deleted (entry 2), the one still linked in KEEP is not listed.
    mark({{alone, root}, {twice, root}});
    T_NAV_GROUP_vNoShareSelectedItems();
    ASSERT_EQ(g_managerFake.bulk.size(), 1u);
    const auto& lock = g_managerFake.bulk[0];
    EXPECT_EQ(lock.call, "waypoints");
    T_NAV_GROUP_bEnterGroup(root, NAV_NO_ID);
    const U16 aloneCopy = id_named("ALONE"), twiceCopy = id_named("TWICE");
    ASSERT_TRUE(locked(aloneCopy));
    ASSERT_TRUE(locked(twiceCopy));
    EXPECT_FALSE(exists(alone));
    EXPECT_TRUE(exists(twice)) << "still linked in KEEP";
    ASSERT_EQ(lock.waypoints.size(), std::max(aloneCopy, twiceCopy) + 1u)
        << "one byte per slot up to the highest flagged one";
    EXPECT_EQ(lock.waypoints[aloneCopy], 2);
    EXPECT_EQ(lock.waypoints[twiceCopy], 0) << "its shared record stays";

    // Share them back, and a locked route with them: entries 1.
    ROUTE r{};
    RT_SET_COUNT(&r, 1);
    r.u32Word |= RT_NOT_SHARED;
    r.u32DateTime = 5;
    r.anWaypoint[0] = aloneCopy;
    memcpy(r.sName, "LR", 2);
    const U16 rSlot = T_NAV_u16RouteAdd(&r);
    ASSERT_NE(rSlot, NAV_NO_ID);
    const U16 rId = static_cast<U16>(NAV_ID_ROUTE_BASE + rSlot);
    T_NAV_GROUP_DATA_bAddLink(root, rId);
    g_managerFake = ManagerNeighbours{};
    mark({{aloneCopy, root}, {rId, root}});
    T_NAV_GROUP_vShareSelectedItems();
    ASSERT_EQ(g_managerFake.bulk.size(), 1u);
    const auto& share = g_managerFake.bulk[0];
    EXPECT_EQ(share.call, "share");
    T_NAV_GROUP_bEnterGroup(root, NAV_NO_ID);
    const U16 rCopy = id_named("LR");
    ASSERT_TRUE(NAV_IS_ROUTE_ID(rCopy));
    ASSERT_EQ(share.routes.size(), NAV_ROUTE_INDEX(rCopy) + 1u);
    EXPECT_EQ(share.routes[NAV_ROUTE_INDEX(rCopy)], 1);
    const U16 sharedAlone = id_named("ALONE");
    EXPECT_FALSE(locked(sharedAlone));
    const ROUTE* shared = wpm::route_of(rCopy);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->anWaypoint[0], sharedAlone) << "the route's point shared with it";
    ASSERT_GT(share.waypoints.size(), sharedAlone);
    EXPECT_EQ(share.waypoints[sharedAlone], 1);
}

TEST_F(Multi, TheAutopilotTakesAtMostSixteenWaypointsAndTheCardTheMarkedIds) {
    std::vector<U16> ids;
    for (int i = 0; i < 17; ++i) {
        char n[12];
        snprintf(n, sizeof n, "Q%02d", i);
        ids.push_back(waypoint(n, root, static_cast<U32>(100 + i)));
    }
    browse(root);
    T_NAV_GROUP_vSelectMultipleAndExportToQuillon(0);
    EXPECT_NE(std::string(g_wpm.instruction).find("upto 16 Lorpaths and 16 waypoints"),
              std::string::npos)
        << g_wpm.instruction;
    int refused = 0;
    for (U16 row = 0; row < g_wpm.listCount; ++row) {
        refused += cursor(CURSOR_EAST).bad;
        cursor(CURSOR_SOUTH);
    }
    EXPECT_EQ(refused, 1) << "the seventeenth is not marked";
    EXPECT_EQ(g_wpm.selectedCount, 16);
    T_NAV_GROUP_vExportSelectedItemsToQuillon();
    answer(true);
    const auto exports = quillon_exports();
    ASSERT_EQ(exports.size(), 1u);
    EXPECT_EQ(exports[0].waypoints.size(), 16u);
    EXPECT_TRUE(exports[0].lorpaths.empty());
    EXPECT_EQ(g_wpm.mode, MODE_BROWSE);

    // The card export: the marked ids in marking order, once.
    browse(root);
    T_NAV_GROUP_vSelectMultipleAndExport(0);
    mark({{ids[3], root}, {ids[1], root}});
    T_NAV_GROUP_vExportSelectedItems();
    answer(true);
    static SELECT_EXPORT_DATA got;
    T_NAV_GROUP_vExportSelectedDataItems(&got);
    ASSERT_EQ(got.SelectedExportCount, 2);
    EXPECT_EQ(got.SelectedExportIDs[0], ids[3]);
    EXPECT_EQ(got.SelectedExportIDs[1], ids[1]);
    T_NAV_GROUP_vExportSelectedDataItems(&got);
    EXPECT_EQ(got.SelectedExportCount, 0) << "a second fetch finds nothing pending";
}

TEST_F(Multi, DuplicateLinksTheSameRecordAndMoveCopiesAcrossShareStates) {
    const U16 w = waypoint("W", root);
    const U16 a = group("A", root);
    const U16 lockedDest = locked_group(this, root, "L");
    browse(a);
    mark({{w, root}});
    T_NAV_GROUP_vCopySelectedItems();
    T_NAV_GROUP_vPasteSelectedItems(0);
    T_NAV_GROUP_bEnterGroup(a, NAV_NO_ID);
    EXPECT_EQ(id_named("W"), w) << "the same record, linked twice";
    EXPECT_STREQ(g_wpm.note ? g_wpm.note->pStrMessage : "", "Total 1 items copied.");

    browse(lockedDest);
    mark({{w, root}});
    T_NAV_GROUP_vCutSelectedItems();
    T_NAV_GROUP_vPasteSelectedItems(0);
    T_NAV_GROUP_bEnterGroup(lockedDest, NAV_NO_ID);
    const U16 moved = id_named("W");
    EXPECT_NE(moved, w);
    EXPECT_TRUE(locked(moved));
    T_NAV_GROUP_bEnterGroup(root, NAV_NO_ID);
    EXPECT_EQ(id_named("W"), NAV_NO_ID) << "the root's link went";
    EXPECT_TRUE(exists(w)) << "A still links the shared record";

    // Moving a group into itself is refused.
    browse(a);
    mark({{a, root}});
    g_wpm.parentGroup = root;
    T_NAV_GROUP_vCutSelectedItems();
    T_NAV_GROUP_vPasteSelectedItems(0);
    T_NAV_GROUP_bEnterGroup(root, NAV_NO_ID);
    EXPECT_EQ(id_named("A"), a) << "nothing moved";
    T_NAV_GROUP_bEnterGroup(a, NAV_NO_ID);
    EXPECT_EQ(id_named("A"), NAV_NO_ID);
}

TEST_F(Multi, HideAndShowMarkedItemsAndTheVisibleGroupTable) {
    const U16 w = waypoint("W", root);
    const U16 g = group("G", root);
    const U16 inG = waypoint("IN", g);
    const U16 pointOnly = waypoint("PT", NAV_NO_ID);
    route("R", {pointOnly}, g);
    browse(root);
    T_NAV_GROUP_vCheckWaypointInVisibleGroup();
    for (U16 id : {w, inG, pointOnly})
        EXPECT_TRUE(T_NAV_GROUP_bCheckWaypointIsInVisibleGroup(id)) << id;
    EXPECT_FALSE(T_NAV_GROUP_bCheckWaypointIsInVisibleGroup(3000));

    mark({{g, root}, {w, root}});
    T_NAV_GROUP_vHideSelectedItems();
    EXPECT_NE(wpm::group_header(g)->u8Status & WP_HIDE, 0);
    EXPECT_NE(T_NAV_pGetWaypoint(w)->u8Status & WP_HIDE, 0);
    T_NAV_GROUP_vCheckWaypointInVisibleGroup();
    for (U16 id : {w, inG, pointOnly})
        EXPECT_FALSE(T_NAV_GROUP_bCheckWaypointIsInVisibleGroup(id)) << id;

    mark({{g, root}});
    T_NAV_GROUP_vShowSelectedItems();
    T_NAV_GROUP_vCheckWaypointInVisibleGroup();
    EXPECT_TRUE(T_NAV_GROUP_bCheckWaypointIsInVisibleGroup(inG));
    EXPECT_FALSE(T_NAV_GROUP_bCheckWaypointIsInVisibleGroup(w));
}

TEST_F(Multi, ADeleteRunGivesTheDefaultGroupBackAndNoResumesIt) {
    const U16 g = group("G", root);
    const U16 w = waypoint("W", g);
    ASSERT_TRUE(T_NAV_GROUP_DATA_bSetDefaultGroup(g));
    browse(root);
    T_NAV_GROUP_vSelectMultipleAndDelete(0);
    mark({{g, root}});
    T_NAV_GROUP_vDeleteSelectedConfirm();
    g_wpm.s_FuncPtr_MultiSelectDone = nullptr;
    answer(false);
    EXPECT_EQ(g_wpm.s_FuncPtr_MultiSelectDone, T_NAV_GROUP_vDeleteSelectedConfirm)
        << "the run resumes";
    EXPECT_EQ(g_wpm.selectedCount, 1) << "with its marks";
    T_NAV_GROUP_vDeleteSelectedConfirm();
    answer(true);
    EXPECT_EQ(T_NAV_GROUP_DATA_nGetDefaultGroup(), root);
    EXPECT_EQ(wpm::group_header(g), nullptr);
    EXPECT_FALSE(exists(w));
    EXPECT_EQ(g_wpm.mode, MODE_BROWSE);
}

// A locked group whose subgroup links it again: "Select All and. . . Share"
// copies the tree into the shared part and "Lock" back again; each walk of
// the loop ends, and the link gets its lists.
TEST_F(Multi, SelectAllShareAndLockOfALoopedTreeEnd) {
    const U16 a = locked_group(this, root, "A");
    const U16 b = locked_group(this, a, "B");
    const U16 w = waypoint("W", b);
    // B's link to W becomes a link to A: the tree loops.
    const U16 body = wpm::group_header(b)->u16FirstBodyIndex;
    GROUP_SLOT slot = *T_NAV_pGetGroupSlot(body);
    for (U16& id : slot.body.u16Item)
        if (id == w) id = a;
    ASSERT_TRUE(T_NAV_bSetGroupSlot(body, &slot));
    browse(root);

    const auto group_locked = [](U16 id) {
        const GROUP_HEADER_V1* h = wpm::group_header(id);
        return h && (h->u8Status & WP_NOT_SHARED) != 0;
    };
    const struct {
        const char* run;
        void (*all)(S32);
        bool locked;
        const char* call;
    } runs[] = {{"share", T_NAV_GROUP_vSelectAllAndShare, false, "share"},
                {"lock", T_NAV_GROUP_vSelectAllAndLock, true, nullptr}};
    for (const auto& r : runs) {
        SCOPED_TRACE(r.run);
        g_managerFake = ManagerNeighbours{};
        r.all(0);
        if (r.call) {
            ASSERT_EQ(g_managerFake.bulk.size(), 1u);
            EXPECT_EQ(g_managerFake.bulk[0].call, r.call);
        }
        T_NAV_GROUP_bEnterGroup(root, NAV_NO_ID);
        const U16 top = id_named("A");
        ASSERT_NE(top, NAV_NO_ID);
        EXPECT_EQ(group_locked(top), r.locked);
        ASSERT_TRUE(T_NAV_GROUP_bEnterGroup(top, NAV_NO_ID));
        const U16 inner = id_named("B");
        ASSERT_NE(inner, NAV_NO_ID) << "the copy holds B";
        EXPECT_EQ(group_locked(inner), r.locked);
        EXPECT_EQ(g_wpm.mode, MODE_BROWSE);
    }
}

} // namespace test_multi
