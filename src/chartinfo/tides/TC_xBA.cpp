// BA tide requests: a day's high and low waters, heights at steps and at one
// moment, for standard ports and, by the Admiralty secondary-port method,
// for secondary ports.

#include "chartinfo/tides/TC_xBA.h"

#include "chartinfo/tides/TC_BA.h"
#include "chartinfo/tides/TC_inter.h"
#include "chartinfo/tides/tc_priv.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr SLONG DAY = 86400;

struct BA_EVENT {
    S32 type;
    SLONG instant; // station seconds
    FLOAT height;
};

// The first standard-port event after s (station seconds), rounded to the
// whole minute.
BA_EVENT next_event(const BA_TIDE_STATION* st, SLONG s) {
    TIDE rec;
    TC_ba_next_primary_tides(st->parameters, (U32)(s + st->time_offset), &rec, 1);
    SLONG t = (SLONG)(tc_record_instant(rec.Time) - (U32)st->time_offset);
    SLONG r = ((t % 60) + 60) % 60;
    t = r > 30 ? t + (60 - r) : t - r;
    return {rec.Type, t, rec.Intensity};
}

// Time of an event as an offset from 00:00 of the given day.
SLONG day_start(const BA_TIDE_STATION* st, UT_DATE date, bool* ok) {
    SLONG t0 = 0;
    *ok = ut_date2time(st->time_offset, date, 0, &t0) == 0;
    return t0;
}

UT_TIMEOFS offset_of(SLONG seconds) {
    return ut_secstotimeofs(seconds);
}
SLONG seconds_of(UT_TIMEOFS t) {
    return ut_timeofstosecs(t);
}

TIDE as_record(const BA_EVENT& e, SLONG t0) {
    TIDE t;
    t.Type = (UCHAR)e.type;
    t.Time = offset_of(e.instant - t0);
    t.Intensity = e.height;
    return t;
}

bool present(const FLOAT& v) {
    return !IsNaF(&v);
}

void empty(TIDE* e) {
    e->Type = 6;
}

} // namespace

ERRORCODE tc_BADailyTides(BA_TIDE_STATION* st, SINT primary, UT_DATE date, DAILY_TIDES* out) {
    for (TIDE& t : out->Tide) {
        t.Type = 6;
        t.Time = 0;
        t.Intensity = 0;
    }
    bool ok;
    SLONG t0 = day_start(st, date, &ok);
    if (!ok) return TC_ERR_DATE;
    SLONG start = t0 - 7200;
    SLONG d = 0;
    if (!primary) {
        const FLOAT* diffs[4] = {&st->hw_differences[0], &st->hw_differences[1],
                                 &st->lw_differences[0], &st->lw_differences[1]};
        bool have = false;
        for (const FLOAT* v : diffs) {
            if (!present(*v)) continue;
            if (!have) {
                if (*v != 0) {
                    d = tc_truncate<S32>(*v);
                    have = true;
                }
            } else if (std::fabs(*v) > std::fabs((FLOAT)d)) {
                d = tc_truncate<S32>(*v);
            }
        }
        start -= std::abs(d);
    }
    BA_EVENT e = next_event(st, start);
    int slot = 0;
    bool more = true;
    while (more && slot < 5 && e.type != 6 && e.instant < t0 + DAY - d) {
        BA_EVENT kept = e;
        BA_EVENT last = e;
        more = false;
        for (int guard = 0; guard < 16; ++guard) {
            BA_EVENT f = next_event(st, last.instant + 3600);
            if (f.type == 6 || f.instant > t0 + 2 * DAY) break;
            bool extreme = kept.type == 0 ? f.height > kept.height : f.height < kept.height;
            if (f.type == kept.type && extreme) {
                kept = f;
                last = f;
                continue;
            }
            if (f.type != kept.type || f.instant - kept.instant >= 21600) {
                e = f;
                more = true;
                break;
            }
            last = f;
        }
        out->Tide[slot++] = as_record(kept, t0);
    }
    if (primary) {
        for (TIDE& t : out->Tide) {
            SLONG s = seconds_of(t.Time);
            if (t.Type != 6 && (s < 0 || s > 86399)) t.Type = 6;
        }
        return TC_SUCCESS;
    }
    return tc_BASecondaryDailyTides(st, date, out);
}

ERRORCODE tc_BASecondaryDailyTides(BA_TIDE_STATION* st, UT_DATE date, DAILY_TIDES* out) {
    for (TIDE& t : out->Tide) {
        tc_SetBASecHeight(st, &t);
        if (t.Type == 6) continue;
        ERRORCODE rc = tc_GetBABigSec(st, date, &t);
        if (rc != TC_SUCCESS) return rc;
        if ((U32)t.Time > 239999) t.Type = 6;
    }
    return TC_SUCCESS;
}

