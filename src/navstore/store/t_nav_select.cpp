// The selection space of a selected card export: a root "Home" with the
// items the waypoint manager marked hanging below it, groups copied with
// their content, routes with their points. Everything in it is shared, as
// a card holds no share state. A waypoint met twice (marked and inside a
// marked group, or a point of two routes) is one record linked twice.
//
// Group copies remember the groups they came from, so a tree with a loop
// ends.
#include "navstore/store/t_nav_select.h"

#include "core/runtime/l_utils.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_group_internal.h"
#include "navstore/store/t_nav_space.h"
#include "navstore/store/t_nav_store.h"
#include "navstore/store/t_nav_store_internal.h"

#include <bitset>
#include <cstring>

namespace {

using GroupSet = std::bitset<NAV_MAX_WAYPOINTS>;

constexpr U8 kHomeIcon = 1;

struct Filler {
    NAV_DATA_SPACE* space;
    GroupSet copied;
};

U16 add_waypoint(Filler& f, U16 id) {
    const WAYPOINT* src = T_NAV_pGetWaypoint(id);
    if (!src || !WP_IS_WAYPOINT_KIND(WP_KIND(src))) return NAV_NO_ID;
    WAYPOINT w = *src;
    const U8 kind = WP_KIND(src) == WP_KIND_MOB ? WP_KIND_MOB : WP_KIND_WAYPOINT;
    w.u8Status = static_cast<U8>(kind | (src->u8Status & WP_HIDE));
    const U16 found = T_NAV_TWR_u16FindWaypointEX(f.space, &w);
    if (found != NAV_NO_ID) return found;
    return T_NAV_u16WaypointAddEX(f.space, &w, FALSE);
}

void copy_item(Filler& f, U16 id, U16 parent);

void copy_group(Filler& f, U16 id, U16 parent) {
    const S32 slot = NAV_GROUP_SLOT(id);
    const GROUP_SLOT* s = T_NAV_pGetGroupSlot(id);
    if (slot < 0 || f.copied.test(static_cast<size_t>(slot)) || !s ||
        (s->header.u8Status & WP_KIND_MASK) != WP_KIND_GROUP_HEADER)
        return;
    f.copied.set(static_cast<size_t>(slot));
    const GROUP_HEADER_V1 src = s->header;
    GROUP_HEADER_V1 h{};
    h.u8Status = static_cast<U8>(WP_KIND_GROUP_HEADER | (src.u8Status & WP_HIDE));
    h.u8Icon = src.u8Icon;
    h.u32DateTime = src.u32DateTime;
    h.u16ParentIndex = parent;
    h.u16FirstBodyIndex = NAV_NO_ID;
    memcpy(h.sName, src.sName, sizeof h.sName);
    const U16 copy = T_NAV_GROUP_DATA_nNewGroupEX(f.space, &h);
    if (copy == NAV_NO_ID) return;
    T_NAV_GROUP_DATA_bAddLinkEX(f.space, parent, copy);
    GroupSet bodies;
    for (U16 b = src.u16FirstBodyIndex; b != NAV_NO_ID;) {
        const S32 bs = NAV_GROUP_SLOT(b);
        const GROUP_SLOT* body = T_NAV_pGetGroupSlot(b);
        if (bs < 0 || bodies.test(static_cast<size_t>(bs)) || !body ||
            (body->body.u8Status & WP_KIND_MASK) != WP_KIND_GROUP_BODY)
            break;
        bodies.set(static_cast<size_t>(bs));
        const GROUP_BODY_V1 copyOfBody = body->body;
        for (U16 member : copyOfBody.u16Item)
            if (member != NAV_NO_ID) copy_item(f, member, copy);
        b = copyOfBody.u16NextIndex;
    }
}

void copy_route(Filler& f, U16 id, U16 parent) {
    const ROUTE* src = T_NAV_pGetRoute(NAV_ROUTE_INDEX(id));
    if (!src || RT_IS_FREE(src)) return;
    ROUTE r{};
    r.u32Word = src->u32Word & RT_HIDE;
    r.u32DateTime = src->u32DateTime;
    memcpy(r.sName, src->sName, sizeof r.sName);
    const U16 index = T_NAV_u16RouteAddEX(f.space, &r);
    if (index == NAV_NO_ID || index >= NAV_MAX_ROUTES) return;
    const U16 routeId = static_cast<U16>(NAV_ID_ROUTE_BASE + index);
    T_NAV_GROUP_DATA_bAddLinkEX(f.space, parent, routeId);
    const U32 n = std::min<U32>(RT_COUNT(src), NAV_MAX_ROUTE_POINTS);
    for (U32 i = 0; i < n; ++i) {
        const WAYPOINT* w = NAV_IS_WAYPOINT_ID(src->anWaypoint[i])
                                ? T_NAV_pGetWaypoint(src->anWaypoint[i])
                                : nullptr;
        if (!w || (WP_KIND(w) != WP_KIND_WAYPOINT && WP_KIND(w) != WP_KIND_MOB)) continue;
        const U16 p = add_waypoint(f, src->anWaypoint[i]);
        if (p != NAV_NO_ID) T_NAV_GROUP_DATA_bRouteAddLinkEX(f.space, routeId, p);
    }
    if (ROUTE* saved = T_NAV_pGetRouteEX(f.space, index))
        T_NAV_vSaveRouteEX(f.space, index, saved, FALSE);
}

void copy_item(Filler& f, U16 id, U16 parent) {
    if (NAV_IS_WAYPOINT_ID(id)) {
        const U16 w = add_waypoint(f, id);
        if (w != NAV_NO_ID) T_NAV_GROUP_DATA_bAddLinkEX(f.space, parent, w);
    } else if (NAV_IS_GROUP_ID(id)) {
        copy_group(f, id, parent);
    } else if (NAV_IS_ROUTE_ID(id)) {
        copy_route(f, id, parent);
    } else if (NAV_IS_TRACK_ID(id, T_NAV_GROUP_DATA_u16Getu7UnitID())) {
        const U16 i = NAV_TRACK_INDEX(id);
        const TRACK_HEADER* src = T_NAV_pGetTrackHeader(i);
        TRACK_HEADER* dst = T_NAV_pGetTrackHeaderEX(f.space, i);
        if (!src || src->u16Count == 0 || !dst) return;
        *dst = *src;
        T_NAV_GROUP_DATA_bAddLinkEX(f.space, parent, id);
    } else if (NAV_IS_LORPATH_ID(id)) {
        const U16 i = id & 0x3F;
        const LORPATH_HEADER* src = T_NAV_pGetLorpathHeader(i);
        if (!src || src->nCount == 0) return;
        LORPATH_HEADER h = *src;
        h.u32MMCToLorpathId = i;
        const U16 at = T_NAV_nAddLorpathHeaderEX(f.space, &h, FALSE);
        if (at != NAV_NO_ID && at < NAV_MAX_LORPATHS)
            T_NAV_GROUP_DATA_bAddLinkEX(f.space, parent,
                                        static_cast<U16>(NAV_ID_LORPATH_BASE + at));
    }
}

} // namespace

