// Whole-set synchronisation of the navigation link task against a scripted
// gateway: the participation check by hashes, the set-up and sync menus
// and their rules, the synchronisations' register sequences, the deletions
// per tick, the bulk delete, cancelling, and the store kept consistent.
#include "gateway_script.h"

#include "core/runtime/system_state.h"
#include "core/runtime/u_convert.h"
#include "graphics/graphics.h"
#include "navstore/store/t_nav_init.h"
#include "navstore/store/t_nav_nvram.h"
#include "navstore/store/t_nav_store.h"
#include "platform/services/h_keyboard.h"
#include "support/files.h"
#include "unitlink/regs/gateway_nav_records.h"
#include "ui/client/u_keyboard.h"
#include "unitlink/task/t_gateway_nav_internal.h"
#include "unitlink/task/t_gateway_nav_private.h"
#include "unitlink/client/u_peerweave_shared.h"

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

// A root folder of this test program, one per process: without it the store
// writes the unit's real folders, which every test program running beside
// this one shares, and their waypoints would meet. Made before main, since
// the host board reads the root once.
const std::string kOwnRoot = support::make_program_root("korvid-unitlink");

namespace test_gateway_sync {

using gwtest::Request;

WAYPOINT waypoint(const char* name, S32 x, S32 y, U8 status = WP_KIND_WAYPOINT) {
    WAYPOINT w{};
    w.u8Status = status;
    w.u8Icon = 3;
    w.u16Depth = 100;
    w.u32DateTime = 0x01020304;
    w.pt.x = x;
    w.pt.y = y;
    strncpy(w.sName, name, sizeof w.sName);
    return w;
}

std::vector<U16> record(const WAYPOINT& w) {
    std::vector<U16> r(GW_WAYPOINT_REGISTERS);
    gw_put_waypoint(r.data(), &w);
    return r;
}

U16 add(const WAYPOINT& w) {
    WAYPOINT c = w;
    return T_NAV_u16WaypointAdd(&c, TRUE, TRUE);
}

U16 add_route(const char* name, const std::vector<U16>& ids) {
    ROUTE r{};
    r.u32Word = static_cast<U32>(ids.size());
    r.u32DateTime = 77;
    strncpy(r.sName, name, sizeof r.sName);
    for (size_t i = 0; i < ids.size(); ++i)
        r.anWaypoint[i] = ids[i];
    return T_NAV_u16RouteAdd(&r);
}

bool stored(const WAYPOINT& w) {
    WAYPOINT c = w;
    return T_NAV_TWR_u16FindWaypoint(&c) != 0xFFFF;
}

class Sync : public ::testing::Test {
  protected:
    std::map<U16, U16> regs;
    // Reads answered by their first register (records overlap).
    std::map<U16, std::vector<U16>> blocks;
    std::vector<std::string> log;
    int failReads = 0; // reads of `failAt` refused this many times
    U16 failAt = 0;

