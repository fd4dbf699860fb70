// The two deletions in bulk: all shared data, and everything.
#include "nav/maths/u_nav_track.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_init.h"
#include "navstore/store/t_nav_store_internal.h"
#include "navstore/store/t_nav_store.h"
#include "navstore_test.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

namespace {

class NavBulk : public NavStoreTest {
  protected:
    U16 waypoint(const char* name, bool locked, S32 x, U8 kind = WP_KIND_WAYPOINT) {
        WAYPOINT w = make_waypoint(static_cast<U8>(kind | (locked ? WP_NOT_SHARED : 0)), name, x);
        const U16 slot = T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
        EXPECT_NE(slot, NAV_NO_ID) << name;
        return slot;
    }
    U16 route(const std::vector<U16>& points, const char* name, bool locked) {
        ROUTE r = make_route(points, name, locked);
        const U16 i = T_NAV_nAddRoute(&r);
        EXPECT_NE(i, NAV_NO_ID) << name;
        return i;
    }
    static size_t files_in(const char* dir) {
        const std::string path = nav_path(dir);
        if (!std::filesystem::exists(path)) return 0;
        size_t n = 0;
        for (const auto& e : std::filesystem::directory_iterator(path)) {
            (void)e;
            ++n;
        }
        return n;
    }
    static U8 kind(U16 slot) { return WP_KIND(T_NAV_pGetWaypoint(slot)); }
    static S32 setting(const char* key) {
        S32 v = -1;
        H_DATABASE_bFetchS32(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), &v, nullptr, nullptr);
        return v;
    }
    // A store with every kind of item: shared and locked waypoints, a
    // temporary one, a group, shared and locked routes, a saved track and a
    // recorded path.
    struct Filled {
        U16 a, b, c, t, group, shared, locked;
    };
    Filled fill() {
        Filled f{};
        f.a = waypoint("A", false, 100);
        f.b = waypoint("B", false, 200);
        f.c = waypoint("C", true, 300);
        f.t = waypoint("T", false, 400, WP_KIND_TEMPORARY);
        GROUP_HEADER_V1 h{};
        h.u8Status = WP_KIND_GROUP_HEADER;
        strcpy(h.sName, "G");
        f.group = T_NAV_GROUP_DATA_nNewGroup(&h);
        EXPECT_NE(f.group, NAV_NO_ID);
        f.shared = route({f.b}, "R", false);
        f.locked = route({f.a, f.c}, "L", true);
        auto t = std::make_unique<TRACK>();
        memset(t.get(), 0, sizeof(TRACK));
        for (int i = 0; i < 3; ++i)
            U_NAV_vAddTrackPoint(t.get(), 100 * i, 0, 0, FALSE);
        EXPECT_NE(T_NAV_nAddTrack(t.get(), 10, "Trk", FALSE), NAV_NO_ID);
        auto p = std::make_unique<LORPATH>();
        memset(p.get(), 0, sizeof(LORPATH));
        p->tHeader.nCount = 2;
        strcpy(p->tHeader.sName, "Path");
        p->aTrackPoints[1] = POINT{1000, 0};
        EXPECT_NE(T_NAV_u16SaveLorpathFromQuillon(p.get()), NAV_NO_ID);
        return f;
    }
};

