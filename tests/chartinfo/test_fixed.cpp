// The 16.16 fixed-point library: rounding, products, ratios, table functions.

#include "chartinfo/tides/fixed.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Fixed, RoundingAndProducts) {
    EXPECT_EQ(round_fixed_to_int(0x18000), 2);
    EXPECT_EQ(round_fixed_to_int(-0x18000), -2);
    EXPECT_EQ(round_fixed_to_int(0x7FFF), 0);
    EXPECT_EQ(round_fixed_to_int(0x8000), 1);
    EXPECT_EQ(round_fixed_to_int(-0x8000), -1);
    for (fixed x : {0, 1, -1, 12345, -98765, 0x7FFFFF, -0x7FFFFF})
        EXPECT_EQ(fixed_multiply(0x10000, x), x) << x;
    EXPECT_EQ(fixed_multiply(0x8000, 3), 2);
    EXPECT_EQ(fixed_multiply(-0x8000, 3), -2);
    EXPECT_EQ(fixed_multiply(3 << 16, -(5 << 16)), -(15 << 16));
    EXPECT_EQ(fixed_square(3 << 16), 9 << 16);
    EXPECT_EQ(fixed_scale(10 << 16, 4), 0x28000);
    EXPECT_EQ(fixed_scale(-3, 2), -2); // halves away from zero
    EXPECT_EQ(fixed_same_sign(0, -1), 0);
    EXPECT_EQ(fixed_same_sign(0, 5), 1);
    EXPECT_EQ(int_same_sign(-3, -7), 1);
}

TEST(Fixed, Ratios) {
    EXPECT_EQ(fixed_long_ratio(1, 3), 21845);
    EXPECT_EQ(fixed_long_ratio(2, 3), 43691);
    EXPECT_EQ(fixed_long_ratio(5, 5), 65536);
    EXPECT_EQ(fixed_long_ratio(0, 7), 0);
    EXPECT_EQ(fixed_long_ratio(999999999u, 1000000000u), 65536);
    EXPECT_EQ(fixed_divide(0, 5 << 16), 0);
    EXPECT_EQ(fixed_divide(1 << 16, 3 << 16), 21845);
    EXPECT_EQ(fixed_divide(-(7 << 16), 2 << 16), -0x38000);
    EXPECT_EQ(fixed_divide(9 << 16, -(4 << 16)), -0x24000);
}

TEST(Fixed, TableFunctionsAgainstLibm) {
    EXPECT_EQ(fixed_positive_sin(0x4000), 65536);
    EXPECT_EQ(fixed_positive_sin(0x14000), 65536);
    EXPECT_EQ(fixed_positive_cos(0), 65536);
    EXPECT_EQ(fixed_square_root(0x40000), 0x20000);
    EXPECT_EQ(fixed_square_root(0x10000), 0x10000);
    EXPECT_EQ(fixed_square_root(0), 0);
    for (int i = 0; i < 4096; ++i) {
        fixed a = i * 16 + 3;
        double x = a / 65536.0 * 2 * M_PI;
        EXPECT_NEAR(fixed_positive_sin(a) / 65536.0, std::sin(x), 1.5e-4) << a;
        EXPECT_NEAR(fixed_positive_cos(a) / 65536.0, std::cos(x), 1.5e-4) << a;
    }
    for (double v : {0.0001, 0.01, 0.2, 0.25, 0.9, 1.0, 3.99, 4.0, 17.5, 1000.0, 30000.0}) {
        fixed a = (fixed)std::lround(v * 65536);
        double root = std::sqrt(a / 65536.0);
        EXPECT_NEAR(fixed_square_root(a) / 65536.0, root, 2e-4 * root + 3e-5) << v;
    }
}

TEST(Fixed, CartesianToPolar) {
    struct CASE {
        fixed x, y, angle, magnitude;
    } cases[] = {
        {0, 5 << 16, 0x4000, 5 << 16},
        {-(1 << 16), 0, 0x8000, 1 << 16},
        {0, -(1 << 16), 0xC000, 1 << 16},
        {1 << 16, 0, 0, 1 << 16},
        {0, 0, 0, 0},
    };
    for (const CASE& c : cases) {
        fixed a, m;
        cartesian_to_polar(c.x, c.y, &a, &m);
        EXPECT_EQ(a, c.angle) << c.x << "," << c.y;
        EXPECT_EQ(m, c.magnitude) << c.x << "," << c.y;
    }
    for (int deg = 0; deg < 360; deg += 7) {
        double r = deg * M_PI / 180;
        fixed a, m;
        cartesian_to_polar((fixed)std::lround(3 * 65536 * std::cos(r)),
                           (fixed)std::lround(3 * 65536 * std::sin(r)), &a, &m);
        double got = a / 65536.0 * 360;
        double diff = std::fabs(std::remainder(got - deg, 360.0));
        EXPECT_LT(diff, 0.01) << deg;
        EXPECT_NEAR(m / 65536.0, 3.0, 1e-3) << deg;
    }
}

} // namespace
