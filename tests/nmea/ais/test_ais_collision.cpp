// Closest point of approach against an independent computation, and the
// alarm rule.
//
// The reference works in double precision on a flat local plane in nautical
// miles around the own boat; the unit works in whole map metres per minute
// with integer sines of whole degrees and a latitude scale taken from a
// table. Over encounters of a few miles the two agree within 0.5 % of the
// starting range plus 0.01 nm for CPA, and 1 % plus 0.1 min for TCPA (the
// largest differences seen are 0.3 % and 0.7 %).
#include "ais_test.h"

#include "support/wait.h"

#include "core/runtime/h_database.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/u_convert.h"
#include "nav/maths/nv_navig.h"
#include "nmea/ais/t_nmea_ais.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

using namespace aistest;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRad = kPi / 180.0;

struct Boat {
    double lat, lon; // degrees
    double knots, course;
};

// A target placed at a range (nm) and bearing from the own boat.
Boat place(const Boat& own, double range, double bearing, double knots, double course) {
    const double dn = range * std::cos(bearing * kRad);
    const double de = range * std::sin(bearing * kRad);
    double lon = own.lon + de / (60.0 * std::cos((own.lat + dn / 120.0) * kRad));
    if (lon > 180.0) lon -= 360.0;
    if (lon < -180.0) lon += 360.0;
    return {own.lat + dn / 60.0, lon, knots, course};
}

struct Approach {
    double cpa;  // nm
    double tcpa; // minutes, 0 when it lies in the past
};

using support::eventually;

Approach reference(const Boat& own, const Boat& t) {
    const double midLat = (own.lat + t.lat) / 2.0 * kRad;
    double dLon = t.lon - own.lon;
    if (dLon > 180.0) dLon -= 360.0;
    if (dLon < -180.0) dLon += 360.0;
    const double rx = dLon * 60.0 * std::cos(midLat), ry = (t.lat - own.lat) * 60.0;
    const double wx = t.knots * std::sin(t.course * kRad) - own.knots * std::sin(own.course * kRad);
    const double wy = t.knots * std::cos(t.course * kRad) - own.knots * std::cos(own.course * kRad);
    const double ww = wx * wx + wy * wy;
    const double h = ww > 1e-12 ? -(rx * wx + ry * wy) / ww : 0.0;
    if (h <= 0.0 || own.knots <= 0.25) return {std::hypot(rx, ry), 0.0};
    return {std::hypot(rx + wx * h, ry + wy * h), h * 60.0};
}

class AisCollision : public ::testing::Test {
  protected:
    void SetUp() override {
        H_DATABASE_vInit();
        U_CONVERT_vInitialiseConversionUtility();
        T_NMEA_vAisInit();
        H_DATABASE_bUpdateValueU32(FCID("IDTM"), 100, P_NORMAL);
    }

    static void own(const Boat& b) {
        const POSITION p{b.lat, b.lon};
        POINT mm{};
        ASSERT_EQ(nv_DegrToMeter(&p, &mm), NV_OK);
        H_DATABASE_bUpdateEverythingS32(FCID("ILAT"), mm.y, P_NORMAL, D_POSITION_LAT_MM, nullptr,
                                        DB_NO_TIMEOUT);
        H_DATABASE_bUpdateEverythingS32(FCID("ILON"), mm.x, P_NORMAL, D_POSITION_LON_MM, nullptr,
                                        DB_NO_TIMEOUT);
        H_DATABASE_bUpdateValueFloat(
            FCID("ISOG"), static_cast<F32>(dConvertToInternal(b.knots, D_SPEED, U_KNOTS)),
            P_NORMAL);
        H_DATABASE_bUpdateValueFloat(FCID("IHDG"), static_cast<F32>(b.course), P_NORMAL);
    }

