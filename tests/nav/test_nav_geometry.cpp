// Integer geometry of the navigation overlays.

#include "nav/maths/u_nav_geometry.h"

#include "graphics/raster/gp_gl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

GP_ROTCONTEXT rotation(double degrees) {
    GP_ROTCONTEXT r{};
    r.IntSinAngle = static_cast<SLONG>(std::lround(std::sin(degrees * M_PI / 180) * 1024));
    r.IntCosAngle = static_cast<SLONG>(std::lround(std::cos(degrees * M_PI / 180) * 1024));
    return r;
}

TEST(NavGeometry, IntegerSineOverAllWholeAngles) {
    EXPECT_EQ(U_NAV_nIntSin(-90), -65536);
    EXPECT_EQ(U_NAV_nIntSin(450), 65536);
    EXPECT_EQ(U_NAV_nIntSin(181), -1144);
    EXPECT_EQ(U_NAV_nIntCos(0), 65536);
    EXPECT_EQ(U_NAV_nIntCos(90), 0);
    for (int a = -1500; a <= 1500; ++a) {
        long want = std::lround(std::sin(a * M_PI / 180) * 65536);
        EXPECT_EQ(U_NAV_nIntSin(a), want) << a;
        EXPECT_EQ(U_NAV_nIntCos(a), U_NAV_nIntSin(a + 90)) << a;
    }
    // The extremes reduce like any other angle.
    EXPECT_EQ(U_NAV_nIntSin(INT32_MIN), -U_NAV_nIntSin(static_cast<int>(2147483648LL % 360)));
    EXPECT_EQ(U_NAV_nIntCos(INT32_MAX), U_NAV_nIntSin(static_cast<int>((2147483647LL + 90) % 360)));
}

TEST(NavGeometry, Log2HeadingsAndLatitudeScale) {
    const struct {
        S32 v, log2;
    } logs[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {-1024, 10}, {INT32_MAX, 30}, {INT32_MIN, 31}};
    for (const auto& c : logs)
        EXPECT_EQ(U_NAV_nIntLog2(c.v), c.log2) << c.v;

    EXPECT_EQ(U_NAV_nHeadingDiff(10, 350), 20);
    EXPECT_EQ(U_NAV_nHeadingDiff(350, 10), -20);
    EXPECT_EQ(U_NAV_nHeadingDiff(0, 180), 180);
    EXPECT_EQ(U_NAV_nHeadingDiff(180, 0), 180);
    EXPECT_EQ(U_NAV_nHeadingDiff(0, 181), 179);
    EXPECT_EQ(U_NAV_nHeadingDiff(INT32_MIN, INT32_MAX), 105); // -4294967295 is 105 modulo 360
    EXPECT_EQ(U_NAV_nHeadingSum(350, 20), 10);
    EXPECT_EQ(U_NAV_nHeadingSum(10, -20), 350);
    EXPECT_EQ(U_NAV_nHeadingSum(-720, 0), 0);
    EXPECT_EQ(U_NAV_nHeadingSum(INT32_MAX, INT32_MAX), static_cast<int>((2LL * INT32_MAX) % 360));

    EXPECT_EQ(U_NAV_u16ScalingMMPerKm(0), 1019);
    EXPECT_EQ(U_NAV_u16ScalingMMPerKm(-15433198), 5820);
    EXPECT_EQ(U_NAV_u16ScalingMMPerKm(0x8000), 1019); // rounds to band 1
    EXPECT_EQ(U_NAV_u16ScalingMMPerKm(65536 * 100), 1619);
    EXPECT_EQ(U_NAV_u16ScalingMMPerKm(INT32_MIN), 7129); // held to the last band
}

