// BA tide engine: a standard port's day parameters, the constituents
// expanded from M2, S2, K1 and O1, shallow-water terms on the semidiurnal
// envelope, and the search for high and low water.

#include "chartinfo/tides/TC_BA.h"

#include "chartinfo/tides/gp_tc.h"
#include "chartinfo/tides/tc_priv.h"
#include "chartinfo/ports/Gp_bluep.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr U32 REFRESH = 1800;

struct ELEMENT {
    S32 base; // 0 M2, 1 S2, 2 K1, 3 O1
    UINT16 row;
    fixed phase_offset;
    fixed ratio;
};

constexpr ELEMENT ba_m2_elements[7] = {
    {0, 0, 0, 65536},     {0, 16, 60075, 1661}, {0, 17, 60075, 2003}, {0, 12, 62805, 12548},
    {0, 13, 62805, 2383}, {0, 32, 2731, 484},   {0, 15, 2731, 1853},
};
constexpr ELEMENT ba_s2_elements[3] = {{1, 1, 0, 65536}, {1, 18, 0, 3841}, {1, 14, 0, 17836}};
constexpr ELEMENT ba_simple_elements[10] = {
    {2, 2, 0, 65536}, {2, 40, 0, 1271}, {2, 11, 0, 21688}, {2, 42, 0, 933},   {2, 22, 0, 3664},
    {3, 3, 0, 65536}, {3, 28, 0, 1661}, {3, 38, 0, 2003},  {3, 10, 0, 12548}, {3, 33, 0, 2384},
};

// Value numbers of the amplitude and phase of each pair (M2, S2, K1, O1,
// quarter-diurnal, sixth-diurnal); harmonic[] holds values 2..13.
constexpr int pair_amplitude[6] = {3, 5, 7, 9, 11, 13};
constexpr int pair_phase[6] = {2, 4, 6, 8, 10, 12};

FLOAT month_value(const BA_TIDE_STATION* st, int value, int month) {
    bool monthly = (st->value_flags & (1u << (value - 1))) != 0;
    return st->harmonic[value - 2][monthly ? month - 1 : 0];
}

// Evaluates heights with node factors refreshed beyond 30 minutes.
struct EVALUATOR {
    const BA_TIDE_PARAMETERS* p;
    BA_COEFFICIENTS c;
    TIDE_PAIR pairs[3][10];
    U32 last;
    bool fresh = false;

    explicit EVALUATOR(const BA_TIDE_PARAMETERS* params) : p(params) {
        build_ba_coefficients(p, &c);
    }

    void take(U32 t) {
        fixed vector[TC_VECTOR];
        compute_global_tide_data(vector, t - (U32)p->time_offset);
        for (int g = 0; g < 3; ++g)
            set_tide_data(&c.stations[g], vector, pairs[g]);
        last = t;
        fresh = true;
    }
    S32 height(U32 t) {
        if (!fresh || (t - last > REFRESH && last - t > REFRESH)) take(t);
        return round_fixed_to_int(compute_ba_tide(p, &c, pairs, t));
    }
};

} // namespace

ERRORCODE ddays(SLONG time_offset, UT_DATE date_a, UT_TIME time_a, UT_DATE date_b, UT_TIME time_b,
                SINT* days) {
    SLONG a = 0, b = 0;
    if (ut_date2time(time_offset, date_a, time_a, &a) != 0) return TC_ERR_DATE;
    if (ut_date2time(time_offset, date_b, time_b, &b) != 0) return TC_ERR_DATE;
    *days = (SINT)std::ceil((FLOAT)(a - b) / 86400.0);
    return TC_SUCCESS;
}

ERRORCODE tc_BA_Mean_Level(SLONG time_offset, UT_DATE date, UT_TIME time, const FLOAT* table,
                           FLOAT* level) {
    UT_DATETIME prev{date, time}, next{date, time};
    SINT phase = 0;
    ERRORCODE rc = tc_GetPrevMoonPhase(time_offset, &prev, &phase);
    if (rc != TC_SUCCESS) return rc;
    if (phase == 1 || phase == 3) {
        rc = tc_GetPrevMoonPhase(time_offset, &prev, &phase);
        if (rc != TC_SUCCESS) return rc;
    }
    rc = tc_GetNextMoonPhase(time_offset, &next, &phase);
    if (rc != TC_SUCCESS) return rc;
    if (phase == 1 || phase == 3) {
        rc = tc_GetNextMoonPhase(time_offset, &next, &phase);
        if (rc != TC_SUCCESS) return rc;
    }
    if (IsNaF(&table[0])) return TC_ERR_MISSING;
    SINT lag = tc_truncate<S16>(table[0]);
    SINT a = 0, b = 0;
    if ((rc = ddays(time_offset, date, time, prev.Date, prev.Time, &a)) != TC_SUCCESS) return rc;
    if ((rc = ddays(time_offset, next.Date, next.Time, date, time, &b)) != TC_SUCCESS) return rc;
    a -= lag;
    b += lag;
    SINT d = std::abs(a) <= b ? std::abs(a) : b;
    if (d < 0) d = 0; // a lag beyond the next spring tide: take the spring level
    FLOAT v = d < 8 ? table[d + 2] : table[1];
    if (IsNaF(&v)) return TC_ERR_MISSING;
    *level = v;
    return TC_SUCCESS;
}

