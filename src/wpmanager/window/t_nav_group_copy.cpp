// Copies across share states: shared and locked items live in different
// parts of the store, so an item linked into a group of the other state is
// linked as a copy in that state. A waypoint copy reuses an identical
// waypoint of the target state when there is one; a group is copied deep.
//
// The deep copy remembers the groups it has copied from, so a tree with a
// loop (a group below its own descendant) ends.
#include "wpmanager/window/t_nav_group.h"
#include "wpmanager/window/t_nav_group_forms.h"
#include "wpmanager/window/t_nav_group_priv.h"

#include "core/runtime/l_mutex.h"
#include "core/runtime/lsvc.h"
#include "nav/engine/t_nav.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_store.h"

#include <bitset>
#include <cstring>

namespace {

using GroupSet = std::bitset<NAV_MAX_WAYPOINTS>;

U8 share_bit(bool notShared) {
    return notShared ? WP_NOT_SHARED : 0;
}

// A permanent waypoint (a man-overboard point stays one) in the wanted
// state: an identical one of the unit, else a new one; 0xFFFF when the
// table is full.
U16 waypoint_in_state(U16 id, bool notShared) {
    const WAYPOINT* src = T_NAV_pGetWaypoint(id);
    if (!src) return NAV_NO_ID;
    WAYPOINT w = *src;
    const U8 kind = WP_KIND(src) == WP_KIND_MOB ? WP_KIND_MOB : WP_KIND_WAYPOINT;
    w.u8Status = static_cast<U8>(kind | (src->u8Status & WP_HIDE) | share_bit(notShared));
    const U16 found = T_NAV_TWR_u16FindWaypoint(&w);
    if (found != NAV_NO_ID) return found;
    return T_NAV_nAddWaypoint(&w, FALSE);
}

bool route_locked(const ROUTE* r) {
    return (r->u32Word & RT_NOT_SHARED) != 0;
}

// The deep copy of one group, linked into `parent`.
U16 copy_group(U16 from, U16 parent, bool notShared, GroupSet& copied) {
    const S32 slot = NAV_GROUP_SLOT(from);
    const GROUP_HEADER_V1* src = wpm::group_header(from);
    if (!src || slot < 0 || copied.test(static_cast<size_t>(slot))) return NAV_NO_ID;
    copied.set(static_cast<size_t>(slot));
    GROUP_HEADER_V1 h{};
    h.u8Status =
        static_cast<U8>(WP_KIND_GROUP_HEADER | (src->u8Status & WP_HIDE) | share_bit(notShared));
    h.u8Icon = src->u8Icon;
    h.u32DateTime = src->u32DateTime;
    h.u16ParentIndex = parent;
    h.u16FirstBodyIndex = NAV_NO_ID;
    memcpy(h.sName, src->sName, sizeof h.sName);
    const U16 firstBody = src->u16FirstBodyIndex;
    const U16 copy = T_NAV_GROUP_DATA_nNewGroup(&h);
    if (copy == NAV_NO_ID) return NAV_NO_ID;
    if (T_NAV_GROUP_DATA_nGetDefaultGroup() == from) T_NAV_GROUP_DATA_bSetDefaultGroup(copy);
    T_NAV_GROUP_DATA_bAddLink(parent, copy);
    GroupSet bodies;
    for (U16 b = firstBody; b != NAV_NO_ID && b != NAV_ID_ROOT_LOCKED_CHAIN;) {
        const S32 bs = NAV_GROUP_SLOT(b);
        const GROUP_SLOT* s = T_NAV_pGetGroupSlot(b);
        if (bs < 0 || bodies.test(static_cast<size_t>(bs)) || !s ||
            (s->body.u8Status & WP_KIND_MASK) != WP_KIND_GROUP_BODY)
            break;
        bodies.set(static_cast<size_t>(bs));
        const GROUP_BODY_V1 body = s->body;
        for (U16 id : body.u16Item) {
            switch (wpm::kind_of(id)) {
            case WpmKind::waypoint:
            case WpmKind::peer: {
                const U16 w = waypoint_in_state(id, notShared);
                if (w != NAV_NO_ID) T_NAV_GROUP_DATA_bAddLink(copy, w);
                break;
            }
            case WpmKind::group:
                copy_group(id, copy, notShared, copied);
                break;
            case WpmKind::route:
                if (const ROUTE* r = wpm::route_of(id)) {
                    ROUTE c = *r;
                    c.u32Word = (r->u32Word & ~RT_NOT_SHARED) | (notShared ? RT_NOT_SHARED : 0);
                    const U16 n = wpm::copy_route_content(&c);
                    if (n != NAV_NO_ID) T_NAV_GROUP_DATA_bAddLink(copy, n);
                }
                break;
            case WpmKind::track:
            case WpmKind::lorpath:
                T_NAV_GROUP_DATA_bAddLink(copy, id);
                break;
            case WpmKind::none:
                break;
            }
        }
        b = body.u16NextIndex;
    }
    return copy;
}

} // namespace

