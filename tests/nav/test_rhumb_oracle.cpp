// Rhumb lines against GeographicLib's RhumbSolve and GeodSolve on WGS 84.
//
// The unit measures rhumb lines on map metres (a Mercator of a sphere applied
// to a reduced latitude) and counts one nautical mile per minute of latitude,
// so it cannot agree exactly with the ellipsoid: the meridian arc of a
// minute is 1842.9 m at the equator and 1861.6 m at the poles against the
// 1852 m of a nautical mile, about half a percent either way. The bounds
// below are that difference plus margin; the measured values are printed.

#include "nav/maths/nv_navig.h"
#include "oracle.h"

#include "support/need.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace {

using nav_test::have_program;
using nav_test::numbers;
using nav_test::run_filter;
using nav_test::uniform;

constexpr double kMetresPerNm = 1852.0;
constexpr double kMaxRelativeDistanceError = 0.0055;
constexpr double kMaxBearingErrorDeg = 0.02; // legs of 20 km and more
constexpr double kMaxDirectErrorRelative = 0.0055;
constexpr int kSweep = 4000;

double wrap180(double lon) {
    lon = std::fmod(lon, 360.0);
    if (lon > 180) lon -= 360;
    if (lon < -180) lon += 360;
    return lon;
}

double angle_diff(double a, double b) {
    double d = std::fmod(a - b, 360.0);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return std::fabs(d);
}

// A position as the map stores it (rounded to map metres), in degrees.
struct MapPos {
    POINT pt;
    POSITION deg;
};

bool to_map(double lat, double lon, MapPos* out) {
    POSITION p{lat, wrap180(lon)};
    if (nv_DegrToMeter(&p, &out->pt) != NV_OK) return false;
    return nv_MeterToDegr(&out->pt, &out->deg) == NV_OK;
}

// Pairs over the whole map: anywhere, across the antimeridian, near the
// latitude limit, and on the map's wrap at x = +-20,038,300.
std::vector<std::pair<MapPos, MapPos>> sweep_pairs(std::mt19937_64& g) {
    std::vector<std::pair<MapPos, MapPos>> pairs;
    while (static_cast<int>(pairs.size()) < kSweep) {
        int kind = static_cast<int>(pairs.size()) % 4;
        double lat1 = 0, lon1 = 0, lat2 = 0, lon2 = 0;
        switch (kind) {
        case 0: // anywhere, legs up to a few thousand km
            lat1 = uniform(g, -79.5, 79.5);
            lon1 = uniform(g, -180, 180);
            lat2 = std::clamp(lat1 + uniform(g, -20, 20), -79.8, 79.8);
            lon2 = lon1 + uniform(g, -40, 40);
            break;
        case 1: // across the antimeridian
            lat1 = uniform(g, -79.5, 79.5);
            lon1 = uniform(g, 170, 180);
            lat2 = std::clamp(lat1 + uniform(g, -5, 5), -79.8, 79.8);
            lon2 = uniform(g, -180, -170);
            break;
        case 2: // close to the latitude limit, either pole
            lat1 = uniform(g, 75, 79.85) * (g() % 2 ? 1 : -1);
            lon1 = uniform(g, -180, 180);
            lat2 = std::clamp(lat1 + uniform(g, -3, 3), -79.85, 79.85);
            lon2 = lon1 + uniform(g, -30, 30);
            break;
        default: { // on the wrap of map x
            MapPos a{}, b{};
            a.pt = POINT{(g() % 2) ? NV_MAX_X : -NV_MAX_X,
                         static_cast<S32>(uniform(g, -NV_MAX_Y, NV_MAX_Y))};
            b.pt = POINT{-a.pt.x +
                             static_cast<S32>(uniform(g, -200000, 200000)) * (a.pt.x > 0 ? 1 : -1),
                         std::clamp(a.pt.y + static_cast<S32>(uniform(g, -300000, 300000)),
                                    -NV_MAX_Y, NV_MAX_Y)};
            b.pt.x = std::clamp(b.pt.x, -NV_MAX_X, NV_MAX_X);
            if (nv_MeterToDegr(&a.pt, &a.deg) == NV_OK && nv_MeterToDegr(&b.pt, &b.deg) == NV_OK) {
                pairs.emplace_back(a, b);
            }
            continue;
        }
        }
        MapPos a{}, b{};
        if (to_map(lat1, lon1, &a) && to_map(lat2, lon2, &b) &&
            (a.pt.x != b.pt.x || a.pt.y != b.pt.y)) {
            pairs.emplace_back(a, b);
        }
    }
    return pairs;
}