    void SetUp() override {
        U_CONVERT_vInitialiseConversionUtility();
        T_NAV_NVRAM_vErase();
        T_NAV_vResetStore();
        T_NAV_vInitTracksWaypointsRoutes();
        H_DATABASE_bUpdateEverythingU32(FCID("TACC"), M_ACC_COMM, P_NORMAL, D_MAILBOX, nullptr,
                                        DB_NO_TIMEOUT);
        put("CCST", STATE_NORMAL_RUN);
        put("SMDL", 288);
        put("SGNC", 0);
        gwn_init();
        gwn_set_sync_pause(0);
        gwn_handle_mail(&gwtest::mail<GENERIC_MESSAGE>(CMD_ID_RUN_SYSTEM)->msghdr);
        regs[64] = NAVLINK_CONNECT_FULL;
        regs[65] = 0x0003;
    }
    void TearDown() override {
        for (const Request& r : gwtest::requests())
            H_MEMORY_vFree(r.mail->pu8Receive), H_MEMORY_vFree(r.mail->pu8Transmit),
                H_MEMORY_vFree(r.mail);
        gwtest::drain(M_GATEWAY_NAV);
        gwtest::drain(M_GWNAVDATA);
        gwtest::drain(M_GATEWAY);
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
    static void answer(const Request& r, const std::vector<U16>& values, bool refuse = false) {
        gwtest::fill_reply(r, values, refuse);
        gwn_handle_mail(&r.mail->header.msghdr);
    }
    void serve() {
        for (int round = 0; round < 400; ++round) {
            pump();
            std::vector<Request> rs = gwtest::requests();
            if (rs.empty()) return;
            for (const Request& r : rs) {
                log.push_back(r.text());
                if (r.fc == 3 && r.reg == failAt && failReads > 0) {
                    --failReads;
                    answer(r, {}, true);
                    continue;
                }
                std::vector<U16> v;
                for (int i = 0; i < r.count; ++i)
                    v.push_back(regs[static_cast<U16>(r.reg + i)]);
                if (auto b = blocks.find(r.reg); b != blocks.end() && r.fc == 3) {
                    v = b->second;
                    v.resize(r.count);
                }
                answer(r, v);
            }
        }
        FAIL() << "the task never stopped posting";
    }
    void found() {
        put("NLUF", 0);
        pump();
        put("NLUF", 1);
        serve();
        log.clear();
    }
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            gwn_tick();
            serve();
        }
    }
    // Ticks until no synchronisation runs.
    void run_out() {
        for (int i = 0; i < 400 && gwn_sync_state().local; ++i)
            tick();
        ASSERT_FALSE(gwn_sync_state().local);
    }
    // A sync-menu choice made while the linked unit synchronises; `between`
    // runs before the linked unit's synchronisation ends.
    template <typename Between> void choose_while_the_linked_unit_synchronises(Between between) {
        found();
        link_storage(0, 0, 0, 0);
        U8 flag = 1;
        gw_send_data(M_GATEWAY_NAV, GW_ND_Remote_SyncStatus, &flag, 1);
        serve();
        g_gwn.local = NAVLINK_CONNECT_FULL;
        T_GATEWAY_NAV_vSendStartSync(TRUE, TRUE, GATEWAY_RECEIVE);
        serve();
        between();
        flag = 0;
        gw_send_data(M_GATEWAY_NAV, GW_ND_Remote_SyncStatus, &flag, 1);
        serve();
        tick(8);
        run_out();
    }
    std::vector<std::string> lines(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& l : log)
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }
    // The commands written to register 377.
    std::vector<U16> commands() const {
        std::vector<U16> out;
        for (const std::string& l : lines("write 377/1 "))
            out.push_back(static_cast<U16>(std::stoi(l.substr(12))));
        return out;
    }
    // The link's opening and closing storage: counts, slot counts and the
    // tracking counts.
    void link_storage(U16 waypoints, U16 routes, U16 wSlots, U16 rSlots) {
        regs[50] = waypoints;
        regs[51] = routes;
        regs[56] = wSlots;
        regs[57] = rSlots;
    }
    // "Keep Data on this Unit" chosen against an empty link, its screen
    // shown; the first step has been served.
    void keep_this_units_data_on_an_empty_link() {
        found();
        link_storage(0, 0, 0, 0);
        g_gwn.local = NAVLINK_CONNECT_FULL;
        T_GATEWAY_NAV_vStartSyncView(TRUE, GWNAVDATA_SYNC_VIEW);
        T_GATEWAY_NAV_vSendStartSync(TRUE, TRUE, GATEWAY_SEND);
        serve();
    }
    void key(U32 mask, CURSOR_POSITION c = CURSOR_UP) {
        auto* k = gwtest::mail<MSG_KEY_CHANGE>(CMD_ID_KEY_CHANGE);
        k->key = mask;
        k->state = KEY_DOWN;
        k->cursor = c;
        gwn_handle_mail(&k->header.msghdr);
        serve();
    }
};

// --- Rules ------------------------------------------------------------------------------

