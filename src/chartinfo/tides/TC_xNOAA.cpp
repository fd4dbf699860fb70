// Harmonic method requests: choose primary, secondary or rotary predictions,
// refuse incomplete secondary data where a full prediction is needed, and
// finish the records (HHMMSS times, degrees, events outside the day empty).

#include "chartinfo/tides/TC_xNOAA.h"

#include "chartinfo/tides/TC_inter.h"
#include "chartinfo/tides/TC_load.h"
#include "chartinfo/tides/tc_priv.h"
#include "chartinfo/ports/Gp_bluep.h"

#include <cmath>

namespace {

HARMONICINFOTABLE* info(TC_GLOBALS* g) {
    return bp_HarmonicInfoTable(g->bptable);
}
fixed* ratios(TC_GLOBALS* g) {
    return info(g)->MHC.Buffer.El.Fixed;
}

bool missing(const TC_GLOBALS* g, int from, int to) {
    for (int i = from; i <= to; ++i)
        if (IsNaF(&g->secondary_raw[i])) return true;
    return false;
}

bool present(const TC_GLOBALS* g, int i) {
    return !IsNaF(&g->secondary_raw[i]);
}

// To the whole minute: 31 seconds and more round up.
SLONG round_minute(SLONG u) {
    SLONG r = ((u % 60) + 60) % 60;
    return r > 30 ? u + (60 - r) : u - r;
}

// Splits an instant (seconds since 1970 minus offset) into the local date and
// HHMMSS; false when it does not convert.
bool split(SLONG offset, SLONG u, UT_DATE* date, UT_TIME* time) {
    return ut_time2date(u, date, time, offset) == 0;
}

SLONG abs_seconds(FLOAT v) {
    return tc_truncate<S32>(std::fabs(v));
}

void finish_series(TIDE* out, SINT n, UT_TIME time, U16 step) {
    UT_TIMEOFS t = (UT_TIMEOFS)time;
    UT_TIMEOFS inc = ut_secstotimeofs((SLONG)step * 180);
    for (SINT i = 0; i < n; ++i) {
        out[i].Type = out[i].Intensity >= 0 ? 2 : 3;
        out[i].Time = t;
        t = ut_addtimeofs(t, inc);
    }
}

void finish_currents(CURRENT* out, SINT n, UT_TIME time, U16 step) {
    UT_TIMEOFS t = (UT_TIMEOFS)time;
    UT_TIMEOFS inc = ut_secstotimeofs((SLONG)step * 180);
    for (SINT i = 0; i < n; ++i) {
        out[i].Time = t;
        out[i].Direction *= 1.0 / 60.0;
        t = ut_addtimeofs(t, inc);
    }
}

} // namespace

ERRORCODE tc_NOAADailyTides(TC_GLOBALS* g, SINT primary, UT_DATE date, DAILY_TIDES* out) {
    SLONG start = 0;
    if (ut_date2time(g->station_offset, date, 0, &start) != 0) return TC_ERR_DATE;
    ERRORCODE rc;
    bool full = true;
    SLONG base = g->reference_offset;
    if (primary) {
        rc = TC_next_primary_tides(&g->tide, (U32)(g->reference_offset + 900 + start - 1800),
                                   out->Tide, 5, ratios(g));
    } else {
        const SECONDARY_TIDE_DATA& s = g->secondary_tide;
        SLONG m = std::max(std::abs(s.hw_time_diff), std::abs(s.lw_time_diff));
        full = !missing(g, 2, 7);
        if (full) {
            base = g->station_offset;
            rc = TC_next_secondary_tides(&s, (U32)(g->station_offset + 900 + start - 1800 - m),
                                         out->Tide, 5, ratios(g));
        } else {
            rc =
                TC_next_primary_tides(&g->tide, (U32)(g->reference_offset + 900 + start - 1800 - m),
                                      out->Tide, 5, ratios(g));
        }
    }
    if (rc != TC_SUCCESS) return rc;
    for (TIDE& t : out->Tide) {
        SLONG u = (SLONG)(tc_record_instant(t.Time) - (U32)base);
        if (!primary && !full) {
            const SECONDARY_TIDE_DATA& s = g->secondary_tide;
            if (t.Type == 0 || t.Type == 1) {
                int k = t.Type == 0 ? 0 : 1;
                if (present(g, 2 + k) && present(g, 4 + k) && present(g, 6 + k)) {
                    u += k == 0 ? s.hw_time_diff : s.lw_time_diff;
                    t.Intensity =
                        t.Intensity * g->secondary_raw[4 + k] + g->secondary_raw[6 + k] * 0.001;
                } else {
                    t.Type = 6;
                    continue;
                }
            } else {
                return TC_ERR_UNEXPECTED;
            }
        }
        u = round_minute(u);
        UT_DATE d;
        UT_TIME hms;
        if (!split(g->station_offset, u, &d, &hms) || d != date)
            t.Type = 6;
        else
            t.Time = (UT_TIMEOFS)hms;
    }
    return TC_SUCCESS;
}

