// Harmonic engine, secondary stations: a sliding window of the reference
// station's twelve nearest events, each moved to the secondary station's
// time by a difference interpolated from its size; the window maps secondary
// instants back to the reference and weights the ratios and offsets.

#include "chartinfo/tides/TC_NOAA.h"

namespace {

constexpr U32 REFRESH = 1800;
constexpr U32 N = TC_WINDOW;
constexpr UINT TURN = 21600;

U32 oldest(const EXTREMES_WINDOW* w) {
    return (w->current + 6) % N;
}
U32 newest(const EXTREMES_WINDOW* w) {
    return (w->current + 5) % N;
}

S32 blend(fixed weight, S32 value) {
    return round_fixed_to_int(fixed_multiply_int(weight, value));
}

// Linear map of an instant between two adjusted instants onto the primary
// instants, in 64 bits: far-apart events (after an empty search) overflow a
// 32-bit product.
U32 map_between(U32 t0, U32 t1, U32 a0, U32 a1, U32 a) {
    if (a1 == a0) return t0 - 1;
    S64 p = (S64)(S32)(t1 - t0) * (S64)(S32)(a - a0) / (S64)(S32)(a1 - a0);
    return t0 + (U32)p;
}

U32 map_to_primary(const EXTREMES_WINDOW* w, U32 a) {
    const EXTREME& p = w->slots[w->previous];
    const EXTREME& c = w->slots[w->current];
    return map_between(p.time, c.time, p.adjusted_time, c.adjusted_time, a);
}

U32 map_current_to_primary(const EXTREMES_WINDOW* w, U32 a) {
    const EXTREME& p = w->slots[w->previous];
    const EXTREME& c = w->slots[w->current];
    if ((S32)(a - w->slack_adjusted_time) < 0)
        return map_between(p.time, w->slack_time, p.adjusted_time, w->slack_adjusted_time, a);
    return map_between(w->slack_time, c.time, w->slack_adjusted_time, c.adjusted_time, a);
}

// Size weight of a value within the window: 0 at the weighted minimum, 1.0
// at the maximum, 0 mapping to 0.5 for signed values (currents).
fixed size_weight(const EXTREMES_WINDOW* w, S32 v) {
    if (v >= w->window_max) return 0x10000;
    if (v <= w->window_min) return 0;
    if (v >= 0) return 0x8000 + fixed_long_ratio((U32)v, 2u * (U32)w->window_max);
    return 0x8000 - fixed_long_ratio((U32)-v, 2u * (U32)-w->window_min);
}

// Tide heights are counted from chart datum, not from mean level, so their
// weight is measured across the window's range: the same as size_weight for
// a window centred on 0, and continuous for any datum.
fixed tide_weight(const EXTREMES_WINDOW* w, S32 v) {
    if (v >= w->window_max) return 0x10000;
    if (v <= w->window_min) return 0;
    return fixed_long_ratio((U32)(v - w->window_min), (U32)(w->window_max - w->window_min));
}

S32 secondary_height(const SECONDARY_TIDE_DATA* d, S32 v, fixed weight) {
    S32 offset = d->lw_height_diff + blend(weight, d->hw_height_diff - d->lw_height_diff);
    fixed ratio =
        fixed_add(d->lw_ratio, fixed_multiply(weight, fixed_subtract(d->hw_ratio, d->lw_ratio)));
    return offset + round_fixed_to_int(fixed_multiply_int(ratio, v));
}

void configure_tides(EXTREMES_WINDOW* w, const SECONDARY_TIDE_DATA* d) {
    w->corrections = d;
    w->search_next = search_next_tide_extreme;
    w->search_previous = search_previous_tide_extreme;
    w->is_null = is_null_tide_extreme;
    w->compute_time = compute_secondary_tide_time;
    w->after_update = skip_slack_search;
    w->search_offset = 10800;
}

void configure_currents(EXTREMES_WINDOW* w, const SECONDARY_CURRENT_DATA* d) {
    w->corrections = d;
    w->search_next = search_next_current_extreme;
    w->search_previous = search_previous_current_extreme;
    w->is_null = is_null_tide_extreme;
    w->compute_time = compute_secondary_current_time;
    w->after_update = search_current_slack;
    w->search_offset = 3600;
}

void configure_rotary(EXTREMES_WINDOW* w, const SECONDARY_CURRENT_DATA* d) {
    w->corrections = d;
    w->search_next = search_next_rotary_extreme;
    w->search_previous = search_previous_rotary_extreme;
    w->is_null = is_null_rotary_extreme;
    w->compute_time = compute_secondary_rotary_time;
    w->after_update = skip_slack_search;
    w->search_offset = 3600;
}

struct OFFSET_RATIO {
    S32 offset;
    fixed ratio;
};

OFFSET_RATIO blend_current(const SECONDARY_CURRENT_DATA* d, fixed weight) {
    return {d->ebb_speed_offset + blend(weight, d->flood_speed_offset - d->ebb_speed_offset),
            fixed_add(d->ebb_ratio,
                      fixed_multiply(weight, fixed_subtract(d->flood_ratio, d->ebb_ratio)))};
}

// The speed offset and ratio for a primary speed, weighted by its size
// within the window.
OFFSET_RATIO interpolate_current_data(S32 speed, const SECONDARY_CURRENT_DATA* d,
                                      const EXTREMES_WINDOW* w) {
    return blend_current(d, size_weight(w, speed));
}

S32 corrected_speed(const SECONDARY_CURRENT_DATA* d, const EXTREMES_WINDOW* w, S32 v) {
    OFFSET_RATIO o = interpolate_current_data(v, d, w);
    return round_fixed_to_int(fixed_multiply_int(o.ratio, v)) + o.offset;
}

struct SECONDARY_CONTEXT {
    const SECONDARY_CURRENT_DATA* data;
    const EXTREMES_WINDOW* window;
};

void setup_secondary_current(const void* context, const fixed*, void* work, U32 t) {
    const SECONDARY_CONTEXT* c = (const SECONDARY_CONTEXT*)context;
    compute_local_tide_data(&c->data->reference->station, (TIDE_PAIR*)work, t);
}

fixed evaluate_secondary_current(const void* context, const fixed*, void* work, U32 a) {
    const SECONDARY_CONTEXT* c = (const SECONDARY_CONTEXT*)context;
    U32 p = map_current_to_primary(c->window, a);
    S32 v =
        round_fixed_to_int(sum_current_components(c->data->reference, (const TIDE_PAIR*)work, p));
    return int_to_fixed(corrected_speed(c->data, c->window, v));
}

fixed rotary_weight(const EXTREMES_WINDOW* w, S32 value) {
    if (value <= w->window_min) return 0;
    if (value >= w->window_max) return 0x10000;
    if (w->window_min >= w->window_max) return 0x8000;
    return fixed_long_ratio((U32)(value - w->window_min), (U32)(w->window_max - w->window_min));
}

OFFSET_RATIO interpolate_rotary_data(S32 speed, const SECONDARY_CURRENT_DATA* d,
                                     const EXTREMES_WINDOW* w) {
    fixed c = rotary_weight(w, speed);
    S32 type = w->slots[w->current].type;
    fixed e = 0x8000;
    if (type == 0 || type == 3) e = 0x8000 + c / 2;
    if (type == 1 || type == 2) e = 0x8000 - c / 2;
    return blend_current(d, e);
}

} // namespace