TEST(SyncRules, SetUpMenuRows) {
    struct Case {
        const char* what;
        GwnSetupInputs in;
        std::vector<int> rows;
    };
    const std::vector<Case> cases{
        {"no free waypoint slot, 5 shared, an empty link",
         {0, 5, 45, 0, 0, 2950, 0, 50},
         {0, 1, 3}},
        {"2960 free, 20 shared, 45 free routes, 5 shared, the link with room for 10",
         {2960, 20, 45, 5, 2940, 10, 0, 50},
         {0, 2, 3}},
        {"room everywhere", {2000, 10, 40, 2, 10, 2940, 2, 48}, {0, 1, 2, 3}},
        {"no room, nothing shared", {0, 0, 50, 0, 0, 2950, 0, 50}, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        int rows[4];
        const int n = gwn_setup_menu_rows(gwn_setup_menu_mode(c.in), rows);
        EXPECT_EQ(std::vector<int>(rows, rows + n), c.rows) << c.what;
    }
}

TEST(SyncRules, SyncMenuRows) {
    struct Case {
        const char* what;
        GwnSyncInputs in;
        std::vector<int> rows;
    };
    // free waypoints, free routes, link room for waypoints and routes, then
    // this unit's unique waypoints and routes and the link's.
    const std::vector<Case> cases{
        {"everything fits", {100, 10, 100, 10, 5, 1, 5, 1}, {0, 1, 2, 3}},
        {"WL and WU, not RU", {1, 10, 1, 10, 5, 0, 5, 0}, {2, 3}},
        {"WL and RU, not RL", {100, 0, 1, 10, 5, 0, 0, 3}, {0, 1, 2, 3}},
        {"WU alone", {1, 10, 100, 10, 0, 0, 5, 0}, {1, 3}},
        {"WU and RL", {1, 10, 100, 0, 0, 3, 5, 0}, {0, 1, 2, 3}},
        {"RL alone", {100, 10, 100, 0, 0, 3, 0, 0}, {2, 3}},
        {"RU alone", {100, 0, 100, 10, 0, 0, 0, 3}, {1, 3}},
    };
    for (const Case& c : cases) {
        int rows[4];
        const int n = gwn_sync_menu_rows(c.in, rows);
        EXPECT_EQ(std::vector<int>(rows, rows + n), c.rows) << c.what;
    }
}

TEST(SyncRules, ConfirmationBoxIsNeverNarrowerThanItsButtonsOrTitle) {
    struct Case {
        S32 widest, confirm, icon, yes, no, width;
    };
    for (const Case& c : std::vector<Case>{
             {10, 80, 24, 40, 30, 144}, {10, 40, 24, 60, 50, 161}, {400, 80, 24, 40, 30, 420}})
        EXPECT_EQ(gwn_confirm_box_width(c.widest, c.confirm, c.icon, c.yes, c.no), c.width);
}

TEST(SyncRules, HighlightWrapsOnTheFirstAndLastRows) {
    struct Case {
        int from, rows, step, to;
    };
    for (const Case& c : std::vector<Case>{{0, 4, -1, 3}, {3, 4, 1, 0}, {1, 3, 1, 2}, {0, 2, 1, 1}})
        EXPECT_EQ(gwn_menu_move(c.from, c.rows, c.step), c.to) << c.from << " " << c.step;
}

// --- The participation check -----------------------------------------------------------

TEST_F(Sync, UniqueCountsOfTheParticipationCheck) {
    struct Case {
        const char* what;
        int unitSlots;          // waypoints stored in slots 0 .. n-1
        std::vector<int> holes; // of which these are removed again
        U16 linkSlots;
        int linkSame;            // link slots 0 .. k-1 hold the unit's waypoints
        std::vector<U16> extra;  // further link hashes after those
        std::vector<int> blocks; // hash registers read per block
        GwnUniqueCounts counts;
    };
    const std::vector<Case> cases{
        {"no waypoints against 30 slots", 0, {}, 30, 0, {}, {}, {0, 0, 30, 0}},
        {"a link slot unknown here, one empty", 1, {}, 3, 1, {0x1234, 0xFFFF}, {3}, {0, 0, 1, 0}},
        {"slots 3 and 7 empty", 10, {3, 7}, 12, 8, {}, {12}, {2, 0, 0, 0}},
        {"120 slots", 1, {}, 120, 0, {}, {50, 50, 20}, {1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        TearDown();
        log.clear();
        blocks.clear();
        regs.clear();
        SetUp();
        std::vector<U16> hashes, ids;
        for (int i = 0; i < c.unitSlots; ++i) {
            char name[16];
            snprintf(name, sizeof name, "W%d", i);
            ids.push_back(add(waypoint(name, i, i)));
        }
        for (int h : c.holes)
            T_NAV_vRemoveWaypoint(ids[static_cast<size_t>(h)], FALSE);
        for (int i = 0, k = 0; k < c.linkSame; ++i) {
            if (std::find(c.holes.begin(), c.holes.end(), i) != c.holes.end()) continue;
            hashes.push_back(T_NAV_TWR_u16HashWaypoint(T_NAV_pGetWaypoint(ids[size_t(i)])));
            ++k;
        }
        hashes.insert(hashes.end(), c.extra.begin(), c.extra.end());
        hashes.resize(c.linkSlots, 0);
        for (U16 at = 0; at < c.linkSlots; at += 50)
            blocks[static_cast<U16>(0x6000 + at)] =
                std::vector<U16>(hashes.begin() + at, hashes.end());
        found();
        link_storage(0, 0, c.linkSlots, 0);
        put("CNLC", NAVLINK_CONNECT_UNKNOWN);
        T_GATEWAY_NAV_vStartParticipating();
        serve();
        std::vector<int> read;
        for (const std::string& l : lines("read "))
            if (std::stoi(l.substr(5)) >= 0x6000 && std::stoi(l.substr(5)) < 0x6F00)
                read.push_back(std::stoi(l.substr(l.find('/') + 1)));
        EXPECT_EQ(read, c.blocks) << c.what;
        const GwnUniqueCounts u = gwn_unique_counts();
        EXPECT_EQ(std::vector<int>({u.unitWypts, u.unitRtes, u.qwWypts, u.qwRtes}),
                  std::vector<int>(
                      {c.counts.unitWypts, c.counts.unitRtes, c.counts.qwWypts, c.counts.qwRtes}))
            << c.what;
        EXPECT_EQ(gwn_view_state(), GWNAVDATA_SETUP_MENU) << c.what;
        EXPECT_FALSE(gwn_sync_state().local) << "the check is no synchronisation";
    }
}

TEST_F(Sync, RouteHashesEqualToNoneAndEmptySlots) {
    const std::vector<U16> ids{add(waypoint("A", 1, 1)), add(waypoint("B", 2, 2))};
    const U16 slot = add_route("R1", ids);
    ASSERT_NE(slot, 0xFFFF);
    found();
    link_storage(0, 0, 0, 4);
    const U16 own = T_NAV_TWR_u16HashRoute(T_NAV_pGetRoute(slot));
    blocks[0x6F00] = {0xFFFF, own, static_cast<U16>(own ^ 0x5A5A), 0};
    T_GATEWAY_NAV_vStartParticipating();
    serve();
    const GwnUniqueCounts u = gwn_unique_counts();
    EXPECT_EQ(u.unitRtes, 0) << "the unit's route is on the link";
    EXPECT_EQ(u.qwRtes, 1) << "one hash equal to none; 0xFFFF and 0 are empty slots";
}

TEST_F(Sync, AFailedHashBlockEndsAsAFailedSynchronisation) {
    add(waypoint("A", 1, 1));
    found();
    link_storage(0, 0, 10, 0);
    failAt = 0x6000;
    failReads = 1;
    T_GATEWAY_NAV_vStartParticipating();
    serve();
    EXPECT_NE(gwn_view_state(), GWNAVDATA_SETUP_MENU);
    EXPECT_FALSE(gwn_state().participating);
    EXPECT_EQ(gwtest::u32("CNLC"), NAVLINK_CONNECT_NONE);
}

// --- Synchronisations ----------------------------------------------------------------------

TEST_F(Sync, MergeReceivesSendsWhatIsMissingAndAsksTheLinkedUnitForItsTurn) {
    const WAYPOINT mine = waypoint("MINE", 10, 10), theirs = waypoint("LINK1", 20, 20),
                   both = waypoint("BOTH", 30, 30);
    add(mine);
    add(both);
    add(waypoint("TEMP", 40, 40, WP_KIND_TEMPORARY));
    found();
    link_storage(2, 0, 0, 0);
    blocks[0x1001] = record(theirs);
    blocks[0x1002] = record(both);
    regs[48] = 0, regs[49] = 9;
    g_gwn.local = NAVLINK_CONNECT_FULL;
    T_GATEWAY_NAV_vSendStartSync(TRUE, TRUE, GATEWAY_BOTH);
    serve();
    run_out();
    EXPECT_TRUE(stored(theirs));
    EXPECT_EQ(lines("write 369/17").size(), 1u) << "only the unit's own missing waypoint";
    const std::vector<U16> c = commands();
    ASSERT_GE(c.size(), 3u);
    EXPECT_EQ(c.front(), NDC_START_SYNC_TRACKING);
    EXPECT_EQ(c[1], NDC_STOP_SYNC_TRACKING);
    EXPECT_EQ(c.back(), NDC_START_REMOTE_TRACKED_SYNC);
    const PEERWEAVE_SYNC_RESULTS* r = gwn_sync_results();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->u16UnitWayptAdds, 1);
    EXPECT_TRUE(gwn_state().participating);
    EXPECT_EQ(gwtest::u32("SGNC"), 0u);
    EXPECT_EQ(gwtest::u32("SGSQ"), 9u);
    EXPECT_EQ(gwn_view_state(), GWNAVDATA_SYNC_COMPLETE);
}

// 26 unit waypoints, one of them used by a route kept here: 25 deletions
// as 10, 10 and 5 on three calls, and one lock.
TEST_F(Sync, KeepTheNetworksDataDeletesTenPerTickAndLocksWhatARouteUses) {
    std::vector<U16> ids;
    for (int i = 0; i < 26; ++i) {
        char name[8];
        snprintf(name, sizeof name, "U%d", i);
        ids.push_back(add(waypoint(name, i, i)));
    }
    const WAYPOINT keep = waypoint("KEEP", 99, 99, WP_KIND_WAYPOINT | WP_NOT_SHARED);
    add(keep);
    ROUTE local{};
    local.u32Word = 1 | RT_NOT_SHARED;
    local.u32DateTime = 5;
    strcpy(local.sName, "LOCAL");
    local.anWaypoint[0] = ids[25];
    const U16 localSlot = T_NAV_u16RouteAdd(&local);
    ASSERT_NE(localSlot, 0xFFFF);
    found();
    link_storage(0, 0, 0, 0);
    g_gwn.local = NAVLINK_CONNECT_FULL;
    T_GATEWAY_NAV_vSendStartSync(TRUE, TRUE, GATEWAY_RECEIVE);
    serve();
    const PEERWEAVE_SYNC_RESULTS* r = gwn_sync_results();
    ASSERT_NE(r, nullptr);
    std::vector<int> seen{r->u16UnitWayptDels};
    tick();
    seen.push_back(r->u16UnitWayptDels);
    tick();
    seen.push_back(r->u16UnitWayptDels);
    EXPECT_EQ(seen, std::vector<int>({10, 20, 25}));
    EXPECT_EQ(r->u16UnitWayptLocks, 1);
    EXPECT_EQ(r->u16UnitRouteDels, 0) << "a locked route stays";
    run_out();
    EXPECT_TRUE(stored(keep));
    const WAYPOINT* used = T_NAV_pGetWaypoint(T_NAV_pGetRoute(localSlot)->anWaypoint[0]);
    ASSERT_NE(used, nullptr);
    EXPECT_EQ(WP_KIND(used), WP_KIND_WAYPOINT) << "the route's point is still there";
    EXPECT_EQ(commands(), std::vector<U16>({NDC_START_SYNC_TRACKING, NDC_STOP_SYNC_TRACKING}))
        << "a receive writes no command at its finish";
}

TEST_F(Sync, KeepTheNetworksDataTakesTheLinksWaypointsInPlaceOfItsOwn) {
    const WAYPOINT own = waypoint("SYNB1", 5, 5), one = waypoint("LINK1", 10, 20),
                   two = waypoint("LINK2", 30, 40);
    add(own);
    found();
    link_storage(2, 0, 2, 0);
    blocks[0x1001] = record(one);
    blocks[0x1002] = record(two);
    g_gwn.local = NAVLINK_CONNECT_FULL;
    T_GATEWAY_NAV_vSendStartSync(TRUE, TRUE, GATEWAY_RECEIVE);
    serve();
    run_out();
    EXPECT_TRUE(stored(one));
    EXPECT_TRUE(stored(two));
    EXPECT_FALSE(stored(own));
    const PEERWEAVE_SYNC_RESULTS* r = gwn_sync_results();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->u16UnitWayptAdds, 2);
    EXPECT_EQ(r->u16UnitWayptDels, 1);
    EXPECT_TRUE(gwn_state().participating);
}

TEST_F(Sync, ReceivedWaypointsCountOnlyWhenStoredAndRoutesWithoutRoomAreDropped) {
    // A full store: every own slot taken.
    U16 last = 0;
    for (int i = 0; last != 0xFFFF; ++i) {
        char name[13];
        snprintf(name, sizeof name, "F%d", i);
        last = add(waypoint(name, i, 3 * i));
    }
    found();
    link_storage(1, 1, 0, 0);
    const WAYPOINT lost = waypoint("NOROOM", 5, 5);
    blocks[0x1001] = record(lost);
    // Route 1: a header of one point, the point, the trailer.
    std::vector<U16> head(17, 0);
    head[0] = 0, head[1] = 2, head[3] = 0, head[4] = 1, head[5] = 0, head[6] = 88;
    head[7] = ('R' << 8) | 'X';
    blocks[0x2020] = head;
    std::vector<U16> page{1, 2, 1};
    const std::vector<U16> rec = record(waypoint("POINT", 6, 6));
    page.insert(page.end(), rec.begin(), rec.end());
    blocks[0x2021] = page;
    blocks[0x2022] = {2, 2};
    g_gwn.local = NAVLINK_CONNECT_RECEIVE;
    T_GATEWAY_NAV_vSendStartSync(TRUE, FALSE, GATEWAY_RECEIVE);
    serve();
    run_out();
    const PEERWEAVE_SYNC_RESULTS* r = gwn_sync_results();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->u16UnitWayptAdds, 0) << "a waypoint that never arrived";
    EXPECT_EQ(r->u16UnitRouteAdds, 0);
    for (U16 s = 0; s < NAV_MAX_ROUTES; ++s) {
        const ROUTE* rt = T_NAV_pGetRoute(s);
        if (!rt || RT_IS_FREE(rt)) continue;
        for (U32 k = 0; k < RT_POINTS(rt); ++k)
            EXPECT_NE(rt->anWaypoint[k], 0xFFFF) << "route " << rt->sName;
    }
    EXPECT_FALSE(gwn_state().participating) << "a receive once leaves the unit apart";
}

