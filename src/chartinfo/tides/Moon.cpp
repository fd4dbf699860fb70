// Sun and moon: low-precision positions, rise and set searches, and the
// principal moon phases from a periodic formula plus a correction table.

#include "chartinfo/tides/gp_tc.h"
#include "chartinfo/tides/tc_priv.h"
#include "chartinfo/tides/tc_tables.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr FLOAT DEG_IN_RADIAN = 57.2957795130823;
constexpr FLOAT RAD_PER_DEG = 0.01745329251994;
constexpr FLOAT HRS_IN_RADIAN = 3.819718634;
constexpr FLOAT RAD_PER_HOUR = 0.2617993878132;
constexpr FLOAT PI = 3.141592653589;
constexpr FLOAT TWOPI = 6.283185307178;
constexpr FLOAT J2000 = 2451545.0;
constexpr FLOAT RISE_ALTITUDE = -0.83; // refraction and the Sun's radius
constexpr SINT SUN = 1;
constexpr SINT MOON = 0;
// A body that neither rises nor sets (polar day or night) ends the search
// after this many 4-hour steps, reported as no event within the day.
constexpr SINT MAX_EVENT_STEPS = 18;
constexpr SINT LAST_QUARTER = 2523;

FLOAT frac(FLOAT x) {
    return x - std::floor(x);
}

ERRORCODE next_body_event(SLONG* t, FLOAT latitude, FLOAT longitude, SINT direction, SINT body,
                          SINT* rising, BOOLEAN* converged);
S32 phase_instant(SINT k);

} // namespace

FLOAT tc_atan_circ(FLOAT x, FLOAT y) {
    if (x == 0) {
        if (y > 0) return PI / 2;
        if (y < 0) return 3 * PI / 2;
        return 0;
    }
    FLOAT theta = std::atan(y / x);
    if (x < 0) theta += PI;
    if (theta < 0) theta += TWOPI;
    return theta;
}

FLOAT tc_lst(FLOAT jd, FLOAT longitude_hours_west) {
    FLOAT jdint = std::floor(jd);
    FLOAT jdfrac = jd - jdint;
    FLOAT jdmid, ut;
    if (jdfrac < 0.5) {
        jdmid = jdint - 0.5;
        ut = jdfrac + 0.5;
    } else {
        jdmid = jdint + 0.5;
        ut = jdfrac - 0.5;
    }
    FLOAT T = (jdmid - J2000) / 36525.0;
    FLOAT sid_g =
        (24110.54841 + 8640184.812866 * T + 0.093104 * T * T - 6.2e-6 * T * T * T) / 86400.0;
    sid_g = frac(sid_g);
    FLOAT lst = frac(sid_g + 1.0027379093 * ut - longitude_hours_west / 24.0) * 24.0;
    if (lst < 0) lst += 24.0;
    return lst;
}

void tc_lpsun(FLOAT jd, FLOAT* ra, FLOAT* dec) {
    FLOAT n = jd - J2000;
    FLOAT L = 280.46 + 0.9856474 * n;
    FLOAT g = (357.528 + 0.9856003 * n) * RAD_PER_DEG;
    FLOAT lambda = (L + 1.915 * std::sin(g) + 0.02 * std::sin(2 * g)) * RAD_PER_DEG;
    FLOAT epsilon = (23.439 - 0.0000004 * n) * RAD_PER_DEG;
    FLOAT x = std::cos(lambda);
    FLOAT y = std::cos(epsilon) * std::sin(lambda);
    FLOAT z = std::sin(epsilon) * std::sin(lambda);
    *ra = tc_atan_circ(x, y) * HRS_IN_RADIAN;
    *dec = std::asin(z) * DEG_IN_RADIAN;
}

