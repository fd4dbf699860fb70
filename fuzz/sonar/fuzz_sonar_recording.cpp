// The sonar simulator's recording is a file: the fuzzer's bytes become its
// index and data files, the reader plays pings from them, and each ping
// delivered goes through the gain, the bottom finder and the fish scan.
//
// Input: a big-endian u16 index length, the index, and the data file.
#include "core/h_database.h"
#include "platform/ping_descriptor.h"
#include "sonar/s_depth.h"
#include "sonar/s_fishid.h"
#include "sonar/s_synthsim.h"
#include "sonar/s_synthsim_internal.h"
#include "sonar/s_tvg.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string g_dir; // a temporary folder for the two files

void write_file(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) abort();
    if (size && fwrite(data, 1, size, f) != size) abort();
    fclose(f);
}

void remove_files() {
    s_synthsim_close();
    unlink((g_dir + "/F.SON").c_str());
    unlink((g_dir + "/F.IDX").c_str());
    rmdir(g_dir.c_str());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char tmpl[] = "/tmp/korvid-fuzz-sonarsim-XXXXXX";
    const char* dir = mkdtemp(tmpl);
    if (!dir) abort();
    g_dir = dir;
    H_DATABASE_vInit();
    atexit(remove_files);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    size_t idxLen = static_cast<size_t>(data[0] << 8 | data[1]);
    const uint8_t* rest = data + 2;
    const size_t left = size - 2;
    if (idxLen > left) idxLen = left;
    const std::string son = g_dir + "/F.SON", idx = g_dir + "/F.IDX";
    s_synthsim_close();
    write_file(idx, rest, idxLen);
    write_file(son, rest + idxLen, left - idxLen);
    s_synthsim_use_recording(son.c_str(), idx.c_str());

    static std::vector<U8> raw(PING_MAX_SAMPLES), tvgd(PING_MAX_SAMPLES);
    static U32 stamp = 0;
    for (int n = 0; n < 6; ++n) {
        PING_DESCRIPTOR p{};
        p.pu8RawSonarData = raw.data();
        p.pu8TvgdData = tvgd.data();
        if (!s_synthsim_play_next(&p)) break;
        // Bad records are skipped, never delivered.
        if (p.Beam > 3 || p.u32NumberOfSamples > PING_MAX_SAMPLES) __builtin_trap();
        p.u32TimeStampMilliSeconds = stamp += 100;
        S_TVG_TvgRawSonar(&p, raw.data(), tvgd.data(), 1, FALSE, WATER_FRESH, 0);
        const U32 us = S_DEPTH_u32FindDepth(&p, 0, 0);
        p.fDepthMetres = static_cast<F32>(g_u32SpeedOfSoundInWater * 5e-7 * us);
        FISH_TARGET_LIST fish{};
        S_FISHID_vScanForFish(&fish, &p, WATER_FRESH, 5);
    }
    s_synthsim_close();
    return 0;
}
