// The waypoint table's write side.
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_store_internal.h"
#include "navstore/store/t_nav_store.h"
#include "navstore_test.h"

#include <cstring>
#include <random>
#include <vector>

namespace {

class NavWaypoints : public NavStoreTest {
  protected:
    std::string file(U16 slot) { return "/usr/korvid/wpts/" + std::to_string(slot); }
    S32 locked() {
        S32 s, l, a;
        T_NAV_vGetWaypointStatus(&s, &l, &a);
        return l;
    }
};

TEST_F(NavWaypoints, AddAcceptsOnlyWaypointKindsAndFillsNameAndDate) {
    H_DATABASE_bUpdateValueU32(FCID("IDTM"), 777, P_NORMAL);
    struct Case {
        U8 status;
        bool added;
        bool file;
    } cases[] = {{0x00, false, false}, {0x10, false, false}, {0x11, false, false},
                 {0x3F, false, false}, {0x01, true, true},   {0x41, true, true},
                 {0x02, true, false},  {0x03, true, true}};
    int n = 0;
    U16 first = NAV_NO_ID;
    for (const Case& c : cases) {
        WAYPOINT w = make_waypoint(c.status, "", 100 * n, 0, 0);
        const U16 slot = T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
        ++n;
        EXPECT_EQ(slot != NAV_NO_ID, c.added) << int(c.status);
        if (slot == NAV_NO_ID) continue;
        if (first == NAV_NO_ID) first = slot;
        EXPECT_NE(slot, 0) << "slot 0 holds the root group";
        EXPECT_EQ(nav_file_exists(file(slot)), c.file) << int(c.status);
        EXPECT_EQ(T_NAV_pGetWaypoint(slot)->u32DateTime, 777u);
    }
    EXPECT_STREQ(T_NAV_pGetWaypoint(first)->sName, "WP001");
    EXPECT_EQ(T_NAV_TWR_nGetWaypointCount(), 3); // kinds 1 and 3
    // An import keeps the empty name.
    WAYPOINT w = make_waypoint(WP_KIND_WAYPOINT, "");
    const U16 s = T_NAV_u16WaypointAdd(&w, TRUE, FALSE);
    EXPECT_EQ(T_NAV_pGetWaypoint(s)->sName[0], '\0');
}

TEST_F(NavWaypoints, NoRoomOnTheLinkStoresNewWaypointsLockedUnlessFromTheLink) {
    g_fake.linkWaypointRoom = 0;
    WAYPOINT a = make_waypoint(WP_KIND_WAYPOINT, "A");
    WAYPOINT b = make_waypoint(WP_KIND_WAYPOINT, "B", 5);
    WAYPOINT t = make_waypoint(WP_KIND_TEMPORARY, "T", 6);
    const U16 sa = T_NAV_u16WaypointAdd(&a, FALSE, FALSE);
    const U16 sb = T_NAV_u16WaypointAdd(&b, FALSE, TRUE);
    const U16 st = T_NAV_u16WaypointAdd(&t, FALSE, FALSE);
    EXPECT_TRUE(WP_IS_LOCKED(T_NAV_pGetWaypoint(sa)));
    EXPECT_FALSE(WP_IS_LOCKED(T_NAV_pGetWaypoint(sb)));
    EXPECT_FALSE(WP_IS_LOCKED(T_NAV_pGetWaypoint(st)));
    EXPECT_GT(sa, sb) << "locked waypoints live above the separator";
}

TEST_F(NavWaypoints, SavingATemporaryWaypointMakesItPermanentWithAFile) {
    WAYPOINT t = make_waypoint(WP_KIND_TEMPORARY | WP_HIDE, "Goto");
    const U16 s = T_NAV_u16WaypointAdd(&t, FALSE, FALSE);
    ASSERT_FALSE(nav_file_exists(file(s)));
    const S32 before = g_nav.s_nNumberSharedWaypoints; // temporaries count in neither
    T_NAV_vSaveWaypoint(s, T_NAV_pGetWaypoint(s), FALSE, FALSE);
    EXPECT_EQ(WP_KIND(T_NAV_pGetWaypoint(s)), WP_KIND_WAYPOINT);
    EXPECT_TRUE(T_NAV_pGetWaypoint(s)->u8Status & WP_HIDE);
    EXPECT_TRUE(nav_file_exists(file(s)));
    EXPECT_EQ(g_nav.s_nNumberSharedWaypoints, before + 1);
    restart();
    EXPECT_STREQ(T_NAV_pGetWaypoint(s)->sName, "Goto");
}

TEST_F(NavWaypoints, LockAndMakePermanentMoveTheCounts) {
    WAYPOINT a = make_waypoint(WP_KIND_WAYPOINT, "A");
    const U16 s = T_NAV_u16WaypointAdd(&a, FALSE, FALSE);
    const U16 hash = T_NAV_TWR_pu16GetWaypointsHash()[s];
    T_NAV_vLockWaypoint(s, TRUE);
    EXPECT_TRUE(WP_IS_LOCKED(T_NAV_pGetWaypoint(s)));
    EXPECT_NE(T_NAV_TWR_pu16GetWaypointsHash()[s], hash);
    EXPECT_EQ(g_fake.count("StorageUpdate"), 1);
    T_NAV_vLockWaypoint(s, TRUE); // already locked: nothing
    EXPECT_EQ(g_fake.count("StorageUpdate"), 1);
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetRootGroup(), s));
    restart();
    EXPECT_TRUE(WP_IS_LOCKED(T_NAV_pGetWaypoint(s)));
    EXPECT_EQ(locked(), 1);
    // Locked in place among the shared slots: a repack moves it up and its
    // link in the root follows.
    T_NAV_TWR_vStatisticWaypointStore(FALSE);
    EXPECT_EQ(WP_KIND(T_NAV_pGetWaypoint(s)), WP_KIND_FREE);
    EXPECT_TRUE(T_NAV_GROUP_DATA_bIsInAnyGroup(2998));
    WAYPOINT t = make_waypoint(WP_KIND_TEMPORARY | WP_NOT_SHARED, "T", 9);
    const U16 st = T_NAV_u16WaypointAdd(&t, FALSE, FALSE);
    T_NAV_vMakeWaypointPermanent(st);
    EXPECT_EQ(WP_KIND(T_NAV_pGetWaypoint(st)), WP_KIND_WAYPOINT);
    EXPECT_TRUE(nav_file_exists(file(st)));
}