U16 nav_fill_selection_space(NAV_DATA_SPACE* pSpace, const U16* pIds, U16 nCount) {
    if (!pSpace || !pSpace->pWaypoint || !pSpace->pRoute) return NAV_NO_ID;
    NAV_GUARD();
    GROUP_HEADER_V1 home{};
    home.u8Status = WP_KIND_GROUP_HEADER;
    home.u8Icon = kHomeIcon;
    home.u16ParentIndex = NAV_NO_ID;
    home.u16FirstBodyIndex = NAV_NO_ID;
    nav_root_name(home.sName);
    const U16 root = T_NAV_GROUP_DATA_nNewGroupEX(pSpace, &home);
    if (root == NAV_NO_ID) return NAV_NO_ID;
    // The shared chain ends at the locked chain's head in slot 2999.
    pSpace->pWaypoint[NAV_MAX_WAYPOINTS - 1].grp = nav_make_body(true, NAV_NO_ID);
    const U16 body = T_NAV_nAllocGroupSlotEX(pSpace, FALSE);
    if (body == NAV_NO_ID) return NAV_NO_ID;
    const GROUP_SLOT first = nav_make_body(false, NAV_ID_ROOT_LOCKED_CHAIN);
    T_NAV_bSetGroupSlotEX(pSpace, body, &first);
    T_NAV_pGetGroupSlotEX(pSpace, root)->header.u16FirstBodyIndex = body;
    Filler f{pSpace, {}};
    for (U16 i = 0; i < nCount; ++i)
        if (pIds[i] != NAV_NO_ID) copy_item(f, pIds[i], root);
    return root;
}
