// UTM conversions against GeographicLib's GeoConvert, the inverse's round
// trip, zone texts, hemispheres, and the positions a zone cannot take.
#include "lake_test_support.h"

#include "support/command.h"
#include "support/need.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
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

TEST(LakeUtm, PointWrappersRoundTripAndWholeMetresTruncateTowardZero) {
    for (double lat : {-33.9, 0.2, 47.5})
        for (double lon : {4.0, 9.0, 13.7}) {
            DPOINT p{lon, lat};
            char text[8] = "";
            const int hemisphere = lat < 0 ? 0 : 1;
            ConvertLatLontoUTM(&p, 32, text, hemisphere);
            double e, n;
            LLtoUTM(23, lat, lon, &n, &e, 32, nullptr, hemisphere);
            EXPECT_EQ(p.x, e);
            EXPECT_EQ(p.y, n);
            ConvertUTMtoLatLon(&p, 32, hemisphere);
            EXPECT_NEAR(p.y, lat, 1e-6) << "about 0.1 m";
            EXPECT_NEAR(p.x, lon, 1e-6);
        }
    const int saved = g_card.hemisphere;
    g_card.hemisphere = 1;
    int e = 0, n = 0;
    EXPECT_EQ(GeoToBitmapCoord(-0.001, 9.0, 32, &e, &n), 0);
    EXPECT_EQ(n, -110) << "-110.57 m south of the equator, truncated toward zero";
    EXPECT_EQ(e, 500000);
    EXPECT_EQ(GeoToBitmapCoord(89.9, -170.0, 32, &e, &n), 0)
        << "far from the zone the series runs away: the metres saturate";
    g_card.hemisphere = saved;
}

// The local grid correction: a 2 x 2 grid of 1000 m cells from (1000,
// 2000); cell 1 (column 1, row 0) shifts by (+5, -7) and swaps in a shear.
class LakeUtmGrid : public testing::Test {
  protected:
    void SetUp() override {
        saved_ = g_card;
        std::snprintf(g_card.path, sizeof(g_card.path), "%s/", dir_.path().c_str());
        ConvertUTMtoLatLon_grid(&far_, 1); // no cell cached from another test
    }
    void TearDown() override { g_card = saved_; }
    void write_grid(const std::string& header) {
        constexpr int R = 200;
        std::string file = header;
        file.resize(100, ' ');
        const char* cells[4] = {
            "  1000 2000 2000 3000 1000 2000 1000 1 0 2000 1 0 0",
            "  2000 2000 3000 3000 2000 2000 2005 1 0.001 1993 1 0.002 0",
            "  1000 3000 2000 4000 1000 3000 1000 1 0 3000 1 0 0",
            "  2000 3000 3000 4000 2000 3000 2000 1 0 3000 1 0 0",
        };
        for (const char* c : cells) {
            std::string record = c;
            record.resize(R, ' ');
            file += record;
        }
        laketest::write_text(dir_ / "LLTRAN.txt", file);
    }
    laketest::Heap heap_{1 << 20}; // the record is read into the library's heap
    support::TempDir dir_{"korvid-lake-grid"};
    CardState saved_ = g_card;
    DPOINT far_{-1e9, -1e9};
};

TEST_F(LakeUtmGrid, APointMovesByItsCellsTransformAndTheCellIsKept) {
    write_grid("2 200 1000 1000 1000 2000");
    struct Case {
        const char* what;
        DPOINT in;
        int reload;
        DPOINT out;
    };
    const Case cases[] = {
        {"inside cell 1", {2500, 2300}, 0, {2505 + 0.3, 1993 + 500 * 0.002 + 300}},
        {"outside the grid", {500, 2300}, 0, {500, 2300}},
        {"the last column", {3500, 2300}, 0, {3500, 2300}},
    };
    for (const Case& c : cases) {
        DPOINT p = c.in;
        ConvertUTMtoLatLon_grid(&p, c.reload);
        EXPECT_DOUBLE_EQ(p.x, c.out.x) << c.what;
        EXPECT_DOUBLE_EQ(p.y, c.out.y) << c.what;
    }
    DPOINT p{2500, 2300};
    ConvertUTMtoLatLon_grid(&p, 0); // caches cell 1
    std::filesystem::remove(dir_ / "LLTRAN.txt");
    p = {2600, 2400};
    ConvertUTMtoLatLon_grid(&p, 0);
    EXPECT_DOUBLE_EQ(p.x, 2605 + 0.4) << "the kept cell serves without the file";
    p = {2600, 2400};
    ConvertUTMtoLatLon_grid(&p, 1);
    EXPECT_DOUBLE_EQ(p.x, 2600) << "a reload without the file changes nothing";
}

TEST_F(LakeUtmGrid, FilesThatDoNotDescribeAGridChangeNothing) {
    const char* headers[] = {"", "2 200 0 1000 1000 2000", "2 2 1000 1000 1000 2000",
                             "-2 200 1000 1000 1000 2000", "2 99999999 1000 1000 1000 2000"};
    for (const char* h : headers) {
        write_grid(h);
        DPOINT p{2500, 2300};
        ConvertUTMtoLatLon_grid(&p, 1);
        EXPECT_EQ(p.x, 2500) << "header \"" << h << "\"";
        EXPECT_EQ(p.y, 2300) << "header \"" << h << "\"";
    }
}

} // namespace