TEST_F(NavWaypoints, DuplicatesIgnoreTheStatusByteButFindingDoesNot) {
    WAYPOINT a = make_waypoint(WP_KIND_WAYPOINT, "Twin");
    WAYPOINT b = a;
    b.u8Status |= WP_HIDE;
    const U16 sa = T_NAV_u16WaypointAdd(&a, FALSE, FALSE);
    const U16 sb = T_NAV_u16WaypointAdd(&b, FALSE, FALSE);
    const U16 later = sa > sb ? sa : sb;
    const U16 earlier = sa > sb ? sb : sa;
    EXPECT_TRUE(T_NAV_TWR_bIsDuplicateWaypoint(later));
    EXPECT_FALSE(T_NAV_TWR_bIsDuplicateWaypoint(earlier));
    EXPECT_EQ(T_NAV_TWR_nGetDuplicateWaypointIndex(later), earlier);
    EXPECT_EQ(T_NAV_TWR_u16FindWaypoint(&a), sa);
    EXPECT_EQ(T_NAV_TWR_u16FindWaypoint(&b), sb);
    WAYPOINT c = a;
    c.u8Icon = 9;
    EXPECT_EQ(T_NAV_TWR_u16FindWaypoint(&c), NAV_NO_ID);
    // Deleting one clears the mark on a rescan.
    EXPECT_TRUE(T_NAV_bDeleteWaypoint(earlier, FALSE));
    EXPECT_FALSE(T_NAV_TWR_bIsDuplicateWaypoint(later));
}

// Many equal waypoints in the own table and two networked ones: each marked
// one names the last earlier waypoint equal to it (the one just before it
// among its equals, not the first), as comparing every pair finds. The
// variants differ in one compared field each, a name only after its end.
TEST_F(NavWaypoints, DuplicateMarksEqualComparingEveryPair) {
    WAYPOINT base = make_waypoint(WP_KIND_WAYPOINT, "Twin", 100, 200, 900);
    std::vector<WAYPOINT> variants(6, base);
    variants[1].pt.x = 101;
    variants[2].u32DateTime = 901;
    variants[3].u8Icon = 3;
    variants[4].u16Depth = 7;
    memcpy(variants[5].sName, "Twin\0\0\0\0\0\0\0X", 12);
    std::mt19937 rng(43);
    std::uniform_int_distribution<size_t> pick(0, variants.size() - 1);
    T_NAV_TWR_vSetMultiWaypointFlag(TRUE);
    for (int i = 0; i < 120; ++i) {
        WAYPOINT w = variants[pick(rng)];
        if (i % 3 == 0) w.u8Status |= WP_HIDE;
        if (i % 10 == 0) {
            ASSERT_NE(T_NAV_TWR_nAddNetworkWaypoint(NAV_NO_ID, &w, 1 + i % 20 / 10), NAV_NO_ID);
            continue;
        }
        ASSERT_NE(T_NAV_u16WaypointAdd(&w, FALSE, FALSE), NAV_NO_ID);
    }
    T_NAV_TWR_vSetMultiWaypointFlag(FALSE);

    std::vector<S32> ids;
    for (S32 id = 0; id < NAV_FULL_WAYPOINT_IDS; ++id) {
        const WAYPOINT* w = nav_waypoint_of_id(static_cast<U16>(id));
        if (w && WP_KIND(w) == WP_KIND_WAYPOINT) ids.push_back(id);
    }
    ASSERT_EQ(ids.size(), 120u);
    int marked = 0;
    for (size_t j = 0; j < ids.size(); ++j) {
        S32 last = -1;
        for (size_t i = 0; i < j; ++i)
            if (T_NAV_bWaypointCompare(nav_waypoint_of_id(static_cast<U16>(ids[i])),
                                       nav_waypoint_of_id(static_cast<U16>(ids[j]))))
                last = ids[i];
        SCOPED_TRACE(ids[j]);
        EXPECT_EQ(g_nav.s_bWaypointDuplicateTable[ids[j]], last >= 0 ? TRUE : FALSE);
        if (last >= 0) {
            EXPECT_EQ(g_nav.s_nWaypointDuplicateTable[ids[j]], static_cast<U32>(last));
        }
        marked += last >= 0;
    }
    EXPECT_GT(marked, 100);
}

