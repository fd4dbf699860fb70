// Track geometry: offsets of a right angle to both sides, the 0.2 m merge,
// a knot cut out, smoothing, resampling a straight line, and lines that
// never meet.
#include "lake_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using laketest::Heap;

std::vector<DPOINT> offset(std::vector<DPOINT> traced, double off, int window = 0,
                           int smoothing = 0) {
    DPOINT* out = nullptr;
    const int n = OffsetTrackPoints(traced.data(), static_cast<int>(traced.size()), off, window,
                                    smoothing, &out);
    std::vector<DPOINT> v(out, out + n);
    if (out != nullptr) cl_free(out);
    return v;
}

void expect_points(const std::vector<DPOINT>& got, const std::vector<DPOINT>& want,
                   const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-6) << what << " point " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-6) << what << " point " << i;
    }
}

TEST(LakeTrack, ARightAngleOffsetOutsideGainsACornerAndInsideOnePoint) {
    Heap heap(1 << 16);
    const double h = 10 / std::sqrt(2.0);
    // East, then north: a left turn, so the right side is outside.
    const std::vector<DPOINT> bend = {{0, 0}, {100, 0}, {100, 100}};
    expect_points(offset(bend, 10), {{0, -10}, {100, -10}, {100 + h, -h}, {110, 0}, {110, 100}},
                  "outside");
    expect_points(offset(bend, -10), {{0, 10}, {100 - h, h}, {90, 100}}, "inside");
    // No offset: the traced points themselves, never smoothed.
    expect_points(offset(bend, 0, 20, 2), bend, "no offset");
}

TEST(LakeTrack, PointsWithin02MetreInBothCoordinatesAreOne) {
    DPOINT p[4];
    int n = 0;
    struct Step {
        double x, y;
        int count;
    } steps[] = {{0, 0, 1}, {0.2, -0.2, 1}, {0.21, 0, 2}, {0.3, 0.4, 3}, {0.35, 0.45, 3}};
    for (const Step& s : steps) {
        AddNewTrackPoint(s.x, s.y, p, &n);
        EXPECT_EQ(n, s.count) << s.x << "," << s.y;
    }
}

TEST(LakeTrack, AKnotWithinTheWindowIsCutOut) {
    Heap heap(1 << 16);
    // The fourth segment comes back across the first one at (10, 0).
    std::vector<DPOINT> v = {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, -10}, {40, -10}};
    DPOINT* p = static_cast<DPOINT*>(cl_malloc(static_cast<int>(v.size() * sizeof(DPOINT))));
    std::copy(v.begin(), v.end(), p);
    int n = RemoveKnots(static_cast<int>(v.size()), &p, 5, 15);
    expect_points(std::vector<DPOINT>(p, p + n), {{0, 0}, {10, 0}, {10, -10}, {40, -10}}, "knot");
    // A window of 2 or less leaves the points alone.
    n = RemoveKnots(n, &p, 5, 2);
    EXPECT_EQ(n, 4);
    cl_free(p);
}

TEST(LakeTrack, SmoothingAveragesThreeOrFivePointsFromTheUnsmoothedInput) {
    Heap heap(1 << 16);
    const std::vector<DPOINT> v = {{0, 0}, {1, 5}, {2, 0}, {3, 5}, {4, 0}, {5, 5}};
    for (int passes : {1, 2}) {
        DPOINT* p = static_cast<DPOINT*>(cl_malloc(static_cast<int>(v.size() * sizeof(DPOINT))));
        std::copy(v.begin(), v.end(), p);
        ASSERT_EQ(SmoothTrackLine(6, &p, passes), 6);
        EXPECT_EQ(p[0].y, 0);
        EXPECT_EQ(p[5].y, 5);
        EXPECT_NEAR(p[1].y, 5.0 / 3, 1e-9);
        EXPECT_NEAR(p[2].y, passes == 1 ? 10.0 / 3 : 10.0 / 5, 1e-9);
        EXPECT_NEAR(p[4].y, 10.0 / 3, 1e-9);
        cl_free(p);
    }
}

TEST(LakeTrack, AHundredMetreLineResamplesToTenPointsEndingAtItsEnd) {
    Heap heap(1 << 16);
    DPOINT* p = static_cast<DPOINT*>(cl_malloc(3 * sizeof(DPOINT)));
    p[0] = {0, 0};
    p[1] = {30, 0};
    p[2] = {100, 0};
    const int n = ReSampleToOriginalSpacing(3, &p, 10);
    ASSERT_EQ(n, 10);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(p[i].x, 10.0 * i, 1e-9) << i;
    EXPECT_EQ(p[9].x, 100);
    cl_free(p);
}

