// Magnetic variation: the model's published test values, the date limits,
// the poles, and a sweep against an independent implementation of the same
// model (the npm package "geomagnetism", run by node).

#include "nav/maths/magvar.h"
#include "oracle.h"

#include "support/need.h"
#include "support/paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>

namespace {

using nav_test::have_program;
using nav_test::numbers;
using nav_test::run_filter;
using nav_test::uniform;

// The unit counts years of 1 / 3.168876464081849e-8 seconds from 1970.
U32 time_of_year(double year) {
    return static_cast<U32>(std::lround((year - 1970.0) / 3.168876464081849e-8));
}

struct Published {
    double year, altKm, lat, lon, declination;
};

// The test values published with the World Magnetic Model 2015, rounded by
// the publisher to 0.01 degree.
constexpr Published kPublished[] = {
    {2015.0, 0, 80, 0, -3.85},   {2015.0, 0, 0, 120, 0.57},   {2015.0, 0, -80, 240, 69.81},
    {2015.0, 100, 80, 0, -4.27}, {2015.0, 100, 0, 120, 0.56}, {2015.0, 100, -80, 240, 69.22},
    {2017.5, 0, 80, 0, -2.75},   {2017.5, 0, 0, 120, 0.32},   {2017.5, 0, -80, 240, 69.58},
    {2017.5, 100, 80, 0, -3.17}, {2017.5, 100, 0, 120, 0.32}, {2017.5, 100, -80, 240, 69.00},
};

TEST(NavMagVar, PublishedTestValues) {
    for (const auto& p : kPublished) {
        double d = dMagneticVariation(p.altKm, p.lat, p.lon, time_of_year(p.year));
        EXPECT_NEAR(d, p.declination, 0.005 + 1e-9)
            << p.year << " " << p.altKm << " km " << p.lat << " " << p.lon;
    }
}

TEST(NavMagVar, DatesOutsideTheModelAreHeldAtItsEnds) {
    for (auto [lat, lon] :
         {std::pair{45.0, 10.0}, std::pair{-33.0, 151.0}, std::pair{60.0, -150.0}}) {
        // time_of_year lands on a whole second, within 1e-8 years of the limit.
        double atEpoch = dMagneticVariation(0, lat, lon, time_of_year(2015.0));
        EXPECT_NEAR(dMagneticVariation(0, lat, lon, 0), atEpoch, 1e-7);
        EXPECT_EQ(dMagneticVariation(0, lat, lon, time_of_year(2010.0)),
                  dMagneticVariation(0, lat, lon, 0));
        double atEnd = dMagneticVariation(0, lat, lon, time_of_year(2020.0));
        EXPECT_NEAR(dMagneticVariation(0, lat, lon, time_of_year(2024.0)), atEnd, 1e-7);
        EXPECT_EQ(dMagneticVariation(0, lat, lon, 0xFFFFFFFFu),
                  dMagneticVariation(0, lat, lon, time_of_year(2024.0)));
        EXPECT_GT(std::fabs(atEpoch - atEnd), 0.01); // the secular variation is applied in between
    }
}

TEST(NavMagVar, PolesGiveFiniteValues) {
    for (double lat : {90.0, -90.0, 89.99999, -89.99999}) {
        for (double lon : {0.0, 45.0, -120.0, 180.0}) {
            double d = dMagneticVariation(0, lat, lon, time_of_year(2016.0));
            EXPECT_TRUE(std::isfinite(d)) << lat << " " << lon;
            EXPECT_LE(std::fabs(d), 180.0);
        }
    }
}

TEST(NavMagVarOracle, AgreesWithAnIndependentImplementation) {
    const std::filesystem::path modules =
        std::filesystem::path(KORVID_SOURCE_DIR) / ".deps/node/node_modules";
    KORVID_NEED(have_program("node"), "node is not installed");
    KORVID_NEED(std::filesystem::exists(modules / "geomagnetism/data/wmm-2015.json"),
                "npm package geomagnetism is not installed (scripts/install-deps)");
    std::mt19937_64 g(7152001);
    struct Point {
        double dt, lat, lon, alt;
    };
    std::vector<Point> pts;
    for (int i = 0; i < 4000; ++i) {
        double lat = i % 10 == 9 ? uniform(g, 80, 89.99) * (g() % 2 ? 1 : -1) : uniform(g, -80, 80);
        double lon = i % 10 == 8 ? (g() % 2 ? uniform(g, 179.9, 180) : uniform(g, -180, -179.9))
                                 : uniform(g, -180, 180);
        double alt = i % 4 == 0 ? uniform(g, 0, 20) : 0.0;
        // Dates on whole seconds, as the unit passes them.
        U32 t = time_of_year(2015.0 + uniform(g, 0, 5));
        double dt = t * 3.168876464081849e-8 - 45.0;
        pts.push_back({std::max(0.0, std::min(5.0, dt)), lat, lon, alt});
    }
    std::ostringstream in;
    in.precision(17);
    for (const auto& p : pts)
        in << p.dt << ' ' << p.lat << ' ' << p.lon << ' ' << p.alt << '\n';
    const std::string script = std::string(KORVID_NAV_TEST_DIR) + "/wmm_reference.js";
    auto out = run_filter("node '" + script + "' '" + modules.string() + "'", in.str());
    ASSERT_TRUE(out.has_value());
    ASSERT_EQ(out->size(), pts.size());
    double worst = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        auto v = numbers((*out)[i]);
        ASSERT_EQ(v.size(), 1u) << (*out)[i];
        U32 t = static_cast<U32>(std::lround((pts[i].dt + 45.0) / 3.168876464081849e-8));
        double d = dMagneticVariation(pts[i].alt, pts[i].lat, pts[i].lon, t);
        double diff = std::fabs(std::remainder(d - v[0], 360.0));
        worst = std::max(worst, diff);
        EXPECT_LT(diff, 1e-8) << pts[i].dt << ' ' << pts[i].lat << ' ' << pts[i].lon << ' '
                              << pts[i].alt;
    }
    std::printf("magnetic variation vs independent model evaluation, %zu points: worst %.2e deg\n",
                pts.size(), worst);
    RecordProperty("worst_difference_deg", std::to_string(worst));
}

} // namespace
