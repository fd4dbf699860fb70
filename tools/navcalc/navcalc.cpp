// navcalc: the unit's navigation maths from the command line.
//
//   navcalc deg2mm LAT LON                 degrees to map metres
//   navcalc mm2deg X Y                     map metres to degrees
//   navcalc datum N LAT LON [-r]           datum N to WGS 84 (-r: WGS 84 to datum N)
//   navcalc magvar LAT LON DATE [ALT_KM]   magnetic variation; DATE is YYYY-MM-DD,
//                                          YYYY-MM-DDTHH:MM:SS or seconds since 1970
//   navcalc rhumb LAT1 LON1 LAT2 LON2 [VAR]   range (nm) and bearing through map metres
//   navcalc polar LAT LON RANGE_NM BEARING    the point at a range and bearing
//   navcalc postext lat|lon VALUE [dd|dm|dms] [nospace]   position text
//   navcalc postext parse lat|lon TEXT        position text back to degrees
//
// Results go to standard output, one line; a failure of the maths prints its
// code to standard error and exits with 1, a bad command line exits with 2.
// Position texts are shown and read in UTF-8: the unit's degree mark (0xBA of
// its character set) is written as "º"; "º" and "°" are both read as it.

#include "nav/maths/datum.h"
#include "nav/maths/magvar.h"
#include "nav/maths/nv_navig.h"
#include "nav/maths/u_nav_position.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

constexpr U32 kLat = 19; // D_POSITION_LAT
constexpr U32 kLon = 20; // D_POSITION_LON

int usage() {
    std::fputs("usage: navcalc deg2mm LAT LON | mm2deg X Y | datum N LAT LON [-r] |\n"
               "       magvar LAT LON DATE [ALT_KM] | rhumb LAT1 LON1 LAT2 LON2 [VAR] |\n"
               "       polar LAT LON RANGE_NM BEARING |\n"
               "       postext lat|lon VALUE [dd|dm|dms] [nospace] | postext parse lat|lon TEXT\n",
               stderr);
    return 2;
}

bool number(const char* s, double* out) {
    char* end = nullptr;
    errno = 0;
    *out = std::strtod(s, &end);
    return end != s && *end == '\0' && errno == 0;
}

bool integer(const char* s, long long* out) {
    char* end = nullptr;
    errno = 0;
    *out = std::strtoll(s, &end, 10);
    return end != s && *end == '\0' && errno == 0;
}

int failed(ERRORCODE e) {
    std::fprintf(stderr, "navcalc: error 0x%X\n", static_cast<unsigned>(e));
    return 1;
}

// Seconds since 1970 from YYYY-MM-DD[THH:MM:SS] or a plain number of seconds.
bool date_seconds(const char* s, U32* out) {
    long long secs = 0;
    if (integer(s, &secs)) {
        if (secs < 0 || secs > 0xFFFFFFFFLL) return false;
        *out = static_cast<U32>(secs);
        return true;
    }
    std::tm tm{};
    int n = std::sscanf(s, "%d-%d-%dT%d:%d:%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                        &tm.tm_min, &tm.tm_sec);
    if (n != 3 && n != 6) return false;
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    time_t t = timegm(&tm);
    if (t < 0 || t > 0xFFFFFFFFLL) return false;
    *out = static_cast<U32>(t);
    return true;
}

std::string to_utf8(const char* s) {
    std::string out;
    for (; *s != '\0'; ++s)
        out += *s == NAV_DEGREE_MARK ? std::string("\u00BA") : std::string(1, *s);
    return out;
}

std::string from_utf8(std::string s) {
    for (const char* mark : {"\u00BA", "\u00B0"}) {
        for (size_t i; (i = s.find(mark)) != std::string::npos;)
            s.replace(i, std::strlen(mark), 1, NAV_DEGREE_MARK);
    }
    return s;
}

bool kind(const char* s, U32* out) {
    if (std::strcmp(s, "lat") == 0) {
        *out = kLat;
    } else if (std::strcmp(s, "lon") == 0) {
        *out = kLon;
    } else {
        return false;
    }
    return true;
}

int cmd_deg2mm(int argc, char** argv) {
    POSITION p{};
    if (argc != 2 || !number(argv[0], &p.lat) || !number(argv[1], &p.lon)) return usage();
    POINT pt{};
    ERRORCODE e = nv_DegrToMeter(&p, &pt);
    if (e != NV_OK) return failed(e);
    std::printf("%d %d\n", pt.x, pt.y);
    return 0;
}

int cmd_mm2deg(int argc, char** argv) {
    long long x = 0, y = 0;
    if (argc != 2 || !integer(argv[0], &x) || !integer(argv[1], &y)) return usage();
    if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX)
        return failed(NV_ERR_LATITUDE);
    POINT pt{static_cast<S32>(x), static_cast<S32>(y)};
    POSITION p{};
    ERRORCODE e = nv_MeterToDegr(&pt, &p);
    if (e != NV_OK) return failed(e);
    std::printf("%.9f %.9f\n", p.lat, p.lon);
    return 0;
}

