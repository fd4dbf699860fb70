// The navigation link task and the sharing client against a scripted
// gateway: the register records, the start-up decision, attention words,
// commands, route series both ways, and senders that must never block the
// store or each other.
#include "gateway_script.h"

#include "core/runtime/l_mutex.h"
#include "core/runtime/l_task.h"
#include "core/runtime/system_state.h"
#include "core/runtime/u_convert.h"
#include "lang/menus.h"
#include "lang/unitlink.h"
#include "navstore/store/t_nav_init.h"
#include "navstore/store/t_nav_nvram.h"
#include "navstore/store/t_nav_store.h"
#include "support/wait.h"
#include "unitlink/regs/gateway_nav_records.h"
#include "unitlink/task/t_gateway_nav_internal.h"
#include "unitlink/client/u_peerweave_shared.h"
#include "ui/client/u_menu.h"

#include <algorithm>
#include <atomic>
#include <set>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using gwtest::Request;

WAYPOINT waypoint(const char* name, S32 x, S32 y, U8 status = WP_KIND_WAYPOINT) {
    WAYPOINT w{};
    w.u8Status = status;
    w.u8Icon = 7;
    w.u16Depth = 1234;
    w.u32DateTime = 0x12345678;
    w.pt.x = x;
    w.pt.y = y;
    strncpy(w.sName, name, sizeof w.sName);
    return w;
}

TEST(NavRecords, WaypointRecordCarriesItsFieldsAndNeitherFlag) {
    WAYPOINT w = waypoint("ABCDEFGHIJKL", -1000, 70000, WP_KIND_MOB | WP_HIDE | WP_NOT_SHARED);
    U16 r[GW_WAYPOINT_REGISTERS];
    gw_put_waypoint(r, &w);
    EXPECT_EQ(r[0], 3);
    EXPECT_EQ(r[9], ('A' << 8) | 'B');
    EXPECT_EQ(r[14], ('K' << 8) | 'L');
    EXPECT_EQ(r[5], 0xFFFF);
    WAYPOINT back;
    gw_get_waypoint(r, &back);
    EXPECT_EQ(back.u8Status, WP_KIND_MOB); // shared and visible
    EXPECT_EQ(back.pt.x, -1000);
    EXPECT_EQ(back.pt.y, 70000);
    EXPECT_EQ(back.u32DateTime, 0x12345678u);
    EXPECT_EQ(memcmp(back.sName, w.sName, 12), 0);
}

TEST(NavRecords, RouteSeriesMessagesAndTheirWaypoints) {
    struct Case {
        U32 n;
        int M;
        std::vector<int> k; // waypoints of messages 1 to M - 1
    };
    for (const Case& c : std::vector<Case>{
             {0, 1, {}}, {6, 2, {6}}, {7, 3, {6, 1}}, {50, 10, {6, 6, 6, 6, 6, 6, 6, 6, 2}}}) {
        ASSERT_EQ(gw_route_series_max(c.n), c.M) << c.n;
        for (int m = 1; m < c.M; ++m)
            EXPECT_EQ(gw_route_message_count(c.n, m, 0), c.k[m - 1]) << c.n << " message " << m;
    }
    // Modified from 8 to 5 waypoints: old entries in messages 1 and 2, the
    // new list from message 3 with offset 12.
    EXPECT_EQ(gw_route_series_max_modified(8, 5), 4);
    EXPECT_EQ(gw_route_message_count(5, 3, 12), 5);
    EXPECT_EQ(gw_route_entry(3, 12, 0), 0);
    EXPECT_EQ(gw_route_entry(3, 12, 4), 4);
    // Entries past 49 are refused, whatever a message claims.
    EXPECT_EQ(gw_route_entry(9, 0, 1), 49);
    EXPECT_EQ(gw_route_entry(9, 0, 2), -1);
    EXPECT_EQ(gw_route_entry(20, 0, 0), -1);
    EXPECT_EQ(gw_route_message_count(80, 12, 0), 0);
}

// A series received message by message: each refusal says why, and a whole
// series of 7 waypoints lands in entries 0 to 6 with the rest no waypoint.
TEST(NavRecords, RouteSeriesReceivedAndRefused) {
    const GwRouteSink sink{[](void* p, WAYPOINT*, bool) { return (*static_cast<U16*>(p))++; },
                           nullptr, nullptr};
    const GwRouteSeriesKind one{false, false, false};
    // Message m of a series of last message M: head, then registers.
    auto message = [](int m, int M, int k, int n) {
        std::vector<U16> r(static_cast<size_t>(std::max(n, 3)));
        r[0] = static_cast<U16>(m);
        r[1] = static_cast<U16>(M);
        r[2] = static_cast<U16>(k);
        r.resize(static_cast<size_t>(n));
        return r;
    };
    auto header = [&](U32 count, int M, int n = GW_ROUTE_HEADER_REGISTERS) {
        std::vector<U16> r = message(0, M, 0, n);
        ROUTE route{};
        RT_SET_COUNT(&route, count);
        if (n >= GW_ROUTE_HEADER_REGISTERS) gw_put_route_head(r.data() + 3, &route);
        return r;
    };
    struct Case {
        const char* what;
        std::vector<std::vector<U16>> messages; // the last one is refused
        const char* why;
    };
    const Case cases[] = {
        {"two registers", {message(0, 1, 0, 2)}, "short message"},
        {"a header cut short", {header(7, 3, GW_ROUTE_HEADER_REGISTERS - 1)}, "short header"},
        {"message 1 first", {message(1, 3, 6, 93)}, "out of order"},
        {"no last message", {header(0, 0)}, "out of order"},
        {"51 points", {header(51, 10)}, "more than 50 points"},
        {"a series too short", {header(14, 3)}, "wrong number of messages"},
        {"another last message", {header(7, 3), message(1, 4, 6, 93)}, "out of order"},
        {"a short trailer",
         {header(0, 1), message(1, 1, 0, GW_ROUTE_TRAILER_READ - 1)},
         "short trailer"},
    };
    for (const Case& c : cases) {
        ROUTE_MULTI_MESSAGE b{};
        U16 next = 0;
        const GwRouteSink counting{sink.pfWaypoint, nullptr, &next};
        const char* why = nullptr;
        GwRoutePage page = GwRoutePage::More;
        for (const auto& r : c.messages)
            page = gw_take_route_page(b, one, r.data(), static_cast<int>(r.size()), counting, &why);
        EXPECT_EQ(page, GwRoutePage::Refused) << c.what;
        EXPECT_STREQ(why, c.why) << c.what;
    }

    ROUTE_MULTI_MESSAGE b{};
    U16 next = 100;
    const GwRouteSink counting{sink.pfWaypoint, nullptr, &next};
    const char* why = nullptr;
    const std::vector<std::vector<U16>> series = {
        header(7, 3), message(1, 3, 6, 3 + 6 * GW_WAYPOINT_REGISTERS),
        message(2, 3, 1, 3 + GW_WAYPOINT_REGISTERS), message(3, 3, 0, GW_ROUTE_TRAILER_READ)};
    for (size_t i = 0; i < series.size(); ++i)
        EXPECT_EQ(gw_take_route_page(b, one, series[i].data(), static_cast<int>(series[i].size()),
                                     counting, &why),
                  i + 1 < series.size() ? GwRoutePage::More : GwRoutePage::Complete)
            << "message " << i << " " << (why ? why : "");
    for (int e = 0; e < NAV_MAX_ROUTE_POINTS; ++e)
        EXPECT_EQ(b.tNew_Route.anWaypoint[e], e < 7 ? 100 + e : 0xFFFF) << "entry " << e;
}

