// AIS sentences decoded per second, on a log named by KORVID_AIS_BENCH_LOG
// (bench/nmea/ais/compare.sh writes one with tools/aisgen and sets it):
//   BM_DecodeLog          checksum check and decode into one pool, as aiscat does
//                         and as gpsdecode does (without its JSON output)
//   BM_NmeaTaskPath       the NMEA task's whole handling of a sentence: the
//                         pool lock, the decode and the collision values of
//                         every target against the own boat
#include "core/runtime/h_database.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/u_convert.h"
#include "nmea/ais/ais_types.h"
#include "nmea/ais/t_nmea_ais.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

const std::vector<std::string>& log_lines() {
    static const std::vector<std::string> lines = [] {
        std::vector<std::string> out;
        const char* path = std::getenv("KORVID_AIS_BENCH_LOG");
        std::ifstream in(path ? path : "");
        std::string line;
        while (std::getline(in, line)) {
            while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
                line.pop_back();
            if (!line.empty()) out.push_back(line + "\r\n");
        }
        return out;
    }();
    return lines;
}

void BM_DecodeLog(benchmark::State& state) {
    const auto& lines = log_lines();
    if (lines.empty()) {
        state.SkipWithError("set KORVID_AIS_BENCH_LOG to a log of AIS sentences");
        return;
    }
    static AISPOOL pool;
    std::vector<char> buf(128);
    U32 time = 0;
    for (auto _ : state) {
        ais_InitStruct(&pool);
        for (const std::string& s : lines) {
            buf.assign(s.begin(), s.end());
            buf.push_back('\0');
            ais_manager::enCode_ais code = ais_manager::AIS_CODE_NONE;
            if (ais_MsgCheck(buf.data(), &code) != AIS_OK) continue;
            U32 total = 0, number = 0;
            ++time;
            benchmark::DoNotOptimize(
                ais_DecodeVDM(&pool, &total, &number, buf.data() + 1, &time, 0));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lines.size()));
}
BENCHMARK(BM_DecodeLog)->Unit(benchmark::kMillisecond);

void BM_NmeaTaskPath(benchmark::State& state) {
    const auto& lines = log_lines();
    if (lines.empty()) {
        state.SkipWithError("set KORVID_AIS_BENCH_LOG to a log of AIS sentences");
        return;
    }
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    H_DATABASE_bUpdateValueS32(FCID("ILAT"), 6446276, P_NORMAL); // about 50 N
    H_DATABASE_bUpdateValueS32(FCID("ILON"), -445000, P_NORMAL);
    H_DATABASE_bUpdateValueFloat(FCID("ISOG"), 5.0f, P_NORMAL);
    H_DATABASE_bUpdateValueFloat(FCID("IHDG"), 45.0f, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("IDTM"), 1000, P_NORMAL);
    std::vector<char> buf(128);
    for (auto _ : state) {
        T_NMEA_vAisInit();
        for (const std::string& s : lines) {
            buf.assign(s.begin() + 1, s.end());
            buf.push_back('\0');
            benchmark::DoNotOptimize(T_NMEA_u32AisHandleVDM(buf.data(), 0));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lines.size()));
}
BENCHMARK(BM_NmeaTaskPath)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    opt_nolog = TRUE;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
