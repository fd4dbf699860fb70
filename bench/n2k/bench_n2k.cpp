// One frame of each NMEA 2000 instrument view, fed with a gateway's values,
// drawn into an 800 x 480 bitmap. The view task redraws at most every
// 100 ms; a frame well under 10 ms is the goal. Beside them the peer:
// copying one whole frame, which the data view does every frame.
#include "core/runtime/u_convert.h"
#include "graphics/graphics.h"
#include "n2k/CView.h"
#include "n2k/gui.h"
#include "n2k/nmea2ksource.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace {

void receive(U32 item, const std::string& source, F32 value, DATA_TYPE type = D_FLOAT) {
    char text[64] = {};
    std::memcpy(text, source.data(), std::min<size_t>(source.size(), sizeof text));
    U32 index = 0xFFFFFFFF, raw = 0;
    U8 instance = 0;
    if (type == D_FLOAT)
        std::memcpy(&raw, &value, sizeof raw);
    else
        raw = static_cast<U32>(value);
    NMEA2kSource_bSaveSource(item, text, &index, &instance);
    NMEA2kSource_bUpdateData(index, instance, item, type, raw);
}

// The views, created once with a gateway's values in the store.
void setup() {
    static bool done = false;
    if (done) return;
    done = true;
    G_TRUETYPE_bInit();
    U_CONVERT_vInitialiseConversionUtility();
    NMEA2kSource_bInit();
    GUI_bStart();
    GUI_bRunStart();
    const std::string e1 = "N2KGEN\nKVG,Engine Monitor,Instance 0\n1",
                      e2 = "N2KGEN\nKVG,Engine Monitor,Instance 1\n2",
                      gps = "N2KGEN\nKVG,GPS Receiver,Instance 0\n3",
                      other = "N2KGEN\nKVG,Sensors,Instance 0\n4";
    receive(DI_ENGINE0_RPM, e1, 2500);
    receive(DI_ENGINE0_RPM, e2, 3100);
    receive(DI_ENGINE0_TEMPERATURE, e1, 80);
    receive(DI_ENGINE0_TEMPERATURE, e2, 82);
    receive(DI_DEPTH, other, 12.5f);
    receive(DI_SPEED_THROUGH_WATER, other, 20);
    receive(DI_SPEED_OVER_GROUND_GPS_SPEED, gps, 36);
    receive(DI_COURSE_OVER_GROUND_TRUE, gps, 123.5f);
    receive(DI_HEADING_TRUE, other, 90);
    receive(DI_AIR_TEMPERATURE_OUTSIDE, other, 21.5f);
    receive(DI_SEA_TEMPERATURE, other, 17);
    receive(DI_TANK_FUEL0_LEVEL, other, 0.5f);
    receive(DI_CURRENT_LOCAL_TIME, gps, 84600, D_UNSIGNED32);
    receive(DI_CURRENT_LOCAL_DATE, gps, 1765584000, D_UNSIGNED32);
    receive(DI_UTC_TIME, gps, 84600, D_UNSIGNED32);
    NMEA2kSource_bDataRefresh(1);
}

void frame(benchmark::State& state, U32 layer) {
    setup();
    BITMAP* b = G_BUFFERS_pCreateFullScreenBitmap();
    CView* v = n2k_view(layer);
    for (auto _ : state) {
        v->Draw(b, 0, 0);
        benchmark::DoNotOptimize(b->pBuffer);
    }
    G_BUFFERS_vFreeFullScreenBitmap(b);
}

void BM_DataView(benchmark::State& s) {
    frame(s, NMEA2K_DATA_VIEW);
}
void BM_GaugeView(benchmark::State& s) {
    frame(s, NMEA2K_GAGUE_VIEW);
}
void BM_EngineView(benchmark::State& s) {
    frame(s, NMEA2K_ENGINE_VIEW);
}
void BM_OneEngineView(benchmark::State& s) {
    frame(s, NMEA2K_ONEENGINE_VIEW);
}

// The peer: one whole 16-bit frame copied.
void BM_FrameCopy(benchmark::State& state) {
    BITMAP* a = G_BUFFERS_pCreateFullScreenBitmap();
    BITMAP* b = G_BUFFERS_pCreateFullScreenBitmap();
    for (auto _ : state) {
        std::memcpy(b->pBuffer, a->pBuffer, 800 * 480 * sizeof(COLOR));
        benchmark::DoNotOptimize(b->pBuffer);
    }
    G_BUFFERS_vFreeFullScreenBitmap(a);
    G_BUFFERS_vFreeFullScreenBitmap(b);
}

} // namespace

BENCHMARK(BM_DataView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GaugeView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneEngineView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
