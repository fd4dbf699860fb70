// Map metres and the navigation maths: the unit's reference values, the
// range checks, and the antimeridian.

#include "nav/maths/nv_navig.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <random>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct DegrToMeterCase {
    double lat, lon;
    ERRORCODE code;
    S32 x, y; // checked where the code says the value was written
};

TEST(NavMapMetres, ForwardReferenceValuesAndBounds) {
    const DegrToMeterCase cases[] = {
        {0, 0, NV_OK, 0, 0},
        {45, 10, NV_OK, 1113239, 5591388},
        {80, 180, NV_OK, 20038297, 15496980},
        {-80, -180, NV_OK, -20038297, -15496980},
        {80.0000001, 10, NV_ERR_LATITUDE, 0, 0},
        {-80.0000001, 10, NV_ERR_LATITUDE, 0, 0},
        {kNaN, 10, NV_ERR_LATITUDE, 0, 0},
        {45, 180.0000001, NV_ERR_LONGITUDE, 0, 5591388},
        {45, kNaN, NV_ERR_LONGITUDE, 0, 5591388},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lat << ", " << c.lon);
        POINT pt{-1, -1};
        POSITION p{c.lat, c.lon};
        EXPECT_EQ(nv_DegrToMeter(&p, &pt), c.code);
        EXPECT_EQ(pt.y, c.y);
        if (c.code != NV_ERR_LATITUDE) {
            EXPECT_EQ(pt.x, c.x);
        }
    }
}

TEST(NavMapMetres, InverseBoundsAndTheBandBetween79Point9And80) {
    // Forward accepts latitudes up to 80, the inverse only map y up to
    // 15,433,198 (about 79.9): such a y converts forward and fails back, and
    // bearings refuse it.
    POSITION p{79.95, 3};
    POINT high{};
    ASSERT_EQ(nv_DegrToMeter(&p, &high), NV_OK);
    POSITION back{1, 1};
    EXPECT_EQ(nv_MeterToDegr(&high, &back), NV_ERR_LATITUDE);
    EXPECT_EQ(back.lat, 0.0);
    POINT origin{0, 0};
    double brg = 5;
    EXPECT_EQ(nv_RouteAngle(&origin, &high, &brg), NV_ERR_MAP_POINT);
    EXPECT_EQ(brg, 0.0);

    POINT edge{0, NV_MAX_Y};
    EXPECT_EQ(nv_MeterToDegr(&edge, &back), NV_OK);
    EXPECT_NEAR(back.lat, 79.9, 0.05);
    POINT wide{NV_MAX_X + 1, 0};
    EXPECT_EQ(nv_MeterToDegr(&wide, &back), NV_ERR_LONGITUDE);
    EXPECT_EQ(back.lon, 0.0);
    POINT far{INT32_MIN, INT32_MIN};
    EXPECT_EQ(nv_MeterToDegr(&far, &back), NV_ERR_LATITUDE);
}

TEST(NavMapMetres, RoundTripWithinOneMapMetreOverTheGlobe) {
    std::mt19937_64 g(7150);
    std::uniform_real_distribution<double> lat(-79.89, 79.89), lon(-180, 180);
    for (int i = 0; i < 20000; ++i) {
        POSITION p{lat(g), lon(g)};
        POINT pt{};
        ASSERT_EQ(nv_DegrToMeter(&p, &pt), NV_OK);
        POSITION q{};
        ASSERT_EQ(nv_MeterToDegr(&pt, &q), NV_OK);
        POINT again{};
        ASSERT_EQ(nv_DegrToMeter(&q, &again), NV_OK);
        EXPECT_LE(std::abs(again.x - pt.x), 1) << p.lat << " " << p.lon;
        EXPECT_LE(std::abs(again.y - pt.y), 1) << p.lat << " " << p.lon;
    }
}

struct AngleCase {
    POINT from, to;
    ERRORCODE code;
    double bearing;
};

