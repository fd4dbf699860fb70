// The navigation records of the gateway's register block.
#include "unitlink/regs/gateway_nav_records.h"

#include <algorithm>
#include <cstring>

namespace {

// Two characters a register, the even one in the high byte.
void put_name(U16* pRegs, const char* name, int chars) {
    for (int i = 0; i < chars / 2; ++i)
        pRegs[i] =
            static_cast<U16>(static_cast<U8>(name[2 * i]) << 8 | static_cast<U8>(name[2 * i + 1]));
}

void get_name(const U16* pRegs, char* name, int chars) {
    for (int i = 0; i < chars / 2; ++i) {
        name[2 * i] = static_cast<char>(pRegs[i] >> 8);
        name[2 * i + 1] = static_cast<char>(pRegs[i] & 0xFF);
    }
}

void put32(U16* pRegs, U32 v) {
    pRegs[0] = static_cast<U16>(v >> 16);
    pRegs[1] = static_cast<U16>(v);
}

U32 get32(const U16* pRegs) {
    return static_cast<U32>(pRegs[0]) << 16 | pRegs[1];
}

} // namespace

void gw_put_waypoint(U16* r, const WAYPOINT* w) {
    r[0] = w->u8Status & WP_KIND_MASK; // u8Status
    r[1] = w->u8Icon;                  // u8Icon
    r[2] = w->u16Depth;                // u16Depth
    put32(r + 3, w->u32DateTime);      // u32DateTime
    put32(r + 5, static_cast<U32>(w->pt.x));
    put32(r + 7, static_cast<U32>(w->pt.y));
    put_name(r + 9, w->sName, 12); // sName
}

void gw_get_waypoint(const U16* r, WAYPOINT* w) {
    memset(w, 0, sizeof *w);
    w->u8Status = static_cast<U8>(r[0] & WP_KIND_MASK);
    w->u8Icon = static_cast<U8>(r[1]);
    w->u16Depth = r[2];
    w->u32DateTime = get32(r + 3);
    w->pt.x = static_cast<S32>(get32(r + 5));
    w->pt.y = static_cast<S32>(get32(r + 7));
    get_name(r + 9, w->sName, 12);
}

void gw_put_route_head(U16* r, const ROUTE* p) {
    put32(r, p->u32Word & ~(RT_HIDE | RT_NOT_SHARED));
    put32(r + 2, p->u32DateTime);
    put_name(r + 4, p->sName, 20);
}

void gw_get_route_head(const U16* r, ROUTE* p) {
    p->u32Word = get32(r) & ~(RT_HIDE | RT_NOT_SHARED);
    p->u32DateTime = get32(r + 2);
    get_name(r + 4, p->sName, 20);
}

bool gw_parse_waypoint_change(const U16* r, int n, GwWaypointChange* p) {
    if (n < GW_WAYPOINT_CHANGE_READ) return false;
    p->u32LinkSequence = get32(r);
    p->u16LinkWaypoints = r[2];
    p->u16SenderShared = r[3];
    p->u16SenderLocked = r[4];
    gw_get_waypoint(r + 5, &p->tWaypoint);
    return true;
}

void gw_put_waypoint_change(U16* r, const WAYPOINT* w, U16 shared, U16 locked) {
    gw_put_waypoint(r, w);
    r[GW_WAYPOINT_REGISTERS] = shared;
    r[GW_WAYPOINT_REGISTERS + 1] = locked;
}

bool gw_parse_waypoint_edit(const U16* r, int n, GwWaypointEdit* p) {
    if (n < GW_WAYPOINT_EDIT_READ) return false;
    p->u32LinkSequence = get32(r);
    p->u16LinkWaypoints = r[2];
    gw_get_waypoint(r + 3, &p->tOld);
    gw_get_waypoint(r + 3 + GW_WAYPOINT_REGISTERS, &p->tNew);
    return true;
}