SINT is_null_tide_extreme(const EXTREME* e) {
    return e->type == TC_TIDE_NONE;
}
SINT is_null_rotary_extreme(const EXTREME* e) {
    return e->type == TC_CURRENT_NONE;
}
void skip_slack_search(EXTREMES_WINDOW*, const void*, fixed*) {}

void update_extremes(EXTREMES_WINDOW* w, U32 t) {
    U32 o = oldest(w);
    S32 mx = w->slots[(o + 1) % N].value, mn = mx;
    for (U32 i = 1; i <= 10; ++i) {
        S32 v = w->slots[(o + i) % N].value;
        if (v > mx) mx = v;
        if (v < mn) mn = v;
    }
    const EXTREME& c = w->slots[w->current];
    const EXTREME& p = w->slots[w->previous];
    fixed h = c.adjusted_time == p.adjusted_time
                  ? 0x8000
                  : fixed_long_ratio(c.adjusted_time - t, c.adjusted_time - p.adjusted_time);
    S32 v = w->slots[o].value;
    if (v > mx) mx = v + blend(h, mx - v);
    if (v < mn) mn = v + blend(h, mn - v);
    S32 nv = w->slots[newest(w)].value;
    if (nv > mx) mx = mx + blend(h, nv - mx);
    if (nv < mn) mn = mn + blend(h, nv - mn);
    w->window_max = mx;
    w->window_min = mn;
}

void update_extremes_array(EXTREMES_WINDOW* w, const void* station, U32 t, fixed* ratios) {
    // A window whose events run out (empty searches) stops moving; the
    // bound keeps a far-away t from walking forever.
    for (int moved = 0; (S32)(w->slots[w->current].adjusted_time - t) < 0 && moved < 64; ++moved) {
        U32 o = oldest(w), n = newest(w);
        if (w->is_null(&w->slots[n])) return;
        w->search_next(&w->slots[o], station, w->slots[n].time + w->search_offset, ratios);
        w->slots[o].adjusted_time = w->slots[o].time;
        w->previous = w->current;
        w->current = (w->current + 1) % N;
        w->compute_time(w, (SINT)o);
        w->after_update(w, station, ratios);
    }
    update_extremes(w, t);
}