// The records the receiver reads: each parse refuses a read one register
// short, and takes every field from where the gateway puts it.
TEST(NavRecords, ReceivedRecordsParsedOnlyWhole) {
    std::vector<U16> r(GW_WAYPOINT_EDIT_READ);
    const auto parses = [&r](int n) {
        GwWaypointChange change;
        GwWaypointEdit edit;
        WAYPOINT w;
        U16 word;
        GwRouteMessageHead head;
        ROUTE one{}, two{};
        GwRouteTrailer trailer;
        GwPresyncStorage storage;
        return std::vector<std::pair<int, bool>>{
            {GW_WAYPOINT_CHANGE_READ, gw_parse_waypoint_change(r.data(), n, &change)},
            {GW_WAYPOINT_EDIT_READ, gw_parse_waypoint_edit(r.data(), n, &edit)},
            {GW_WAYPOINT_REGISTERS, gw_parse_waypoint(r.data(), n, &w)},
            {GW_COMMAND_REGISTERS, gw_parse_command(r.data(), n, &word)},
            {GW_ROUTE_MSG_HEAD, gw_parse_route_message_head(r.data(), n, &head)},
            {GW_ROUTE_HEADER_REGISTERS, gw_parse_route_header(r.data(), n, false, &one, &two)},
            {GW_ROUTE_HEADER2_REGISTERS, gw_parse_route_header(r.data(), n, true, &one, &two)},
            {GW_ROUTE_TRAILER_READ, gw_parse_route_trailer(r.data(), n, &trailer)},
            {GW_PRESYNC_STORAGE_REGISTERS, gw_parse_presync_storage(r.data(), n, &storage)},
        };
    };
    for (int n = 0; n <= GW_WAYPOINT_EDIT_READ; ++n)
        for (const auto& [length, parsed] : parses(n))
            EXPECT_EQ(parsed, n >= length) << "a record of " << length << " read as " << n;

    // A new or deleted waypoint: the link's sequence number and waypoints,
    // the sender's shared and locked waypoints, then the record.
    const WAYPOINT a = waypoint("ALPHA", 1000, -2000), b = waypoint("BRAVO", 3, 4);
    std::fill(r.begin(), r.end(), U16{0});
    r[0] = 0x0001, r[1] = 0x0002, r[2] = 37, r[3] = 21, r[4] = 3;
    gw_put_waypoint(r.data() + 5, &a);
    GwWaypointChange change;
    ASSERT_TRUE(gw_parse_waypoint_change(r.data(), GW_WAYPOINT_CHANGE_READ, &change));
    EXPECT_EQ(change.u32LinkSequence, 0x00010002u);
    EXPECT_EQ(change.u16LinkWaypoints, 37);
    EXPECT_EQ(change.u16SenderShared, 21);
    EXPECT_EQ(change.u16SenderLocked, 3);
    EXPECT_EQ(memcmp(change.tWaypoint.sName, a.sName, sizeof a.sName), 0);
    EXPECT_EQ(change.tWaypoint.pt.y, -2000);

    // An edited waypoint: the link's sequence number and waypoints, the old
    // record, the new one.
    gw_put_waypoint(r.data() + 3, &a);
    gw_put_waypoint(r.data() + 18, &b);
    GwWaypointEdit edit;
    ASSERT_TRUE(gw_parse_waypoint_edit(r.data(), GW_WAYPOINT_EDIT_READ, &edit));
    EXPECT_EQ(edit.u32LinkSequence, 0x00010002u);
    EXPECT_EQ(edit.u16LinkWaypoints, 37);
    EXPECT_EQ(memcmp(edit.tOld.sName, a.sName, sizeof a.sName), 0);
    EXPECT_EQ(memcmp(edit.tNew.sName, b.sName, sizeof b.sName), 0);

    // The trailer as read, and its counts as the sender writes them.
    const std::vector<U16> read = {3, 3, 0, 0x0001, 0x0003, 38, 4, 22, 5, 6, 1};
    GwRouteTrailer t;
    ASSERT_TRUE(gw_parse_route_trailer(read.data(), GW_ROUTE_TRAILER_READ, &t));
    EXPECT_EQ(t.tHead.u16Message_Number, 3);
    EXPECT_EQ(t.tHead.u16Max_Messages, 3);
    EXPECT_EQ(t.u32LinkSequence, 0x00010003u);
    EXPECT_EQ(t.u16LinkWaypoints, 38);
    EXPECT_EQ(t.u16LinkRoutes, 4);
    U16 written[GW_ROUTE_TRAILER_WRITE] = {};
    gw_put_route_trailer_counts(written, t.tSender);
    EXPECT_EQ(std::vector<U16>(written + 3, written + GW_ROUTE_TRAILER_WRITE),
              std::vector<U16>({22, 5, 6, 1}));

    // The storage a synchronisation opens with: the link's waypoints and
    // routes, the sender's counts it leaves, the slots of the link's tables.
    const std::vector<U16> opening = {2950, 50, 21, 3, 5, 6, 0x0F00, 0x0100};
    GwPresyncStorage storage;
    ASSERT_TRUE(gw_parse_presync_storage(opening.data(), GW_PRESYNC_STORAGE_REGISTERS, &storage));
    EXPECT_EQ(storage.u16LinkWaypoints, 2950);
    EXPECT_EQ(storage.u16LinkRoutes, 50);
    EXPECT_EQ(storage.u16WaypointSlots, 0x0F00);
    EXPECT_EQ(storage.u16RouteSlots, 0x0100);

    // A new or deleted waypoint as written: the record, then the sender's
    // shared and locked waypoints.
    U16 change_written[GW_WAYPOINT_CHANGE_WRITE + 1];
    std::fill(std::begin(change_written), std::end(change_written), U16{0xEEEE});
    gw_put_waypoint_change(change_written, &a, 21, 3);
    U16 record[GW_WAYPOINT_REGISTERS];
    gw_put_waypoint(record, &a);
    EXPECT_EQ(std::vector<U16>(change_written, change_written + GW_WAYPOINT_REGISTERS),
              std::vector<U16>(record, record + GW_WAYPOINT_REGISTERS));
    EXPECT_EQ(change_written[GW_WAYPOINT_REGISTERS], 21);
    EXPECT_EQ(change_written[GW_WAYPOINT_REGISTERS + 1], 3);
    EXPECT_EQ(change_written[GW_WAYPOINT_CHANGE_WRITE], 0xEEEE) << "written past the change";
}

