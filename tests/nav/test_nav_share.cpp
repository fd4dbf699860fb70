// Waypoint sharing without a network: what a request, a slice and a status
// reply do to the destinations and the peer tables, how the own changes fan
// out, and that a destination whose sends keep failing is dropped alone.
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_convert.h"
#include "nav/engine/t_nav_netshare_internal.h"
#include "navstore/codec/nav_codec.h"
#include "navstore/store/t_nav_init.h"
#include "navstore/store/t_nav_nvram.h"
#include "navstore/store/t_nav_store.h"

#include "support/nav_store_reset.h"
#include "nav/share_wire/t_nav_netshare_wire.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr U32 kOwn = 0x0100000A; // 10.0.0.1, first octet lowest
constexpr U32 kA = 0x0200000A, kB = 0x0300000A, kC = 0x0400000A, kD = 0x0500000A;

struct Sent {
    U32 to;
    GMSG_ID_TYPE id;
    bool request;
    NAVRequestDataType request_data;
    S32 op, start, count;
    std::vector<WAYPOINT> records;
};
std::vector<Sent> g_sent;
std::set<U32> g_dead;

BOOLEAN fake_send(const GMSG_ADDRESS* to, GMSG_ID_TYPE id, const G_DATA_TYPE*, void* data,
                  BOOLEAN bRequest) {
    Sent s{to->uAddr.Socket.u32Address, id, bRequest != 0, {}, 0, 0, 0, {}};
    if (id == GMSG_ID_NAV_REQUEST_DATA) s.request_data = *static_cast<NAVRequestDataType*>(data);
    if (id == GMSG_ID_NAV_RECEIVE_DATA) {
        const auto* slice = static_cast<const DynamicWaypointArraySlice*>(data);
        s.op = slice->s32NetworkOperation;
        s.start = slice->s32StartIndex;
        s.count = slice->s32Count;
        for (int i = 0; i < slice->dwtDynamicArray.nMembers; ++i) {
            WAYPOINT w;
            nav_get_slot(static_cast<const U8*>(slice->dwtDynamicArray.pData) +
                             static_cast<size_t>(i) * NAV_WAYPOINT_BYTES,
                         &w, NavOrder::Little);
            s.records.push_back(w);
        }
    }
    g_sent.push_back(s);
    return g_dead.count(s.to) ? FALSE : TRUE;
}

// A received message as the GMSG layer hands it to a handler.
struct Incoming {
    GMSG_HEADER header{};
    GMSG_INFO info{};
    Incoming(U32 from, GMSG_ID_TYPE id, void* payload) {
        header.u32MsgId = id;
        GMSG_vMakeSocketAddress(&header.SrcAddress, from, SERVICE_PORT_VX_NAV_BASE);
        info.pMsgHeader = &header;
        info.pStructMsg = payload;
    }
};

WAYPOINT waypoint(const char* name, S32 x) {
    WAYPOINT w{};
    w.u8Status = WP_KIND_WAYPOINT;
    w.pt = POINT{x, 2000};
    w.u32DateTime = 500;
    std::snprintf(w.sName, sizeof w.sName, "%s", name);
    return w;
}