bool gw_parse_waypoint(const U16* r, int n, WAYPOINT* w) {
    if (n < GW_WAYPOINT_REGISTERS) return false;
    gw_get_waypoint(r, w);
    return true;
}

bool gw_parse_command(const U16* r, int n, U16* pWord) {
    if (n < GW_COMMAND_REGISTERS) return false;
    *pWord = r[0];
    return true;
}

bool gw_parse_presync_storage(const U16* r, int n, GwPresyncStorage* p) {
    if (n < GW_PRESYNC_STORAGE_REGISTERS) return false;
    *p = {r[0], r[1], r[6], r[7]};
    return true;
}

bool gw_parse_route_message_head(const U16* r, int n, GwRouteMessageHead* h) {
    if (n < GW_ROUTE_MSG_HEAD) return false;
    *h = {r[0], r[1], r[2]};
    return true;
}

void gw_put_route_message_head(U16* r, const GwRouteMessageHead& h) {
    r[0] = h.u16Message_Number;
    r[1] = h.u16Max_Messages;
    r[2] = h.u16Waypoint_Count;
}

bool gw_parse_route_header(const U16* r, int n, bool bTwoRoutes, ROUTE* pRoute, ROUTE* pNewRoute) {
    if (n < (bTwoRoutes ? GW_ROUTE_HEADER2_REGISTERS : GW_ROUTE_HEADER_REGISTERS)) return false;
    gw_get_route_head(r + GW_ROUTE_HEAD_AT, pRoute);
    if (bTwoRoutes) gw_get_route_head(r + GW_ROUTE_NEW_HEAD_AT, pNewRoute);
    return true;
}

bool gw_parse_route_trailer(const U16* r, int n, GwRouteTrailer* t) {
    if (n < GW_ROUTE_TRAILER_READ) return false;
    gw_parse_route_message_head(r, n, &t->tHead);
    t->u32LinkSequence = get32(r + 3);
    t->u16LinkWaypoints = r[5];
    t->u16LinkRoutes = r[6];
    t->tSender = {r[7], r[8], r[9], r[10]};
    return true;
}

void gw_put_route_trailer_counts(U16* r, const GwSenderCounts& c) {
    r[3] = c.u16SharedWaypoints;
    r[4] = c.u16LockedWaypoints;
    r[5] = c.u16SharedRoutes;
    r[6] = c.u16LockedRoutes;
}

int gw_route_groups(U32 n) {
    const U32 points = std::min<U32>(n & RT_COUNT_MASK & 0xFFFF, NAV_MAX_ROUTE_POINTS);
    return static_cast<int>((points + GW_ROUTE_PER_MESSAGE - 1) / GW_ROUTE_PER_MESSAGE);
}

int gw_route_series_max(U32 n) {
    return gw_route_groups(n) + 1;
}

int gw_route_series_max_modified(U32 oldN, U32 newN) {
    return gw_route_groups(oldN) + gw_route_groups(newN) + 1;
}

int gw_route_message_count(U32 n, int m, U16 offset) {
    const S32 left = static_cast<S32>(std::min<U32>(n, NAV_MAX_ROUTE_POINTS)) -
                     (m - 1) * GW_ROUTE_PER_MESSAGE + offset;
    return static_cast<int>(std::clamp<S32>(left, 0, GW_ROUTE_PER_MESSAGE));
}

int gw_route_entry(int m, U16 offset, int i) {
    const int e = (m - 1) * GW_ROUTE_PER_MESSAGE - offset + i;
    return e >= 0 && e < NAV_MAX_ROUTE_POINTS ? e : -1;
}

GwNavCommand gw_decode_nav_command(U16 w) {
    const U16 high = w >> 8;
    if (high == 0x80) return {GwNavCommand::Rotate, static_cast<U16>(w & 0x7F)};
    if (high == 0 && w >= 1 && w <= 7) return {GwNavCommand::Command, w};
    return {GwNavCommand::None, 0};
}

