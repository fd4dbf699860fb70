// World Magnetic Model 2015 evaluated by the classic spherical-harmonic
// synthesis (degree and order 12).

#include "nav/maths/magvar.h"

#include <cmath>

namespace {

constexpr int kMaxOrd = 12;
constexpr int kSize = kMaxOrd + 1;

// The model's published coefficients, epoch 2015.0: degree n, order m, main
// field g and h (nT), secular variation of g and h (nT per year).
struct Coefficient {
    int n;
    int m;
    double g, h, gd, hd;
};
constexpr Coefficient kWmm2015[] = {
    {1, 0, -29438.5, 0.0, 10.7, 0.0},   {1, 1, -1501.1, 4796.2, 17.9, -26.8},
    {2, 0, -2445.3, 0.0, -8.6, 0.0},    {2, 1, 3012.5, -2845.6, -3.3, -27.1},
    {2, 2, 1676.6, -642.0, 2.4, -13.3}, {3, 0, 1351.1, 0.0, 3.1, 0.0},
    {3, 1, -2352.3, -115.3, -6.2, 8.4}, {3, 2, 1225.6, 245.0, -0.4, -0.4},
    {3, 3, 581.9, -538.3, -10.4, 2.3},  {4, 0, 907.2, 0.0, -0.4, 0.0},
    {4, 1, 813.7, 283.4, 0.8, -0.6},    {4, 2, 120.3, -188.6, -9.2, 5.3},
    {4, 3, -335.0, 180.9, 4.0, 3.0},    {4, 4, 70.3, -329.5, -4.2, -5.3},
    {5, 0, -232.6, 0.0, -0.2, 0.0},     {5, 1, 360.1, 47.4, 0.1, 0.4},
    {5, 2, 192.4, 196.9, -1.4, 1.6},    {5, 3, -141.0, -119.4, 0.0, -1.1},
    {5, 4, -157.4, 16.1, 1.3, 3.3},     {5, 5, 4.3, 100.1, 3.8, 0.1},
    {6, 0, 69.5, 0.0, -0.5, 0.0},       {6, 1, 67.4, -20.7, -0.2, 0.0},
    {6, 2, 72.8, 33.2, -0.6, -2.2},     {6, 3, -129.8, 58.8, 2.4, -0.7},
    {6, 4, -29.0, -66.5, -1.1, 0.1},    {6, 5, 13.2, 7.3, 0.3, 1.0},
    {6, 6, -70.9, 62.5, 1.5, 1.3},      {7, 0, 81.6, 0.0, 0.2, 0.0},
    {7, 1, -76.1, -54.1, -0.2, 0.7},    {7, 2, -6.8, -19.4, -0.4, 0.5},
    {7, 3, 51.9, 5.6, 1.3, -0.2},       {7, 4, 15.0, 24.4, 0.2, -0.1},
    {7, 5, 9.3, 3.3, -0.4, -0.7},       {7, 6, -2.8, -27.5, -0.9, 0.1},
    {7, 7, 6.7, -2.3, 0.3, 0.1},        {8, 0, 24.0, 0.0, 0.0, 0.0},
    {8, 1, 8.6, 10.2, 0.1, -0.3},       {8, 2, -16.9, -18.1, -0.5, 0.3},
    {8, 3, -3.2, 13.2, 0.5, 0.3},       {8, 4, -20.6, -14.6, -0.2, 0.6},
    {8, 5, 13.3, 16.2, 0.4, -0.1},      {8, 6, 11.7, 5.7, 0.2, -0.2},
    {8, 7, -16.0, -9.1, -0.4, 0.3},     {8, 8, -2.0, 2.2, 0.3, 0.0},
    {9, 0, 5.4, 0.0, 0.0, 0.0},         {9, 1, 8.8, -21.6, -0.1, -0.2},
    {9, 2, 3.1, 10.8, -0.1, -0.1},      {9, 3, -3.1, 11.7, 0.4, -0.2},
    {9, 4, 0.6, -6.8, -0.5, 0.1},       {9, 5, -13.3, -6.9, -0.2, 0.1},
    {9, 6, -0.1, 7.8, 0.1, 0.0},        {9, 7, 8.7, 1.0, 0.0, -0.2},
    {9, 8, -9.1, -3.9, -0.2, 0.4},      {9, 9, -10.5, 8.5, -0.1, 0.3},
    {10, 0, -1.9, 0.0, 0.0, 0.0},       {10, 1, -6.5, 3.3, 0.0, 0.1},
    {10, 2, 0.2, -0.3, -0.1, -0.1},     {10, 3, 0.6, 4.6, 0.3, 0.0},
    {10, 4, -0.6, 4.4, -0.1, 0.0},      {10, 5, 1.7, -7.9, -0.1, -0.2},
    {10, 6, -0.7, -0.6, -0.1, 0.1},     {10, 7, 2.1, -4.1, 0.0, -0.1},
    {10, 8, 2.3, -2.8, -0.2, -0.2},     {10, 9, -1.8, -1.1, -0.1, 0.1},
    {10, 10, -3.6, -8.7, -0.2, -0.1},   {11, 0, 3.1, 0.0, 0.0, 0.0},
    {11, 1, -1.5, -0.1, 0.0, 0.0},      {11, 2, -2.3, 2.1, -0.1, 0.1},
    {11, 3, 2.1, -0.7, 0.1, 0.0},       {11, 4, -0.9, -1.1, 0.0, 0.1},
    {11, 5, 0.6, 0.7, 0.0, 0.0},        {11, 6, -0.7, -0.2, 0.0, 0.0},
    {11, 7, 0.2, -2.1, 0.0, 0.1},       {11, 8, 1.7, -1.5, 0.0, 0.0},
    {11, 9, -0.2, -2.5, 0.0, -0.1},     {11, 10, 0.4, -2.0, -0.1, 0.0},
    {11, 11, 3.5, -2.3, -0.1, -0.1},    {12, 0, -2.0, 0.0, 0.1, 0.0},
    {12, 1, -0.3, -1.0, 0.0, 0.0},      {12, 2, 0.4, 0.5, 0.0, 0.0},
    {12, 3, 1.3, 1.8, 0.1, -0.1},       {12, 4, -0.9, -2.2, -0.1, 0.0},
    {12, 5, 0.9, 0.3, 0.0, 0.0},        {12, 6, 0.1, 0.7, 0.1, 0.0},
    {12, 7, 0.5, -0.1, 0.0, 0.0},       {12, 8, -0.4, 0.3, 0.0, 0.0},
    {12, 9, -0.4, 0.2, 0.0, 0.0},       {12, 10, 0.2, -0.9, 0.0, 0.0},
    {12, 11, -0.9, -0.2, 0.0, 0.0},     {12, 12, 0.0, 0.7, 0.0, 0.0},
};
static_assert(sizeof(kWmm2015) / sizeof(kWmm2015[0]) == 90, "degree 12 has 90 coefficients");

constexpr double kEpochYearsSince1970 = 45.0;
// 1 / 31,556,926 s: the mean tropical year of 365.2422 days, not the Julian
// year of 31,557,600 s (whose reciprocal is 3.1688088e-8).
constexpr double kYearsPerSecond = 3.168876464081849e-8;
constexpr double kMaxYearsAfterEpoch = 5.0;

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951307855;
constexpr double kRefRadius = 6371.2; // km
// WGS 84 in km powers.
constexpr double kA2 = 40680631.59076899;
constexpr double kB2 = 40408299.98408706;
constexpr double kC2 = 272331.6066819355; // a^2 - b^2
constexpr double kA4 = 1654913786623872.3;
constexpr double kC4 = 22083079019902.25; // a^4 - b^4

// Coefficients multiplied by the Schmidt semi-normalisation factors:
// c[m][n] = g(n, m), c[n][m-1] = h(n, m); cd likewise for the yearly rates.
// k holds the recursion factors of the associated Legendre functions.
struct Model {
    double c[kSize][kSize] = {};
    double cd[kSize][kSize] = {};
    double k[kSize][kSize] = {};
};

Model build_model() {
    Model md;
    for (const Coefficient& co : kWmm2015) {
        md.c[co.m][co.n] = co.g;
        md.cd[co.m][co.n] = co.gd;
        if (co.m != 0) {
            md.c[co.n][co.m - 1] = co.h;
            md.cd[co.n][co.m - 1] = co.hd;
        }
    }
    double snorm[kSize][kSize] = {}; // [m][n]
    snorm[0][0] = 1.0;
    for (int n = 1; n <= kMaxOrd; ++n) {
        snorm[0][n] = snorm[0][n - 1] * (2.0 * n - 1.0) / n;
        int j = 2;
        for (int m = 0; m <= n; ++m) {
            md.k[m][n] =
                static_cast<double>((n - 1) * (n - 1) - m * m) / ((2 * n - 1) * (2 * n - 3));
            if (m > 0) {
                double flnmj = static_cast<double>((n - m + 1) * j) / (n + m);
                snorm[m][n] = snorm[m - 1][n] * std::sqrt(flnmj);
                j = 1;
                md.c[n][m - 1] *= snorm[m][n];
                md.cd[n][m - 1] *= snorm[m][n];
            }
            md.c[m][n] *= snorm[m][n];
            md.cd[m][n] *= snorm[m][n];
        }
    }
    md.k[1][1] = 0.0;
    return md;
}

const Model& model() {
    static const Model md = build_model(); // built once, thread-safe
    return md;
}

} // namespace