TEST_F(NavBulk, DeleteSharedKeepsLockedDataAndLocksThePointsOfLockedRoutes) {
    const Filled f = fill();
    H_DATABASE_bUpdateValueU32(FCID("ICWP"), f.b, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("ITWP"), f.c, P_NORMAL);
    g_fake.calls.clear();
    T_NAV_TWR_vDeleteSharedNavData();

    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass ? "after a restart" : "in memory");
        EXPECT_EQ(kind(f.a), WP_KIND_WAYPOINT) << "a locked route's point stays";
        EXPECT_TRUE(WP_IS_LOCKED(T_NAV_pGetWaypoint(f.a)));
        EXPECT_EQ(kind(f.b), WP_KIND_FREE);
        EXPECT_EQ(kind(f.c), WP_KIND_WAYPOINT);
        EXPECT_TRUE(RT_IS_FREE(T_NAV_pGetRoute(f.shared)));
        EXPECT_EQ(RT_COUNT(T_NAV_pGetRoute(f.locked)), 2u);
        EXPECT_TRUE(RT_IS_FREE(T_NAV_pGetOldRoute(f.shared)));
        EXPECT_EQ(T_NAV_pGetTrackHeader(0)->u16Count, 3) << "tracks are not shared data";
        EXPECT_EQ(T_NAV_TWR_u16GetLorpathCount(), 1);
        EXPECT_EQ(T_NAV_TWR_nGetWaypointCount(), 2);
        S32 s, l, av;
        T_NAV_vGetWaypointStatus(&s, &l, &av);
        EXPECT_EQ(s, pass == 0 ? 1 : 0) << "the temporary waypoint, until a restart";
        EXPECT_EQ(l, 2);
        EXPECT_EQ(g_nav.s_nNumberSharedWaypoints, 0);
        EXPECT_EQ(g_nav.s_nNumberLockedWaypoints, 2);
        EXPECT_EQ(g_nav.s_nRoutesUsed, 1);
        EXPECT_EQ(T_NAV_vGetRouteStatus(&s, &l, &av), 1);
        EXPECT_EQ(s, 0);
        EXPECT_EQ(l, 1);
        if (pass == 0) {
            EXPECT_EQ(kind(f.t), WP_KIND_TEMPORARY) << "temporary waypoints stay in memory";
            EXPECT_EQ(kind(f.group & 0x0FFF), WP_KIND_GROUP_HEADER);
            EXPECT_FALSE(nav_file_exists("/usr/korvid/wpts/" + std::to_string(f.b)));
            EXPECT_FALSE(nav_file_exists("/usr/korvid/routes/" + std::to_string(f.shared)));
            EXPECT_EQ(std::count(g_fake.calls.begin(), g_fake.calls.end(),
                                 "DeleteAllInstances " + std::to_string(NAV_ID_GROUP_BASE) + " " +
                                     std::to_string(f.b)),
                      1);
            EXPECT_EQ(g_fake.count("DeleteAllInstances " + std::to_string(NAV_ID_GROUP_BASE) + " " +
                                   std::to_string(0x8800 + f.shared)),
                      1);
            EXPECT_EQ(g_fake.count("UpdateCursorWaypoint 65535"), 1) << "the cursor was on B";
            EXPECT_EQ(g_fake.count("RemoveTarget"), 0) << "the target C stays";
            EXPECT_EQ(g_fake.count("NavNote All shared waypoints and routes have been deleted."),
                      1);
            EXPECT_EQ(g_fake.count("IncOffline"), 2);
            EXPECT_EQ(g_fake.count("RefreshDirectory"), 1);
            break;
        }
    }
}

TEST_F(NavBulk, DeleteEverythingLeavesAFreshRootAndTheFirstDefaultName) {
    struct Case {
        U16 linkAnswer;
        int bulkDeletes, storageRequests, decrements;
    } cases[] = {{0, 0, 1, 2}, {1, 1, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.linkAnswer);
        restart();
        const Filled f = fill();
        H_DATABASE_bUpdateValueU32(FCID("ICWP"), f.a, P_NORMAL);
        waypoint("", false, 50);
        ASSERT_GT(setting("SWID"), 0);
        g_fake.linkDeleteAnswer = c.linkAnswer;
        g_fake.calls.clear();
        T_NAV_vDeleteAllTracksWaypointsRoutes(FALSE);

        EXPECT_EQ(g_fake.count("StartBulkDeleteAll"), c.bulkDeletes);
        EXPECT_EQ(g_fake.count("StorageRequest"), c.storageRequests);
        EXPECT_EQ(g_fake.count("DecOffline"), c.decrements);
        EXPECT_EQ(g_fake.count("QuillonDeleteAll"), 1);
        EXPECT_EQ(g_fake.count("DeleteSharedNavData"), 1);
        EXPECT_EQ(g_fake.count("UpdateCursorWaypoint 65535"), 1);
        EXPECT_EQ(g_fake.count("UnregisterLastSavedRouteMenu"), 1);
        EXPECT_EQ(setting("SIID"), 0);
        for (U16 w : {f.a, f.b})
            EXPECT_FALSE(nav_file_exists("/usr/korvid/wpts/" + std::to_string(w))) << w;
        EXPECT_EQ(files_in("/usr/korvid/wpts"), 3u) << "the fresh root and its two chains";
        // Nothing of the old tree stays: the fresh root's locked part
        // (0xCFFF) is its own body in slot 2999.
        std::vector<int> groupSlots;
        for (int i = 0; i < NAV_MAX_WAYPOINTS; ++i)
            if (WP_IS_GROUP_KIND(kind(static_cast<U16>(i)))) groupSlots.push_back(i);
        EXPECT_EQ(groupSlots, (std::vector<int>{0, 1, NAV_MAX_WAYPOINTS - 1}));
        EXPECT_EQ(files_in("/usr/korvid/routes"), 0u);
        EXPECT_EQ(files_in("/usr/korvid/tracks"), 0u);
        EXPECT_EQ(files_in("/usr/korvid/lorpaths"), 0u);

        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass ? "after a restart" : "in memory");
            EXPECT_EQ(setting("SWID"), 0);
            EXPECT_EQ(T_NAV_GROUP_DATA_nGetRootGroup(), NAV_ID_GROUP_BASE);
            EXPECT_EQ(WP_KIND(T_NAV_pGetWaypoint(0)), WP_KIND_GROUP_HEADER);
            for (U16 s : {f.a, f.b, f.t})
                EXPECT_EQ(kind(s), WP_KIND_FREE) << s;
            EXPECT_EQ(T_NAV_TWR_nGetWaypointCount(), 0);
            EXPECT_EQ(T_NAV_TWR_u16GetLorpathCount(), 0);
            EXPECT_EQ(T_NAV_pGetTrackHeader(0)->u16Count, 0);
            S32 s, l, av;
            T_NAV_vGetWaypointStatus(&s, &l, &av);
            EXPECT_EQ(s + l, 0);
            EXPECT_EQ(g_nav.s_nNumberSharedWaypoints + g_nav.s_nNumberLockedWaypoints, 0);
            EXPECT_EQ(g_nav.s_nRoutesUsed, 0);
            EXPECT_EQ(T_NAV_vGetRouteStatus(&s, &l, &av), 0);
            EXPECT_EQ(s + l, 0);
            for (U16 i = 0; i < NAV_MAX_ROUTES; ++i)
                ASSERT_TRUE(RT_IS_FREE(T_NAV_pGetRoute(i))) << i;
            if (pass == 0) restart();
        }
        const U16 next = waypoint("", false, 900);
        EXPECT_STREQ(T_NAV_pGetWaypoint(next)->sName, "WP001");
    }
}