TEST(NavGeometry, SegmentIntersection) {
    POINT a{0, 0}, b{10, 0}, c{5, -1}, d{5, 1};
    S32 cross = 0;
    EXPECT_EQ(U_NAV_s32LineSegmentIntersection(&a, &b, &c, &d, &cross), 32768);
    EXPECT_EQ(cross, 20);
    EXPECT_EQ(U_NAV_s32LineSegmentIntersection(&a, &b, &d, &c, &cross), 32768);
    EXPECT_EQ(cross, -20);
    POINT e{-5, 3}, f{-5, 4};
    EXPECT_EQ(U_NAV_s32LineSegmentIntersection(&a, &b, &e, &f, nullptr),
              -32768); // behind the start
    POINT p{0, 1}, q{10, 1};
    EXPECT_EQ(U_NAV_s32LineSegmentIntersection(&a, &b, &p, &q, &cross), 0x7FFFFFFF); // parallel
    EXPECT_EQ(cross, 0);

    // Far crossings saturate; extreme coordinates never overflow.
    POINT s0{0, 0}, s1{1, 0}, l0{2000000000, -1}, l1{2000000000, 1};
    EXPECT_EQ(U_NAV_s32LineSegmentIntersection(&s0, &s1, &l0, &l1, &cross), INT32_MAX);
    POINT m0{-2000000000, -1}, m1{-2000000000, 1};
    EXPECT_EQ(U_NAV_s32LineSegmentIntersection(&s0, &s1, &m0, &m1, &cross), INT32_MIN);
    POINT x0{INT32_MIN, INT32_MIN}, x1{INT32_MAX, INT32_MAX}, y0{INT32_MIN, INT32_MAX},
        y1{INT32_MAX, INT32_MIN};
    EXPECT_EQ(U_NAV_s32LineSegmentIntersection(&x0, &x1, &y0, &y1, &cross), 32768);
    EXPECT_EQ(cross, INT32_MIN); // saturated (the true value is about -2^65)
}

TEST(NavGeometry, DistanceTest) {
    EXPECT_TRUE(U_NAV_bDistanceLessThanOrEqual(3, 4, 5));
    EXPECT_FALSE(U_NAV_bDistanceLessThanOrEqual(3, 4, 4));
    EXPECT_FALSE(U_NAV_bDistanceLessThanOrEqual(-6, 0, 5));
    EXPECT_TRUE(U_NAV_bDistanceLessThanOrEqual(-2, 3, 5)); // |x| + |y| within the threshold
    EXPECT_TRUE(U_NAV_bDistanceLessThanOrEqual(30000, -40000, 50000));
    EXPECT_FALSE(U_NAV_bDistanceLessThanOrEqual(30000, 40010, 50000));
    EXPECT_FALSE(U_NAV_bDistanceLessThanOrEqual(0, 0, -1));
    EXPECT_FALSE(U_NAV_bDistanceLessThanOrEqual(INT32_MIN, INT32_MIN, INT32_MAX));
    EXPECT_TRUE(U_NAV_bDistanceLessThanOrEqual(1500000000, 1500000000, INT32_MAX));
    // Against the exact test, the large-value shortcut errs by a few parts in 2^14.
    std::mt19937 g(7160);
    std::uniform_int_distribution<S32> v(-3000000, 3000000), t(1, 4000000);
    for (int i = 0; i < 20000; ++i) {
        S32 x = v(g), y = v(g), th = t(g);
        double len = std::hypot(x, y);
        if (std::fabs(len - th) > th * 2e-4 + 2) {
            EXPECT_EQ(U_NAV_bDistanceLessThanOrEqual(x, y, th) == TRUE, len <= th)
                << x << ' ' << y << ' ' << th;
        }
    }
}

TEST(NavGeometry, ClipToBox) {
    POINT a{-100, 0}, b{100, 0};
    U_NAV_vClipLineToBox(&a, &b, -50, 50);
    EXPECT_EQ(a.x, -50);
    EXPECT_EQ(a.y, 0);
    EXPECT_EQ(b.x, 49); // the end moves just inside
    POINT in0{-10, 20}, in1{30, -40};
    U_NAV_vClipLineToBox(&in0, &in1, -50, 50);
    EXPECT_EQ(in0.x, -10);
    EXPECT_EQ(in1.y, -40);
    POINT miss0{100, 100}, miss1{200, 300};
    U_NAV_vClipLineToBox(&miss0, &miss1, -50, 50);
    // A segment that misses the box ends on its border.
    EXPECT_EQ(miss0.x, 50);
    EXPECT_EQ(miss0.y, 50);
    EXPECT_TRUE(std::abs(miss1.x) == 50 || std::abs(miss1.y) == 50);
    EXPECT_LE(std::abs(miss1.x), 50);
    EXPECT_LE(std::abs(miss1.y), 50);

    std::mt19937 g(71601);
    std::uniform_int_distribution<S32> v(INT32_MIN, INT32_MAX);
    for (int i = 0; i < 20000; ++i) {
        POINT p0{v(g), v(g)}, p1{v(g), v(g)};
        const POINT o0 = p0, o1 = p1;
        U_NAV_vClipLineToBox(&p0, &p1, -1000000, 1000000);
        for (const POINT& p : {p0, p1}) {
            ASSERT_GE(p.x, -1000000);
            ASSERT_LE(p.x, 1000000);
            ASSERT_GE(p.y, -1000000);
            ASSERT_LE(p.y, 1000000);
        }
        // A clipped end that is not on the border's corner still lies on the
        // original line (within the rounding of the parameter).
        double dx = static_cast<double>(o1.x) - o0.x, dy = static_cast<double>(o1.y) - o0.y;
        double len = std::hypot(dx, dy);
        double off = std::fabs((p0.x - static_cast<double>(o0.x)) * dy -
                               (p0.y - static_cast<double>(o0.y)) * dx) /
                     len;
        bool onBorder = std::abs(p0.x) == 1000000 || std::abs(p0.y) == 1000000;
        if (!onBorder) {
            EXPECT_LT(off, 8.0);
        }
    }
}