TEST(NavRouteAngle, CardinalDirectionsSamePointAndTheAntimeridian) {
    const AngleCase cases[] = {
        {{1000, 1000}, {1000, 1000}, NV_WARN_SAME_POINT, 0},
        {{0, 0}, {500, 0}, NV_OK, 90},
        {{0, 0}, {-500, 0}, NV_OK, 270},
        {{0, 0}, {0, -500}, NV_OK, 180},
        {{0, 0}, {0, 500}, NV_OK, 0},
        {{0, 0}, {500, 500}, NV_OK, 45},
        {{0, 0}, {-500, 500}, NV_OK, 315},
        {{0, 0}, {-500, -500}, NV_OK, 225},
        {{20000000, 0}, {-20000000, 0}, NV_OK, 90}, // east across the date line
        {{-20000000, 0}, {20000000, 0}, NV_OK, 270},
        {{20000000, 0}, {-20000000, 76600}, NV_OK, 45},
        {{NV_MAX_X + 1, 0}, {0, 0}, NV_ERR_MAP_POINT, 0},
        {{0, 0}, {0, NV_MAX_Y_BEARING + 1}, NV_ERR_MAP_POINT, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y);
        double brg = -1;
        EXPECT_EQ(nv_RouteAngle(&c.from, &c.to, &brg), c.code);
        // The unit's pi has ten digits: north comes out as 4e-8 degrees.
        EXPECT_NEAR(brg, c.bearing, 1e-6);
    }
}

TEST(NavRouteAngle, GeographicFormConvertsFirst) {
    POSITION a{10, 179.5}, b{10, -179.5};
    double brg = -1;
    EXPECT_EQ(nv_GeoRouteAngle(&a, &b, &brg), NV_OK);
    EXPECT_NEAR(brg, 90, 1e-9);
    POSITION bad{81, 0};
    EXPECT_EQ(nv_GeoRouteAngle(&a, &bad, &brg), NV_ERR_LATITUDE);
    EXPECT_EQ(brg, 0.0);
}

TEST(NavCalcDistance, BranchesBoundsAndTheShortWayRound) {
    POSITION o{0, 0};
    POSITION east{0, 1};
    POSITION north{1, 0};
    double nm = -1;
    // Within 5 degrees of east or west the longitude difference is used.
    EXPECT_EQ(nv_CalcDistance(&o, &east, 90, &nm), NV_OK);
    EXPECT_NEAR(nm, 60, 1e-9);
    EXPECT_EQ(nv_CalcDistance(&o, &east, 85.0, &nm), NV_OK);
    EXPECT_NEAR(nm, 60 / std::sin(85 * M_PI / 180), 1e-9);
    // Beyond it, the latitude difference.
    EXPECT_EQ(nv_CalcDistance(&o, &east, 84.9, &nm), NV_OK);
    EXPECT_EQ(nm, 0.0);
    EXPECT_EQ(nv_CalcDistance(&o, &north, 84.9, &nm), NV_OK);
    EXPECT_NEAR(nm, 60 / std::cos(84.9 * M_PI / 180), 1e-6);
    EXPECT_EQ(nv_CalcDistance(&o, &north, 0, &nm), NV_OK);
    EXPECT_NEAR(nm, 60, 1e-9);

    POSITION a{60, 179}, b{60, -179};
    EXPECT_EQ(nv_CalcDistance(&a, &b, 90, &nm), NV_OK);
    EXPECT_NEAR(nm, 120 * std::cos(60 * M_PI / 180), 1e-6);
    EXPECT_EQ(nv_CalcDistance(&b, &a, 270, &nm), NV_OK);
    EXPECT_NEAR(nm, 60, 1e-6);

    POSITION badLat{80.5, 0}, badLon{0, 181};
    EXPECT_EQ(nv_CalcDistance(&o, &badLat, 0, &nm), NV_ERR_LATITUDE);
    EXPECT_EQ(nm, 0.0);
    EXPECT_EQ(nv_CalcDistance(&badLon, &o, 0, &nm), NV_ERR_LONGITUDE);
    EXPECT_EQ(nv_CalcDistance(&o, &north, 360.5, &nm), NV_ERR_ANGLE);
}