void tc_lpmoon(FLOAT jd, FLOAT latitude, FLOAT sidereal, FLOAT* ra, FLOAT* dec) {
    FLOAT T = (jd - J2000) / 36525.0;
    FLOAT lambda = 218.32 + 481267.883 * T +
                   6.29 * std::sin((134.9 + 477198.85 * T) * RAD_PER_DEG) -
                   1.27 * std::sin((259.2 - 413335.38 * T) * RAD_PER_DEG) +
                   0.66 * std::sin((235.7 + 890534.23 * T) * RAD_PER_DEG) +
                   0.21 * std::sin((269.9 + 954397.70 * T) * RAD_PER_DEG) -
                   0.19 * std::sin((357.5 + 35999.05 * T) * RAD_PER_DEG) -
                   0.11 * std::sin((186.6 + 966404.05 * T) * RAD_PER_DEG);
    lambda *= RAD_PER_DEG;
    FLOAT beta = 5.13 * std::sin((93.3 + 483202.03 * T) * RAD_PER_DEG) +
                 0.28 * std::sin((228.2 + 960400.87 * T) * RAD_PER_DEG) -
                 0.28 * std::sin((318.3 + 6003.18 * T) * RAD_PER_DEG) -
                 0.17 * std::sin((217.6 - 407332.20 * T) * RAD_PER_DEG);
    beta *= RAD_PER_DEG;
    FLOAT pie = 0.9508 + 0.0518 * std::cos((134.9 + 477198.85 * T) * RAD_PER_DEG) +
                0.0095 * std::cos((259.2 - 413335.38 * T) * RAD_PER_DEG) +
                0.0078 * std::cos((235.7 + 890534.23 * T) * RAD_PER_DEG) +
                0.0028 * std::cos((269.9 + 954397.70 * T) * RAD_PER_DEG);
    pie *= RAD_PER_DEG;
    FLOAT l = std::cos(beta) * std::cos(lambda);
    FLOAT m = 0.9175 * std::cos(beta) * std::sin(lambda) - 0.3978 * std::sin(beta);
    FLOAT n = 0.3978 * std::cos(beta) * std::sin(lambda) + 0.9175 * std::sin(beta);
    FLOAT dist = 1.0 / std::sin(pie);
    FLOAT x = l * dist, y = m * dist, z = n * dist;
    // Topocentric: from the Earth's centre to the observer, in Earth radii.
    FLOAT lat = latitude * RAD_PER_DEG;
    FLOAT sid = sidereal * RAD_PER_HOUR;
    x -= std::cos(lat) * std::cos(sid);
    y -= std::cos(lat) * std::sin(sid);
    z -= std::sin(lat);
    FLOAT topo = std::sqrt(x * x + y * y + z * z);
    l = x / topo;
    m = y / topo;
    n = z / topo;
    *ra = tc_atan_circ(l, m) * HRS_IN_RADIAN;
    *dec = std::asin(n) * DEG_IN_RADIAN;
}

FLOAT tc_altit(FLOAT dec, FLOAT hour_angle, FLOAT latitude) {
    FLOAT d = dec * RAD_PER_DEG;
    FLOAT h = hour_angle * RAD_PER_HOUR;
    FLOAT l = latitude * RAD_PER_DEG;
    FLOAT s = std::sin(d) * std::sin(l) + std::cos(d) * std::cos(l) * std::cos(h);
    if (s > 1) s = 1;
    if (s < -1) s = -1;
    return std::asin(s) * DEG_IN_RADIAN;
}

FLOAT tc_body_altitude(FLOAT jd, FLOAT latitude, FLOAT longitude_hours_west, SINT body) {
    FLOAT lst = tc_lst(jd, longitude_hours_west);
    FLOAT ra, dec;
    if (body == SUN)
        tc_lpsun(jd, &ra, &dec);
    else
        tc_lpmoon(jd, latitude, lst, &ra, &dec);
    return tc_altit(dec, lst - ra, latitude);
}

ERRORCODE tc_jd_sun_alt(FLOAT altitude, FLOAT start, FLOAT latitude, FLOAT longitude_hours_west,
                        SINT body, FLOAT* jd, SINT* rising) {
    FLOAT h0 = tc_body_altitude(start, latitude, longitude_hours_west, body);
    FLOAT x = start + 0.002;
    FLOAT h1 = tc_body_altitude(x, latitude, longitude_hours_west, body);
    FLOAT slope = (h1 - h0) * 500.0;
    for (int i = 0; i <= 12; ++i) {
        if (slope == 0) break;
        FLOAT step = (altitude - h1) / slope;
        if (std::fabs(step) < 0.000173611) { // 15 s
            *jd = x;
            FLOAT before = tc_body_altitude(x - 0.0000578704, latitude, longitude_hours_west, body);
            *rising = before < h1 ? 1 : 0;
            return TC_SUCCESS;
        }
        if (i == 12) break;
        x += step;
        if (std::fabs(x - start) > 0.5) break;
        FLOAT h = tc_body_altitude(x, latitude, longitude_hours_west, body);
        slope = (h - h1) / step;
        h1 = h;
    }
    *jd = -1e10;
    *rising = 0;
    return TC_ERR_NO_CONVERGE;
}

