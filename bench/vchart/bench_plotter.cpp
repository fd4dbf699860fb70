// A full 800 x 480 render of the busy card (busy_card.h) by the layer
// plotter at three zooms (goal: under 150 ms each on the CI machine), each
// beside its peer in the same run: the same map's layers, features and
// coordinates read through the card reader without drawing, so that the
// figure of the drawing itself stands apart.
#include "busy_card.h"
#include "chartrender.h"
#include "vchart/Gp2Chart.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using busy_card::kMid;

struct FIXTURE {
    std::string path;
    SINT id;
    FIXTURE() {
        const chartcard::BYTES card = chartcard::write_card(busy_card::scene());
        char tmpl[] = "/tmp/korvid-bench-plotter-XXXXXX";
        const int out = mkstemp(tmpl);
        if (out < 0 || write(out, card.data(), card.size()) != static_cast<ssize_t>(card.size()))
            std::abort();
        close(out);
        path = tmpl;
        U_CHART_CACHE_vInit();
        const U32 opened =
            U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, path.c_str(), CHART_FILETYPE_NV2);
        if (opened == U_CHART_CACHE_NO_CHART) std::abort();
        id = static_cast<SINT>(opened);
    }
    ~FIXTURE() {
        U_CHART_CACHE_vCloseAllChartFiles();
        unlink(path.c_str());
    }
};

FIXTURE& fixture() {
    static FIXTURE f;
    return f;
}

chartrender::OPTIONS options(SINT zoom) {
    chartrender::OPTIONS o;
    o.east = o.north = kMid;
    o.zoom = zoom;
    o.safety = 10;
    o.present = PL_TOGGLE_INT;
    return o;
}

void BM_RenderBusyCard(benchmark::State& state) {
    FIXTURE& f = fixture();
    chartrender::PICTURE picture;
    const chartrender::OPTIONS o = options(static_cast<SINT>(state.range(0)));
    for (auto _ : state)
        if (chartrender::render(f.id, o, &picture) != CH2_WARN_END_OF_LAYERS) std::abort();
}
BENCHMARK(BM_RenderBusyCard)->Arg(19)->Arg(17)->Arg(15)->Unit(benchmark::kMillisecond);

// The peer: the map placed as the render places it, then every layer,
// feature and coordinate buffer read, nothing drawn.
void BM_ReadBusyCardWithoutDrawing(benchmark::State& state) {
    FIXTURE& f = fixture();
    const chartrender::OPTIONS o = options(static_cast<SINT>(state.range(0)));
    CHARTCONFIG2 config{f.id};
    MAPHEADER2 header{};
    MAPDIRECTORY2 dir{0, 1, &header};
    ch2_ClearMapDirectory(&dir);
    if (ch2_LoadMapDirectory(&config, &dir, nullptr) != GP_OK) std::abort();
    auto map = std::make_unique<MAPCONTEXT2>();
    auto layer = std::make_unique<LAYERCONTEXT2>();
    ch2_ClearMapHeader(map.get());
    ch2_SetMapHeader(map.get(), &header);
    map->sVideoSize = VIDEOMEMORYSIZE2{chartrender::kWidth, chartrender::kHeight};
    ch2_CalcMapZoom(map.get(), o.zoom, chartrender::kWidth, chartrender::kHeight);
    POINT centre{0, 0};
    ch2_MeterToPixel(map.get(), POINT{o.east, o.north}, &centre);
    BOOL centred = FALSE;
    ch2_CalcMapView(map.get(), centre, 0, &centred);
    ch2_CalcChartView(map.get());
    ch2_SetAllLayersOn(map.get());
    for (auto _ : state) {
        S64 sum = 0;
        for (SINT first = 1; ch2_GetLayer(map.get(), layer.get(), first) == GP_OK; first = 0) {
            // Points have no coordinate blocks.
            const bool runs =
                ch2_GetLayerTypeFromLayerCode(layer->sLayerInformation.ucLayerCode) != 0;
            FEATURECONTEXT2 feature;
            while (ch2_GetFeature(map.get(), layer.get(), &feature,
                                  CH2_FILTER_VIEW | CH2_FILTER_ZOOM) == GP_OK) {
                VECTORCONTEXT2 v{};
                MAPDATA2 d;
                for (int n = 0;
                     runs && n < 100000 && layer->usCurrentState != LAYERSTATE_ENDOF_RECORD2; ++n) {
                    if (gp_is_error(ch2_GetVector(map.get(), layer.get(), &feature, &v, &d))) break;
                    sum += d.iCount;
                }
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ReadBusyCardWithoutDrawing)->Arg(19)->Arg(17)->Arg(15)->Unit(benchmark::kMillisecond);

} // namespace
