// Datum shifts by the standard Molodensky transformation (see datum.h).

#include "nav/maths/datum.h"
#include "nav/maths/datum_internal.h"

#include <cmath>

namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;
constexpr double kWgs84A = 6378137.0;
constexpr double kWgs84F = 0.00335281066474748;

// An ellipsoid from its semi-major axis and inverse flattening, in the stored
// form (a, first eccentricity squared, flattening).
constexpr ELLIPSOID_PARAM ell(ELLIPSOID id, double a, double invF) {
    double f = 1.0 / invF;
    return ELLIPSOID_PARAM{id, ELLIPSOID_SPEC{a, 2.0 * f - f * f, f}};
}

// The published parameters of each named ellipsoid. Only looked up and copied
// along; the shift itself works from the deltas of the datum table.
constexpr ELLIPSOID_PARAM ellipsoid[28] = {
    ell(_AIRY, 6377563.396, 299.3249646),
    ell(_MODIFIED_AIRY, 6377340.189, 299.3249646),
    ell(_AUSTRALIAN_NATIONAL, 6378160.0, 298.25),
    ell(_BESSEL_1841, 6377397.155, 299.1528128),
    ell(_BESSEL_1841_NAMBIA, 6377483.865, 299.1528128),
    ell(_CLARKE_1866, 6378206.4, 294.9786982),
    ell(_CLARKE_1880, 6378249.145, 293.465),
    ell(_EVEREST_INDIA_1830, 6377276.345, 300.8017),
    ell(_EVEREST_INDIA_1956, 6377301.243, 300.8017),
    ell(_EVEREST_MALAYSIA_1948, 6377304.063, 300.8017),
    ell(_EVEREST_MALAYSIA_1969, 6377295.664, 300.8017),
    ell(_EVEREST_BRUNEI, 6377298.556, 300.8017),
    ell(_EVEREST_PAKISTAN, 6377309.613, 300.8017),
    ell(_FISCHER_1960, 6378166.0, 298.3),
    ell(_MODIFIED_FISCHER_1960, 6378155.0, 298.3),
    ell(_FISCHER_1968, 6378150.0, 298.3),
    ell(_GRS_1967, 6378160.0, 298.247167427),
    ell(_GRS_1980, 6378137.0, 298.257222101),
    ell(_HELMERT_1906, 6378200.0, 298.3),
    ell(_HOUGH, 6378270.0, 297.0),
    ell(_INTERNATIONAL, 6378388.0, 297.0),
    ell(_KRASSOVSKY, 6378245.0, 298.3),
    ell(_SOUTH_AMERICAN_1969, 6378160.0, 298.25),
    ell(_WGS_60, 6378165.0, 298.3),
    ell(_WGS_66, 6378145.0, 298.25),
    ell(_WGS_72, 6378135.0, 298.26),
    ell(_WGS_84, 6378137.0, 298.257223563),
    ELLIPSOID_PARAM{_NO_MORE_ELLIPSOIDS, ELLIPSOID_SPEC{0.0, 0.0, 0.0}},
};

