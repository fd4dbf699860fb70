// The navigation records between the autopilot link and the store, the
// merge of an edited route into the one travelled, and the cross-track
// error against GeographicLib's RhumbSolve.
#include "autopilot/link/u_quillon_nav.h"
#include "nav/maths/nv_navig.h"
#include "support/need.h"
#include "support/command.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

POINT map_point(double lat, double lon) {
    POSITION pos{lat, lon};
    POINT p{};
    EXPECT_EQ(nv_DegrToMeter(&pos, &p), NV_OK);
    return p;
}

TEST(QuillonNavigation, CoordinatesGoToTheLinkTruncatedTowardZero) {
    // Each point's exact degrees times 6,000,000, truncated: never rounded
    // away from zero, on either side of the equator and the meridian.
    for (const auto& [lat, lon] : std::vector<std::pair<double, double>>{
             {45.123456, -93.654321}, {-33.9, 151.2}, {0.0001, -0.0001}, {-79.5, 179.9}}) {
        const POINT p = map_point(lat, lon);
        POSITION exact{};
        ASSERT_EQ(nv_MeterToDegr(&p, &exact), NV_OK);
        S32 la = 0, lo = 0;
        ASSERT_TRUE(U_QUILLON_bConvertMM2LL(&p, &la, &lo));
        EXPECT_EQ(la, static_cast<S32>(std::trunc(exact.lat * 6e6))) << lat;
        EXPECT_EQ(lo, static_cast<S32>(std::trunc(exact.lon * 6e6))) << lon;
        // Back again within a map metre.
        POINT back{};
        ASSERT_TRUE(T_QUILLON_bConvertLL2MM(&back, la, lo));
        EXPECT_LE(std::abs(back.x - p.x), 1);
        EXPECT_LE(std::abs(back.y - p.y), 1);
    }
}

TEST(QuillonNavigation, PositionsOffTheMapDoNotConvert) {
    POINT p{};
    EXPECT_FALSE(T_QUILLON_bConvertLL2MM(&p, 85 * 6000000, 0));
    EXPECT_FALSE(T_QUILLON_bConvertLL2MM(&p, 0, 181 * 6000000));
    const POINT off{0, NV_MAX_Y + 1000};
    S32 la = 0, lo = 0;
    EXPECT_FALSE(U_QUILLON_bConvertMM2LL(&off, &la, &lo));
}

TEST(QuillonNavigation, WaypointRecordsCarryKindOnlyAndComeBackCleared) {
    WAYPOINT w{};
    w.u8Status = WP_KIND_TEMPORARY | WP_HIDE | WP_NOT_SHARED;
    w.u8Icon = 5;
    w.u16Depth = 1234;
    w.u32DateTime = 0x12345678;
    w.pt = map_point(44.5, -93.25);
    std::memcpy(w.sName, "TWELVE CHARS", 12); // no NUL
    GMSG_QUILN_U_WAYPOINT rec{};
    ASSERT_TRUE(U_QUILLON_bWaypointToGmsg(&w, &rec, 0));
    // The link's twelve units end with a NUL: eleven characters go out.
    EXPECT_EQ(rec.uName[10], 'R');
    EXPECT_EQ(rec.uName[11], 0);
    EXPECT_EQ(rec.u8status, WP_KIND_TEMPORARY);
    EXPECT_EQ(rec.u32commFlags, 0u);
    EXPECT_EQ(rec.s32OriginPtX, 0);
    // From the link, the hide and lock bits are dropped.
    rec.u8status = 0xC1;
    rec.s32OriginPtY = 45 * 6000000;
    rec.s32OriginPtX = -93 * 6000000;
    // Twelve units without a NUL: the name keeps eleven and its NUL.
    for (int i = 0; i < 12; ++i)
        rec.uName[i] = static_cast<UCHAR16>("TWELVE CHARS"[i]);
    WAYPOINT back{};
    POINT origin{};
    ASSERT_TRUE(U_QUILLON_bGmsgToWaypoint(&rec, &back, &origin, 0));
    EXPECT_EQ(back.u8Status, WP_KIND_WAYPOINT);
    EXPECT_EQ(back.u8Icon, 5);
    EXPECT_EQ(back.u16Depth, 1234);
    EXPECT_EQ(back.u32DateTime, 0x12345678u);
    EXPECT_EQ(std::string(back.sName, 12), std::string("TWELVE CHAR\0", 12));
    EXPECT_LE(std::abs(back.pt.x - w.pt.x), 1);
    const POINT o = map_point(45, -93);
    EXPECT_LE(std::abs(origin.x - o.x), 1);
    EXPECT_LE(std::abs(origin.y - o.y), 1);
}

constexpr U16 N = 0xFFFF; // a received point the store does not know

