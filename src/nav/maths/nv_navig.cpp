// Map metres and navigation maths (see nv_navig.h).
//
// The constants below are the unit's own, to the digit: stored positions,
// drawn tracks and exchanged waypoints depend on the exact map-metre values,
// so they are not replaced by "better" values of pi or the ellipsoid.

#include "nav/maths/nv_navig.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr double kSphereRadius = 6378388.0;
constexpr double kMetresPerDegreeLon = 111323.8715697006;
constexpr double kDegreesPerMetreX = 8.982799339438115e-6;
constexpr double kInverseRadius = 1.5677942451917318e-7;
constexpr double kLatReduction = 0.9932811555305968; // tan(reduced) = tan(lat) x this
constexpr double kLatExpansion = 1.0067642927;       // tan(lat) = tan(reduced) x this
constexpr double kDegToRad = 0.017453292519944003;
constexpr double kRadToDeg = 57.29577951308;
constexpr double kPi = 3.141592654;
constexpr double kTwoPi = 6.283185308;
constexpr double kHalfPi = 1.570796327;
constexpr double kPiOver360 = 0.008726646259972002;
constexpr double kEpsilon = 2.220446049250313e-16;
constexpr double kMaxLat = 80.0;
constexpr double kMaxLon = 180.0;

// Distance correction of map metres per whole degree of latitude, 0 to 87.
constexpr double KlatTable[88] = {
    1.0015, 1.0013, 1.0008, 0.9999, 0.9988, 0.9974, 0.9957, 0.9936, 0.9913, 0.9886, 0.9857,
    0.9824, 0.9789, 0.975,  0.9709, 0.9664, 0.9617, 0.9567, 0.9513, 0.9457, 0.9398, 0.9336,
    0.9271, 0.9204, 0.9133, 0.906,  0.8984, 0.8905, 0.8824, 0.8739, 0.8653, 0.8563, 0.8471,
    0.8376, 0.8279, 0.8179, 0.8077, 0.7973, 0.7866, 0.7756, 0.7644, 0.753,  0.7414, 0.7295,
    0.7174, 0.7051, 0.6926, 0.6799, 0.6669, 0.6538, 0.6405, 0.6269, 0.6132, 0.5993, 0.5852,
    0.571,  0.5565, 0.542,  0.5272, 0.5123, 0.4972, 0.482,  0.4666, 0.4511, 0.4355, 0.4197,
    0.4038, 0.3878, 0.3716, 0.3554, 0.339,  0.3226, 0.306,  0.2894, 0.2726, 0.2558, 0.2389,
    0.222,  0.2049, 0.1878, 0.1707, 0.1535, 0.1362, 0.1189, 0.1016, 0.0842, 0.0668, 0.0493};

// NaN fails every range test: "!(|v| <= limit)" rather than "|v| > limit".
inline bool outside(double v, double limit) {
    return !(std::fabs(v) <= limit);
}
inline bool outside(S32 v, S64 limit) {
    return std::llabs(static_cast<S64>(v)) > limit;
}

bool lat_lon_bad(const POSITION& a, const POSITION& b, ERRORCODE* pCode) {
    if (outside(a.lat, kMaxLat) || outside(b.lat, kMaxLat)) {
        *pCode = NV_ERR_LATITUDE;
        return true;
    }
    if (outside(a.lon, kMaxLon) || outside(b.lon, kMaxLon)) {
        *pCode = NV_ERR_LONGITUDE;
        return true;
    }
    return false;
}

// Integral part and signed minutes of a value in degrees, with 60 minutes
// carried into the degrees.
void deg_to_deg_min(double v, double* pDeg, double* pMin) {
    double deg = 0.0;
    double frac = std::modf(v, &deg);
    double min = frac * 60.0;
    if (min >= 60.0) {
        min = 0.0;
        deg += 1.0;
    } else if (min <= -60.0) {
        min = 0.0;
        deg -= 1.0;
    }
    *pDeg = deg;
    *pMin = min;
}

} // namespace

ERRORCODE nv_DegrToMeter(const POSITION* pPos, POINT* pPt) {
    if (outside(pPos->lat, kMaxLat)) {
        pPt->y = 0;
        return NV_ERR_LATITUDE;
    }
    double reduced = std::atan(std::tan(pPos->lat * kDegToRad) * kLatReduction);
    pPt->y =
        static_cast<S32>(std::lrint(kSphereRadius * std::log(std::tan((reduced + kHalfPi) * 0.5))));
    if (outside(pPos->lon, kMaxLon)) {
        pPt->x = 0;
        return NV_ERR_LONGITUDE;
    }
    long x = std::lrint(pPos->lon * kMetresPerDegreeLon);
    if (x > NV_MAX_X) x = NV_MAX_X;
    if (x < -NV_MAX_X) x = -NV_MAX_X;
    pPt->x = static_cast<S32>(x);
    return NV_OK;
}