ERRORCODE tc_SetBASecHeight(BA_TIDE_STATION* st, TIDE* e) {
    FLOAT* hd = st->height_differences;
    bool a = present(hd[0]), b = present(hd[1]), c = present(hd[2]), d = present(hd[3]);
    bool high = e->Type == 0, low = e->Type == 1;
    if (a && !b && !c && d) {
        // Only spring differences: one straight line through the two spring
        // points serves high and low waters alike.
        hd[2] = hd[0];
        hd[1] = hd[3];
        st->heights[1] = st->heights[3];
        st->heights[2] = st->heights[0];
    } else if (a && !b) {
        if (c && d && high) empty(e);
        if (!d) empty(e);
    } else if (!a) {
        if (high) empty(e);
        if (!d) empty(e);
        if (d && !c && low) empty(e);
    } else if (!c || !d) {
        if (low) empty(e);
    }
    return TC_SUCCESS;
}

ERRORCODE tc_GetBASecWaterTime(BA_TIDE_STATION* st, TIDE* e, SINT high) {
    const FLOAT* times = high ? st->hw_times : st->lw_times;
    const FLOAT* diffs = high ? st->hw_differences : st->lw_differences;
    if (!present(times[0]) || !present(times[1]) || !present(diffs[0]) || !present(diffs[1])) {
        empty(e);
        return TC_SUCCESS;
    }
    SLONG secs = seconds_of(e->Time);
    SLONG days = 0;
    while (secs < 0) {
        secs += DAY;
        days -= DAY;
    }
    while (secs >= DAY) {
        secs -= DAY;
        days += DAY;
    }
    struct POINT {
        FLOAT t, d;
    };
    POINT pts[12];
    int n = 0;
    for (int k = -2; k <= 3; ++k) {
        pts[n++] = {times[0] + 43200.0 * k, diffs[0]};
        pts[n++] = {times[1] + 43200.0 * k, diffs[1]};
    }
    // Twelve points: an insertion sort (std::sort on so small an array
    // trips a false array-bounds warning of the compiler).
    for (int i = 1; i < n; ++i)
        for (int j = i; j > 0 && pts[j].t < pts[j - 1].t; --j)
            std::swap(pts[j], pts[j - 1]);
    for (int i = 0; i + 1 < n; ++i) {
        if (secs >= pts[i].t && secs < pts[i + 1].t) {
            FLOAT f = (secs - pts[i].t) / (pts[i + 1].t - pts[i].t);
            FLOAT diff = pts[i].d + f * (pts[i + 1].d - pts[i].d);
            e->Time = offset_of(tc_truncate<S32>(days + secs + diff));
            return TC_SUCCESS;
        }
    }
    return TC_ERR_INTERVAL;
}

ERRORCODE tc_GetBABigSec(BA_TIDE_STATION* st, UT_DATE date, TIDE* e) {
    if (e->Type == 6) return TC_ERR_MISSING;
    if (e->Type != 0 && e->Type != 1) return TC_ERR_UNEXPECTED;
    bool high = e->Type == 0;
    const FLOAT* diffs = high ? st->hw_differences : st->lw_differences;
    if (st->secondary_method & 0x08) {
        if (!present(diffs[0]) || !present(diffs[1])) {
            empty(e);
            return TC_SUCCESS;
        }
        ERRORCODE rc = tc_GetBASecWaterTime(st, e, high);
        if (rc != TC_SUCCESS || e->Type == 6) return rc;
    } else {
        if (!present(diffs[0])) {
            empty(e);
            return TC_SUCCESS;
        }
        e->Time = offset_of(seconds_of(e->Time) + tc_truncate<S32>(diffs[0]));
    }
    FLOAT g = high ? st->heights[0] : st->heights[2];
    FLOAT n = high ? st->heights[1] : st->heights[3];
    FLOAT dg = high ? st->height_differences[0] : st->height_differences[2];
    FLOAT dn = high ? st->height_differences[1] : st->height_differences[3];
    if (!present(g) || !present(n) || !present(dg) || !present(dn)) {
        empty(e);
        return TC_SUCCESS;
    }
    if (g == n) return TC_ERR_UNEXPECTED;
    FLOAT h = e->Intensity;
    h = h + dn + (dg - dn) * (h - n) / (g - n);
    int month = (int)((date % 10000) / 100);
    if (month >= 1 && month <= 12)
        h -= (st->value_flags & BA_FLAG_SEASONAL) ? st->seasonal[month - 1] : st->seasonal[0];
    bool ok;
    SLONG t0 = day_start(st, date, &ok);
    UT_DATE own;
    UT_TIME hms;
    if (ok && ut_time2date(t0 + seconds_of(e->Time), &own, &hms, st->time_offset) == 0) {
        int m = (int)((own % 10000) / 100);
        if (m >= 1 && m <= 12) h += st->secondary_seasonal[m - 1];
    }
    e->Intensity = h;
    return TC_SUCCESS;
}