void load_extremes_array(EXTREMES_WINDOW* w, const void* station, U32 t, fixed* ratios) {
    w->current = 6;
    w->previous = 5;
    w->slack_time = w->slack_adjusted_time = 0;
    w->search_previous(&w->slots[5], station, t, ratios);
    for (int i = 4; i >= 0; --i)
        w->search_previous(&w->slots[i], station, w->slots[i + 1].time - w->search_offset, ratios);
    w->search_next(&w->slots[6], station, w->slots[5].time + w->search_offset, ratios);
    for (U32 i = 7; i < N; ++i)
        w->search_next(&w->slots[i], station, w->slots[i - 1].time + w->search_offset, ratios);
    for (U32 i = 0; i < N; ++i)
        w->slots[i].adjusted_time = w->slots[i].time;
    while (w->current < N - 1 && (S32)(w->slots[w->current].adjusted_time - t) < 0) {
        w->previous = w->current;
        w->current += 1;
    }
    update_extremes(w, t);
    for (U32 i = 0; i < N; ++i)
        w->compute_time(w, (SINT)i);
    while (w->current > 1 && (S32)(t - w->slots[w->current - 1].adjusted_time) < 0) {
        w->current -= 1;
        w->previous = (w->current + N - 1) % N;
    }
    w->after_update(w, station, ratios);
    update_extremes_array(w, station, t, ratios);
}

// ------------------------------------------------------------------- tides

void compute_secondary_tide_time(EXTREMES_WINDOW* w, SINT i) {
    const SECONDARY_TIDE_DATA* d = (const SECONDARY_TIDE_DATA*)w->corrections;
    EXTREME& e = w->slots[i];
    fixed c = tide_weight(w, e.value);
    e.adjusted_time =
        e.time + (U32)d->lw_time_diff + (U32)blend(c, d->hw_time_diff - d->lw_time_diff);
}

void compute_secondary_tide_array(const SECONDARY_TIDE_DATA* d, U32 start, U32 step, SINT count,
                                  S32* out, fixed* ratios) {
    const HARMONIC_STATION* station = d->primary;
    EXTREMES_WINDOW w{};
    configure_tides(&w, d);
    load_extremes_array(&w, station, start, ratios);
    TIDE_PAIR work[TC_MAX_CONSTITUENTS];
    U32 last = map_to_primary(&w, start);
    compute_local_tide_data(station, work, last);
    for (SINT i = 0; i < count; ++i) {
        U32 a = start + (U32)i * step;
        update_extremes_array(&w, station, a, ratios);
        U32 p = map_to_primary(&w, a);
        if (p - last > REFRESH && last - p > REFRESH) {
            compute_local_tide_data(station, work, p);
            last = p;
        }
        S32 v = round_fixed_to_int(sum_components(station, work, p));
        out[i] = secondary_height(d, v, tide_weight(&w, v));
    }
}

void next_secondary_tides(const SECONDARY_TIDE_DATA* d, U32 t, TC_SECONDARY_EVENT* out, SINT count,
                          fixed* ratios) {
    const HARMONIC_STATION* station = d->primary;
    EXTREMES_WINDOW w{};
    configure_tides(&w, d);
    load_extremes_array(&w, station, t, ratios);
    for (SINT i = 0; i < count; ++i) {
        update_extremes_array(&w, station, w.slots[w.current].adjusted_time, ratios);
        const EXTREME e = w.slots[w.current];
        out[i] = {e.type, e.adjusted_time, secondary_height(d, e.value, tide_weight(&w, e.value))};
        update_extremes_array(&w, station, e.adjusted_time + 10800, ratios);
    }
}

// ---------------------------------------------------------------- currents

void compute_secondary_current_time(EXTREMES_WINDOW* w, SINT i) {
    const SECONDARY_CURRENT_DATA* d = (const SECONDARY_CURRENT_DATA*)w->corrections;
    EXTREME& e = w->slots[i];
    S32 v, m, diff;
    if (e.type == 0) {
        v = e.value;
        m = w->window_max;
        diff = d->flood_time_diff;
    } else {
        v = -e.value;
        m = -w->window_min;
        diff = d->ebb_time_diff;
    }
    S32 mid = (d->slack_flood_time_diff + d->slack_ebb_time_diff) / 2;
    S32 t;
    if (v >= m)
        t = diff;
    else if (v < 0)
        t = mid;
    else
        t = mid + blend(fixed_long_ratio((U32)v, (U32)m), diff - mid);
    e.adjusted_time = e.time + (U32)t;
}