    // The target's report through the NMEA task's entry, which computes the
    // collision values; returns what the pool holds for it.
    static Approach target(long long mmsi, const Boat& t) {
        PosA a;
        a.mmsi = mmsi;
        a.sog = static_cast<int>(std::lround(t.knots * 10));
        a.cog = static_cast<int>(std::lround(t.course * 10));
        a.lat = minutes(t.lat);
        a.lon = minutes(t.lon);
        std::string s = sentence(a);
        EXPECT_EQ(T_NMEA_u32AisHandleVDM(s.data(), 0), AIS_OK);
        return stored(mmsi);
    }

    static Approach stored(long long mmsi) {
        const int i = T_NMEA_s32GetAisIndex(static_cast<ULONG>(mmsi));
        EXPECT_GE(i, 0);
        ais_DeviceInfo* e = nullptr;
        L_MUTEX_LockWait(RES_AIS_DATA);
        T_NMEA_bScanAisPoints(i, &e);
        const Approach a{e ? e->aisInfo.CPA : -1, e ? e->aisInfo.TCPA : -1};
        L_MUTEX_Unlock(RES_AIS_DATA);
        return a;
    }

    static BOOLEAN alarm(long long mmsi) {
        L_MUTEX_LockWait(RES_AIS_DATA);
        ais_DeviceInfo* e = nullptr;
        T_NMEA_bScanAisPoints(T_NMEA_s32GetAisIndex(static_cast<ULONG>(mmsi)), &e);
        const BOOLEAN r = e ? T_NMEA_bAisHasAlarm(e) : FALSE;
        L_MUTEX_Unlock(RES_AIS_DATA);
        return r;
    }

    static void limits(double nm, U32 minutes) {
        H_DATABASE_bUpdateValueFloat(FCID("SCPA"), static_cast<F32>(nm), P_NORMAL);
        H_DATABASE_bUpdateValueU32(FCID("STCP"), minutes, P_NORMAL);
    }
};

TEST_F(AisCollision, ScriptedEncountersAgreeWithTheReference) {
    struct Case {
        const char* name;
        Boat own;
        double range, bearing, knots, course;
    };
    const Case cases[] = {
        {"head-on, offset", {50.0, -4.0, 10.0, 0.0}, 6.0, 5.0, 12.0, 180.0},
        {"crossing from starboard", {50.0, -4.0, 10.0, 0.0}, 5.0, 45.0, 15.0, 270.0},
        {"crossing from port", {36.5, 15.2, 18.0, 90.0}, 4.0, 330.0, 14.0, 150.0},
        {"overtaking", {50.0, -4.0, 15.0, 0.0}, 2.0, 6.0, 5.0, 0.0},
        {"overtaken", {50.0, -4.0, 6.0, 200.0}, 3.0, 10.0, 20.0, 205.0},
        {"moving away", {50.0, -4.0, 10.0, 0.0}, 3.0, 180.0, 12.0, 180.0},
        {"same velocity", {50.0, -4.0, 10.0, 45.0}, 2.0, 90.0, 10.0, 45.0},
        {"own boat stopped", {50.0, -4.0, 0.2, 0.0}, 3.0, 0.0, 12.0, 180.0},
        {"target stopped", {50.0, -4.0, 12.0, 0.0}, 3.0, 3.0, 0.0, 0.0},
        {"high latitude", {65.0, 12.0, 14.0, 60.0}, 8.0, 75.0, 9.0, 290.0},
        {"south, west, east-west courses", {-33.9, -70.5, 11.0, 270.0}, 5.0, 265.0, 13.0, 88.0},
        {"fast and far", {20.0, 120.0, 25.0, 135.0}, 9.5, 140.0, 30.0, 318.0},
        {"across the antimeridian", {-17.0, 179.98, 12.0, 90.0}, 3.0, 90.0, 10.0, 270.0},
    };
    long long mmsi = 211000100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        own(c.own);
        const Boat t = place(c.own, c.range, c.bearing, c.knots, c.course);
        const Approach want = reference(c.own, t);
        const Approach got = target(++mmsi, t);
        EXPECT_NEAR(got.cpa, want.cpa, 0.005 * c.range + 0.01);
        EXPECT_NEAR(got.tcpa, want.tcpa, 0.01 * want.tcpa + 0.1);
    }
}