// The chart view hands the overlays the raster library's own rotation
// context: the maths must read the sine and cosine where that library put
// them.
TEST(NavGeometry, RotatesWithTheRasterLibrarysContext) {
    GP_ROTCONTEXT r;
    gr_ResetRotationContext(&r);
    const struct {
        double degrees;
        POINT before, after;
    } cases[] = {
        {90.0, {100, 0}, {0, 100}}, {180.0, {100, 20}, {-100, -20}}, {0.0, {7, -9}, {7, -9}}};
    for (const auto& c : cases) {
        gr_SetRotationAngle(&r, c.degrees);
        POINT after{};
        U_NAV_vRotatePoint(&r, &c.before, &after);
        EXPECT_EQ(after.x, c.after.x) << c.degrees;
        EXPECT_EQ(after.y, c.after.y) << c.degrees;
    }
}

TEST(NavGeometry, RotationAndPixelConversions) {
    GP_ROTCONTEXT r90 = rotation(90);
    POINT before{100, 0}, after{};
    U_NAV_vRotatePoint(&r90, &before, &after);
    EXPECT_EQ(after.x, 0);
    EXPECT_EQ(after.y, 100);

    const POINT centre{400, 240};
    POINT p{1000, -2000};
    U_NAV_vConvertMMToPixelNoRotation(&p, &centre, 1 << 19); // half a pixel per map metre
    EXPECT_EQ(p.x, 900);
    EXPECT_EQ(p.y, -760);
    POINT z{123456, -654321};
    U_NAV_vConvertMMToPixel(&z, nullptr, &centre, 0);
    EXPECT_EQ(z.x, centre.x);
    EXPECT_EQ(z.y, centre.y);
    // Zoomed in (scale above 65536): the 16-times path gives the same pixels.
    POINT q{37, -91};
    U_NAV_vConvertMMToPixel(&q, &r90, &centre, 1 << 20);
    EXPECT_EQ(q.x, 400 + 91);
    EXPECT_EQ(q.y, 240 + 37);
    // A point far off screen is placed far off screen, not wrapped back onto it.
    POINT far{20000000, 0};
    U_NAV_vConvertMMToPixel(&far, nullptr, &centre, 1 << 20);
    EXPECT_EQ(far.x, 20000400);

    POINT rp{101, -101};
    U_NAV_vConvertMMToRadarPixelNoRotation(&rp, &centre, 0.5f);
    EXPECT_EQ(rp.x, 450);
    EXPECT_EQ(rp.y, 190);
    POINT rf{INT32_MAX, INT32_MIN};
    U_NAV_vConvertMMToRadarPixel(&rf, &r90, &centre, 1e9f);
    EXPECT_EQ(rf.x, INT32_MAX); // saturated
}

// Points on both sides of the near range the conversion works out in 64
// bits give what the rotation and the scale give in 128 (the whole
// formula written out here), at every scale's path and the rotations'
// extremes.
TEST(NavGeometry, PixelConversionAgreesAcrossItsNearAndFarRanges) {
    const auto expected = [](POINT p, const GP_ROTCONTEXT* r, POINT c, S32 ppm) {
        __int128 x = p.x, y = p.y, scale = ppm;
        if (scale > 65536) {
            x *= 16;
            y *= 16;
            scale /= 16;
        }
        if (r) {
            const __int128 s = r->IntSinAngle, k = r->IntCosAngle;
            const __int128 rx = (x * k - y * s + 512) >> 10, ry = (x * s + y * k + 512) >> 10;
            x = rx;
            y = ry;
        }
        const auto sat = [](__int128 v) {
            return static_cast<S32>(std::clamp<__int128>(v, INT32_MIN, INT32_MAX));
        };
        return POINT{sat(((x * scale + 0x80000) >> 20) + c.x),
                     sat(((y * scale + 0x80000) >> 20) + c.y)};
    };
    const POINT centre{400, -240};
    GP_ROTCONTEXT turns[] = {rotation(0), rotation(37), rotation(90), rotation(180),
                             rotation(-135)};
    GP_ROTCONTEXT odd{};
    odd.IntSinAngle = 5000; // beyond unit length: the long path
    odd.IntCosAngle = -3;
    const S32 near = 1 << 26;
    const S32 coords[] = {0,           1,    -1,    977,       -123457,  near - 1,
                          -(near - 1), near, -near, INT32_MAX, INT32_MIN};
    const S32 scales[] = {0, 1, 1 << 16, (1 << 16) + 1, 1 << 20, INT32_MAX, -70000};
    for (S32 ppm : scales)
        for (S32 x : coords)
            for (S32 y : {coords[1], coords[4], coords[5], coords[8], coords[10]}) {
                std::vector<const GP_ROTCONTEXT*> rots = {nullptr, &odd};
                for (const GP_ROTCONTEXT& t : turns)
                    rots.push_back(&t);
                for (const GP_ROTCONTEXT* r : rots) {
                    POINT p{x, y};
                    const POINT want = expected(p, r, centre, ppm);
                    U_NAV_vConvertMMToPixel(&p, r, &centre, ppm);
                    ASSERT_EQ(p.x, want.x) << x << ", " << y << " at " << ppm;
                    ASSERT_EQ(p.y, want.y) << x << ", " << y << " at " << ppm;
                }
            }
}