TEST(NavRhumbOracle, RangeAndBearingAgreeWithRhumbSolve) {
    KORVID_NEED(have_program("RhumbSolve"),
                "RhumbSolve (Debian geographiclib-tools) is not installed");
    std::mt19937_64 g(7150001);
    auto pairs = sweep_pairs(g);
    std::ostringstream in;
    in.precision(12);
    for (const auto& [a, b] : pairs)
        in << a.deg.lat << ' ' << a.deg.lon << ' ' << b.deg.lat << ' ' << b.deg.lon << '\n';
    auto out = run_filter("RhumbSolve -i -p 9", in.str());
    ASSERT_TRUE(out.has_value());
    ASSERT_EQ(out->size(), pairs.size());

    double worstDist = 0, worstBrg = 0;
    for (size_t i = 0; i < pairs.size(); ++i) {
        const auto& [a, b] = pairs[i];
        auto v = numbers((*out)[i]);
        ASSERT_GE(v.size(), 2u) << (*out)[i];
        double azi = v[0], s12 = v[1];
        RANGE_BEARING rb{};
        ASSERT_FALSE(nv_Failed(nv_CalcRngBrg(&a.pt, &b.pt, 0, &rb)));
        double rel = std::fabs(rb.range * kMetresPerNm - s12) / s12;
        worstDist = std::max(worstDist, rel);
        EXPECT_LE(rel, kMaxRelativeDistanceError)
            << a.deg.lat << ' ' << a.deg.lon << " -> " << b.deg.lat << ' ' << b.deg.lon << ": "
            << rb.range << " nm, oracle " << s12 / kMetresPerNm;
        if (s12 >= 20000) {
            double db = angle_diff(rb.bearing, azi);
            worstBrg = std::max(worstBrg, db);
            EXPECT_LE(db, kMaxBearingErrorDeg)
                << a.deg.lat << ' ' << a.deg.lon << " -> " << b.deg.lat << ' ' << b.deg.lon;
        }
    }
    std::printf("rhumb inverse, %zu pairs: worst relative distance error %.5f, worst bearing error "
                "%.4f deg\n",
                pairs.size(), worstDist, worstBrg);
    RecordProperty("worst_relative_distance_error", std::to_string(worstDist));
    RecordProperty("worst_bearing_error_deg", std::to_string(worstBrg));
}

