// Harmonic engine, two-axis (rotary) currents: speed and direction from the
// two axis sums, speed maxima and minima, and their classification as flood,
// ebb or slack by the station's flood and ebb directions.

#include "chartinfo/tides/TC_NOAA.h"

namespace {

constexpr U32 REFRESH = 1800;
constexpr U32 FINE_STEP = 600;
constexpr U32 STEP = 3600;
constexpr U32 SPAN = 108000; // 30 hours forward
constexpr U32 BACK_SPAN = 144000;
constexpr U32 LEAD = 11400; // 3 h 10 min
constexpr U32 CLUSTER = 10800;
constexpr S32 LOCAL_MAX = 0;
constexpr S32 LOCAL_MIN = 2;
constexpr UINT TURN = 21600; // arc-minutes

void prepare_ratios(const ROTARY_STATION* r, fixed* ratios) {
    SINT m = min_period_index(search_min_period(&r->axis_a->station),
                              search_min_period(&r->axis_b->station));
    compute_component_ratios(&r->axis_a->station, m, ratios);
    compute_component_ratios(&r->axis_b->station, m, ratios + TC_MAX_CONSTITUENTS);
}

bool in_ebb(const ROTARY_STATION* r, UINT x) {
    UINT f = r->direction_a, e = r->direction_b;
    UINT d = (e + f) / 2;
    UINT dp = d + 10800;
    if (dp > 21599) dp = d - 10800;
    UINT g, h;
    if (e < f) {
        g = dp;
        h = d;
    } else {
        g = d;
        h = dp;
    }
    if (g < h) return g < x && x < h;
    return x > g || x < h;
}

} // namespace

void compute_primary_rotary_data(const ROTARY_STATION* r, TIDE_PAIR* work_a, TIDE_PAIR* work_b,
                                 U32 t) {
    fixed vector[TC_VECTOR];
    compute_global_tide_data(vector, t - (U32)r->axis_a->station.time_offset);
    set_tide_data(&r->axis_a->station, vector, work_a);
    set_tide_data(&r->axis_b->station, vector, work_b);
}

namespace {

void rotary_sample(current_data* out, const ROTARY_STATION* r, const TIDE_PAIR* a,
                   const TIDE_PAIR* b, U32 t) {
    fixed x = sum_components(&r->axis_a->station, a, t);
    fixed y = sum_components(&r->axis_b->station, b, t);
    fixed angle, magnitude;
    cartesian_to_polar(x, y, &angle, &magnitude);
    S32 speed = round_fixed_to_int(magnitude);
    if (speed == 0) {
        *out = {0, 0};
        return;
    }
    UINT direction =
        r->reference_direction + (UINT)round_fixed_to_int(fixed_multiply_int(angle, TURN));
    if (direction > 21599) direction -= TURN;
    *out = {direction, (UINT)speed};
}

} // namespace

void compute_primary_rotary(current_data* out, const ROTARY_STATION* r, U32 t) {
    TIDE_PAIR a[TC_MAX_CONSTITUENTS], b[TC_MAX_CONSTITUENTS];
    compute_primary_rotary_data(r, a, b, t);
    rotary_sample(out, r, a, b, t);
}

void compute_primary_rotary_array(const ROTARY_STATION* r, U32 start, U32 step, SINT count,
                                  current_data* out) {
    TIDE_PAIR a[TC_MAX_CONSTITUENTS], b[TC_MAX_CONSTITUENTS];
    compute_primary_rotary_data(r, a, b, start);
    U32 last = start;
    for (SINT i = 0; i < count; ++i) {
        U32 s = start + (U32)i * step;
        if (s - last > REFRESH) {
            compute_primary_rotary_data(r, a, b, s);
            last = s;
        }
        rotary_sample(&out[i], r, a, b, s);
    }
}

fixed compute_rotary_derivative(const ROTARY_STATION* r, const TC_ROTARY_WORK* w, U32 t) {
    fixed sa = sum_components(&r->axis_a->station, w->a, t);
    fixed sb = sum_components(&r->axis_b->station, w->b, t);
    fixed da = compute_primary_derivative(&r->axis_a->station, w->da, t);
    fixed db = compute_primary_derivative(&r->axis_b->station, w->db, t);
    // Scaled by 128 each so that the products stay in range.
    return fixed_add(fixed_multiply(fixed_scale(da, 128), fixed_scale(sa, 128)),
                     fixed_multiply(fixed_scale(db, 128), fixed_scale(sb, 128)));
}