TEST_F(NavWaypoints, DefaultNameCounterReadsWpNumbers) {
    struct Case {
        const char* name;
        S32 counts;
    } cases[] = {{"WP12345", 1}, {"WP0042", 42}, {"Dock", 0}, {"XY7", 1}};
    for (const Case& c : cases) {
        T_NAV_vResetStore();
        H_DATABASE_vDeleteEntry(FCID("SWID"));
        T_NAV_TWR_vStatisticWaypointStore(TRUE);
        WAYPOINT w = make_waypoint(WP_KIND_WAYPOINT, c.name);
        ASSERT_NE(T_NAV_u16WaypointAdd(&w, TRUE, FALSE), NAV_NO_ID);
        EXPECT_EQ(T_NAV_s32GetMaxWayPointCounter(), c.counts) << c.name;
    }
    H_DATABASE_bUpdateValueS32(FCID("SWID"), 99999, P_NORMAL);
    T_NAV_vUpdateWaypointCounter(1);
    S32 v = 0;
    H_DATABASE_bFetchS32(FCID("SWID"), &v, nullptr, nullptr);
    EXPECT_EQ(v, 99999);
    // At the cap a new waypoint without a name takes the last number again.
    WAYPOINT w = make_waypoint(WP_KIND_WAYPOINT, "");
    const U16 s = T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
    ASSERT_NE(s, NAV_NO_ID);
    EXPECT_STREQ(T_NAV_pGetWaypoint(s)->sName, "WP99999");
    H_DATABASE_bFetchS32(FCID("SWID"), &v, nullptr, nullptr);
    EXPECT_EQ(v, 99999);
}

TEST_F(NavWaypoints, DeletingTellsTheNeighboursAndClearsTheCursorWaypoint) {
    WAYPOINT a = make_waypoint(WP_KIND_WAYPOINT, "A");
    WAYPOINT b = make_waypoint(WP_KIND_WAYPOINT | WP_NOT_SHARED, "B", 7);
    const U16 sa = T_NAV_u16WaypointAdd(&a, FALSE, FALSE);
    const U16 sb = T_NAV_u16WaypointAdd(&b, FALSE, FALSE);
    H_DATABASE_bUpdateValueU32(FCID("ICWP"), sa, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("ITWP"), sb, P_NORMAL);
    g_fake.calls.clear();
    EXPECT_TRUE(T_NAV_bDeleteWaypoint(sa, FALSE));
    EXPECT_EQ(g_fake.count("WayPointDel A"), 1);
    EXPECT_EQ(g_fake.count("UpdateCursorWaypoint 65535"), 1);
    EXPECT_FALSE(nav_file_exists(file(sa)));
    EXPECT_TRUE(T_NAV_bDeleteWaypoint(sb, FALSE));
    EXPECT_EQ(g_fake.count("WayPointDel"), 1) << "a locked waypoint is not sent to the link";
    EXPECT_EQ(g_fake.count("RemoveTarget"), 1);
    EXPECT_FALSE(T_NAV_bDeleteWaypoint(sa, FALSE)) << "already free";
    EXPECT_FALSE(T_NAV_bDeleteWaypoint(NAV_NO_ID, FALSE));
    // The freed slot keeps its lock bit until reused.
    EXPECT_EQ(T_NAV_pGetWaypoint(sb)->u8Status, WP_NOT_SHARED);
    S32 s, l, av;
    T_NAV_vGetWaypointStatus(&s, &l, &av);
    EXPECT_EQ(s + l, 0);
}