ERRORCODE nv_MeterToDegr(const POINT* pPt, POSITION* pPos) {
    if (outside(pPt->y, NV_MAX_Y)) {
        pPos->lat = 0.0;
        return NV_ERR_LATITUDE;
    }
    if (pPt->y == 0) {
        pPos->lat = 0.0;
    } else {
        double reduced = 2.0 * std::atan(std::exp(pPt->y * kInverseRadius)) - kHalfPi;
        pPos->lat = std::atan(std::tan(reduced) * kLatExpansion) * kRadToDeg;
    }
    if (outside(pPt->x, NV_MAX_X)) {
        pPos->lon = 0.0;
        return NV_ERR_LONGITUDE;
    }
    double lon = pPt->x * kDegreesPerMetreX;
    if (lon > kMaxLon) lon = kMaxLon;
    if (lon < -kMaxLon) lon = -kMaxLon;
    pPos->lon = lon;
    return NV_OK;
}

ERRORCODE nv_RouteAngle(const POINT* pFrom, const POINT* pTo, double* pBearing) {
    if (outside(pFrom->y, NV_MAX_Y_BEARING) || outside(pTo->y, NV_MAX_Y_BEARING) ||
        outside(pFrom->x, NV_MAX_X) || outside(pTo->x, NV_MAX_X)) {
        *pBearing = 0.0;
        return NV_ERR_MAP_POINT;
    }
    S32 dxi = pTo->x - pFrom->x; // both within +-20,038,300: no overflow
    if (std::abs(dxi) > NV_MAX_X) {
        // The short way round the world.
        dxi = dxi > 0 ? std::abs(dxi) - NV_WORLD_WIDTH : NV_WORLD_WIDTH - std::abs(dxi);
    }
    double dx = dxi;
    double dy = static_cast<double>(pTo->y) - static_cast<double>(pFrom->y);
    if (std::fabs(dy) < kEpsilon) {
        if (std::fabs(dx) < kEpsilon) {
            *pBearing = 0.0;
            return NV_WARN_SAME_POINT;
        }
        *pBearing = dx > kEpsilon ? 90.0 : 270.0;
        return NV_OK;
    }
    double a = std::atan(dx / dy);
    if (dy < kEpsilon) {
        a += kPi;
    } else if (a < kEpsilon) {
        a += kTwoPi;
    }
    *pBearing = nv_RoundTo360(a * kRadToDeg);
    return NV_OK;
}

ERRORCODE nv_GeoRouteAngle(const POSITION* pFrom, const POSITION* pTo, double* pBearing) {
    POINT a{}, b{};
    ERRORCODE e = nv_DegrToMeter(pFrom, &a);
    if (e == NV_OK) e = nv_DegrToMeter(pTo, &b);
    if (e != NV_OK) {
        *pBearing = 0.0;
        return e;
    }
    return nv_RouteAngle(&a, &b, pBearing);
}

ERRORCODE nv_CalcDistance(const POSITION* pFrom, const POSITION* pTo, double course, double* pNm) {
    ERRORCODE e = NV_OK;
    if (lat_lon_bad(*pFrom, *pTo, &e)) {
        *pNm = 0.0;
        return e;
    }
    if (outside(course, 360.0)) {
        *pNm = 0.0;
        return NV_ERR_ANGLE;
    }
    if (std::fabs(std::fabs(course - 180.0) - 90.0) > 5.0) {
        // Away from east and west: one nautical mile per minute of latitude.
        *pNm = std::fabs((pTo->lat - pFrom->lat) * 60.0 / std::cos(course * kDegToRad));
        return NV_OK;
    }
    double lon1 = std::fmod(pFrom->lon, 360.0);
    if (lon1 < 0.0) lon1 += 360.0;
    double lon2 = std::fmod(pTo->lon, 360.0);
    if (lon2 < 0.0) lon2 += 360.0;
    double d = std::fmod(lon2 - lon1, 360.0);
    if (d > 180.0) {
        d -= 360.0;
    } else if (d < -180.0) {
        d += 360.0;
    }
    *pNm = std::fabs(d * 60.0 / std::sin(course * kDegToRad) *
                     std::cos((pFrom->lat + pTo->lat) * kPiOver360));
    return NV_OK;
}