TEST_F(Sync, TrackedDeletionLocksAWaypointThatARouteUses) {
    const WAYPOINT used = waypoint("USED", 1, 1), free = waypoint("FREE", 2, 2);
    const U16 a = add(used);
    add(free);
    ASSERT_NE(add_route("R", {a}), 0xFFFF);
    found();
    link_storage(0, 0, 2, 0);
    blocks[0x5000] = {2, 2};
    blocks[0x3000] = record(used);
    blocks[0x3001] = record(free);
    g_gwn.local = NAVLINK_CONNECT_FULL;
    T_GATEWAY_NAV_vSendStartSync(FALSE, TRUE, GATEWAY_TRACKED_SYNC);
    serve();
    run_out();
    const WAYPOINT* w = T_NAV_pGetWaypoint(a);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(WP_KIND(w), WP_KIND_WAYPOINT);
    EXPECT_TRUE(WP_IS_LOCKED(w));
    EXPECT_FALSE(stored(free));
    const PEERWEAVE_SYNC_RESULTS* r = gwn_sync_results();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->u16UnitWayptLocks, 1);
    EXPECT_EQ(r->u16UnitWayptDels, 1);
    EXPECT_EQ(commands(), std::vector<U16>({NDC_START_BULKDELETE_TRACKED}))
        << "the linked unit asked: the cycle closes with 3";
}

