// Harmonic engine, primary stations: tide heights, the search for high and
// low water, current speeds, slack and strength.

#include "chartinfo/tides/TC_NOAA.h"

namespace {

constexpr U32 REFRESH = 1800;  // node factors are kept for 30 minutes of moved time
constexpr U32 WINDOW = 144000; // extremes are searched within 40 hours
constexpr U32 CURRENT_START = 108000;
constexpr U32 FINE_STEP = 600;
constexpr U32 TIDE_STEP = 10800;
constexpr U32 CURRENT_STEP = 3600;

// Work storage of a current search: speed sums and ratio-scaled sums.
struct CURRENT_WORK {
    TIDE_PAIR speed[TC_MAX_CONSTITUENTS];
    TIDE_PAIR slope[TC_MAX_CONSTITUENTS];
};

void prepare_ratios(const HARMONIC_STATION* station, fixed* ratios) {
    compute_component_ratios(station, search_min_period(station), ratios);
}

} // namespace

void compute_local_tide_data(const HARMONIC_STATION* station, TIDE_PAIR* work, U32 t) {
    fixed vector[TC_VECTOR];
    compute_global_tide_data(vector, t - (U32)station->time_offset);
    set_tide_data(station, vector, work);
}

S32 compute_primary_tide(const HARMONIC_STATION* station, U32 t) {
    TIDE_PAIR work[TC_MAX_CONSTITUENTS];
    compute_local_tide_data(station, work, t);
    return round_fixed_to_int(sum_components(station, work, t));
}

void compute_primary_tide_array(const HARMONIC_STATION* station, U32 start, U32 step, SINT count,
                                S32* out) {
    TIDE_PAIR work[TC_MAX_CONSTITUENTS];
    compute_local_tide_data(station, work, start);
    U32 last = start;
    for (SINT i = 0; i < count; ++i) {
        U32 s = start + (U32)i * step;
        if (s - last > REFRESH) {
            compute_local_tide_data(station, work, s);
            last = s;
        }
        out[i] = round_fixed_to_int(sum_components(station, work, s));
    }
}

void setup_derivative(const void* context, const fixed* ratios, void* work, U32 t) {
    const HARMONIC_STATION* station = (const HARMONIC_STATION*)context;
    TIDE_PAIR* w = (TIDE_PAIR*)work;
    compute_local_tide_data(station, w, t);
    for (SINT i = 0; i < station->num_components; ++i)
        w[i].amplitude = fixed_multiply(w[i].amplitude, ratios[i]);
}

fixed evaluate_tide_derivative(const void* context, const fixed*, void* work, U32 t) {
    return compute_primary_derivative((const HARMONIC_STATION*)context, (const TIDE_PAIR*)work, t);
}

U32 search_zero(const void* context, const fixed* ratios, void* work, U32 last, U32 lo, U32 hi,
                fixed f_lo, fixed f_hi, TC_SETUP setup, TC_EVALUATE evaluate) {
    while (hi - lo > 60) {
        U32 span = hi - lo;
        S32 x = round_fixed_to_int(
            fixed_multiply_int(fixed_divide(f_lo, fixed_subtract(f_lo, f_hi)), (S32)span));
        U32 mid = lo + (U32)((S64)(2 * (S64)x + span / 2) / 3);
        if (mid >= hi || mid <= lo) mid = lo + span / 2;
        if (mid - last > REFRESH && last - mid > REFRESH) {
            setup(context, ratios, work, mid);
            last = mid;
        }
        fixed d = evaluate(context, ratios, work, mid);
        if (d == 0) return mid;
        if (fixed_same_sign(d, f_lo)) {
            lo = mid;
            f_lo = d;
        } else {
            hi = mid;
            f_hi = d;
        }
    }
    return lo + (U32)round_fixed_to_int(fixed_multiply_int(
                    fixed_divide(f_lo, fixed_subtract(f_lo, f_hi)), (S32)(hi - lo)));
}