ERRORCODE tc_GetTideParamByDate(BA_TIDE_STATION* st, UT_DATE date, UT_TIME time,
                                BA_TIDE_PARAMETERS* out) {
    st->parameters = out;
    out->time_offset = st->time_offset;
    out->time_correction = bp_HarmonicInfoTable(st->bptable)->LocalTimeOffset - st->time_offset;
    int month = (int)((date % 10000) / 100);
    if (month < 1 || month > 12) return TC_ERR_DATE;
    FLOAT level = st->mean_level[0];
    if (st->value_flags & BA_FLAG_LEVEL) {
        ERRORCODE rc = tc_BA_Mean_Level(st->time_offset, date, time, st->mean_level, &level);
        if (rc != TC_SUCCESS) return rc;
    }
    if (IsNaF(&level)) return TC_ERR_MISSING;
    out->level = tc_truncate<SINT16>(1000 * level);
    fixed* phases[6] = {&out->m2_phase, &out->s2_phase,      &out->k1_phase,
                        &out->o1_phase, &out->quarter_phase, &out->sixth_phase};
    SINT16* amplitudes[6] = {&out->m2_amplitude,        &out->s2_amplitude,
                             &out->k1_amplitude,        &out->o1_amplitude,
                             &out->quarter_coefficient, &out->sixth_coefficient};
    for (int i = 0; i < 6; ++i) {
        FLOAT a = month_value(st, pair_amplitude[i], month);
        if (IsNaF(&a)) return TC_ERR_MISSING;
        *amplitudes[i] = tc_truncate<SINT16>(1000 * a);
        *phases[i] = 0;
        if (a != 0) {
            FLOAT g = month_value(st, pair_phase[i], month);
            if (IsNaF(&g)) return TC_ERR_MISSING;
            FLOAT q = g / 360.0 * 65536.0;
            *phases[i] = tc_truncate<fixed>(q > 0 ? q + 0.5 : q - 0.5);
        }
    }
    FLOAT s = (st->value_flags & BA_FLAG_SEASONAL) ? st->seasonal[month - 1] : st->seasonal[0];
    if (IsNaF(&s)) return TC_ERR_MISSING;
    out->seasonal_level = tc_truncate<SINT16>(1000 * s);
    return TC_SUCCESS;
}

void build_ba_coefficients(const BA_TIDE_PARAMETERS* p, BA_COEFFICIENTS* out) {
    const fixed phase[4] = {p->m2_phase, p->s2_phase, p->k1_phase, p->o1_phase};
    const S32 amplitude[4] = {p->m2_amplitude, p->s2_amplitude, p->k1_amplitude, p->o1_amplitude};
    struct GROUP {
        const ELEMENT* elements;
        SINT count;
        SINT16 constant;
    };
    const GROUP groups[3] = {{ba_m2_elements, 7, 0},
                             {ba_s2_elements, 3, 0},
                             {ba_simple_elements, 10, (SINT16)(p->level + p->seasonal_level)}};
    tide_component* next = out->storage;
    for (int g = 0; g < 3; ++g) {
        out->groups[g] = {groups[g].constant, groups[g].count, next};
        for (SINT i = 0; i < groups[g].count; ++i) {
            const ELEMENT& e = groups[g].elements[i];
            S32 a = round_fixed_to_int(fixed_multiply_int(e.ratio, amplitude[e.base]));
            next[i].phase = fixed_add(phase[e.base], e.phase_offset);
            next[i].amplitude = (UINT16)(a < 0 ? 0 : a > 65535 ? 65535 : a);
            next[i].index = e.row;
        }
        out->stations[g] = {groups[g].constant, groups[g].count, next, p->time_offset,
                            p->time_correction};
        next += groups[g].count;
    }
}