ERRORCODE tc_next_sun_event(SLONG* t, FLOAT latitude, FLOAT longitude, SINT direction,
                            SINT* rising) {
    if (direction != 1 && direction != -1) return TC_SUCCESS;
    BOOLEAN converged = FALSE;
    return next_body_event(t, latitude, longitude, direction, SUN, rising, &converged);
}

ERRORCODE tc_next_moon_event(SLONG* t, FLOAT latitude, FLOAT longitude, SINT direction,
                             SINT* rising) {
    if (direction != 1 && direction != -1) return TC_ERR_UNEXPECTED;
    BOOLEAN converged = FALSE;
    ERRORCODE rc = next_body_event(t, latitude, longitude, direction, MOON, rising, &converged);
    if (rc != TC_SUCCESS) return rc;
    return converged ? TC_SUCCESS : TC_ERR_UNEXPECTED;
}

ERRORCODE tc_find_next_body_event(FLOAT* jd, FLOAT latitude, FLOAT longitude, SINT direction,
                                  SINT body, SINT* rising) {
    FLOAT seconds = tc_julian2time_t(*jd);
    if (!(seconds >= INT32_MIN && seconds <= INT32_MAX)) return TC_ERR_DATE;
    SLONG t = (SLONG)seconds;
    BOOLEAN converged = FALSE;
    ERRORCODE rc = next_body_event(&t, latitude, longitude, direction, body, rising, &converged);
    *jd = tc_time_t2julian(t);
    return rc;
}

SINT tc_sign(FLOAT x) {
    return x < 0 ? -1 : 1;
}

FLOAT tc_flmoon(SINT n, SINT phase) {
    // The lunar-phase series of Meeus's Astronomical Formulae for
    // Calculators: lunation n from the new moon of JD 2415020.75933.
    FLOAT lun = n + phase / 4.0;
    FLOAT T = lun / 1236.85;
    FLOAT jd = 2415020.75933 + 29.53058868 * lun + 0.0001178 * T * T - 0.000000155 * T * T * T +
               0.00033 * std::sin((166.56 + 132.87 * T - 0.009173 * T * T) * RAD_PER_DEG);
    FLOAT M =
        (359.2242 + 29.10535608 * lun - 0.0000333 * T * T - 0.00000347 * T * T * T) * RAD_PER_DEG;
    FLOAT Mp =
        (306.0253 + 385.81691806 * lun + 0.0107306 * T * T + 0.00001236 * T * T * T) * RAD_PER_DEG;
    FLOAT F =
        (21.2964 + 390.67050646 * lun - 0.0016528 * T * T - 0.00000239 * T * T * T) * RAD_PER_DEG;
    FLOAT cor;
    if (phase == 0 || phase == 2) {
        cor = (0.1734 - 0.000393 * T) * std::sin(M) + 0.0021 * std::sin(2 * M) -
              0.4068 * std::sin(Mp) + 0.0161 * std::sin(2 * Mp) - 0.0004 * std::sin(3 * Mp) +
              0.0104 * std::sin(2 * F) - 0.0051 * std::sin(M + Mp) - 0.0074 * std::sin(M - Mp) +
              0.0004 * std::sin(2 * F + M) - 0.0004 * std::sin(2 * F - M) -
              0.0006 * std::sin(2 * F + Mp) + 0.0010 * std::sin(2 * F - Mp) +
              0.0005 * std::sin(M + 2 * Mp);
    } else {
        cor = (0.1721 - 0.0004 * T) * std::sin(M) + 0.0021 * std::sin(2 * M) -
              0.6280 * std::sin(Mp) + 0.0089 * std::sin(2 * Mp) - 0.0004 * std::sin(3 * Mp) +
              0.0079 * std::sin(2 * F) - 0.0119 * std::sin(M + Mp) - 0.0047 * std::sin(M - Mp) +
              0.0003 * std::sin(2 * F + M) - 0.0004 * std::sin(2 * F - M) -
              0.0006 * std::sin(2 * F + Mp) + 0.0021 * std::sin(2 * F - Mp) +
              0.0003 * std::sin(M + 2 * Mp) + 0.0004 * std::sin(M - 2 * Mp) -
              0.0003 * std::sin(2 * M + Mp);
        FLOAT quarter = 0.0028 - 0.0004 * std::cos(M) + 0.0003 * std::cos(Mp);
        cor += phase == 1 ? quarter : -quarter;
    }
    return jd + cor;
}