int cmd_datum(int argc, char** argv) {
    long long dp = 0;
    double lat = 0, lon = 0;
    bool reverse = argc == 4 && std::strcmp(argv[3], "-r") == 0;
    if ((argc != 3 && !reverse) || !integer(argv[0], &dp) || !number(argv[1], &lat) ||
        !number(argv[2], &lon) || dp < INT32_MIN || dp > INT32_MAX) {
        return usage();
    }
    double outLat = 0, outLon = 0;
    if (reverse) {
        WGS84_2_Datum(lat, lon, &outLat, &outLon, static_cast<DATUM_PLANE>(dp));
    } else {
        Datum_2_WGS84(static_cast<DATUM_PLANE>(dp), lat, lon, &outLat, &outLon);
    }
    std::printf("%.9f %.9f\n", outLat, outLon);
    return 0;
}

int cmd_magvar(int argc, char** argv) {
    double lat = 0, lon = 0, alt = 0;
    U32 t = 0;
    if ((argc != 3 && argc != 4) || !number(argv[0], &lat) || !number(argv[1], &lon) ||
        !date_seconds(argv[2], &t) || (argc == 4 && !number(argv[3], &alt))) {
        return usage();
    }
    std::printf("%.4f\n", dMagneticVariation(alt, lat, lon, t));
    return 0;
}

int cmd_rhumb(int argc, char** argv) {
    POSITION a{}, b{};
    double var = 0;
    if ((argc != 4 && argc != 5) || !number(argv[0], &a.lat) || !number(argv[1], &a.lon) ||
        !number(argv[2], &b.lat) || !number(argv[3], &b.lon) ||
        (argc == 5 && !number(argv[4], &var))) {
        return usage();
    }
    POINT pa{}, pb{};
    ERRORCODE e = nv_DegrToMeter(&a, &pa);
    if (e == NV_OK) e = nv_DegrToMeter(&b, &pb);
    if (e != NV_OK) return failed(e);
    RANGE_BEARING rb{};
    e = nv_CalcRngBrg(&pa, &pb, var, &rb);
    if (nv_Failed(e)) return failed(e);
    std::printf("%.6f %.6f\n", rb.range, rb.bearing);
    return 0;
}

int cmd_polar(int argc, char** argv) {
    POSITION c{};
    double range = 0, bearing = 0;
    if (argc != 4 || !number(argv[0], &c.lat) || !number(argv[1], &c.lon) ||
        !number(argv[2], &range) || !number(argv[3], &bearing)) {
        return usage();
    }
    POINT centre{}, out{};
    ERRORCODE e = nv_DegrToMeter(&c, &centre);
    if (e == NV_OK) e = nv_PolarToGeographic(centre, range, bearing, &out);
    POSITION p{};
    if (e == NV_OK) e = nv_MeterToDegr(&out, &p);
    if (e != NV_OK) return failed(e);
    std::printf("%.9f %.9f\n", p.lat, p.lon);
    return 0;
}

int cmd_postext(int argc, char** argv) {
    U32 type = 0;
    if (argc == 3 && std::strcmp(argv[0], "parse") == 0) {
        if (!kind(argv[1], &type)) return usage();
        std::string text = from_utf8(argv[2]);
        double v = 0;
        BOOLEAN ok = U_NAV_bParsePosition(type, text.c_str(), &v, F_DD_MM_MMM, 0);
        std::printf("%.9f\n", v);
        return ok ? 0 : 1;
    }
    double v = 0;
    if (argc < 2 || argc > 4 || !kind(argv[0], &type) || !number(argv[1], &v)) return usage();
    NAV_FORMAT_ENUM format = F_DD_MM_MMM;
    INFO_POSITION_SPACING spacing = IPS_SPACE;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "dd") == 0) {
            format = F_DD_DDDDD;
        } else if (std::strcmp(argv[i], "dm") == 0) {
            format = F_DD_MM_MMM;
        } else if (std::strcmp(argv[i], "dms") == 0) {
            format = F_DD_MM_SS;
        } else if (std::strcmp(argv[i], "nospace") == 0) {
            spacing = IPS_NO_SPACE;
        } else {
            return usage();
        }
    }
    char buf[NAV_POSITION_TEXT_SIZE];
    U_NAV_vFormatPosition(type, v, buf, format, 0, spacing);
    std::printf("%s\n", to_utf8(buf).c_str());
    return 0;
}

const struct {
    const char* name;
    int (*run)(int argc, char** argv);
} kCommands[] = {
    {"deg2mm", cmd_deg2mm},   {"mm2deg", cmd_mm2deg}, {"datum", cmd_datum},
    {"magvar", cmd_magvar},   {"rhumb", cmd_rhumb},   {"polar", cmd_polar},
    {"postext", cmd_postext},
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    for (const auto& c : kCommands) {
        if (std::strcmp(argv[1], c.name) == 0) return c.run(argc - 2, argv + 2);
    }
    return usage();
}
