// UTM conversions against GeographicLib's GeoConvert, the inverse's round
// trip, zone texts, hemispheres, and the positions a zone cannot take.
#include "lake_test_support.h"

#include "support/command.h"
#include "support/need.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

TEST(LakeUtm, MatchesGeoConvertAcrossAZone) {
    KORVID_NEED(support::have_program("GeoConvert"), "GeoConvert (geographiclib-tools)");
    const int zone = 17; // meridian -81
    std::ostringstream in;
    std::vector<std::pair<double, double>> points;
    for (double lat : {0.5, 20.0, 34.325, 47.0, 60.0, 71.5})
        for (double dlon = -3; dlon <= 3; dlon += 0.75)
            points.push_back({lat, -81 + dlon});
    for (const auto& [lat, lon] : points)
        in << lat << " " << lon << "\n";
    support::TempDir dir("korvid-lake-utm");
    laketest::write_text(dir / "in.txt", in.str());
    const auto out = support::command_output("GeoConvert -u -z " + std::to_string(zone) +
                                             " -p 4 < " + support::shell_quote(dir / "in.txt"));
    ASSERT_TRUE(out.has_value());
    std::istringstream lines(*out);
    for (const auto& [lat, lon] : points) {
        std::string zoneText;
        double e = 0, n = 0;
        ASSERT_TRUE(lines >> zoneText >> e >> n);
        double ours_e = 0, ours_n = 0;
        Convert_Geodetic_To_UTM(lat, lon, zone, nullptr, &ours_e, &ours_n, 1);
        EXPECT_NEAR(ours_e, e, 0.002) << lat << " " << lon;
        EXPECT_NEAR(ours_n, n, 0.002) << lat << " " << lon;
    }
}

TEST(LakeUtm, TheInverseReturnsToTheStartWithinFiveCentimetres) {
    for (double lat : {-60.0, -10.0, 0.1, 34.325, 55.0, 79.0})
        for (double dlon : {-5.5, -2.0, 0.0, 1.3, 3.0}) {
            const int hemisphere = lat < 0 ? 0 : 1;
            const double lon = 9 + dlon; // zone 32
            double e, n, back_lat, back_lon;
            LLtoUTM(23, lat, lon, &n, &e, 32, nullptr, hemisphere);
            UTMtoLL(23, n, e, 32, hemisphere, &back_lat, &back_lon);
            double e2, n2;
            LLtoUTM(23, back_lat, back_lon, &n2, &e2, 32, nullptr, hemisphere);
            EXPECT_LT(std::hypot(e2 - e, n2 - n), 0.05) << lat << " " << lon;
            EXPECT_NEAR(back_lat, lat, 1e-6);
            EXPECT_NEAR(back_lon, lon, 1e-6);
        }
}

TEST(LakeUtm, ZoneTextsHemispheresAndLongitudeWrap) {
    struct Case {
        double lat, lon;
        const char* text;
    };
    const Case cases[] = {{60, 5, "32V"}, {75, 10, "33X"}, {-33.9, 18.4, "34H"}, {84.5, 0, "31Z"}};
    for (const Case& c : cases) {
        char text[8] = "";
        double e, n;
        LLtoUTM(23, c.lat, c.lon, &n, &e, 31, text, 1);
        EXPECT_STREQ(text, c.text) << c.lat << " " << c.lon;
    }
    double e, n, e2, n2;
    LLtoUTM(23, -10, 3, &n, &e, 31, nullptr, 1);
    EXPECT_LT(n, 0) << "hemisphere 1: no false northing south of the equator";
    LLtoUTM(23, 10, 3, &n, &e, 31, nullptr, 0);
    EXPECT_GT(n, 10000000) << "hemisphere 0 adds the false northing";
    LLtoUTM(23, 40, 190, &n, &e, 2, nullptr, 1);
    LLtoUTM(23, 40, -170, &n2, &e2, 2, nullptr, 1);
    EXPECT_EQ(e, e2);
    EXPECT_EQ(n, n2);
}

TEST(LakeUtm, PositionsTheZoneCannotTakeAreRefused) {
    struct Case {
        const char* what;
        double lat, lon;
        bool ok;
    };
    const Case cases[] = {
        {"on the meridian", 34, -81, true},    {"60 degrees off the meridian", 10, -21, true},
        {"beyond 60 degrees", 10, -20, false}, {"beyond a pole", 90.5, -81, false},
        {"not a number", NAN, -81, false},     {"infinite longitude", 34, INFINITY, false},
    };
    for (const Case& c : cases) {
        double e = 0, n = 0;
        EXPECT_EQ(cl_geo_to_grid(c.lat, c.lon, 17, 1, &e, &n), c.ok) << c.what;
    }
}

} // namespace
