// A weather receiver reply (unit, function, byte count, values) as the link
// returns it, with the first two bytes choosing the registers asked for and
// the reply buffer's size; the rest is the reply. Only a reply the
// completeness check accepts is decoded, as a segment, a pair of place
// records and the status records. Nothing may be read past the buffer, a
// decoded position must lie on the grid of 1/32 degree, and a place id must
// name a city or none.
#include "weather/decode/u_xmweather.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int registers = data[0] % 64;
    const U32 capacity = data[1] + 3u;
    // The buffer as the link fills it: what came, cut to its capacity.
    std::vector<U8> reply(data + 2, data + 2 + std::min<size_t>(size - 2, capacity));
    reply.resize(capacity, 0);
    if (!xmw_read_reply_complete(reply.data(), capacity, registers)) return 0;
    if (reply[2] != 2 * registers || capacity < 3u + 2 * registers) __builtin_trap();
    const U8* values = reply.data() + 3;
    if (registers == XMW_SEGMENT_REGISTERS) {
        WEATHER_DATA cells[16];
        xmw_decode_segment(values, cells);
        for (const WEATHER_DATA& c : cells)
            if (xmw_weather_code(c.u16CurrentData) >= XMW_WEATHER_CODES) __builtin_trap();
    }
    if (registers == 2 * XMW_PLACE_REGISTERS) {
        for (int k = 0; k < 2; ++k) {
            const U8* rec = values + k * XMW_PLACE_BYTES;
            POSITION p;
            U_XMWEATHER_vConvertLocation(rec, &p);
            if (std::fabs(p.lat * 32 - std::round(p.lat * 32)) > 1e-9) __builtin_trap();
            if (p.lat > 73 || p.lat < 73 - 64 || p.lon < -180 || p.lon >= -52) __builtin_trap();
            const U16 id = xmw_place_id(rec);
            if (id >= XMW_CITIES && id != XMW_NO_PLACE) __builtin_trap();
        }
    }
    if (registers == XMW_SIGNAL_QUALITY_REGISTERS) {
        U16 age;
        CBM_ENHANCED_SIGNAL_QUALITY q;
        xmw_unpack_signal_quality(values, &age, &q);
    }
    if (registers >= 1) {
        U8 record[2 * 64];
        xmw_record_bytes(values, registers, record);
    }
    const POSITION p{(data[0] - 128) * 0.7, (data[1] - 128) * 1.4};
    S16 lon16, lat16;
    xmw_point_sixteenths(&p, &lon16, &lat16);
    if (std::abs(lon16 / 16.0 - p.lon) > 1.0 / 8 || std::abs(lat16 / 16.0 - p.lat) > 1.0 / 8)
        __builtin_trap();
    return 0;
}
