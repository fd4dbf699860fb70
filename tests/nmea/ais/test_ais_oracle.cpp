// The decoder against gpsd's gpsdecode and libais (python3-ais). Public
// sample sentences (public_samples.nmea) and a log of generated sentences
// (tools/aisgen: every supported type with edge values, two-sentence type 5,
// both parts of type 24, VDO reports, bad checksums, truncated payloads,
// types the unit ignores) are decoded by the oracles (ais_oracle.py, which
// also checks the two oracles against each other) and by the unit's
// decoder, and every decoded message must carry the same fields with the
// same values and the same "not available" verdicts.
#include "ais_test.h"

#include "nmea/ais/AIS_Manager.h"
#include "nmea/ais/AISReader.h"
#include "support/paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

using namespace aistest;

namespace {

using Record = std::map<std::string, std::string>;

// The unit keeps a text's trailing blanks, which gpsd drops: compared
// without them.
std::string text_or_na(const UCHAR* t, BOOL valid) {
    if (!valid) return "na";
    std::string s(reinterpret_cast<const char*>(t));
    s.erase(s.find_last_not_of(' ') + 1);
    for (char& c : s)
        if (c == ' ') c = '~';
    return s;
}

std::string num(double v, const char* format, BOOL valid) {
    if (!valid) return "na";
    char buf[64];
    snprintf(buf, sizeof buf, format, v);
    return buf;
}

// The fields a message of this type carries, in the oracle's terms.
Record ours(const aisTargetINFO& t, int part) {
    const BOOL* v = t.validityFlag;
    Record r;
    r["type"] = std::to_string(t.LastMsg);
    r["mmsi"] = std::to_string(t.MMSI);
    auto motion = [&] {
        r["sog"] = num(t.Sog, "%.1f", v[SOG_FLAG_INDEX]);
        r["acc"] = std::to_string(static_cast<int>(t.PosAccuracy));
        r["cog"] = num(t.Cog, "%.1f", v[COG_FLAG_INDEX]);
        r["lat"] = num(t.Latitude, "%.7f", v[SHIPPOS_FLAG_INDEX]);
        r["lon"] = num(t.Longitude, "%.7f", v[SHIPPOS_FLAG_INDEX]);
        r["second"] = num(t.TimeStamp_UTCsec, "%.0f", v[UTCSEC_FLAG_INDEX]);
    };
    auto statics = [&] {
        r["shiptype"] = num(t.ShipType, "%.0f", v[SHIPTYPE_FLAG_INDEX]);
        r["bow"] = num(t.ShipDimension.DimBow_A, "%.0f", v[SHIPDIM_FLAG_INDEX]);
        r["stern"] = num(t.ShipDimension.DimStern_B, "%.0f", v[SHIPDIM_FLAG_INDEX]);
        r["port"] = num(t.ShipDimension.DimPort_C, "%.0f", v[SHIPDIM_FLAG_INDEX]);
        r["starboard"] = num(t.ShipDimension.DimStarboard_D, "%.0f", v[SHIPDIM_FLAG_INDEX]);
    };
    const BOOL heading = v[TRUEHEAD_FLAG_INDEX];
    switch (t.LastMsg) {
    case 1:
    case 2:
    case 3:
        r["status"] = std::to_string(static_cast<int>(t.NavStatus));
        r["rot"] = num(t.Rot.Right ? t.Rot.Value : -t.Rot.Value, "%.4f", v[ROT_FLAG_INDEX]);
        motion();
        r["heading"] = num(t.TrueHeading, "%.0f", heading);
        break;
    case 5:
        r["name"] = text_or_na(t.Name, v[NAME_FLAG_INDEX]);
        r["callsign"] = text_or_na(t.CallSign, v[CALLSIGN_FLAG_INDEX]);
        r["destination"] = text_or_na(t.Destination, v[DEST_FLAG_INDEX]);
        statics();
        r["imo"] = num(t.IMO, "%.0f", v[IMO_FLAG_INDEX]);
        r["eta_date"] = num(t.Eta.Date, "%.0f", v[ETA_FLAG_INDEX]);
        r["eta_time"] = num(t.Eta.Time, "%.0f", v[ETA_FLAG_INDEX]);
        r["draught"] = num(t.Draught, "%.1f", v[DRAUGHT_FLAG_INDEX]);
        break;
    case 9:
        motion();
        r["alt"] = num(t.Altitude, "%.0f", v[ALTITUDE_FLAG_INDEX]);
        break;
    case 18:
    case 19:
        motion();
        r["heading"] = num(t.TrueHeading, "%.0f", heading);
        if (t.LastMsg == 19) {
            r["name"] = text_or_na(t.Name, v[NAME_FLAG_INDEX]);
            statics();
        }
        break;
    case 24:
        r["part"] = std::to_string(part == 0 ? 0 : 1);
        if (part == 0) {
            r["name"] = text_or_na(t.Name, v[NAME_FLAG_INDEX]);
        } else {
            r["callsign"] = text_or_na(t.CallSign, v[CALLSIGN_FLAG_INDEX]);
            statics();
        }
        break;
    }
    return r;
}

Record parse(const std::string& line) {
    Record r;
    std::istringstream in(line);
    std::string kv;
    while (in >> kv) {
        const size_t eq = kv.find('=');
        r[kv.substr(0, eq)] = eq == std::string::npos ? "" : kv.substr(eq + 1);
    }
    return r;
}

bool same(const std::string& a, const std::string& b) {
    if (a == b) return true;
    char* ea = nullptr;
    char* eb = nullptr;
    const double x = std::strtod(a.c_str(), &ea), y = std::strtod(b.c_str(), &eb);
    return !a.empty() && !b.empty() && *ea == '\0' && *eb == '\0' && std::fabs(x - y) <= 1e-6;
}

std::string show(const Record& r) {
    std::string s;
    for (const auto& [k, v] : r)
        s += k + "=" + v + " ";
    return s;
}

std::string run(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    if (pclose(p) != 0) out = "FAILED: " + command + "\n" + out;
    return out;
}

// The unit's reading of a log, one record per decoded message, as aiscat
// reads it: checksum first, each message alone in an empty pool.
void decode_log(const std::string& path, std::vector<Record>& out) {
    static AISPOOL pool;
    ais_InitStruct(&pool);
    std::ifstream in(path);
    std::string line;
    U32 time = 0;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        line += "\r\n";
        ais_manager::enCode_ais code = ais_manager::AIS_CODE_NONE;
        if (ais_MsgCheck(line.data(), &code) != AIS_OK) continue;
        if (code != ais_manager::AIS_CODE_VDM && code != ais_manager::AIS_CODE_VDO) continue;
        pool.NumOfTargets = 0;
        U32 total = 0, number = 0;
        if (ais_DecodeVDM(&pool, &total, &number, line.data() + 1, &time, 0) != AIS_OK ||
            pool.NumOfTargets != 1)
            continue;
        // Which part a type 24 was: read it from the payload.
        const aisTargetINFO& t = pool.TargetStruct[0].aisInfo;
        int part = 0;
        if (t.LastMsg == 24) {
            std::string copy = line;
            char* payload = nullptr;
            ASSERT_EQ(ais_manager::AISManager::ais_GetEncaplsulatedString(copy.data(), payload),
                      AIS_OK);
            const std::string p(payload, std::strcspn(payload, ","));
            const AISMessagePtr m = AISReader().ReadAISBlob(p.c_str(), 0);
            part = m ? m->partNumber : 0;
        }
        out.push_back(ours(t, part));
    }
}