void search_current_slack(EXTREMES_WINDOW* w, const void* station, fixed* ratios) {
    const SECONDARY_CURRENT_DATA* d = (const SECONDARY_CURRENT_DATA*)w->corrections;
    const EXTREME& p = w->slots[w->previous];
    const EXTREME& c = w->slots[w->current];
    TC_EVENT r;
    next_primary_current(&r, (const CURRENT_STATION*)station, p.time + 300, ratios);
    if (r.type == TC_SLACK_FLOOD) {
        w->slack_time = r.time;
        w->slack_adjusted_time = r.time + (U32)d->slack_flood_time_diff;
    } else if (r.type == TC_SLACK_EBB) {
        w->slack_time = r.time;
        w->slack_adjusted_time = r.time + (U32)d->slack_ebb_time_diff;
    } else {
        w->slack_time = (U32)(((U64)c.time + p.time) / 2);
        w->slack_adjusted_time = (U32)(((U64)p.adjusted_time + c.adjusted_time) / 2);
    }
}

void compute_secondary_current_array(const SECONDARY_CURRENT_DATA* d, U32 start, U32 step,
                                     SINT count, S32* out, fixed* ratios) {
    const CURRENT_STATION* station = d->reference;
    EXTREMES_WINDOW w{};
    configure_currents(&w, d);
    load_extremes_array(&w, station, start, ratios);
    TIDE_PAIR work[TC_MAX_CONSTITUENTS];
    U32 last = map_current_to_primary(&w, start);
    compute_local_tide_data(&station->station, work, last);
    for (SINT i = 0; i < count; ++i) {
        U32 a = start + (U32)i * step;
        update_extremes_array(&w, station, a, ratios);
        U32 p = map_current_to_primary(&w, a);
        if (p - last > REFRESH && last - p > REFRESH) {
            compute_local_tide_data(&station->station, work, p);
            last = p;
        }
        S32 v = round_fixed_to_int(sum_current_components(station, work, p));
        out[i] = corrected_speed(d, &w, v);
    }
}

void next_secondary_currents(const SECONDARY_CURRENT_DATA* d, U32 t, TC_SECONDARY_EVENT* out,
                             SINT count, fixed* ratios) {
    const CURRENT_STATION* station = d->reference;
    EXTREMES_WINDOW w{};
    configure_currents(&w, d);
    load_extremes_array(&w, station, t, ratios);
    SECONDARY_CONTEXT ctx{d, &w};
    TIDE_PAIR work[TC_MAX_CONSTITUENTS];
    setup_secondary_current(&ctx, ratios, work, t);
    S32 s0 = round_fixed_to_int(evaluate_secondary_current(&ctx, ratios, work, t));
    SINT n = 0;
    for (int guard = 0; n < count && guard < 4 * count + 8; ++guard) {
        update_extremes_array(&w, station, w.slots[w.current].adjusted_time, ratios);
        const EXTREME e = w.slots[w.current];
        TC_SECONDARY_EVENT rec;
        S32 cv = 0;
        if (e.type == 0 || e.type == 1) {
            cv = corrected_speed(d, &w, e.value);
            rec = {e.type, e.adjusted_time, cv};
        } else {
            rec = {TC_CURRENT_NONE, e.adjusted_time, 0};
        }
        if (!int_same_sign(cv, s0)) {
            U32 slack =
                search_zero(&ctx, ratios, work, 0xFFFFFFFFu, t, e.adjusted_time, int_to_fixed(s0),
                            int_to_fixed(cv), setup_secondary_current, evaluate_secondary_current);
            out[n++] = {e.type == 0 ? TC_SLACK_FLOOD : TC_SLACK_EBB, slack, 0};
            if (n < count) out[n++] = rec;
        } else {
            out[n++] = rec;
        }
        update_extremes_array(&w, station, e.adjusted_time + 3600, ratios);
        s0 = cv;
        t = e.adjusted_time;
    }
}

// ---------------------------------------------------------- rotary currents

