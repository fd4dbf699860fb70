// Time-varied gain and its inverse.
#include "sonar/signal/s_tvg.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace {

// The built-in curves are tuning data known at a few echo times only; each
// curve is built at compile time on a fixed grid of stretches:
//  - the stretches grow from 34 us near the transmission to 136 ms at the
//    end, one run of equal lengths per decade step, one odd stretch making
//    the stated total;
//  - the first and last few attenuations are fixed as measured;
//  - the stretch in force at each measured echo time takes the measured
//    attenuation exactly; stretches in between are interpolated linearly in
//    time between those stretches' end times (rounded);
//  - a final pass keeps every attenuation at or below the one before, so the
//    curve never rises.

struct Run {
    U32 count;
    U32 us;
};

struct Point {
    U32 us;
    U8 att;
};

// Echo times with a known attenuation (the same for every curve).
constexpr U32 kPointTimes[] = {0,     500,   1000,   2000,   5000,   10000,  20000,
                               30000, 50000, 100000, 200000, 500000, 1000000};
constexpr size_t kPoints = std::size(kPointTimes);

template <size_t N>
consteval std::array<ATT_DEPTH_PAIR, N>
build(std::initializer_list<Run> grid, std::initializer_list<U8> head,
      std::initializer_list<U8> tail, const U8 (&atts)[kPoints]) {
    std::array<ATT_DEPTH_PAIR, N> c{};
    std::array<U32, N> end{};
    size_t n = 0;
    U32 t = 0;
    for (const Run& r : grid)
        for (U32 k = 0; k < r.count; ++k) {
            c[n].u32RunLengthMicroSeconds = r.us;
            t += r.us;
            end[n++] = t;
        }
    if (n != N) throw "grid does not give the number of stretches";

    // Anchors: the stretch in force at each known time inside the curve.
    size_t anchor[kPoints]{};
    size_t anchors = 0;
    for (size_t p = 0; p < kPoints; ++p) {
        if (kPointTimes[p] > t) break;
        size_t j = 0;
        while (end[j] < kPointTimes[p])
            ++j;
        anchor[anchors++] = j;
    }
    int value[N]{};
    for (size_t j = 0; j < N; ++j) {
        size_t a = 0;
        while (a + 1 < anchors && anchor[a + 1] <= j)
            ++a;
        if (j == anchor[a] || a + 1 == anchors) {
            value[j] = atts[a];
            continue;
        }
        const S64 drop = static_cast<S64>(atts[a] - atts[a + 1]) * (end[j] - end[anchor[a]]);
        const S64 span = end[anchor[a + 1]] - end[anchor[a]];
        value[j] = atts[a] - static_cast<int>((drop + span / 2) / span);
    }
    size_t k = 0;
    for (U8 v : head)
        value[k++] = v;
    k = N - tail.size();
    for (U8 v : tail)
        value[k++] = v;
    for (size_t j = 0; j < N; ++j) {
        if (j > 0) value[j] = std::min(value[j], value[j - 1]);
        c[j].u8Attenuation = static_cast<U8>(value[j]);
    }
    return c;
}

// The low-frequency grid: 198 stretches, 1,011,759 us.
#define LOW_GRID                                                                                   \
    {                                                                                              \
        {1, 40}, {1, 68}, {44, 34}, {20, 68}, {20, 136}, {20, 340}, {20, 680}, {20, 1360},         \
            {18, 3400}, {16, 6800}, {10, 13600}, {3, 27200}, {1, 94875}, {3, 136000}, {            \
            1, 68000                                                                               \
        }                                                                                          \
    }
// The high-frequency grid: 121 stretches, 55,114 us.
#define HIGH_GRID                                                                                  \
    {                                                                                              \
        {1, 408}, {5, 34}, {30, 34}, {25, 102}, {20, 238}, {20, 510}, {15, 1360}, {1, 1530},       \
            {2, 1734}, {1, 1938}, {                                                                \
            1, 8670                                                                                \
        }                                                                                          \
    }

constexpr U8 k50[kPoints] = {200, 200, 200, 186, 146, 131, 117, 109, 95, 78, 61, 42, 20};
constexpr U8 k83[kPoints] = {195, 175, 133, 114, 93, 78, 64, 56, 45, 31, 17, 4, 4};
constexpr U8 k200[kPoints] = {200, 200, 139, 120, 99, 84, 67, 59, 48, 34, 24, 16, 12};
constexpr U8 k455[kPoints] = {210, 193, 143, 110, 71, 49, 22, 6, 5, 5, 5, 5, 5};

constexpr auto TVG_Curve50kHz = build<198>(LOW_GRID, {200, 200, 200}, {36, 30, 22, 20}, k50);
constexpr auto TVG_Curve83kHz = build<198>(LOW_GRID, {195, 195, 194, 193, 192}, {4, 4, 4, 4}, k83);
constexpr auto TVG_Curve200kHz = build<198>(LOW_GRID, {200, 200, 200}, {15, 14, 13, 12}, k200);
constexpr auto TVG_Curve455kHz =
    build<121>(HIGH_GRID, {210, 210, 201, 193, 185, 180}, {5, 5, 5, 5}, k455);
constexpr auto TVG_Curve800kHz = TVG_Curve455kHz;

constexpr U32 total(const auto& curve) {
    U32 t = 0;
    for (const ATT_DEPTH_PAIR& p : curve)
        t += p.u32RunLengthMicroSeconds;
    return t;
}
static_assert(total(TVG_Curve50kHz) == 1011759 && total(TVG_Curve455kHz) == 55114);

