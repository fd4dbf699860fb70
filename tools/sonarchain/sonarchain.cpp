// sonarchain: runs a sonar simulator recording through the signal chain.
//
//   sonarchain DATA_FILE      the index is the file of the same name with ".IDX"
//
// Every ping of one lap of the recording gets the time-varied gain, the
// bottom finder and the fish scan as the processing task applies them (fresh
// water, 1463 m/s, suppression off, fish sensitivity 5), and one line:
//
//   ping N beam B depth METRES fish K        (depth - when no bottom was found)
//
// N counts from 0. The recording carries no times: pings are taken to come
// kRecordIntervalMs apart, as the simulator's own recording does (one ping
// of each of its two beams every 200 ms). Exit status 1 when no ping could
// be read, 2 for a bad command line.
#include "core/runtime/h_database.h"
#include "sonar/signal/s_depth.h"
#include "sonar/signal/s_fishid.h"
#include "sonar/tasks/s_synthsim.h"
#include "sonar/tasks/s_synthsim_internal.h"
#include "sonar/signal/s_tvg.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr U32 kRecordIntervalMs = 100;
constexpr U8 kSuppressionLevel = 1;
constexpr U8 kFishSensitivity = 5;

std::string index_path(const std::string& data) {
    const size_t slash = data.find_last_of('/');
    const size_t dot = data.find_last_of('.');
    const bool hasExtension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? data.substr(0, dot) : data) + ".IDX";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fputs("usage: sonarchain DATA_FILE\n", stderr);
        return 2;
    }
    H_DATABASE_vInit();
    const std::string data = argv[1], index = index_path(data);
    s_synthsim_use_recording(data.c_str(), index.c_str());

    std::vector<U8> raw(PING_MAX_SAMPLES), tvgd(PING_MAX_SAMPLES);
    U32 n = 0;
    for (;; ++n) {
        PING_DESCRIPTOR p{};
        p.pu8RawSonarData = raw.data();
        p.pu8TvgdData = tvgd.data();
        // One lap: the reader itself starts again after the last ping.
        if (!s_synthsim_play_next(&p) || s_synthsim_laps() > 0) break;
        p.u32TimeStampMilliSeconds = n * kRecordIntervalMs;
        S_TVG_TvgRawSonar(&p, p.pu8RawSonarData, p.pu8TvgdData, kSuppressionLevel, FALSE,
                          WATER_FRESH, 0);
        const U32 us = S_DEPTH_u32FindDepth(&p, 0, 0);
        p.fDepthMetres = static_cast<F32>(g_u32SpeedOfSoundInWater * 5e-7 * us);
        FISH_TARGET_LIST fish{};
        S_FISHID_vScanForFish(&fish, &p, WATER_FRESH, kFishSensitivity);
        if (us)
            printf("ping %u beam %u depth %.2f fish %u\n", n, p.Beam, p.fDepthMetres,
                   fish.u8NumberOfTargets);
        else
            printf("ping %u beam %u depth - fish %u\n", n, p.Beam, fish.u8NumberOfTargets);
    }
    s_synthsim_close();
    if (n == 0) {
        fprintf(stderr, "sonarchain: no ping could be read from %s and %s\n", data.c_str(),
                index.c_str());
        return 1;
    }
    return 0;
}
