// Station records for synthetic cards.
#pragma once

#include "tidecard.h"

#include <utility>
#include <vector>

namespace tc_test {

using PAIRS = std::vector<std::pair<float, float>>; // amplitude, phase in degrees

// Harmonic tide station: pairs for constituent rows 0, 1, 2 ...
inline std::vector<U8> harmonic_tide(S16 meridian, float z0, const PAIRS& pairs) {
    TC_PAYLOAD p;
    p.zeros(2).s16(meridian).zeros(12).missing().missing().missing().missing().f32(z0);
    for (auto [a, g] : pairs)
        p.f32(a).f32(g);
    return p.bytes();
}

inline std::vector<U8> harmonic_current(S16 meridian, float flood, float ebb, float mean,
                                        const PAIRS& pairs, const PAIRS* axis_b = nullptr,
                                        float mean_b = 0) {
    TC_PAYLOAD p;
    p.zeros(2).s16(meridian).zeros(16).f32(flood).zeros(12).f32(ebb).f32(mean);
    for (auto [a, g] : pairs)
        p.f32(a).f32(g);
    if (axis_b != nullptr) {
        p.f32(mean_b);
        for (auto [a, g] : *axis_b)
            p.f32(a).f32(g);
    }
    return p.bytes();
}

// Secondary tide: minutes, ratios and height differences; NaN = missing.
inline std::vector<U8> secondary_tide(S16 meridian, float hw_time, float hw_ratio, float hw_add,
                                      float lw_time, float lw_ratio, float lw_add) {
    TC_PAYLOAD p;
    p.zeros(2).s16(meridian);
    for (float v : {hw_time, hw_ratio, hw_add, lw_time, lw_ratio, lw_add})
        v != v ? p.missing() : p.f32(v);
    return p.bytes();
}

inline TC_CARD_SITE site(SINT port, bool current, U32 offset, const char* name) {
    TC_CARD_SITE s;
    s.port = port;
    s.qualifier = current ? 6 : 5;
    s.tide_offset = current ? 0 : offset;
    s.current_offset = current ? offset : 0;
    s.latitude = s.longitude = 0;
    s.name = name;
    return s;
}

} // namespace tc_test
