// The tide and current service: finds a port's tide or current station on
// the card, dispatches to the harmonic or the BA method by the station's
// method bits, and finishes current directions and rates.

#include "chartinfo/tides/gp_tc.h"

#include "chartinfo/tides/TC_BA.h"
#include "chartinfo/tides/TC_load.h"
#include "chartinfo/tides/TC_xBA.h"
#include "chartinfo/tides/TC_xNOAA.h"
#include "chartinfo/tides/tc_priv.h"
#include "chartinfo/ports/Gp_bluep.h"

#include <cmath>

namespace {

constexpr U16 TIDE_TABLE = 13;
constexpr U16 CURRENT_TABLE = 14;

enum class METHOD { HARMONIC, BA, UNSUPPORTED };

struct STATION {
    U16 item = 0;
    U32 data = 0;
    U16 method = 0;
    U16 length = 0;
    U16 kind = 0;
    U32 reference = 0;
};

METHOD method_of(U16 word, bool current) {
    switch (word & TC_METHOD_MASK) {
    case 0x00:
    case 0x40:
        return METHOD::HARMONIC;
    case 0x20:
        return METHOD::BA;
    case 0x80:
    case 0x90:
        return current ? METHOD::UNSUPPORTED : METHOD::BA;
    default:
        return METHOD::UNSUPPORTED;
    }
}

ERRORCODE find_station(BPTABLE* t, SINT port, bool current, ERRORCODE none, STATION* s) {
    ERRORCODE rc = bp_GetItemId(t, current ? CURRENT_TABLE : TIDE_TABLE, &s->item);
    if (rc != TC_SUCCESS) return rc;
    rc = bp_SetFilterQualifier(t, current ? SITE_QUALIFIER_CURRENT_STATION
                                          : SITE_QUALIFIER_TIDE_STATION);
    if (rc != TC_SUCCESS) return rc;
    rc = bp_CheckPortDataService(t, port, s->item, &s->data);
    if (rc != TC_SUCCESS) return rc;
    if (s->data == 0) return none;
    return bp_GetPortServiceDataInfo(t, s->item, s->data, &s->method, &s->length, &s->kind,
                                     &s->reference);
}

ERRORCODE check_date(UT_DATETIME when) {
    UT_DATE date = when.Date;
    UT_TIME time = when.Time;
    return tc_SplitDateTime(&when, &date, &time, nullptr, nullptr);
}

// A series must end by the end of the day after the last date served, so
// that its instants, with any station offset, stay within 32-bit seconds.
ERRORCODE check_series(UT_DATETIME start, SINT hours) {
    ERRORCODE rc = check_date(start);
    if (rc != TC_SUCCESS) return rc;
    SLONG from = 0;
    if (ut_date2time(0, start.Date, start.Time, &from) != 0) return TC_ERR_DATE;
    if ((S64)from + (S64)hours * 3600 > (S64)TC_LAST_DATE + 2 * 86400) return TC_ERR_DATE;
    return TC_SUCCESS;
}

FLOAT magnetic(FLOAT d, FLOAT v) {
    if (d <= 0 || v == 0) return d;
    FLOAT x = d + v - 360.0 * std::floor((d + v) / 360.0);
    if (x < 0) x += 360.0;
    return x;
}

void finish_currents(BPTABLE* t, CURRENT* c, SINT n, bool absolute) {
    FLOAT v = bp_HarmonicInfoTable(t)->MagneticVariation;
    for (SINT i = 0; i < n; ++i) {
        if (c[i].Type == 8) continue;
        c[i].Direction = magnetic(c[i].Direction, v);
        if (absolute) c[i].Intensity = std::fabs(c[i].Intensity);
    }
}

struct BA_QUERY {
    BA_TIDE_STATION tide{};
    BA_CURRENT_STATION current{};
    BA_TIDE_PARAMETERS parameters{};
    explicit BA_QUERY(BPTABLE* t) {
        tide.bptable = t;
        tide.parameters = &parameters;
        current.bptable = t;
    }
};

SINT port_by_name(BPTABLE* t, const char* name, SITE_QUALIFIER q, ERRORCODE* rc) {
    *rc = bp_SetFilterQualifier(t, q);
    if (*rc != TC_SUCCESS) return 0;
    SINT list[5] = {0, 0, 0, 0, 0}; // the count, then up to 4 codes
    *rc = bp_GetPortCodesByName(t, name, TRUE, nullptr, TRUE, list, 4);
    if (*rc != TC_SUCCESS) return 0;
    if (list[0] < 1) {
        *rc = TC_ERR_MISSING;
        return 0;
    }
    return list[1];
}

} // namespace