TEST(NavCalcRngBrg, TrueBearingLessVariationAndRange) {
    POSITION a{45, 10}, b{45, 11};
    POINT pa{}, pb{};
    ASSERT_EQ(nv_DegrToMeter(&a, &pa), NV_OK);
    ASSERT_EQ(nv_DegrToMeter(&b, &pb), NV_OK);
    RANGE_BEARING rb{};
    EXPECT_EQ(nv_CalcRngBrg(&pa, &pb, 10, &rb), NV_OK);
    EXPECT_NEAR(rb.bearing, 80, 1e-9);
    EXPECT_NEAR(rb.range, 60 * std::cos(45 * M_PI / 180), 1e-3);
    EXPECT_EQ(nv_CalcRngBrg(&pa, &pb, -10, &rb), NV_OK);
    EXPECT_NEAR(rb.bearing, 100, 1e-9);
    EXPECT_EQ(nv_CalcRngBrg(&pb, &pa, 275, &rb), NV_OK);
    EXPECT_NEAR(rb.bearing, 355, 1e-9);
    EXPECT_EQ(nv_CalcRngBrg(&pa, &pa, 0, &rb), NV_WARN_SAME_POINT);
    EXPECT_EQ(rb.range, 0.0);
    EXPECT_EQ(nv_CalcRngBrg(&pa, &pb, 360.5, &rb), NV_ERR_ANGLE);
    POINT bad{0, NV_MAX_Y_BEARING};
    EXPECT_EQ(nv_CalcRngBrg(&pa, &bad, 0, &rb), NV_ERR_LATITUDE);
}

TEST(NavPolarToGeographic, RangeZeroLimitsAndQuadrants) {
    POSITION c{30, -60};
    POINT centre{};
    ASSERT_EQ(nv_DegrToMeter(&c, &centre), NV_OK);
    POINT out{};
    EXPECT_EQ(nv_PolarToGeographic(centre, 0, 123, &out), NV_OK);
    EXPECT_EQ(out.x, centre.x);
    EXPECT_EQ(out.y, centre.y);
    EXPECT_EQ(nv_PolarToGeographic(centre, 21600.1, 0, &out), NV_ERR_DISTANCE);
    EXPECT_EQ(nv_PolarToGeographic(centre, -1, 0, &out), NV_ERR_DISTANCE);
    EXPECT_EQ(nv_PolarToGeographic(centre, 1, 360.1, &out), NV_ERR_ANGLE);
    EXPECT_EQ(nv_PolarToGeographic(POINT{0, NV_MAX_Y_BEARING + 1}, 1, 0, &out), NV_ERR_LATITUDE);
    EXPECT_EQ(nv_PolarToGeographic(POINT{NV_MAX_X + 1, 0}, 1, 0, &out), NV_ERR_LONGITUDE);
    // Past 80 degrees of latitude.
    EXPECT_EQ(nv_PolarToGeographic(centre, 3600, 0, &out), NV_ERR_LATITUDE);

    // lat + r cos(bearing), lon + r sin(bearing) / cos(mean latitude).
    for (double brg :
         {0.0, 30.0, 90.0, 135.0, 180.0, 200.0, 270.0, 300.0, 359.0, -45.0, 360.0, -360.0}) {
        SCOPED_TRACE(brg);
        ASSERT_EQ(nv_PolarToGeographic(centre, 120, brg, &out), NV_OK);
        double r = 2.0;
        double lat2 = c.lat + r * std::cos(brg * M_PI / 180);
        double lon2 =
            c.lon + r * std::sin(brg * M_PI / 180) / std::cos((c.lat + lat2) * M_PI / 360);
        POSITION want{lat2, lon2};
        POINT w{};
        ASSERT_EQ(nv_DegrToMeter(&want, &w), NV_OK);
        EXPECT_NEAR(out.x, w.x, 1);
        EXPECT_NEAR(out.y, w.y, 1);
    }
    // Across the date line the longitude is brought back into range.
    POSITION e{0, 179.9};
    ASSERT_EQ(nv_DegrToMeter(&e, &centre), NV_OK);
    ASSERT_EQ(nv_PolarToGeographic(centre, 60, 90, &out), NV_OK);
    POSITION back{};
    ASSERT_EQ(nv_MeterToDegr(&out, &back), NV_OK);
    EXPECT_NEAR(back.lon, -179.1, 1e-4);
}