void next_primary_tide(TC_EVENT* result, const HARMONIC_STATION* station, U32 t0, fixed* ratios) {
    prepare_ratios(station, ratios);
    TIDE_PAIR work[TC_MAX_CONSTITUENTS];
    setup_derivative(station, ratios, work, t0);
    U32 last = t0;
    U32 end = t0 + WINDOW;
    if (end <= t0) {
        *result = {TC_TIDE_NONE, t0};
        return;
    }
    U32 t = t0;
    fixed d;
    for (;;) {
        if (t - last > REFRESH) {
            setup_derivative(station, ratios, work, t);
            last = t;
        }
        d = evaluate_tide_derivative(station, ratios, work, t);
        if (d != 0) break;
        t += FINE_STEP;
        if (t >= end) {
            *result = {TC_TIDE_NONE, t};
            return;
        }
    }
    U32 g = t;
    fixed d_prev = d;
    for (;;) {
        U32 a = g + TIDE_STEP;
        if (a < g) {
            *result = {TC_TIDE_NONE, a};
            return;
        }
        if (a - last > REFRESH) {
            setup_derivative(station, ratios, work, a);
            last = a;
        }
        d = evaluate_tide_derivative(station, ratios, work, a);
        if (d == 0) {
            *result = {d_prev > 0 ? TC_LOW : TC_HIGH, a};
            return;
        }
        if (fixed_same_sign(d, d_prev)) {
            d_prev = d;
            g = a;
            if (a >= end) {
                *result = {TC_TIDE_NONE, a};
                return;
            }
            continue;
        }
        if (a >= end) {
            *result = {TC_TIDE_NONE, a};
            return;
        }
        U32 z = search_zero(station, ratios, work, last, g, a, d_prev, d, setup_derivative,
                            evaluate_tide_derivative);
        *result = {d_prev > 0 ? TC_LOW : TC_HIGH, z};
        return;
    }
}

void previous_primary_tide(TC_EVENT* result, const HARMONIC_STATION* station, U32 t0,
                           fixed* ratios) {
    prepare_ratios(station, ratios);
    TIDE_PAIR work[TC_MAX_CONSTITUENTS];
    U32 end = t0 - WINDOW;
    if (end >= t0) {
        *result = {TC_TIDE_NONE, t0};
        return;
    }
    setup_derivative(station, ratios, work, t0);
    U32 last = t0;
    U32 t = t0;
    fixed d;
    for (;;) {
        if (last - t > REFRESH) {
            setup_derivative(station, ratios, work, t);
            last = t;
        }
        d = evaluate_tide_derivative(station, ratios, work, t);
        if (d != 0) break;
        t -= FINE_STEP;
        if (t <= end) {
            *result = {TC_TIDE_NONE, t};
            return;
        }
    }
    U32 g = t;
    fixed d_later = d;
    for (;;) {
        U32 a = g - TIDE_STEP;
        if (last - a > REFRESH) {
            setup_derivative(station, ratios, work, a);
            last = a;
        }
        d = evaluate_tide_derivative(station, ratios, work, a);
        if (d == 0) {
            *result = {d_later > 0 ? TC_HIGH : TC_LOW, a};
            return;
        }
        if (fixed_same_sign(d, d_later)) {
            d_later = d;
            g = a;
            if (a <= end) {
                *result = {TC_TIDE_NONE, a};
                return;
            }
            continue;
        }
        if (a <= end) {
            *result = {TC_TIDE_NONE, a};
            return;
        }
        U32 z = search_zero(station, ratios, work, last, a, g, d, d_later, setup_derivative,
                            evaluate_tide_derivative);
        *result = {d_later > 0 ? TC_HIGH : TC_LOW, z};
        return;
    }
}

void search_next_tide_extreme(EXTREME* out, const void* context, U32 t, fixed* ratios) {
    const HARMONIC_STATION* station = (const HARMONIC_STATION*)context;
    TC_EVENT e;
    next_primary_tide(&e, station, t, ratios);
    *out = {e.time, e.time, e.type, compute_primary_tide(station, e.time), 0};
}

void search_previous_tide_extreme(EXTREME* out, const void* context, U32 t, fixed* ratios) {
    const HARMONIC_STATION* station = (const HARMONIC_STATION*)context;
    TC_EVENT e;
    previous_primary_tide(&e, station, t, ratios);
    *out = {e.time, e.time, e.type, compute_primary_tide(station, e.time), 0};
}

// ------------------------------------------------------------------ currents

fixed sum_current_components(const CURRENT_STATION* cs, const TIDE_PAIR* work, U32 t) {
    fixed s =
        fixed_add(sum_variable_components(&cs->station, work, t), int_to_fixed(cs->station.datum));
    if (!cs->square_root) return s;
    // Hydraulic stations give speed squared: the mean belongs inside the
    // root with the rest of the sum (added after it, a mean in knots^2 would
    // be taken for knots and shift every speed and slack).
    fixed r = s >= 0 ? fixed_square_root(s) : fixed_minus(fixed_square_root(fixed_minus(s)));
    return fixed_multiply_int(fixed_multiply(r, int_to_fixed(10)), 10);
}

