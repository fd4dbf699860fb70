// aiscat FILE: decodes a log of AIS sentences through the unit's decoder and
// prints one line per decoded message,
//   type T mmsi M lat DEG lon DEG sog KNOTS cog DEG heading DEG
// with "-" where the message carries no value or says it has none, so a log
// can be read beside gpsd's gpsdecode. FILE "-" reads standard input.
//
// Each sentence must pass its checksum (a sentence without one is taken).
// VDO sentences (own-ship reports, which the unit ignores) are decoded too,
// so that every report of a log can be compared. -v keeps the decoder's log
// lines (on standard output, between the results).
#include "core/runtime/l_utils.h"
#include "nmea/ais/ais_types.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void print(const aisTargetINFO& t) {
    const BOOL* v = t.validityFlag;
    std::printf("type %u mmsi %u", static_cast<unsigned>(t.LastMsg), static_cast<unsigned>(t.MMSI));
    if (v[SHIPPOS_FLAG_INDEX])
        std::printf(" lat %.6f lon %.6f", t.Latitude, t.Longitude);
    else
        std::printf(" lat - lon -");
    if (v[SOG_FLAG_INDEX])
        std::printf(" sog %.1f", t.Sog);
    else
        std::printf(" sog -");
    if (v[COG_FLAG_INDEX])
        std::printf(" cog %.1f", t.Cog);
    else
        std::printf(" cog -");
    if (v[TRUEHEAD_FLAG_INDEX])
        std::printf(" heading %u\n", static_cast<unsigned>(t.TrueHeading));
    else
        std::printf(" heading -\n");
}

} // namespace

int main(int argc, char** argv) {
    int arg = 1;
    opt_nolog = TRUE;
    if (arg < argc && std::strcmp(argv[arg], "-v") == 0) {
        opt_nolog = FALSE;
        ++arg;
    }
    if (arg + 1 != argc) {
        std::fprintf(stderr, "usage: aiscat [-v] FILE\n");
        return 1;
    }
    FILE* in = std::strcmp(argv[arg], "-") == 0 ? stdin : std::fopen(argv[arg], "r");
    if (in == nullptr) {
        std::perror(argv[arg]);
        return 1;
    }
    // Every message goes into an empty pool, so what is printed is that
    // message alone; the decoder's reassembly state carries across lines.
    static AISPOOL pool;
    ais_InitStruct(&pool);
    U32 time = 0;
    char line[512];
    while (std::fgets(line, sizeof line, in) != nullptr) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
            s.pop_back();
        const size_t bang = s.find('!');
        if (bang == std::string::npos || bang > 3) continue;
        s += "\r\n";
        ais_manager::enCode_ais code = ais_manager::AIS_CODE_NONE;
        if (ais_MsgCheck(s.data(), &code) != AIS_OK) continue;
        if (code != ais_manager::AIS_CODE_VDM && code != ais_manager::AIS_CODE_VDO) continue;
        pool.NumOfTargets = 0;
        U32 total = 0, number = 0;
        if (ais_DecodeVDM(&pool, &total, &number, s.data() + bang + 1, &time) == AIS_OK &&
            pool.NumOfTargets == 1)
            print(pool.TargetStruct[0].aisInfo);
    }
    if (in != stdin) std::fclose(in);
    return 0;
}
