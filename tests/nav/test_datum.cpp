// Datum shifts: the table's special rows, the longitude wrap, the round trip,
// and sweeps against PROJ (cct's Molodensky for the same formula, cs2cs's
// geocentric three-parameter shift as an independent check of direction).

#include "nav/maths/datum.h"
#include "nav/maths/datum_internal.h"
#include "oracle.h"

#include "support/need.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

namespace {

using nav_test::have_program;
using nav_test::numbers;
using nav_test::run_filter;
using nav_test::uniform;

constexpr double kMetresPerDegree = 111319.5;

// Distance in metres between two nearby positions in degrees.
double metres_apart(double lat1, double lon1, double lat2, double lon2) {
    double dlon = std::remainder(lon2 - lon1, 360.0);
    double dy = (lat2 - lat1) * kMetresPerDegree;
    double dx = dlon * kMetresPerDegree * std::cos(lat1 * M_PI / 180);
    return std::hypot(dx, dy);
}

TEST(NavDatum, IdentityDatumsReturnTheInputExactly) {
    for (DATUM_PLANE dp :
         {DATUM_WGS_84, DATUM_Ghana, DATUM_Montjong_Lowe, DATUM_Sierra_Leone_1960}) {
        double lat = 0, lon = 0;
        Datum_2_WGS84(dp, 12.3456789, -179.87654321, &lat, &lon);
        EXPECT_EQ(lat, 12.3456789);
        EXPECT_EQ(lon, -179.87654321);
        WGS84_2_Datum(-45.5, 180.0, &lat, &lon, dp);
        EXPECT_EQ(lat, -45.5);
        EXPECT_EQ(lon, 180.0);
    }
}

TEST(NavDatum, DatumsWithoutARowAreNotShifted) {
    for (int dp : {static_cast<int>(DATUM_Custom_Datum), static_cast<int>(DATUM_Cape),
                   static_cast<int>(DATUM_WGS_72), static_cast<int>(NO_MORE_DATUMS), 500, -3}) {
        SCOPED_TRACE(dp);
        EXPECT_EQ(datum_Lookup(static_cast<DATUM_PLANE>(dp))->datum, NO_MORE_DATUMS);
        double lat = 0, lon = 0;
        Datum_2_WGS84(static_cast<DATUM_PLANE>(dp), 51.5, -0.1, &lat, &lon);
        EXPECT_DOUBLE_EQ(lat, 51.5);
        EXPECT_DOUBLE_EQ(lon, -0.1);
        WGS84_2_Datum(51.5, -0.1, &lat, &lon, static_cast<DATUM_PLANE>(dp));
        EXPECT_DOUBLE_EQ(lat, 51.5);
        EXPECT_DOUBLE_EQ(lon, -0.1);
    }
}

TEST(NavDatum, TableRowsAndEllipsoids) {
    EXPECT_EQ(datum_Lookup(DATUM_Chatham_1971)->deltas.dx, 175);
    const GEODETIC_DATUM* ed50 = datum_Lookup(DATUM_European_1950_mean);
    EXPECT_EQ(ed50->ellipsoid, _INTERNATIONAL);
    EXPECT_EQ(ed50->deltas.dz, -121);
    EXPECT_EQ(datum_Lookup(DATUM_Tokyo_Mean)->deltas.dy, 507);
    // The deltas agree with the named ellipsoids they come from.
    for (int dp = 1; dp < NO_MORE_DATUMS; ++dp) {
        const GEODETIC_DATUM* row = datum_Lookup(static_cast<DATUM_PLANE>(dp));
        if (row->datum == NO_MORE_DATUMS) continue;
        SCOPED_TRACE(dp);
        const ELLIPSOID_PARAM* e = datum_Ellipsoid(row->ellipsoid);
        ASSERT_EQ(e->Id, row->ellipsoid);
        EXPECT_NEAR(6378137.0 - e->spec.EquatorialRadius, row->deltas.da, 0.001);
        EXPECT_NEAR((1 / 298.257223563 - e->spec.flattening) * 1e4, row->deltas.df, 2e-7);
    }
    EXPECT_EQ(datum_Ellipsoid(static_cast<ELLIPSOID>(99))->Id, _NO_MORE_ELLIPSOIDS);
}

TEST(NavDatum, KnownShiftAndTheLongitudeWrap) {
    // ED 50 in central Europe (value from PROJ's Molodensky).
    double lat = 0, lon = 0;
    Datum_2_WGS84(DATUM_European_1950_mean, 45, 10, &lat, &lon);
    EXPECT_NEAR(lat, 44.999061376, 1e-9);
    EXPECT_NEAR(lon, 9.998967619, 1e-9);

    // Tokyo's shift moves longitudes near 180 across it; they come back in
    // (-180, 180].
    WGS84_2_Datum(35, 179.99999, &lat, &lon, DATUM_Tokyo_Mean);
    EXPECT_GT(lon, -180.0);
    EXPECT_LT(lon, -179.99);
    Datum_2_WGS84(DATUM_Tokyo_Mean, 35, -179.99999, &lat, &lon);
    EXPECT_LE(lon, 180.0);
    EXPECT_GT(lon, 179.99);
    Datum_2_WGS84(DATUM_Tokyo_Mean, 35, 180.0, &lat, &lon);
    EXPECT_LT(lon, 180.0);
}

TEST(NavDatum, RoundTripReturnsTheStart) {
    std::mt19937_64 g(7151001);
    for (int dp = 1; dp < NO_MORE_DATUMS; ++dp) {
        for (int i = 0; i < 50; ++i) {
            double lat = uniform(g, -85, 85), lon = uniform(g, -180, 180);
            double wl = 0, wo = 0, bl = 0, bo = 0;
            Datum_2_WGS84(static_cast<DATUM_PLANE>(dp), lat, lon, &wl, &wo);
            WGS84_2_Datum(wl, wo, &bl, &bo, static_cast<DATUM_PLANE>(dp));
            // The deltas are evaluated at two points up to a kilometre apart; the
            // shift changes by a fraction of a metre over that distance.
            EXPECT_LT(metres_apart(lat, lon, bl, bo), 1.0) << dp << ": " << lat << ' ' << lon;
        }
    }
}

// The datums that have their own deltas.
std::vector<DATUM_PLANE> shifted_datums() {
    std::vector<DATUM_PLANE> v;
    for (int dp = 1; dp < NO_MORE_DATUMS; ++dp) {
        if (datum_Lookup(static_cast<DATUM_PLANE>(dp))->datum == dp)
            v.push_back(static_cast<DATUM_PLANE>(dp));
    }
    return v;
}

// Random points over the globe: anywhere, on the antimeridian, near the poles.
std::vector<std::pair<double, double>> sweep_points(std::mt19937_64& g, int n) {
    std::vector<std::pair<double, double>> pts;
    for (int i = 0; i < n; ++i) {
        switch (i % 3) {
        case 0:
            pts.emplace_back(uniform(g, -89.5, 89.5), uniform(g, -180, 180));
            break;
        case 1:
            pts.emplace_back(uniform(g, -80, 80),
                             g() % 2 ? uniform(g, 179.99, 180) : uniform(g, -180, -179.99));
            break;
        default:
            pts.emplace_back(uniform(g, 85, 89.9) * (g() % 2 ? 1 : -1), uniform(g, -180, 180));
            break;
        }
    }
    return pts;
}

TEST(NavDatumOracle, MolodenskyAgreesWithProjWithinCentimetres) {
    KORVID_NEED(have_program("cct"), "cct (Debian proj-bin) is not installed");
    std::mt19937_64 g(7151002);
    double worst = 0;
    size_t total = 0;
    for (DATUM_PLANE dp : shifted_datums()) {
        const ELLIPSOID_DELTAS& d = datum_Lookup(dp)->deltas;
        // The local ellipsoid exactly as the shift derives it from the deltas.
        char op[512];
        std::snprintf(
            op, sizeof op,
            "+proj=molodensky +a=%.17g +f=%.17g +da=%.17g +df=%.17g +dx=%.17g +dy=%.17g +dz=%.17g",
            6378137.0 - d.da, 0.00335281066474748 - d.df * 1e-4, d.da, d.df * 1e-4, d.dx, d.dy,
            d.dz);
        auto pts = sweep_points(g, 150);
        std::ostringstream in;
        in.precision(15);
        for (auto [lat, lon] : pts)
            in << lon << ' ' << lat << " 0 0\n";
        for (bool inverse : {false, true}) {
            auto out =
                run_filter(std::string("cct -d 12 ") + (inverse ? "-I " : "") + op, in.str());
            ASSERT_TRUE(out.has_value()) << op;
            ASSERT_EQ(out->size(), pts.size());
            for (size_t i = 0; i < pts.size(); ++i) {
                auto v = numbers((*out)[i]);
                ASSERT_GE(v.size(), 2u) << (*out)[i];
                double lat = 0, lon = 0;
                if (inverse) {
                    WGS84_2_Datum(pts[i].first, pts[i].second, &lat, &lon, dp);
                } else {
                    Datum_2_WGS84(dp, pts[i].first, pts[i].second, &lat, &lon);
                }
                double m = metres_apart(v[1], v[0], lat, lon);
                worst = std::max(worst, m);
                EXPECT_LT(m, 0.01) << "datum " << dp << (inverse ? " inverse " : " forward ")
                                   << pts[i].first << ' ' << pts[i].second;
                ++total;
            }
        }
    }
    std::printf("datum shifts vs PROJ Molodensky, %zu shifts: worst difference %.2e m\n", total,
                worst);
    RecordProperty("worst_difference_m", std::to_string(worst));
}

TEST(NavDatumOracle, ShiftFollowsProjGeocentricTranslation) {
    KORVID_NEED(have_program("cs2cs"), "cs2cs (Debian proj-bin) is not installed");
    // An independent check of the direction and size of each shift: the exact
    // three-parameter transformation differs from Molodensky by far less than
    // the shift itself (tenths of a metre at sea level).
    std::mt19937_64 g(7151003);
    double worst = 0;
    for (DATUM_PLANE dp : shifted_datums()) {
        const ELLIPSOID_DELTAS& d = datum_Lookup(dp)->deltas;
        char op[512];
        std::snprintf(
            op, sizeof op,
            "cs2cs -f %%.12f +proj=longlat +a=%.17g +f=%.17g +towgs84=%g,%g,%g +to +proj=longlat "
            "+datum=WGS84",
            6378137.0 - d.da, 0.00335281066474748 - d.df * 1e-4, d.dx, d.dy, d.dz);
        std::vector<std::pair<double, double>> pts;
        for (int i = 0; i < 40; ++i)
            pts.emplace_back(uniform(g, -75, 75), uniform(g, -180, 180));
        std::ostringstream in;
        in.precision(15);
        for (auto [lat, lon] : pts)
            in << lon << ' ' << lat << '\n';
        auto out = run_filter(op, in.str());
        ASSERT_TRUE(out.has_value()) << op;
        ASSERT_EQ(out->size(), pts.size());
        for (size_t i = 0; i < pts.size(); ++i) {
            auto v = numbers((*out)[i]);
            ASSERT_GE(v.size(), 2u) << (*out)[i];
            double lat = 0, lon = 0;
            Datum_2_WGS84(dp, pts[i].first, pts[i].second, &lat, &lon);
            double m = metres_apart(v[1], v[0], lat, lon);
            worst = std::max(worst, m);
            EXPECT_LT(m, 1.0) << "datum " << dp << ' ' << pts[i].first << ' ' << pts[i].second;
        }
    }
    std::printf("datum shifts vs PROJ geocentric translation: worst difference %.3f m\n", worst);
}

} // namespace