namespace wpm {

U16 copy_route_content(const ROUTE* pEditRoute) {
    MutexHold lock(RES_NAV_DATA);
    const bool notShared = route_locked(pEditRoute);
    // An identical route of that state serves as the copy.
    ROUTE wanted = *pEditRoute;
    const U32 n = std::min<U32>(RT_COUNT(pEditRoute), NAV_MAX_ROUTE_POINTS);
    for (U32 i = 0; i < n; ++i)
        if (NAV_IS_WAYPOINT_ID(pEditRoute->anWaypoint[i])) {
            const WAYPOINT* w = T_NAV_pGetWaypoint(pEditRoute->anWaypoint[i]);
            if (w && WP_IS_LOCKED(w) != notShared)
                wanted.anWaypoint[i] = waypoint_in_state(pEditRoute->anWaypoint[i], notShared);
        }
    for (U32 i = 0; i < n; ++i)
        if (wanted.anWaypoint[i] == NAV_NO_ID) return NAV_NO_ID;
    const U16 found = T_NAV_u16FindRoute(&wanted);
    if (found != NAV_NO_ID && found < NAV_MAX_ROUTES)
        return static_cast<U16>(NAV_ID_ROUTE_BASE + found);
    T_NAV_vActivateUpdateHideStatus();
    const U16 index = T_NAV_nAddRoute(&wanted);
    if (index == NAV_NO_ID || index >= NAV_MAX_ROUTES) return NAV_NO_ID;
    T_NAV_bSaveRoute(index, &wanted, FALSE);
    return static_cast<U16>(NAV_ID_ROUTE_BASE + index);
}

} // namespace wpm

U16 T_NAV_GROUP_u16CopySelectedGroupContent(U16 fromGroup, U16 toParentGroup, BOOLEAN bNotShared) {
    MutexHold lock(RES_NAV_DATA);
    GroupSet copied;
    return copy_group(fromGroup, toParentGroup, bNotShared != FALSE, copied);
}

U16 T_NAV_GROUP_u16CopyRouteContent(ROUTE* pEditRoute) {
    return pEditRoute ? wpm::copy_route_content(pEditRoute) : NAV_NO_ID;
}

U16 T_NAV_GROUP_u16CopyContentForAddLink(BOOLEAN bDestinationLocked, U16 destinationGroup,
                                         U16 itemId) {
    switch (g_wpm.mode) {
    case MODE_BROWSE:
    case MODE_EDIT_GROUP:
    case MODE_EDIT_ROUTE:
    case MODE_PASTE:
        break;
    default:
        return itemId;
    }
    const bool locked = bDestinationLocked != FALSE;
    switch (wpm::kind_of(itemId)) {
    case WpmKind::waypoint:
    case WpmKind::peer: {
        const WAYPOINT* w = T_NAV_pGetWaypoint(itemId);
        if (!w) return NAV_NO_ID;
        if (WP_IS_LOCKED(w) == locked) return itemId;
        WAYPOINT copy = *w;
        copy.u8Status = static_cast<U8>((w->u8Status & ~WP_NOT_SHARED) | share_bit(locked));
        return T_NAV_nAddWaypoint(&copy, FALSE);
    }
    case WpmKind::route: {
        const ROUTE* r = wpm::route_of(itemId);
        if (!r) return NAV_NO_ID;
        if (route_locked(r) == locked) return itemId;
        ROUTE copy = *r;
        copy.u32Word = (r->u32Word & ~RT_NOT_SHARED) | (locked ? RT_NOT_SHARED : 0);
        return wpm::copy_route_content(&copy);
    }
    case WpmKind::group: {
        const GROUP_HEADER_V1* h = wpm::group_header(itemId);
        if (!h || ((h->u8Status & WP_NOT_SHARED) != 0) == locked) return itemId;
        return T_NAV_GROUP_u16CopySelectedGroupContent(itemId, destinationGroup,
                                                       bDestinationLocked);
    }
    default:
        return itemId;
    }
}
