// 8.8 fixed point: sines and cosines from a 512-entry table over one turn
// (angles in 1/256 radian, pi = 804) and the square root of an 8.8 value.
#include "lakechart/lakechart_internal.h"

#include <array>
#include <cmath>

namespace {

// Entry i = 256 x sin(2 pi i / 512), truncated toward zero; values that are
// whole numbers stay whole (256 at a quarter turn) whatever the rounding of
// std::sin.
const std::array<int, 512>& sin_table() {
    static const std::array<int, 512> table = [] {
        std::array<int, 512> t{};
        for (int i = 0; i < 512; ++i) {
            const double v = 256.0 * std::sin(2.0 * M_PI * i / 512.0);
            const double whole = std::round(v);
            t[i] = std::fabs(v - whole) < 1e-9 ? static_cast<int>(whole) : static_cast<int>(v);
        }
        return t;
    }();
    return table;
}

int table_index(int a) {
    const int angle = static_cast<int16_t>(a & 0xFFFF);
    const int t = static_cast<int>(static_cast<long long>(angle) * 65536 / 804);
    const int step = t >= 0 ? t / 256 : -((-t + 255) / 256); // floor
    return step;
}

} // namespace

int FxSin(int a) {
    return sin_table()[static_cast<unsigned>(table_index(a)) & 511u];
}

int FxCos(int a) {
    return sin_table()[static_cast<unsigned>(table_index(a) + 128) & 511u];
}

int FxSqrt(unsigned x) {
    return static_cast<int>(std::floor(std::sqrt(static_cast<double>(x)))) * 16;
}

int cl_degrees_to_fx(int degrees) {
    return ((degrees * 256) / 180 * 804) >> 8;
}