TEST(NavRecords, CommandWords) {
    struct Case {
        U16 word;
        GwNavCommand::Kind kind;
        U16 value;
    };
    for (const Case& c : std::vector<Case>{{0x802D, GwNavCommand::Rotate, 45},
                                           {0x80AD, GwNavCommand::Rotate, 45},
                                           {0x0105, GwNavCommand::None, 0},
                                           {0x0009, GwNavCommand::None, 0},
                                           {0x0000, GwNavCommand::None, 0},
                                           {0x0001, GwNavCommand::Command, 1},
                                           {0x0007, GwNavCommand::Command, 7}}) {
        const GwNavCommand d = gw_decode_nav_command(c.word);
        EXPECT_EQ(d.kind, c.kind) << std::hex << c.word;
        EXPECT_EQ(d.value, c.value) << std::hex << c.word;
    }
    EXPECT_EQ(peerweave_rotation_word(45.7f), 0x802D);
    EXPECT_EQ(peerweave_rotation_word(-3.0f), 0x8000);
}

TEST(NavRecords, ModelCodes) {
    EXPECT_EQ(gwn_model_of(600), 511u);
    EXPECT_EQ(gwn_model_of(512), 512u);
    EXPECT_EQ(gwn_model_of(288), 288u);
}

TEST(NavStatusScreen, GeometryFromRowHeightAndWidth) {
    const GwnStatusGeometry g = gwn_status_geometry(28, 640);
    EXPECT_EQ(g.x0, 210);
    EXPECT_EQ(g.H, 338);
    EXPECT_EQ(g.y0, 71);
    EXPECT_EQ(g.U, 221);
    EXPECT_EQ(g.R, 29);
    EXPECT_EQ(std::vector<int>({g.linkX, g.linkY, g.linkW, g.linkH}),
              std::vector<int>({218, 294, 364, 100}));
    EXPECT_EQ(std::vector<int>({g.unitsX, g.unitsY, g.unitsW, g.unitsH}),
              std::vector<int>({218, 79, 364, 204}));
}

// The lines of the added/removed box: what changed, in the box's order, and
// "no change" for the unit always and for the link only when this unit
// started the synchronisation.
TEST(NavStatusScreen, ResultLines) {
    PEERWEAVE_SYNC_RESULTS sharedAndAdded{};
    sharedAndAdded.bUnitChanged = sharedAndAdded.bQWChanged = TRUE;
    sharedAndAdded.u16UnitWayptShares = 3;
    sharedAndAdded.u16QWRouteAdds = 1;
    PEERWEAVE_SYNC_RESULTS everything{};
    everything.bUnitChanged = everything.bQWChanged = TRUE;
    everything.u16UnitWayptAdds = 1234;
    everything.u16UnitRouteDels = 2;
    everything.u16QWWayptDels = 5;
    const PEERWEAVE_SYNC_RESULTS none{};
    struct Case {
        const PEERWEAVE_SYNC_RESULTS& results;
        bool local;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {sharedAndAdded, true, {"   3 Waypoints Shared", "   1 Routes added to Peerweave"}},
        {none, true, {"No Change in Unit Data", "No Change in Peerweave Data"}},
        {none, false, {"No Change in Unit Data"}},
        {everything,
         false,
         {"1234 Waypoints added to Unit", "   5 Waypoints removed from Peerweave",
          "   2 Routes removed from Unit"}},
    };
    for (const Case& c : cases) {
        char lines[kGwnResultLines][kGwnResultLineLength];
        const int n = gwn_result_lines(c.results, c.local, lines);
        EXPECT_EQ(std::vector<std::string>(lines, lines + n), c.lines);
    }
}

// --- The client's rules -----------------------------------------------------------

// The kinds an edit or a save sends.
TEST(PeerweaveRules, EditAndSaveChooseTheirChange) {
    using C = PeerweaveChange;
    const WAYPOINT shared = waypoint("A", 1, 1), locked = waypoint("A", 1, 1, 1 | WP_NOT_SHARED),
                   temp = waypoint("A", 1, 1, WP_KIND_TEMPORARY),
                   mob = waypoint("A", 1, 1, WP_KIND_MOB),
                   tempLocked = waypoint("A", 1, 1, WP_KIND_TEMPORARY | WP_NOT_SHARED);
    struct Edit {
        const WAYPOINT* stored;
        const WAYPOINT* modified;
        C change;
    };
    for (const Edit& e : std::vector<Edit>{{&shared, &shared, C::Edit},
                                           {&locked, &locked, C::StorageUpdate},
                                           {&locked, &shared, C::AddModified},
                                           {&shared, &locked, C::DeleteStored},
                                           {&mob, &locked, C::DeleteModified},
                                           {&temp, &shared, C::AddModifiedAsWaypoint},
                                           {&tempLocked, &locked, C::StorageUpdate}})
        EXPECT_EQ(e.change, peerweave_edit_change(e.stored, e.modified))
            << int(e.stored->u8Status) << " -> " << int(e.modified->u8Status);

    ROUTE none{}, old{}, named{}, moved{}, lockedOld{}, lockedNew{};
    old.u32Word = 3;
    old.u32DateTime = 100;
    old.anWaypoint[0] = 1, old.anWaypoint[1] = 2, old.anWaypoint[2] = 3;
    named = old;
    strcpy(named.sName, "NEW NAME");
    moved = old;
    moved.anWaypoint[1] = 9;
    lockedOld = old;
    lockedOld.u32Word |= RT_NOT_SHARED;
    lockedNew = old;
    lockedNew.u32Word |= RT_NOT_SHARED;
    ROUTE emptyDate = old;
    emptyDate.u32DateTime = 0;
    struct Save {
        const ROUTE* old;
        const ROUTE* now;
        GATEWAY_DATA_IDS kind;
    };
    for (const Save& s : std::vector<Save>{{&none, &old, GW_RT_Add_Route},
                                           {&emptyDate, &old, GW_RT_Add_Route},
                                           {&none, &lockedNew, GW_NO_DATA},
                                           {&old, &named, GW_RT_Edit_Route},
                                           {&old, &moved, GW_RT_Modify_Route},
                                           {&old, &lockedNew, GW_RT_Delete_Route},
                                           {&lockedOld, &old, GW_RT_Add_Route},
                                           {&lockedOld, &lockedNew, GW_NO_DATA}})
        EXPECT_EQ(s.kind, peerweave_route_change(s.old, s.now));
}

