// Card work timed: one screenshot (deflate and file writes) and reading a
// whole 10,000-ping recording through the player.
#include "core/runtime/h_database.h"
#include "core/runtime/types.h"
#include "platform/services/t_mmc_record.h"
#include "platform/services/t_mmc_snapshot.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string g_dir;

void be(std::vector<U8>& v, U32 x) {
    for (int s = 24; s >= 0; s -= 8)
        v.push_back(static_cast<U8>(x >> s));
}

void BM_Screenshot(benchmark::State& state) {
    std::vector<U32> words(800 * 480 / 2);
    U16* px = reinterpret_cast<U16*>(words.data());
    for (U32 i = 0; i < 800 * 480; ++i)
        px[i] = static_cast<U16>((i % 800) * 13 + (i / 800) * 7);
    BITMAP bm{};
    bm.pBuffer = words.data();
    bm.pixels_wide = bm.pixels_wide_full_screen = 800;
    bm.pixels_high = bm.pixels_high_full_screen = 480;
    bm.__u32PixelWidthOfBuffer = 800;
    bm.__u32PixelHeightOfBuffer = 480;
    const std::string path = g_dir + "/S00001.PNG";
    for (auto _ : state) {
        FILE* f = fopen(path.c_str(), "wb");
        if (!f || !T_MMC_bWritePng(f, &bm)) state.SkipWithError("png write failed");
        if (f) fclose(f);
    }
}
BENCHMARK(BM_Screenshot)->Unit(benchmark::kMillisecond);

void write_recording(const std::string& dir, U32 pings) {
    std::filesystem::create_directories(dir + "/R00001");
    std::vector<U8> son, idx;
    for (U32 i = 0; i < pings; ++i) {
        be(idx, i * 50);
        be(idx, static_cast<U32>(son.size()));
        be(son, 0xC0DEAB21u);
        const U32 fields[][2] = {{0x80, i}, {0x81, i * 50}, {0x82, 1},      {0x83, 2}, {0x84, 0},
                                 {0x85, 0}, {0x87, 0},      {0x92, 200000}, {0x95, 50}};
        for (const auto& f : fields) {
            son.push_back(static_cast<U8>(f[0]));
            be(son, f[1]);
        }
        for (U8 t : {0x50, 0x51, 0x53, 0x54, 0x56, 0x57}) {
            son.push_back(t);
            son.push_back(1);
        }
        son.push_back(0xA0);
        be(son, 1000);
        son.push_back(0x21);
        son.insert(son.end(), 1000, static_cast<U8>(i));
    }
    std::ofstream(dir + "/R00001/B000.SON", std::ios::binary)
        .write(reinterpret_cast<const char*>(son.data()), static_cast<std::streamsize>(son.size()));
    std::ofstream(dir + "/R00001/B000.IDX", std::ios::binary)
        .write(reinterpret_cast<const char*>(idx.data()), static_cast<std::streamsize>(idx.size()));
    std::ofstream(dir + "/R00001.DAT", std::ios::binary) << std::string(64, '\0');
}

void BM_ReadRecording(benchmark::State& state) {
    const std::string header = g_dir + "/R00001.DAT";
    write_recording(g_dir, 10000);
    std::vector<U8> samples(RECORD_MAX_SAMPLES);
    for (auto _ : state) {
        T_MMC_bOpenPlaybackFile(TRUE, header.c_str());
        BOOLEAN seek = FALSE;
        U32 got = 0;
        for (;;) {
            PING_DESCRIPTOR p{};
            p.pu8RawSonarData = samples.data();
            S32 delay = 0;
            U32 r = T_MMC_u32ReadPingFromMMC(&p, &delay, PLAYBACK_MODE_FORWARD, &seek);
            if (r == READ_RESULT_PING) ++got;
            if (r == READ_RESULT_END) break;
        }
        T_MMC_bOpenPlaybackFile(FALSE, nullptr);
        if (got != 9999) state.SkipWithError("pings missing");
    }
}
BENCHMARK(BM_ReadRecording)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    char tmpl[] = "/tmp/korvid-bench-cards-XXXXXX";
    g_dir = mkdtemp(tmpl) ? tmpl : "/tmp";
    setenv("KORVID_ROOT", g_dir.c_str(), 1);
    H_DATABASE_vInit();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::error_code ec;
    std::filesystem::remove_all(g_dir, ec);
    return 0;
}