ERRORCODE nv_PolarToGeographic(POINT centre, double range, double bearing, POINT* pOut) {
    if (outside(centre.y, NV_MAX_Y_BEARING)) return NV_ERR_LATITUDE;
    if (outside(centre.x, NV_MAX_X)) return NV_ERR_LONGITUDE;
    if (outside(bearing, 360.0)) return NV_ERR_ANGLE;
    if (!(range >= 0.0 && range <= NV_MAX_NM)) return NV_ERR_DISTANCE;
    POSITION c{};
    ERRORCODE e = nv_MeterToDegr(&centre, &c);
    if (e != NV_OK) return e;

    // A bearing of exactly +-360 gives quadrant 4; it is north, as quadrant 0.
    int q = static_cast<int>(std::fabs(bearing / 90.0)) % 4;
    double a = std::fabs(std::fabs(bearing - 180.0) - 90.0) * kDegToRad;
    double r = range / 60.0;
    double dlat = r * std::sin(a);
    POSITION p{};
    p.lat = (q == 0 || q == 3) ? c.lat + dlat : c.lat - dlat;
    double dlon = r * std::cos(a) / std::cos((c.lat + p.lat) * kPiOver360);
    p.lon = (q == 0 || q == 1) ? c.lon + dlon : c.lon - dlon;
    p.lon = nv_Coangle(p.lon);
    return nv_DegrToMeter(&p, pOut);
}

ERRORCODE nv_MiddlePosition(const POSITION* pA, const POSITION* pB, POSITION* pOut) {
    ERRORCODE e = NV_OK;
    if (lat_lon_bad(*pA, *pB, &e)) return e;
    double lon1 = pA->lon;
    double lon2 = pB->lon;
    pOut->lat = (pA->lat + pB->lat) / 2.0;
    bool signsDiffer =
        (lon1 <= kEpsilon && lon2 >= kEpsilon) || (lon1 >= kEpsilon && lon2 <= kEpsilon);
    if (signsDiffer && std::fabs(lon1) + std::fabs(lon2) > 180.0) {
        // The pair straddles the antimeridian: average on [0, 360).
        pOut->lon = nv_Coangle((nv_RoundTo360(lon1) + nv_RoundTo360(lon2)) / 2.0);
    } else {
        pOut->lon = (lon1 + lon2) / 2.0;
    }
    return NV_OK;
}

ERRORCODE nv_MiddleMMPosition(const POINT* pA, const POINT* pB, POINT* pOut) {
    POSITION a{}, b{}, m{};
    ERRORCODE e = nv_MeterToDegr(pA, &a);
    if (e != NV_OK) return e;
    e = nv_MeterToDegr(pB, &b);
    if (e != NV_OK) return e;
    if (outside(a.lat, kMaxLat) || outside(b.lat, kMaxLat)) return NV_ERR_LATITUDE;
    e = nv_MiddlePosition(&a, &b, &m);
    if (e != NV_OK) return e;
    return nv_DegrToMeter(&m, pOut);
}

ERRORCODE nv_GeographicToMeters(POINT* pOut, const DMS_POSITION* pDms) {
    if (!(std::fabs(pDms->latMin) < 60.0) || !(std::fabs(pDms->latSec) < 60.0))
        return NV_ERR_LATITUDE;
    if (!(std::fabs(pDms->lonMin) < 60.0) || !(std::fabs(pDms->lonSec) < 60.0))
        return NV_ERR_LONGITUDE;
    POSITION p{};
    p.lat = pDms->latDeg + pDms->latMin / 60.0 + pDms->latSec / 3600.0;
    p.lon = pDms->lonDeg + pDms->lonMin / 60.0 + pDms->lonSec / 3600.0;
    return nv_DegrToMeter(&p, pOut);
}

ERRORCODE nv_MetersToGeographic(const POINT* pPt, DMS_POSITION* pOut) {
    if (outside(pPt->y, NV_MAX_Y)) return NV_ERR_LATITUDE;
    if (outside(pPt->x, NV_MAX_X)) return NV_ERR_LONGITUDE;
    POSITION p{};
    nv_MeterToDegr(pPt, &p); // in range: cannot fail, and clamps the longitude to +-180
    deg_to_deg_min(p.lat, &pOut->latDeg, &pOut->latMin);
    pOut->latSec = 0.0;
    deg_to_deg_min(p.lon, &pOut->lonDeg, &pOut->lonMin);
    pOut->lonSec = 0.0;
    return NV_OK;
}

