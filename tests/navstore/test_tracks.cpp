// Saved tracks with their display settings, recorded paths, the
// back-track path and the nearest AIS target.
#include "ais_test.h"
#include "nav/maths/nv_navig.h"
#include "navstore/store/t_nav_ais.h"
#include "navstore/store/t_nav_nvram.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_store.h"
#include "navstore_test.h"

#include "nmea/ais/t_nmea_ais.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

class NavTracks : public NavStoreTest {
  protected:
    std::unique_ptr<TRACK> track(int points, S32 step = 100) {
        auto t = std::make_unique<TRACK>();
        memset(t.get(), 0, sizeof(TRACK));
        for (int i = 0; i < points; ++i)
            U_NAV_vAddTrackPoint(t.get(), step * i, 0, 0, FALSE);
        return t;
    }
    U32 item(const char* key) {
        U32 v = 0;
        H_DATABASE_bFetchU32(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), &v, nullptr, nullptr);
        return v;
    }
};

TEST_F(NavTracks, TracksTakeDefaultNamesAndAFullTableWritesNothing) {
    for (int i = 0; i < 50; ++i) {
        auto t = track(3);
        ASSERT_EQ(T_NAV_nAddTrack(t.get(), 10, nullptr, FALSE), i);
    }
    EXPECT_STREQ(T_NAV_pGetTrackHeader(10)->sName, "11");
    EXPECT_TRUE(T_NAV_bDeleteLorpath(0, FALSE) == FALSE);
    T_NAV_vDeleteTrack(49, FALSE);
    T_NAV_NVRAM_vErase();
    T_NAV_NVRAM_vInit();
    auto t = track(3);
    EXPECT_EQ(T_NAV_nAddTrack(t.get(), 10, "x", FALSE), 49);
    auto u = track(3);
    EXPECT_EQ(T_NAV_nAddTrack(u.get(), 10, "y", FALSE), NAV_NO_ID);
    EXPECT_FALSE(nav_file_exists("/usr/korvid/tracks/0"));
    EXPECT_TRUE(nav_file_exists("/usr/korvid/tracks/49"));
    // A long name is cut to 19 characters and ended.
    T_NAV_vRenameTrack(49, "abcdefghijklmnopqrstuvwxyz");
    EXPECT_STREQ(T_NAV_pGetTrackHeader(49)->sName, "abcdefghijklmnopqrs");
    TRACK* body = T_NAV_NVRAM_pLoadTrack(49);
    EXPECT_STREQ(body->sHeader.sName, "abcdefghijklmnopqrs");
    EXPECT_EQ(body->sHeader.u16Count, 3);
    T_NAV_NVRAM_vReleaseTrack();
}

TEST_F(NavTracks, DisplaySettingsLiveInNibblesAndBits) {
    H_DATABASE_bUpdateValueU32(FCID("SNTV"), 0, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SNV2"), 0, P_NORMAL);
    T_NAV_vDeleteTrack(35, FALSE);
    EXPECT_EQ(item("SNV2"), 1u << 3);
    EXPECT_EQ(T_NAV_nGetTrackColor(12), 16);
    EXPECT_EQ(T_NAV_nGetTrackStyle(12), 4);
    T_NAV_bSetTrackColor(12, 5);
    EXPECT_EQ(item("SNC2"), 5u << 16) << "only the track's nibble is stored";
    EXPECT_EQ(T_NAV_nGetTrackColor(12), 5);
    EXPECT_EQ(T_NAV_nGetTrackColor(13), 0);
    H_DATABASE_bUpdateValueU32(FCID("SNDS"), 2, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SNRC"), 7, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SNDV"), 0x100, P_NORMAL); // low byte 0: hidden
    auto t = track(2);
    const U16 i = T_NAV_nAddTrack(t.get(), 1, "T", FALSE);
    EXPECT_EQ(T_NAV_nGetTrackStyle(i), 2);
    EXPECT_EQ(T_NAV_nGetTrackColor(i), 7);
    EXPECT_FALSE(T_NAV_bGetTrackVisibility(i));
    S32 it = -1;
    const TRACK_HEADER* h = nullptr;
    const POINT centre{0, 0};
    while (T_NAV_bScanVisibleTracks(&centre, 1000, &it, &h))
        EXPECT_NE(it, i) << "a hidden track is not scanned";
    T_NAV_vSetTrackVisibility(i, TRUE);
    it = -1;
    ASSERT_TRUE(T_NAV_bScanVisibleTracks(&centre, 1000, &it, &h));
}