void sum_ba_components(const HARMONIC_STATION* group, const TIDE_PAIR* pairs, U32 t, fixed* sine,
                       fixed* cosine) {
    fixed s = 0, c = int_to_fixed(group->datum);
    for (SINT i = 0; i < group->num_components; ++i) {
        fixed angle = compute_angle(group->components[i].index, pairs[i].phase, t);
        s = fixed_add(s, fixed_multiply(fixed_positive_sin(angle), pairs[i].amplitude));
        c = fixed_add(c, fixed_multiply(fixed_positive_cos(angle), pairs[i].amplitude));
    }
    *sine = s;
    *cosine = c;
}

fixed compute_ba_tide(const BA_TIDE_PARAMETERS* p, const BA_COEFFICIENTS* c,
                      const TIDE_PAIR pairs[3][10], U32 t) {
    fixed s1, c1, s2, c2;
    sum_ba_components(&c->stations[0], pairs[0], t, &s1, &c1);
    sum_ba_components(&c->stations[1], pairs[1], t, &s2, &c2);
    fixed x = fixed_add(c1, c2);
    fixed y = fixed_add(s1, s2);
    fixed theta, radius;
    cartesian_to_polar(x, fixed_minus(y), &theta, &radius);
    fixed metres = fixed_scale(radius, 1000);
    fixed r2 = fixed_square(metres);
    fixed r3 = fixed_multiply(r2, metres);
    fixed q4 = fixed_multiply_int(
        fixed_multiply(r2,
                       fixed_positive_cos(fixed_add(fixed_add(theta, theta), p->quarter_phase))),
        p->quarter_coefficient);
    fixed q6 = fixed_multiply_int(
        fixed_multiply(r3,
                       fixed_positive_cos(fixed_add(fixed_multiply_int(theta, 3), p->sixth_phase))),
        p->sixth_coefficient);
    fixed d = sum_components(&c->stations[2], pairs[2], t);
    return fixed_add(fixed_add(x, d), fixed_add(q4, q6));
}

S32 ba_compute_primary_tide(const BA_TIDE_PARAMETERS* p, U32 t) {
    EVALUATOR e(p);
    return e.height(t);
}

void ba_compute_primary_tide_array(const BA_TIDE_PARAMETERS* p, U32 start, U32 step, SINT count,
                                   S32* out) {
    EVALUATOR e(p);
    e.take(start);
    for (SINT i = 0; i < count; ++i) {
        U32 s = start + (U32)i * step;
        if (s - e.last > REFRESH) e.take(s);
        out[i] = round_fixed_to_int(compute_ba_tide(p, &e.c, e.pairs, s));
    }
}

void ba_next_primary_tide(S32* event, U32* instant, const BA_TIDE_PARAMETERS* p, U32 t) {
    EVALUATOR e(p);
    const U32 end = t + 144000;
    S32 h0 = e.height(t);
    U32 x = t;
    S32 h = h0;
    for (;;) {
        x += 600;
        if (x >= end) {
            *event = 6;
            *instant = x;
            return;
        }
        h = e.height(x);
        if (h != h0) break;
    }
    const bool low = h < h0;
    auto beyond = [&](S32 a, S32 b) { return low ? a <= b : a >= b; }; // a at least as extreme
    U32 ta = x - 600, tm = x;
    S32 ha = h0, hm = h;
    U32 tb;
    S32 hb;
    for (;;) {
        tb = tm + 10800;
        if (tb >= end) {
            *event = 6;
            *instant = tb;
            return;
        }
        hb = e.height(tb);
        bool moving = low ? hb < hm : hb > hm;
        if (!moving) break;
        ta = tm;
        ha = hm;
        tm = tb;
        hm = hb;
    }
    while (tb - ta >= 181) {
        U32 x1 = ta + (tm - ta) / 2;
        S32 h1 = e.height(x1);
        if (beyond(h1, ha) && beyond(h1, hm)) {
            tb = tm;
            hb = hm;
            tm = x1;
            hm = h1;
            continue;
        }
        U32 x2 = tm + (tb - tm) / 2;
        S32 h2 = e.height(x2);
        if (beyond(h2, hm) && beyond(h2, hb)) {
            ta = tm;
            ha = hm;
            tm = x2;
            hm = h2;
            continue;
        }
        ta = x1;
        ha = h1;
        tb = x2;
        hb = h2;
    }
    S32 den = ha + hb - 2 * hm;
    U32 at = tm;
    if (den != 0) {
        FLOAT off = (FLOAT)(ha - hb) / den * ((FLOAT)(tm - ta) / 2.0);
        at = tm + (U32)tc_truncate<S32>(std::round(off));
    }
    *event = low ? 1 : 0;
    *instant = at;
}