S32 nv_AllAround(S32 x) {
    // 64 bits: |INT32_MIN| does not fit in 32.
    S64 m = std::llabs(static_cast<S64>(x));
    if (m > NV_WORLD_WIDTH - 1) {
        m = m <= 2LL * NV_WORLD_WIDTH - 1 ? m - NV_WORLD_WIDTH : m % NV_WORLD_WIDTH;
    }
    return static_cast<S32>(x >= 0 ? m : NV_WORLD_WIDTH - m);
}

ERRORCODE nv_CalcRngBrg(const POINT* pFrom, const POINT* pTo, double variation,
                        RANGE_BEARING* pOut) {
    pOut->range = 0.0;
    pOut->bearing = 0.0;
    if (outside(variation, 360.0)) return NV_ERR_ANGLE;
    double trueBearing = 0.0;
    ERRORCODE angleCode = nv_RouteAngle(pFrom, pTo, &trueBearing);
    if (nv_Failed(angleCode)) return angleCode;
    POSITION a{}, b{};
    ERRORCODE e = nv_MeterToDegr(pFrom, &a);
    if (e != NV_OK) return e;
    e = nv_MeterToDegr(pTo, &b);
    if (e != NV_OK) return e;
    e = nv_CalcDistance(&a, &b, trueBearing, &pOut->range);
    if (e != NV_OK) return e;
    double brg = std::fmod(trueBearing - variation, 360.0);
    if (brg < 0.0) brg += 360.0;
    pOut->bearing = brg;
    return angleCode; // success, or the same-point warning with range 0
}

ERRORCODE nv_CenteredSquare(S32 x, S32 y, double halfSide, POINT* pCorner1, POINT* pCorner2) {
    if (outside(y, NV_MAX_Y_BEARING)) return NV_ERR_LATITUDE;
    if (outside(x, NV_MAX_X)) return NV_ERR_LONGITUDE;
    if (!(halfSide >= 0.0 && halfSide <= NV_MAX_NM)) return NV_ERR_DISTANCE;
    POINT c{x, y};
    POSITION p{};
    ERRORCODE e = nv_MeterToDegr(&c, &p);
    if (e != NV_OK) return e;
    double d = halfSide / 60.0;
    POSITION c1{p.lat - d, nv_Coangle(p.lon - d)};
    e = nv_DegrToMeter(&c1, pCorner1);
    if (e != NV_OK) return e;
    POSITION c2{p.lat + d, nv_Coangle(p.lon + d)};
    return nv_DegrToMeter(&c2, pCorner2);
}

ERRORCODE nv_DistCorrection(double latitude, double* pFactor) {
    if (outside(latitude, kMaxLat)) {
        *pFactor = 0.0;
        return NV_ERR_LATITUDE;
    }
    *pFactor = KlatTable[static_cast<U16>(std::fabs(latitude) + 0.5)];
    return NV_OK;
}

double nv_RoundTo360(double a) {
    double r = std::fmod(a, 360.0);
    if (r < 0.0) r += 360.0;
    return r;
}

double nv_Coangle(double a) {
    double r = std::fmod(a, 360.0);
    if (r > 180.0) {
        r -= 360.0;
    } else if (r < -180.0) {
        r += 360.0;
    }
    return r;
}

double nv_MagHead(double heading, double variation) {
    double r = std::fmod(heading - variation, 360.0);
    if (r < 0.0) r += 360.0;
    return r;
}

double nv_TrueHead(double heading, double variation) {
    double r = std::fmod(heading + variation, 360.0);
    if (r < 0.0) r += 360.0;
    return r;
}

ERRORCODE nv_SessToDecm(S32 deg, S32 min, S32 sec, double* pOut) {
    // Magnitudes in 64 bits: negating INT32_MIN overflows in 32.
    S64 d = std::llabs(static_cast<S64>(deg));
    S64 m = std::llabs(static_cast<S64>(min));
    S64 s = std::llabs(static_cast<S64>(sec));
    bool ok = m <= 59 && s <= 59 && (d < 360 || (d == 360 && m == 0 && s == 0));
    if (!ok) {
        *pOut = 0.0;
        return NV_ERR_ANGLE;
    }
    double v =
        static_cast<double>(d) + static_cast<double>(m) / 60.0 + static_cast<double>(s) / 3600.0;
    *pOut = (deg < 0 || min < 0 || sec < 0) ? -v : v;
    return NV_OK;
}