TEST(NavGeometry, PerspectiveProjectionAndClip) {
    const POINT centre{400, 300};
    const S32 E = 1000;
    POINT eye{0, -E};
    U_NAV_vConvertMMToHighwayViewPixel(&eye, 0, nullptr, &centre, 1 << 20, E);
    EXPECT_EQ(eye.x, 0);
    EXPECT_EQ(eye.y, 0);
    POINT ahead{0, 0};
    U_NAV_vConvertMMToHighwayViewPixel(&ahead, 0, nullptr, &centre, 1 << 20, E);
    EXPECT_EQ(ahead.x, 400);
    EXPECT_EQ(ahead.y, 300 - 500);
    POINT side{300, 1000}; // D = 2000: X = 150, Y = -250
    U_NAV_vConvertMMToHighwayViewPixel(&side, 0, nullptr, &centre, 1 << 20, E);
    EXPECT_EQ(side.x, 550);
    EXPECT_EQ(side.y, 50);
    POINT zoomed{300, 1000}; // scale above 2^18: computed at 16 times the size, same pixels
    U_NAV_vConvertMMToHighwayViewPixel(&zoomed, 0, nullptr, &centre, 1 << 22, E);
    EXPECT_EQ(zoomed.x, 400 + 600);
    EXPECT_EQ(zoomed.y, 300 - 1000);
    // Ground points approach the horizon as they recede.
    POINT distant{0, 1000000};
    U_NAV_vConvertMMToHighwayViewPixel(&distant, 0, nullptr, &centre, 1 << 20, E);
    EXPECT_EQ(distant.y, 300);

    // Straight ahead through the eye: clipped at the near line, kept to the end.
    POINT a{0, -2 * E}, b{0, 2 * E};
    EXPECT_TRUE(U_NAV_bClipLineToHighwayView(&a, &b, nullptr, E));
    EXPECT_EQ(a.x, 0);
    EXPECT_NEAR(a.y, -E / 2, 1);
    EXPECT_EQ(b.y, 2 * E);
    // Across the far edges: both ends pulled in.
    POINT c{-10 * E, 3 * E}, d{10 * E, 3 * E};
    EXPECT_TRUE(U_NAV_bClipLineToHighwayView(&c, &d, nullptr, E));
    EXPECT_GT(c.x, -3 * E);
    EXPECT_LT(d.x, 3 * E);
    EXPECT_GT(c.x, -4 * E);
    // Behind the eye, beyond the far limit, or outside the wedge: invisible.
    POINT e0{-100, -3 * E}, e1{100, -3 * E};
    EXPECT_FALSE(U_NAV_bClipLineToHighwayView(&e0, &e1, nullptr, E));
    POINT f0{-100, 10 * E}, f1{100, 10 * E};
    EXPECT_FALSE(U_NAV_bClipLineToHighwayView(&f0, &f1, nullptr, E));
    POINT g0{5 * E, 0}, g1{5 * E, E};
    EXPECT_FALSE(U_NAV_bClipLineToHighwayView(&g0, &g1, nullptr, E));
    // Rotated by 90 degrees, a segment along x becomes one along y.
    GP_ROTCONTEXT r90 = rotation(90);
    POINT h0{-2 * E, 0}, h1{2 * E, 0};
    EXPECT_TRUE(U_NAV_bClipLineToHighwayView(&h0, &h1, &r90, E));
    EXPECT_NEAR(h0.x, -E / 2, 1);
    EXPECT_EQ(h0.y, 0);
}

} // namespace