TEST(NavRhumbOracle, PointAtRangeAndBearingAgreesWithRhumbSolve) {
    KORVID_NEED(have_program("RhumbSolve"),
                "RhumbSolve (Debian geographiclib-tools) is not installed");
    std::mt19937_64 g(7150002);
    struct Case {
        MapPos c;
        double range, bearing;
        POSITION got;
    };
    std::vector<Case> cases;
    while (cases.size() < static_cast<size_t>(kSweep)) {
        Case k{};
        bool edge = cases.size() % 4 == 3; // start on the antimeridian
        if (!to_map(uniform(g, -72, 72),
                    edge ? (g() % 2 ? 179.999 : -179.999) : uniform(g, -180, 180), &k.c))
            continue;
        k.range = uniform(g, 1, 400);
        k.bearing = uniform(g, 0, 359.999);
        POINT out{};
        if (nv_PolarToGeographic(k.c.pt, k.range, k.bearing, &out) != NV_OK) continue;
        if (nv_MeterToDegr(&out, &k.got) != NV_OK) continue;
        cases.push_back(k);
    }
    std::ostringstream in;
    in.precision(12);
    for (const auto& k : cases)
        in << k.c.deg.lat << ' ' << k.c.deg.lon << ' ' << k.bearing << ' ' << k.range * kMetresPerNm
           << '\n';
    auto out = run_filter("RhumbSolve -p 9", in.str());
    ASSERT_TRUE(out.has_value());
    ASSERT_EQ(out->size(), cases.size());

    // The miss is measured with GeodSolve, so it is a distance on WGS 84.
    std::ostringstream miss;
    miss.precision(12);
    for (size_t i = 0; i < cases.size(); ++i) {
        auto v = numbers((*out)[i]);
        ASSERT_GE(v.size(), 2u);
        miss << cases[i].got.lat << ' ' << cases[i].got.lon << ' ' << v[0] << ' ' << v[1] << '\n';
    }
    auto dist = run_filter("GeodSolve -i -p 6", miss.str());
    ASSERT_TRUE(dist.has_value());
    ASSERT_EQ(dist->size(), cases.size());
    double worst = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        auto v = numbers((*dist)[i]);
        ASSERT_GE(v.size(), 3u);
        // Half a map metre of rounding at each end adds to the miss.
        double rel = (v[2] - 2.0) / (cases[i].range * kMetresPerNm);
        worst = std::max(worst, rel);
        EXPECT_LE(rel, kMaxDirectErrorRelative)
            << cases[i].c.deg.lat << ' ' << cases[i].c.deg.lon << " brg " << cases[i].bearing
            << " range " << cases[i].range;
    }
    std::printf("rhumb direct, %zu cases: worst miss %.5f of the range\n", cases.size(), worst);
    RecordProperty("worst_direct_miss_relative", std::to_string(worst));
}

TEST(NavRhumbOracle, ShortLegsArePlausibleGeodesics) {
    KORVID_NEED(have_program("GeodSolve"),
                "GeodSolve (Debian geographiclib-tools) is not installed");
    // Over a few kilometres a rhumb line and a geodesic coincide, so the
    // range must match the geodesic distance to the same half percent.
    std::mt19937_64 g(7150003);
    std::vector<std::pair<MapPos, MapPos>> pairs;
    while (pairs.size() < 2000) {
        MapPos a{}, b{};
        double lat = uniform(g, -79.5, 79.5), lon = uniform(g, -180, 180);
        double dLat = uniform(g, -0.2, 0.2);
        double dLon = uniform(g, -0.2, 0.2) / std::max(0.2, std::cos(lat * M_PI / 180));
        if (to_map(lat, lon, &a) && to_map(std::clamp(lat + dLat, -79.85, 79.85), lon + dLon, &b)) {
            if (std::abs(a.pt.x - b.pt.x) + std::abs(a.pt.y - b.pt.y) > 2000)
                pairs.emplace_back(a, b);
        }
    }
    std::ostringstream in;
    in.precision(12);
    for (const auto& [a, b] : pairs)
        in << a.deg.lat << ' ' << a.deg.lon << ' ' << b.deg.lat << ' ' << b.deg.lon << '\n';
    auto out = run_filter("GeodSolve -i -p 6", in.str());
    ASSERT_TRUE(out.has_value());
    ASSERT_EQ(out->size(), pairs.size());
    double worst = 0;
    for (size_t i = 0; i < pairs.size(); ++i) {
        auto v = numbers((*out)[i]);
        ASSERT_GE(v.size(), 3u);
        RANGE_BEARING rb{};
        ASSERT_FALSE(nv_Failed(nv_CalcRngBrg(&pairs[i].first.pt, &pairs[i].second.pt, 0, &rb)));
        double rel = std::fabs(rb.range * kMetresPerNm - v[2]) / v[2];
        worst = std::max(worst, rel);
        EXPECT_LE(rel, kMaxRelativeDistanceError);
    }
    std::printf("short legs vs geodesics, %zu pairs: worst relative difference %.5f\n",
                pairs.size(), worst);
}

} // namespace