TEST_F(Sync, BulkDeleteRemovesRoutesFromTheLastAndLowersTheOfflineCountByTwo) {
    found();
    put("SGNC", 5);
    link_storage(0, 3, 0, 0);
    // The closing storage refused: a failed finish keeps SGNC as the work
    // left it.
    failAt = 48;
    failReads = 1000;
    peerweave_request(PeerweaveRequest::BulkDeleteAll);
    serve();
    run_out();
    std::vector<std::string> removes;
    for (const std::string& l : log)
        if (l.rfind("write 8", 0) == 0) removes.push_back(l);
    EXPECT_EQ(removes,
              std::vector<std::string>({"write 8288/1 3", "write 8256/1 2", "write 8224/1 1"}));
    EXPECT_EQ(gwtest::u32("SGNC"), 3u);
}

// The card import's bulk add: the flagged waypoints, then the flagged
// routes, go to the link's storage, nothing else; without taking part the
// lists are freed and nothing goes to the link task.
TEST_F(Sync, BulkAddSendsTheFlaggedWaypointsThenTheFlaggedRoutes) {
    const U16 a = add(waypoint("A", 1, 1)), b = add(waypoint("B", 2, 2)),
              c = add(waypoint("C", 3, 3));
    const U16 r = add_route("R", {a, c});
    ASSERT_NE(r, 0xFFFF);
    auto lists = [&] {
        auto* w = static_cast<U8*>(H_MEMORY_pvCalloc(NAV_MAX_WAYPOINTS, 1));
        auto* rt = static_cast<U8*>(H_MEMORY_pvCalloc(NAV_MAX_ROUTES, 1));
        w[a] = w[c] = 1;
        rt[r] = 1;
        return std::make_pair(w, rt);
    };
    auto [w, rt] = lists();
    T_GATEWAY_NAV_vStartBulkAdd(2, &w, 1, &rt);
    EXPECT_EQ(w, nullptr) << "freed while this unit does not take part";
    EXPECT_EQ(rt, nullptr);
    EXPECT_EQ(L_MBOX_Receive(M_GATEWAY_NAV), nullptr);

    found();
    ASSERT_TRUE(T_GATEWAY_NAV_bIsParticipating());
    link_storage(0, 0, 0, 0);
    // Room for routes on either side (nothing in the link fills this unit's
    // maximum counts).
    g_gwn.status.qwRteEmpty = 50;
    g_gwn.status.u1MaxRoutes = g_gwn.status.u2MaxRoutes = 50;
    std::tie(w, rt) = lists();
    T_GATEWAY_NAV_vStartBulkAdd(2, &w, 1, &rt);
    serve();
    run_out();
    // What went to the storage: the new waypoints' records (their first
    // registers) and the new routes' first pages.
    std::vector<std::string> stored;
    for (const std::string& l : log) {
        if (l.rfind("write 384/", 0) == 0) stored.push_back("route");
        if (l.rfind("write 369/", 0) != 0) continue;
        std::istringstream in(l.substr(l.find(' ', 6) + 1));
        std::vector<U16> values;
        for (U16 v; in >> v;)
            values.push_back(v);
        values.resize(GW_WAYPOINT_REGISTERS);
        stored.push_back(values == record(*T_NAV_pGetWaypoint(a))   ? "A"
                         : values == record(*T_NAV_pGetWaypoint(b)) ? "B"
                         : values == record(*T_NAV_pGetWaypoint(c)) ? "C"
                                                                    : "?");
    }
    EXPECT_EQ(stored, std::vector<std::string>({"A", "C", "route"}));
}