// The store's records for the senders that take an index.
WAYPOINT g_store_waypoints[4];
ROUTE g_store_routes[2];
WAYPOINT* test_waypoint(U16 id) {
    return id < 4 ? &g_store_waypoints[id] : nullptr;
}
ROUTE* test_route(U16 id) {
    return id < 2 ? &g_store_routes[id] : nullptr;
}

// Takes the data mails the senders posted as the task would, after a
// pause, so a waiting sender is released only by its own mail.
class Senders : public ::testing::Test {
  protected:
    const PeerweaveStoreAccess* storeBefore_ = nullptr;
    void SetUp() override {
        static const PeerweaveStoreAccess access{test_waypoint, test_route, test_route};
        storeBefore_ = &peerweave_store();
        U_PEERWEAVE_vAttachStore(&access);
        U_PEERWEAVE_bEnableSingleSend(TRUE);
        g_peerweave.gatewayFound = true;
        g_peerweave.participating = true;
        H_DATABASE_bUpdateEverythingU32(FCID("SGNC"), 0, 2, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
        running_ = true;
        task_ = std::thread([this] {
            while (running_) {
                if (MSGHEADER* h = L_MBOX_Receive(M_GWNAVDATA)) {
                    auto* m = reinterpret_cast<GATEWAY_DATA_MESSAGE*>(h);
                    std::lock_guard<std::mutex> l(lock_);
                    kinds_.push_back(m->datatype);
                    if (m->datatype == GW_RT_Travel_Route)
                        memcpy(&travelWord_, m->gwdata, sizeof travelWord_);
                    mail_dispose(h);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    void TearDown() override {
        running_ = false;
        task_.join();
        U_PEERWEAVE_vAttachStore(storeBefore_);
        g_peerweave.participating = false;
        g_peerweave.gatewayFound = false;
    }
    std::vector<GATEWAY_DATA_IDS> kinds() {
        std::lock_guard<std::mutex> l(lock_);
        return std::exchange(kinds_, {});
    }
    bool settle(size_t n) {
        return support::eventually([&] {
            std::lock_guard<std::mutex> l(lock_);
            return kinds_.size() >= n;
        });
    }
    U32 sgnc() { return gwtest::u32("SGNC"); }
    U32 travelWord_ = 0;

  private:
    std::thread task_;
    std::atomic<bool> running_{false};
    std::mutex lock_;
    std::vector<GATEWAY_DATA_IDS> kinds_;
};

TEST_F(Senders, RuleAForWaypointsAndRoutes) {
    struct Case {
        const char* what;
        bool participating;
        WAYPOINT w;
        std::vector<GATEWAY_DATA_IDS> posted;
        U32 sgnc;
    };
    const std::vector<Case> cases{
        {"shared", true, waypoint("S", 1, 1), {GW_WP_Add_Waypoint}, 1},
        {"locked", true, waypoint("L", 1, 1, 1 | WP_NOT_SHARED), {GW_ND_Storage_Update}, 0},
        {"temporary", true, waypoint("T", 1, 1, WP_KIND_TEMPORARY), {}, 0},
        {"shared, not taking part", false, waypoint("S", 1, 1), {GW_ND_Storage_Update}, 1},
    };
    for (const Case& c : cases) {
        H_DATABASE_bUpdateEverythingU32(FCID("SGNC"), 0, 2, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
        g_peerweave.participating = c.participating;
        U_PEERWEAVE_u16SendWayPointAdd(&c.w);
        settle(c.posted.size());
        EXPECT_EQ(kinds(), c.posted) << c.what;
        EXPECT_EQ(sgnc(), c.sgnc) << c.what;
    }
    g_peerweave.participating = true;
    ROUTE r{};
    r.u32Word = 2;
    U_PEERWEAVE_u16SendRouteAdd(&r);
    r.u32Word |= RT_NOT_SHARED;
    U_PEERWEAVE_u16SendRouteAdd(&r);
    settle(2);
    EXPECT_EQ(kinds(), std::vector<GATEWAY_DATA_IDS>({GW_RT_Add_Route, GW_ND_Storage_Update}));
}

TEST_F(Senders, SingleSendDisabledPostsNothing) {
    U_PEERWEAVE_bEnableSingleSend(FALSE);
    const WAYPOINT w = waypoint("S", 1, 1);
    ROUTE r{};
    r.u32Word = 1;
    g_store_waypoints[0] = w;
    U_PEERWEAVE_u16SendWayPointAdd(&w);
    U_PEERWEAVE_u16SendWayPointDel(&w);
    U_PEERWEAVE_u16SendWayPointEdit(0, &w);
    U_PEERWEAVE_u16SendRouteAdd(&r);
    U_PEERWEAVE_u16SendRouteSave(0, &r);
    U_PEERWEAVE_u16SendRouteDelete(&r);
    U_PEERWEAVE_u16SendStorageUpdate();
    // A command still goes: only stored data waits for the bulk report.
    U_PEERWEAVE_u16SendSkipWaypoint();
    settle(1);
    EXPECT_EQ(kinds(), std::vector<GATEWAY_DATA_IDS>({GW_ND_NavData_Command}));
    EXPECT_EQ(sgnc(), 0u);
    // Any value but 0 enables it again.
    U_PEERWEAVE_bEnableSingleSend(7);
    U_PEERWEAVE_u16SendStorageUpdate();
    settle(1);
    EXPECT_EQ(kinds(), std::vector<GATEWAY_DATA_IDS>({GW_ND_Storage_Update}));
}

TEST_F(Senders, EditOfATemporaryWaypointMakesTheCallersRecordAWaypoint) {
    g_store_waypoints[1] = waypoint("T", 1, 1, WP_KIND_TEMPORARY | WP_HIDE);
    WAYPOINT modified = waypoint("T", 2, 2, WP_KIND_TEMPORARY | WP_HIDE);
    U_PEERWEAVE_u16SendWayPointEdit(1, &modified);
    settle(1);
    EXPECT_EQ(kinds(), std::vector<GATEWAY_DATA_IDS>({GW_WP_Add_Waypoint}));
    EXPECT_EQ(modified.u8Status, WP_KIND_WAYPOINT | WP_HIDE);
    EXPECT_EQ(sgnc(), 1u);
}

TEST_F(Senders, GridAndTargetOfALockedWaypointAndReverseTravel) {
    g_store_waypoints[2] = waypoint("L", 1, 1, 1 | WP_NOT_SHARED);
    g_store_waypoints[3] = waypoint("S", 1, 1);
    U_PEERWEAVE_u16SendGridWaypoint(2);
    U_PEERWEAVE_u16SendTargetWaypoint(2);
    U_PEERWEAVE_u16SendGridWaypoint(3);
    U_PEERWEAVE_u16SendTargetWaypoint(3);
    g_store_routes[1] = ROUTE{};
    g_store_routes[1].u32Word = 5 | RT_HIDE;
    U_PEERWEAVE_u16SendTravelRoute(1, TRUE);
    settle(3);
    EXPECT_EQ(kinds(), std::vector<GATEWAY_DATA_IDS>(
                           {GW_WP_Grid_Waypoint, GW_WP_Target_Waypoint, GW_RT_Travel_Route}));
    EXPECT_EQ(travelWord_, (5u + 65536u) | RT_HIDE);
}

// Two tasks that send at once each wait for their own change: without
// a reply of its own, the second would be woken by the first's and free
// its mail while the task still holds it.
TEST_F(Senders, TwoTasksSendingAtOnceEachGetTheirAcknowledgement) {
    static std::atomic<int> done{0};
    done = 0;
    auto sender = [] {
        WAYPOINT w = waypoint(L_TASK_GetID(0) == NAVTASK ? "ONE" : "TWO", 1, 1);
        for (int i = 0; i < 5; ++i)
            U_PEERWEAVE_u16SendWayPointAdd(&w);
        ++done;
    };
    L_TASK_vSetStartFunction(NAVTASK, +sender);
    L_TASK_vSetStartFunction(QUILLONTASK, +sender);
    ASSERT_EQ(L_TASK_Start(NAVTASK), 0);
    ASSERT_EQ(L_TASK_Start(QUILLONTASK), 0);
    ASSERT_TRUE(support::eventually([] { return done == 2; }));
    EXPECT_EQ(kinds().size(), 10u);
    EXPECT_EQ(sgnc(), 10u);
}

TEST_F(Senders, DeleteSharedAnswersTheTasksCode) {
    // The fake task above disposes of the mail unsent: that is no
    // acceptance, so the caller deletes the link's storage itself.
    EXPECT_EQ(U_PEERWEAVE_u16SendDeleteSharedNavData(), PEERWEAVE_DROPPED);
    g_peerweave.participating = false;
    EXPECT_EQ(U_PEERWEAVE_u16SendDeleteSharedNavData(), 0);
}

// --- The task against a scripted gateway ---------------------------------------------

void post_change(GATEWAY_DATA_IDS kind, const void* bytes, size_t size) {
    gw_send_data(M_GWNAVDATA, kind, bytes, size);
}

class NavTask : public ::testing::Test {
  protected:
    // What the gateway shows this unit, and the writes it got.
    std::map<U16, U16> regs;
    std::vector<std::string> log;

    void SetUp() override {
        U_CONVERT_vInitialiseConversionUtility();
        T_NAV_NVRAM_vErase();
        T_NAV_vResetStore();
        T_NAV_vInitTracksWaypointsRoutes();
        H_DATABASE_bUpdateEverythingU32(FCID("TACC"), M_ACC_COMM, P_NORMAL, D_MAILBOX, nullptr,
                                        DB_NO_TIMEOUT);
        put("CCST", STATE_NORMAL_RUN);
        put("SMDL", 288);
        gwn_init();
        gwn_handle_mail(&gwtest::mail<GENERIC_MESSAGE>(CMD_ID_RUN_SYSTEM)->msghdr);
        regs[64] = NAVLINK_CONNECT_FULL;
        regs[65] = 0x0003; // the linked unit online, taking part
    }
    void TearDown() override {
        for (const Request& r : gwtest::requests())
            H_MEMORY_vFree(r.mail->pu8Receive), H_MEMORY_vFree(r.mail->pu8Transmit),
                H_MEMORY_vFree(r.mail);
        gwtest::drain(M_GATEWAY_NAV);
        gwtest::drain(M_GWNAVDATA);
        gwtest::drain(M_ALARM);
        gwn_init();
    }
    static void put(const char* key, U32 v) {
        H_DATABASE_bUpdateEverythingU32(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), v, 2,
                                        D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    }
    static void pump() {
        while (MSGHEADER* h = L_MBOX_Receive(M_GATEWAY_NAV))
            gwn_handle_mail(h);
    }
    static void answer(const Request& r, const std::vector<U16>& values) {
        gwtest::fill_reply(r, values);
        gwn_handle_mail(&r.mail->header.msghdr);
    }
    // Serves every request as the gateway would until none is left.
    void serve() {
        for (int round = 0; round < 100; ++round) {
            pump();
            std::vector<Request> rs = gwtest::requests();
            if (rs.empty()) return;
            for (const Request& r : rs) {
                log.push_back(r.text());
                std::vector<U16> v;
                for (int i = 0; i < r.count; ++i)
                    v.push_back(regs[static_cast<U16>(r.reg + i)]);
                if (auto b = blocks.find(r.reg); b != blocks.end() && r.fc == 3) {
                    v = b->second;
                    v.resize(r.count);
                }
                if (r.fc == 16) written[r.reg] = r.values;
                if (r.fc == 16 && r.reg == GW_REG_NAV_ATTENTION)
                    regs[GW_REG_NAV_ATTENTION] &= static_cast<U16>(~r.values[0]);
                answer(r, v);
            }
        }
        FAIL() << "the task never stopped posting";
    }
    std::vector<std::string> writes(U16 reg) const {
        std::vector<std::string> out;
        const std::string p = "write " + std::to_string(reg) + "/";
        for (const std::string& l : log)
            if (l.rfind(p, 0) == 0) out.push_back(l);
        return out;
    }
    bool read(U16 reg) const {
        const std::string p = "read " + std::to_string(reg) + "/";
        for (const std::string& l : log)
            if (l.rfind(p, 0) == 0) return true;
        return false;
    }
    void found() {
        put("NLUF", 0);
        pump();
        put("NLUF", 1);
        serve();
    }
    void attention(U16 word) {
        regs[GW_REG_NAV_ATTENTION] |= word;
        gw_send_data(M_GATEWAY_NAV, GW_GN_NavData_Attn, &word, sizeof word);
        serve();
    }
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            gwn_tick();
            serve();
        }
    }
    void put_waypoint(U16 reg, const WAYPOINT& w) {
        U16 r[GW_WAYPOINT_REGISTERS];
        gw_put_waypoint(r, &w);
        for (int i = 0; i < GW_WAYPOINT_REGISTERS; ++i)
            regs[static_cast<U16>(reg + i)] = r[i];
    }
    // Blocks read by their first register (the route messages overlap),
    // and the last block written at each register.
    std::map<U16, std::vector<U16>> blocks, written;
};

TEST_F(NavTask, StartUpDecision) {
    struct Case {
        const char* what;
        U32 state;
        bool sgsqGiven;
        U32 sgsq, sgnc, sequence;
        bool joins, offered, networkChanged;
    };
    const std::vector<Case> cases{
        {"fresh: joins at once", STATE_NORMAL_RUN, false, 0, 0, 0, true, false, false},
        {"a change while apart", STATE_NORMAL_RUN, true, 0, 1, 0, false, true, false},
        {"another sequence", STATE_SIMULATION, true, 6, 0, 7, false, true, true},
        {"point of sale: nothing", STATE_POINT_OF_SALE, false, 0, 0, 0, false, false, false},
    };
    for (const Case& c : cases) {
        TearDown();
        log.clear();
        SetUp();
        put("CCST", c.state);
        put("SGNC", c.sgnc);
        if (c.sgsqGiven)
            put("SGSQ", c.sgsq);
        else
            H_DATABASE_vDeleteEntry(FCID("SGSQ"));
        regs[48] = static_cast<U16>(c.sequence >> 16);
        regs[49] = static_cast<U16>(c.sequence);
        regs[50] = 3000;
        regs[51] = 49;
        found();
        const GwnState s = gwn_state();
        EXPECT_EQ(s.participating && s.startupComplete && !s.syncMenuOffered, c.joins) << c.what;
        EXPECT_EQ(s.syncMenuOffered, c.offered) << c.what;
        EXPECT_EQ(s.networkChanged, c.networkChanged) << c.what;
        if (c.state == STATE_POINT_OF_SALE) {
            EXPECT_TRUE(log.empty()) << c.what;
            continue;
        }
        EXPECT_EQ(log.front(), "read 0/1") << c.what;
        EXPECT_EQ(gwtest::u32("CNLC"), NAVLINK_CONNECT_FULL) << c.what;
        EXPECT_EQ(gwn_status()->qwWyptEmpty, 0) << c.what;
        EXPECT_EQ(gwn_status()->qwRteEmpty, 1) << c.what;
        EXPECT_EQ(gwn_status()->u1Model, 288u) << c.what;
    }
}

// A gateway that has just started shows the linked unit on line before it
// has written its identification block: the zeros read there leave the
// linked unit's capacity as it was (room for its routes when this unit
// sends its own), and the block is read again once the gateway link task
// has the linked unit on line.
TEST_F(NavTask, AnIdentificationNotYetWrittenLeavesTheCapacityUntilItIsRead) {
    found();
    ASSERT_TRUE(read(GW_REG_IDENTIFY));
    EXPECT_EQ(gwn_status()->u2MaxWaypoints, 2950);
    EXPECT_EQ(gwn_status()->u2MaxRoutes, 50);
    regs[37] = 289;
    regs[40] = 100;
    regs[41] = 7;
    log.clear();
    put("RONL", 1);
    serve();
    EXPECT_TRUE(read(GW_REG_IDENTIFY));
    EXPECT_EQ(gwn_status()->u2Model, 289u);
    EXPECT_EQ(gwn_status()->u2MaxWaypoints, 100);
    EXPECT_EQ(gwn_status()->u2MaxRoutes, 7);
}

// The linked unit is synchronising when this unit starts: the start-up
// waits for that synchronisation, and its end runs the decision, which
// offers the changes made here while apart.
TEST_F(NavTask, StartUpDuringTheLinkedUnitsSynchronisationDecidesAtItsEnd) {
    put("SGNC", 1);
    put("SGSQ", 0);
    regs[65] |= 0x0100; // its status: synchronising
    found();
    GwnState s = gwn_state();
    EXPECT_FALSE(s.startupComplete);
    EXPECT_FALSE(s.syncMenuOffered);
    regs[65] &= static_cast<U16>(~0x0100);
    const U8 done = 0;
    gw_send_data(M_GATEWAY_NAV, GW_ND_Remote_SyncStatus, &done, sizeof done);
    pump();
    tick(3);
    s = gwn_state();
    EXPECT_TRUE(s.startupComplete);
    EXPECT_TRUE(s.syncMenuOffered) << "the change made while apart is offered";
}

// An Ethernet network in place of the link: the gateway link task sets
// NLEF and then clears NLUF. The unit-link items and their "Peerweave"
// entry under Accessories go, and stay gone.
TEST_F(NavTask, LeavingTheLinkForEthernetRemovesItsMenuItems) {
    // The menu task's mailbox is a recorder: what stays registered is
    // followed from its mails.
    H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), M_MENU, P_NORMAL, D_MAILBOX, nullptr,
                                    DB_NO_TIMEOUT);
    std::set<const LANG_TEXT*> shown;
    const auto follow = [&] {
        while (MSGHEADER* h = L_MBOX_Receive(M_MENU)) {
            const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(h);
            if (g->Cmd == CMD_ID_REGISTER_MENU_ITEM)
                shown.insert(reinterpret_cast<MSG_ADD_MENU_ITEM*>(h)->descriptor.pMenuName);
            else if (g->Cmd == CMD_ID_UNREGISTER_MENU_ITEM)
                shown.erase(reinterpret_cast<MSG_REMOVE_MENU*>(h)->pMenuName);
            mail_dispose(h);
        }
    };
    const std::vector<const LANG_TEXT*> items{&lang::NavLink, &lang::Peerweave_Status,
                                              &lang::Erase_Peerweave, &lang::Stop_Participating,
                                              &lang::Start_Participating};
    const auto count = [&] {
        size_t n = 0;
        for (const LANG_TEXT* t : items)
            n += shown.count(t);
        return n;
    };
    found();
    follow();
    ASSERT_EQ(count(), 4u) << "the entry, status, erase and stop participating";
    put("NLEF", 1);
    put("NLUF", 0);
    pump();
    follow();
    EXPECT_EQ(count(), 0u);
    tick(3);
    follow();
    EXPECT_EQ(count(), 0u);
    H_DATABASE_vDeleteEntry(FCID("TMNU"));
}

TEST_F(NavTask, OneRecordPerAttentionWord) {
    found();
    log.clear();
    attention(0); // nothing
    EXPECT_TRUE(log.empty());
    regs[368] = 0x0003;
    attention(0x8101);
    EXPECT_TRUE(read(368));
    EXPECT_FALSE(read(369));
    EXPECT_EQ(writes(70), std::vector<std::string>({"write 70/1 32768"}));
    EXPECT_EQ(regs[70], 0x0101) << "the other bits wait for a later word";
    log.clear();
    regs[70] = 0;
    attention(0x0080);
    EXPECT_EQ(writes(70), std::vector<std::string>({"write 70/1 128"}));
    EXPECT_FALSE(gwn_state().receiving);
}

TEST_F(NavTask, CommandWords) {
    found();
    F32 snga = 0;
    H_DATABASE_bUpdateEverythingFloat(FCID("SNGA"), 10.0f, 2, D_FLOAT, nullptr, DB_NO_TIMEOUT);
    serve();
    EXPECT_EQ(writes(368), std::vector<std::string>({"write 368/1 32778"}));
    log.clear();
    struct Case {
        U16 word;
        F32 snga;
    };
    for (const Case& c : std::vector<Case>{{0x802D, 45.0f}, {0x0105, 45.0f}, {0x0009, 45.0f}}) {
        regs[368] = c.word;
        attention(0x8000);
        ASSERT_TRUE(db_read_valid_f32(FCID("SNGA"), &snga));
        EXPECT_EQ(snga, c.snga) << std::hex << c.word;
    }
    EXPECT_EQ(writes(70).size(), 3u);
    EXPECT_TRUE(writes(368).empty()) << "a received rotation is not sent back";
    // The same rotation again brings no notification: the next local change
    // still goes out.
    regs[368] = 0x802D;
    attention(0x8000);
    H_DATABASE_bUpdateEverythingFloat(FCID("SNGA"), 45.7f, 2, D_FLOAT, nullptr, DB_NO_TIMEOUT);
    serve();
    EXPECT_EQ(writes(368), std::vector<std::string>({"write 368/1 32813"}));
    // Delete commands other than "all shared" change nothing.
    for (U16 v : {1, 3}) {
        log.clear();
        regs[376] = v;
        attention(0x2000);
        EXPECT_EQ(writes(70), std::vector<std::string>({"write 70/1 8192"}));
    }
}

TEST_F(NavTask, ReceivedWaypointChanges) {
    found();
    const WAYPOINT a = waypoint("ALPHA", 1000, 2000);
    regs[369] = 0, regs[370] = 9, regs[371] = 1, regs[372] = 4, regs[373] = 0;
    put_waypoint(369 + 5, a);
    attention(0x0001);
    WAYPOINT probe = a;
    const U16 id = T_NAV_TWR_u16FindWaypoint(&probe);
    ASSERT_NE(id, 0xFFFF);
    EXPECT_FALSE(WP_IS_LOCKED(T_NAV_pGetWaypoint(id)));
    EXPECT_EQ(gwn_state().sequence, 9u);
    EXPECT_EQ(gwn_status()->u2WyptShared, 4);

    // A deletion of a waypoint a saved route uses locks it instead.
    ROUTE r{};
    r.u32Word = 1;
    r.u32DateTime = 5;
    strcpy(r.sName, "R");
    r.anWaypoint[0] = id;
    ASSERT_NE(T_NAV_u16RouteAdd(&r), 0xFFFF);
    put_waypoint(371 + 5, a);
    attention(0x0004);
    ASSERT_EQ(T_NAV_TWR_u16FindWaypoint(&probe), 0xFFFF) << "locked: no longer equal";
    EXPECT_TRUE(WP_IS_LOCKED(T_NAV_pGetWaypoint(id)));

    // An edit whose old version is missing adds the new one; one whose new
    // version is stored already changes nothing.
    const WAYPOINT missing = waypoint("GONE", 1, 1), fresh = waypoint("FRESH", 3, 4);
    put_waypoint(370 + 3, missing);
    put_waypoint(370 + 18, fresh);
    attention(0x0002);
    WAYPOINT f = fresh;
    const U16 freshId = T_NAV_TWR_u16FindWaypoint(&f);
    ASSERT_NE(freshId, 0xFFFF);
    const S32 before = static_cast<S32>(log.size());
    attention(0x0002);
    EXPECT_EQ(T_NAV_TWR_u16FindWaypoint(&f), freshId);
    EXPECT_EQ(std::count_if(log.begin() + before, log.end(),
                            [](const std::string& l) { return l.rfind("write 52/4", 0) == 0; }),
              0)
        << "nothing stored, nothing reported";
}

// What leaves the data mailbox while this unit or the linked one does not
// take part: storage updates and requests always, nothing else.
TEST_F(NavTask, ChangesDroppedWhileNotTakingPart) {
    struct Case {
        const char* what;
        bool participating;
        bool online;
        GATEWAY_DATA_IDS kind;
        const char* written; // the request the tick makes, or ""
    };
    const std::vector<Case> cases{
        {"update, not taking part", false, true, GW_ND_Storage_Update, "write 52/4"},
        {"request, not taking part", false, true, GW_ND_Storage_Request, "read 48/8"},
        {"waypoint, not taking part", false, true, GW_WP_Add_Waypoint, ""},
        {"target, linked unit offline", true, false, GW_WP_Target_Waypoint, ""},
        {"command, linked unit offline", true, false, GW_ND_NavData_Command, ""},
        {"waypoint, linked unit offline", true, false, GW_WP_Add_Waypoint, "write 369/17"},
        {"trackplotter route", true, true, GW_RT_Delete_Trackplotter_Route, ""},
    };
    for (const Case& c : cases) {
        regs[64] = c.participating ? NAVLINK_CONNECT_FULL : NAVLINK_CONNECT_NONE;
        regs[65] = c.online ? 0x0003 : 0;
        put("RONL", c.online ? 1 : 0);
        found();
        ASSERT_EQ(gwn_state().participating, c.participating) << c.what;
        ASSERT_EQ(gwn_state().remoteOnLine, c.online) << c.what;
        log.clear();
        const WAYPOINT w = waypoint("X", 1, 2);
        post_change(c.kind, &w, sizeof w);
        tick();
        const std::string first =
            log.empty() ? "" : log.front().substr(0, log.front().find(' ', 6));
        EXPECT_EQ(first, c.written) << c.what;
        EXPECT_FALSE(gwn_state().sending) << c.what;
    }
}

// Waypoints added to this unit's store, their ids.
std::vector<U16> stored_points(int n, const char* prefix) {
    std::vector<U16> ids;
    for (int i = 0; i < n; ++i) {
        char name[13];
        snprintf(name, sizeof name, "%s%d", prefix, i);
        WAYPOINT w = waypoint(name, 100 * i, 200 * i);
        ids.push_back(T_NAV_u16WaypointAdd(&w, TRUE, TRUE));
    }
    return ids;
}

ROUTE route_of(const char* name, const std::vector<U16>& ids) {
    ROUTE r{};
    r.u32Word = static_cast<U32>(ids.size());
    r.u32DateTime = 4242;
    strncpy(r.sName, name, sizeof r.sName);
    for (size_t i = 0; i < ids.size(); ++i)
        r.anWaypoint[i] = ids[i];
    return r;
}

TEST_F(NavTask, RouteSeriesSent) {
    found();
    const std::vector<U16> ids = stored_points(8, "P");
    put("SGNC", 3);
    log.clear();
    const ROUTE seven = route_of("SEVEN", {ids.begin(), ids.begin() + 7});
    post_change(GW_RT_Add_Route, &seven, sizeof seven);
    tick();
    std::vector<std::string> lengths;
    for (const std::string& l : log)
        lengths.push_back(l.substr(0, l.find(' ', 6)));
    EXPECT_EQ(lengths, std::vector<std::string>(
                           {"write 384/17", "write 385/93", "write 386/18", "write 387/7"}));
    EXPECT_EQ(written[385][0], 1);
    EXPECT_EQ(written[385][1], 3);
    EXPECT_EQ(written[385][2], 6);
    EXPECT_EQ(written[386][2], 1);
    EXPECT_EQ(gwtest::u32("SGNC"), 2u) << "a confirmed change";
    EXPECT_FALSE(gwn_state().sending);

    // Modified from 8 to 5 points: the old list in messages 1 and 2, the new
    // one from message 3 (its entries 0 to 4), the trailer as message 4.
    log.clear();
    ROUTE both[2] = {route_of("EIGHT", ids),
                     route_of("EIGHT", {ids[7], ids[6], ids[5], ids[4], ids[3]})};
    post_change(GW_RT_Modify_Route, both, sizeof both);
    tick();
    lengths.clear();
    for (const std::string& l : log)
        lengths.push_back(l.substr(0, l.find(' ', 6)));
    EXPECT_EQ(lengths, std::vector<std::string>({"write 448/31", "write 449/93", "write 450/33",
                                                 "write 451/78", "write 452/7"}));
    // The first record of message 3 is the new route's first point.
    WAYPOINT first;
    gw_get_waypoint(written[451].data() + 3, &first);
    EXPECT_EQ(strncmp(first.sName, "P7", 12), 0);
    EXPECT_EQ(written[452][0], 4);

    // Travelled in reverse: the header carries bit 16.
    log.clear();
    ROUTE reverse = seven;
    reverse.u32Word = (7 + 65536) | RT_NOT_SHARED;
    post_change(GW_RT_Travel_Route, &reverse, sizeof reverse);
    tick();
    ASSERT_EQ(written[528].size(), 17u);
    EXPECT_EQ(written[528][3], 1) << "bit 16, without the not-shared bit";
    EXPECT_EQ(written[528][4], 7);
    EXPECT_EQ(written.count(531), 1u) << "M = 3 as for 7 points";
}

TEST_F(NavTask, RouteSeriesReceived) {
    found();
    // A route of 7 points this unit lacks, as the gateway presents it.
    std::vector<WAYPOINT> points;
    for (int i = 0; i < 7; ++i) {
        char name[13];
        snprintf(name, sizeof name, "R%d", i);
        points.push_back(waypoint(name, 5000 + i, 6000 + i));
    }
    auto present = [&](U16 base, U32 count, const char* name) {
        ROUTE r{};
        r.u32Word = count;
        r.u32DateTime = 77;
        strncpy(r.sName, name, sizeof r.sName);
        const int M = gw_route_series_max(std::min<U32>(count, 50));
        std::vector<U16> head(17);
        head[1] = static_cast<U16>(M);
        gw_put_route_head(head.data() + 3, &r);
        blocks[base] = head;
        for (int m = 1; m < M; ++m) {
            const int k = gw_route_message_count(count, m, 0);
            std::vector<U16> msg(3 + 15 * k);
            msg[0] = static_cast<U16>(m), msg[1] = static_cast<U16>(M),
            msg[2] = static_cast<U16>(k);
            for (int i = 0; i < k; ++i)
                gw_put_waypoint(msg.data() + 3 + 15 * i, &points[((m - 1) * 6 + i) % 7]);
            blocks[static_cast<U16>(base + m)] = msg;
        }
        blocks[static_cast<U16>(base + M)] = {
            static_cast<U16>(M), static_cast<U16>(M), 0, 0, 12, 7, 1, 7, 0, 1, 0};
    };
    present(384, 7, "FROM B");
    attention(0x0100);
    EXPECT_EQ(regs[70], 0) << "bit 8 served";
    const U16 slot = T_NAV_u16FindAvailableRoute(FALSE);
    ROUTE stored{};
    bool found = false;
    for (U16 i = 0; i < NAV_MAX_ROUTES && !found; ++i) {
        const ROUTE* r = T_NAV_pGetRoute(i);
        if (strncmp(r->sName, "FROM B", 20) == 0) stored = *r, found = true;
    }
    ASSERT_TRUE(found) << slot;
    ASSERT_EQ(RT_COUNT(&stored), 7u);
    for (int i = 0; i < 7; ++i) {
        const WAYPOINT* w = T_NAV_pGetWaypoint(stored.anWaypoint[i]);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->pt.x, 5000 + i);
    }
    EXPECT_EQ(gwn_state().sequence, 12u);

    // A header of 51 points is no route: nothing is stored and the bit is
    // cleared; so is a series whose message count does not fit its points.
    for (U32 count : {51u, 7u}) {
        present(384, count, "BAD");
        if (count == 7) blocks[384][1] = 2;
        log.clear();
        attention(0x0100);
        EXPECT_EQ(regs[70], 0);
        EXPECT_FALSE(read(385)) << count;
        EXPECT_EQ(T_NAV_TWR_u16FindRoute(&stored) != 0xFFFF, true);
        for (U16 i = 0; i < NAV_MAX_ROUTES; ++i)
            EXPECT_NE(strncmp(T_NAV_pGetRoute(i)->sName, "BAD", 20), 0);
    }
}

// The autopilot's save holds the store's lock while it hands the link its
// waypoint; the link task needs that lock to apply a route before it can
// take the next change. Neither may wait for the other.
TEST_F(NavTask, ARouteProcessorAndAnAutopilotSaveBothFinish) {
    found();
    ASSERT_TRUE(gwn_state().participating);
    // The header of an empty route is read here; its trailer's reply goes
    // to the link task.
    blocks[384] = std::vector<U16>(17);
    blocks[384][1] = 1;
    ROUTE r{};
    r.u32DateTime = 3;
    strcpy(r.sName, "EMPTY");
    gw_put_route_head(blocks[384].data() + 3, &r);
    blocks[385] = {1, 1, 0, 0, 1, 0, 1, 0, 0, 0, 0};
    gw_send_data(M_GATEWAY_NAV, GW_GN_NavData_Attn, "\0\1", 2);
    pump();
    std::vector<Request> rs = gwtest::requests();
    ASSERT_EQ(rs.size(), 1u);
    answer(rs[0], blocks[384]);
    static std::vector<Request> trailer;
    trailer = gwtest::requests();
    ASSERT_EQ(trailer.size(), 1u);
    ASSERT_EQ(trailer[0].reg, 385);
    static std::vector<U16> trailerValues;
    trailerValues = blocks[385];

    static std::atomic<bool> saved{false}, applied{false};
    saved = applied = false;
    L_TASK_vSetStartFunction(QUILLONTASK, [] {
        WAYPOINT w = waypoint("QUILLON", 9, 9);
        T_NAV_u16SaveWaypointFromQuillon(&w);
        saved = true;
    });
    L_TASK_vSetStartFunction(GATEWAYNAVTASK, [] {
        NavTask::answer(trailer[0], trailerValues);
        gwn_tick(); // takes the autopilot's change
        applied = true;
    });
    ASSERT_EQ(L_TASK_Start(QUILLONTASK), 0);
    ASSERT_EQ(L_TASK_Start(GATEWAYNAVTASK), 0);
    EXPECT_TRUE(support::eventually([] { return saved && applied; }, 20000));
    serve();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& l) {
        return l.rfind("write 369/17", 0) == 0;
    })) << "the autopilot's waypoint went out";
    EXPECT_EQ(regs[70], 0);
}

} // namespace