TEST(NavAngles, ReductionsHeadingsAndWrapOfMapX) {
    EXPECT_EQ(nv_Coangle(190), -170);
    EXPECT_EQ(nv_Coangle(180), 180);
    EXPECT_EQ(nv_Coangle(-190), 170);
    EXPECT_EQ(nv_Coangle(540), 180);
    EXPECT_EQ(nv_RoundTo360(-10), 350);
    EXPECT_EQ(nv_RoundTo360(720), 0);
    EXPECT_EQ(nv_MagHead(10, 20), 350);
    EXPECT_EQ(nv_TrueHead(350, 20), 10);
    EXPECT_EQ(nv_TrueHead(10, -20), 350);

    EXPECT_EQ(nv_AllAround(-5), 40076595);
    EXPECT_EQ(nv_AllAround(5), 5);
    EXPECT_EQ(nv_AllAround(40076600), 0);
    EXPECT_EQ(nv_AllAround(40076599), 40076599);
    EXPECT_EQ(nv_AllAround(80153199), 40076599);
    EXPECT_EQ(nv_AllAround(80153201), 1);
    EXPECT_EQ(nv_AllAround(INT32_MIN), 40076600 - (2147483648LL % 40076600));
    EXPECT_EQ(nv_AllAround(INT32_MAX), 2147483647 % 40076600);
}

TEST(NavMidpoints, AntimeridianAndMapMetres) {
    POSITION a{10, 170}, b{20, -170}, m{};
    EXPECT_EQ(nv_MiddlePosition(&a, &b, &m), NV_OK);
    EXPECT_EQ(m.lat, 15);
    EXPECT_EQ(m.lon, 180);
    POSITION c{0, -10}, d{0, 30};
    EXPECT_EQ(nv_MiddlePosition(&c, &d, &m), NV_OK);
    EXPECT_EQ(m.lon, 10);
    POSITION e{0, 100}, f{0, -100};
    EXPECT_EQ(nv_MiddlePosition(&e, &f, &m), NV_OK);
    EXPECT_EQ(m.lon, 180);
    POSITION bad{0, 190};
    EXPECT_EQ(nv_MiddlePosition(&a, &bad, &m), NV_ERR_LONGITUDE);

    POINT pa{20000000, 0}, pb{-20000000, 0}, pm{};
    EXPECT_EQ(nv_MiddleMMPosition(&pa, &pb, &pm), NV_OK);
    EXPECT_EQ(pm.x, 20038297); // 180 degrees
    EXPECT_EQ(pm.y, 0);
    POINT far{0, NV_MAX_Y + 1};
    EXPECT_EQ(nv_MiddleMMPosition(&pa, &far, &pm), NV_ERR_LATITUDE);
}

TEST(NavDegreesMinutesSeconds, BothDirections) {
    DMS_POSITION dms{45, 30, 0, -10, -15, -36};
    POINT pt{};
    EXPECT_EQ(nv_GeographicToMeters(&pt, &dms), NV_OK);
    POSITION p{45.5, -10.26}, q{};
    POINT want{};
    nv_DegrToMeter(&p, &want);
    EXPECT_EQ(pt.x, want.x);
    EXPECT_EQ(pt.y, want.y);
    DMS_POSITION badMin{45, 60, 0, 0, 0, 0};
    EXPECT_EQ(nv_GeographicToMeters(&pt, &badMin), NV_ERR_LATITUDE);
    DMS_POSITION badSec{45, 0, 0, 0, 0, -60};
    EXPECT_EQ(nv_GeographicToMeters(&pt, &badSec), NV_ERR_LONGITUDE);

    DMS_POSITION out{};
    EXPECT_EQ(nv_MetersToGeographic(&want, &out), NV_OK);
    EXPECT_EQ(out.latDeg, 45);
    EXPECT_NEAR(out.latMin, 30, 1e-3);
    EXPECT_EQ(out.lonDeg, -10);
    EXPECT_NEAR(out.lonMin, -15.6, 1e-3);
    EXPECT_EQ(out.latSec, 0);
    POINT bad{0, NV_MAX_Y + 1};
    out.latDeg = 7;
    EXPECT_EQ(nv_MetersToGeographic(&bad, &out), NV_ERR_LATITUDE);
    EXPECT_EQ(out.latDeg, 7); // nothing written
    (void)q;
}