TEST_F(Sync, ExitDuringASynchronisationAsksAndNoReturnsToIt) {
    for (int i = 0; i < 12; ++i) {
        char name[8];
        snprintf(name, sizeof name, "S%d", i);
        add(waypoint(name, i, i));
    }
    keep_this_units_data_on_an_empty_link();
    ASSERT_TRUE(gwn_sync_state().local);
    key(0x0008);
    EXPECT_EQ(gwn_view_state(), GWNAVDATA_CONFIRM_3);
    key(0x0010, CURSOR_WEST);
    EXPECT_EQ(gwn_view_state(), GWNAVDATA_SYNC_VIEW);
    EXPECT_FALSE(gwn_sync_state().abort);
    const size_t sent = lines("write 369/17").size();
    key(0x0008);
    key(0x0010, CURSOR_EAST);
    EXPECT_TRUE(gwn_sync_state().abort);
    run_out();
    EXPECT_LE(lines("write 369/17").size(), sent + 1) << "the page in flight ends the work";
    EXPECT_FALSE(gwn_state().participating);
    EXPECT_EQ(gwtest::u32("CNLC"), NAVLINK_CONNECT_NONE);
}

// While a synchronisation runs, each drawing of its screen shows the next
// frame of the animation, the thirteenth the first again; the question
// over it does not move it.
TEST_F(Sync, TheSynchronisationScreenAnimatesOneFramePerDrawing) {
    add(waypoint("S0", 1, 1));
    keep_this_units_data_on_an_empty_link();
    ASSERT_TRUE(gwn_sync_state().local);
    BITMAP frame{};
    std::vector<U32> pixels(800 * 480 / 2);
    BITMAP* b = G_BUFFERS_pCreateBitmap(800, 480, &frame, pixels.data());
    std::vector<int> shown;
    for (int i = 0; i < 13; ++i) {
        T_GATEWAY_NAV_vDrawSyncView(b, nullptr);
        shown.push_back(gwn_sync_icon_frame());
    }
    for (size_t i = 1; i < 12; ++i)
        EXPECT_EQ(shown[i], (shown[i - 1] + 1) % 12) << i;
    EXPECT_EQ(shown[12], shown[0]);
    key(0x0008);
    ASSERT_EQ(gwn_view_state(), GWNAVDATA_CONFIRM_3);
    T_GATEWAY_NAV_vDrawSyncView(b, nullptr);
    EXPECT_EQ(gwn_sync_icon_frame(), shown[12]);
    key(0x0010, CURSOR_WEST);
    run_out();
}

