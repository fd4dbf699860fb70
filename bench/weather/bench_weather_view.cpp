// The weather view's drawing: one frame of the colour grid blended over an
// 800 x 480 chart from 32 full tiles, and the whole weather picture drawn
// anew (the chart's plain pane, the grid, the icons and the copy kept for
// the next frames). The goal: well under the view's 100 ms redraw.
#include "weather/tasks/t_xmweather_internal.h"

#include "graphics/graphics.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr S32 kScale = 4096, kMMPerPixel = 256;
const POINT kCentre{-9100000, 3200000};

// 8 x 4 tiles over the screen around the centre, each pixel a weather
// value and now and then an icon.
XmwPlacement fill_tiles() {
    xmw_view_reset();
    xmw_load_icon_halves();
    std::mt19937 g(11);
    const S32 T = 128 * kMMPerPixel;
    const S32 left = kCentre.x - 4 * T, upper = kCentre.y + 2 * T;
    for (int col = 0; col < 8; ++col) {
        for (int row = 0; row < 4; ++row) {
            XMWEATHER_OVERLAY_TILE& t = s_aXMWeatherOverlayTiles[4 * col + row];
            t.Header = {{left + col * T, upper - row * T},
                        {left + (col + 1) * T, upper - (row + 1) * T},
                        kScale,
                        TRUE};
            for (auto& column : t.aWeather)
                for (U8& v : column)
                    v = static_cast<U8>(g() % 15);
            for (auto& column : t.aIcons)
                for (U8& f : column)
                    f = g() % 512 == 0 ? static_cast<U8>(g() & 0x7F) : 0;
        }
    }
    return {{400, 240},
            kCentre,
            kMMPerPixel,
            kScale,
            kCentre.x - 400 * kMMPerPixel,
            kCentre.x + 400 * kMMPerPixel,
            kCentre.y + 240 * kMMPerPixel,
            kCentre.y - 240 * kMMPerPixel};
}

struct Screen {
    std::vector<U32> buffer = std::vector<U32>(G_SCREEN_WIDTH * G_SCREEN_HEIGHT / 2, 0xFFFFFFFF);
    BITMAP bitmap{};
    Screen() { G_BUFFERS_pCreateBitmap(G_SCREEN_WIDTH, G_SCREEN_HEIGHT, &bitmap, buffer.data()); }
};

const WINDOW_LOCATION kWindow{0, 479, 799, 0};

void BM_GridBlendFrame(benchmark::State& state) {
    const XmwPlacement p = fill_tiles();
    Screen s;
    for (auto _ : state) {
        T_XMWEATHER_vOverlayWeather_ColorGrid(&s.bitmap, kWindow, p);
        benchmark::DoNotOptimize(s.buffer.data());
    }
}
BENCHMARK(BM_GridBlendFrame)->Unit(benchmark::kMillisecond);

void BM_WeatherPictureRedraw(benchmark::State& state) {
    const XmwPlacement p = fill_tiles();
    Screen s, saved;
    for (auto _ : state) {
        const POINT at{0, 0};
        G_BOX_vDrawFilled(&s.bitmap, 0xFFFF, &at, G_SCREEN_WIDTH, G_SCREEN_HEIGHT);
        T_XMWEATHER_vOverlayWeather_ColorGrid(&s.bitmap, kWindow, p);
        T_XMWEATHER_vOverlayWeather_AlertIcons(&s.bitmap, kWindow, p);
        memcpy(saved.buffer.data(), s.buffer.data(), s.buffer.size() * sizeof(U32));
        benchmark::DoNotOptimize(saved.buffer.data());
    }
}
BENCHMARK(BM_WeatherPictureRedraw)->Unit(benchmark::kMillisecond);

} // namespace
