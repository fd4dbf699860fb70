// 16.16 fixed-point arithmetic of the harmonic tide engine. Angles are
// fractions of a turn (0x10000 = 360 degrees) and only their low 16 bits
// count. Nothing here detects overflow: results wrap like 32-bit integers.
#pragma once

#include "core/runtime/types.h"

typedef S32 fixed;

fixed int_to_fixed(S32 i);
S32 round_fixed_to_int(fixed f); // halves away from zero
fixed fixed_add(fixed a, fixed b);
fixed fixed_subtract(fixed a, fixed b);
fixed fixed_minus(fixed a);
fixed unsigned_change_sign(fixed a);
fixed fixed_multiply_int(fixed f, S32 i);
fixed fixed_scale(fixed f, U32 divisor); // rounded quotient; divisor not 0
S32 fixed_same_sign(S32 a, S32 b);       // 0 counts as positive
S32 int_same_sign(S32 a, S32 b);
fixed fixed_multiply(fixed a, fixed b);
fixed fixed_square(fixed a);
fixed fixed_long_ratio(U32 a, U32 b); // round(a * 65536 / b), 0 <= a <= b, b > 0
fixed fixed_divide(fixed a, fixed b);
fixed fixed_positive_sin(fixed turns);
fixed fixed_positive_cos(fixed turns);
fixed fixed_reduced_atan(fixed r); // 0 <= r <= 1, result in turns
fixed fixed_distance(fixed r);     // sqrt(1 + r^2), 0 <= r <= 1
fixed fixed_square_root(fixed a);  // a >= 0
// Angle from the x axis towards the y axis in [0, 1) turn, and magnitude.
void cartesian_to_polar(fixed x, fixed y, fixed* angle, fixed* magnitude);