class NavShare : public ::testing::Test {
  protected:
    void SetUp() override {
        nav_test::fresh_settings_and_store();
        nav_network_reset();
        nav_network_start(kOwn, vWaypointCallback);
        nav_share_start_for_test();
        nav_share_set_sender(fake_send);
        sharing(TRUE);
        g_sent.clear();
        g_dead.clear();
    }
    void TearDown() override {
        nav_share_reset_for_test();
        nav_network_reset();
    }
    static void sharing(BOOLEAN on) { H_DATABASE_bUpdateValueBoolean(FCID("SEND"), on, P_NORMAL); }
    static void request(U32 from, U32 flag) {
        NAVRequestDataType r = {flag, 0};
        Incoming in(from, GMSG_ID_NAV_REQUEST_DATA, &r);
        T_NAV_bHandleNewDataRequest(M_NAV, &in.info, nullptr, nullptr);
    }
    static void status(U32 from, U32 value, U32 id = GMSG_ID_NAV_REQUEST_DATA) {
        GMSG_STATUS s = {value, id, 0};
        Incoming in(from, GMSG_ID_STATUS, &s);
        T_NAV_bHandleStatus(M_NAV, &in.info, nullptr, nullptr);
    }
    static void slice(U32 from, NAV_NETWORK_OP op, S32 start, std::vector<WAYPOINT> records) {
        std::vector<U8> bytes(records.size() * NAV_WAYPOINT_BYTES);
        for (size_t i = 0; i < records.size(); ++i)
            nav_put_slot(&records[i], &bytes[i * NAV_WAYPOINT_BYTES], NavOrder::Little);
        DynamicWaypointArraySlice s = {op,
                                       start,
                                       static_cast<S32>(records.size()),
                                       {static_cast<int>(records.size()), bytes.data()}};
        if (op == NAV_NETWORK_OP_DELETE) s.dwtDynamicArray = {0, nullptr};
        Incoming in(from, GMSG_ID_NAV_RECEIVE_DATA, &s);
        T_NAV_bHandleRecieveWaypointArraySlice(M_NAV, &in.info, nullptr, nullptr);
    }
    static std::set<U32> destinations() {
        std::set<U32> out;
        for (const GMSG_ADDRESS& a : nav_share_destinations())
            out.insert(a.uAddr.Socket.u32Address);
        return out;
    }
    static U16 add(const char* name, S32 x) {
        WAYPOINT w = waypoint(name, x);
        return T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
    }
};

TEST_F(NavShare, ARequestIsServedWithTheWholeTableAndAskedBackOnce) {
    // A new unit is served and asked back for its own waypoints.
    request(kA, 1);
    ASSERT_FALSE(g_sent.empty());
    EXPECT_TRUE(g_sent.back().request);
    EXPECT_EQ(g_sent.back().id, GMSG_ID_NAV_REQUEST_DATA);
    EXPECT_EQ(g_sent.back().request_data.registerFlag, 1u);
    EXPECT_EQ(destinations(), std::set<U32>{kA});

    status(kA, NAV_REQUEST_ACCEPTED);
    EXPECT_EQ(T_NAV_NETWORK_nGetPeer(kA), 1);
    add("ONE", 10);
    const U16 two = add("TWO", 20);
    g_sent.clear();
    // Asked again by a peer: the whole table up to its last used slot, and
    // no request back.
    request(kA, 1);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].id, GMSG_ID_NAV_RECEIVE_DATA);
    EXPECT_EQ(g_sent[0].op, NAV_NETWORK_OP_ADD);
    EXPECT_EQ(g_sent[0].start, 0);
    ASSERT_EQ(g_sent[0].count, two + 1);
    ASSERT_EQ(g_sent[0].records.size(), two + 1u);
    EXPECT_STREQ(g_sent[0].records[two].sName, "TWO");
    EXPECT_EQ(destinations(), std::set<U32>{kA}) << "registered once";

    // Unregistering forgets the peer and its mirror; it gets nothing more.
    request(kA, 0);
    EXPECT_EQ(T_NAV_NETWORK_nGetPeer(kA), -1);
    EXPECT_TRUE(destinations().empty());
    g_sent.clear();
    add("THREE", 30);
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(NavShare, WithSharingOffRequestsAreRefusedAndNothingIsSent) {
    request(kA, 1);
    status(kA, NAV_REQUEST_ACCEPTED);
    sharing(FALSE);
    g_sent.clear();
    add("ONE", 10);
    request(kB, 1);
    EXPECT_TRUE(g_sent.empty());
    EXPECT_EQ(destinations(), std::set<U32>{kA}) << "B was not registered";
    request(kA, 1);
    EXPECT_EQ(T_NAV_NETWORK_nGetPeer(kA), -1) << "a refused request drops the peer";
}

