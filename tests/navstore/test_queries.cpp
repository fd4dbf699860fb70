// Queries: sorted lists within the caller's capacity, comparators with a
// defined order, routes at a waypoint, nearby searches and iterators.
#include "graphics/g_nav_icons.h"
#include "graphics/graphics.h"
#include "nav/maths/u_nav_geometry.h"
#include "navstore/store/t_nav_store.h"
#include "navstore/store/t_nav_store_internal.h"
#include "navstore_test.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

class NavQueries : public NavStoreTest {
  protected:
    U16 add(U8 status, const char* name, U32 dt, S32 x = 0, U8 icon = 1) {
        WAYPOINT w = make_waypoint(status, name, x, 0, dt);
        w.u8Icon = icon;
        return T_NAV_u16WaypointAdd(&w, TRUE, FALSE);
    }
};

TEST_F(NavQueries, ManOverboardFirstInEveryOrderAndIconRules) {
    const U16 b = add(WP_KIND_WAYPOINT, "Bravo", 300, 3000);
    const U16 a = add(WP_KIND_WAYPOINT, "Alpha", 100, 1000);
    const U16 m2 = add(WP_KIND_MOB, "Zulu", 50, 9000);
    const U16 m1 = add(WP_KIND_MOB, "Mike", 60, 8000);
    const U16 h = add(WP_KIND_WAYPOINT, "Hold", 200, 2000, WP_ICON_POSITION_HOLD);
    struct Case {
        NAV_WPT_SORT_ORDER order;
        std::vector<U16> want;
    } cases[] = {
        {NAV_WPT_SORT_BY_NAME, {m1, m2, a, b, h}},
        {NAV_WPT_SORT_BY_TIME, {m1, m2, b, h, a}},
        {NAV_WPT_SORT_BY_DISTANCE, {m1, m2, a, h, b}},
        {NAV_WPT_SORT_BY_WAYPOINTS, {m1, m2, a, b}},
        {NAV_WPT_SORT_BY_STAYVORS, {h}},
    };
    for (const Case& c : cases) {
        ST_POINT_TYPE_INDEX list[16];
        S32 n = 0;
        T_NAV_vGetSortedPointsList(c.order, &n, list, 16, FALSE, FALSE, FALSE, FALSE);
        std::vector<U16> got;
        for (S32 i = 0; i < n; ++i)
            got.push_back(TWR_INDEX(&list[i]));
        EXPECT_EQ(got, c.want) << "order " << c.order;
    }
}

TEST_F(NavQueries, ListsNeverWritePastTheCallersCapacity) {
    for (int i = 0; i < 10; ++i)
        add(WP_KIND_WAYPOINT, "W", 10 + i, 100 * i);
    ST_POINT_TYPE_INDEX list[6];
    memset(list, 0xAB, sizeof list);
    S32 n = -1;
    T_NAV_vGetSortedPointsList(NAV_WPT_SORT_BY_NAME, &n, list, 4, FALSE, FALSE, FALSE, FALSE);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(list[4].u32Word0, 0xABABABABu);
    U16 ids[6];
    memset(ids, 0xAB, sizeof ids);
    T_NAV_vGetSortedWaypoints(NAV_WPT_SORT_BY_TIME, &n, ids, 3, FALSE, FALSE);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(ids[3], 0xABAB);
    U16 routes[2];
    for (int i = 0; i < 5; ++i) {
        ROUTE r = make_route({1}, "R");
        T_NAV_u16RouteAdd(&r);
    }
    T_NAV_vGetRoutes(&n, routes, 1);
    EXPECT_EQ(n, 1);
}