void setup_rotary(const void* context, const fixed* ratios, void* work, U32 t) {
    const ROTARY_STATION* r = (const ROTARY_STATION*)context;
    TC_ROTARY_WORK* w = (TC_ROTARY_WORK*)work;
    compute_primary_rotary_data(r, w->a, w->b, t);
    for (SINT i = 0; i < r->axis_a->station.num_components; ++i)
        w->da[i] = {fixed_multiply(w->a[i].amplitude, ratios[i]), w->a[i].phase};
    for (SINT i = 0; i < r->axis_b->station.num_components; ++i)
        w->db[i] = {fixed_multiply(w->b[i].amplitude, ratios[TC_MAX_CONSTITUENTS + i]),
                    w->b[i].phase};
}

fixed evaluate_rotary_current_derivative(const void* context, const fixed*, void* work, U32 t) {
    return compute_rotary_derivative((const ROTARY_STATION*)context, (const TC_ROTARY_WORK*)work,
                                     t);
}

void next_local_primary_rotary(TC_EVENT* result, const ROTARY_STATION* r, U32 t0, fixed* ratios) {
    prepare_ratios(r, ratios);
    TC_ROTARY_WORK w;
    setup_rotary(r, ratios, &w, t0);
    U32 last = t0;
    U32 end = t0 + SPAN;
    if (end <= t0) {
        *result = {TC_CURRENT_NONE, t0};
        return;
    }
    auto refresh = [&](U32 t) {
        if (t - last > REFRESH) {
            setup_rotary(r, ratios, &w, t);
            last = t;
        }
    };
    U32 t = t0;
    fixed d = 0;
    for (; t < end; t += FINE_STEP) {
        refresh(t);
        d = compute_rotary_derivative(r, &w, t);
        if (d != 0) break;
    }
    fixed d_prev = d;
    U32 u = t;
    for (u = t + STEP; u < end; u += STEP) {
        refresh(u);
        d = compute_rotary_derivative(r, &w, u);
        if (d == 0) {
            *result = {d_prev > 0 ? LOCAL_MIN : LOCAL_MAX, u};
            return;
        }
        if (!fixed_same_sign(d, d_prev)) {
            U32 z = search_zero(r, ratios, &w, last, t, u, d_prev, d, setup_rotary,
                                evaluate_rotary_current_derivative);
            *result = {d_prev > 0 ? LOCAL_MIN : LOCAL_MAX, z};
            return;
        }
        d_prev = d;
        t = u;
    }
    *result = {TC_CURRENT_NONE, t};
}

void previous_local_primary_rotary(TC_EVENT* result, const ROTARY_STATION* r, U32 t0,
                                   fixed* ratios) {
    prepare_ratios(r, ratios);
    TC_ROTARY_WORK w;
    U32 start_end = t0 - SPAN;
    U32 end = t0 - BACK_SPAN;
    if (end >= t0) {
        *result = {TC_CURRENT_NONE, t0};
        return;
    }
    setup_rotary(r, ratios, &w, t0);
    U32 last = t0;
    auto refresh = [&](U32 t) {
        if (last - t > REFRESH) {
            setup_rotary(r, ratios, &w, t);
            last = t;
        }
    };
    U32 t = t0;
    fixed d = 0;
    for (; t > start_end; t -= FINE_STEP) {
        refresh(t);
        d = compute_rotary_derivative(r, &w, t);
        if (d != 0) break;
    }
    fixed d_later = d;
    for (U32 a = t - STEP; a > end && a < t; a -= STEP) {
        refresh(a);
        d = compute_rotary_derivative(r, &w, a);
        if (d == 0) {
            *result = {d_later > 0 ? LOCAL_MAX : LOCAL_MIN, a};
            return;
        }
        if (!fixed_same_sign(d, d_later)) {
            U32 z = search_zero(r, ratios, &w, last, a, t, d, d_later, setup_rotary,
                                evaluate_rotary_current_derivative);
            *result = {d_later > 0 ? LOCAL_MAX : LOCAL_MIN, z};
            return;
        }
        d_later = d;
        t = a;
    }
    *result = {TC_CURRENT_NONE, t};
}