TEST_F(NavShare, PeersMirrorSlicesAFourthIsRefusedAndOnlyPeersWrite) {
    for (U32 a : {kA, kB, kC, kD})
        status(a, NAV_REQUEST_ACCEPTED);
    EXPECT_EQ(T_NAV_NETWORK_nGetPeer(kC), 3);
    EXPECT_EQ(T_NAV_NETWORK_nGetPeer(kD), -1) << "three peers at most";
    // Status replies about other messages, and other values, change nothing.
    status(kD, NAV_REQUEST_ACCEPTED, GMSG_ID_NAV_RECEIVE_DATA);
    status(kA, GMSG_STATUS_UNHANDLED);
    EXPECT_EQ(T_NAV_NETWORK_nGetPeer(kD), -1);
    EXPECT_EQ(T_NAV_NETWORK_nGetPeer(kA), 1);

    slice(kB, NAV_NETWORK_OP_ADD, 5, {waypoint("B5", 1), waypoint("B6", 2)});
    EXPECT_EQ(T_NAV_NETWORK_nGetMaxWaypointIndex(kB), 7);
    WAYPOINT edited = waypoint("B6NEW", 3);
    slice(kB, NAV_NETWORK_OP_EDIT, 6, {edited});
    WAYPOINT got[2];
    ASSERT_TRUE(T_NAV_NETWORK_bFetchWaypointData(kB, 5, 2, got));
    EXPECT_STREQ(got[0].sName, "B5");
    EXPECT_STREQ(got[1].sName, "B6NEW");
    slice(kB, NAV_NETWORK_OP_DELETE, 6, {WAYPOINT{}});
    EXPECT_EQ(T_NAV_NETWORK_nGetMaxWaypointIndex(kB), 6);

    // Slices from the refused unit, from loopback or naming this unit
    // never reach a table, the own one least of all.
    const S32 own = T_NAV_NETWORK_nGetMaxWaypointIndex(0);
    for (U32 from : {kD, 0x0100007Fu, kOwn, 0u})
        slice(from, NAV_NETWORK_OP_ADD, own, {waypoint("BAD", 9)});
    EXPECT_EQ(T_NAV_NETWORK_nGetMaxWaypointIndex(0), own);

    // A timed-out or refused request forgets the peer.
    status(kB, GMSG_STATUS_TIMEOUT);
    status(kC, NAV_REQUEST_REFUSED);
    EXPECT_EQ(T_NAV_NETWORK_nGetPeer(kB), -1);
    EXPECT_EQ(T_NAV_NETWORK_nGetPeer(kC), -1);
}

TEST_F(NavShare, OwnChangesGoToEveryDestinationAndADeadOneIsDroppedAlone) {
    for (U32 a : {kA, kB, kC})
        request(a, 1);
    g_dead = {kB};
    g_sent.clear();
    const U16 slot = add("ONE", 10);
    ASSERT_EQ(g_sent.size(), 3u);
    EXPECT_EQ(g_sent[0].op, NAV_NETWORK_OP_ADD);
    EXPECT_EQ(g_sent[0].start, slot);
    ASSERT_EQ(g_sent[0].records.size(), 1u);
    EXPECT_STREQ(g_sent[0].records[0].sName, "ONE");

    // A healthy destination that fails now and then, between successes,
    // is kept; the dead one goes at its twelfth failure in a row.
    int changes = 1;
    while (destinations().count(kB) && changes < 40) {
        if (changes % 3 == 0)
            g_dead = {kB, kC};
        else
            g_dead = {kB};
        WAYPOINT w = waypoint("ONE", 10 + changes);
        T_NAV_vSaveWaypoint(slot, &w, FALSE, FALSE);
        ++changes;
    }
    EXPECT_EQ(changes, 12);
    EXPECT_EQ(destinations(), (std::set<U32>{kA, kC}));

    // A delete carries the range and no records.
    g_sent.clear();
    g_dead.clear();
    ASSERT_TRUE(T_NAV_bDeleteWaypoint(slot, FALSE));
    ASSERT_EQ(g_sent.size(), 2u);
    EXPECT_EQ(g_sent[1].op, NAV_NETWORK_OP_DELETE);
    EXPECT_EQ(g_sent[1].start, slot);
    EXPECT_EQ(g_sent[1].count, 1);
    EXPECT_TRUE(g_sent[1].records.empty());
}

