// WGS-84 latitude and longitude to UTM easting and northing in a given zone
// and back (the transverse Mercator series about the zone's meridian, with
// a forward-checked refinement of the inverse).
#include "lakechart/lakechart_internal.h"

#include "core/runtime/ls_fs.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

struct Ellipsoid {
    int id;
    const char* name;
    double radius;
    double eccSquared;
};

constexpr Ellipsoid ellipsoid[] = {
    {0, "Placeholder", 0, 0},
    {1, "Airy", 6377563, 0.00667054},
    {2, "Australian National", 6378160, 0.006694542},
    {3, "Bessel 1841", 6377397, 0.006674372},
    {4, "Bessel 1841 (Nambia) ", 6377484, 0.006674372},
    {5, "Clarke 1866", 6378206, 0.006768658},
    {6, "Clarke 1880", 6378249, 0.006803511},
    {7, "Everest", 6377276, 0.006637847},
    {8, "Fischer 1960 (Mercury) ", 6378166, 0.006693422},
    {9, "Fischer 1968", 6378150, 0.006693422},
    {10, "GRS 1967", 6378160, 0.006694605},
    {11, "GRS 1980", 6378137, 0.00669438},
    {12, "Helmert 1906", 6378200, 0.006693422},
    {13, "Hough", 6378270, 0.00672267},
    {14, "International", 6378388, 0.00672267},
    {15, "Krassovsky", 6378245, 0.006693422},
    {16, "Modified Airy", 6377340, 0.00667054},
    {17, "Modified Everest", 6377304, 0.006637847},
    {18, "Modified Fischer 1960", 6378155, 0.006693422},
    {19, "South American 1969", 6378160, 0.006694542},
    {20, "WGS 60", 6378165, 0.006693422},
    {21, "WGS 66", 6378145, 0.006694542},
    {22, "WGS-72", 6378135, 0.006694318},
    {23, "WGS-84", 6378137, 0.00669438},
};
constexpr int kWgs84 = 23;
constexpr double k0 = 0.9996;
constexpr double kDeg = M_PI / 180.0;

int natural_zone(double lat, double lon) {
    int zone = static_cast<int>((lon + 180) / 6) + 1;
    if (lat >= 56.0 && lat < 64.0 && lon >= 3.0 && lon < 12.0) zone = 32;
    if (lat >= 72.0 && lat < 84.0) {
        if (lon >= 0.0 && lon < 9.0)
            zone = 31;
        else if (lon >= 9.0 && lon < 21.0)
            zone = 33;
        else if (lon >= 21.0 && lon < 33.0)
            zone = 35;
        else if (lon >= 33.0 && lon < 42.0)
            zone = 37;
    }
    return zone;
}

const Ellipsoid& pick(int index) {
    return ellipsoid[index >= 1 && index <= kWgs84 ? index : kWgs84];
}

} // namespace

char UTMLetterDesignator(double lat) {
    if (lat >= 72 && lat <= 84) return 'X';
    static const char bands[] = "CDEFGHJKLMNPQRSTUVW";
    if (lat >= -80 && lat < 72) return bands[static_cast<int>(std::floor((lat + 80) / 8))];
    return 'Z';
}

void LLtoUTM(int index, double lat, double lon, double* northing, double* easting, int zone,
             char* zoneText, int hemisphere) {
    const Ellipsoid& el = pick(index);
    const double a = el.radius, e2 = el.eccSquared;
    const double lonN = (lon + 180) - std::trunc((lon + 180) / 360) * 360 - 180;
    if (zoneText != nullptr)
        std::snprintf(zoneText, 5, "%d%c", natural_zone(lat, lonN) % 100, UTMLetterDesignator(lat));
    const double phi = lat * kDeg;
    const double lambda0 = (zone * 6 - 183) * kDeg;
    const double ep2 = e2 / (1 - e2);
    const double N = a / std::sqrt(1 - e2 * std::sin(phi) * std::sin(phi));
    const double T = std::tan(phi) * std::tan(phi);
    const double C = ep2 * std::cos(phi) * std::cos(phi);
    const double A = std::cos(phi) * (lonN * kDeg - lambda0);
    const double M =
        a * ((1 - e2 / 4 - 3 * e2 * e2 / 64 - 5 * e2 * e2 * e2 / 256) * phi -
             (3 * e2 / 8 + 3 * e2 * e2 / 32 + 45 * e2 * e2 * e2 / 1024) * std::sin(2 * phi) +
             (15 * e2 * e2 / 256 + 45 * e2 * e2 * e2 / 1024) * std::sin(4 * phi) -
             (35 * e2 * e2 * e2 / 3072) * std::sin(6 * phi));
    *easting = k0 * N *
                   (A + (1 - T + C) * A * A * A / 6 +
                    (5 - 18 * T + T * T + 72 * C - 58 * ep2) * A * A * A * A * A / 120) +
               500000.0;
    *northing =
        k0 * (M + N * std::tan(phi) *
                      (A * A / 2 + (5 - T + 9 * C + 4 * C * C) * A * A * A * A / 24 +
                       (61 - 58 * T + T * T + 600 * C - 330 * ep2) * A * A * A * A * A * A / 720));
    if (hemisphere < 1) *northing += 10000000.0;
}

