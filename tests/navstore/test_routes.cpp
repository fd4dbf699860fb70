// The route table.
#include "navstore/store/t_nav_store.h"
#include "navstore_test.h"

namespace {

class NavRoutes : public NavStoreTest {
  protected:
    U16 add(const char* name, S32 x, bool locked = false) {
        WAYPOINT w = make_waypoint(WP_KIND_WAYPOINT | (locked ? WP_NOT_SHARED : 0), name, x);
        return T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
    }
};

TEST_F(NavRoutes, SharedRouteWithoutRoomOnTheLinkIsStoredLockedAndNotSent) {
    const U16 a = add("A", 1), b = add("B", 2);
    g_fake.linkRouteRoom = 0;
    ROUTE r = make_route({a, b}, "Harbour");
    const U16 idx = T_NAV_nAddRoute(&r);
    ASSERT_NE(idx, NAV_NO_ID);
    EXPECT_TRUE(RT_IS_LOCKED(T_NAV_pGetRoute(idx)));
    EXPECT_TRUE(RT_IS_LOCKED(&r)) << "the caller's record is locked too";
    EXPECT_EQ(g_fake.count("RouteAdd"), 0);
    S32 s, l, av;
    T_NAV_vGetRouteStatus(&s, &l, &av);
    EXPECT_EQ(l, 1);
    g_fake.linkRouteRoom = 50;
    ROUTE r2 = make_route({b, a}, "Back");
    const U16 idx2 = T_NAV_nAddRoute(&r2);
    EXPECT_EQ(g_fake.count("RouteAdd Back"), 1);
    U32 clrt = 0;
    H_DATABASE_bFetchU32(FCID("CLRT"), &clrt, nullptr, nullptr);
    EXPECT_EQ(clrt, idx2);
    EXPECT_LT(idx2, idx) << "shared routes from the bottom, locked from the top";
}

TEST_F(NavRoutes, AddingASharedRouteSharesItsLockedWaypoints) {
    const U16 a = add("A", 1, true), b = add("B", 2);
    ROUTE r = make_route({a, b}, "Mixed");
    ASSERT_NE(T_NAV_nAddRoute(&r), NAV_NO_ID);
    EXPECT_FALSE(WP_IS_LOCKED(T_NAV_pGetWaypoint(a)));
    EXPECT_EQ(g_fake.count("WayPointEdit " + std::to_string(a)), 1);
}

TEST_F(NavRoutes, SavingARouteOfNetworkedPointsMakesOwnCopies) {
    const U16 own = add("Own", 1);
    WAYPOINT remote = make_waypoint(WP_KIND_WAYPOINT, "Remote", 99, 99);
    const U16 rid = T_NAV_TWR_nAddNetworkWaypoint(5, &remote, 2);
    ASSERT_EQ(rid, 0x2005);
    ROUTE r = make_route({own, own, own, rid}, "Via remote");
    ASSERT_TRUE(T_NAV_bSaveRoute(3, &r, FALSE));
    const ROUTE* stored = T_NAV_pGetRoute(3);
    const U16 copy = stored->anWaypoint[3];
    ASSERT_TRUE(NAV_IS_OWN_WAYPOINT_ID(copy));
    EXPECT_EQ(WP_KIND(T_NAV_pGetWaypoint(copy)), WP_KIND_TEMPORARY);
    EXPECT_STREQ(T_NAV_pGetWaypoint(copy)->sName, "Remote");
    EXPECT_EQ(g_fake.count("RouteSave 3"), 1);
    // Once the copy is permanent it equals the networked record and is reused.
    T_NAV_vMakeWaypointPermanent(copy);
    ROUTE again = make_route({own, rid}, "Again");
    ASSERT_TRUE(T_NAV_bSaveRoute(4, &again, FALSE));
    EXPECT_EQ(T_NAV_pGetRoute(4)->anWaypoint[1], copy);
    ROUTE hole = make_route({own, NAV_NO_ID}, "Hole");
    EXPECT_FALSE(T_NAV_bSaveRoute(5, &hole, FALSE));
    EXPECT_TRUE(RT_IS_FREE(T_NAV_pGetRoute(5)));
}

TEST_F(NavRoutes, DeletingEndsNavigationOnlyForLockedRoutesAndSendsSharedOnes) {
    const U16 a = add("A", 1);
    ROUTE s = make_route({a}, "Shared");
    ROUTE l = make_route({a}, "Locked", true);
    const U16 is = T_NAV_u16RouteAdd(&s), il = T_NAV_u16RouteAdd(&l);
    H_DATABASE_bUpdateValueU32(FCID("CLRT"), il, P_NORMAL);
    g_fake.calls.clear();
    EXPECT_TRUE(T_NAV_bDeleteRoute(is, FALSE));
    EXPECT_EQ(g_fake.count("RouteDelete Shared"), 1);
    EXPECT_EQ(g_fake.count("EndRouteNavigation"), 0);
    EXPECT_TRUE(T_NAV_bDeleteRoute(il, FALSE));
    EXPECT_EQ(g_fake.count("EndRouteNavigation Locked"), 1);
    EXPECT_EQ(g_fake.count("UnregisterLastSavedRouteMenu"), 1);
    EXPECT_FALSE(T_NAV_bDeleteRoute(il, FALSE));
    EXPECT_FALSE(T_NAV_bDeleteRoute(50, FALSE));
    EXPECT_EQ(T_NAV_pGetRoute(il)->u32Word, 0u) << "the user's delete zeroes the flags too";
    EXPECT_FALSE(nav_file_exists("/usr/korvid/routes/" + std::to_string(il)));
}

TEST_F(NavRoutes, LinkDeleteKeepsTheFlagBitsUntilTheNextStart) {
    const U16 a = add("A", 1);
    ROUTE r = make_route({a}, "Link");
    r.u32Word |= RT_HIDE;
    const U16 i = T_NAV_u16RouteAdd(&r);
    T_NAV_vRouteDelete(i, TRUE);
    EXPECT_EQ(T_NAV_pGetRoute(i)->u32Word, RT_HIDE);
    EXPECT_TRUE(RT_IS_FREE(T_NAV_pGetRoute(i)));
    restart();
    EXPECT_EQ(T_NAV_pGetRoute(i)->u32Word, 0u);
}

TEST_F(NavRoutes, FindComparesHashCountLockDateNameAndPoints) {
    const U16 a = add("A", 1), b = add("B", 2);
    ROUTE r = make_route({a, b}, "Find me");
    const U16 i = T_NAV_u16RouteAdd(&r);
    EXPECT_EQ(T_NAV_u16FindRoute(&r), i);
    ROUTE hidden = r;
    hidden.u32Word |= RT_HIDE; // the hide bit is not compared
    EXPECT_EQ(T_NAV_u16FindRoute(&hidden), i);
    ROUTE other = r;
    other.anWaypoint[1] = a;
    EXPECT_EQ(T_NAV_u16FindRoute(&other), NAV_NO_ID);
    ROUTE lockedCopy = r;
    lockedCopy.u32Word |= RT_NOT_SHARED;
    EXPECT_EQ(T_NAV_u16FindRoute(&lockedCopy), NAV_NO_ID);
}

TEST_F(NavRoutes, RecordsWithMoreThanFiftyPointsAreRefused) {
    ROUTE r = make_route({1}, "Huge");
    r.u32Word = 51;
    EXPECT_EQ(T_NAV_u16RouteAdd(&r), NAV_NO_ID);
    T_NAV_vRouteStore(2, &r, FALSE, FALSE);
    EXPECT_TRUE(RT_IS_FREE(T_NAV_pGetRoute(2)));
    EXPECT_FALSE(T_NAV_bSaveRoute(2, &r, FALSE));
}

TEST_F(NavRoutes, CheckCurrentRouteComparesTemporaryPointsWithTheGivenRoute) {
    const U16 a = add("A", 1);
    WAYPOINT t = *T_NAV_pGetWaypoint(a);
    WP_SET_KIND(&t, WP_KIND_TEMPORARY);
    t.sName[0] = 'Z';
    const U16 temp = T_NAV_u16WaypointAdd(&t, TRUE, FALSE);
    g_fake.currentRoute = make_route({0, temp}, "Cur");
    ROUTE given = make_route({a}, "Given");
    EXPECT_FALSE(T_NAV_bCheckCurrentRoute(&given)) << "names differ";
    T_NAV_pGetWaypoint(temp)->sName[0] = 'A';
    EXPECT_TRUE(T_NAV_bCheckCurrentRoute(&given));
    ROUTE longer = make_route({a, a}, "Longer");
    EXPECT_TRUE(T_NAV_bCheckCurrentRoute(&longer)) << "other counts are not compared";
}

} // namespace