TEST_F(NavShare, LeavingAllPeersTellsThemAndEmptiesTheDestinations) {
    for (U32 a : {kA, kB})
        request(a, 1);
    status(kA, NAV_REQUEST_ACCEPTED);
    g_sent.clear();
    EXPECT_TRUE(T_NAV_vUnregisterForAllNetworkData());
    ASSERT_EQ(g_sent.size(), 1u) << "B is a destination but not a peer";
    EXPECT_EQ(g_sent[0].to, kA);
    EXPECT_FALSE(g_sent[0].request);
    EXPECT_EQ(g_sent[0].request_data.registerFlag, 0u);
    EXPECT_EQ(T_NAV_NETWORK_nGetPeer(kA), -1);
    EXPECT_TRUE(destinations().empty());
}

TEST(NavShareWire, ASliceTravelsAsItsLayoutAndComesBackWhole) {
    std::vector<U8> bytes(2 * NAV_WAYPOINT_BYTES);
    const WAYPOINT in[2] = {waypoint("P0", 7), waypoint("P1", -7)};
    for (int i = 0; i < 2; ++i)
        nav_put_slot(&in[i], &bytes[static_cast<size_t>(i) * NAV_WAYPOINT_BYTES], NavOrder::Little);
    DynamicWaypointArraySlice s = {NAV_NETWORK_OP_EDIT, 40, 2, {2, bytes.data()}};
    void* wire = nullptr;
    int remaining = 0, size = 0;
    const int n = DT_DYNAMIC_WAYPOINT_ARRAY_SLICE.pfSerialize(&s, &wire, &remaining, &size,
                                                              &DT_DYNAMIC_WAYPOINT_ARRAY_SLICE);
    // Version, three words, the element count, then the records as stored.
    ASSERT_EQ(n, 4 + 12 + 4 + 2 * 28);
    const U8* w = static_cast<const U8*>(wire);
    EXPECT_EQ(w[0], 1);
    EXPECT_EQ(w[4], NAV_NETWORK_OP_EDIT);
    EXPECT_EQ(w[8], 40);
    EXPECT_EQ(w[16], 2);
    EXPECT_EQ(std::memcmp(w + 20, bytes.data(), bytes.size()), 0);

    void* back = nullptr;
    int left = n, used = 0;
    ASSERT_GE(DT_DYNAMIC_WAYPOINT_ARRAY_SLICE.pfDeserialize(&back, wire, &left, &used,
                                                            &DT_DYNAMIC_WAYPOINT_ARRAY_SLICE),
              0);
    const auto* got = static_cast<const DynamicWaypointArraySlice*>(back);
    EXPECT_EQ(got->s32StartIndex, 40);
    ASSERT_EQ(got->dwtDynamicArray.nMembers, 2);
    EXPECT_EQ(std::memcmp(got->dwtDynamicArray.pData, bytes.data(), bytes.size()), 0);
    DT_DYNAMIC_WAYPOINT_ARRAY_SLICE.pfDeallocate(back, TRUE, &DT_DYNAMIC_WAYPOINT_ARRAY_SLICE);

    // A slice claiming more records than it carries does not parse.
    std::vector<U8> cut(w, w + n);
    H_MEMORY_vFree(wire);
    cut[16] = 200;
    back = nullptr;
    left = n;
    used = 0;
    EXPECT_LT(DT_DYNAMIC_WAYPOINT_ARRAY_SLICE.pfDeserialize(&back, cut.data(), &left, &used,
                                                            &DT_DYNAMIC_WAYPOINT_ARRAY_SLICE),
              0);
    if (back)
        DT_DYNAMIC_WAYPOINT_ARRAY_SLICE.pfDeallocate(back, TRUE, &DT_DYNAMIC_WAYPOINT_ARRAY_SLICE);
}

} // namespace