ERRORCODE tc_NOAATides(TC_GLOBALS* g, SINT primary, UT_DATE date, UT_TIME time, SINT hours,
                       U16 step, TIDE* out) {
    if (!primary && missing(g, 2, 7)) return TC_ERR_MISSING;
    if (step == 0) return TC_ERR_STEP;
    SLONG start = 0;
    if (ut_date2time(g->station_offset, date, time, &start) != 0) return TC_ERR_DATE;
    SINT n = hours * 20 / step;
    if (n <= 0) return TC_SUCCESS;
    U32 local = (U32)(g->station_offset + start);
    SINT* values = info(g)->MHC.Buffer.Vect.Sint;
    ERRORCODE rc = primary
                       ? TC_compute_primary_tide_array(&g->tide, local, (U32)step * 180, n, out,
                                                       values, ratios(g))
                       : TC_compute_secondary_tide_array(&g->secondary_tide, local, (U32)step * 180,
                                                         n, out, values, ratios(g));
    if (rc != TC_SUCCESS) return rc;
    finish_series(out, n, time, step);
    return TC_SUCCESS;
}

ERRORCODE tc_NOAATide(TC_GLOBALS* g, SINT primary, UT_DATE date, UT_TIME time, TIDE* out) {
    return tc_NOAATides(g, primary, date, time, 1, 20, out);
}

ERRORCODE tc_NOAADailyCurrents(TC_GLOBALS* g, U32 reference, U16 method, UT_DATE date,
                               DAILY_CURRENTS* out) {
    SLONG start = 0;
    if (ut_date2time(g->station_offset, date, 0, &start) != 0) return TC_ERR_DATE;
    bool rotary = (method & 0x08) != 0;
    ERRORCODE rc;
    fixed* r = ratios(g);
    if (reference == 0) {
        U32 local = (U32)(g->station_offset + start - 900);
        rc = rotary ? TC_next_primary_rotaries(&g->rotary, local, out->Curr, 11, r)
                    : TC_next_primary_currents(&g->current, local, out->Curr, 11, r);
    } else {
        bool incomplete = missing(g, 0, 5);
        SLONG m = 0;
        for (int i = 0; i < 4; ++i)
            if (present(g, i)) m = std::max(m, abs_seconds(g->secondary_raw[i]));
        U32 local = (U32)(g->station_offset + start - 1800 - m + 900);
        if (!incomplete)
            rc = rotary
                     ? TC_next_secondary_rotaries(&g->secondary_current, local, out->Curr, 11, r)
                     : TC_next_secondary_currents(&g->secondary_current, local, out->Curr, 11, r);
        else
            rc = rotary ? TC_next_primary_rotaries(&g->rotary, local, out->Curr, 11, r)
                        : TC_next_primary_currents(&g->current, local, out->Curr, 11, r);
    }
    if (rc != TC_SUCCESS) return rc;
    for (CURRENT& c : out->Curr) {
        c.Direction *= 1.0 / 60.0;
        SLONG u = round_minute((SLONG)(tc_record_instant(c.Time) - (U32)g->station_offset));
        UT_DATE d;
        UT_TIME hms;
        c.Time = ut_secstotimeofs(u - start);
        if (!split(g->station_offset, u, &d, &hms) || d != date) c.Type = 8;
    }
    return tc_NOAADailySimpleCurrents(g, reference, date, out);
}

ERRORCODE tc_NOAADailySimpleCurrents(TC_GLOBALS* g, U32 reference, UT_DATE date,
                                     DAILY_CURRENTS* out) {
    if (reference != 0 && missing(g, 0, 5)) return tc_NOAADailySecondaryCurrents(g, date, out);
    return TC_SUCCESS;
}