ERRORCODE tc_GetSunriseSunset(SLONG offset, UT_DATE date, FLOAT latitude, FLOAT longitude,
                              UT_TIME* sunrise, UT_TIME* sunset) {
    SLONG t0 = 0;
    if (tc_CheckLastDate(date) != TC_SUCCESS || ut_date2time(offset, date, 0, &t0) != 0)
        return TC_ERR_DATE;
    UT_DATE d;
    BOOLEAN have_rise = FALSE, have_set = FALSE;
    SLONG t = t0, previous = t0 - 1;
    SINT rising = 0;
    for (;;) {
        ERRORCODE rc = tc_next_sun_event(&t, latitude, longitude, 1, &rising);
        if (rc != TC_SUCCESS) return rc;
        ut_time2date(t, &d, sunrise, offset);
        if (t > t0 + 86400 || t == previous) break;
        if (rising == 1) {
            have_rise = TRUE;
            break;
        }
        previous = t;
    }
    SLONG from = have_rise ? t : t0;
    t = from;
    previous = from;
    for (;;) {
        ERRORCODE rc = tc_next_sun_event(&t, latitude, longitude, 1, &rising);
        if (rc != TC_SUCCESS) return rc;
        ut_time2date(t, &d, sunset, offset);
        if (t > t0 + 86400 || t == previous) break;
        if (rising == 0) {
            have_set = TRUE;
            break;
        }
        previous = t;
    }
    if (have_rise && have_set) return TC_SUCCESS;
    if (!have_rise && !have_set) return TC_ERR_NO_SUN;
    return have_rise ? TC_ERR_NO_SUNSET : TC_ERR_NO_SUNRISE;
}

ERRORCODE tc_GetMoonriseMoonset(SLONG offset, UT_DATE date, FLOAT latitude, FLOAT longitude,
                                UT_TIME* moonrise, UT_TIME* moonset) {
    SLONG t0 = 0;
    if (tc_CheckLastDate(date) != TC_SUCCESS || ut_date2time(offset, date, 0, &t0) != 0)
        return TC_ERR_DATE;
    SLONG t = t0;
    SINT rising = 0;
    BOOLEAN rise_today = FALSE, set_today = FALSE;
    SINT wanted_day = (SINT)(date / 10000);
    for (int i = 0; i < 2; ++i) {
        ERRORCODE rc = tc_next_moon_event(&t, latitude, longitude, 1, &rising);
        if (rc != TC_SUCCESS) return rc;
        UT_DATE d;
        UT_TIME time;
        ut_time2date(t, &d, &time, offset);
        SINT day = 0;
        ut_getday(d, &day);
        BOOLEAN today = day == wanted_day;
        if (rising == 1) {
            *moonrise = time;
            rise_today = today;
        } else {
            *moonset = time;
            set_today = today;
        }
    }
    if (rise_today && set_today) return TC_SUCCESS;
    if (!rise_today && !set_today) return TC_ERR_NO_MOON;
    return rise_today ? TC_ERR_NO_MOONSET : TC_ERR_NO_MOONRISE;
}

// ------------------------------------------------------------ moon phases

U32 moon_approximated_phase(SINT k) {
    fixed angle = fixed_add(0x8F56, (fixed)((U32)k * 0x4497u));
    S32 r = round_fixed_to_int(fixed_multiply(0x7466C8B, fixed_positive_sin(angle)));
    return (U32)(483638 + 637861 * k - 24 * r);
}

U32 next_moon_phase(U32 s, SINT* phase) {
    SINT k = 0;
    if (s > 483637) {
        k = (SINT)((s - 483638) / 637861);
        if (k != 0) k -= 1;
    }
    if (k > LAST_QUARTER) k = LAST_QUARTER;
    while (k < LAST_QUARTER && (U32)phase_instant(k) <= s)
        ++k;
    *phase = k & 3;
    return (U32)phase_instant(k);
}

U32 previous_moon_phase(U32 s, SINT* phase) {
    SINT k = 2;
    if (s >= 483638) {
        k = (SINT)((s - 483638) / 637861) + 2;
        if (k > LAST_QUARTER) k = LAST_QUARTER;
    }
    while (k > 0 && phase_instant(k) >= (S32)s)
        --k;
    *phase = k & 3;
    return (U32)phase_instant(k);
}

