// The navigation records of the gateway's register block, as registers:
// the 15-register waypoint record, the route header's fields, the number
// of messages of a route series and the waypoints each carries, and what a
// received navigation command word means. Pure functions, tested alone.
#pragma once

#include "core/types.h"
#include "navstore/nav_records.h"

constexpr int GW_WAYPOINT_REGISTERS = 15;
constexpr int GW_ROUTE_NAME_REGISTERS = 10;
// A route series message: number, count of messages, waypoints in it.
constexpr int GW_ROUTE_MSG_HEAD = 3;
constexpr int GW_ROUTE_PER_MESSAGE = 6;
// Header of a new, deleted or travelled route, and of an edited or
// modified one (old and new route).
constexpr int GW_ROUTE_HEADER_REGISTERS = 17;
constexpr int GW_ROUTE_HEADER2_REGISTERS = 31;
constexpr int GW_ROUTE_TRAILER_WRITE = 7;
constexpr int GW_ROUTE_TRAILER_READ = 11;

// Writes the record into 15 registers: status bits 0 to 5 only.
void gw_put_waypoint(U16* pRegs, const WAYPOINT* pWaypoint);
// A record read: cleared first, so it is shared and visible.
void gw_get_waypoint(const U16* pRegs, WAYPOINT* pWaypoint);

// A route's first word, date and name at [0..13] of a header part (first
// word with the hide and not-shared bits cleared).
void gw_put_route_head(U16* pRegs, const ROUTE* pRoute);
// Fills first word (bit 31 cleared, bit 30 as read: clear), date and name.
void gw_get_route_head(const U16* pRegs, ROUTE* pRoute);

// Groups of at most six waypoints of a count, the count taken as at most 50.
int gw_route_groups(U32 u32Count);
// The last message number M of a route series: new, deleted, travelled and
// edited routes move one list, a modified route the old list and then the
// new one.
int gw_route_series_max(U32 u32Count);
int gw_route_series_max_modified(U32 u32OldCount, U32 u32NewCount);
// Waypoints in message m (0 < m < M) of a list of n entries, the list's
// first message carrying entry u16IndexOffset... (0 or 6 (m - 1)): at most
// six, 0 past the list.
int gw_route_message_count(U32 n, int m, U16 u16IndexOffset);
// The route entry record i of message m lands in, or -1 past entry 49.
int gw_route_entry(int m, U16 u16IndexOffset, int i);

// A route series being sent or received: the message it is at, the last
// message, the route or routes it moves, and where the moving route's
// entries of the current message start.
typedef struct {
    BOOLEAN bActive;
    BOOLEAN bOldNotNew;
    U16 u16Message_Number;
    U16 u16Max_Messages;
    ROUTE tOld_Route;
    ROUTE tNew_Route;
    U16 u16Waypoint_Count;
    U16 u16Index_Offset;
} ROUTE_MULTI_MESSAGE;

// A route's entries as a series moves them: its count, at most 50 (a
// travelled route carries its reverse flag in bit 16).
U32 gw_route_list_count(const ROUTE* pRoute);

// What a received series is: one route, or an old and a new one (an
// edited or a modified route); a modified route's old list comes first;
// a travelled route's new waypoints are temporary.
struct GwRouteSeriesKind {
    bool bTwoRoutes;
    bool bModified;
    bool bTravel;
};
// What the receiver of a series asks of the store and the link: the
// index of a received waypoint (found, or added; 0xFFFF when it cannot
// be), and the trailer's registers 3 to 10 (the link's sequence and
// counts, the sender's counts) when they are to be recorded.
struct GwRouteSink {
    U16 (*pfWaypoint)(void* pContext, WAYPOINT* pWaypoint, bool bTemporary);
    void (*pfTrailer)(void* pContext, const U16* pu16Registers);
    void* pContext;
};
enum class GwRoutePage { More, Complete, Refused };
// Takes message b.u16Message_Number of a series, n registers read (its
// number, the series' last message, then its records). A message out of
// order, a route of more than 50 points, a series of the wrong length or
// a short trailer is refused, *ppWhy then saying why.
GwRoutePage gw_take_route_page(ROUTE_MULTI_MESSAGE& b, GwRouteSeriesKind kind, const U16* r, int n,
                               const GwRouteSink& sink, const char** ppWhy);

// What a received navigation command word asks.
struct GwNavCommand {
    enum Kind { None, Rotate, Command } kind;
    U16 value; // the rotation in whole degrees, or NAVDATA_COMMANDS 1 to 7
};
GwNavCommand gw_decode_nav_command(U16 u16Word);