TEST(LakeTrack, ParallelAndCollinearSegmentsNeverMeet) {
    const DPOINT a{0, 0}, b{10, 0}, c{0, 5}, d{10, 5}, e{5, 0}, f{20, 0};
    struct Case {
        DPOINT p1, p2, q1, q2;
        bool meet;
    } cases[] = {{a, b, c, d, false},
                 {a, b, d, c, false},
                 {a, b, e, f, false},
                 {a, b, {5, -5}, {5, 5}, true},
                 {a, b, {15, -5}, {15, 5}, false},
                 {{0, 0}, {0, 10}, {-5, 5}, {5, 5}, true}};
    for (const Case& k : cases) {
        const double azP = getazmd(&k.p1, &k.p2), azQ = getazmd(&k.q1, &k.q2);
        DPOINT m{-1, -1};
        EXPECT_EQ(IntersectLines(&k.p1, &k.p2, &azP, &k.q1, &k.q2, &azQ, &m), k.meet)
            << k.q1.x << "," << k.q1.y;
    }
}

TEST(LakeTrack, AzimuthsAndTheirHelpers) {
    const DPOINT o{0, 0};
    struct Case {
        DPOINT to;
        int degrees;
    } cases[] = {{{1, 0}, 0}, {{0, 1}, 90}, {{-1, 0}, 180}, {{0, -1}, 270}, {{1, -1}, 315}};
    for (const Case& c : cases)
        EXPECT_EQ(GetAZMInDegrees(&o, &c.to), c.degrees) << c.to.x << "," << c.to.y;
    EXPECT_EQ(ININT(-2.5), -3);
    EXPECT_EQ(ININT(2.5), 3);
    const double a = 0.1, b = 2 * M_PI - 0.1;
    EXPECT_NEAR(DeltaAZ(&a, &b), -0.2, 1e-12);
    EXPECT_NEAR(BTWNTWOPI(-M_PI / 2), 1.5 * M_PI, 1e-12);
}

// The plain-double forms: the angle brought into [0, 2 pi), and distance
// and azimuth between two coordinate pairs, equal to the DPOINT forms.
TEST(LakeTrack, TheDoubleFormsNormaliseMeasureAndAgreeWithThePointForms) {
    const struct {
        double in, out;
    } angles[] = {{0, 0},           {-M_PI / 2, 1.5 * M_PI}, {2 * M_PI, 0},
                  {5 * M_PI, M_PI}, {-5 * M_PI, M_PI},       {-2 * M_PI - 0.25, 2 * M_PI - 0.25}};
    for (const auto& a : angles) {
        EXPECT_NEAR(LTWOPI(a.in), a.out, 1e-9) << a.in;
        EXPECT_DOUBLE_EQ(LTWOPI(a.in), BTWNTWOPI(a.in)) << a.in;
        EXPECT_GE(LTWOPI(a.in), 0.0);
        EXPECT_LT(LTWOPI(a.in), 2 * M_PI);
    }
    const struct {
        DPOINT from, to;
        double distance, azimuth;
    } segments[] = {{{0, 0}, {3, 4}, 5, std::atan2(4.0, 3.0)},
                    {{500000.5, 7000000}, {500000.5, 6999990}, 10, 1.5 * M_PI},
                    {{-2, 1}, {-5, 1}, 3, M_PI},
                    {{7, 7}, {7, 7}, 0, 0}};
    for (const auto& s : segments) {
        SCOPED_TRACE(s.distance);
        EXPECT_NEAR(LDIST(s.from.x, s.from.y, s.to.x, s.to.y), s.distance, 1e-9);
        EXPECT_NEAR(LGETAZ(s.from.x, s.from.y, s.to.x, s.to.y), s.azimuth, 1e-12);
        EXPECT_DOUBLE_EQ(LDIST(s.from.x, s.from.y, s.to.x, s.to.y), distpd(&s.from, &s.to));
        EXPECT_DOUBLE_EQ(LGETAZ(s.from.x, s.from.y, s.to.x, s.to.y), getazmd(&s.from, &s.to));
    }
}

} // namespace