ERRORCODE tc_MagneticVariation(FLOAT direction, FLOAT variation, FLOAT* out) {
    *out = magnetic(direction, variation);
    return TC_SUCCESS;
}

ERRORCODE tc_SetLocalTimeOffset(BPTABLE* t, UT_TIMEOFS offset) {
    bp_HarmonicInfoTable(t)->LocalTimeOffset = ut_timeofstosecs(offset);
    return TC_SUCCESS;
}

ERRORCODE tc_SetMagneticVariation(BPTABLE* t, FLOAT degrees) {
    bp_HarmonicInfoTable(t)->MagneticVariation = degrees;
    return TC_SUCCESS;
}

namespace {

// Loads the tide station of a port by its method and runs the request on
// it: `harmonic` gets the loaded harmonic globals, `ba` the loaded BA query.
template <typename Harmonic, typename Ba>
ERRORCODE on_tide_station(BPTABLE* t, const STATION& s, Harmonic harmonic, Ba ba) {
    STATION st = s;
    ERRORCODE rc;
    switch (method_of(st.method, false)) {
    case METHOD::HARMONIC: {
        TC_GLOBALS g;
        tc_InitGlobalsStruct(&g, 0, t);
        rc = tc_NOAATideDataLoad(&g, st.item, st.data, st.reference, &st.length, &st.method);
        return rc != TC_SUCCESS ? rc : harmonic(g, st);
    }
    case METHOD::BA: {
        BA_QUERY q(t);
        rc = tc_BATideDataLoad(&q.tide, st.item, st.data, st.reference, &st.length, &st.method);
        return rc != TC_SUCCESS ? rc : ba(q, st);
    }
    default:
        return TC_ERR_METHOD;
    }
}

// The same for the current station of a port.
template <typename Harmonic, typename Ba>
ERRORCODE on_current_station(BPTABLE* t, const STATION& s, Harmonic harmonic, Ba ba) {
    STATION st = s;
    ERRORCODE rc;
    switch (method_of(st.method, true)) {
    case METHOD::HARMONIC: {
        TC_GLOBALS g;
        tc_InitGlobalsStruct(&g, 1, t);
        rc = tc_NOAACurrentDataLoad(&g, st.item, st.data, st.kind, st.reference, &st.length,
                                    &st.method);
        return rc != TC_SUCCESS ? rc : harmonic(g, st);
    }
    case METHOD::BA: {
        BA_QUERY q(t);
        rc = tc_BACurrentDataLoad(&q.tide, &q.current, st.item, st.data, st.kind, st.reference,
                                  &st.length, &st.method);
        return rc != TC_SUCCESS ? rc : ba(q, st);
    }
    default:
        return TC_ERR_METHOD;
    }
}

} // namespace

ERRORCODE tc_DailyTidesByPortCode(BPTABLE* t, SINT port, UT_DATE date, DAILY_TIDES* out) {
    ERRORCODE rc = check_date(UT_DATETIME{date, 0});
    if (rc != TC_SUCCESS) return rc;
    STATION s;
    if ((rc = find_station(t, port, false, TC_ERR_MISSING, &s)) != TC_SUCCESS) return rc;
    for (TIDE& e : out->Tide)
        e.Type = 6;
    return on_tide_station(
        t, s,
        [&](TC_GLOBALS& g, const STATION& st) {
            return tc_NOAADailyTides(&g, st.reference == 0, date, out);
        },
        [&](BA_QUERY& q, const STATION& st) {
            ERRORCODE r = tc_GetTideParamByDate(&q.tide, date, 0, &q.parameters);
            return r != TC_SUCCESS ? r : tc_BADailyTides(&q.tide, st.reference == 0, date, out);
        });
}

