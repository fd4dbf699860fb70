// The two built-in pictures of the point-of-sale demonstration: a weather
// screen and a lake-chart screen. They are drawn here once, at first use,
// and kept as complete PNG files of fixed sizes (filter 0 rows, IDAT chunks
// of 16384 bytes, a private padding chunk before IEND).
#include "platform/services/u_mmc.h"

#include "core/runtime/png_chunk.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>
#include <zlib.h>

namespace {

constexpr int kWeatherBytes = 91603;
constexpr int kTarnwellBytes = 152394;
constexpr int kW = 800, kH = 480;

typedef void (*PIXEL_FN)(int x, int y, U8* rgb);

// Weather: a sea-to-land gradient with banded precipitation cells.
void weather(int x, int y, U8* p) {
    const double d = std::hypot(x - 520.0, y - 200.0);
    const bool land = x + y / 3 > 430;
    p[0] = land ? 70 : 20;
    p[1] = land ? 120 : 60;
    p[2] = land ? 60 : 150;
    if (d < 180) {
        const int band = static_cast<int>(d) / 45;
        static const U8 cell[4][3] = {{200, 30, 30}, {230, 160, 20}, {240, 230, 40}, {40, 190, 60}};
        memcpy(p, cell[band], 3);
    }
}

// Lake chart: water with depth rings around an island, and the shore.
void tarnwell(int x, int y, U8* p) {
    const double d = std::hypot((x - 400.0) * 0.8, y - 240.0);
    if (d > 300) {
        p[0] = 200, p[1] = 190, p[2] = 150; // shore
    } else if (d < 40) {
        p[0] = 90, p[1] = 140, p[2] = 70; // island
    } else {
        const int ring = static_cast<int>(d) / 40;
        p[0] = static_cast<U8>(150 - ring * 15);
        p[1] = static_cast<U8>(200 - ring * 12);
        p[2] = 235;
        if (static_cast<int>(d) % 40 == 0) p[0] = p[1] = p[2] = 40; // contour line
    }
}

std::vector<U8> make_png(PIXEL_FN fn, int size) {
    std::vector<U8> raw;
    raw.reserve(static_cast<size_t>(kH) * (1 + 3 * kW));
    for (int y = 0; y < kH; ++y) {
        raw.push_back(0);
        for (int x = 0; x < kW; ++x) {
            U8 px[3];
            fn(x, y, px);
            raw.insert(raw.end(), px, px + 3);
        }
    }
    uLongf zlen = compressBound(static_cast<uLong>(raw.size()));
    std::vector<U8> z(zlen);
    compress2(z.data(), &zlen, raw.data(), static_cast<uLong>(raw.size()), 9);
    z.resize(zlen);
    std::vector<U8> out(std::begin(PNG_SIGNATURE), std::end(PNG_SIGNATURE));
    const std::array<U8, 13> ihdr = png_ihdr_rgb8(kW, kH);
    png_chunk(out, "IHDR", ihdr.data(), 13);
    for (size_t at = 0; at < z.size(); at += 16384) {
        const size_t n = z.size() - at < 16384 ? z.size() - at : 16384;
        png_chunk(out, "IDAT", z.data() + at, static_cast<U32>(n));
    }
    // Pad to the fixed size with a private chunk (readers skip it).
    const long pad = static_cast<long>(size) - static_cast<long>(out.size()) - 12 - 12;
    if (pad >= 0) {
        std::vector<U8> zeros(static_cast<size_t>(pad), 0);
        png_chunk(out, "kvPd", zeros.data(), static_cast<U32>(pad));
    }
    png_chunk(out, "IEND", nullptr, 0);
    out.resize(static_cast<size_t>(size), 0);
    return out;
}

const std::vector<U8>& pictures() {
    static std::once_flag once;
    static std::vector<U8> all;
    std::call_once(once, [] {
        all = make_png(weather, kWeatherBytes);
        std::vector<U8> t = make_png(tarnwell, kTarnwellBytes);
        all.insert(all.end(), t.begin(), t.end());
    });
    return all;
}

int read_from(int base, int size, void* buf, int n, int* pos) {
    if (!buf || !pos || n <= 0 || *pos < 0 || *pos >= size) return 0;
    const int count = n < size - *pos ? n : size - *pos;
    memcpy(buf, pictures().data() + base + *pos, static_cast<size_t>(count));
    *pos += count;
    return count;
}

} // namespace

int U_MMC_nXMWeatherImageSize(void) {
    return kWeatherBytes;
}
int U_MMC_nTarnwellImageSize(void) {
    return kTarnwellBytes;
}
int U_MMC_nWeatherImageRead(void* b, int n, int* pos) {
    return read_from(0, kWeatherBytes, b, n, pos);
}
int U_MMC_nTarnwellImageRead(void* b, int n, int* pos) {
    return read_from(kWeatherBytes, kTarnwellBytes, b, n, pos);
}
