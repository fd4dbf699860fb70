// Sun and moon events and moon phases against PyEphem over a sweep of places
// and dates (tests/chartinfo/ephem_oracle.py). Measured bounds are printed.

#include "tc_test_support.h"

#include "support/need.h"
#include "support/paths.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace {

using namespace tc_test;

const std::string& ephem_output() {
    static std::string out =
        run(std::string("/usr/bin/python3 '") + TC_TEST_DIR + "/ephem_oracle.py' 2>/dev/null");
    return out;
}

UT_DATE ddmmyy(long yyyymmdd) {
    return (UT_DATE)((yyyymmdd % 100) * 10000 + ((yyyymmdd / 100) % 100) * 100 +
                     (yyyymmdd / 10000) % 100);
}

struct WORST {
    double dt = 0;
    int compared = 0, disagreed = 0;
    void add(double d) {
        ++compared;
        dt = std::max(dt, d);
    }
};

TEST(OracleSunMoon, RiseAndSetAgainstEphem) {
    KORVID_NEED(!ephem_output().empty(), "python3-ephem missing (scripts/install-deps)");
    std::istringstream in(ephem_output());
    std::string tag;
    WORST sun, moon;
    while (in >> tag) {
        if (tag != "S") {
            std::string rest;
            std::getline(in, rest);
            continue;
        }
        double lat, lon;
        long ymd;
        long long want[4];
        in >> lat >> lon >> ymd >> want[0] >> want[1] >> want[2] >> want[3];
        UT_DATE date = ddmmyy(ymd);
        SLONG day0 = 0;
        ut_date2time(0, date, 0, &day0);
        UT_TIME t[4] = {0, 0, 0, 0};
        ERRORCODE sr = tc_GetSunriseSunset(0, date, lat, lon, &t[0], &t[1]);
        ERRORCODE mr = tc_GetMoonriseMoonset(0, date, lat, lon, &t[2], &t[3]);
        bool have[4] = {sr == TC_SUCCESS || sr == TC_ERR_NO_SUNSET,
                        sr == TC_SUCCESS || sr == TC_ERR_NO_SUNRISE,
                        mr == TC_SUCCESS || mr == TC_ERR_NO_MOONSET,
                        mr == TC_SUCCESS || mr == TC_ERR_NO_MOONRISE};
        for (int i = 0; i < 4; ++i) {
            if (want[i] == -2) continue;
            WORST& w = i < 2 ? sun : moon;
            // An event within a few minutes of midnight may fall on either
            // side of it in the two programs.
            double near_midnight = std::min(std::fabs((double)(want[i] - day0)),
                                            std::fabs((double)(want[i] - day0 - 86400)));
            if ((want[i] >= 0) != have[i]) {
                if (want[i] >= 0 && near_midnight < 300) continue;
                ++w.disagreed;
                ADD_FAILURE() << "lat " << lat << " lon " << lon << " " << ymd << " event " << i
                              << ": ephem " << want[i] << ", ours " << (have[i] ? "found" : "none");
                continue;
            }
            if (want[i] < 0) continue;
            double ours = day0 + hms_seconds((S32)t[i]);
            w.add(std::fabs(ours - (double)want[i]));
        }
    }
    std::printf("sun: %d events, max |dt| %.1f s; moon: %d events, max |dt| %.1f s\n", sun.compared,
                sun.dt, moon.compared, moon.dt);
    EXPECT_GT(sun.compared, 500);
    EXPECT_GT(moon.compared, 400);
    // The search converges to 15 s; the low-precision Sun keeps within a
    // few seconds more, the low-precision Moon (a few arc-minutes off)
    // within minutes where it rises at a shallow angle.
    EXPECT_LE(sun.dt, 60.0);
    EXPECT_LE(moon.dt, 360.0);
}

TEST(OracleSunMoon, PrincipalPhasesAgainstEphem) {
    KORVID_NEED(!ephem_output().empty(), "python3-ephem missing (scripts/install-deps)");
    std::istringstream in(ephem_output());
    std::string tag;
    double worst = 0;
    int n = 0;
    while (in >> tag) {
        if (tag != "P") {
            std::string rest;
            std::getline(in, rest);
            continue;
        }
        long long stamp, expected;
        int code;
        in >> stamp >> code >> expected;
        UT_DATETIME when{ddmmyy((long)(stamp / 1000000)), (UT_TIME)(stamp % 1000000)};
        SINT phase = -1;
        ASSERT_EQ(tc_GetNextMoonPhase(0, &when, &phase), TC_SUCCESS);
        EXPECT_EQ(phase, code) << stamp;
        SLONG got = 0;
        ut_date2time(0, when.Date, when.Time, &got);
        worst = std::max(worst, std::fabs((double)got - (double)expected));
        ++n;
    }
    std::printf("moon phases: %d compared, max |dt| %.0f s\n", n, worst);
    EXPECT_EQ(n, 60);
    EXPECT_LE(worst, 2.0);
}

} // namespace