ERRORCODE tc_GetHWTides(BA_TIDE_STATION* st, UT_DATE date, SINT* count, SLONG instants[3]) {
    DAILY_TIDES day;
    ERRORCODE rc = tc_BADailyTides(st, 1, date, &day);
    if (rc != TC_SUCCESS) return rc;
    bool ok;
    SLONG t0 = day_start(st, date, &ok);
    *count = 0;
    for (const TIDE& t : day.Tide)
        if (t.Type == 0 && *count < 3) instants[(*count)++] = t0 + seconds_of(t.Time);
    return *count > 0 ? TC_SUCCESS : TC_ERR_MISSING;
}

ERRORCODE tc_GetBABigEvents(BA_TIDE_STATION* st, UT_DATE date, UT_TIME time, TIDE* before,
                            TIDE* after) {
    bool ok;
    SLONG t0 = day_start(st, date, &ok);
    if (!ok) return TC_ERR_DATE;
    SLONG t = t0 + seconds_of((UT_TIMEOFS)time);
    empty(before);
    BA_EVENT e = next_event(st, t - 43200);
    for (int guard = 0; guard < 16 && e.type != 6 && e.instant < t; ++guard) {
        *before = as_record(e, t0);
        e = next_event(st, e.instant + 3600);
    }
    *after = as_record(e, t0);
    return e.type == 6 ? TC_ERR_MISSING : TC_SUCCESS;
}

namespace {

struct BRACKET {
    TIDE std_before, std_after, sec_before, sec_after;
};

ERRORCODE make_secondary(BA_TIDE_STATION* st, UT_DATE date, const TIDE& standard, TIDE* out) {
    *out = standard;
    tc_SetBASecHeight(st, out);
    if (out->Type == 6) return TC_ERR_MISSING;
    ERRORCODE rc = tc_GetBABigSec(st, date, out);
    if (rc != TC_SUCCESS) return rc;
    return out->Type == 6 ? TC_ERR_MISSING : TC_SUCCESS;
}

// Height at the secondary port at t (seconds from 00:00 of date) from the
// bracketing standard and secondary events.
ERRORCODE bracket_height(BA_TIDE_STATION* st, UT_DATE date, const BRACKET& b, SLONG t,
                         FLOAT* height) {
    const TIDE *h_std, *h_sec, *l_std, *l_sec;
    if (b.std_before.Type == 0 && b.std_after.Type == 1) {
        h_std = &b.std_before;
        h_sec = &b.sec_before;
        l_std = &b.std_after;
        l_sec = &b.sec_after;
    } else if (b.std_before.Type == 1 && b.std_after.Type == 0) {
        h_std = &b.std_after;
        h_sec = &b.sec_after;
        l_std = &b.std_before;
        l_sec = &b.sec_before;
    } else {
        return TC_ERR_UNEXPECTED;
    }
    FLOAT sh = seconds_of(h_sec->Time), sl = seconds_of(l_sec->Time);
    FLOAT th = seconds_of(h_std->Time), tl = seconds_of(l_std->Time);
    if (sh == sl) return TC_ERR_UNEXPECTED;
    FLOAT B = std::fabs(th - tl) / std::fabs(sh - sl);
    FLOAT tp = B * (t - (sh - th)) + (1 - B) * th;
    bool ok;
    SLONG t0 = day_start(st, date, &ok);
    U32 local = (U32)(t0 + tc_truncate<S32>(std::round(tp)) + st->time_offset);
    S32 mm = ba_compute_primary_tide(st->parameters, local - (U32)st->parameters->time_correction -
                                                         (U32)TC_EPOCH_2000);
    FLOAT h = mm * 0.001;
    FLOAT span = b.std_after.Intensity - b.std_before.Intensity;
    if (span == 0) return TC_ERR_UNEXPECTED;
    *height = b.sec_after.Intensity + std::fabs((h - b.std_after.Intensity) / span) *
                                          (b.sec_before.Intensity - b.sec_after.Intensity);
    return TC_SUCCESS;
}

} // namespace