// The datums with their own deltas; every other datum ends at the last row
// (zero deltas) and is not shifted.
constexpr GEODETIC_DATUM GeodeticDatum[31] = {
    {DATUM_WGS_84, _WGS_84, {0, 0, 0, 0, 0}},
    {DATUM_Chatham_1971, _INTERNATIONAL, {-251, -0.14192702, 175, -38, 113}},
    {DATUM_European_1950_mean, _INTERNATIONAL, {-251, -0.14192702, -87, -98, -121}},
    {DATUM_European_1979_mean, _INTERNATIONAL, {-251, -0.14192702, -86, -98, -119}},
    {DATUM_Ireland_1965, _MODIFIED_AIRY, {796.811, 0.11960023, 506, -122, 611}},
    {DATUM_Ordnance_Survey_of_Great_Britain_36, _AIRY, {573.604, 0.11960023, 375, -111, 431}},
    {DATUM_Rome_1940, _INTERNATIONAL, {-251, -0.14192702, -225, -65, 9}},
    {DATUM_Australian_Geodetic_1966, _AUSTRALIAN_NATIONAL, {-23, -0.00081204, -133, -48, 148}},
    {DATUM_Australian_Geodetic_1984, _AUSTRALIAN_NATIONAL, {-23, -0.00081204, -134, -48, 149}},
    {DATUM_Swiss_CH_1903, _BESSEL_1841, {739.845, 0.10037483, 674, 15, 405}},
    {DATUM_Bermuda_1957, _CLARKE_1866, {-69.4, -0.37264639, -73, 213, 296}},
    {DATUM_Cape_Canaveral_Mean, _CLARKE_1866, {-69.4, -0.37264639, -2, 151, 181}},
    {DATUM_Geodetic_Datum_1949, _INTERNATIONAL, {-251, -0.14192702, 84, -22, 209}},
    {DATUM_LC_5_Astro, _CLARKE_1866, {-69.4, -0.37264639, 42, 124, 147}},
    {DATUM_North_American_1927_Alaska, _CLARKE_1866, {-69.4, -0.37264639, -5, 135, 172}},
    {DATUM_North_American_1927_Bahamas, _CLARKE_1866, {-69.4, -0.37264639, -4, 154, 178}},
    {DATUM_North_American_1927_Canada_Mean, _CLARKE_1866, {-69.4, -0.37264639, -10, 158, 187}},
    {DATUM_North_American_1927_Canal_Zone, _CLARKE_1866, {-69.4, -0.37264639, 0, 125, 201}},
    {DATUM_North_American_1927_Carribean, _CLARKE_1866, {-69.4, -0.37264639, -3, 142, 183}},
    {DATUM_North_American_1927_Central_America, _CLARKE_1866, {-69.4, -0.37264639, 0, 125, 194}},
    {DATUM_North_American_1927_Cuba, _CLARKE_1866, {-69.4, -0.37264639, -9, 152, 178}},
    {DATUM_North_American_1927_Greenland, _CLARKE_1866, {-69.4, -0.37264639, 11, 114, 195}},
    {DATUM_North_American_1927_Mean, _CLARKE_1866, {-69.4, -0.37264639, -8, 160, 176}},
    {DATUM_North_American_1927_Mexico, _CLARKE_1866, {-69.4, -0.37264639, -12, 130, 190}},
    {DATUM_North_American_1927_San_Salvador, _CLARKE_1866, {-69.4, -0.37264639, 1, 140, 165}},
    {DATUM_North_American_1983, _GRS_1980, {0, -0.00000016, 0, 0, 0}},
    {DATUM_Old_Hawaiian_Mean, _CLARKE_1866, {-69.4, -0.37264639, 61, -285, -181}},
    {DATUM_Puerto_Rico, _CLARKE_1866, {-69.4, -0.37264639, 11, 72, -101}},
    {DATUM_South_American_1969_Mean, _SOUTH_AMERICAN_1969, {-23, -0.00081204, -57, 1, -41}},
    {DATUM_Tokyo_Mean, _BESSEL_1841, {739.845, 0.10037483, -148, 507, 685}},
    {NO_MORE_DATUMS, _WGS_84, {0, 0, 0, 0, 0}},
};

// Datums that coincide with WGS 84 as far as the unit is concerned.
bool datum_is_identity(DATUM_PLANE dp) {
    return dp == DATUM_WGS_84 || dp == DATUM_Ghana || dp == DATUM_Montjong_Lowe ||
           dp == DATUM_Sierra_Leone_1960;
}

DATUM_INFO datum_info(DATUM_PLANE dp) {
    const GEODETIC_DATUM* row = datum_Lookup(dp);
    return DATUM_INFO{row->deltas, datum_Ellipsoid(row->ellipsoid)->spec};
}

