// The navigation records of the gateway's register block, as registers:
// the 15-register waypoint record, the heads the gateway puts in front of
// a received change, the route header's fields, the number of messages of
// a route series and the waypoints each carries, the bits of the
// navigation-data attention word, and what a received navigation command
// word means. Pure functions, tested alone.
#pragma once

#include "core/runtime/types.h"
#include "navstore/store/nav_records.h"

constexpr int GW_WAYPOINT_REGISTERS = 15;
constexpr int GW_ROUTE_NAME_REGISTERS = 10;
// A route series message: number, count of messages, waypoints in it.
constexpr int GW_ROUTE_MSG_HEAD = 3;
constexpr int GW_ROUTE_PER_MESSAGE = 6;
// A route's first word, date and name in a header.
constexpr int GW_ROUTE_HEAD_REGISTERS = 4 + GW_ROUTE_NAME_REGISTERS;
// Where they sit in message 0: the moving route's (the old one of an
// edited or modified route), then the new route's.
constexpr int GW_ROUTE_HEAD_AT = GW_ROUTE_MSG_HEAD;
constexpr int GW_ROUTE_NEW_HEAD_AT = GW_ROUTE_HEAD_AT + GW_ROUTE_HEAD_REGISTERS;
// Header of a new, deleted or travelled route, and of an edited or
// modified one (old and new route).
constexpr int GW_ROUTE_HEADER_REGISTERS = GW_ROUTE_NEW_HEAD_AT;
constexpr int GW_ROUTE_HEADER2_REGISTERS = GW_ROUTE_NEW_HEAD_AT + GW_ROUTE_HEAD_REGISTERS;
constexpr int GW_ROUTE_TRAILER_WRITE = 7;
constexpr int GW_ROUTE_TRAILER_READ = 11;
static_assert(GW_ROUTE_HEADER_REGISTERS == 17 && GW_ROUTE_HEADER2_REGISTERS == 31);
// A travelled route's first word carries its reverse flag in bit 16.
constexpr U32 GW_ROUTE_REVERSE = 0x10000;

// Single waypoint changes: the sender writes a new or deleted waypoint
// with its own shared and locked waypoint counts after the record, an
// edited one as the old and the new record. The receiver reads them with
// the link's sequence number and waypoint count in front (and, for a new
// or deleted waypoint, the sender's two counts after them). Target, grid,
// travel and man-overboard waypoints are read as the record alone; a
// command is one register.
constexpr int GW_WAYPOINT_CHANGE_WRITE = GW_WAYPOINT_REGISTERS + 2;
constexpr int GW_WAYPOINT_CHANGE_READ = 5 + GW_WAYPOINT_REGISTERS;
constexpr int GW_WAYPOINT_EDIT_WRITE = 2 * GW_WAYPOINT_REGISTERS;
constexpr int GW_WAYPOINT_EDIT_READ = 3 + 2 * GW_WAYPOINT_REGISTERS;
constexpr int GW_COMMAND_REGISTERS = 1;
static_assert(GW_WAYPOINT_CHANGE_READ == 20 && GW_WAYPOINT_EDIT_READ == 33);

// The navigation-data attention word: each bit announces one record of
// the linked unit's (bit 7 is not used).
constexpr U16 GW_ATTN_NEW_WAYPOINT = 0x0001;
constexpr U16 GW_ATTN_EDIT_WAYPOINT = 0x0002;
constexpr U16 GW_ATTN_DELETE_WAYPOINT = 0x0004;
constexpr U16 GW_ATTN_TARGET_WAYPOINT = 0x0008;
constexpr U16 GW_ATTN_GRID_WAYPOINT = 0x0010;
constexpr U16 GW_ATTN_TRAVEL_WAYPOINT = 0x0020;
constexpr U16 GW_ATTN_MOB_WAYPOINT = 0x0040;
constexpr U16 GW_ATTN_NEW_ROUTE = 0x0100;
constexpr U16 GW_ATTN_EDIT_ROUTE = 0x0200;
constexpr U16 GW_ATTN_MODIFY_ROUTE = 0x0400;
constexpr U16 GW_ATTN_DELETE_ROUTE = 0x0800;
constexpr U16 GW_ATTN_TRAVEL_ROUTE = 0x1000;
constexpr U16 GW_ATTN_DELETE_COMMAND = 0x2000;
constexpr U16 GW_ATTN_SYNC_COMMAND = 0x4000;
constexpr U16 GW_ATTN_COMMAND = 0x8000;
// The bits of each kind of record.
constexpr U16 GW_ATTN_COMMANDS = GW_ATTN_DELETE_COMMAND | GW_ATTN_SYNC_COMMAND | GW_ATTN_COMMAND;
constexpr U16 GW_ATTN_WAYPOINTS = GW_ATTN_NEW_WAYPOINT | GW_ATTN_EDIT_WAYPOINT |
                                  GW_ATTN_DELETE_WAYPOINT | GW_ATTN_TARGET_WAYPOINT |
                                  GW_ATTN_GRID_WAYPOINT | GW_ATTN_TRAVEL_WAYPOINT |
                                  GW_ATTN_MOB_WAYPOINT;