TEST_F(NavQueries, RoutesAndPathsGiveStartAndEndEntriesStartFirst) {
    const U16 a = add(WP_KIND_WAYPOINT, "A", 1, 10), b = add(WP_KIND_WAYPOINT, "B", 2, 20);
    ROUTE r = make_route({a, b}, "A");
    T_NAV_u16RouteAdd(&r);
    LORPATH p{};
    p.tHeader.nCount = 1;
    strcpy(p.tHeader.sName, "A");
    T_NAV_u16LorpathAdd(&p);
    for (NAV_WPT_SORT_ORDER o :
         {NAV_WPT_SORT_BY_NAME, NAV_WPT_SORT_BY_TIME, NAV_WPT_SORT_BY_DISTANCE}) {
        ST_POINT_TYPE_INDEX list[16];
        S32 n = 0;
        T_NAV_vGetSortedPointsList(o, &n, list, 16, FALSE, FALSE, FALSE, TRUE);
        EXPECT_EQ(n, 4) << "no paths without the autopilot";
        T_NAV_vGetSortedPointsList(o, &n, list, 16, FALSE, FALSE, TRUE, TRUE);
        ASSERT_EQ(n, 6);
        for (U32 type : {TWR_TYPE_ROUTE, TWR_TYPE_LORPATH}) {
            int start = -1, end = -1;
            for (int i = 0; i < n; ++i) {
                if (TWR_TYPE(&list[i]) != type) continue;
                const U32 se = type == TWR_TYPE_ROUTE ? TWR_ROUTE_START_END(&list[i])
                                                      : TWR_LORPATH_START_END(&list[i]);
                (se == 1 ? start : end) = i;
            }
            EXPECT_LT(start, end) << "order " << o << " type " << type;
        }
        char name[32];
        const ST_POINT_TYPE_INDEX e = TWR_MAKE_ENTRY(TWR_TYPE_ROUTE, 0, 2);
        T_NAV_vGetTwrPointName(&e, name, sizeof name, TRUE);
        EXPECT_STREQ(name, "A to end");
        T_NAV_vGetTwrPointName(&e, name, 5, TRUE);
        EXPECT_STREQ(name, "A to");
    }
}

TEST_F(NavQueries, ComparatorsGiveAStrictOrderWithTiesByIdAndDistanceFromZeroWithoutABoat) {
    std::vector<U16> ids;
    for (int i = 0; i < 8; ++i)
        ids.push_back(add(WP_KIND_WAYPOINT, "Same", 5, 1000));
    for (auto cmp : {T_NAV_nCompareWaypointsByName, T_NAV_nCompareWaypointsByTime,
                     T_NAV_nCompareWaypointsByDistance})
        for (U16 x : ids)
            for (U16 y : ids) {
                const int c = cmp(&x, &y);
                EXPECT_EQ(c == 0, x == y);
                EXPECT_EQ(c < 0, x < y);
            }
    // No boat position: distances from (0, 0), so the nearer one comes first.
    const U16 far = add(WP_KIND_WAYPOINT, "Far", 5, 900000);
    const U16 near = add(WP_KIND_WAYPOINT, "Near", 5, 10);
    U16 list[16];
    S32 n = 0;
    T_NAV_vGetSortedWaypoints(NAV_WPT_SORT_BY_DISTANCE, &n, list, 16, FALSE, FALSE);
    ASSERT_EQ(n, 10);
    EXPECT_EQ(list[0], near);
    EXPECT_EQ(list[9], far);
}

TEST_F(NavQueries, RoutesUsingAWaypointListTheFiveNewest) {
    const U16 a = add(WP_KIND_WAYPOINT, "A", 1, 10);
    for (U32 i = 0; i < 7; ++i) {
        ROUTE r = make_route({a}, "R", false, 100 + (i * 3) % 7);
        T_NAV_u16RouteAdd(&r);
    }
    S32 list[5];
    T_NAV_vGetRoutesUsingWaypoint(a, list);
    for (int k = 0; k < 5; ++k) {
        ASSERT_GE(list[k], 0);
        EXPECT_EQ(T_NAV_pGetRoute(static_cast<U16>(list[k]))->u32DateTime, 106u - k);
    }
    EXPECT_EQ(T_NAV_TWR_s32GetIndexOfLastRouteStartingAt(a), list[0]);
}

