// Fixed-point trigonometry and vector helpers in 16.16 format.
//
// Angles are degrees in the same format (90 degrees is 0x5A0000). All calls
// are reentrant.
#pragma once

#include "core/runtime/types.h"

// 16.16 fixed point: 1.0 is 65536.
typedef S32 FIXED_POINT;

typedef struct tag_POINT_3D {
    FIXED_POINT x;
    FIXED_POINT y;
    FIXED_POINT z;
} VECTOR_3D;

// Sine and cosine from a quarter-wave table in steps of 1/16 degree; the
// angle is rounded to the nearest step (halves up). Any angle is accepted.
FIXED_POINT U_FIXED_POINT_fpnSin(FIXED_POINT fpnAngle);
FIXED_POINT U_FIXED_POINT_fpnCos(FIXED_POINT fpnAngle);

// floor(sqrt(value)) with 8 fraction bits, i.e. the square root truncated to
// a multiple of 1/256. Zero and negative values give 0.
FIXED_POINT U_FIXED_POINT_fpnSqrt(FIXED_POINT fpnValue);

// floor of the Euclidean length, exact in 16.16. A length beyond the format
// (possible only for components near its limits) gives the largest value.
FIXED_POINT U_FIXED_POINT_fpnVectorLength(const VECTOR_3D* pVector);

// *pResult = left x right scaled to length 1.0 (components truncated toward
// zero). A zero cross product (parallel or zero vectors) is left unscaled.
// pResult may be one of the operands.
void U_FIXED_POINT_vNormalizedCrossProduct(VECTOR_3D* pResult, const VECTOR_3D* pLeft,
                                           const VECTOR_3D* pRight);
