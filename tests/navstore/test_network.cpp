// The networked units' tables: peers and their tables, a peer's slices
// (and the ones that must be dropped), and the notifications of own
// changes, held back during bulk changes.
#include "navstore/store/t_nav_store_internal.h"
#include "navstore/store/t_nav_network.h"
#include "navstore/store/t_nav_store.h"
#include "navstore_test.h"

#include <string>
#include <vector>

namespace {

struct Call {
    U32 address;
    U16 first, count;
    bool records;
    NAV_NETWORK_OP op;
};
std::vector<Call> g_calls;

void callback(U32 a, U16 first, U16 count, const WAYPOINT* r, NAV_NETWORK_OP op) {
    g_calls.push_back({a, first, count, r != nullptr, op});
}

constexpr U32 kA = 0x0A000002, kB = 0x0A000003, kC = 0x0A000004, kD = 0x0A000005;

class NavNetwork : public NavStoreTest {
  protected:
    void SetUp() override {
        NavStoreTest::SetUp();
        g_calls.clear();
    }
    static std::vector<WAYPOINT> records(int n, U8 status = WP_KIND_WAYPOINT) {
        std::vector<WAYPOINT> v;
        for (int i = 0; i < n; ++i)
            v.push_back(make_waypoint(status, ("N" + std::to_string(i)).c_str(), 10 * i));
        return v;
    }
};

TEST_F(NavNetwork, ThreePeersAtMostEachWithAFreshTable) {
    for (U32 self : {0x7F000001u, 0u})
        EXPECT_EQ(T_NAV_NETWORK_nAddPeer(self), 0);
    EXPECT_EQ(T_NAV_NETWORK_nAddPeer(kA), 1);
    EXPECT_EQ(T_NAV_NETWORK_nAddPeer(kB), 2);
    EXPECT_EQ(T_NAV_NETWORK_nAddPeer(kC), 3);
    EXPECT_EQ(T_NAV_NETWORK_nAddPeer(kD), -1) << "a fourth peer is refused";
    EXPECT_EQ(T_NAV_NETWORK_nAddPeer(kB), 2) << "a known peer keeps its table";
    const auto r = records(2);
    ASSERT_TRUE(T_NAV_NETWORK_bSetWaypointData(kB, 10, 2, r.data(), 2, NAV_NETWORK_OP_ADD));
    EXPECT_EQ(T_NAV_NETWORK_nGetMaxWaypointIndex(kB), 12);
    EXPECT_EQ(T_NAV_NETWORK_nDeletePeer(0x7F000001), -1);
    EXPECT_EQ(T_NAV_NETWORK_nDeletePeer(kD), -1);
    EXPECT_EQ(T_NAV_NETWORK_nDeletePeer(kB), 2);
    EXPECT_EQ(T_NAV_NETWORK_nGetPeer(kB), -1);
    EXPECT_EQ(T_NAV_NETWORK_nAddPeer(kD), 2) << "the freed table, empty again";
    EXPECT_EQ(WP_KIND(&g_nav.s_Waypoint[2][10].wp), WP_KIND_FREE);
}

TEST_F(NavNetwork, APeersSlicesEditAndDeleteItsTable) {
    ASSERT_EQ(T_NAV_NETWORK_nAddPeer(kA), 1);
    auto r = records(3);
    ASSERT_TRUE(T_NAV_NETWORK_bSetWaypointData(kA, 0, 3, r.data(), 3, NAV_NETWORK_OP_ADD));
    r[0].u8Status = WP_KIND_FREE;               // an edit to status 0 deletes
    r[1].u8Status = WP_KIND_GROUP_HEADER;       // a group slot is ignored
    r[2].u8Status = WP_KIND_WAYPOINT | WP_HIDE; // a hidden waypoint is a waypoint
    strcpy(r[2].sName, "EDITED");
    ASSERT_TRUE(T_NAV_NETWORK_bSetWaypointData(kA, 0, 3, r.data(), 3, NAV_NETWORK_OP_EDIT));
    EXPECT_EQ(WP_KIND(&g_nav.s_Waypoint[1][0].wp), WP_KIND_FREE);
    EXPECT_EQ(WP_KIND(&g_nav.s_Waypoint[1][1].wp), WP_KIND_WAYPOINT);
    EXPECT_STREQ(g_nav.s_Waypoint[1][2].wp.sName, "EDITED");
    ASSERT_TRUE(T_NAV_NETWORK_bSetWaypointData(kA, 1, 2, nullptr, 0, NAV_NETWORK_OP_DELETE));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(WP_KIND(&g_nav.s_Waypoint[1][i].wp), WP_KIND_FREE) << i;
    EXPECT_FALSE(T_NAV_NETWORK_bSetWaypointData(kB, 0, 1, r.data(), 1, NAV_NETWORK_OP_ADD))
        << "not a peer";
    EXPECT_TRUE(T_NAV_NETWORK_bSetWaypointData(kA, 0, 0, nullptr, 0, NAV_NETWORK_OP_ADD));
}

// Ranges and record counts from the network are checked before use.
TEST_F(NavNetwork, ASliceOutsideTheTableOrShortOfRecordsIsDropped) {
    ASSERT_EQ(T_NAV_NETWORK_nAddPeer(kA), 1);
    const auto r = records(4);
    const struct {
        S32 first, count, have;
        NAV_NETWORK_OP op;
    } cases[] = {{-1, 1, 1, NAV_NETWORK_OP_ADD},
                 {0, -1, 1, NAV_NETWORK_OP_ADD},
                 {2999, 2, 2, NAV_NETWORK_OP_ADD},
                 {0, 4, 3, NAV_NETWORK_OP_EDIT},
                 {0, 0x7FFFFFFF, 4, NAV_NETWORK_OP_DELETE},
                 {3000, 1, 1, NAV_NETWORK_OP_DELETE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << "+" << c.count);
        EXPECT_FALSE(T_NAV_NETWORK_bSetWaypointData(kA, c.first, c.count, r.data(), c.have, c.op));
    }
    EXPECT_EQ(T_NAV_NETWORK_nGetMaxWaypointIndex(kA), 0);
    WAYPOINT buf[2];
    EXPECT_FALSE(T_NAV_NETWORK_bFetchWaypointData(0, 2999, 2, buf));
}

TEST_F(NavNetwork, OwnChangesAreNotifiedAndHeldBackDuringBulkChanges) {
    constexpr U32 kOwn = 0x0A000001;
    nav_network_start(kOwn, callback);
    EXPECT_EQ(T_NAV_NETWORK_nAddPeer(kOwn), 0) << "the own address is table 0";
    WAYPOINT w = make_waypoint(WP_KIND_WAYPOINT, "A", 1);
    const U16 a = T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].address, 0u);
    EXPECT_EQ(g_calls[0].first, a);
    EXPECT_EQ(g_calls[0].op, NAV_NETWORK_OP_ADD);
    T_NAV_bDeleteWaypoint(a, FALSE);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[1].op, NAV_NETWORK_OP_DELETE);
    EXPECT_FALSE(g_calls[1].records);

    // A bulk change: nothing single, then the whole own table once.
    g_calls.clear();
    T_NAV_TWR_vSetMultiWaypointFlag(TRUE);
    for (int i = 0; i < 5; ++i) {
        WAYPOINT b = make_waypoint(WP_KIND_WAYPOINT, ("B" + std::to_string(i)).c_str(), 50 + i);
        T_NAV_u16WaypointAdd(&b, FALSE, FALSE);
    }
    EXPECT_TRUE(g_calls.empty());
    T_NAV_TWR_vSetMultiWaypointFlag(FALSE);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].first, 0);
    EXPECT_EQ(g_calls[0].count, NAV_MAX_WAYPOINTS);
    EXPECT_EQ(g_calls[0].op, NAV_NETWORK_OP_EDIT);
    EXPECT_TRUE(g_calls[0].records);
}

} // namespace