// Suppression slopes by level 1 to 10: deep salt water, and every other.
constexpr S16 s16SuppressionSlopes[2][TVG_SUPPRESSION_LEVELS] = {
    {90, 60, 40, 20, 10, 0, -10, -20, -30, -40},
    {130, 110, 100, 90, 80, 60, 40, 20, 10, 0},
};

// Walks a curve sample by sample without a look-up by time.
class CurveWalk {
  public:
    CurveWalk(const RLE_TVG_DESCRIPTOR* curve, U32 scale, bool silentFirst)
        : m_curve(curve), m_scale(scale) {
        m_end = curve->pAttDepthTable[0].u32RunLengthMicroSeconds;
        m_att = silentFirst ? 0 : scaled(0);
    }
    U32 attenuation() const { return m_att; }
    U32 time() const { return m_time; }
    void step(U32 period) {
        m_time += period;
        while (m_index + 1 < m_curve->u32TableLength && m_end < m_time) {
            ++m_index;
            m_end += m_curve->pAttDepthTable[m_index].u32RunLengthMicroSeconds;
            m_att = scaled(m_index);
        }
    }

  private:
    U32 scaled(U32 i) const {
        const U32 a = m_curve->pAttDepthTable[i].u8Attenuation;
        return m_scale ? (a * m_scale) >> 10 : a;
    }
    const RLE_TVG_DESCRIPTOR* m_curve;
    U32 m_scale;
    U32 m_index = 0;
    U32 m_end = 0;
    U32 m_time = 0;
    U32 m_att = 0;
};

U8 minus(U8 raw, U32 att) {
    return raw > att ? static_cast<U8>(raw - att) : 0;
}

} // namespace

const RLE_TVG_DESCRIPTOR DefaultTvg50kHzTable = {198, TVG_Curve50kHz.data()};
const RLE_TVG_DESCRIPTOR DefaultTvg83kHzTable = {198, TVG_Curve83kHz.data()};
const RLE_TVG_DESCRIPTOR DefaultTvg200kHzTable = {198, TVG_Curve200kHz.data()};
const RLE_TVG_DESCRIPTOR DefaultTvg455kHzTable = {121, TVG_Curve455kHz.data()};
const RLE_TVG_DESCRIPTOR DefaultTvg800kHzTable = {121, TVG_Curve800kHz.data()};
const RLE_TVG_DESCRIPTOR* pTvg50kHzTable = &DefaultTvg50kHzTable;
const RLE_TVG_DESCRIPTOR* pTvg83kHzTable = &DefaultTvg83kHzTable;
const RLE_TVG_DESCRIPTOR* pTvg200kHzTable = &DefaultTvg200kHzTable;
const RLE_TVG_DESCRIPTOR* pTvg455kHzTable = &DefaultTvg455kHzTable;
const RLE_TVG_DESCRIPTOR* pTvg800kHzTable = &DefaultTvg800kHzTable;

const RLE_TVG_DESCRIPTOR* S_TVG_pGetCurve(U32 f) {
    if (f <= 59999) return pTvg50kHzTable;
    if (f < 100000) return pTvg83kHzTable;
    if (f < 300000) return pTvg200kHzTable;
    if (f < 500000) return pTvg455kHzTable;
    return pTvg800kHzTable;
}

void S_TVG_TvgRawSonar(const PING_DESCRIPTOR* pPing, const U8* pu8RawData, U8* pu8TvgdData,
                       U8 u8SuppressionLevel, BOOLEAN bUseSuppression, WATER_TYPE eWaterType,
                       U32 u32TvgScale) {
    CurveWalk walk(S_TVG_pGetCurve(pPing->u32TransmitFrequencyHertz), u32TvgScale,
                   pPing->Beam == BEAM_SHORT_TRANSMIT);
    const U32 n = pPing->u32NumberOfSamples;
    const U32 period = pPing->u32SamplePeriodMicroSeconds;
    U32 i = 0;
    if (bUseSuppression) {
        // A level of 0 has no slope of its own: the gentlest level serves.
        const U32 level = std::clamp<U32>(u8SuppressionLevel, 1, TVG_SUPPRESSION_LEVELS);
        const S32 slope = s16SuppressionSlopes[eWaterType == WATER_SALT_DEEP][level - 1];
        for (; i < n && walk.time() < TVG_SUPPRESSION_MICROSECONDS; ++i) {
            const S32 z = static_cast<S32>(walk.attenuation()) +
                          slope * static_cast<S32>(TVG_SUPPRESSION_MICROSECONDS - walk.time()) /
                              static_cast<S32>(TVG_SUPPRESSION_MICROSECONDS);
            pu8TvgdData[i] = z > 255 ? 0 : minus(pu8RawData[i], static_cast<U32>(std::max(z, 0)));
            walk.step(period);
        }
    }
    for (; i < n; ++i) {
        pu8TvgdData[i] = minus(pu8RawData[i], walk.attenuation());
        walk.step(period);
    }
}

void S_TVG_ReverseTvgSonar(const PING_DESCRIPTOR* pPing, const U8* pu8TvgdData, U8* pu8RawData) {
    CurveWalk walk(S_TVG_pGetCurve(pPing->u32TransmitFrequencyHertz), 0, false);
    for (U32 i = 0; i < pPing->u32NumberOfSamples; ++i) {
        const U32 v = pu8TvgdData[i];
        pu8RawData[i] = v == 0 ? 0 : static_cast<U8>(std::min<U32>(v + walk.attenuation(), 255));
        walk.step(pPing->u32SamplePeriodMicroSeconds);
    }
}
