// BA tidal streams: an hourly table of directions and neap and spring rates
// around high water at a standard port, mixed by the day's place in the
// spring/neap cycle and hung on the port's high waters.

#include "chartinfo/tides/TC_xBA.h"

#include "chartinfo/tides/TC_BA.h"
#include "chartinfo/tides/gp_tc.h"
#include "chartinfo/tides/tc_priv.h"

#include <cmath>
#include <vector>

namespace {

constexpr SLONG DAY = 86400;
constexpr SLONG HOUR = 3600;

FLOAT mixed_rate(const BA_CURRENT_STATION* cs, SINT k, SINT phase, FLOAT r) {
    const BA_STREAM_HOUR& h = cs->hours[k + 6];
    if (phase == 1 || phase == 3) return r * h.neap_rate + (1 - r) * h.spring_rate;
    return r * h.spring_rate + (1 - r) * h.neap_rate;
}

SLONG floor_div(SLONG a, SLONG b) {
    SLONG q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// High waters of the standard port on the day before, the day and the day
// after, each with that day's parameters.
struct HIGH_WATERS {
    SLONG before = 0;         // last high water of the day before (or the one before it)
    SLONG day[3] = {0, 0, 0}; // the day's
    SINT count = 0;
    SLONG after = 0; // first of the day after (or its second)
};

ERRORCODE day_high_waters(BA_TIDE_STATION* st, UT_DATE date, SINT* n, SLONG hw[3]) {
    ERRORCODE rc = tc_GetTideParamByDate(st, date, 0, st->parameters);
    if (rc != TC_SUCCESS) return rc;
    return tc_GetHWTides(st, date, n, hw);
}

ERRORCODE high_waters(BA_TIDE_STATION* st, UT_DATE date, HIGH_WATERS* out) {
    UT_DATE prev = date, next = date;
    UT_TIME tt = 0;
    ERRORCODE rc;
    if ((rc = subtract_days(st->time_offset, &prev, &tt, 1)) != TC_SUCCESS) return rc;
    if ((rc = subtract_days(st->time_offset, &next, &tt, -1)) != TC_SUCCESS) return rc;
    SINT nb = 0, na = 0;
    SLONG hb[3], ha[3];
    if ((rc = day_high_waters(st, prev, &nb, hb)) != TC_SUCCESS) return rc;
    if ((rc = day_high_waters(st, next, &na, ha)) != TC_SUCCESS) return rc;
    if ((rc = day_high_waters(st, date, &out->count, out->day)) != TC_SUCCESS) return rc;
    out->before = hb[nb - 1];
    if (out->day[0] - out->before <= 3599 && nb >= 2) out->before = hb[nb - 2];
    out->after = ha[0];
    if (ha[0] - out->day[out->count - 1] <= 3599 && na >= 2) out->after = ha[1];
    return TC_SUCCESS;
}

// The high water an instant's table hour counts from.
SLONG reference_of(const HIGH_WATERS& hw, SLONG i) {
    if (i >= hw.day[0] - 21599 && i <= hw.day[0] + 21600) return hw.day[0];
    if (i < hw.day[0] - 21599) return hw.before;
    for (SINT j = 1; j < hw.count; ++j)
        if (i <= hw.day[j] + 21600) return hw.day[j];
    return hw.after;
}

bool all_neaps_equal(const BA_CURRENT_STATION* cs) {
    for (const BA_STREAM_HOUR& h : cs->hours)
        if (h.neap_rate != cs->hours[0].neap_rate) return false;
    return true;
}

struct STREAM_EVENT {
    CURRENT c;
    SINT k;
    SLONG instant;
};

SINT state_of(SINT code) {
    return (code == 0 || code == 2) ? 4 : (code == 1 || code == 3) ? 5 : 6;
}

} // namespace

ERRORCODE subtract_days(SLONG time_offset, UT_DATE* date, UT_TIME* time, SINT days) {
    SLONG s = 0;
    if (ut_date2time(time_offset, *date, *time, &s) != 0) return TC_ERR_DATE;
    if (ut_time2date(s - (SLONG)days * DAY, date, time, time_offset) != 0) return TC_ERR_DATE;
    return TC_SUCCESS;
}

ERRORCODE tc_CheckBACurrent(const BA_CURRENT_STATION* cs) {
    for (const BA_STREAM_HOUR& h : cs->hours)
        if (h.direction < 0) return TC_ERR_MISSING;
    return all_neaps_equal(cs) ? TC_ERR_EQUAL_NEAPS : TC_SUCCESS;
}

ERRORCODE tc_DaySpringNeapRatio(BA_CURRENT_STATION* cs, UT_DATE date, UT_TIME time, SINT* phase,
                                FLOAT* ratio) {
    UT_DATETIME prev{date, time}, next{date, time};
    SINT p = 0, q = 0;
    ERRORCODE rc = tc_GetPrevMoonPhase(cs->time_offset, &prev, &p);
    if (rc != TC_SUCCESS) return rc;
    if ((rc = tc_GetNextMoonPhase(cs->time_offset, &next, &q)) != TC_SUCCESS) return rc;
    SINT a = 0, b = 0;
    if ((rc = ddays(cs->time_offset, date, time, prev.Date, prev.Time, &a)) != TC_SUCCESS)
        return rc;
    if ((rc = ddays(cs->time_offset, next.Date, next.Time, date, time, &b)) != TC_SUCCESS)
        return rc;
    *phase = p;
    *ratio = (a + b) > 0 ? (FLOAT)b / (FLOAT)(a + b) : 1.0;
    return TC_SUCCESS;
}

ERRORCODE tc_FindBACurrentOffsets(const BA_CURRENT_STATION* cs, SINT phase, FLOAT ratio, SINT* s1,
                                  SINT* m1, SINT* s2, SINT* m2) {
    FLOAT A[13];
    for (SINT k = -6; k <= 6; ++k)
        A[k + 6] = mixed_rate(cs, k, phase, ratio);
    // Slack before flood: a running minimum from the end of the previous cycle.
    SINT a = 10;
    if (A[11] < A[10]) {
        a = 11;
        if (A[12] < A[11]) a = 12;
    }
    FLOAT low = A[a];
    if (A[0] <= low) {
        a = 0;
        low = A[0];
        for (SINT j = 1; j <= 5 && A[j] <= low; ++j) {
            a = j;
            low = A[j];
        }
    }
    SINT hs1 = a - 6;
    // Maximum flood after it.
    SINT b = hs1 < 0 ? a : 0;
    SINT limit = hs1 <= -4 && hs1 < 0 ? b + 6 : hs1 < 0 ? 9 : (hs1 - 1) + 6;
    if (limit > 12) limit = 12;
    SINT im1 = b;
    for (SINT i = b + 1; i <= limit; ++i)
        if (A[i] > A[im1]) im1 = i;
    if (im1 == limit)
        while (im1 < 12 && A[im1 + 1] >= A[im1])
            ++im1;
    SINT shift = hs1 > 0 ? hs1 - 6 : 0;
    // Slack before ebb.
    SINT lim = std::min(im1 + 6, (SINT)12) + shift;
    SINT is2 = std::min(im1 + 1, (SINT)12);
    for (SINT i = is2 + 1; i <= lim && i <= 12; ++i)
        if (A[i] < A[is2]) is2 = i;
    // Maximum ebb.
    lim = std::min(is2 + 6, (SINT)12) + shift;
    SINT im2 = std::min(is2 + 1, (SINT)12);
    for (SINT i = im2 + 1; i <= lim && i <= 12; ++i)
        if (A[i] > A[im2]) im2 = i;
    if (hs1 < 0) {
        for (SINT i = 0; i < a; ++i)
            if (A[i] > A[im2]) im2 = i;
        if (im2 >= 1 && im2 <= 5) {
            for (SINT i = 0; i < im2; ++i)
                if (A[i] < A[is2]) is2 = i;
        }
    }
    *s1 = hs1;
    *m1 = im1 - 6;
    *s2 = is2 - 6;
    *m2 = im2 - 6;
    if (*s1 == *m1 || *m1 == *s2 || *s2 == *m2 || *m2 == *s1) return TC_ERR_OFFSETS;
    return TC_SUCCESS;
}

ERRORCODE tc_BADayCurrent(const BA_CURRENT_STATION* cs, SINT k, SINT phase, FLOAT ratio,
                          CURRENT* out, SINT* hour) {
    out->Direction = cs->hours[k + 6].direction;
    out->Intensity = mixed_rate(cs, k, phase, ratio);
    out->Type = 6;
    *hour = k;
    return TC_SUCCESS;
}

void tc_BACurrentType(CURRENT* e, SINT k, CURRENT* prev, SINT, SINT s1, SINT m1, SINT s2, SINT m2) {
    if (k != 6 && k != -6) {
        e->Type = k == s1 ? 2 : k == m1 ? 0 : k == s2 ? 3 : k == m2 ? 1 : 6;
        return;
    }
    // Hours -6 and +6 describe the same moment of the cycle.
    UCHAR code = 6;
    if (s1 == 6 || s1 == -6)
        code = 2;
    else if (m1 == 6 || m1 == -6)
        code = 0;
    else if (s2 == 6 || s2 == -6)
        code = 3;
    else if (m2 == 6 || m2 == -6)
        code = 1;
    e->Type = code;
    if (code == 6 || prev == nullptr || prev->Type != code) return;
    bool slack = code == 2 || code == 3;
    bool keep_later = slack ? e->Intensity <= prev->Intensity : e->Intensity >= prev->Intensity;
    if (keep_later)
        prev->Type = 6;
    else
        e->Type = 6;
}

ERRORCODE tc_BADailyCurrents(BA_TIDE_STATION* st, BA_CURRENT_STATION* cs, UT_DATE date,
                             DAILY_CURRENTS* out) {
    ERRORCODE rc = tc_CheckBACurrent(cs);
    if (rc != TC_SUCCESS) return rc;
    SINT p = 0;
    FLOAT r = 1;
    if ((rc = tc_DaySpringNeapRatio(cs, date, 0, &p, &r)) != TC_SUCCESS) return rc;
    SINT s1, m1, s2, m2;
    bool coincide = tc_FindBACurrentOffsets(cs, p, r, &s1, &m1, &s2, &m2) == TC_ERR_OFFSETS;
    SLONG t0 = 0;
    if (ut_date2time(st->time_offset, date, 0, &t0) != 0) return TC_ERR_DATE;
    HIGH_WATERS hw;
    if ((rc = high_waters(st, date, &hw)) != TC_SUCCESS) return rc;
    std::vector<STREAM_EVENT> events;
    SLONG i = t0;
    for (int guard = 0; guard < 64 && events.size() < 27; ++guard) {
        SLONG ref = reference_of(hw, i);
        SLONG k = floor_div(i - ref, HOUR);
        i = ref + HOUR * k;
        bool in_day = i >= t0 && i < t0 + DAY;
        if (in_day && k >= -6 && k <= 6) {
            STREAM_EVENT e;
            SINT kk;
            tc_BADayCurrent(cs, (SINT)k, p, r, &e.c, &kk);
            e.k = kk;
            e.instant = i;
            e.c.Time = ut_secstotimeofs(i - t0);
            CURRENT* prev = events.empty() ? nullptr : &events.back().c;
            tc_BACurrentType(&e.c, e.k, prev, events.empty() ? 0 : events.back().k, s1, m1, s2, m2);
            events.push_back(e);
        } else if (!events.empty() && i >= t0 + DAY) {
            break;
        }
        i += HOUR;
    }
    for (CURRENT& c : out->Curr)
        c.Type = 8;
    int slot = 0;
    int last = -1;
    for (const STREAM_EVENT& e : events) {
        if (slot >= 11) break;
        int code = e.c.Type;
        if (code == 6 || code == last) continue;
        if (coincide && code != 0 && code != 2) continue;
        out->Curr[slot++] = e.c;
        last = code;
    }
    return TC_SUCCESS;
}

ERRORCODE tc_BACurrent(BA_TIDE_STATION* st, BA_CURRENT_STATION* cs, UT_DATE date, UT_TIME time,
                       CURRENT* out) {
    ERRORCODE check = tc_CheckBACurrent(cs);
    if (check == TC_ERR_MISSING) return check;
    SINT p = 0;
    FLOAT r = 1;
    ERRORCODE rc = tc_DaySpringNeapRatio(cs, date, time, &p, &r);
    if (rc != TC_SUCCESS) return rc;
    SLONG t = 0;
    if (ut_date2time(st->time_offset, date, time, &t) != 0) return TC_ERR_DATE;
    HIGH_WATERS hw;
    if ((rc = high_waters(st, date, &hw)) != TC_SUCCESS) return rc;
    const SLONG* H = hw.day;
    const SINT n = hw.count;
    SLONG lower = 0, upper = 0;
    bool pair = false;
    if (t < H[0] - 18000) {
        lower = hw.before, upper = H[0], pair = true;
    } else if (t > H[n - 1] + 18000) {
        lower = H[n - 1], upper = hw.after, pair = true;
    } else if (t <= H[0] + 17999) {
        lower = H[0];
    } else if (n >= 2 && t < H[1] - 17999) {
        lower = H[0], upper = H[1], pair = true;
    } else if (n == 2) {
        lower = H[1];
    } else if (n == 3 && t <= H[1] + 18000) {
        lower = H[1];
    } else if (n == 3 && t < H[2] - 17999) {
        lower = H[1], upper = H[2], pair = true;
    } else {
        lower = H[n - 1];
    }
    FLOAT h;
    SINT k0, k1;
    if (!pair) {
        h = (t - lower) / 3600.0;
        k0 = (SINT)std::floor(h);
        k1 = (SINT)std::floor(h + 1);
    } else {
        h = (t - lower) / 3600.0;
        if (std::floor(h) >= 7) h = (t - upper) / 3600.0;
        k0 = (SINT)std::floor(h);
        k1 = (SINT)std::floor((t - lower) / 3600.0 + 1);
        if (k1 > 6) k1 = (SINT)std::floor((t - upper) / 3600.0 + 1);
    }
    k0 = std::max((SINT)-6, std::min((SINT)6, k0));
    k1 = std::max((SINT)-6, std::min((SINT)6, k1));
    FLOAT f = h - std::floor(h);
    out->Direction = (1 - f) * cs->hours[k0 + 6].direction + f * cs->hours[k1 + 6].direction;
    out->Intensity = (1 - f) * mixed_rate(cs, k0, p, r) + f * mixed_rate(cs, k1, p, r);
    out->Time = (UT_TIMEOFS)time;
    out->Type = 6;
    return check;
}

ERRORCODE tc_BACurrents(BA_TIDE_STATION* st, BA_CURRENT_STATION* cs, UT_DATE date, UT_TIME time,
                        SINT hours, U16 step, CURRENT* out) {
    if (step == 0) return TC_ERR_STEP;
    SLONG dt = (SLONG)step * 180;
    SINT count = (SINT)((SLONG)hours * 3600 / dt);
    for (SINT i = 0; i < count; ++i)
        out[i] = CURRENT{8, 0, 0, 0};
    ERRORCODE result = tc_CheckBACurrent(cs);
    if (result == TC_ERR_MISSING) return result;
    SINT p = 0;
    FLOAT r = 1;
    ERRORCODE rc = tc_DaySpringNeapRatio(cs, date, time, &p, &r);
    if (rc != TC_SUCCESS) return rc;
    SINT s1, m1, s2, m2;
    if (tc_FindBACurrentOffsets(cs, p, r, &s1, &m1, &s2, &m2) == TC_ERR_OFFSETS &&
        result == TC_SUCCESS)
        result = TC_ERR_OFFSETS;
    SLONG start = 0;
    if (ut_date2time(st->time_offset, date, time, &start) != 0) return TC_ERR_DATE;
    SLONG end = start + (SLONG)hours * 3600;

    UT_DATE day = date;
    HIGH_WATERS hw;
    if ((rc = high_waters(st, day, &hw)) != TC_SUCCESS) return rc;
    SLONG day_end = 0;
    ut_date2time(st->time_offset, day, 0, &day_end);
    day_end += DAY;

    auto place = [&](SLONG instant, SLONG* ref_out, SLONG* k_out) {
        while (instant >= day_end) {
            UT_TIME tt = 0;
            if (subtract_days(st->time_offset, &day, &tt, -1) != TC_SUCCESS) return false;
            if (high_waters(st, day, &hw) != TC_SUCCESS) return false;
            tc_DaySpringNeapRatio(cs, day, 0, &p, &r);
            day_end += DAY;
        }
        *ref_out = reference_of(hw, instant);
        *k_out = floor_div(instant - *ref_out, HOUR);
        return true;
    };

    // Anchor at the last table hour at or before the start.
    SLONG ref, k;
    if (!place(start, &ref, &k)) return TC_ERR_MISSING;
    if (k > 6) k = 6;
    STREAM_EVENT first;
    SINT kk;
    tc_BADayCurrent(cs, (SINT)k, p, r, &first.c, &kk);
    first.k = kk;
    first.instant = ref + HOUR * k;
    tc_BACurrentType(&first.c, first.k, nullptr, 0, s1, m1, s2, m2);

    struct PLACED {
        STREAM_EVENT e;
        SINT index;
    };
    std::vector<PLACED> placed;
    placed.reserve(400); // prev points into it: no reallocation
    CURRENT* prev = &first.c;
    SINT prev_k = first.k;
    SLONG i = first.instant + HOUR;
    STREAM_EVENT last_anchor{};
    for (int guard = 0; guard < 400; ++guard) {
        if (!place(i, &ref, &k)) return TC_ERR_MISSING;
        i = ref + HOUR * k;
        if (i >= end) {
            if (k < -6) k = -6;
            tc_BADayCurrent(cs, (SINT)k, p, r, &last_anchor.c, &kk);
            last_anchor.k = kk;
            last_anchor.instant = i;
            tc_BACurrentType(&last_anchor.c, last_anchor.k, prev, prev_k, s1, m1, s2, m2);
            break;
        }
        if (k >= -6 && k <= 6 && i >= start) {
            STREAM_EVENT e;
            tc_BADayCurrent(cs, (SINT)k, p, r, &e.c, &kk);
            e.k = kk;
            e.instant = i;
            SINT index = (SINT)((i - start) / dt);
            if (index >= 0 && index < count) {
                e.c.Time = ut_addtimeofs((UT_TIMEOFS)time, ut_secstotimeofs(i - start));
                placed.push_back({e, index});
                tc_BACurrentType(&placed.back().e.c, e.k, prev, prev_k, s1, m1, s2, m2);
                prev = &placed.back().e.c;
                prev_k = e.k;
            }
        }
        i += HOUR;
    }
    if (all_neaps_equal(cs)) result = TC_ERR_EQUAL_NEAPS;
    // Codes: slacks become flood and ebb states; the rest follow the last slack.
    if (result != TC_SUCCESS) {
        for (PLACED& x : placed)
            x.e.c.Type = 6;
        first.c.Type = last_anchor.c.Type = 6;
    } else {
        SINT ahead = 6;
        for (const PLACED& x : placed)
            if (x.e.c.Type == 2 || x.e.c.Type == 3) {
                ahead = x.e.c.Type;
                break;
            }
        SINT state = first.c.Type == 6 ? (ahead == 2   ? 5
                                          : ahead == 3 ? 4
                                                       : 6)
                                       : state_of(first.c.Type);
        first.c.Type = (UCHAR)state;
        for (PLACED& x : placed) {
            if (x.e.c.Type == 2 || x.e.c.Type == 3) state = x.e.c.Type == 2 ? 4 : 5;
            x.e.c.Type = (UCHAR)state;
        }
        last_anchor.c.Type =
            (UCHAR)(last_anchor.c.Type == 6 ? state : state_of(last_anchor.c.Type));
    }
    // Records between placed events are interpolated in proportion.
    struct KNOT {
        FLOAT position; // in records from the start
        CURRENT c;
    };
    std::vector<KNOT> knots;
    knots.push_back({(FLOAT)(first.instant - start) / dt, first.c});
    for (const PLACED& x : placed)
        knots.push_back({(FLOAT)x.index, x.e.c});
    knots.push_back({(FLOAT)(last_anchor.instant - start) / dt, last_anchor.c});
    size_t kn = 0;
    UT_TIMEOFS t = (UT_TIMEOFS)time;
    UT_TIMEOFS inc = ut_secstotimeofs(dt);
    for (SINT idx = 0; idx < count; ++idx) {
        while (kn + 2 < knots.size() && knots[kn + 1].position <= idx)
            ++kn;
        const KNOT& a = knots[kn];
        const KNOT& b = knots[kn + 1];
        FLOAT f = b.position > a.position ? (idx - a.position) / (b.position - a.position) : 0;
        if (f < 0) f = 0;
        if (f > 1) f = 1;
        out[idx].Type = a.c.Type;
        out[idx].Direction = a.c.Direction + f * (b.c.Direction - a.c.Direction);
        out[idx].Intensity = a.c.Intensity + f * (b.c.Intensity - a.c.Intensity);
        out[idx].Time = t;
        t = ut_addtimeofs(t, inc);
    }
    return result;
}
