// The barometer's registers decoded, and the trend's arithmetic on them.
#include "accessory/frame/t_barometer_regs.h"

#include <cmath>

namespace {

constexpr U8 kReadFunction = 3;
constexpr U8 kExceptionBit = 0x80;
constexpr U8 kTrendingValid = 0x80;
// The scale height of the air, metres.
constexpr double kScaleHeight = 8500.0;
constexpr float kPlausibleTrend = 800.0f;
constexpr float kLevelRate = 0.125f;

U16 word(const U8* p, int i) {
    return static_cast<U16>(p[2 * i] << 8 | p[2 * i + 1]);
}

} // namespace

const U8* baro_reply_registers(const U8* pu8Reply, U32 u32Bytes, int nRegisters) {
    if (!pu8Reply || nRegisters < 0 || u32Bytes < 2 || (pu8Reply[1] & kExceptionBit))
        return nullptr;
    if (nRegisters == 0) return pu8Reply + 2;
    // A read reply must carry every register asked for: the values past a
    // short reply would be whatever the buffer held.
    const U32 bytes = 2 * static_cast<U32>(nRegisters);
    if (u32Bytes < 3 + bytes || pu8Reply[1] != kReadFunction || pu8Reply[2] != bytes)
        return nullptr;
    return pu8Reply + 3;
}

BaroStatus baro_decode_status(const U8* r) {
    return {word(r, 0), r[2], (r[3] & kTrendingValid) != 0};
}

void baro_decode_samples(const U8* r, S32 out[BAROMETER_SENSOR_SAMPLES]) {
    for (int i = 0; i < BAROMETER_SENSOR_SAMPLES; ++i)
        out[i] = word(r, i);
}

BaroRate baro_rate(const float trend[BAROMETER_TREND_VALUES], float fThreshold) {
    BaroRate r{0.0f, 0.0f, 0, false};
    for (int i = 1; i < BAROMETER_TREND_VALUES && trend[i] > kPlausibleTrend; ++i) {
        const float step = trend[i - 1] - trend[i];
        r.sum += step;
        ++r.steps;
        if (fThreshold > 0.0f && std::fabs(step) > fThreshold / 4.0f) r.alarm = true;
    }
    r.rate = r.steps ? r.sum / static_cast<float>(r.steps) : 0.0f;
    return r;
}

BaroArrow baro_arrow(float fRate) {
    if (fRate > kLevelRate) return BaroArrow::Up;
    if (fRate < -kLevelRate) return BaroArrow::Down;
    return BaroArrow::Level;
}

BaroWeather baro_weather(float fSum, float fPressure) {
    if (fSum < -0.5f || fPressure < 1002.0f) return BaroWeather::CloudRain;
    if (fPressure < 1009.0f) return BaroWeather::Cloud;
    if (fPressure < 1016.0f) return BaroWeather::SunCloud;
    return BaroWeather::Sun;
}

double baro_altitude_factor(double dMetres) {
    return std::exp(dMetres / kScaleHeight);
}

void baro_trend_from_history(const S32 s[BAROMETER_HISTORY_SLOTS],
                             float trend[BAROMETER_TREND_VALUES]) {
    // The sums in integers, the rest in float.
    trend[0] = static_cast<float>(s[1]) / 10.0f;
    trend[1] = static_cast<float>(s[1] + s[2]) / 20.0f;
    trend[2] = static_cast<float>(s[2]) / 10.0f;
    trend[3] = static_cast<float>(s[2] + s[3]) / 20.0f;
    trend[4] = static_cast<float>(s[3] + s[4]) / 20.0f;
}

U32 baro_first_poll_ms(U16 u16Countdown) {
    // The sensor counts down to its next sample in 16 s steps; the read
    // comes 20 s after it.
    return static_cast<U32>(u16Countdown) * 16000u + 20000u;
}

void baro_graph_bars(const S32 s[BAROMETER_HISTORY_SLOTS], int nOffset,
                     S32 bars[BAROMETER_GRAPH_BARS], S32* pMidpoint) {
    const int p = nOffset & 1;
    S32 largest = 0, smallest = s[0];
    for (int k = 0; k < BAROMETER_GRAPH_BARS && p + 2 * k < BAROMETER_HISTORY_SLOTS; ++k) {
        const S32 v = s[p + 2 * k];
        if (v <= 0) continue;
        if (v > largest) largest = v;
        if (v < smallest) smallest = v;
    }
    const S32 mid = largest - (largest - smallest) / 2;
    for (int k = 0; k < BAROMETER_GRAPH_BARS; ++k) {
        const int j = p + 2 * k;
        const S32 v = j < BAROMETER_HISTORY_SLOTS ? s[j] : 0;
        bars[BAROMETER_GRAPH_BARS - 1 - k] = v <= 0 ? 0 : v - mid + 50;
    }
    bars[BAROMETER_GRAPH_BARS - 1] = s[0] - mid + 50;
    *pMidpoint = mid;
}