double dMagneticVariation(double alt, double lat, double lon, U32 u32time) {
    const Model& md = model();

    double dt = u32time * kYearsPerSecond - kEpochYearsSince1970;
    if (dt < 0.0) dt = 0.0;
    if (dt > kMaxYearsAfterEpoch) dt = kMaxYearsAfterEpoch;

    // Working arrays live on the stack: the NMEA task and the boat simulator
    // call this concurrently.
    double p[kSize][kSize] = {}; // [m][n]
    double dp[kSize][kSize] = {};
    double tc[kSize][kSize] = {};
    double sp[kSize] = {};
    double cp[kSize] = {};
    double pp[kSize] = {};
    p[0][0] = 1.0;
    cp[0] = 1.0;
    pp[0] = 1.0;

    double rlat = lat * kDegToRad;
    double rlon = lon * kDegToRad;
    double srlat = std::sin(rlat);
    double crlat = std::cos(rlat);
    double srlat2 = srlat * srlat;
    double crlat2 = crlat * crlat;
    sp[1] = std::sin(rlon);
    cp[1] = std::cos(rlon);

    // Geodetic to spherical coordinates on the WGS 84 ellipsoid.
    double q = std::sqrt(kA2 - kC2 * srlat2);
    double q1 = alt * q;
    double q2 = ((q1 + kA2) / (q1 + kB2)) * ((q1 + kA2) / (q1 + kB2));
    double ct = srlat / std::sqrt(q2 * crlat2 + srlat2);
    double st = std::sqrt(1.0 - ct * ct);
    double r = std::sqrt(alt * alt + 2.0 * q1 + (kA4 - kC4 * srlat2) / (q * q));
    double d = std::sqrt(kA2 * crlat2 + kB2 * srlat2);
    double ca = (alt + d) / r;
    double sa = kC2 * crlat * srlat / (r * d);

    for (int m = 2; m <= kMaxOrd; ++m) {
        sp[m] = sp[1] * cp[m - 1] + cp[1] * sp[m - 1];
        cp[m] = cp[1] * cp[m - 1] - sp[1] * sp[m - 1];
    }

    double aor = kRefRadius / r;
    double ar = aor * aor;
    double br = 0.0, bt = 0.0, bp = 0.0, bpp = 0.0;
    for (int n = 1; n <= kMaxOrd; ++n) {
        ar *= aor;
        for (int m = 0; m <= n; ++m) {
            if (n == m) {
                p[m][n] = st * p[m - 1][n - 1];
                dp[m][n] = st * dp[m - 1][n - 1] + ct * p[m - 1][n - 1];
            } else if (n == 1 && m == 0) {
                p[m][n] = ct * p[m][n - 1];
                dp[m][n] = ct * dp[m][n - 1] - st * p[m][n - 1];
            } else {
                if (m > n - 2) {
                    p[m][n - 2] = 0.0;
                    dp[m][n - 2] = 0.0;
                }
                p[m][n] = ct * p[m][n - 1] - md.k[m][n] * p[m][n - 2];
                dp[m][n] = ct * dp[m][n - 1] - st * p[m][n - 1] - md.k[m][n] * dp[m][n - 2];
            }

            tc[m][n] = md.c[m][n] + dt * md.cd[m][n];
            if (m != 0) tc[n][m - 1] = md.c[n][m - 1] + dt * md.cd[n][m - 1];

            double par = ar * p[m][n];
            double temp1, temp2;
            if (m == 0) {
                temp1 = tc[m][n] * cp[m];
                temp2 = tc[m][n] * sp[m];
            } else {
                temp1 = tc[m][n] * cp[m] + tc[n][m - 1] * sp[m];
                temp2 = tc[m][n] * sp[m] - tc[n][m - 1] * cp[m];
            }
            bt -= ar * temp1 * dp[m][n];
            bp += m * temp2 * par;
            br += (n + 1) * temp1 * par;

            // At a geographic pole the east component comes from the pole terms.
            if (st == 0.0 && m == 1) {
                pp[n] = n == 1 ? pp[n - 1] : ct * pp[n - 1] - md.k[m][n] * pp[n - 2];
                bpp += m * temp2 * ar * pp[n];
            }
        }
    }
    bp = st == 0.0 ? bpp : bp / st;

    // Rotate the spherical components into the geodetic frame.
    double bx = -bt * ca - br * sa;
    double by = bp;
    return std::atan2(by, bx) * kRadToDeg;
}
