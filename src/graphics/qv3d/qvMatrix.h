// Fixed-point 4 x 4 matrices of the 3D renderer: 16.16 values in 64-bit
// cells, row-major, acting on row vectors ((X, Y, Z, 1) x M; row 3 holds the
// translation). Angles are 16.16 with 0x10000 = 90 degrees.
#pragma once

#include "core/runtime/types.h"

typedef struct {
    S64 m[4][4];
} qvMatrix;

// Sine and cosine with 0x40000000 = 1.0.
typedef struct {
    S32 s;
    S32 c;
} TrigRec;

// Quarter-wave sine, entry i = sin(i x 90 / 1024 degrees) with 16384 = 1.0.
extern const S16 SinTab[1025];

// m0 = m2 x m1 (64-bit wrapping sums, shifted right by 16); m0 must be
// neither m1 nor m2.
void qvMatrix_Multiply(qvMatrix* m0, const qvMatrix* m1, const qvMatrix* m2);
void qvMatrix_Identity(qvMatrix* m);
void qvMatrix_Translatex(qvMatrix* m, S32 x, S32 y, S32 z);
void qvMatrix_ToFloat(float* out16, const qvMatrix* m);
void qvMatrix_ToFix(S32* out16, const qvMatrix* m);
// Perspective: f = 1 / tan(fov / 2), q = zf / (zf - zn); w becomes the depth.
void qvMatrix_SetFOV(qvMatrix* m, float fov, float aspect, float zn, float zf);
// Yaw about the vertical axis, then pitch, after translating by the centre.
void qvMatrix_Set(qvMatrix* m, S32 yaw, S32 pitch, S32 roll, const S32* centre);
void qvMatrix_Trig(S32 angle, TrigRec* out);
