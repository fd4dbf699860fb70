// Harmonic core: the constituent table, node factors and nodal angles at an
// instant, and the harmonic sums of a station. Instants are unsigned seconds
// since 2000-01-01 00:00.
#pragma once

#include "chartinfo/tides/tc_data.h"

enum { TC_CONSTITUENTS = 133, TC_VECTOR = 85 };

typedef struct {
    U32 period; // seconds x 2^shift
    U32 shift;
    S32 node_factor_slot;
    fixed v0; // equilibrium argument at 2000-01-01 00:00 UT, turns
    S32 nodal_angle_slot;
} CONSTITUENT;

extern const CONSTITUENT constituent_table[TC_CONSTITUENTS];

// Per-component amplitude (node-factor scaled) and phase for one instant.
typedef struct {
    fixed amplitude;
    fixed phase;
} TIDE_PAIR;

void compute_global_tide_data(fixed* vector, U32 t);
void set_tide_data(const HARMONIC_STATION* station, const fixed* vector, TIDE_PAIR* work);
fixed sum_variable_components(const HARMONIC_STATION* station, const TIDE_PAIR* work, U32 t);
fixed sum_components(const HARMONIC_STATION* station, const TIDE_PAIR* work, U32 t);
fixed compute_primary_derivative(const HARMONIC_STATION* station, const TIDE_PAIR* work, U32 t);
fixed compute_angle(SINT row, fixed phase, U32 t);
fixed period_fraction(U32 t, U32 period, U32 shift);
SINT search_min_period(const HARMONIC_STATION* station);
SINT min_period_index(SINT a, SINT b);
void compute_component_ratios(const HARMONIC_STATION* station, SINT m, fixed* ratios);