TEST_F(NavTracks, RecordedPathsAddFindNearbyAndDelete) {
    auto p = std::make_unique<LORPATH>();
    memset(p.get(), 0, sizeof(LORPATH));
    p->tHeader.nCount = 3;
    strcpy(p->tHeader.sName, "Shore");
    p->aTrackPoints[0] = POINT{1000, 1000};
    p->aTrackPoints[1] = POINT{2000, 1000};
    p->aTrackPoints[2] = POINT{3000, 1000};
    p->tHeader.u32Visible = 1;
    p->tHeader.u32DateTime = 5;
    const U16 i = T_NAV_u16SaveLorpathFromQuillon(p.get());
    ASSERT_EQ(i, 0);
    EXPECT_EQ(T_NAV_pGetLorpath(0)->tHeader.u32Style, 1u);
    EXPECT_TRUE(T_NAV_GROUP_DATA_bIsInAnyGroup(0x4C00)) << "filed into the default group";
    EXPECT_EQ(T_NAV_u16FindLorpath(T_NAV_pGetLorpath(0)), 0);
    EXPECT_EQ(T_NAV_nFindNearbyLorpath(POINT{2050, 1000}, 100, 100), NAV_NO_ID)
        << "not drawn on the chart";
    T_NAV_pGetLorpath(0)->tHeader.u32DisplayedOnChart = 1;
    EXPECT_EQ(T_NAV_nFindNearbyLorpath(POINT{2050, 1000}, 100, 100), 0);
    EXPECT_EQ(T_NAV_pGetLorpath(0)->tHeader.u32ClosestTP, 1u);
    EXPECT_TRUE(T_NAV_bDeleteLorpath(0, FALSE));
    EXPECT_FALSE(nav_file_exists("/usr/korvid/lorpaths/0"));
    LORPATH big = *p;
    big.tHeader.nCount = 353;
    EXPECT_EQ(T_NAV_u16LorpathAdd(&big), NAV_NO_ID);
}

TEST_F(NavTracks, BackTrackTakesPointsNewestFirstAndStopsAtAGap) {
    // Map metres near the equator are close to metres.
    auto t = track(5, 10);
    g_fake.currentTrack = t.get();
    T_NAV_TWR_vCreateBackTrackLpth(3.0f);
    const LORPATH* p = T_NAV_pGetLorpath(0);
    ASSERT_EQ(p->tHeader.nCount, 5u);
    EXPECT_EQ(p->aTrackPoints[0].x, 40);
    EXPECT_EQ(p->aTrackPoints[4].x, 0);
    EXPECT_STREQ(p->tHeader.sName, "LP0001");
    EXPECT_EQ(g_fake.count("FollowBackTrack 0"), 1);
    // A jump of 300 m (more than an eighth of a statute mile) ends the path.
    auto g = std::make_unique<TRACK>();
    memset(g.get(), 0, sizeof(TRACK));
    for (S32 x : {0, 10, 20, 320, 330, 340})
        U_NAV_vAddTrackPoint(g.get(), x, 0, 0, FALSE);
    g_fake.currentTrack = g.get();
    T_NAV_TWR_vCreateBackTrackLpth(3.0f);
    const LORPATH* q = T_NAV_pGetLorpath(1);
    EXPECT_EQ(q->tHeader.nCount, 3u);
    EXPECT_STREQ(q->tHeader.sName, "LP0002");
    g_fake.currentTrack = nullptr;
}

// Each target narrows the search to its distance, so of two at the same
// distance the later in the pool (the higher MMSI) is the answer; a target
// right at the point is not given up for a farther one.
TEST_F(NavTracks, NearestAisTargetTakesTheLaterOfEqualDistances) {
    struct Target {
        long long mmsi;
        double north; // degrees from the point
        bool position = true;
    };
    struct Case {
        const char* what;
        bool shown;
        double limitNm;
        std::vector<Target> targets;
        long long found; // 0: none
    };
    // 0.01 degrees of latitude are 0.6 nautical miles.
    const std::vector<Case> cases{
        {"two at one spot: the later", true, 0, {{201000001, 0.01}, {201000002, 0.01}}, 201000002},
        {"nearer first", true, 0, {{201000001, 0.01}, {201000002, 0.02}}, 201000001},
        {"nearer later", true, 0, {{201000001, 0.02}, {201000002, 0.01}}, 201000002},
        {"at the point, then farther", true, 0, {{201000001, 0}, {201000002, 0.02}}, 201000001},
        {"beyond the limit", true, 0.5, {{201000001, 0.01}}, 0},
        {"within the limit", true, 1.0, {{201000001, 0.01}}, 201000001},
        {"no position", true, 0, {{201000001, 0.01, false}}, 0},
        {"targets not shown", false, 0, {{201000001, 0.01}}, 0},
    };
    const POSITION at{50.0, -4.0};
    POINT pt{};
    ASSERT_FALSE(nv_Failed(nv_DegrToMeter(&at, &pt)));
    for (const Case& c : cases) {
        T_NMEA_vAisInit();
        H_DATABASE_bUpdateEverythingBoolean(FCID("SAIS"), c.shown ? TRUE : FALSE, P_NORMAL,
                                            D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
        for (const Target& t : c.targets) {
            aistest::PosA p;
            p.mmsi = t.mmsi;
            if (t.position) {
                p.lat = aistest::minutes(at.lat + t.north);
                p.lon = aistest::minutes(at.lon);
            }
            std::string line = aistest::sentence(p);
            ASSERT_EQ(T_NMEA_u32AisHandleVDM(line.data(), 0), AIS_OK) << c.what;
        }
        ais_DeviceInfo* found = reinterpret_cast<ais_DeviceInfo*>(1);
        const BOOLEAN any = T_NAV_bFindNearbyAisTarget(&pt, c.limitNm, &found);
        EXPECT_EQ(any != FALSE, c.found != 0) << c.what;
        EXPECT_EQ(found ? static_cast<long long>(found->aisInfo.MMSI) : 0, c.found) << c.what;
    }
    T_NMEA_vAisInit();
}

} // namespace