ERRORCODE tc_DailyCurrentsByPortCode(BPTABLE* t, SINT port, UT_DATE date, DAILY_CURRENTS* out) {
    for (CURRENT& e : out->Curr)
        e.Type = 8;
    ERRORCODE rc = check_date(UT_DATETIME{date, 0});
    if (rc != TC_SUCCESS) return rc;
    STATION s;
    if ((rc = find_station(t, port, true, TC_ERR_NO_TABLE, &s)) != TC_SUCCESS) return rc;
    rc = on_current_station(
        t, s,
        [&](TC_GLOBALS& g, const STATION& st) {
            return tc_NOAADailyCurrents(&g, st.reference, st.method, date, out);
        },
        [&](BA_QUERY& q, const STATION&) {
            return tc_BADailyCurrents(&q.tide, &q.current, date, out);
        });
    if (rc == TC_SUCCESS) finish_currents(t, out->Curr, 11, true);
    return rc;
}

ERRORCODE tc_GetTidesByPortCode(BPTABLE* t, SINT port, UT_DATETIME start, SINT hours, U16 step,
                                TIDE* out) {
    if (step == 0) return TC_ERR_STEP;
    ERRORCODE rc = check_series(start, hours);
    if (rc != TC_SUCCESS) return rc;
    STATION s;
    if ((rc = find_station(t, port, false, TC_ERR_MISSING, &s)) != TC_SUCCESS) return rc;
    return on_tide_station(
        t, s,
        [&](TC_GLOBALS& g, const STATION& st) {
            return tc_NOAATides(&g, st.reference == 0, start.Date, start.Time, hours, step, out);
        },
        [&](BA_QUERY& q, const STATION& st) {
            return tc_BATides(&q.tide, st.reference == 0, start.Date, start.Time, hours, step, out);
        });
}

ERRORCODE tc_GetTideByPortCode(BPTABLE* t, SINT port, UT_DATETIME when, TIDE* out) {
    ERRORCODE rc = check_date(when);
    if (rc != TC_SUCCESS) return rc;
    STATION s;
    if ((rc = find_station(t, port, false, TC_ERR_MISSING, &s)) != TC_SUCCESS) return rc;
    return on_tide_station(
        t, s,
        [&](TC_GLOBALS& g, const STATION& st) {
            return tc_NOAATide(&g, st.reference == 0, when.Date, when.Time, out);
        },
        [&](BA_QUERY& q, const STATION& st) {
            ERRORCODE r = tc_GetTideParamByDate(&q.tide, when.Date, when.Time, &q.parameters);
            return r != TC_SUCCESS
                       ? r
                       : tc_BATide(&q.tide, st.reference == 0, when.Date, when.Time, out);
        });
}

ERRORCODE tc_GetCurrentsByPortCode(BPTABLE* t, SINT port, UT_DATETIME start, SINT hours, U16 step,
                                   CURRENT* out) {
    if (step == 0) return TC_ERR_STEP;
    ERRORCODE rc = check_series(start, hours);
    if (rc != TC_SUCCESS) return rc;
    STATION s;
    if ((rc = find_station(t, port, true, TC_ERR_MISSING, &s)) != TC_SUCCESS) return rc;
    rc = on_current_station(
        t, s,
        [&](TC_GLOBALS& g, const STATION& st) {
            return tc_NOAACurrents(&g, st.reference, st.method, start.Date, start.Time, hours, step,
                                   out);
        },
        [&](BA_QUERY& q, const STATION&) {
            return tc_BACurrents(&q.tide, &q.current, start.Date, start.Time, hours, step, out);
        });
    if (rc == TC_SUCCESS) finish_currents(t, out, hours * 20 / step, true);
    return rc;
}

