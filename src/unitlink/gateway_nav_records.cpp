// The navigation records of the gateway's register block.
#include "unitlink/gateway_nav_records.h"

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
