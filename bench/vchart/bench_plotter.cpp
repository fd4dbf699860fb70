// A full 800 x 480 render of a busy card (2,000 features: depth areas,
// land, restricted areas, contours, coastlines, soundings, buoys with
// lights, sector lights) by the layer plotter at three zooms (goal: under
// 150 ms each on the CI machine), each beside its peer in the same run: the
// same map's layers, features and coordinates read through the card reader
// without drawing, so that the figure of the drawing itself stands apart.
#include "chartcard.h"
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

constexpr int kUnits = 60000; // card units (and metres) across the map
constexpr int kMid = kUnits / 2;

using chartcard::CARD_POINT;
using chartcard::FEATURE;
using chartcard::ITEM;
using chartcard::LAYER;

std::vector<CARD_POINT> ring(double cx, double cy, double r, int n, double wobble) {
    std::vector<CARD_POINT> p;
    for (int k = 0; k <= n; ++k) {
        const double a = 2 * M_PI * (k % n) / n;
        const double q = r * (1 + wobble * std::sin(7 * a + cx));
        p.push_back({static_cast<int32_t>(cx + q * std::cos(a)),
                     static_cast<int32_t>(cy + q * std::sin(a))});
    }
    return p;
}

FEATURE shape(int object, std::vector<CARD_POINT> points) {
    FEATURE f;
    f.object = object;
    chartcard::PATH path;
    for (size_t at = 0;;) {
        const size_t end = std::min(points.size(), at + 100);
        path.runs.push_back({std::vector<CARD_POINT>(points.begin() + static_cast<long>(at),
                                                     points.begin() + static_cast<long>(end)),
                             false});
        if (end == points.size()) break;
        at = end - 1;
    }
    f.paths.push_back(path);
    return f;
}

ITEM single(int type, FEATURE f, bool more = false) {
    ITEM i;
    i.type = type;
    i.members.push_back(std::move(f));
    i.more_at_spot = more;
    return i;
}

chartcard::ATTRIBUTE number(double v) {
    chartcard::ATTRIBUTE a;
    a.number = v;
    return a;
}

chartcard::ATTRIBUTE list(std::vector<int> v) {
    chartcard::ATTRIBUTE a;
    a.list = std::move(v);
    return a;
}

// Features spread over the middle of the map, where the largest zoom's
// window shows them all.
double spread(int k, int n, double span) {
    return kMid - span / 2 + span * ((k * 7919) % n) / n;
}

chartcard::SCENE busy_scene() {
    std::vector<LAYER> layers;
    LAYER land{62, 0, 0, 0, 0, 0, {}};
    for (int k = 0; k < 150; ++k)
        land.items.push_back(
            single(24, shape(74, ring(spread(k, 150, 24000), spread(k * 3, 150, 14000),
                                      150 + k % 200, 40, 0.3))));
    layers.push_back(land);
    for (int band = 0; band < 5; ++band) {
        LAYER depth{38, 0, band * 50, band * 50 + 50, 0, 0, {}};
        for (int k = 0; k < 60; ++k)
            depth.items.push_back(
                single(24, shape(41, ring(spread(k + band, 60, 24000), spread(k * 5, 60, 14000),
                                          300 + 40 * band, 60, 0.2))));
        layers.push_back(depth);
    }
    LAYER restricted{118, 0, 0, 0, 0, 0, {}};
    for (int k = 0; k < 100; ++k) {
        FEATURE f =
            shape(120, ring(spread(k, 100, 24000), spread(k * 7, 100, 14000), 400, 24, 0.1));
        f.attributes["RESTRN"] = list({1, 7});
        restricted.items.push_back(single(24, f));
    }
    layers.push_back(restricted);
    LAYER contours{37, 0, 0, 0, 0, 0, {}};
    for (int k = 0; k < 350; ++k) {
        FEATURE f =
            shape(42, ring(spread(k, 350, 24000), spread(k * 11, 350, 14000), 500, 80, 0.15));
        f.attributes["VALDCO"] = number(5 + k % 50);
        contours.items.push_back(single(32, f));
    }
    layers.push_back(contours);
    LAYER coast{61, 0, 0, 0, 0, 0, {}};
    for (int k = 0; k < 150; ++k)
        coast.items.push_back(
            single(32, shape(29, ring(spread(k, 150, 24000), spread(k * 3, 150, 14000),
                                      150 + k % 200, 40, 0.3))));
    layers.push_back(coast);
    LAYER soundings{140, 0, 0, 0, 0, 0, {}};
    for (int r = 0; r < 80; ++r) {
        ITEM record;
        record.type = 45;
        for (int k = 0; k < 10; ++k) {
            FEATURE f;
            f.object = 136;
            f.east = static_cast<int32_t>(spread(r * 10 + k, 800, 24000));
            f.north = static_cast<int32_t>(spread((r * 10 + k) * 13, 800, 14000));
            f.value = 0.5 + (r * 10 + k) % 400 / 10.0;
            record.members.push_back(f);
        }
        soundings.items.push_back(record);
    }
    layers.push_back(soundings);
    LAYER navaids{88, 0, 0, 0, 0, 0, {}};
    for (int k = 0; k < 150; ++k) {
        const int32_t e = static_cast<int32_t>(spread(k, 150, 24000));
        const int32_t n = static_cast<int32_t>(spread(k * 17, 150, 14000));
        FEATURE buoy;
        buoy.object = 14;
        buoy.east = e;
        buoy.north = n;
        buoy.attributes["BOYSHP"] = number(1 + k % 2);
        buoy.attributes["COLOUR"] = list({k % 2 ? 3 : 4});
        FEATURE light = buoy;
        light.object = 71;
        light.attributes.clear();
        light.attributes["COLOUR"] = list({k % 2 ? 3 : 4});
        light.attributes["SECTR1"] = number(k % 3 ? 0 : 30 + k % 90);
        light.attributes["SECTR2"] = number(k % 3 ? 0 : 150 + k % 90);
        navaids.items.push_back(single(40, buoy, true));
        navaids.items.push_back(single(40, light));
    }
    layers.push_back(navaids);
    chartcard::SCENE scene;
    chartcard::MAP m;
    m.code = 1;
    m.east = m.north = kUnits;
    m.resolution_x = m.resolution_y = kUnits;
    m.layers = layers;
    scene.maps.push_back(m);
    return scene;
}

struct FIXTURE {
    std::string path;
    SINT id;
    FIXTURE() {
        const chartcard::BYTES card = chartcard::write_card(busy_scene());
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