ERRORCODE tc_BASecondaryTide(BA_TIDE_STATION* st, UT_DATE date, UT_TIME time, TIDE* out) {
    BRACKET b;
    ERRORCODE rc = tc_GetBABigEvents(st, date, time, &b.std_before, &b.std_after);
    if (rc != TC_SUCCESS) return rc;
    // Without a standard-port event before the instant there is nothing to
    // interpolate from.
    if (b.std_before.Type == 6) return TC_ERR_MISSING;
    if ((rc = make_secondary(st, date, b.std_before, &b.sec_before)) != TC_SUCCESS) return rc;
    if ((rc = make_secondary(st, date, b.std_after, &b.sec_after)) != TC_SUCCESS) return rc;
    FLOAT h = 0;
    rc = bracket_height(st, date, b, seconds_of((UT_TIMEOFS)time), &h);
    if (rc != TC_SUCCESS) return rc;
    out->Intensity = h;
    out->Time = (UT_TIMEOFS)time;
    out->Type = h >= 0 ? 2 : 3;
    return TC_SUCCESS;
}

ERRORCODE tc_BASecondaryTides(BA_TIDE_STATION* st, UT_DATE date, UT_TIME time, SINT hours, U16 step,
                              TIDE* out) {
    BRACKET b;
    ERRORCODE rc = tc_GetBABigEvents(st, date, time, &b.std_before, &b.std_after);
    if (rc != TC_SUCCESS) return rc;
    if (b.std_before.Type == 6) return TC_ERR_MISSING;
    if ((rc = make_secondary(st, date, b.std_before, &b.sec_before)) != TC_SUCCESS) return rc;
    if ((rc = make_secondary(st, date, b.std_after, &b.sec_after)) != TC_SUCCESS) return rc;
    bool ok;
    SLONG t0 = day_start(st, date, &ok);
    SLONG start = seconds_of((UT_TIMEOFS)time);
    SLONG end = start + hours * 3600;
    SLONG dt = (SLONG)step * 180;
    SINT i = 0;
    for (SLONG x = start; x < end; x += dt, ++i) {
        for (int guard = 0; guard < 8; ++guard) {
            SLONG later = std::max(seconds_of(b.sec_before.Time), seconds_of(b.sec_after.Time));
            if (x < later) break;
            b.std_before = b.std_after;
            b.sec_before = b.sec_after;
            BA_EVENT e = next_event(st, t0 + x + 7200);
            if (e.type == 6) return TC_ERR_MISSING;
            b.std_after = as_record(e, t0);
            if ((rc = make_secondary(st, date, b.std_after, &b.sec_after)) != TC_SUCCESS) return rc;
        }
        FLOAT h = 0;
        if ((rc = bracket_height(st, date, b, x, &h)) != TC_SUCCESS) return rc;
        out[i].Intensity = h;
        out[i].Time = offset_of(x);
        out[i].Type = h >= 0 ? 2 : 3;
    }
    return TC_SUCCESS;
}

ERRORCODE tc_BATides(BA_TIDE_STATION* st, SINT primary, UT_DATE date, UT_TIME time, SINT hours,
                     U16 step, TIDE* out) {
    if (step == 0) return TC_ERR_STEP;
    ERRORCODE rc = tc_GetTideParamByDate(st, date, time, st->parameters);
    if (rc != TC_SUCCESS) return rc;
    if (!primary) return tc_BASecondaryTides(st, date, time, hours, step, out);
    SINT n = hours * 20 / step;
    if (n <= 0) return TC_SUCCESS;
    SLONG s = 0;
    if (ut_date2time(st->time_offset, date, time, &s) != 0) return TC_ERR_DATE;
    SINT values[TC_BLOCK];
    rc = TC_ba_compute_primary_tide_array(st->parameters, (U32)(s + st->time_offset),
                                          (U32)step * 180, n, out, values);
    if (rc != TC_SUCCESS) return rc;
    UT_TIMEOFS t = (UT_TIMEOFS)time;
    UT_TIMEOFS inc = ut_secstotimeofs((SLONG)step * 180);
    for (SINT i = 0; i < n; ++i) {
        out[i].Time = t;
        out[i].Type = out[i].Intensity >= 0 ? 2 : 3;
        t = ut_addtimeofs(t, inc);
    }
    return TC_SUCCESS;
}

ERRORCODE tc_BATide(BA_TIDE_STATION* st, SINT primary, UT_DATE date, UT_TIME time, TIDE* out) {
    if (!primary) return tc_BASecondaryTide(st, date, time, out);
    SLONG s = 0;
    if (ut_date2time(st->time_offset, date, time, &s) != 0) return TC_ERR_DATE;
    U32 local = (U32)(s + st->time_offset);
    S32 mm = ba_compute_primary_tide(st->parameters, local - (U32)st->parameters->time_correction -
                                                         (U32)TC_EPOCH_2000);
    out->Intensity = mm * 0.001;
    out->Time = (UT_TIMEOFS)time;
    out->Type = out->Intensity >= 0 ? 2 : 3;
    return TC_SUCCESS;
}