TEST(NavHelpers, DistCorrectionTimeFuelAndPowersOfTwo) {
    double f = 0;
    EXPECT_EQ(nv_DistCorrection(0.4, &f), NV_OK);
    EXPECT_EQ(f, 1.0015);
    EXPECT_EQ(nv_DistCorrection(-45.5, &f), NV_OK);
    EXPECT_EQ(f, 0.6926);
    EXPECT_EQ(nv_DistCorrection(80, &f), NV_OK);
    EXPECT_EQ(f, 0.1707);
    EXPECT_EQ(nv_DistCorrection(80.1, &f), NV_ERR_LATITUDE);
    EXPECT_EQ(f, 0.0);

    TIME_TO_GO t{};
    double nm = 10;
    EXPECT_EQ(nv_CalcTimeToGo(&nm, -4, &t), NV_OK);
    EXPECT_EQ(t.hours, 2);
    EXPECT_EQ(t.minutes, 30);
    EXPECT_EQ(t.seconds, 0);
    nm = 1;
    EXPECT_EQ(nv_CalcTimeToGo(&nm, 7, &t), NV_OK); // 0.142857 h = 8 min 34.28 s
    EXPECT_EQ(t.hours, 0);
    EXPECT_EQ(t.minutes, 8);
    EXPECT_EQ(t.seconds, 34);
    EXPECT_EQ(nv_CalcTimeToGo(&nm, 0.05, &t), NV_WARN_SPEED);
    EXPECT_EQ(t.minutes, 0);
    nm = -1;
    EXPECT_EQ(nv_CalcTimeToGo(&nm, 5, &t), NV_ERR_DISTANCE);
    nm = 0;
    EXPECT_EQ(nv_CalcTimeToGo(&nm, 5, &t), NV_OK);
    nm = 21700;
    EXPECT_EQ(nv_CalcTimeToGo(&nm, 10, &t), NV_WARN_FAR);
    EXPECT_EQ(t.hours, 2170);
    nm = 1e300; // far beyond any hours count: saturated, never undefined
    EXPECT_EQ(nv_CalcTimeToGo(&nm, 0.1, &t), NV_WARN_FAR);
    EXPECT_EQ(t.hours, INT32_MAX);
    nm = kNaN;
    EXPECT_EQ(nv_CalcTimeToGo(&nm, 5, &t), NV_ERR_DISTANCE);

    double fuel = -1;
    EXPECT_EQ(nv_DieselConsumption(10, 5, 100, &fuel), NV_OK);
    EXPECT_EQ(fuel, 38);
    EXPECT_EQ(nv_DieselConsumption(30000, 5, 100, &fuel), NV_WARN_FAR);
    EXPECT_EQ(fuel, 114000);
    EXPECT_EQ(nv_DieselConsumption(-1, 5, 100, &fuel), NV_ERR_DISTANCE);
    EXPECT_EQ(nv_DieselConsumption(10, 0, 100, &fuel), NV_WARN_SPEED);
    EXPECT_EQ(fuel, 0);
    EXPECT_EQ(nv_DieselConsumption(10, 5, 0, &fuel), NV_ERR_POWER);
    EXPECT_EQ(fuel, 0);

    S32 e = -1;
    EXPECT_EQ(nv_ExpOfTwo(1024, &e), NV_OK);
    EXPECT_EQ(e, 10);
    nv_ExpOfTwo(3, &e);
    EXPECT_EQ(e, 2);
    nv_ExpOfTwo(0, &e);
    EXPECT_EQ(e, 0);
    nv_ExpOfTwo(INT32_MAX, &e);
    EXPECT_EQ(e, 31);

    double d = 0;
    EXPECT_EQ(nv_SessToDecm(10, 30, 0, &d), NV_OK);
    EXPECT_EQ(d, 10.5);
    EXPECT_EQ(nv_SessToDecm(-10, 30, 36, &d), NV_OK);
    EXPECT_NEAR(d, -10.51, 1e-12);
    EXPECT_EQ(nv_SessToDecm(0, -30, 0, &d), NV_OK);
    EXPECT_EQ(d, -0.5);
    EXPECT_EQ(nv_SessToDecm(360, 0, 0, &d), NV_OK);
    EXPECT_EQ(nv_SessToDecm(360, 1, 0, &d), NV_ERR_ANGLE);
    EXPECT_EQ(d, 0);
    EXPECT_EQ(nv_SessToDecm(10, 60, 0, &d), NV_ERR_ANGLE);
    EXPECT_EQ(nv_SessToDecm(INT32_MIN, 0, 0, &d), NV_ERR_ANGLE);
}