constexpr U16 GW_ATTN_ROUTES = GW_ATTN_NEW_ROUTE | GW_ATTN_EDIT_ROUTE | GW_ATTN_MODIFY_ROUTE |
                               GW_ATTN_DELETE_ROUTE | GW_ATTN_TRAVEL_ROUTE;
static_assert(GW_ATTN_COMMANDS == 0xE000 && GW_ATTN_WAYPOINTS == 0x007F &&
              GW_ATTN_ROUTES == 0x1F00);

// A new or deleted waypoint as read: the link's sequence number [0-1]
// and waypoints [2], the sender's shared [3] and locked [4] waypoints,
// the record [5-19].
struct GwWaypointChange {
    U32 u32LinkSequence;
    U16 u16LinkWaypoints;
    U16 u16SenderShared;
    U16 u16SenderLocked;
    WAYPOINT tWaypoint;
};
// An edited waypoint as read: the link's sequence number [0-1] and
// waypoints [2], the old record [3-17], the new one [18-32].
struct GwWaypointEdit {
    U32 u32LinkSequence;
    U16 u16LinkWaypoints;
    WAYPOINT tOld;
    WAYPOINT tNew;
};
// Each parse takes n registers read and is false, filling nothing, when
// they are fewer than its record has.
bool gw_parse_waypoint_change(const U16* pRegs, int n, GwWaypointChange* pChange);
// A new, deleted or man-overboard waypoint as written: the record [0-14],
// then the sender's shared [15] and locked [16] waypoints.
void gw_put_waypoint_change(U16* pRegs, const WAYPOINT* pWaypoint, U16 u16Shared, U16 u16Locked);
bool gw_parse_waypoint_edit(const U16* pRegs, int n, GwWaypointEdit* pEdit);
// A record read alone (target, grid, travel and man-overboard waypoints).
bool gw_parse_waypoint(const U16* pRegs, int n, WAYPOINT* pWaypoint);
// A command word (navigation, delete and synchronisation commands).
bool gw_parse_command(const U16* pRegs, int n, U16* pu16Word);

// The link's storage as a synchronisation opens with it (registers 50 to
// 57): its waypoints [0] and routes [1], the sender's counts [2-5], which
// the opening does not take, and the waypoint [6] and route [7] slots the
// link's tables span.
constexpr int GW_PRESYNC_STORAGE_REGISTERS = 8;
struct GwPresyncStorage {
    U16 u16LinkWaypoints;
    U16 u16LinkRoutes;
    U16 u16WaypointSlots;
    U16 u16RouteSlots;
};
bool gw_parse_presync_storage(const U16* pRegs, int n, GwPresyncStorage* pStorage);

// The head of every route message.
struct GwRouteMessageHead {
    U16 u16Message_Number; // m
    U16 u16Max_Messages;   // M, the trailer's number
    U16 u16Waypoint_Count; // waypoint records in the message
};
bool gw_parse_route_message_head(const U16* pRegs, int n, GwRouteMessageHead* pHead);
void gw_put_route_message_head(U16* pRegs, const GwRouteMessageHead& head);
// Message 0's route heads into the moving route, and for a series of two
// routes the new route's into the second (n at least 31 then, else 17).
bool gw_parse_route_header(const U16* pRegs, int n, bool bTwoRoutes, ROUTE* pRoute,
                           ROUTE* pNewRoute);

// A unit's shared and locked waypoints and routes, as it states them.
struct GwSenderCounts {
    U16 u16SharedWaypoints;
    U16 u16LockedWaypoints;
    U16 u16SharedRoutes;
    U16 u16LockedRoutes;
};
// The trailer as read: its head, the link's sequence number [3-4],
// waypoints [5] and routes [6], the sender's counts [7-10].
struct GwRouteTrailer {
    GwRouteMessageHead tHead;
    U32 u32LinkSequence;
    U16 u16LinkWaypoints;
    U16 u16LinkRoutes;
    GwSenderCounts tSender;
};
bool gw_parse_route_trailer(const U16* pRegs, int n, GwRouteTrailer* pTrailer);
// The trailer as written: the sender's counts after the head.
void gw_put_route_trailer_counts(U16* pRegs, const GwSenderCounts& counts);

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
// be), and the trailer (the link's sequence and counts, the sender's
// counts) when it is to be recorded.
struct GwRouteSink {
    U16 (*pfWaypoint)(void* pContext, WAYPOINT* pWaypoint, bool bTemporary);
    void (*pfTrailer)(void* pContext, const GwRouteTrailer* pTrailer);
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
