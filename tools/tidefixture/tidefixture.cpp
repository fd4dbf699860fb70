// tidefixture: writes real tide and current stations from an XTide harmonics
// file (read with libtcd) as the station records of a port-services card
// (a BP2 file, through portcard), and
// writes the same constants as JSON for the independent predictor the tests
// compare with.
//
//   tidefixture HARMONICS.tcd stations.txt OUT.bp2 OUT.json [OUT.section]
//
// OUT.section is the same card without its data header: the bytes of a
// chart file's own port-services section, wherever in the file it starts.
//
// Only constituents that match a row of the engine's constituent table are
// packed (by name for the standard constituents, by speed for the others);
// the JSON lists exactly those, with phases referred to Greenwich.

#include "chartinfo/tides/TC_comm.h"
#include "tidecard.h"

#include <tcd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct NAMED_ROW {
    const char* name;
    int row;
};

// The engine's rows of the standard constituents, under XTide's names.
constexpr NAMED_ROW standard_rows[] = {
    {"M2", 0},   {"S2", 1},    {"K1", 2},   {"O1", 3},    {"SA", 4},    {"SSA", 5},  {"MM", 6},
    {"MSF", 7},  {"MF", 8},    {"S1", 9},   {"Q1", 10},   {"P1", 11},   {"N2", 12},  {"NU2", 13},
    {"K2", 14},  {"L2", 15},   {"2N2", 16}, {"MU2", 17},  {"T2", 18},   {"M4", 19},  {"MS4", 20},
    {"J1", 22},  {"M1", 23},   {"M3", 24},  {"M6", 25},   {"M8", 26},   {"OO1", 27}, {"2Q1", 28},
    {"R2", 29},  {"S4", 30},   {"S6", 31},  {"LDA2", 32}, {"RHO1", 33}, {"MK3", 34}, {"2MK3", 35},
    {"MN4", 36}, {"2SM2", 37},
};

double row_speed(int row) {
    const CONSTITUENT& c = constituent_table[row];
    if (c.period <= 1) return -1;
    double hours = c.period / std::ldexp(1.0, (int)c.shift) / 3600.0;
    return 360.0 / hours;
}

// TCD constituent number -> engine row, or -1.
std::vector<int> map_constituents(int count) {
    std::vector<int> rows(count, -1);
    std::set<int> named;
    for (const NAMED_ROW& n : standard_rows)
        named.insert(n.row);
    for (int i = 0; i < count; ++i) {
        std::string name = get_constituent(i);
        for (const NAMED_ROW& n : standard_rows)
            if (name == n.name) rows[i] = n.row;
    }
    for (int i = 0; i < count; ++i) {
        if (rows[i] >= 0) continue;
        double s = get_speed(i);
        int found = -1, matches = 0;
        for (int r = 0; r < TC_CONSTITUENTS; ++r) {
            if (named.count(r)) continue;
            if (std::fabs(row_speed(r) - s) < 2e-6) {
                if (found < 0) found = r;
                ++matches;
            }
        }
        // A speed shared by several XTide constituents cannot tell them apart.
        int same = 0;
        for (int j = 0; j < count; ++j)
            if (std::fabs(get_speed(j) - s) < 2e-6) ++same;
        if (found >= 0 && same == 1) rows[i] = found;
    }
    return rows;
}

S32 hhmm_minutes(int v) {
    int a = v < 0 ? -v : v;
    int m = (a / 100) * 60 + a % 100;
    return v < 0 ? -m : m;
}

std::string json_string(const std::string& s) {
    std::string o = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            o += '\\';
            o += (char)c;
        } else if (c < 0x20 || c >= 0x7F) {
            o += '?';
        } else {
            o += (char)c;
        }
    }
    return o + "\"";
}