TEST_F(Sync, KeepThisUnitsDataDeletesWhatTheLinkHeldBeforeAndSendOnceDeletesNothing) {
    add(waypoint("MINE", 1, 1));
    struct Case {
        const char* what;
        NAVLINK_CONNECTION_MODE mode;
        BOOLEAN full;
        std::vector<std::string> deletes;
        std::vector<U16> commands;
        bool participating;
    };
    // Link slot 0 held a waypoint before; slot 1 is the one this unit wrote.
    const std::vector<Case> cases{
        {"keep this unit's data",
         NAVLINK_CONNECT_FULL,
         TRUE,
         {"write 12288/1 0"},
         {NDC_START_SYNC_TRACKING, NDC_STOP_SYNC_TRACKING, NDC_START_REMOTE_TRACKED_SYNC},
         true},
        {"send once",
         NAVLINK_CONNECT_SEND,
         FALSE,
         {},
         {NDC_START_SYNC_TRACKING, NDC_STOP_SYNC_TRACKING, NDC_START_REMOTE_TRACKED_SYNC},
         false},
    };
    found();
    for (const Case& c : cases) {
        log.clear();
        link_storage(1, 0, 2, 0);
        blocks[0x5000] = {8, 1};
        g_gwn.local = c.mode;
        T_GATEWAY_NAV_vSendStartSync(TRUE, c.full, GATEWAY_SEND);
        serve();
        run_out();
        EXPECT_EQ(lines("write 12288/1"), c.deletes) << c.what;
        EXPECT_EQ(lines("write 12289/1"), std::vector<std::string>()) << c.what;
        EXPECT_EQ(lines("read 20480/").empty(), !c.full) << c.what << ": the tracking is read";
        EXPECT_EQ(commands(), c.commands) << c.what;
        EXPECT_EQ(gwn_state().participating, c.participating) << c.what;
    }
}

TEST_F(Sync, ErasePeerweaveAsksTwiceThenErasesTheLink) {
    found();
    peerweave_request(PeerweaveRequest::ErasePeerweave);
    serve();
    EXPECT_EQ(gwn_view_state(), GWNAVDATA_CONFIRM_1);
    key(0x0010, CURSOR_EAST);
    EXPECT_EQ(gwn_view_state(), GWNAVDATA_CONFIRM_2);
    gwtest::drain(M_GATEWAY);
    key(0x0010, CURSOR_EAST);
    EXPECT_EQ(gwn_view_state(), GWNAVDATA_NO_VIEW);
    bool erase = false;
    while (MSGHEADER* h = L_MBOX_Receive(M_GATEWAY)) {
        auto* d = reinterpret_cast<GATEWAY_DATA_MESSAGE*>(h);
        erase = erase || d->datatype == GW_ND_Erase_Peerweave;
        mail_dispose(h);
    }
    EXPECT_TRUE(erase);
    // West on the first question gives the screen back and erases nothing.
    peerweave_request(PeerweaveRequest::ErasePeerweave);
    serve();
    key(0x0010, CURSOR_WEST);
    EXPECT_EQ(gwn_view_state(), GWNAVDATA_NO_VIEW);
}

TEST_F(Sync, LosingTheLinkedUnitDuringItsSynchronisationStartsATrackedOneHere) {
    found();
    ASSERT_TRUE(gwn_state().participating);
    const U8 on = 1;
    gw_send_data(M_GATEWAY_NAV, GW_ND_Remote_SyncStatus, &on, 1);
    serve();
    ASSERT_TRUE(T_GATEWAY_NAV_bIsSyncInProgress());
    log.clear();
    link_storage(0, 0, 0, 0);
    put("RONL", 0);
    pump();
    EXPECT_TRUE(gwn_sync_state().local);
    EXPECT_TRUE(gwn_sync_state().initiatedLocal) << "it is this unit's own synchronisation";
    serve();
    EXPECT_FALSE(lines("read 50/8").empty()) << "the tracked synchronisation's opening storage";
    run_out();
    EXPECT_TRUE(gwn_state().participating);
}

