// The share/lock partition: allocation on each side, and the repacking
// passes that move items across while keeping every route's points right.
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_store_internal.h"
#include "navstore/store/t_nav_store.h"
#include "navstore_test.h"

namespace {

class NavPartition : public NavStoreTest {
  protected:
    void put(U16 slot, U8 status, const char* name) {
        WAYPOINT w = make_waypoint(status, name, slot * 10, 0, 100 + slot);
        T_NAV_vSaveWaypoint(slot, &w, FALSE, TRUE);
    }
};

TEST_F(NavPartition, SharedRoutesStopAtTheSeparatorThoughHigherSlotsAreFree) {
    U16 last = 0;
    for (int i = 0; i < 50; ++i) {
        ROUTE r = make_route({1}, "R");
        const U16 idx = T_NAV_u16RouteAdd(&r);
        if (idx == NAV_NO_ID) break;
        last = idx;
    }
    EXPECT_EQ(last + 1, g_nav.s_nSeperateRouteIndex);
    EXPECT_TRUE(RT_IS_FREE(T_NAV_pGetRoute(static_cast<U16>(last + 2))));
    ROUTE locked = make_route({1}, "L", true);
    EXPECT_EQ(T_NAV_u16RouteAdd(&locked), 49) << "the locked side still has room";
    // With the partition off the lowest free slot is taken.
    T_NAV_TWR_bDisableShareLockSeperator(TRUE);
    ROUTE more = make_route({1}, "More");
    EXPECT_EQ(T_NAV_u16RouteAdd(&more), last + 1);
}

TEST_F(NavPartition, WaypointRepackMovesTheLockedWaypointAndRenamesRoutePoints) {
    for (U16 s = 1; s < 40; ++s)
        put(s, WP_KIND_WAYPOINT, "S");
    put(40, WP_KIND_WAYPOINT | WP_NOT_SHARED, "Locked40");
    ROUTE r = make_route({40, 5, 40}, "Uses40", true);
    T_NAV_vRouteStore(3, &r, FALSE, FALSE);
    T_NAV_TWR_vStatisticWaypointStore(FALSE);
    EXPECT_STREQ(T_NAV_pGetWaypoint(2998)->sName, "Locked40");
    EXPECT_EQ(WP_KIND(T_NAV_pGetWaypoint(40)), WP_KIND_FREE);
    const ROUTE* moved = T_NAV_pGetRoute(3);
    EXPECT_EQ(moved->anWaypoint[0], 2998);
    EXPECT_EQ(moved->anWaypoint[1], 5);
    EXPECT_EQ(moved->anWaypoint[2], 2998);
    EXPECT_TRUE(nav_file_exists("/usr/korvid/wpts/2998"));
    EXPECT_FALSE(nav_file_exists("/usr/korvid/wpts/40"));
    EXPECT_EQ(T_NAV_s16GetMinLockWaypointIndex(), 2998);
    EXPECT_EQ(T_NAV_s16GetMaxShareWaypointIndex(), 39);
    EXPECT_GT(g_nav.s_nSeperateWaypointIndex, 39 + 6);
}

TEST_F(NavPartition, WaypointAddRepacksFirstWhenTheSharedSideTouchesTheMargin) {
    for (U16 s = 1; s <= 20; ++s)
        put(s, WP_KIND_WAYPOINT, "S");
    put(30, WP_KIND_WAYPOINT | WP_NOT_SHARED, "L30");
    T_NAV_TWR_vStatisticWaypointStore(TRUE);
    ASSERT_EQ(g_nav.s_nSeperateWaypointIndex, 25); // (30 + 20) / 2
    g_nav.s_nMaxShareWaypointIndex = 19;           // separator - 6
    WAYPOINT mob = make_waypoint(WP_KIND_MOB, "MOB", 77);
    const U16 m = T_NAV_u16WaypointAdd(&mob, FALSE, FALSE);
    EXPECT_STREQ(T_NAV_pGetWaypoint(30)->sName, "L30") << "a man-overboard add does not repack";
    EXPECT_EQ(m, 21);
    WAYPOINT w = make_waypoint(WP_KIND_WAYPOINT, "New", 88);
    g_nav.s_nMaxShareWaypointIndex = g_nav.s_nSeperateWaypointIndex - 6;
    const U16 s = T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
    EXPECT_NE(s, NAV_NO_ID);
    EXPECT_EQ(WP_KIND(T_NAV_pGetWaypoint(30)), WP_KIND_FREE) << "the add repacked first";
    EXPECT_STREQ(T_NAV_pGetWaypoint(2998)->sName, "L30");
}

// The free slots the status reports are the waypoints the store still
// takes: the gap the partition keeps around its separator and the slot of
// the root's locked chain are no room, so a store filled to refusal has
// none left, as the unit link's set-up menu must see it.
TEST_F(NavPartition, FreeWaypointSlotsAreTheWaypointsTheStoreStillTakes) {
    S32 shared = 0, locked = 0, free = 0;
    T_NAV_vGetWaypointStatus(&shared, &locked, &free);
    const S32 before = free;
    S32 added = 0;
    for (U32 i = 0; i < NAV_MAX_WAYPOINTS; ++i) {
        WAYPOINT w = make_waypoint(i % 3 == 0 ? WP_KIND_WAYPOINT | WP_NOT_SHARED : WP_KIND_WAYPOINT,
                                   "F", static_cast<S32>(10 * i), 0, 100 + i);
        if (T_NAV_u16WaypointAdd(&w, FALSE, TRUE) == NAV_NO_ID) break;
        ++added;
    }
    T_NAV_vGetWaypointStatus(&shared, &locked, &free);
    EXPECT_EQ(free, 0) << "shared " << shared << " locked " << locked;
    // Before, the count is at most what the store took (the separator
    // moves as the sides fill, so the gap is counted with a slot to spare).
    EXPECT_LE(before, added);
    EXPECT_GE(before, added - 2);
}

TEST_F(NavPartition, RouteRepackMovesTheLockedRouteWithLockedCopiesOfItsPoints) {
    // Slots 0 and 1 hold the root group's header and first body.
    put(3, WP_KIND_WAYPOINT, "A");
    put(4, WP_KIND_WAYPOINT, "B");
    ROUTE shared = make_route({3}, "Shared");
    ROUTE locked = make_route({3, 4}, "Locked", true);
    T_NAV_vRouteStore(0, &shared, FALSE, FALSE);
    T_NAV_vRouteStore(1, &locked, FALSE, FALSE);
    const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, 0x8800));
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, 0x8801));
    T_NAV_TWR_vStatisticRouteStore(FALSE);
    EXPECT_TRUE(RT_IS_FREE(T_NAV_pGetRoute(1)));
    const ROUTE* moved = T_NAV_pGetRoute(49);
    ASSERT_EQ(RT_COUNT(moved), 2u);
    EXPECT_TRUE(RT_IS_LOCKED(moved));
    for (U32 k = 0; k < 2; ++k) {
        const WAYPOINT* w = T_NAV_pGetWaypoint(moved->anWaypoint[k]);
        EXPECT_TRUE(WP_IS_LOCKED(w)) << k;
        EXPECT_STREQ(w->sName, k == 0 ? "A" : "B");
    }
    EXPECT_EQ(T_NAV_pGetRoute(0)->anWaypoint[0], 3);
    EXPECT_STREQ(T_NAV_pGetWaypoint(3)->sName, "A") << "still named by the shared route";
    EXPECT_EQ(WP_KIND(T_NAV_pGetWaypoint(4)), WP_KIND_FREE) << "replaced and named by no route";
    EXPECT_TRUE(T_NAV_GROUP_DATA_bIsInAnyGroup(0x8800 + 49)) << "the link moved with the route";
    restart();
    EXPECT_EQ(RT_COUNT(T_NAV_pGetRoute(49)), 2u);
    EXPECT_STREQ(T_NAV_pGetWaypoint(T_NAV_pGetRoute(49)->anWaypoint[1])->sName, "B");
}

TEST_F(NavPartition, GroupSlotsComeFromTheirSideAndAreReserved) {
    const U16 shared = T_NAV_nAllocGroupSlot(FALSE);
    const U16 locked = T_NAV_nAllocGroupSlot(TRUE);
    ASSERT_NE(shared, NAV_NO_ID);
    ASSERT_NE(locked, NAV_NO_ID);
    // The root group holds slots 0, 1 and 2999.
    EXPECT_EQ(shared, 0xC002);
    EXPECT_EQ(locked, 0xC000 + 2998);
    EXPECT_EQ(WP_KIND(T_NAV_pGetWaypoint(2)), WP_KIND_GROUP_RESERVED);
    EXPECT_NE(T_NAV_pGetGroupSlot(shared), nullptr);
}

} // namespace