struct PACKED {
    U32 offset;
    SINT port;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: tidefixture HARMONICS.tcd stations.txt OUT.bp2 OUT.json "
                             "[OUT.section]\n");
        return 2;
    }
    if (!open_tide_db(argv[1])) {
        std::fprintf(stderr, "tidefixture: cannot open %s\n", argv[1]);
        return 1;
    }
    DB_HEADER_PUBLIC db = get_tide_db_header();
    std::vector<int> rows = map_constituents((int)db.constituents);

    std::ifstream list(argv[2]);
    std::vector<int> wanted;
    std::string line;
    while (std::getline(list, line)) {
        if (line.empty() || line[0] == '#') continue;
        int n = find_station(const_cast<char*>(line.c_str()));
        if (n < 0) {
            std::fprintf(stderr, "tidefixture: no station \"%s\"\n", line.c_str());
            return 1;
        }
        TIDE_RECORD r;
        read_tide_record(n, &r);
        if (r.header.record_type == SUBORDINATE_STATION) {
            bool have = false;
            for (int w : wanted)
                have = have || w == r.header.reference_station;
            if (!have) wanted.push_back(r.header.reference_station);
        }
        wanted.push_back(n);
    }

    TC_CARD_BUILDER builder;
    std::map<int, PACKED> packed;
    std::ostringstream json;
    json << "[\n";
    SINT port = 0;
    bool first = true;
    for (int pass = 0; pass < 2; ++pass) {
        for (int n : wanted) {
            TIDE_RECORD r;
            read_tide_record(n, &r);
            bool reference = r.header.record_type == REFERENCE_STATION;
            if (reference != (pass == 0)) continue;
            std::string units = get_level_units(r.level_units);
            bool current = units.rfind("knots", 0) == 0;
            bool squared = units == "knots^2";
            U16 table = current ? 14 : 13;
            TC_PAYLOAD p;
            U16 method = 0;
            U16 kind = 0;
            U32 refdw = 0;
            std::ostringstream extra;
            S32 meridian = hhmm_minutes(r.zone_offset);
            if (reference) {
                method = current ? (squared ? 2 : 0) : (units == "feet" ? 1 : 0);
                int nrows = 0;
                for (unsigned i = 0; i < db.constituents; ++i)
                    if (r.amplitude[i] != 0 && rows[i] >= 0 && rows[i] + 1 > nrows)
                        nrows = rows[i] + 1;
                std::vector<float> amp(nrows, 0.0f), phase(nrows, 0.0f);
                std::ostringstream cs;
                double dropped = 0;
                bool firstc = true;
                for (unsigned i = 0; i < db.constituents; ++i) {
                    if (r.amplitude[i] == 0) continue;
                    if (rows[i] < 0 || amp[rows[i]] != 0) {
                        dropped += r.amplitude[i];
                        continue;
                    }
                    amp[rows[i]] = r.amplitude[i];
                    phase[rows[i]] = r.epoch[i];
                    // Phase referred to Greenwich: the epoch is relative to the
                    // station's meridian.
                    double g = r.epoch[i] - get_speed(i) * (meridian / 60.0);
                    g = std::fmod(g, 360.0);
                    if (g < 0) g += 360.0;
                    char buf[200];
                    std::snprintf(
                        buf, sizeof buf,
                        "%s{\"name\":%s,\"speed\":%.7f,\"amplitude\":%.6g,\"phase\":%.6f}",
                        firstc ? "" : ",", json_string(get_constituent(i)).c_str(), get_speed(i),
                        r.amplitude[i], g);
                    cs << buf;
                    firstc = false;
                }
                p.zeros(2).s16((S16)meridian);
                if (!current) {
                    p.zeros(12).missing().missing().missing().missing().f32(r.datum_offset);
                } else {
                    p.zeros(16)
                        .f32((float)r.max_direction)
                        .zeros(12)
                        .f32((float)r.min_direction)
                        .f32(r.datum_offset);
                }
                for (int i = 0; i < nrows; ++i)
                    p.f32(amp[i]).f32(phase[i]);
                extra << ",\"datum\":" << r.datum_offset << ",\"dropped\":" << dropped
                      << ",\"constituents\":[" << cs.str() << "]";
                if (current)
                    extra << ",\"flood\":" << r.max_direction << ",\"ebb\":" << r.min_direction;
            } else {
                const PACKED& ref = packed.at(r.header.reference_station);
                TIDE_RECORD rr;
                read_tide_record(r.header.reference_station, &rr);
                meridian = hhmm_minutes(rr.zone_offset);
                refdw = ref.offset;
                kind = table;
                auto ratio = [](float m) { return m == 0 ? 1.0f : m; };
                auto slack = [&](int v) {
                    if (v == NULLSLACKOFFSET) {
                        p.missing();
                    } else {
                        p.f32((float)hhmm_minutes(v));
                    }
                };
                p.zeros(2).s16((S16)meridian);
                if (!current) {
                    p.f32((float)hhmm_minutes(r.max_time_add))
                        .f32(ratio(r.max_level_multiply))
                        .f32(r.max_level_add)
                        .f32((float)hhmm_minutes(r.min_time_add))
                        .f32(ratio(r.min_level_multiply))
                        .f32(r.min_level_add);
                } else {
                    slack(r.flood_begins);
                    p.f32((float)hhmm_minutes(r.max_time_add));
                    slack(r.ebb_begins);
                    p.f32((float)hhmm_minutes(r.min_time_add))
                        .f32(ratio(r.max_level_multiply))
                        .f32(ratio(r.min_level_multiply))
                        .zeros(16)
                        .f32((float)r.max_direction)
                        .zeros(12)
                        .f32((float)r.min_direction);
                }
                extra << ",\"reference\":" << ref.port
                      << ",\"hw_time\":" << hhmm_minutes(r.max_time_add)
                      << ",\"lw_time\":" << hhmm_minutes(r.min_time_add)
                      << ",\"hw_ratio\":" << ratio(r.max_level_multiply)
                      << ",\"lw_ratio\":" << ratio(r.min_level_multiply)
                      << ",\"hw_add\":" << r.max_level_add << ",\"lw_add\":" << r.min_level_add;
                if (current) {
                    extra << ",\"flood_begins\":"
                          << (r.flood_begins == NULLSLACKOFFSET ? 9999
                                                                : hhmm_minutes(r.flood_begins))
                          << ",\"ebb_begins\":"
                          << (r.ebb_begins == NULLSLACKOFFSET ? 9999 : hhmm_minutes(r.ebb_begins))
                          << ",\"flood\":" << r.max_direction << ",\"ebb\":" << r.min_direction;
                }
            }
            U32 offset = builder.add_station(table, method, kind, refdw, p.bytes());
            ++port;
            packed[n] = {offset, port};
            TC_CARD_SITE site;
            site.port = port;
            site.qualifier = current ? 6 : 5;
            site.tide_offset = current ? 0 : offset;
            site.current_offset = current ? offset : 0;
            site.latitude = r.header.latitude;
            site.longitude = r.header.longitude;
            site.name = r.header.name;
            builder.add_site(site);
            json << (first ? "" : ",\n") << "{\"port\":" << port
                 << ",\"name\":" << json_string(r.header.name) << ",\"kind\":\""
                 << (current ? "current" : "tide") << "\""
                 << ",\"units\":" << json_string(units) << ",\"meridian\":" << meridian
                 << ",\"method\":" << method << extra.str() << "}";
            first = false;
        }
    }
    json << "\n]\n";
    std::vector<U8> bytes = builder.build();
    std::ofstream out(argv[3], std::ios::binary);
    out.write((const char*)bytes.data(), (std::streamsize)bytes.size());
    std::ofstream js(argv[4]);
    js << json.str();
    if (argc == 6) {
        const std::vector<U8> section = builder.build(false);
        std::ofstream sf(argv[5], std::ios::binary);
        sf.write((const char*)section.data(), (std::streamsize)section.size());
        if (!sf) return 1;
    }
    std::fprintf(stderr, "tidefixture: %d stations, %zu bytes\n", port, bytes.size());
    return out && js ? 0 : 1;
}
