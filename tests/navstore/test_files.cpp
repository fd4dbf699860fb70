// Flash record files: what a restart reloads, what the scan accepts,
// removes or ignores, the store-demonstration guard and the track loader.
#include "core/runtime/l_mutex.h"
#include "navstore/codec/nav_codec.h"
#include "navstore/store/t_nav_store_internal.h"
#include "navstore/store/t_nav_nvram.h"
#include "navstore/store/t_nav_store.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore_test.h"

#include <cstring>
#include <memory>
#include <thread>

namespace {

using Bytes = std::vector<unsigned char>;

Bytes file_of(U8 type, U8 version, U16 index, const U8* rec, size_t n, U32 format = 0x00024210) {
    Bytes b(8 + n);
    const FILE_HEADER h{format, type, version, index};
    nav_put_file_header(&h, b.data());
    memcpy(b.data() + 8, rec, n);
    return b;
}

Bytes waypoint_file(U16 index, const WAYPOINT& w, U32 format = 0x00024210) {
    U8 rec[28];
    nav_put_slot(&w, rec, NavOrder::Little);
    return file_of(2, 3, index, rec, 28, format);
}

Bytes route_file(U16 index, const ROUTE& r) {
    U8 rec[128];
    nav_put_route(&r, rec, NavOrder::Little);
    return file_of(3, 3, index, rec, 128);
}

Bytes track_file(U16 index, const TRACK& t) {
    std::vector<U8> rec(NAV_TRACK_BYTES);
    nav_put_track(&t, rec.data());
    return file_of(1, 3, index, rec.data(), rec.size());
}

Bytes lorpath_file(U16 index, const LORPATH& p) {
    std::vector<U8> rec(NAV_LORPATH_BYTES);
    nav_put_lorpath(&p, rec.data());
    return file_of(4, 1, index, rec.data(), rec.size());
}

// Everything a restart must bring back, as bytes.
struct Snapshot {
    std::vector<U8> slots, routes, backups, tracks, paths;
    std::vector<S32> numbers;
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot() {
    Snapshot s;
    U8 buf[NAV_LORPATH_BYTES];
    for (U16 i = 0; i < NAV_MAX_WAYPOINTS; ++i) {
        WAYPOINT* w = T_NAV_pGetWaypoint(i);
        if (WP_KIND(w) == WP_KIND_FREE) continue; // a free slot's leftovers do not persist
        nav_put_slot(w, buf, NavOrder::Little);
        s.slots.insert(s.slots.end(), buf, buf + 28);
        s.numbers.push_back(T_NAV_TWR_pu16GetWaypointsHash()[i]);
    }
    for (U16 i = 0; i < NAV_MAX_ROUTES; ++i) {
        nav_put_route(T_NAV_pGetRoute(i), buf, NavOrder::Little);
        s.routes.insert(s.routes.end(), buf, buf + 128);
        nav_put_route(T_NAV_pGetOldRoute(i), buf, NavOrder::Little);
        s.backups.insert(s.backups.end(), buf, buf + 128);
        nav_put_track_header(T_NAV_pGetTrackHeader(i), buf);
        s.tracks.insert(s.tracks.end(), buf, buf + 60);
        nav_put_lorpath(T_NAV_pGetLorpath(i), buf);
        s.paths.insert(s.paths.end(), buf, buf + NAV_LORPATH_BYTES);
    }
    S32 a, b, c;
    T_NAV_vGetWaypointStatus(&a, &b, &c);
    s.numbers.insert(s.numbers.end(), {a, b, c});
    s.numbers.push_back(T_NAV_vGetRouteStatus(&a, &b, &c));
    s.numbers.insert(s.numbers.end(),
                     {a, b, c, T_NAV_TWR_u16GetMaxUsedWaypoint(), T_NAV_TWR_u16GetLorpathCount(),
                      T_NAV_s16GetMaxShareWaypointIndex(), T_NAV_s16GetMinLockWaypointIndex(),
                      T_NAV_s16GetMaxShareRouteIndex(), T_NAV_s16GetMinLockRouteIndex()});
    return s;
}

class NavFiles : public NavStoreTest {};

TEST_F(NavFiles, RestartReloadsIdenticalTables) {
    std::vector<U16> ids;
    for (int i = 0; i < 20; ++i) {
        WAYPOINT w = make_waypoint(i % 5 == 4 ? WP_KIND_MOB : WP_KIND_WAYPOINT, "", 1000 * i,
                                   -500 * i, 100 + i);
        if (i % 3 == 0) w.u8Status |= WP_NOT_SHARED;
        if (i % 4 == 0) w.u8Status |= WP_HIDE;
        ids.push_back(T_NAV_u16WaypointAdd(&w, FALSE, FALSE));
        ASSERT_NE(ids.back(), NAV_NO_ID);
    }
    ROUTE shared = make_route({ids[1], ids[2], ids[4]}, "Shared");
    ROUTE locked = make_route({ids[0], ids[3]}, "Locked", true);
    ASSERT_NE(T_NAV_u16RouteAdd(&shared), NAV_NO_ID);
    ASSERT_NE(T_NAV_u16RouteAdd(&locked), NAV_NO_ID);
    auto t = std::make_unique<TRACK>();
    memset(t.get(), 0, sizeof(TRACK));
    for (int i = 0; i < 30; ++i)
        U_NAV_vAddTrackPoint(t.get(), 100 * i, 50 * i, static_cast<U16>(i), i == 10);
    ASSERT_EQ(T_NAV_nAddTrack(t.get(), 4242, "Trip", FALSE), 0);
    auto p = std::make_unique<LORPATH>();
    memset(p.get(), 0, sizeof(LORPATH));
    p->tHeader.nCount = 2;
    p->tHeader.u64UID = 0x0000600000000005ull;
    strcpy(p->tHeader.sName, "Path");
    p->aTrackPoints[1] = POINT{7, 8};
    ASSERT_EQ(T_NAV_u16LorpathAdd(p.get()), 0);
    WAYPOINT temp = make_waypoint(WP_KIND_TEMPORARY, "Temp", 5, 5);
    const U16 tempSlot = T_NAV_u16WaypointAdd(&temp, FALSE, FALSE);
    ASSERT_NE(tempSlot, NAV_NO_ID);
    EXPECT_FALSE(nav_file_exists("/usr/korvid/wpts/" + std::to_string(tempSlot)));
    ASSERT_TRUE(T_NAV_bDeleteTemporaryWaypoint(tempSlot)); // temporaries do not survive

    // The callers file what they create; what no group holds is collected.
    T_NAV_GROUP_DATA_vLinkAllTwrIntoRootGroup();
    const Snapshot before = snapshot();
    restart();
    EXPECT_TRUE(snapshot() == before);
    auto* body = T_NAV_NVRAM_pLoadTrack(0);
    EXPECT_EQ(body->sHeader.u16Count, t->sHeader.u16Count);
    EXPECT_EQ(0, memcmp(body->aDelta, t->aDelta, sizeof t->aDelta));
    T_NAV_NVRAM_vReleaseTrack();
}

TEST_F(NavFiles, ScanFillsByHeaderIndexAndRemovesOrKeepsBadFiles) {
    const WAYPOINT w = make_waypoint(WP_KIND_WAYPOINT, "Seventeen");
    nav_write_file("/usr/korvid/wpts/17", waypoint_file(4, w));
    nav_write_file("/usr/korvid/wpts/18", waypoint_file(5, w, 0x00024211)); // wrong format word
    nav_write_file("/usr/korvid/wpts/19", waypoint_file(3000, w));          // index out of range
    Bytes other = waypoint_file(6, w);
    other[4] = 9; // unknown type
    nav_write_file("/usr/korvid/wpts/20", other);
    const ROUTE r = make_route({4}, "R");
    nav_write_file("/usr/korvid/routes/50", route_file(50, r));
    nav_write_file("/usr/korvid/wpts/.new7", waypoint_file(7, w)); // a save cut by a kill
    restart();
    EXPECT_STREQ(T_NAV_pGetWaypoint(4)->sName, "Seventeen");
    EXPECT_EQ(WP_KIND(T_NAV_pGetWaypoint(5)), WP_KIND_FREE);
    EXPECT_EQ(WP_KIND(T_NAV_pGetWaypoint(6)), WP_KIND_FREE);
    EXPECT_EQ(WP_KIND(T_NAV_pGetWaypoint(7)), WP_KIND_FREE);
    EXPECT_TRUE(nav_file_exists("/usr/korvid/wpts/17"));
    EXPECT_FALSE(nav_file_exists("/usr/korvid/wpts/18"));
    EXPECT_FALSE(nav_file_exists("/usr/korvid/wpts/19"));
    EXPECT_TRUE(nav_file_exists("/usr/korvid/wpts/20"));
    EXPECT_FALSE(nav_file_exists("/usr/korvid/routes/50"));
    EXPECT_FALSE(nav_file_exists("/usr/korvid/wpts/.new7"));
}

TEST_F(NavFiles, RecordsThatWouldOverrunTheirArraysOrAreCutShortAreIgnored) {
    ROUTE r = make_route({1, 2}, "Big");
    r.u32Word = 51;
    nav_write_file("/usr/korvid/routes/3", route_file(3, r));
    const ROUTE ok = make_route({1}, "Fifty");
    Bytes cut = route_file(4, ok);
    cut.resize(8 + 100);
    nav_write_file("/usr/korvid/routes/4", cut);
    nav_write_file("/usr/korvid/wpts/9", Bytes{0x10, 0x42, 0x02});

    auto t = std::make_unique<TRACK>();
    memset(t.get(), 0, sizeof(TRACK));
    t->sHeader.u16Count = 21837;
    nav_write_file("/usr/korvid/tracks/1", track_file(1, *t));
    t->sHeader.u16Count = 3;
    t->sHeader.u16FirstDelta = 21835;
    nav_write_file("/usr/korvid/tracks/2", track_file(2, *t));
    t->sHeader.u16FirstDelta = 0;
    Bytes shortTrack = track_file(3, *t);
    shortTrack.resize(8 + 60); // a header without its body
    nav_write_file("/usr/korvid/tracks/3", shortTrack);
    t->sHeader.u16Count = 21836;
    t->sHeader.u16FirstDelta = 21834;
    nav_write_file("/usr/korvid/tracks/4", track_file(4, *t));

    auto p = std::make_unique<LORPATH>();
    memset(p.get(), 0, sizeof(LORPATH));
    p->tHeader.nCount = 353;
    nav_write_file("/usr/korvid/lorpaths/0", lorpath_file(0, *p));
    p->tHeader.nCount = 352;
    nav_write_file("/usr/korvid/lorpaths/1", lorpath_file(1, *p));
    restart_flat();
    EXPECT_TRUE(RT_IS_FREE(T_NAV_pGetRoute(3)));
    EXPECT_TRUE(RT_IS_FREE(T_NAV_pGetRoute(4)));
    EXPECT_EQ(WP_KIND(T_NAV_pGetWaypoint(9)), WP_KIND_FREE);
    EXPECT_EQ(T_NAV_pGetTrackHeader(1)->u16Count, 0);
    EXPECT_EQ(T_NAV_pGetTrackHeader(2)->u16Count, 0);
    EXPECT_EQ(T_NAV_pGetTrackHeader(3)->u16Count, 0);
    EXPECT_EQ(T_NAV_pGetTrackHeader(4)->u16Count, 21836); // the largest whole ring is fine
    EXPECT_EQ(T_NAV_pGetLorpath(0)->tHeader.nCount, 0u);
    EXPECT_EQ(T_NAV_pGetLorpath(1)->tHeader.nCount, 352u);
    // Every walk over the kept records stays inside its arrays (the sanitizer
    // build checks it): a sorted list and a search touch them all.
    U16 idx[50];
    S32 n = 0;
    T_NAV_vGetTracks(&n, idx, 50);
    EXPECT_EQ(n, 1);
    T_NAV_vSetAllLorpathClosest();
}

// Waypoint files of record version 2: a position-hold point ("SV...") kept
// with the ice-hole icon gets its own icon back at start, and each older
// file is written again in the current version. Current files and
// temporary points are not written.
TEST_F(NavFiles, StartUpMendsVersionTwoPositionHoldIconsAndRewritesOlderWaypointFiles) {
    const struct {
        U16 slot;
        U8 status;
        const char* name;
        U8 version, icon;
        U8 wantIcon, wantFileVersion;
    } cases[] = {
        {5, WP_KIND_WAYPOINT, "SV001", 2, 31, 71, 3},  {6, WP_KIND_MOB, "WP001", 2, 31, 31, 3},
        {7, WP_KIND_WAYPOINT, "SV002", 2, 30, 30, 3},  {8, WP_KIND_WAYPOINT, "SV003", 3, 31, 31, 3},
        {9, WP_KIND_TEMPORARY, "SV004", 2, 31, 71, 2},
    };
    std::vector<Bytes> written;
    for (const auto& c : cases) {
        WAYPOINT w = make_waypoint(c.status, c.name);
        w.u8Icon = c.icon;
        U8 rec[NAV_WAYPOINT_BYTES];
        nav_put_slot(&w, rec, NavOrder::Little);
        written.push_back(file_of(2, c.version, c.slot, rec, sizeof rec));
        nav_write_file("/usr/korvid/wpts/" + std::to_string(c.slot), written.back());
    }
    restart_flat();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(T_NAV_pGetWaypoint(c.slot)->u8Icon, c.wantIcon);
        const Bytes file = nav_read_file("/usr/korvid/wpts/" + std::to_string(c.slot));
        ASSERT_EQ(file.size(), 8u + NAV_WAYPOINT_BYTES);
        EXPECT_EQ(file[5], c.wantFileVersion);
        if (c.wantFileVersion == c.version) {
            EXPECT_EQ(file, written[i]) << "a file that needs no rewrite is left alone";
        } else {
            EXPECT_EQ(file[8 + 1], c.wantIcon) << "the mended icon is what the flash keeps";
        }
    }
}

TEST_F(NavFiles, StoreDemoStateChangesMemoryButNotTheFlashUnlessOverridden) {
    H_DATABASE_bUpdateValueU32(FCID("CCST"), 6, P_NORMAL);
    WAYPOINT w = make_waypoint(WP_KIND_WAYPOINT, "Demo");
    const U16 slot = T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
    ASSERT_NE(slot, NAV_NO_ID);
    EXPECT_STREQ(T_NAV_pGetWaypoint(slot)->sName, "Demo");
    const std::string file = "/usr/korvid/wpts/" + std::to_string(slot);
    EXPECT_FALSE(nav_file_exists(file));
    T_NAV_vSaveWaypoint(slot, &w, TRUE, FALSE);
    EXPECT_TRUE(nav_file_exists(file));
    H_DATABASE_vDeleteEntry(FCID("CCST")); // no state: nothing is written
    WAYPOINT x = make_waypoint(WP_KIND_WAYPOINT, "NoState", 77);
    const U16 s2 = T_NAV_u16WaypointAdd(&x, FALSE, FALSE);
    ASSERT_NE(s2, NAV_NO_ID);
    EXPECT_FALSE(nav_file_exists("/usr/korvid/wpts/" + std::to_string(s2)));
    H_DATABASE_bUpdateValueU32(FCID("CCST"), 6, P_NORMAL);
    EXPECT_TRUE(T_NAV_bDeleteWaypoint(slot, FALSE));
    EXPECT_TRUE(nav_file_exists(file)); // the demo never removes either
}

TEST_F(NavFiles, MissingTrackLoadsEmptyAndTheBufferIsReleased) {
    TRACK* t = T_NAV_NVRAM_pLoadTrack(7);
    EXPECT_EQ(t->sHeader.u16Count, 0);
    T_NAV_NVRAM_vReleaseTrack();
    ERC other = 1;
    std::thread([&] {
        other = L_MUTEX_Lock(RES_STATIC_TRACK);
        if (other == 0) L_MUTEX_Unlock(RES_STATIC_TRACK);
    }).join();
    EXPECT_EQ(other, 0);
}

TEST_F(NavFiles, EraseRemovesTheFoldersInProcess) {
    WAYPOINT w = make_waypoint(WP_KIND_WAYPOINT, "Gone");
    ASSERT_NE(T_NAV_u16WaypointAdd(&w, FALSE, FALSE), NAV_NO_ID);
    T_NAV_NVRAM_vErase();
    for (const char* d : {"wpts", "routes", "tracks", "cr_track", "lorpaths"})
        EXPECT_FALSE(nav_file_exists(std::string("/usr/korvid/") + d)) << d;
    T_NAV_NVRAM_vInit();
    EXPECT_TRUE(nav_file_exists("/usr/korvid/cr_track"));
}

} // namespace