TEST_F(AisCollision, EveryTargetIsRecomputedAfterEachSentence) {
    const Boat me{50.0, -4.0, 10.0, 0.0};
    own(me);
    const Boat a = place(me, 4.0, 0.0, 10.0, 180.0);
    const Approach before = target(211000001, a);
    EXPECT_GT(before.tcpa, 0.0);
    // The own boat turns away; the next sentence of any target recomputes a.
    own({50.0, -4.0, 10.0, 180.0});
    target(211000002, place(me, 9.0, 90.0, 0.0, 0.0));
    const Approach after = stored(211000001);
    EXPECT_EQ(after.tcpa, 0.0);
    EXPECT_NEAR(after.cpa, 4.0, 0.05);
}

// Only the target a sentence updated is computed again while the own boat
// keeps its fix, course and speed: every target's values must still be what
// a computation of all of them gives (the own boat nudged away and back
// computes all), through moves, new targets and a pool started again.
TEST_F(AisCollision, ValuesKeptBetweenSentencesEqualAFullComputation) {
    const Boat me{50.0, -4.0, 8.0, 30.0};
    own(me);
    auto check_all = [&](const char* when, long long first, long long last) {
        std::vector<Approach> kept;
        for (long long m = first; m <= last; ++m)
            kept.push_back(stored(m));
        for (const Boat& b : {Boat{50.0, -4.0, 8.5, 31.0}, me}) {
            own(b);
            L_MUTEX_LockWait(RES_AIS_DATA);
            T_NMEA_vAisCalculateCollisionValue();
            L_MUTEX_Unlock(RES_AIS_DATA);
        }
        for (long long m = first; m <= last; ++m) {
            const Approach full = stored(m);
            EXPECT_EQ(kept[static_cast<size_t>(m - first)].cpa, full.cpa) << when << " " << m;
            EXPECT_EQ(kept[static_cast<size_t>(m - first)].tcpa, full.tcpa) << when << " " << m;
        }
    };
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 12; ++i)
            target(211000100 + i,
                   place(me, 1.0 + i * 0.7 + round * 0.3, std::fmod(i * 29.0 + round * 7, 360.0),
                         4.0 + i + round, std::fmod(i * 41.0 + round * 13, 360.0)));
        check_all("round", 211000100, 211000111);
    }
    // A pool started again holds the same targets anew.
    T_NMEA_vAisInit();
    for (int i = 0; i < 12; ++i)
        target(211000100 + i,
               place(me, 1.0 + i * 0.7, i * 29.0, 4.0 + i, std::fmod(i * 41.0, 360.0)));
    check_all("new pool", 211000100, 211000111);
}

TEST_F(AisCollision, WithoutOwnPositionSpeedOrCourseNothingChanges) {
    const Boat me{50.0, -4.0, 10.0, 0.0};
    own(me);
    const Approach first = target(211000001, place(me, 4.0, 10.0, 10.0, 180.0));
    for (const FOURCHARID key : {FCID("ISOG"), FCID("IHDG"), FCID("ILAT"), FCID("ILON")}) {
        SetUp();
        own(me);
        target(211000001, place(me, 4.0, 10.0, 10.0, 180.0));
        own({50.0, -4.0, 20.0, 90.0});
        H_DATABASE_vDeleteEntry(key);
        L_MUTEX_LockWait(RES_AIS_DATA);
        T_NMEA_vAisCalculateCollisionValue();
        L_MUTEX_Unlock(RES_AIS_DATA);
        const Approach now = stored(211000001);
        EXPECT_EQ(now.cpa, first.cpa) << key;
        EXPECT_EQ(now.tcpa, first.tcpa) << key;
    }
}