void UTMtoLL(int index, double northing, double easting, int zone, int hemisphere, double* lat,
             double* lon) {
    const Ellipsoid& el = pick(index);
    const double a = el.radius, e2 = el.eccSquared;
    const double ep2 = e2 / (1 - e2);
    const double e1 = (1 - std::sqrt(1 - e2)) / (1 + std::sqrt(1 - e2));
    const double x = easting - 500000.0;
    const double y = hemisphere < 1 ? northing - 10000000.0 : northing;
    const double lon0 = zone * 6 - 183;
    const double mu = (y / k0) / (a * (1 - e2 / 4 - 3 * e2 * e2 / 64 - 5 * e2 * e2 * e2 / 256));
    const double phi1 = mu + (3 * e1 / 2 - 27 * e1 * e1 * e1 / 32) * std::sin(2 * mu) +
                        (21 * e1 * e1 / 16 - 55 * e1 * e1 * e1 * e1 / 32) * std::sin(4 * mu) +
                        (151 * e1 * e1 * e1 / 96) * std::sin(6 * mu);
    const double s = std::sin(phi1);
    const double N1 = a / std::sqrt(1 - e2 * s * s);
    const double T1 = std::tan(phi1) * std::tan(phi1);
    const double C1 = ep2 * std::cos(phi1) * std::cos(phi1);
    const double R1 = a * (1 - e2) / std::pow(1 - e2 * s * s, 1.5);
    const double D = x / (N1 * k0);
    double la = phi1 - (N1 * std::tan(phi1) / R1) *
                           (D * D / 2 -
                            (5 + 3 * T1 + 10 * C1 - 4 * C1 * C1 - 9 * ep2) * D * D * D * D / 24 +
                            (61 + 90 * T1 + 298 * C1 + 45 * T1 * T1 - 252 * ep2 - 3 * C1 * C1) * D *
                                D * D * D * D * D / 720);
    la /= kDeg;
    double lo =
        (D - (1 + 2 * T1 + C1) * D * D * D / 6 +
         (5 - 2 * C1 + 28 * T1 - 3 * C1 * C1 + 8 * ep2 + 24 * T1 * T1) * D * D * D * D * D / 120) /
        std::cos(phi1);
    lo = lon0 + lo / kDeg;
    const bool wrongSide = hemisphere >= 1 ? la < -45 : (hemisphere == 0 ? la > 45 : la < -45);
    if (std::fabs(lo - lon0) <= 60 && !wrongSide && std::fabs(la) <= 90 && std::fabs(lo) <= 180) {
        for (int step = 0; step < 3; ++step) {
            double n0, e0;
            LLtoUTM(index, la, lo, &n0, &e0, zone, nullptr, hemisphere);
            const double de = easting - e0, dn = northing - n0;
            if (de * de + dn * dn < 0.0025) break;
            double nLat, eLat, nLon, eLon;
            LLtoUTM(index, la + 0.001, lo, &nLat, &eLat, zone, nullptr, hemisphere);
            LLtoUTM(index, la, lo + 0.001, &nLon, &eLon, zone, nullptr, hemisphere);
            const double a11 = eLat - e0, a12 = eLon - e0, a21 = nLat - n0, a22 = nLon - n0;
            const double det = a11 * a22 - a12 * a21;
            if (det == 0) break;
            la += 0.001 * (de * a22 - a12 * dn) / det;
            lo += 0.001 * (a11 * dn - de * a21) / det;
        }
    }
    *lat = la;
    *lon = lo;
}

int Convert_Geodetic_To_UTM(double lat, double lon, int zone, int* zoneNumber, double* easting,
                            double* northing, int hemisphere) {
    char text[8] = "";
    LLtoUTM(kWgs84, lat, lon, northing, easting, zone, text, hemisphere);
    if (zoneNumber != nullptr) *zoneNumber = std::atoi(text);
    return 0;
}

bool cl_geo_to_grid(double lat, double lon, int zone, int hemisphere, double* easting,
                    double* northing) {
    if (!std::isfinite(lat) || !std::isfinite(lon) || std::fabs(lat) > 90 || zone < 1 || zone > 60)
        return false;
    const double lonN = (lon + 180) - std::trunc((lon + 180) / 360) * 360 - 180;
    if (std::fabs(lonN - (zone * 6 - 183)) > 60) return false;
    double e, n;
    Convert_Geodetic_To_UTM(lat, lon, zone, nullptr, &e, &n, hemisphere);
    // Positions the int metres of the grid cannot hold (near a pole the
    // series runs away).
    if (!std::isfinite(e) || !std::isfinite(n) || std::fabs(e) > 1e9 || std::fabs(n) > 1e9)
        return false;
    *easting = e;
    *northing = n;
    return true;
}