void compute_secondary_rotary_time(EXTREMES_WINDOW* w, SINT i) {
    const SECONDARY_CURRENT_DATA* d = (const SECONDARY_CURRENT_DATA*)w->corrections;
    EXTREME& e = w->slots[i];
    S32 mid = (d->slack_flood_time_diff + d->slack_ebb_time_diff) / 2;
    S32 max_mid = (d->ebb_time_diff + d->flood_time_diff) / 2;
    S32 base, span;
    switch (e.type) {
    case 0:
        base = mid;
        span = d->flood_time_diff - base;
        break;
    case 1:
        base = mid;
        span = d->ebb_time_diff - base;
        break;
    case 2:
        base = d->slack_flood_time_diff;
        span = max_mid - base;
        break;
    case 3:
        base = d->slack_ebb_time_diff;
        span = max_mid - base;
        break;
    default:
        base = max_mid;
        span = 0;
        break;
    }
    e.adjusted_time = e.time + (U32)(base + blend(rotary_weight(w, e.value), span));
}

UINT secondary_rotary_direction(const EXTREMES_WINDOW* w, UINT flood_direction, UINT ebb_direction,
                                UINT x) {
    U32 ci = w->current;
    if (w->slots[ci].type == 2 || w->slots[ci].type == 3) ci = (ci + 1) % N;
    const EXTREME& e = w->slots[ci];
    const EXTREME& p = w->slots[w->previous];
    if (e.type == TC_CURRENT_NONE || p.type == TC_CURRENT_NONE ||
        w->slots[w->current].type == TC_CURRENT_NONE)
        return 10800;
    UINT c = (UINT)e.extra, d = (UINT)p.extra;
    S32 b = e.type;
    // Is x on the arc from d clockwise to c (ends included)?
    bool on_arc = d <= c ? (x >= d && x <= c) : (x >= d || x <= c);
    UINT cp, dp;
    if (on_arc) {
        b = b < 2 ? 1 - b : 0;
        cp = d;
        dp = d >= c ? c + TURN : c;
    } else {
        cp = c;
        dp = c >= d ? d + TURN : d;
    }
    UINT xx = x < cp ? x + TURN : x;
    fixed ew = dp > cp ? fixed_long_ratio(dp > xx ? dp - xx : 0, dp - cp) : 0;
    UINT g, f;
    if (b == 0) {
        g = flood_direction;
        f = ebb_direction;
    } else {
        g = ebb_direction;
        f = flood_direction;
    }
    UINT ff = f < g ? f + TURN : f;
    UINT dir = ff - (UINT)blend(ew, (S32)(ff - g));
    if (dir > TURN) dir -= TURN;
    return dir;
}

void compute_secondary_rotary_array(const SECONDARY_CURRENT_DATA* d, U32 start, U32 step,
                                    SINT count, current_data* out, UINT* types, fixed* ratios) {
    const ROTARY_STATION* r = d->rotary;
    EXTREMES_WINDOW w{};
    configure_rotary(&w, d);
    load_extremes_array(&w, r, start, ratios);
    for (SINT i = 0; i < count; ++i) {
        U32 a = start + (U32)i * step;
        update_extremes_array(&w, r, a, ratios);
        U32 p = map_to_primary(&w, a);
        current_data cd;
        compute_primary_rotary(&cd, r, p);
        OFFSET_RATIO o = interpolate_rotary_data((S32)cd.speed, d, &w);
        S32 speed = round_fixed_to_int(fixed_multiply_int(o.ratio, (S32)cd.speed)) + o.offset;
        if (speed < 0) speed = 0;
        UINT dir =
            secondary_rotary_direction(&w, d->flood_direction, d->ebb_direction, cd.direction);
        out[i] = {dir, (UINT)speed};
        S32 type = w.slots[w.current].type;
        types[i] = (type == 0 || type == 3) ? 4 : (type == 1 || type == 2) ? 5 : 8;
    }
}

void next_secondary_rotaries(const SECONDARY_CURRENT_DATA* d, U32 t, TC_ROTARY_EVENT* out,
                             SINT count, fixed* ratios) {
    const ROTARY_STATION* r = d->rotary;
    EXTREMES_WINDOW w{};
    configure_rotary(&w, d);
    load_extremes_array(&w, r, t, ratios);
    for (SINT i = 0; i < count; ++i) {
        update_extremes_array(&w, r, w.slots[w.current].adjusted_time, ratios);
        const EXTREME e = w.slots[w.current];
        OFFSET_RATIO o = interpolate_rotary_data(e.value, d, &w);
        S32 speed = round_fixed_to_int(fixed_multiply_int(o.ratio, e.value)) + o.offset;
        if (speed < 0) speed = 0;
        UINT dir =
            secondary_rotary_direction(&w, d->flood_direction, d->ebb_direction, (UINT)e.extra);
        out[i] = {e.type, e.adjusted_time, dir, (UINT)speed};
        update_extremes_array(&w, r, e.adjusted_time + 3600, ratios);
    }
}