TEST_F(AisCollision, CompassHeadingIsTheOwnCourseWhenThereIsOne) {
    const Boat me{50.0, -4.0, 10.0, 0.0};
    own(me);
    H_DATABASE_bUpdateValueFloat(FCID("IHDC"), 180.0f, P_NORMAL);
    const Boat t = place(me, 4.0, 0.0, 10.0, 180.0);
    const Approach got = target(211000001, t);
    EXPECT_EQ(got.tcpa, 0.0) << "heading away by the compass";
    EXPECT_NEAR(got.cpa, 4.0, 0.05);
}

// Far apart and nearly alike in velocity: the closest approach lies tens of
// thousands of minutes ahead, and dead reckoning that far must not overflow.
TEST_F(AisCollision, DistantSlowApproachStaysFinite) {
    const Boat me{10.0, -30.0, 20.0, 0.0};
    own(me);
    const Approach got = target(211000001, place(me, 60.0, 180.0, 20.3, 0.0));
    EXPECT_TRUE(std::isfinite(got.cpa));
    EXPECT_TRUE(std::isfinite(got.tcpa));
    EXPECT_GT(got.tcpa, 1000.0);
}

TEST_F(AisCollision, AlarmRule) {
    const Boat me{50.0, -4.0, 10.0, 0.0};
    struct Case {
        const char* name;
        double scpa;
        U32 stcp;
        Boat own;
        double range, bearing, knots, course;
        bool alarm;
    };
    const Case cases[] = {
        {"inside the limit now", 1.0, 20, me, 0.8, 120.0, 0.0, 0.0, true},
        {"at the same spot", 1.0, 20, {50.0, -4.0, 0.0, 0.0}, 0.0, 0.0, 0.0, 0.0, false},
        {"will pass close within the time", 1.0, 20, me, 5.0, 3.0, 10.0, 180.0, true},
        {"will pass wide", 1.0, 20, me, 5.0, 45.0, 10.0, 180.0, false},
        {"moving away", 1.0, 20, me, 3.0, 180.0, 15.0, 180.0, false},
        // Head-on, 10 nm apart closing at 20 knots: closest in 30 minutes.
        {"close after the limit, far at it", 1.0, 20, me, 10.0, 0.0, 10.0, 180.0, false},
        {"close after the limit, near at it", 1.0, 29, me, 10.0, 0.0, 10.0, 180.0, true},
    };
    long long mmsi = 211000200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        limits(c.scpa, c.stcp);
        own(c.own);
        target(++mmsi, place(c.own, c.range, c.bearing, c.knots, c.course));
        EXPECT_EQ(alarm(mmsi) != FALSE, c.alarm);
    }
}

TEST_F(AisCollision, NoAlarmWithoutAValidOwnPositionOrLimits) {
    const Boat me{50.0, -4.0, 10.0, 0.0};
    limits(1.0, 20);
    own(me);
    target(211000001, place(me, 0.5, 90.0, 0.0, 0.0));
    ASSERT_TRUE(alarm(211000001));
    H_DATABASE_vDeleteEntry(FCID("ILAT"));
    EXPECT_FALSE(alarm(211000001));
    own(me);
    ASSERT_TRUE(alarm(211000001));
    // A position that has timed out is no position.
    S32 lon = 0;
    H_DATABASE_bFetchS32(FCID("ILON"), &lon, nullptr, nullptr);
    H_DATABASE_bUpdateEverythingS32(FCID("ILON"), lon, P_NORMAL, D_POSITION_LON_MM, nullptr, 1);
    BOOLEAN valid = TRUE;
    ASSERT_TRUE(eventually([&] {
        H_DATABASE_bFetchS32(FCID("ILON"), &lon, &valid, nullptr);
        return !valid;
    }));
    EXPECT_FALSE(alarm(211000001));
    own(me);
    ASSERT_TRUE(alarm(211000001));
    H_DATABASE_vDeleteEntry(FCID("SCPA"));
    EXPECT_FALSE(alarm(211000001));
}

} // namespace