U32 gw_route_list_count(const ROUTE* pRoute) {
    return std::min<U32>(RT_COUNT(pRoute) & 0xFFFF, NAV_MAX_ROUTE_POINTS);
}

GwRoutePage gw_take_route_page(ROUTE_MULTI_MESSAGE& b, GwRouteSeriesKind kind, const U16* r, int n,
                               const GwRouteSink& sink, const char** ppWhy) {
    constexpr U16 kNoIndex = 0xFFFF;
    constexpr int kMaxSeries = 19; // two full routes and a trailer
    auto refuse = [&](const char* why) {
        *ppWhy = why;
        return GwRoutePage::Refused;
    };
    GwRouteMessageHead head;
    if (!gw_parse_route_message_head(r, n, &head)) return refuse("short message");
    const int m = head.u16Message_Number, M = head.u16Max_Messages;
    if (m != b.u16Message_Number || M < 1 || M > kMaxSeries || (m > 0 && M != b.u16Max_Messages))
        return refuse("out of order");
    ROUTE& moving = b.bOldNotNew ? b.tOld_Route : b.tNew_Route;
    if (m == 0) {
        if (!gw_parse_route_header(r, n, kind.bTwoRoutes, &moving, &b.tNew_Route))
            return refuse("short header");
        b.u16Max_Messages = static_cast<U16>(M);
        b.u16Waypoint_Count = head.u16Waypoint_Count;
        // A route holds at most 50 points: a bigger count is no route.
        const bool tooLong = (RT_COUNT(&b.tOld_Route) & 0xFFFF) > NAV_MAX_ROUTE_POINTS ||
                             (RT_COUNT(&b.tNew_Route) & 0xFFFF) > NAV_MAX_ROUTE_POINTS;
        if (tooLong) return refuse("more than 50 points");
        // Entries the messages do not bring would stay unset.
        const int want = kind.bModified
                             ? gw_route_series_max_modified(gw_route_list_count(&b.tOld_Route),
                                                            gw_route_list_count(&b.tNew_Route))
                             : gw_route_series_max(gw_route_list_count(&moving));
        if (M != want) return refuse("wrong number of messages");
        // Entries a message leaves out are no waypoint.
        for (U16& e : b.tOld_Route.anWaypoint)
            e = kNoIndex;
        for (U16& e : b.tNew_Route.anWaypoint)
            e = kNoIndex;
    } else if (m == M) {
        GwRouteTrailer trailer;
        if (!gw_parse_route_trailer(r, n, &trailer)) return refuse("short trailer");
        b.u16Waypoint_Count = trailer.tHead.u16Waypoint_Count;
        if (sink.pfTrailer) sink.pfTrailer(sink.pContext, &trailer);
        return GwRoutePage::Complete;
    } else {
        b.u16Waypoint_Count = head.u16Waypoint_Count;
        const int asked = (n - GW_ROUTE_MSG_HEAD) / GW_WAYPOINT_REGISTERS;
        const int k = std::min<int>({head.u16Waypoint_Count, asked, GW_ROUTE_PER_MESSAGE});
        for (int i = 0; i < k; ++i) {
            WAYPOINT w;
            gw_get_waypoint(r + GW_ROUTE_MSG_HEAD + GW_WAYPOINT_REGISTERS * i, &w);
            const int e = gw_route_entry(m, b.u16Index_Offset, i);
            if (e < 0) continue; // past the route's 50 entries
            moving.anWaypoint[e] = sink.pfWaypoint(sink.pContext, &w, kind.bTravel);
        }
    }
    if (kind.bModified && b.bOldNotNew &&
        static_cast<U32>(m) * GW_ROUTE_PER_MESSAGE >= gw_route_list_count(&b.tOld_Route)) {
        b.bOldNotNew = FALSE;
        b.u16Index_Offset = static_cast<U16>(m * GW_ROUTE_PER_MESSAGE);
    }
    b.u16Message_Number = static_cast<U16>(m + 1);
    return GwRoutePage::More;
}
