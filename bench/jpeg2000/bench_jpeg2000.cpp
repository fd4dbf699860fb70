// Decoding speed of the JPEG 2000 decoder (one thread, by design).
//
//   bench_jpeg2000 --make-ppm W H OUT.ppm   writes the photo-like test image
//   KORVID_JP2_BENCH_DIR=dir bench_jpeg2000 decodes dir/photo97.j2k and
//                                           dir/tiled53.j2k (see compare.sh)
#include "jpeg2000/jp2d_decoder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Source {
    std::vector<U8> bytes;
};

U32 read_cb(U8* dest, U32 offset, U32 length, JP2_Property_Value p) {
    const Source* s = reinterpret_cast<const Source*>(p);
    if (offset >= s->bytes.size()) return 0;
    size_t n = s->bytes.size() - offset;
    if (n > length) n = length;
    std::memcpy(dest, s->bytes.data() + offset, n);
    return static_cast<U32>(n);
}

S32 write_cb(const U8* s, S16, U32, U32, U32 count, JP2_Property_Value p) {
    // Consume the line like a caller copying it out would.
    U32 acc = 0;
    for (U32 i = 0; i < count; ++i)
        acc += s[i];
    *reinterpret_cast<U32*>(p) += acc;
    return 0;
}

std::vector<U8> read_file(const std::string& path) {
    std::vector<U8> b;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return b;
    U8 buf[1 << 16];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        b.insert(b.end(), buf, buf + n);
    std::fclose(f);
    return b;
}

void decode(benchmark::State& state, const std::string& name, U32 reduce) {
    const char* dir = std::getenv("KORVID_JP2_BENCH_DIR");
    Source src{read_file(std::string(dir ? dir : ".") + "/" + name)};
    if (src.bytes.empty()) {
        state.SkipWithError("no input: run bench/jpeg2000/compare.sh");
        return;
    }
    U32 sum = 0;
    for (auto _ : state) {
        JP2_Decomp_Handle h = nullptr;
        if (JP2_Decompress_Start(&h, nullptr, 0, nullptr, 0, read_cb,
                                 reinterpret_cast<JP2_Property_Value>(&src))) {
            state.SkipWithError("cannot open");
            return;
        }
        if (reduce) JP2_Decompress_SetProp(h, JP2_PROP_REDUCTION, JP2_Property_Value(1) << reduce);
        JP2_Decompress_SetProp(h, JP2_PROP_WRITE_CALLBACK,
                               reinterpret_cast<JP2_Property_Value>(&write_cb));
        JP2_Decompress_SetProp(h, JP2_PROP_WRITE_PARAM, reinterpret_cast<JP2_Property_Value>(&sum));
        JP2_Error e = JP2_Decompress_Image(h);
        JP2_Decompress_End(h);
        if (e) {
            state.SkipWithError("decode failed");
            return;
        }
    }
    benchmark::DoNotOptimize(sum);
}

void BM_Photo97_4096(benchmark::State& s) {
    decode(s, "photo97.j2k", 0);
}
void BM_Photo97_4096_Reduce2(benchmark::State& s) {
    decode(s, "photo97.j2k", 2);
}
void BM_Tiled53_2048(benchmark::State& s) {
    decode(s, "tiled53.j2k", 0);
}
void BM_Tiled53_2048_Reduce2(benchmark::State& s) {
    decode(s, "tiled53.j2k", 2);
}
BENCHMARK(BM_Photo97_4096)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Photo97_4096_Reduce2)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Tiled53_2048)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Tiled53_2048_Reduce2)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Photo-like RGB content: smooth shading, edges, fine texture and noise.
int make_ppm(U32 w, U32 h, const char* path) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return 1;
    std::fprintf(f, "P6\n%u %u\n255\n", w, h);
    std::vector<U8> row(size_t(w) * 3);
    U32 seed = 1;
    for (U32 y = 0; y < h; ++y) {
        for (U32 x = 0; x < w; ++x)
            for (U32 c = 0; c < 3; ++c) {
                seed = seed * 1664525u + 1013904223u;
                double v = 0.5 + 0.3 * std::sin(x * 0.004 + c) * std::cos(y * 0.003 - c) +
                           0.1 * std::sin((x + y) * 0.05) * ((x / 97 + y / 61) % 3 == 0) +
                           0.04 * std::sin(x * 0.9 + y * 0.7) + ((seed >> 16) % 100) / 100.0 * 0.05;
                row[3 * x + c] = U8(v < 0 ? 0 : v > 1 ? 255 : v * 255);
            }
        std::fwrite(row.data(), 1, row.size(), f);
    }
    return std::fclose(f) ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && !std::strcmp(argv[1], "--make-ppm"))
        return make_ppm(U32(std::atoi(argv[2])), U32(std::atoi(argv[3])), argv[4]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