void ConvertLatLontoUTM(DPOINT* point, int zone, char* zoneText, int hemisphere) {
    double easting = 0, northing = 0;
    LLtoUTM(kWgs84, point->y, point->x, &northing, &easting, zone, zoneText, hemisphere);
    point->x = easting;
    point->y = northing;
}

void ConvertUTMtoLatLon(DPOINT* point, int zone, int hemisphere) {
    double lat = 0, lon = 0;
    UTMtoLL(kWgs84, point->y, point->x, zone, hemisphere, &lat, &lon);
    point->x = lon;
    point->y = lat;
}

namespace {

// Truncation toward zero that stays defined for what the series gives far
// from the zone: saturated at the int range, 0 for a value that is not a
// number.
int truncate_metres(double v) {
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(v);
}

} // namespace

int GeoToBitmapCoord(double lat, double lon, int zone, int* easting, int* northing) {
    double e = 0, n = 0;
    Convert_Geodetic_To_UTM(lat, lon, zone, nullptr, &e, &n, g_card.hemisphere);
    *easting = truncate_metres(e);
    *northing = truncate_metres(n);
    return 0;
}

// ---- Local grid correction ("LLTRAN.txt" of the card folder) ----------------

namespace {

constexpr int kGridHeaderBytes = 100;

struct GridCell {
    bool valid;
    double xMin, yMin, xMax, yMax, BASX, BASY, A1, B1, C1, A2, B2, C2;
};
GridCell s_gridCell{};

void cell_apply(const GridCell& c, DPOINT* p) {
    const double dx = p->x - c.BASX, dy = p->y - c.BASY;
    p->x = c.A1 + c.B1 * dx + c.C1 * dy;
    p->y = c.A2 + c.C2 * dx + c.B2 * dy;
}

// The cell of the file that holds the point, parsed; false (nothing
// changed) for a missing or short file, a header or record that does not
// parse, or a point outside the grid.
bool load_cell(const DPOINT* p, GridCell* out) {
    char path[sizeof(g_card.path) + 16];
    std::snprintf(path, sizeof(path), "%sLLTRAN.txt", g_card.path);
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return false;
    bool ok = false;
    char header[kGridHeaderBytes + 1] = {};
    int n = 0, recordBytes = 0;
    double cellW = 0, cellH = 0, originX = 0, originY = 0;
    char* record = nullptr;
    if (std::fread(header, 1, kGridHeaderBytes, f) == kGridHeaderBytes &&
        std::sscanf(header, "%i %i %lf %lf %lf %lf", &n, &recordBytes, &cellW, &cellH, &originX,
                    &originY) == 6 &&
        n > 0 && recordBytes > 2 && cellW != 0 && cellH != 0) {
        // A cell index is 0 .. n - 1: index n would name the first cell of
        // the next row.
        const double row = std::trunc((p->y - originY) / cellH);
        const double col = std::trunc((p->x - originX) / cellW);
        if (row >= 0 && row < n && col >= 0 && col < n) {
            const long long k = static_cast<long long>(col) + static_cast<long long>(row) * n;
            const long long at = kGridHeaderBytes + k * recordBytes; // n, row, col < 2^31
            record = static_cast<char*>(cl_malloc_checked(static_cast<long long>(recordBytes) + 1));
            if (record != nullptr && at <= LONG_MAX &&
                std::fseek(f, static_cast<long>(at), SEEK_SET) == 0 &&
                std::fread(record, 1, static_cast<size_t>(recordBytes), f) ==
                    static_cast<size_t>(recordBytes)) {
                record[recordBytes] = '\0';
                GridCell c{};
                double unused = 0;
                ok = std::sscanf(record + 2, "%lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf",
                                 &c.xMin, &c.yMin, &c.xMax, &c.yMax, &c.BASX, &c.BASY, &c.A1, &c.B1,
                                 &c.C1, &c.A2, &c.B2, &c.C2, &unused) >= 12;
                c.valid = ok;
                if (ok) *out = c;
            }
        }
    }
    if (record != nullptr) cl_free(record);
    LS_fclose(f);
    return ok;
}

} // namespace

void ConvertUTMtoLatLon_grid(DPOINT* point, int reload) {
    const auto cell_holds = [](const GridCell& c, const DPOINT* p) {
        return c.valid && p->x >= c.xMin && p->x <= c.xMax && p->y >= c.yMin && p->y <= c.yMax;
    };
    if (reload == 0 && cell_holds(s_gridCell, point)) {
        cell_apply(s_gridCell, point);
        return;
    }
    GridCell c{};
    if (!load_cell(point, &c)) return;
    s_gridCell = c;
    if (cell_holds(s_gridCell, point)) cell_apply(s_gridCell, point);
}