TEST_F(NavBulk, DeleteEverythingLeavesTheFlashAloneInTheStoreDemonstration) {
    const Filled f = fill();
    H_DATABASE_bUpdateValueU32(FCID("CCST"), 6, P_NORMAL);
    T_NAV_vDeleteAllTracksWaypointsRoutes(FALSE);
    EXPECT_EQ(kind(f.a), WP_KIND_FREE) << "the tables change as usual";
    EXPECT_TRUE(nav_file_exists("/usr/korvid/wpts/" + std::to_string(f.a)));
    EXPECT_TRUE(nav_file_exists("/usr/korvid/routes/" + std::to_string(f.shared)));
    EXPECT_TRUE(nav_file_exists("/usr/korvid/lorpaths/0"));

    H_DATABASE_bUpdateValueU32(FCID("CCST"), 0, P_NORMAL);
    restart();
    const Filled g = fill();
    H_DATABASE_bUpdateValueU32(FCID("CCST"), 6, P_NORMAL);
    T_NAV_vDeleteAllTracksWaypointsRoutes(TRUE);
    EXPECT_FALSE(nav_file_exists("/usr/korvid/wpts/" + std::to_string(g.a)));
    EXPECT_EQ(files_in("/usr/korvid/routes"), 0u);
}

// Every link of table 0's group bodies, whatever group holds it.
std::vector<U16> all_links() {
    std::vector<U16> out;
    for (U16 i = 0; i < NAV_MAX_WAYPOINTS; ++i) {
        const GROUP_SLOT* g = &g_nav.s_Waypoint[0][i].grp;
        if ((g->body.u8Status & WP_KIND_MASK) != WP_KIND_GROUP_BODY) continue;
        for (U16 id : g->body.u16Item)
            if (id != NAV_NO_ID) out.push_back(id);
    }
    return out;
}