// Back into (-180, 180]. A single turn is all a shift can add; the general
// reduction only guards against a meaningless input such as a pole.
double wrap_longitude(double lon) {
    if (lon > 180.0) {
        lon -= 360.0;
    } else if (lon <= -180.0) {
        lon += 360.0;
    }
    if (lon > 180.0 || lon <= -180.0) {
        lon = std::remainder(lon, 360.0);
        if (lon <= -180.0) lon += 360.0;
    }
    return lon;
}

void shift(DATUM_PLANE dp, double latDeg, double lonDeg, double sign, double* pLatDeg,
           double* pLonDeg) {
    if (datum_is_identity(dp)) {
        *pLatDeg = latDeg;
        *pLonDeg = lonDeg;
        return;
    }
    DATUM_INFO info = datum_info(dp);
    GEODETIC_POSITION pos{latDeg * kDegToRad, lonDeg * kDegToRad, 0.0};
    POSITION_DELTAS d{};
    datum_Molodensky(&info, &pos, &d);
    *pLatDeg = (pos.lat + sign * d.d_phi) * kRadToDeg;
    *pLonDeg = wrap_longitude((pos.lon + sign * d.d_lambda) * kRadToDeg);
}

} // namespace

const GEODETIC_DATUM* datum_Lookup(DATUM_PLANE dp) {
    if (dp == DATUM_Chatham_1971) return &GeodeticDatum[1];
    int i = 2;
    while (GeodeticDatum[i].datum != dp && GeodeticDatum[i].datum <= DATUM_Zanderij)
        ++i;
    return &GeodeticDatum[i];
}

const ELLIPSOID_PARAM* datum_Ellipsoid(ELLIPSOID id) {
    int i = 0;
    while (ellipsoid[i].Id != id && ellipsoid[i].Id <= _WGS_84)
        ++i;
    return &ellipsoid[i];
}

void datum_Molodensky(const DATUM_INFO* pInfo, const GEODETIC_POSITION* pPos,
                      POSITION_DELTAS* pOut) {
    const ELLIPSOID_DELTAS& dl = pInfo->deltas;
    double dfScaled = dl.df * 0.0001;
    double f = kWgs84F - dfScaled; // local flattening
    double e2 = (2.0 - f) * f;
    double a = kWgs84A - dl.da; // local semi-major axis
    double b = (1.0 - f) * a;
    double h = pPos->alt;

    double sinPhi = std::sin(pPos->lat);
    double cosPhi = std::cos(pPos->lat);
    double sinLam = std::sin(pPos->lon);
    double cosLam = std::cos(pPos->lon);
    double w2 = 1.0 - e2 * sinPhi * sinPhi;
    double N = a / std::sqrt(w2);
    double M = (1.0 - e2) * a / std::pow(w2, 1.5);

    pOut->d_phi = (-sinPhi * cosLam * dl.dx - sinPhi * sinLam * dl.dy + cosPhi * dl.dz +
                   e2 * sinPhi * cosPhi * N * dl.da / a +
                   sinPhi * cosPhi * dfScaled * (M * a / b + N * b / a)) /
                  (M + h);
    pOut->d_lambda = (-sinLam * dl.dx + cosLam * dl.dy) / ((N + h) * cosPhi);
    pOut->dh = cosPhi * cosLam * dl.dx + cosPhi * sinLam * dl.dy + sinPhi * dl.dz -
               (a / N) * dl.da + sinPhi * sinPhi * dfScaled * N * b / a;
}

void Datum_2_WGS84(DATUM_PLANE dp, double WLatDeg, double WLonDeg, double* pLatDeg,
                   double* pLonDeg) {
    shift(dp, WLatDeg, WLonDeg, 1.0, pLatDeg, pLonDeg);
}

void WGS84_2_Datum(double WLatDeg, double WLonDeg, double* pLatDeg, double* pLonDeg,
                   DATUM_PLANE dp) {
    shift(dp, WLatDeg, WLonDeg, -1.0, pLatDeg, pLonDeg);
}