// Both units synchronise at once: the linked unit's request for a tracked
// synchronisation comes while this unit's merge runs. It is not lost: it
// runs once the merge has ended and its end command is taken.
TEST_F(Sync, TheLinkedUnitsRequestDuringAnOwnSynchronisationRunsAfterIt) {
    add(waypoint("MINE", 10, 10));
    found();
    link_storage(0, 0, 0, 0);
    g_gwn.local = NAVLINK_CONNECT_FULL;
    T_GATEWAY_NAV_vSendStartSync(TRUE, TRUE, GATEWAY_BOTH);
    serve();
    ASSERT_TRUE(gwn_sync_state().local);
    T_GATEWAY_NAV_vProcessNavDataSyncCmd(NDC_START_REMOTE_TRACKED_SYNC);
    serve();
    ASSERT_NE(gwn_sync_data(), nullptr) << "the own synchronisation goes on";
    EXPECT_EQ(gwn_sync_data()->eSyncMode, GATEWAY_BOTH) << "the own synchronisation goes on";
    run_out();
    // The merge's opening storage, then the tracked one's.
    EXPECT_EQ(lines("read 50/8").size(), 2u);
    EXPECT_FALSE(gwn_sync_state().local);
    EXPECT_TRUE(gwn_state().participating);
}

// Both units start at once: the linked unit's flag comes while this unit's
// merge runs. The merge goes on as this unit's own (the linked unit is told
// to take what it wrote), the linked unit stays marked until its own end,
// and then this unit reads the link's data once more, without tracking, for
// what the linked unit wrote after this unit had read it.
TEST_F(Sync, SynchronisationsStartedAtOnceBothEndAndTheLinkIsReadAgain) {
    add(waypoint("MINE", 10, 10));
    found();
    link_storage(0, 0, 0, 0);
    g_gwn.local = NAVLINK_CONNECT_FULL;
    T_GATEWAY_NAV_vSendStartSync(TRUE, TRUE, GATEWAY_BOTH);
    serve();
    ASSERT_TRUE(gwn_sync_state().local);
    U8 flag = 1;
    gw_send_data(M_GATEWAY_NAV, GW_ND_Remote_SyncStatus, &flag, 1);
    serve();
    EXPECT_TRUE(gwn_sync_state().initiatedLocal) << "the merge is still this unit's own";
    run_out();
    EXPECT_EQ(commands().back(), NDC_START_REMOTE_TRACKED_SYNC) << "the linked unit catches up";
    EXPECT_TRUE(T_GATEWAY_NAV_bIsSyncInProgress()) << "the linked unit has not ended";
    EXPECT_EQ(lines("read 50/8").size(), 1u);

    log.clear();
    flag = 0;
    gw_send_data(M_GATEWAY_NAV, GW_ND_Remote_SyncStatus, &flag, 1);
    serve();
    tick(8);
    run_out();
    EXPECT_EQ(lines("read 50/8").size(), 1u) << "the link read again";
    EXPECT_TRUE(commands().empty()) << "without tracking";
    EXPECT_FALSE(T_GATEWAY_NAV_bIsSyncInProgress());
    EXPECT_TRUE(gwn_state().participating);
    // Once only.
    log.clear();
    tick(8);
    EXPECT_TRUE(lines("read 50/8").empty());
}

// A choice made while the linked unit synchronises waits for its end.
TEST_F(Sync, AChoiceWhileTheLinkedUnitSynchronisesWaitsForIt) {
    choose_while_the_linked_unit_synchronises([&] {
        tick(3);
        EXPECT_TRUE(lines("read 50/8").empty());
        EXPECT_FALSE(gwn_sync_state().local);
    });
    EXPECT_EQ(lines("read 50/8").size(), 1u);
    EXPECT_EQ(commands(), std::vector<U16>({NDC_START_SYNC_TRACKING, NDC_STOP_SYNC_TRACKING}));
    EXPECT_TRUE(gwn_state().participating);
}

// Cancelled while it waits, it never starts.
TEST_F(Sync, AChoiceCancelledWhileItWaitsForTheLinkedUnitNeverStarts) {
    choose_while_the_linked_unit_synchronises([] { gwn_cancel_sync(); });
    EXPECT_TRUE(lines("read 50/8").empty());
    EXPECT_TRUE(commands().empty());
    EXPECT_FALSE(gwn_sync_state().local);
}

TEST_F(Sync, OwnCapacityAnswersTheStore) {
    add(waypoint("A", 1, 1));
    add(waypoint("B", 2, 2, WP_KIND_WAYPOINT | WP_NOT_SHARED));
    found();
    EXPECT_EQ(gwn_status()->u1MaxWaypoints, 2950);
    EXPECT_EQ(gwn_status()->u1MaxRoutes, 50);
    EXPECT_EQ(T_GATEWAY_NAV_s16AvailableLocalWaypoints(), 2948);
    EXPECT_EQ(T_GATEWAY_NAV_s16AvailableLocalRoutes(), 50);
}

} // namespace test_gateway_sync
