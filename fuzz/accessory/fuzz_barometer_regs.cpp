// A barometer's reply bytes through the checks and decoders the driver uses,
// and the decoded history through the trend and the view's bars. The first
// byte chooses the request: a write, the status read (2 registers) or a
// history read (24). A reply that is taken carries exactly the registers
// asked for; the trend walks at most four steps and the bars stay within
// the register's range of the midpoint.
#include "accessory/frame/t_barometer_regs.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    constexpr int kAsked[] = {0, 2, BAROMETER_SENSOR_SAMPLES};
    const int asked = kAsked[data[0] % 3];
    std::vector<U8> reply(data + 1, data + size);
    const U8* regs = baro_reply_registers(reply.data(), static_cast<U32>(reply.size()), asked);
    if (!regs) return 0;
    if (asked == 0) return 0;
    if (reply[2] != 2 * asked || reply.size() < 3 + 2u * asked) __builtin_trap();
    if (asked == 2) {
        const BaroStatus s = baro_decode_status(regs);
        if (baro_first_poll_ms(s.u16Countdown) < 20000u) __builtin_trap();
        return 0;
    }
    S32 slots[BAROMETER_HISTORY_SLOTS] = {};
    baro_decode_samples(regs, slots + 1);
    slots[0] = slots[1];
    slots[25] = slots[24];
    float trend[BAROMETER_TREND_VALUES];
    baro_trend_from_history(slots, trend);
    const BaroRate r = baro_rate(trend, trend[4] / 100.0f);
    if (r.steps < 0 || r.steps > BAROMETER_TREND_VALUES - 1) __builtin_trap();
    baro_arrow(r.rate);
    baro_weather(r.sum, trend[0]);
    for (int offset : {0, 1}) {
        S32 bars[BAROMETER_GRAPH_BARS];
        S32 mid = 0;
        baro_graph_bars(slots, offset, bars, &mid);
        for (S32 b : bars)
            if (b < -65535 || b > 65535 + 50) __builtin_trap();
    }
    return 0;
}