TEST(NavHelpers, ApparentWindAndUnits) {
    double s = 0, a = 0, dir = 0;
    EXPECT_EQ(nv_CalcAppWind(90, 0, 30, 6, &s, &a, &dir), NV_OK);
    EXPECT_EQ(s, 6);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(dir, 30);
    EXPECT_EQ(nv_CalcAppWind(270.7, 10, 30, 0, &s, &a, &dir), NV_OK);
    EXPECT_EQ(s, 10);
    EXPECT_EQ(a, -90);
    EXPECT_EQ(dir, 300);
    EXPECT_EQ(nv_CalcAppWind(90, 10, 350, 20, &s, &a, &dir), NV_OK);
    EXPECT_NEAR(s, std::sqrt(500.0), 1e-9);
    EXPECT_EQ(a, 26); // atan(1/2) = 26.57, truncated
    EXPECT_EQ(dir, 16);
    // Apparent wind from astern is taken as the true angle.
    EXPECT_EQ(nv_CalcAppWind(150, 10, 0, 5, &s, &a, &dir), NV_OK);
    EXPECT_EQ(a, 150);
    // A breeze just off the bow at speed stays on the bow (truncated to 0),
    // it does not flip to dead astern.
    EXPECT_EQ(nv_CalcAppWind(1, 1, 0, 10, &s, &a, &dir), NV_OK);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(dir, 0);
    EXPECT_EQ(nv_CalcAppWind(-1, 1, 0, 10, &s, &a, &dir), NV_OK);
    EXPECT_EQ(a, 0);

    EXPECT_EQ(nv_FeetMeters(1, TRUE), 0.3048000000012192);
    EXPECT_EQ(nv_FeetMeters(1, FALSE), 3.280839895);
    EXPECT_EQ(nv_FathomsMeters(1, TRUE), 1.8280867578532185);
    EXPECT_EQ(nv_NMilesKilometers(2, FALSE), 2 * 1.8522700032);
    EXPECT_EQ(nv_NMilesTMiles(1, TRUE), 0.8686663045037588);
    EXPECT_EQ(nv_LitersGallons(1, FALSE), 3.78501);
}

TEST(NavCenteredSquare, CornersAndBounds) {
    POSITION c{0, 179.9};
    POINT centre{};
    ASSERT_EQ(nv_DegrToMeter(&c, &centre), NV_OK);
    POINT c1{}, c2{};
    EXPECT_EQ(nv_CenteredSquare(centre.x, centre.y, 60, &c1, &c2), NV_OK);
    POSITION p1{}, p2{};
    nv_MeterToDegr(&c1, &p1);
    nv_MeterToDegr(&c2, &p2);
    EXPECT_NEAR(p1.lat, -1, 1e-5);
    EXPECT_NEAR(p1.lon, 178.9, 1e-5);
    EXPECT_NEAR(p2.lat, 1, 1e-5);
    EXPECT_NEAR(p2.lon, -179.1, 1e-5); // across the date line
    EXPECT_EQ(nv_CenteredSquare(0, 0, -1, &c1, &c2), NV_ERR_DISTANCE);
    EXPECT_EQ(nv_CenteredSquare(0, NV_MAX_Y_BEARING + 1, 1, &c1, &c2), NV_ERR_LATITUDE);
    EXPECT_EQ(nv_CenteredSquare(NV_MAX_X + 1, 0, 1, &c1, &c2), NV_ERR_LONGITUDE);
}

} // namespace