namespace {

bool stronger(const TC_ROTARY_EVENT& f, const TC_ROTARY_EVENT& e) {
    return e.type == LOCAL_MAX ? f.speed > e.speed : f.speed < e.speed;
}

// Finds the strongest event of the cluster around the first local event
// after (or before) c, repeated until the event lies beyond t.
void cluster_event(TC_ROTARY_EVENT* result, const ROTARY_STATION* r, U32 t, fixed* ratios,
                   bool forward) {
    U32 c = forward ? t - LEAD : t + LEAD;
    TC_ROTARY_EVENT e{};
    for (int guard = 0; guard < 64; ++guard) {
        TC_EVENT local;
        if (forward)
            next_local_primary_rotary(&local, r, c + 600, ratios);
        else
            previous_local_primary_rotary(&local, r, c - 600, ratios);
        if (local.type == TC_CURRENT_NONE) {
            *result = {TC_CURRENT_NONE, local.time, 0, 0};
            return;
        }
        current_data cd;
        compute_primary_rotary(&cd, r, local.time);
        e = {local.type, local.time, cd.direction, cd.speed};
        c = local.time;
        U32 s = c;
        for (int k = 0; k < 16; ++k) {
            TC_EVENT f;
            if (forward)
                next_local_primary_rotary(&f, r, s + 600, ratios);
            else
                previous_local_primary_rotary(&f, r, s - 600, ratios);
            if (f.type == TC_CURRENT_NONE) break;
            U32 gap = forward ? f.time - c : c - f.time;
            if (gap > CLUSTER) break;
            if (f.type == e.type) {
                compute_primary_rotary(&cd, r, f.time);
                TC_ROTARY_EVENT fe{f.type, f.time, cd.direction, cd.speed};
                if (stronger(fe, e)) {
                    e = fe;
                    c = f.time;
                }
            }
            s = f.time;
        }
        if (forward ? t >= c : c >= t) continue;
        break;
    }
    *result = e;
}

} // namespace

void next_primary_rotary(TC_ROTARY_EVENT* result, const ROTARY_STATION* r, U32 t, fixed* ratios) {
    cluster_event(result, r, t, ratios, true);
    if (result->type != TC_CURRENT_NONE) result->type = identify_rotary_event(result, r, ratios);
}

void search_next_rotary_extreme(EXTREME* out, const void* context, U32 t, fixed* ratios) {
    TC_ROTARY_EVENT e;
    next_primary_rotary(&e, (const ROTARY_STATION*)context, t, ratios);
    *out = {e.time, e.time, e.type, (S32)e.speed, (S32)e.direction};
}

void search_previous_rotary_extreme(EXTREME* out, const void* context, U32 t, fixed* ratios) {
    const ROTARY_STATION* r = (const ROTARY_STATION*)context;
    TC_ROTARY_EVENT e;
    cluster_event(&e, r, t, ratios, false);
    if (e.type != TC_CURRENT_NONE) e.type = identify_rotary_event(&e, r, ratios);
    *out = {e.time, e.time, e.type, (S32)e.speed, (S32)e.direction};
}

S32 identify_rotary_event(const TC_ROTARY_EVENT* e, const ROTARY_STATION* r, fixed* ratios) {
    if (e->type == LOCAL_MAX) return in_ebb(r, e->direction) ? TC_EBB_MAX : TC_FLOOD_MAX;
    TC_EVENT next;
    next_local_primary_rotary(&next, r, e->time + 3600, ratios);
    current_data cd;
    compute_primary_rotary(&cd, r, next.time);
    return in_ebb(r, cd.direction) ? TC_SLACK_EBB : TC_SLACK_FLOOD;
}

S32 identify_rotary(S32 type) {
    if (type == 0 || type == 3) return 4;
    if (type == 1 || type == 2) return 5;
    return 8;
}
