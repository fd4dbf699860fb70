// One turn of the sensor (256 packets of 4 sweeps) through the image task's
// queueing, unpacking and polar to cartesian conversion, as its 500 ms
// rebuilds do it, in spokes per second. The sensor turns at 24 rpm: 1024
// spokes in 2.5 s, 410 spokes a second, which the "limit" counter reports
// beside the figure in the same run.
#include "radar/image/radar_image.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr U32 kPackets = 256;
constexpr U32 kPerPacket = 4;
constexpr double kSensorSpokesPerSecond = 1024 * 24 / 60.0;

std::vector<MSG_RADAR_DATA> one_turn() {
    std::vector<MSG_RADAR_DATA> turn(kPackets);
    for (U32 p = 0; p < kPackets; ++p) {
        MSG_RADAR_DATA& m = turn[p];
        std::memset(&m, 0, sizeof m);
        m.u32Step = 4;
        m.u32SweepPosition = p * kPerPacket;
        m.u32SweepsPerRevolution = 1024;
        m.u32SweepsPerPacket = kPerPacket;
        m.u32DataLen = 44 + kPerPacket * 256;
        auto* d = reinterpret_cast<U8*>(m.u32Data);
        d[0] = '{';
        for (U32 i = 0; i < kPerPacket * 256; ++i)
            d[44 + i] = static_cast<U8>((i * 7 + p) & 0x77);
    }
    return turn;
}

void BM_RadarTurn(benchmark::State& state) {
    const std::vector<MSG_RADAR_DATA> turn = one_turn();
    auto raw = std::make_unique<RADAR_RAW_DATA_STRUCT>();
    auto image = std::make_unique<RADAR_IMAGE_DATA_STRUCT>();
    std::memset(raw.get(), 0, sizeof *raw);
    for (auto _ : state) {
        // Five rebuilds a turn: each takes a fifth of the packets.
        for (U32 part = 0; part < 5; ++part) {
            for (U32 p = part * kPackets / 5; p < (part + 1) * kPackets / 5; ++p)
                radar_queue_packet(raw.get(), &turn[p]);
            radar_unpack(raw.get());
            radar_prepare_image(raw.get(), image.get());
        }
        benchmark::DoNotOptimize(image->u8ImageLayout[511][700]);
    }
    state.counters["spokes/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1024,
                                                    benchmark::Counter::kIsRate);
    state.counters["limit"] = kSensorSpokesPerSecond;
}
BENCHMARK(BM_RadarTurn)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