fixed moon_phase_fraction(U32 s) {
    SINT k = 1;
    if (s >= 483638) {
        k = (SINT)((s - 483638) / 637861) - 1;
        if (k < 1) k = 1;
    }
    while (k < LAST_QUARTER && (U32)phase_instant(k) < s)
        ++k;
    U32 lo = (U32)phase_instant(k - 1), hi = (U32)phase_instant(k);
    U32 into = s > lo ? s - lo : 0;
    if (into > hi - lo) into = hi - lo;
    fixed quarters = fixed_add(int_to_fixed(k - 1), fixed_long_ratio(into, hi - lo));
    return fixed_scale(quarters, 4);
}

namespace {

S32 phase_instant(SINT k) {
    return (S32)moon_approximated_phase(k) + moon_phase_correction[k];
}

ERRORCODE next_body_event(SLONG* t, FLOAT latitude, FLOAT longitude, SINT direction, SINT body,
                          SINT* rising, BOOLEAN* converged) {
    FLOAT jd0 = 2440587.5 + *t / 86400.0 + direction / 1440.0;
    FLOAT west = longitude * (-1.0 / 15.0);
    SINT wanted = tc_body_altitude(jd0, latitude, west, body) < RISE_ALTITUDE ? 1 : 0;
    if (direction == -1) wanted = 1 - wanted;
    FLOAT start = jd0;
    *converged = FALSE;
    for (SINT step = 0; step < MAX_EVENT_STEPS; ++step) {
        FLOAT jd;
        SINT r;
        ERRORCODE rc = tc_jd_sun_alt(RISE_ALTITUDE, start, latitude, west, body, &jd, &r);
        *converged = rc == TC_SUCCESS;
        if (rc == TC_SUCCESS && jd >= 0 && (direction == 1 ? jd > jd0 : jd < jd0) && r == wanted) {
            FLOAT seconds = std::trunc((jd - 2440587.5) * 86400.0);
            if (seconds > INT32_MAX) return TC_ERR_DATE;
            *t = (SLONG)seconds;
            *rising = r;
            return TC_SUCCESS;
        }
        start += direction / 6.0;
    }
    // Neither rises nor sets within the span: report an instant beyond it so
    // that the day's queries see no event.
    S64 beyond = (S64)*t + direction * (S64)(MAX_EVENT_STEPS * 4 * 3600);
    if (beyond > INT32_MAX || beyond < INT32_MIN) return TC_ERR_DATE;
    *t = (SLONG)beyond;
    *rising = wanted;
    *converged = TRUE;
    return TC_SUCCESS;
}

} // namespace

namespace {

ERRORCODE find_phase(SLONG offset, UT_DATETIME* when, SINT* phase, BOOLEAN next) {
    UT_DATE date = when->Date;
    ERRORCODE rc = tc_SplitDateTime(nullptr, &date, nullptr, nullptr, nullptr);
    if (rc != TC_SUCCESS) return rc;
    SLONG utc = 0;
    if (ut_date2time(offset, when->Date, when->Time, &utc) != 0) return TC_ERR_DATE;
    U32 s = (U32)(utc - TC_EPOCH_2000);
    U32 instant = next ? next_moon_phase(s, phase) : previous_moon_phase(s, phase);
    UT_DATE d;
    UT_TIME t;
    S64 utc_instant = (S64)instant + TC_EPOCH_2000;
    if (utc_instant > INT32_MAX || ut_time2date((SLONG)utc_instant, &d, &t, offset) != 0)
        return TC_ERR_DATE;
    if (ut_mkdatetime(when, d, t) != 0) return TC_ERR_DATE;
    return TC_SUCCESS;
}

} // namespace

ERRORCODE tc_GetPrevMoonPhase(SLONG offset, UT_DATETIME* when, SINT* phase) {
    return find_phase(offset, when, phase, FALSE);
}

ERRORCODE tc_GetNextMoonPhase(SLONG offset, UT_DATETIME* when, SINT* phase) {
    return find_phase(offset, when, phase, TRUE);
}

ERRORCODE tc_GetMoonPhase(SLONG offset, UT_DATETIME when, SINT* phase) {
    UT_DATETIME copy = when;
    return tc_GetPrevMoonPhase(offset, &copy, phase);
}
