#include "core/runtime/u_fixed_point.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>

namespace {

constexpr FIXED_POINT ONE = 65536;
constexpr double kPi = 3.14159265358979323846;

double radians(FIXED_POINT angle) {
    return static_cast<double>(angle) / 65536.0 * kPi / 180.0;
}

// Table steps are 1/16 degree and the angle is rounded to the nearest step,
// so the angle error is at most 1/32 degree; the slope of sine is at most 1.
// Plus half a unit for the table's own rounding.
const double kTolerance = (kPi / 180.0 / 32.0) * 65536.0 + 0.5;

TEST(FixedPoint, SineAndCosineKnownValues) {
    struct Case {
        FIXED_POINT angle;
        FIXED_POINT sine;
        FIXED_POINT cosine;
    };
    const Case cases[] = {
        {0, 0, ONE},
        {0x1E0000, 32768, 56756}, // 30 degrees
        {-0x1E0000, -32768, 56756},
        {0x2D0000, 46341, 46341}, // 45
        {0x5A0000, ONE, 0},       // 90
        {0xB40000, 0, -ONE},      // 180
        {0x10E0000, -ONE, 0},     // 270
        {0x1680000, 0, ONE},      // 360
        {0x21C0000, 0, -ONE},     // 540
        {-0x5A0000, -ONE, 0},
        {0x800, 71, ONE}, // 1/32 degree rounds up to the first step
        {0x7FF, 0, ONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        EXPECT_EQ(U_FIXED_POINT_fpnSin(c.angle), c.sine);
        EXPECT_EQ(U_FIXED_POINT_fpnCos(c.angle), c.cosine);
    }
}

TEST(FixedPoint, SineAndCosineFollowTheMathLibrary) {
    // Every table step of the quarter wave, then a sweep over all turns of
    // the format including its extremes.
    for (FIXED_POINT angle = 0; angle <= 0x5A0000; angle += 4096) {
        ASSERT_LE(std::abs(U_FIXED_POINT_fpnSin(angle) - std::sin(radians(angle)) * 65536.0), 0.5)
            << angle;
    }
    std::mt19937 rng(3);
    std::uniform_int_distribution<S32> any(INT_MIN, INT_MAX);
    for (int i = 0; i < 100000; ++i) {
        const FIXED_POINT angle = i < 4 ? (i == 0   ? INT_MIN
                                           : i == 1 ? INT_MAX
                                           : i == 2 ? INT_MIN + 1
                                                    : -1)
                                        : any(rng);
        ASSERT_LE(std::abs(U_FIXED_POINT_fpnSin(angle) - std::sin(radians(angle)) * 65536.0),
                  kTolerance)
            << angle;
        ASSERT_LE(std::abs(U_FIXED_POINT_fpnCos(angle) - std::cos(radians(angle)) * 65536.0),
                  kTolerance)
            << angle;
    }
}

TEST(FixedPoint, SquareRoot) {
    const std::pair<FIXED_POINT, FIXED_POINT> cases[] = {
        {0x40000, 0x20000}, // 4.0 -> 2.0
        {0x20000, 0x16A00}, // 2.0 -> 1.4140625
        {ONE, ONE},         {0, 0}, {-ONE, 0}, {INT_MIN, 0}, {INT_MAX, 46340 * 256}, {1, 256},
    };
    for (const auto& [value, root] : cases) {
        EXPECT_EQ(U_FIXED_POINT_fpnSqrt(value), root) << value;
    }
    std::mt19937 rng(5);
    std::uniform_int_distribution<S32> positive(1, INT_MAX);
    for (int i = 0; i < 10000; ++i) {
        const S32 v = positive(rng);
        const S64 r = U_FIXED_POINT_fpnSqrt(v) / 256;
        ASSERT_TRUE(r * r <= v && (r + 1) * (r + 1) > v) << v;
    }
}

TEST(FixedPoint, VectorLength) {
    struct Case {
        VECTOR_3D v;
        FIXED_POINT length;
    };
    const Case cases[] = {
        {{3 * ONE, 4 * ONE, 0}, 5 * ONE},
        {{-3 * ONE, 0, -4 * ONE}, 5 * ONE},
        {{0, 0, 0}, 0},
        {{ONE, ONE, 0}, 92681},     // sqrt(2) = 1.41421356 -> floor(92681.9)
        {{INT_MIN, 0, 0}, INT_MAX}, // beyond the format: saturated
        {{INT_MIN, INT_MIN, INT_MIN}, INT_MAX},
        {{INT_MAX, 0, 0}, INT_MAX},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(U_FIXED_POINT_fpnVectorLength(&c.v), c.length)
            << c.v.x << ' ' << c.v.y << ' ' << c.v.z;
    }
    std::mt19937 rng(11);
    std::uniform_int_distribution<S32> component(-(1 << 29), 1 << 29);
    for (int i = 0; i < 10000; ++i) {
        const VECTOR_3D v{component(rng), component(rng), component(rng)};
        const long double exact =
            std::sqrt(static_cast<long double>(v.x) * v.x + static_cast<long double>(v.y) * v.y +
                      static_cast<long double>(v.z) * v.z);
        ASSERT_EQ(U_FIXED_POINT_fpnVectorLength(&v), static_cast<FIXED_POINT>(std::floor(exact)));
    }
}

TEST(FixedPoint, NormalizedCrossProduct) {
    struct Case {
        VECTOR_3D left;
        VECTOR_3D right;
        VECTOR_3D result;
    };
    const Case cases[] = {
        {{ONE, 0, 0}, {0, ONE, 0}, {0, 0, ONE}},
        {{0, ONE, 0}, {ONE, 0, 0}, {0, 0, -ONE}},
        {{0, 0, 5 * ONE}, {3 * ONE, 0, 0}, {0, ONE, 0}},
        {{2 * ONE, 4 * ONE, 6 * ONE}, {ONE, 2 * ONE, 3 * ONE}, {0, 0, 0}}, // parallel
        {{0, 0, 0}, {ONE, 2 * ONE, 3 * ONE}, {0, 0, 0}},
        // Too small to register in 16.16: the products vanish.
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        VECTOR_3D r{123, 456, 789};
        U_FIXED_POINT_vNormalizedCrossProduct(&r, &c.left, &c.right);
        EXPECT_EQ(r.x, c.result.x);
        EXPECT_EQ(r.y, c.result.y);
        EXPECT_EQ(r.z, c.result.z);
    }

    // Random vectors: a unit vector (to truncation) at right angles to both.
    std::mt19937 rng(13);
    std::uniform_int_distribution<S32> component(-100 * ONE, 100 * ONE);
    for (int i = 0; i < 2000; ++i) {
        VECTOR_3D l{component(rng), component(rng), component(rng)};
        const VECTOR_3D r{component(rng), component(rng), component(rng)};
        const VECTOR_3D left_copy = l;
        // The result may overwrite an operand.
        U_FIXED_POINT_vNormalizedCrossProduct(&l, &l, &r);
        const double x = l.x / 65536.0, y = l.y / 65536.0, z = l.z / 65536.0;
        ASSERT_NEAR(std::sqrt(x * x + y * y + z * z), 1.0, 1e-3);
        const double norm_l =
            std::sqrt(std::pow(left_copy.x / 65536.0, 2) + std::pow(left_copy.y / 65536.0, 2) +
                      std::pow(left_copy.z / 65536.0, 2));
        const double dot = (x * left_copy.x + y * left_copy.y + z * left_copy.z) / 65536.0;
        ASSERT_NEAR(dot / norm_l, 0.0, 1e-2);
    }
    // Extreme components must not overflow into undefined behaviour.
    const VECTOR_3D big_l{INT_MAX, INT_MIN, INT_MAX};
    const VECTOR_3D big_r{INT_MIN, INT_MAX, 0};
    VECTOR_3D out{};
    U_FIXED_POINT_vNormalizedCrossProduct(&out, &big_l, &big_r);
    EXPECT_LE(std::abs(static_cast<S64>(out.x)), ONE);
    EXPECT_LE(std::abs(static_cast<S64>(out.y)), ONE);
    EXPECT_LE(std::abs(static_cast<S64>(out.z)), ONE);
}

} // namespace