ERRORCODE tc_GetCurrentByPortCode(BPTABLE* t, SINT port, UT_DATETIME when, CURRENT* out) {
    ERRORCODE rc = check_date(when);
    if (rc != TC_SUCCESS) return rc;
    STATION s;
    if ((rc = find_station(t, port, true, TC_ERR_MISSING, &s)) != TC_SUCCESS) return rc;
    rc = on_current_station(
        t, s,
        [&](TC_GLOBALS& g, const STATION& st) -> ERRORCODE {
            if (st.method & 0x08) {
                SLONG instant = 0;
                if (ut_date2time(g.station_offset, when.Date, when.Time, &instant) != 0)
                    return TC_ERR_DATE;
                ERRORCODE r = tc_NOAAPrimaryRotaryCurrent(&g, 0, instant, out);
                out->Time = (UT_TIMEOFS)when.Time;
                out->Direction *= 1.0 / 60.0;
                return r;
            }
            if (st.method & 0x04) return TC_ERR_METHOD;
            return tc_NOAACurrent(&g, st.reference == 0, when.Date, when.Time, out);
        },
        [&](BA_QUERY& q, const STATION&) {
            return tc_BACurrent(&q.tide, &q.current, when.Date, when.Time, out);
        });
    if (rc == TC_SUCCESS) finish_currents(t, out, 1, false);
    return rc;
}

ERRORCODE tc_GetTimeMeridian(BPTABLE* t, SINT port, SINT current, SLONG* offset) {
    ERRORCODE rc = bp_SetFilterQualifier(t, GENERIC_SITE);
    if (rc != TC_SUCCESS) return rc;
    STATION s;
    if ((rc = bp_GetItemId(t, current ? CURRENT_TABLE : TIDE_TABLE, &s.item)) != TC_SUCCESS)
        return rc;
    rc = bp_CheckPortDataService(t, port, s.item, &s.data);
    if (rc != TC_SUCCESS && rc != 0x10010012u) return rc;
    if (s.data == 0) return TC_ERR_MISSING;
    rc = bp_GetPortServiceDataInfo(t, s.item, s.data, &s.method, &s.length, &s.kind, &s.reference);
    if (rc != TC_SUCCESS) return rc;
    HARMONICINFOTABLE* h = bp_HarmonicInfoTable(t);
    U32 position = 0;
    rc = bp_GetPortServiceDataOffset(t, s.item, s.data, &position, &h->UC_Buffer, 4);
    if (rc != TC_SUCCESS) return rc;
    *offset = h->LocalTimeOffset;
    return TC_SUCCESS;
}

#define TC_BY_NAME(call, qualifier, ...)                                                           \
    ERRORCODE rc;                                                                                  \
    SINT port = port_by_name(t, name, qualifier, &rc);                                             \
    if (rc != TC_SUCCESS) return rc;                                                               \
    return call(t, port, __VA_ARGS__)

ERRORCODE tc_DailyTidesByPortName(BPTABLE* t, const char* name, UT_DATE date, DAILY_TIDES* out) {
    TC_BY_NAME(tc_DailyTidesByPortCode, SITE_QUALIFIER_TIDE_STATION, date, out);
}
ERRORCODE tc_DailyCurrentsByPortName(BPTABLE* t, const char* name, UT_DATE date,
                                     DAILY_CURRENTS* out) {
    TC_BY_NAME(tc_DailyCurrentsByPortCode, SITE_QUALIFIER_CURRENT_STATION, date, out);
}
ERRORCODE tc_GetTidesByPortName(BPTABLE* t, const char* name, UT_DATETIME start, SINT hours,
                                U16 step, TIDE* out) {
    TC_BY_NAME(tc_GetTidesByPortCode, SITE_QUALIFIER_TIDE_STATION, start, hours, step, out);
}
ERRORCODE tc_GetCurrentsByPortName(BPTABLE* t, const char* name, UT_DATETIME start, SINT hours,
                                   U16 step, CURRENT* out) {
    TC_BY_NAME(tc_GetCurrentsByPortCode, SITE_QUALIFIER_CURRENT_STATION, start, hours, step, out);
}
ERRORCODE tc_GetTideByPortName(BPTABLE* t, const char* name, UT_DATETIME when, TIDE* out) {
    TC_BY_NAME(tc_GetTideByPortCode, SITE_QUALIFIER_TIDE_STATION, when, out);
}
ERRORCODE tc_GetCurrentByPortName(BPTABLE* t, const char* name, UT_DATETIME when, CURRENT* out) {
    TC_BY_NAME(tc_GetCurrentByPortCode, SITE_QUALIFIER_CURRENT_STATION, when, out);
}
