// The weather data task's heavy steps: rendering a 128 x 128 screen tile
// from the 35 blocks around a boat, zoomed in (a cell of 16 pixels) and out
// (cells of 2 pixels over several blocks), current and forecast; and
// decoding one block from its 64 segment replies into a slot.
#include "weather/tasks/t_xmweather_data_internal.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr XmwIconSizes kIcons{{34, 34}, {18, 16}, {15, 16}, {15, 16}, {15, 16}};

// 35 blocks of pseudo-random weather around 28 N, 81.75 W.
void fill_cache(DATA_TILE* set) {
    std::mt19937 g(5);
    const POSITION boat{28.0, -81.75};
    const XmwCorner base = xmw_base_corner(&boat);
    for (int i = 0; i < XMW_PATTERN_SLOTS; ++i) {
        DATA_TILE& t = set[i];
        t.u16Index = static_cast<U16>(i);
        t.posStart = {static_cast<double>(base.lat + s_sDataBlockOffsets[i].lat),
                      static_cast<double>(base.lon + s_sDataBlockOffsets[i].lon)};
        t.u8Resolution = XMW_RESOLUTION;
        t.flags.bValid = 1;
        for (auto& column : t.aData)
            for (WEATHER_DATA& c : column)
                c = {static_cast<U16>(g() & 0x2F0F), static_cast<U16>(g() & 0xFF7F)};
    }
}

POINT map_of(double lat, double lon) {
    const POSITION p{lat, lon};
    POINT m{};
    nv_DegrToMeter(&p, &m);
    return m;
}

void BM_RenderTile(benchmark::State& state) {
    const S32 scale = static_cast<S32>(state.range(0));
    const auto selection = static_cast<XMWEATHER_DATA_SELECTION>(state.range(1));
    auto cache = std::make_unique<DATA_TILE[]>(XMW_SLOTS);
    auto tile = std::make_unique<SCREEN_TILE>();
    fill_cache(cache.get());
    const POINT ul = map_of(28.6, -82.3);
    const S32 span = static_cast<S32>((128LL << 20) / scale);
    const XmwRenderRequest r{ul, {ul.x + span, ul.y - span}, scale, selection, XMW_ALL_SLOTS};
    for (auto _ : state) {
        const XmwRenderResult out =
            xmw_render_tile(tile.get(), cache.get(), r, XMW_RESOLUTION, kIcons);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_RenderTile)
    ->Args({2400, XMWEATHER_CURRENT_DATA})
    ->Args({2400, XMWEATHER_FORECAST_DATA})
    ->Args({300, XMWEATHER_CURRENT_DATA})
    ->Unit(benchmark::kMillisecond);

void BM_DecodeBlock(benchmark::State& state) {
    std::mt19937 g(3);
    std::vector<U8> replies(XMW_SEGMENTS * 64);
    for (U8& b : replies)
        b = static_cast<U8>(g());
    auto t = std::make_unique<DATA_TILE>();
    for (auto _ : state) {
        for (int s = 0; s < XMW_SEGMENTS; ++s) {
            const XmwSegmentPlace at = xmw_segment_place(s);
            WEATHER_DATA cells[16];
            xmw_decode_segment(replies.data() + 64 * s, cells);
            memcpy(&t->aData[at.column][at.firstRow], cells, sizeof cells);
        }
        benchmark::DoNotOptimize(t->aData[31][31]);
    }
}
BENCHMARK(BM_DecodeBlock)->Unit(benchmark::kMicrosecond);

} // namespace
