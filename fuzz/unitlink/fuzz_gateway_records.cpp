// The unit link's gateway carries the other unit's navigation records and
// GPS as registers: the fuzzer's bytes are such a register block (16-bit
// words, little-endian), read as every record the link reads: a waypoint
// record, a route header (both parts), the route series' counts, a
// navigation command word and the GPS block with and without satellites.
// A decoded record stays inside its fields, and the series arithmetic
// inside its list of 50 waypoints in messages of six.
//
// Input: a u16 list count, a u16 message number, a u16 index offset, then
// the registers.
#include "unitlink/gateway_nav_records.h"
#include "unitlink/gateway_registers.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Enough registers for the longest record read; missing ones are zero.
constexpr int kRegisters = 64;

U16 word(const uint8_t* p) {
    return static_cast<U16>(p[0] | p[1] << 8);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6) return 0;
    const U32 count = word(data);
    const int message = static_cast<S16>(word(data + 2));
    const U16 offset = word(data + 4);
    U16 regs[kRegisters] = {};
    for (size_t i = 0; i < size_t{kRegisters} && 6 + 2 * i + 1 < size; ++i)
        regs[i] = word(data + 6 + 2 * i);

    for (int at : {0, GW_ROUTE_MSG_HEAD, kRegisters - GW_WAYPOINT_REGISTERS}) {
        WAYPOINT wp;
        std::memset(&wp, 0xA5, sizeof wp);
        gw_get_waypoint(regs + at, &wp);
        U16 back[GW_WAYPOINT_REGISTERS];
        gw_put_waypoint(back, &wp);
    }
    ROUTE route;
    std::memset(&route, 0xA5, sizeof route);
    gw_get_route_head(regs, &route);
    gw_get_route_head(regs + GW_ROUTE_HEADER_REGISTERS, &route);

    const int groups = gw_route_groups(count);
    if (groups < 0 || groups > 9) __builtin_trap(); // at most 50 waypoints in sixes
    const int last = gw_route_series_max(count);
    gw_route_series_max_modified(count, regs[0]);
    for (int m : {message, 0, 1, last, last + 1}) {
        const int n = gw_route_message_count(count, m, offset);
        if (n < 0 || n > GW_ROUTE_PER_MESSAGE) __builtin_trap();
        for (int i = -1; i <= GW_ROUTE_PER_MESSAGE; ++i) {
            const int e = gw_route_entry(m, offset, i);
            if (e < -1 || e > 49) __builtin_trap();
        }
    }
    for (int i = 0; i < kRegisters; ++i) {
        const GwNavCommand c = gw_decode_nav_command(regs[i]);
        if (c.kind == GwNavCommand::Command && (c.value < 1 || c.value > 7)) __builtin_trap();
    }

    for (int n : {22, 46}) {
        GW_GPS_READING gps;
        gw_unpack_gps(regs, n, &gps);
        gw_course_valid(gps.CourseOvrGnd);
    }
    for (int i = 0; i + 1 < kRegisters; i += 2) {
        gw_get_u32(regs, i);
        gw_course_valid(gw_get_float(regs, i));
    }
    return 0;
}
