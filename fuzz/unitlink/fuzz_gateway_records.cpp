// The unit link's gateway carries the other unit's navigation records and
// GPS as registers: the fuzzer's bytes are such a register block (16-bit
// words, little-endian), read as every record the link reads: a waypoint
// record, a route header (both parts), the route series' counts, a
// navigation command word and the GPS block with and without satellites.
// A decoded record stays inside its fields, and the series arithmetic
// inside its list of 50 waypoints in messages of six. The received
// changes and route messages go through their parses at every length of
// the block: each refuses exactly the reads shorter than its record, and
// what it takes is the registers it read.
//
// Input: a u16 list count, a u16 message number, a u16 index offset, then
// the registers.
#include "unitlink/regs/gateway_nav_records.h"
#include "unitlink/regs/gateway_registers.h"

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

U32 word32(const U16* r) {
    return static_cast<U32>(r[0]) << 16 | r[1];
}

void check(bool b) {
    if (!b) __builtin_trap();
}

// A record taken from r: written back, it is r but for the flags of the
// status and the icon's high byte, which a record does not carry.
void check_record(const U16* r, const WAYPOINT& w) {
    U16 back[GW_WAYPOINT_REGISTERS];
    gw_put_waypoint(back, &w);
    check(back[0] == (r[0] & WP_KIND_MASK) && back[1] == (r[1] & 0xFF));
    for (int i = 2; i < GW_WAYPOINT_REGISTERS; ++i)
        check(back[i] == r[i]);
}

// Every parse of n registers of regs.
void parse_all(const U16* regs, int n) {
    GwWaypointChange change;
    const bool changeOk = gw_parse_waypoint_change(regs, n, &change);
    check(changeOk == (n >= GW_WAYPOINT_CHANGE_READ));
    if (changeOk) {
        check(change.u32LinkSequence == word32(regs) && change.u16LinkWaypoints == regs[2]);
        check(change.u16SenderShared == regs[3] && change.u16SenderLocked == regs[4]);
        check_record(regs + GW_WAYPOINT_CHANGE_READ - GW_WAYPOINT_REGISTERS, change.tWaypoint);
    }
    GwWaypointEdit edit;
    const bool editOk = gw_parse_waypoint_edit(regs, n, &edit);
    check(editOk == (n >= GW_WAYPOINT_EDIT_READ));
    if (editOk) {
        check(edit.u32LinkSequence == word32(regs) && edit.u16LinkWaypoints == regs[2]);
        check_record(regs + GW_WAYPOINT_EDIT_READ - 2 * GW_WAYPOINT_REGISTERS, edit.tOld);
        check_record(regs + GW_WAYPOINT_EDIT_READ - GW_WAYPOINT_REGISTERS, edit.tNew);
    }
    WAYPOINT alone;
    const bool aloneOk = gw_parse_waypoint(regs, n, &alone);
    check(aloneOk == (n >= GW_WAYPOINT_REGISTERS));
    if (aloneOk) check_record(regs, alone);
    U16 command = 0;
    const bool commandOk = gw_parse_command(regs, n, &command);
    check(commandOk == (n >= GW_COMMAND_REGISTERS) && (!commandOk || command == regs[0]));

    GwRouteMessageHead head;
    const bool headOk = gw_parse_route_message_head(regs, n, &head);
    check(headOk == (n >= GW_ROUTE_MSG_HEAD));
    if (headOk) {
        U16 back[GW_ROUTE_MSG_HEAD];
        gw_put_route_message_head(back, head);
        check(back[0] == regs[0] && back[1] == regs[1] && back[2] == regs[2]);
    }
    for (bool two : {false, true}) {
        ROUTE route, newRoute;
        std::memset(&route, 0xA5, sizeof route);
        std::memset(&newRoute, 0xA5, sizeof newRoute);
        const bool ok = gw_parse_route_header(regs, n, two, &route, &newRoute);
        check(ok == (n >= (two ? GW_ROUTE_HEADER2_REGISTERS : GW_ROUTE_HEADER_REGISTERS)));
        if (!ok) continue;
        // The flags this unit keeps to itself never come from the link.
        check((route.u32Word & (RT_HIDE | RT_NOT_SHARED)) == 0);
        check(!two || (newRoute.u32Word & (RT_HIDE | RT_NOT_SHARED)) == 0);
        check(route.u32DateTime == word32(regs + GW_ROUTE_HEAD_AT + 2));
    }
    GwRouteTrailer trailer;
    const bool trailerOk = gw_parse_route_trailer(regs, n, &trailer);
    check(trailerOk == (n >= GW_ROUTE_TRAILER_READ));
    if (trailerOk) {
        check(trailer.tHead.u16Message_Number == regs[0] &&
              trailer.tHead.u16Max_Messages == regs[1]);
        check(trailer.u32LinkSequence == word32(regs + 3) && trailer.u16LinkWaypoints == regs[5] &&
              trailer.u16LinkRoutes == regs[6]);
        check(trailer.tSender.u16SharedWaypoints == regs[7] &&
              trailer.tSender.u16LockedRoutes == regs[10]);
        U16 back[GW_ROUTE_TRAILER_WRITE] = {};
        gw_put_route_trailer_counts(back, trailer.tSender);
        for (int i = GW_ROUTE_MSG_HEAD; i < GW_ROUTE_TRAILER_WRITE; ++i)
            check(back[i] == regs[i + 4]);
    }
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
    for (int n = 0; n <= kRegisters; ++n)
        parse_all(regs, n);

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