// The oracles' records of a log, and the unit's, message by message: the
// same fields with the same values and "not available" verdicts. Returns
// the oracles' records.
std::vector<Record> expect_oracles_agree(const std::string& log) {
    const std::string oracle = std::string(KORVID_AIS_TEST_DIR) + "/ais_oracle.py";
    // Debian's interpreter has the ais module of python3-ais.
    const std::string expected = run("/usr/bin/python3 '" + oracle + "' '" + log + "'");
    EXPECT_EQ(expected.rfind("FAILED", 0), std::string::npos)
        << expected << "\n(needs gpsd-clients and python3-ais: scripts/install-deps)";

    std::vector<Record> want;
    std::istringstream lines(expected);
    std::string line;
    while (std::getline(lines, line))
        if (!line.empty()) want.push_back(parse(line));
    std::vector<Record> got;
    decode_log(log, got);

    EXPECT_EQ(got.size(), want.size());
    int mismatches = 0;
    for (size_t i = 0; i < want.size() && i < got.size() && mismatches < 10; ++i) {
        bool ok = got[i].size() == want[i].size();
        for (const auto& [k, v] : want[i])
            ok = ok && got[i].count(k) && same(got[i].at(k), v);
        if (!ok) {
            ++mismatches;
            ADD_FAILURE() << "message " << i << "\n oracle: " << show(want[i])
                          << "\n ours:   " << show(got[i]);
        }
    }
    return want;
}

std::map<std::string, int> count_types(const std::vector<Record>& records) {
    std::map<std::string, int> types;
    for (const Record& r : records)
        ++types[r.at("type")];
    return types;
}

TEST(AisOracle, GeneratedLogDecodesAsGpsdAndLibaisDecodeIt) {
    char tmpl[] = "/tmp/korvid-ais-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    const std::string log = dir + "/log.nmea";
    const std::string gen = std::string(KORVID_SOURCE_DIR) + "/tools/aisgen/aisgen.py";
    ASSERT_EQ(
        std::system(("python3 '" + gen + "' log --seed 34 --count 800 > '" + log + "'").c_str()),
        0);
    auto types = count_types(expect_oracles_agree(log));
    for (const char* t : {"1", "2", "3", "5", "9", "18", "19", "24"})
        EXPECT_GE(types[t], 20) << "the log holds too few of type " << t;
    std::filesystem::remove_all(dir);
}

// Real stations' sentences as published (public_samples.nmea): texts padded
// with blanks, '_' in a name, two-sentence type 5, type 24 parts in a row.
TEST(AisOracle, PublicSampleSentencesDecodeAsGpsdAndLibaisDecodeThem) {
    const std::string log = std::string(KORVID_AIS_TEST_DIR) + "/public_samples.nmea";
    const std::vector<Record> want = expect_oracles_agree(log);
    EXPECT_EQ(want.size(), 18u);
    auto types = count_types(want);
    for (const char* t : {"1", "2", "3", "5", "9", "18", "19", "24"})
        EXPECT_GE(types[t], 1) << "no sample of type " << t;
}

} // namespace
