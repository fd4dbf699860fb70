// Speed of the 2D library on full-screen work: a fill, 1000 lines, a screen
// of bitmap and of TrueType text, and a rotated 800 x 480 image.
#include "graphics/g_fontdata.h"
#include "graphics/graphics.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

struct Screen {
    Screen() : b(G_BUFFERS_pCreateFullScreenBitmap()) {}
    ~Screen() { G_BUFFERS_vFreeFullScreenBitmap(b); }
    BITMAP* b;
};

void BM_FullScreenFill(benchmark::State& state) {
    Screen s;
    COLOR c = 0;
    for (auto _ : state) {
        G_BMP_vSet(s.b, c++);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 800 * 480 * 2);
}
BENCHMARK(BM_FullScreenFill);

void BM_1000Lines(benchmark::State& state) {
    Screen s;
    std::vector<POINT> ends;
    U32 seed = 1;
    for (int i = 0; i < 2000; ++i) {
        seed = seed * 1664525 + 1013904223;
        ends.push_back({static_cast<S32>((seed >> 8) % 800), static_cast<S32>((seed >> 20) % 480)});
    }
    for (auto _ : state) {
        for (int i = 0; i < 2000; i += 2)
            G_LINE_vDraw(s.b, static_cast<COLOR>(i), &ends[i], &ends[i + 1]);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_1000Lines);

const BYTE kLine[] = "Depth 12.5 ft  Speed 7.2 kn  Water 18.4 C  Waypoint 0042  ";

void BM_BitmapTextScreen(benchmark::State& state) {
    Screen s;
    const FONT_DEF* f = &korvid_16x17_font_def;
    for (auto _ : state) {
        for (S32 y = 5; y < 480; y += static_cast<S32>(f->u32Height)) {
            POINT at{0, y};
            while (at.x < 800)
                G_STRING_vPut(s.b, 0xFFFF, &at, f, kLine);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BitmapTextScreen);

void BM_TrueTypeTextScreen(benchmark::State& state) {
    Screen s;
    G_TRUETYPE_bInit();
    const char* line = reinterpret_cast<const char*>(kLine);
    const U32 width = G_TRUETYPE_u32GetWidth(line, 22, 0);
    for (auto _ : state) {
        for (S32 y = 5; y < 470; y += 26)
            for (S32 x = 0; x < 800; x += static_cast<S32>(width)) {
                const POINT at{x, y};
                G_TRUETYPE_vPut(s.b, line, &at, 0xFFFF, 22, 0);
            }
        benchmark::ClobberMemory();
    }
    G_TRUETYPE_vRemoveList();
}
BENCHMARK(BM_TrueTypeTextScreen);

void BM_Rotated800x480Image(benchmark::State& state) {
    Screen s;
    std::vector<U8> data(800 * 480 * 4);
    for (size_t i = 0; i < data.size(); i += 4) {
        data[i] = static_cast<U8>(i >> 4), data[i + 1] = static_cast<U8>(i >> 11);
        data[i + 2] = 90, data[i + 3] = (i / 4) % 7 == 0 ? 128 : 255;
    }
    const IMAGE32 img{data.data(), nullptr, 800, 480, 0};
    const POINT anchor{400, 240}, centre{400, 240};
    double angle = 0.3;
    for (auto _ : state) {
        G_IMAGE32_vPutRotated(s.b, &img, &anchor, &centre, angle);
        angle += 0.01;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Rotated800x480Image);

} // namespace