TEST_F(NavQueries, NearbySearchLooksAheadAndAcrossTheDateLine) {
    const U16 at = add(WP_KIND_WAYPOINT, "At", 1, 0);
    (void)at;
    EXPECT_EQ(T_NAV_nFindNearbyWaypoint(0, 0, 50, 100, 90), NAV_NO_ID) << "not the point itself";
    const U16 east = add(WP_KIND_WAYPOINT, "East", 1, 60);
    EXPECT_EQ(T_NAV_nFindNearbyWaypoint(0, 0, 50, 100, 90), east);
    EXPECT_EQ(T_NAV_nFindNearbyWaypoint(0, 0, 50, 100, 270), NAV_NO_ID) << "behind";
    // 20038301 east is 20038299 west: found looking west from 0 only.
    const U16 wrap = add(WP_KIND_WAYPOINT, "Wrap", 1, 20038301);
    EXPECT_EQ(T_NAV_nFindNearbyWaypoint(-20038250, 0, 50, 100, 270), wrap);
}

TEST_F(NavQueries, WaypointIteratorVisitsTablesWithSlotsOnly) {
    add(WP_KIND_WAYPOINT, "A", 1, 10);
    WAYPOINT n = make_waypoint(WP_KIND_WAYPOINT, "N");
    T_NAV_TWR_nAddNetworkWaypoint(1, &n, 3);
    U16 state = 0xFFFF;
    WAYPOINT* slot = nullptr;
    std::vector<U16> seen;
    while (T_NAV_bScanWaypoints(&state, &slot, FALSE))
        seen.push_back(state);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), 0);
    EXPECT_EQ(seen.back(), 0x3001);
    EXPECT_EQ(std::count_if(seen.begin(), seen.end(), [](U16 s) { return (s >> 12) == 1; }), 0);
}

// What a declutter table holds, from the pixels of every pair of waypoints
// measured from the lower id: the icons overlap, or the nearest waypoint to
// the right in the same icon row.
std::vector<S32> declutter_by_pixels(S32 nChartScale) {
    const ICON* icon = g_NAV_Icons_Large[0];
    const S64 w = static_cast<S64>(1.5 * G_ICON_u32GetWidth(icon));
    const S64 h = static_cast<S64>(1.5 * G_ICON_u32GetHeight(icon));
    const S32 factor = static_cast<S32>(1u << (32 - nChartScale));
    std::vector<S32> table(NAV_FULL_WAYPOINT_IDS, DCLTR_NO_NEIGHBOUR);
    std::vector<S32> ids;
    for (S32 slot = 0; slot < NAV_MAX_WAYPOINTS; ++slot)
        if (WP_KIND(T_NAV_pGetWaypoint(static_cast<U16>(slot))) == WP_KIND_WAYPOINT)
            ids.push_back(slot);
    for (size_t i = 0; i < ids.size(); ++i) {
        for (size_t j = i + 1; j < ids.size(); ++j) {
            const S32 s = ids[i], c = ids[j];
            const POINT ps = T_NAV_pGetWaypoint(static_cast<U16>(s))->pt;
            const POINT pc = T_NAV_pGetWaypoint(static_cast<U16>(c))->pt;
            const S32 dx = nav_wrap_dx(static_cast<S64>(pc.x) - ps.x);
            POINT px{dx, pc.y - ps.y};
            const POINT origin{0, 0};
            U_NAV_vConvertMMToPixelNoRotation(&px, &origin, factor);
            if (std::abs(px.y) >= h) continue;
            if (std::abs(px.x) < w) table[s] = table[c] = DCLTR_OVERLAP;
            if (dx == 0) {
                for (S32* t : {&table[s], &table[c]})
                    if (*t > 0) *t = 0;
                continue;
            }
            S32& right = dx > 0 ? table[s] : table[c]; // an overlap (-1) stays
            if (std::abs(dx) < right) right = std::abs(dx);
        }
    }
    return table;
}