TEST_F(NavWaypoints, GroupSlotWritesCheckIdKindAndSelfLinks) {
    GROUP_SLOT body{};
    body.body.u8Status = WP_KIND_GROUP_BODY;
    body.body.u16NextIndex = 0xC000 + 10;
    EXPECT_FALSE(T_NAV_bSetGroupSlot(0xC000 + 10, &body));
    EXPECT_EQ(g_fake.count("Note Set Group Slot ERR: SLOT LINK ITSELF !!!"), 1);
    EXPECT_FALSE(T_NAV_bSetGroupSlot(0xC000 + 3000, &body));
    EXPECT_EQ(g_fake.count("Note Set Group Slot ERR: SLOT INDEX INVALID !!!"), 1);
    body.body.u16NextIndex = 0xFFFF;
    GROUP_SLOT wrongKind = body;
    wrongKind.body.u8Status = WP_KIND_WAYPOINT;
    EXPECT_FALSE(T_NAV_bSetGroupSlot(0xC000 + 10, &wrongKind));
    ASSERT_TRUE(T_NAV_bSetGroupSlot(0xC000 + 10, &body));
    ASSERT_TRUE(T_NAV_bSetGroupSlot(0xCFFF, &body));
    ASSERT_NE(T_NAV_pGetGroupSlot(0xCFFF), nullptr);
    // The flash holds the body as written (the start-up collection would
    // free it again: nothing links it).
    const std::vector<unsigned char> bytes = nav_read_file(file(10));
    ASSERT_EQ(bytes.size(), 8u + 28u);
    EXPECT_EQ(bytes[8], WP_KIND_GROUP_BODY);
    EXPECT_EQ(bytes[10] | bytes[11] << 8, 0xFFFF);
    T_NAV_vFreeGroupSlot(0xC000 + 10);
    EXPECT_EQ(T_NAV_pGetGroupSlot(0xC000 + 10), nullptr);
    EXPECT_FALSE(nav_file_exists(file(10)));
}

TEST_F(NavWaypoints, NetworkedTablesAndLocalCopies) {
    WAYPOINT n = make_waypoint(WP_KIND_WAYPOINT, "Remote", 40, 50);
    const U16 id = T_NAV_TWR_nAddNetworkWaypoint(NAV_NO_ID, &n, 2);
    EXPECT_EQ(id, 0x2000);
    EXPECT_EQ(T_NAV_TWR_nAddNetworkWaypoint(NAV_NO_ID, &n, 0), NAV_NO_ID);
    EXPECT_EQ(T_NAV_TWR_nAddNetworkWaypoint(NAV_NO_ID, &n, 4), NAV_NO_ID);
    const U16 local = T_NAV_TWR_u16MakeLocal(id);
    ASSERT_NE(local, NAV_NO_ID);
    EXPECT_EQ(WP_KIND(T_NAV_pGetWaypoint(local)), WP_KIND_TEMPORARY);
    // An equal own waypoint is reused, not copied again.
    T_NAV_vMakeWaypointPermanent(local);
    EXPECT_EQ(T_NAV_TWR_u16CopyLocal(id), local);
    EXPECT_EQ(T_NAV_TWR_u16CopyLocal(local), local);
    EXPECT_TRUE(T_NAV_TWR_bDeleteNetworkWaypoint(0, 2));
    EXPECT_FALSE(T_NAV_TWR_bDeleteNetworkWaypoint(0, 5));
    EXPECT_EQ(T_NAV_TWR_nGetMaxUsedWaypointIndex(2), 0);
}

// A table filled whole gets the value in every entry and nothing beside it:
// the tables lie side by side in the store's state, where an overrun would
// land in the next one unseen. Lengths below, at and past powers of two.
template <size_t N> void expect_filled_alone() {
    struct {
        S32 before;
        S32 table[N];
        S32 after;
    } s{};
    s.before = s.after = 7;
    nav_fill(s.table, S32{-5});
    SCOPED_TRACE(N);
    EXPECT_EQ(s.before, 7);
    EXPECT_EQ(s.after, 7);
    for (S32 v : s.table)
        ASSERT_EQ(v, -5);
}

TEST(NavFill, FillsEveryEntryOfATableOfAnyLengthAndNothingBeside) {
    expect_filled_alone<1>();
    expect_filled_alone<2>();
    expect_filled_alone<3>();
    expect_filled_alone<7>();
    expect_filled_alone<8>();
    expect_filled_alone<9>();
    expect_filled_alone<NAV_MAX_WAYPOINTS>();
    expect_filled_alone<NAV_FULL_WAYPOINT_IDS>();
    expect_filled_alone<NAV_FULL_WAYPOINT_IDS + 1>();
}

} // namespace