// Delete-shared, then a restart: everything that survived the deletion
// survives the restart too, and no link names a deleted item.
TEST_F(NavBulk, DeleteSharedLeavesNoLinkToTheDeletedAndARestartLosesNothing) {
    const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
    auto new_group = [](const char* name, bool locked) {
        GROUP_HEADER_V1 h{};
        h.u8Status = static_cast<U8>(WP_KIND_GROUP_HEADER | (locked ? WP_NOT_SHARED : 0));
        h.u32DateTime = 77;
        h.u16ParentIndex = h.u16FirstBodyIndex = NAV_NO_ID;
        strcpy(h.sName, name);
        return T_NAV_GROUP_DATA_nNewGroup(&h);
    };
    const U16 g = new_group("G", false), gl = new_group("GL", true);
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, g));
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, gl));
    std::vector<U16> shared, locked;
    for (int i = 0; i < 30; ++i) {
        shared.push_back(waypoint(("S" + std::to_string(i)).c_str(), false, 100 + 10 * i));
        ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(i % 2 ? g : root, shared.back()));
    }
    for (int i = 0; i < 20; ++i) {
        locked.push_back(waypoint(("L" + std::to_string(i)).c_str(), true, 5000 + 10 * i));
        ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(i % 3 ? root : gl, locked.back()));
    }
    const U16 rs = route({shared[0], shared[3]}, "RS", false);
    const U16 rl = route({shared[1], locked[2]}, "RL", true);
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, NAV_ID_ROUTE_BASE + rs));
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(gl, NAV_ID_ROUTE_BASE + rl));
    auto t = std::make_unique<TRACK>();
    memset(t.get(), 0, sizeof(TRACK));
    for (int i = 0; i < 3; ++i)
        U_NAV_vAddTrackPoint(t.get(), 100 * i, 0, 0, FALSE);
    const U16 tr = T_NAV_nAddTrack(t.get(), 10, "Trk", FALSE);
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(
        root, static_cast<U16>(NAV_ID_TRACK_BASE | T_NAV_GROUP_DATA_u16Getu7UnitID() | tr)));
    restart();
    ASSERT_EQ(T_NAV_TWR_nGetWaypointCount(), 50);

    T_NAV_TWR_vDeleteSharedNavData();
    const U16 survivor = shared[1]; // a point of the locked route
    for (U16 s : shared) {
        if (s == survivor) continue;
        EXPECT_EQ(kind(s), WP_KIND_FREE) << s;
    }
    const std::vector<U16> links = all_links();
    for (U16 id : links) {
        if (NAV_IS_OWN_WAYPOINT_ID(id)) {
            EXPECT_NE(kind(id), WP_KIND_FREE) << "a link to deleted waypoint " << id;
        }
        if (NAV_IS_ROUTE_ID(id)) {
            EXPECT_FALSE(RT_IS_FREE(T_NAV_pGetRoute(id & 0x3F))) << "a link to a deleted route";
        }
    }
    EXPECT_EQ(g_fake.count("DeleteAllInstances " + std::to_string(root) + " " +
                           std::to_string(NAV_ID_ROUTE_BASE + rs)),
              1)
        << "the store names the real root";

    restart();
    EXPECT_EQ(T_NAV_TWR_nGetWaypointCount(), 21);
    for (U16 s : locked)
        EXPECT_EQ(kind(s), WP_KIND_WAYPOINT) << s;
    EXPECT_EQ(kind(survivor), WP_KIND_WAYPOINT);
    EXPECT_EQ(RT_COUNT(T_NAV_pGetRoute(rl)), 2u);
    EXPECT_EQ(T_NAV_pGetTrackHeader(tr)->u16Count, 3);
    EXPECT_TRUE(nav_file_exists("/usr/korvid/tracks/" + std::to_string(tr)));
    EXPECT_TRUE(nav_file_exists("/usr/korvid/routes/" + std::to_string(rl)));
    EXPECT_EQ(kind(g & 0x0FFF), WP_KIND_GROUP_HEADER);
    EXPECT_EQ(kind(gl & 0x0FFF), WP_KIND_GROUP_HEADER);
    EXPECT_EQ(all_links(), links) << "the restart found nothing to drop";
}

// A route point whose waypoint is gone (its file lost) is dropped at
// start-up; the route and its other points stay.
TEST_F(NavBulk, StartUpDropsAMissingRoutePointRatherThanTheRoute) {
    const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
    const U16 x = waypoint("X", true, 100), y = waypoint("Y", true, 200),
              z = waypoint("Z", true, 300);
    const U16 r = route({x, y, z}, "R", true);
    for (U16 id : {x, y, z, static_cast<U16>(NAV_ID_ROUTE_BASE + r)})
        ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, id));
    std::filesystem::remove(nav_path("/usr/korvid/wpts/" + std::to_string(y)));
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        restart();
        const ROUTE* p = T_NAV_pGetRoute(r);
        ASSERT_EQ(RT_COUNT(p), 2u);
        EXPECT_EQ(p->anWaypoint[0], x);
        EXPECT_EQ(p->anWaypoint[1], z);
        EXPECT_EQ(kind(x), WP_KIND_WAYPOINT);
        EXPECT_EQ(kind(z), WP_KIND_WAYPOINT);
    }
}

} // namespace