// The declutter tables of a whole scan, and those of pairing each waypoint
// with every other one as an added waypoint is paired, equal the tables
// from the pixels of every pair, for clusters that overlap, share rows and
// columns, and lie apart, at a near and a far scale; one cluster lies on a
// lattice of half pixels at scale 20 (128 map metres), where the rounding
// of a distance differs with its sign.
TEST_F(NavQueries, DeclutterScanEqualsPairingEveryWaypointWithEveryOther) {
    struct Case {
        unsigned seed;
        S32 spread; // map metres
        S32 nearScale, farScale;
        S32 lattice; // positions are multiples of it (1: any)
    } cases[] = {{1, 20000, 20, 14, 1},
                 {2, 200000, 24, 18, 1},
                 {3, 30, 28, 20, 1},
                 {4, 5000000, 16, 10, 1},
                 {5, 12800, 20, 21, 128}};
    int overlaps = 0, neighbours = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        restart();
        H_DATABASE_bUpdateValueS32(FCID("SNCS"), c.nearScale, P_NORMAL);
        H_DATABASE_bUpdateValueS32(FCID("SNCL"), c.farScale, P_NORMAL);
        std::mt19937 rng(c.seed);
        std::uniform_int_distribution<S32> at(-c.spread / c.lattice, c.spread / c.lattice);
        for (int i = 0; i < 400; ++i) {
            // Every fifth on a shared row or column of another.
            const S32 x = i % 5 == 1 ? 7 : at(rng) * c.lattice,
                      y = i % 5 == 2 ? -11 : at(rng) * c.lattice;
            char name[16];
            snprintf(name, sizeof name, "D%d", i);
            WAYPOINT w = make_waypoint(WP_KIND_WAYPOINT, name, x, y, 1000 + i);
            ASSERT_NE(T_NAV_u16WaypointAdd(&w, TRUE, FALSE), NAV_NO_ID);
        }
        std::vector<S32> right(NAV_FULL_WAYPOINT_IDS, DCLTR_NO_NEIGHBOUR), left = right;
        for (S32 id = 0; id < NAV_FULL_WAYPOINT_IDS; ++id) {
            T_NAV_TWR_vSetDeclutterFlag(id, id + 1, c.nearScale, right.data());
            T_NAV_TWR_vSetDeclutterFlag(id, id + 1, c.farScale, left.data());
        }
        T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE_BOTH);
        const std::vector<S32> nearPixels = declutter_by_pixels(c.nearScale),
                               farPixels = declutter_by_pixels(c.farScale);
        for (S32 id = 0; id < NAV_FULL_WAYPOINT_IDS; ++id) {
            ASSERT_EQ(right[id], nearPixels[id]) << "id " << id;
            ASSERT_EQ(left[id], farPixels[id]) << "id " << id;
            ASSERT_EQ(g_nav.s_bDeclutterWaypoints[id], right[id]) << "id " << id;
            ASSERT_EQ(g_nav.s_bDeclutterWaypointsLeft[id], left[id]) << "id " << id;
            for (const S32 v : {right[id], left[id]}) {
                overlaps += v == DCLTR_OVERLAP;
                neighbours += v > 0 && v != DCLTR_NO_NEIGHBOUR;
            }
        }
    }
    // The clusters are such that both outcomes occur often.
    EXPECT_GT(neighbours, 100);
    EXPECT_GT(overlaps, 100);

    // A height of 29.5 pixels (7,552 map metres at 1/256 pixel each) rounds
    // to 29 downward, a row apart of the 30-pixel box, and to 30 upward: the
    // pair measured downward from its first waypoint is a row.
    restart();
    H_DATABASE_bUpdateValueS32(FCID("SNCS"), 20, P_NORMAL);
    WAYPOINT high = make_waypoint(WP_KIND_WAYPOINT, "HIGH", 0, 7552, 1000);
    WAYPOINT low = make_waypoint(WP_KIND_WAYPOINT, "LOW", 10000, 0, 1001);
    const U16 first = T_NAV_u16WaypointAdd(&high, TRUE, FALSE);
    ASSERT_NE(first, NAV_NO_ID);
    ASSERT_NE(T_NAV_u16WaypointAdd(&low, TRUE, FALSE), NAV_NO_ID);
    T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE_RIGHT);
    EXPECT_EQ(g_nav.s_bDeclutterWaypoints[first], 10000);
}

} // namespace