ERRORCODE nv_CalcTimeToGo(const double* pNm, double speedKn, TIME_TO_GO* pOut) {
    *pOut = TIME_TO_GO{};
    double nm = *pNm;
    if (!(std::fabs(speedKn) >= 0.1)) return NV_WARN_SPEED;
    if (!(nm >= 0.0)) return NV_ERR_DISTANCE;
    if (nm <= kEpsilon) return NV_OK;
    double t = nm / std::fabs(speedKn);
    double hours = 0.0;
    double frac = std::modf(t, &hours);
    // A distance far beyond the limit would not fit the hours field.
    pOut->hours = hours >= 2147483647.0 ? 2147483647 : static_cast<S32>(hours);
    double minutes = frac * 60.0;
    int min = static_cast<int>(minutes);
    int sec = static_cast<int>((minutes - min) * 60.0);
    if (sec >= 60) {
        sec = 0;
        ++min;
    }
    pOut->minutes = static_cast<U8>(min);
    pOut->seconds = static_cast<U8>(sec);
    return nm > NV_MAX_NM ? NV_WARN_FAR : NV_OK;
}

ERRORCODE nv_DieselConsumption(double nm, double speedKn, double power, double* pOut) {
    if (!(nm >= 0.0)) {
        *pOut = 0.0;
        return NV_ERR_DISTANCE;
    }
    if (!(std::fabs(speedKn) >= kEpsilon)) {
        // No meaningful consumption without speed: report zero with the warning
        // rather than an infinite quotient.
        *pOut = 0.0;
        return NV_WARN_SPEED;
    }
    if (!(power >= kEpsilon)) {
        *pOut = 0.0;
        return NV_ERR_POWER;
    }
    *pOut = std::floor(0.5 + power * 0.19 * nm / std::fabs(speedKn));
    return nm > NV_MAX_NM ? NV_WARN_FAR : NV_OK;
}

ERRORCODE nv_ExpOfTwo(S32 n, S32* pOut) {
    *pOut = n < 1 ? 0
                  : static_cast<S32>(
                        std::floor(0.5 + std::log(static_cast<double>(n)) * 1.4426950420544162));
    return NV_OK;
}

ERRORCODE nv_CalcAppWind(double angle, double windSpeed, double heading, double boatSpeed,
                         double* pSpeed, double* pAngle, double* pDirection) {
    // The angle is taken in whole degrees; a value beyond the integer range is
    // reduced first so the truncation stays defined.
    double whole =
        std::fabs(angle) < 2147483647.0 ? std::trunc(angle) : std::trunc(std::fmod(angle, 360.0));
    if (!std::isfinite(whole)) whole = 0.0;
    double A = whole > 180.0 ? whole - 360.0 : whole;
    if (windSpeed < kEpsilon) {
        *pSpeed = boatSpeed;
        *pAngle = 0.0;
        *pDirection = heading;
        return NV_OK;
    }
    if (boatSpeed <= kEpsilon) {
        *pSpeed = windSpeed;
        *pAngle = A;
        *pDirection = std::fmod(heading + 360.0 + A, 360.0);
        return NV_OK;
    }
    double X = boatSpeed + windSpeed * std::cos(A * kDegToRad);
    double Y = windSpeed * std::sin(A * kDegToRad);
    *pSpeed = std::sqrt(X * X + Y * Y);
    double result = A;
    if (X > kEpsilon) {
        int t = static_cast<int>(std::atan(Y / X) * kRadToDeg);
        // A wind within a degree of the bow truncates to 0: that is dead ahead,
        // not dead astern, so only a true sign mismatch turns the angle.
        if (A > 0.0 && t < 0) {
            result = t + 180;
        } else if (A < 0.0 && t > 0) {
            result = t - 180;
        } else {
            result = t;
        }
    }
    *pAngle = result;
    *pDirection = std::fmod(heading + 360.0 + result, 360.0);
    return NV_OK;
}

double nv_FeetMeters(double value, BOOLEAN toMetres) {
    return value * (toMetres ? 0.3048000000012192 : 3.280839895);
}
double nv_FathomsMeters(double value, BOOLEAN direction) {
    return value * (direction ? 1.8280867578532185 : 0.54701999);
}
double nv_NMilesKilometers(double value, BOOLEAN kmToNm) {
    return value * (kmToNm ? 0.5398780945933315 : 1.8522700032);
}
double nv_NMilesTMiles(double value, BOOLEAN direction) {
    return value * (direction ? 0.8686663045037588 : 1.1511900425);
}
double nv_LitersGallons(double value, BOOLEAN direction) {
    return value * (direction ? 0.26420009458363386 : 3.78501);
}