S32 compute_primary_current(const CURRENT_STATION* cs, U32 t) {
    TIDE_PAIR work[TC_MAX_CONSTITUENTS];
    compute_local_tide_data(&cs->station, work, t);
    return round_fixed_to_int(sum_current_components(cs, work, t));
}

void compute_primary_current_array(const CURRENT_STATION* cs, U32 start, U32 step, SINT count,
                                   S32* out) {
    TIDE_PAIR work[TC_MAX_CONSTITUENTS];
    compute_local_tide_data(&cs->station, work, start);
    U32 last = start;
    for (SINT i = 0; i < count; ++i) {
        U32 s = start + (U32)i * step;
        if (s - last > REFRESH) {
            compute_local_tide_data(&cs->station, work, s);
            last = s;
        }
        out[i] = round_fixed_to_int(sum_current_components(cs, work, s));
    }
}

void setup_primary_current(const void* context, const fixed*, void* work, U32 t) {
    compute_local_tide_data(&((const CURRENT_STATION*)context)->station, (TIDE_PAIR*)work, t);
}

fixed evaluate_primary_current(const void* context, const fixed*, void* work, U32 t) {
    return sum_current_components((const CURRENT_STATION*)context, (const TIDE_PAIR*)work, t);
}

void next_primary_current(TC_EVENT* result, const CURRENT_STATION* cs, U32 t0, fixed* ratios) {
    const HARMONIC_STATION* station = &cs->station;
    prepare_ratios(station, ratios);
    CURRENT_WORK work;
    setup_primary_current(cs, ratios, work.speed, t0);
    setup_derivative(station, ratios, work.slope, t0);
    U32 last = t0;
    auto refresh = [&](U32 t) {
        if (t - last > REFRESH) {
            setup_primary_current(cs, ratios, work.speed, t);
            setup_derivative(station, ratios, work.slope, t);
            last = t;
        }
    };
    U32 t = t0;
    fixed s = 0, d = 0;
    U32 start_end = t0 + CURRENT_START;
    if (start_end > t0) {
        for (; t < start_end; t += FINE_STEP) {
            refresh(t);
            s = sum_current_components(cs, work.speed, t);
            d = compute_primary_derivative(station, work.slope, t);
            if (s != 0 && d != 0) break;
        }
    }
    fixed s_prev = s, d_prev = d;
    U32 end = t0 + WINDOW;
    U32 u = t + CURRENT_STEP;
    bool slack = false, strength = false;
    for (; u < end && u > t; u += CURRENT_STEP) {
        refresh(u);
        s = sum_current_components(cs, work.speed, u);
        if (s == 0) {
            *result = {s_prev > 0 ? TC_SLACK_EBB : TC_SLACK_FLOOD, u};
            return;
        }
        if (!fixed_same_sign(s, s_prev)) {
            slack = true;
            break;
        }
        d = compute_primary_derivative(station, work.slope, u);
        if (d == 0) {
            *result = {s_prev > 0 ? TC_FLOOD_MAX : TC_EBB_MAX, u};
            return;
        }
        if (!fixed_same_sign(d, d_prev)) {
            strength = true;
            break;
        }
        s_prev = s;
        d_prev = d;
        t = u;
    }
    if ((!slack && !strength) || u >= t0 + CURRENT_START) {
        *result = {TC_CURRENT_NONE, u};
        return;
    }
    if (slack) {
        U32 z = search_zero(cs, ratios, work.speed, last, t, u, s_prev, s, setup_primary_current,
                            evaluate_primary_current);
        *result = {s_prev > 0 ? TC_SLACK_EBB : TC_SLACK_FLOOD, z};
        return;
    }
    U32 z = search_zero(station, ratios, work.slope, last, t, u, d_prev, d, setup_derivative,
                        evaluate_tide_derivative);
    *result = {d_prev > 0 ? TC_EBB_MAX : TC_FLOOD_MAX, z};
}

void search_next_current_extreme(EXTREME* out, const void* context, U32 t, fixed* ratios) {
    const CURRENT_STATION* cs = (const CURRENT_STATION*)context;
    TC_EVENT e;
    next_primary_tide(&e, &cs->station, t, ratios);
    *out = {e.time, e.time, e.type, compute_primary_current(cs, e.time), 0};
}

void search_previous_current_extreme(EXTREME* out, const void* context, U32 t, fixed* ratios) {
    const CURRENT_STATION* cs = (const CURRENT_STATION*)context;
    TC_EVENT e;
    previous_primary_tide(&e, &cs->station, t, ratios);
    *out = {e.time, e.time, e.type, compute_primary_current(cs, e.time), 0};
}
