// Helpers the card reader's modules share.
#pragma once

#include <cfloat>
#include <limits>

// A double rounded to single precision, as the chart arithmetic keeps its
// results; a magnitude beyond single precision becomes an infinity (the
// plain conversion would be undefined for it).
inline double ch2_single(double v) {
    if (v > FLT_MAX) return std::numeric_limits<double>::infinity();
    if (v < -FLT_MAX) return -std::numeric_limits<double>::infinity();
    return static_cast<float>(v);
}
