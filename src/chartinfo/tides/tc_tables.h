// Constant tables of the tide engine that are generated from formulas
// (tools/tidefixture/gen_tide_tables.py writes tc_tables.cpp).
#pragma once

#include "core/runtime/types.h"

// Fixed-point lookups: one turn of sine in 512 steps; atan and sqrt(1 + r^2)
// for r = 0 .. 1 in 128 steps (one spare entry each); sqrt(i / 64) in 16.16.
extern const S32 sin_array[513];
extern const S16 atan_array[130];
extern const S32 distance_array[130];
extern const S32 sqrt_array[257];

// Node factors (16.16) and nodal angles (16.16 turns), sampled every 2^21 s
// from 2000-01-01 00:00 UT (769 samples, to early 2051).
extern const S32 f73_table[769];
extern const S32 f75_table[769];
extern const S32 f76_table[769];
extern const S32 f77_table[769];
extern const S32 f78_table[769];
extern const S32 f79_table[769];
extern const S32 f149_table[769];
extern const S32 f227_table[769];
extern const S32 f235_table[769];
extern const S32 xi_table[769];
extern const S32 ni_table[769];
extern const S32 minus_ni_1_table[769];
extern const S32 ni_2_table[769];
// The M1 and L2 terms follow the lunar perigee and move faster: every 2^19 s.
extern const S32 f206_table[3073];
extern const S32 f215_table[3073];
extern const S32 minus_ni_q_table[3073];
extern const S32 xi_ni_r_table[3073];

// Seconds between the true instant of quarter k (k = 0: new moon of
// 6 January 2000) and the periodic approximation of the phase routines.
extern const S16 moon_phase_correction[2524];