ERRORCODE tc_NOAADailySecondaryCurrents(TC_GLOBALS* g, UT_DATE date, DAILY_CURRENTS* out) {
    const SECONDARY_CURRENT_DATA& s = g->secondary_current;
    for (CURRENT& c : out->Curr) {
        if (c.Type == 8) continue;
        SLONG u = 0;
        if (c.Time < 0) {
            if (ut_date2time(g->station_offset, date, 0, &u) != 0) return TC_ERR_DATE;
            u += ut_timeofstosecs(c.Time);
        } else if (ut_date2time(g->station_offset, date, (UT_TIME)c.Time, &u) != 0) {
            // An event time of 24:00 or later does not convert as a time of day.
            if (ut_date2time(g->station_offset, date, 0, &u) != 0) return TC_ERR_DATE;
            u += ut_timeofstosecs(c.Time);
        }
        switch (c.Type) {
        case 0:
        case 1: {
            int k = c.Type;
            if (!present(g, 2 + k) || !present(g, 4 + k)) {
                c.Type = 8;
                continue;
            }
            u += k == 0 ? s.flood_time_diff : s.ebb_time_diff;
            c.Intensity *= g->secondary_raw[4 + k];
            c.Direction = g->secondary_direction_raw[k];
            break;
        }
        case 2:
        case 3: {
            int k = c.Type - 2;
            if (!present(g, k)) {
                c.Type = 8;
                continue;
            }
            u += k == 0 ? s.slack_flood_time_diff : s.slack_ebb_time_diff;
            c.Direction = -1.0;
            break;
        }
        default:
            return TC_ERR_UNEXPECTED;
        }
        UT_DATE d;
        UT_TIME hms;
        if (!split(g->station_offset, u, &d, &hms) || d != date)
            c.Type = 8;
        else
            c.Time = (UT_TIMEOFS)hms;
    }
    return TC_SUCCESS;
}

ERRORCODE tc_NOAACurrents(TC_GLOBALS* g, U32 reference, U16 method, UT_DATE date, UT_TIME time,
                          SINT hours, U16 step, CURRENT* out) {
    if (reference != 0 && missing(g, 0, 5)) return TC_ERR_MISSING;
    if (step == 0) return TC_ERR_STEP;
    SLONG start = 0;
    if (ut_date2time(g->station_offset, date, time, &start) != 0) return TC_ERR_DATE;
    SINT n = hours * 20 / step;
    if (n <= 0) return TC_SUCCESS;
    U32 local = (U32)(g->station_offset + start);
    U32 seconds = (U32)step * 180;
    HARMONICINFOTABLE* h = info(g);
    ERRORCODE rc;
    if (method & 0x08) {
        rc = reference != 0
                 ? TC_compute_secondary_rotary_array(&g->secondary_current, local, seconds, n, out,
                                                     h->MHC.Buffer.El.CurrentData,
                                                     h->MHC.Buffer.El.Enum, h->MHC.Buffer.El.Fixed)
                 : TC_compute_primary_rotary_array(&g->rotary, local, seconds, n, out,
                                                   h->MHC.Buffer.El.CurrentData,
                                                   h->MHC.Buffer.El.Fixed);
    } else {
        if ((method & TC_AXIS_MASK) == 4) return TC_ERR_UNEXPECTED;
        rc = reference != 0
                 ? TC_compute_secondary_current_array(&g->secondary_current, local, seconds, n, out,
                                                      h->MHC.Buffer.Vect.Sint, ratios(g))
                 : TC_compute_primary_current_array(&g->current, local, seconds, n, out,
                                                    h->MHC.Buffer.Vect.Sint);
    }
    if (rc != TC_SUCCESS) return rc;
    finish_currents(out, n, time, step);
    return TC_SUCCESS;
}

ERRORCODE tc_NOAACurrent(TC_GLOBALS* g, SINT primary, UT_DATE date, UT_TIME time, CURRENT* out) {
    return tc_NOAACurrents(g, primary ? 0 : 1, 0, date, time, 1, 20, out);
}

ERRORCODE tc_NOAAPrimaryRotaryCurrent(TC_GLOBALS* g, SINT, SLONG instant, CURRENT* out) {
    UT_DATE d;
    UT_TIME t;
    if (!split(g->station_offset, instant, &d, &t)) return TC_ERR_DATE;
    U32 local = (U32)(instant + g->station_offset);
    SLONG tc = g->current.station.time_correction;
    U32 engine = local - (U32)tc - (U32)TC_EPOCH_2000;
    current_data cd;
    compute_primary_rotary(&cd, &g->rotary, engine);
    TC_ROTARY_EVENT next;
    next_primary_rotary(&next, &g->rotary, engine, ratios(g));
    out->Type = (UCHAR)identify_rotary(next.type);
    out->Time = (UT_TIMEOFS)local;
    out->Direction = cd.speed >= 100 ? (FLOAT)cd.direction : 0.0;
    out->Intensity = cd.speed * 0.001;
    return TC_SUCCESS;
}