TEST(QuillonNavigation, EditedRoutesMergeAsTheThreeEditsGo) {
    struct Case {
        const char* what;
        std::vector<U16> active, received, merged;
        std::vector<std::string> calls;
    } cases[] = {
        {"a point changed for a known one", {10, 11, 12}, {10, 13, 12}, {10, 13, 12}, {}},
        {"a point moved to a new place",
         {10, 11, 12},
         {10, N, 12},
         {10, 100, 12},
         {"store 1 over 11"}},
        {"the third of five removed", {1, 2, 3, 4, 5}, {1, 2, 4, 5}, {1, 2, 4, 5}, {"removed 3"}},
        {"the last removed", {1, 2, 3}, {1, 2}, {1, 2}, {"removed 3"}},
        {"a new point after the second",
         {1, 2, 3, 4},
         {1, 2, N, 3, 4},
         {1, 2, 100, 3, 4},
         {"store 2"}},
        {"a known point appended", {1, 2}, {1, 2, 7}, {1, 2, 7}, {}},
    };
    for (const Case& c : cases) {
        std::vector<U16> A(50, 0), U = c.received;
        std::copy(c.active.begin(), c.active.end(), A.begin());
        std::vector<std::string> calls;
        QL_ROUTE_MERGE_OPS ops;
        ops.store = [&](U32 i, U16 replaced) -> U16 {
            calls.push_back(replaced == N ? "store " + std::to_string(i)
                                          : "store " + std::to_string(i) + " over " +
                                                std::to_string(replaced));
            return 100;
        };
        ops.removed = [&](U16 index) { calls.push_back("removed " + std::to_string(index)); };
        ASSERT_TRUE(U_QUILLON_bMergeRoute(A.data(), static_cast<U32>(c.active.size()), U.data(),
                                          static_cast<U32>(U.size()), 50, ops))
            << c.what;
        EXPECT_EQ(std::vector<U16>(A.begin(), A.begin() + static_cast<long>(U.size())), c.merged)
            << c.what;
        EXPECT_EQ(calls, c.calls) << c.what;
    }
}

TEST(QuillonNavigation, AMergeBeyondTheRouteOrAFullStoreFails) {
    QL_ROUTE_MERGE_OPS ops;
    int calls = 0;
    ops.store = [&](U32, U16) -> U16 {
        ++calls;
        return N;
    };
    ops.removed = [&](U16) { ++calls; };
    std::vector<U16> A(50, 1), U(51, 1);
    const std::vector<U16> before = A;
    EXPECT_FALSE(U_QUILLON_bMergeRoute(A.data(), 50, U.data(), 51, 50, ops));
    EXPECT_EQ(A, before);
    EXPECT_EQ(calls, 0);
    std::vector<U16> B{1, 2}, V{1, N};
    EXPECT_FALSE(U_QUILLON_bMergeRoute(B.data(), 2, V.data(), 2, 50, ops));
}

// RhumbSolve on the sphere the navigation maths use: azimuth and length.
bool rhumb(double lat1, double lon1, double lat2, double lon2, double* azi, double* metres) {
    char cmd[256];
    std::snprintf(cmd, sizeof cmd, "echo %.9f %.9f %.9f %.9f | RhumbSolve -e 6378388 0 -i -p 9",
                  lat1, lon1, lat2, lon2);
    FILE* f = popen(cmd, "r");
    if (f == nullptr) return false;
    const int n = std::fscanf(f, "%lf %lf", azi, metres);
    pclose(f);
    return n == 2;
}

TEST(QuillonNavigation, CrossTrackErrorAgreesWithRhumbSolve) {
    KORVID_NEED(support::have_program("RhumbSolve"), "RhumbSolve (geographiclib-tools)");
    struct Case {
        double lat1, lon1, lat2, lon2, track;
    } cases[] = {
        {45.0, -93.0, 45.01, -92.99, 30.0},   // target ahead and to the right
        {45.0, -93.0, 44.99, -93.02, 200.0},  // behind, to the left
        {-33.9, 151.2, -33.91, 151.2, 180.0}, // on the track
        {10.0, 179.995, 10.002, -179.998, 80.0},
    };
    for (const Case& c : cases) {
        double azi = 0, metres = 0;
        ASSERT_TRUE(rhumb(c.lat1, c.lon1, c.lat2, c.lon2, &azi, &metres));
        const POINT a = map_point(c.lat1, c.lon1), b = map_point(c.lat2, c.lon2);
        const double expected = metres / 1852.0 * std::sin((c.track - azi) * M_PI / 180.0);
        // The unit counts a nautical mile per minute of latitude, a little
        // shorter than a minute of this sphere: agreement within 0.3 %.
        EXPECT_NEAR(U_QUILLON_dCrossTrackNm(&a, &b, c.track, azi), expected,
                    0.003 * std::fabs(expected) + 1e-6)
            << c.lat2 << " " << c.lon2;
    }
}

} // namespace
