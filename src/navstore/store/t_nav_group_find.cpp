// Equal-content search in one group: whether a group already holds an item
// like a given one, compared by content rather than by id. The tree must not
// hold the same item twice, and an import must find the unit's item equal
// to each imported one.
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_group_internal.h"
#include "navstore/store/t_nav_store_internal.h"
#include "navstore/store/t_nav_store.h"

#include <cstring>

namespace {

constexpr U16 kCfff = NAV_ID_ROOT_LOCKED_CHAIN;

// The bodies of one group's chain in order, each once. A chain that meets a
// body again or names a slot that is no group slot ends there. With
// bPartOnly the walk also ends at 0xCFFF (the end of the root's shared
// part).
template <typename Visit> bool walk_members(U16 start, bool bPartOnly, Visit visit) {
    std::bitset<NAV_MAX_WAYPOINTS> seen;
    for (U16 cur = start; cur != NAV_NO_ID;) {
        const GROUP_SLOT* b = T_NAV_pGetGroupSlotEX(nullptr, cur);
        if (!b) return false;
        const S32 slot = NAV_GROUP_SLOT(cur);
        if (seen[slot]) return false;
        seen.set(slot);
        for (U16 member : b->body.u16Item)
            if (member != NAV_NO_ID && visit(member)) return true;
        const U16 next = b->body.u16NextIndex;
        if (bPartOnly && next == kCfff) return false;
        cur = next;
    }
    return false;
}

const GROUP_SLOT* group_header(U16 id) {
    const GROUP_SLOT* h = T_NAV_pGetGroupSlotEX(nullptr, id);
    return h && nav_group_kind(h) == WP_KIND_GROUP_HEADER ? h : nullptr;
}

bool own_track(U16 id) {
    return NAV_IS_TRACK_ID(id, g_grp.s_u7UnitID);
}

const TRACK_HEADER* track_of(U16 id) {
    return T_NAV_pGetTrackHeader(NAV_TRACK_INDEX(id));
}

const LORPATH_HEADER* lorpath_of(U16 id) {
    return T_NAV_pGetLorpathHeader(NAV_LORPATH_INDEX(id));
}

const ROUTE* route_of(U16 id) {
    return T_NAV_pGetRoute(NAV_ROUTE_INDEX(id));
}

// Two members of the same kind with the same content.
bool same_content(U16 a, U16 b) {
    if (NAV_IS_WAYPOINT_ID(a) && NAV_IS_WAYPOINT_ID(b))
        return T_NAV_bWaypointCompare(nav_waypoint_of_id(a), nav_waypoint_of_id(b));
    if (NAV_IS_GROUP_ID(a) && NAV_IS_GROUP_ID(b)) {
        const GROUP_SLOT* ga = T_NAV_pGetGroupSlotEX(nullptr, a);
        const GROUP_SLOT* gb = T_NAV_pGetGroupSlotEX(nullptr, b);
        return ga && gb && T_NAV_bGroupCompare(&ga->header, &gb->header);
    }
    if (own_track(a) && own_track(b)) return T_NAV_DATA_bTrackCompareEX(track_of(a), track_of(b));
    if (NAV_IS_LORPATH_ID(a) && NAV_IS_LORPATH_ID(b))
        return T_NAV_DATA_bLorpathCompareEX(lorpath_of(a), lorpath_of(b));
    if (NAV_IS_ROUTE_ID(a) && NAV_IS_ROUTE_ID(b))
        return T_NAV_bCompareRoutes(route_of(a), route_of(b));
    return false;
}

// A unit route equal to a route whose points name waypoints of a data
// space: same count, date-time and name, and each point's own record byte
// for byte the space's record of the other route's point.
bool route_equals_space_route(const ROUTE* own, const ROUTE* other, NAV_DATA_SPACE* pData) {
    if (RT_COUNT(own) != RT_COUNT(other) || own->u32DateTime != other->u32DateTime ||
        memcmp(own->sName, other->sName, sizeof own->sName) != 0)
        return false;
    for (U32 k = 0; k < RT_POINTS(own); ++k) {
        const WAYPOINT* a =
            NAV_IS_OWN_WAYPOINT_ID(own->anWaypoint[k]) ? nav_own(own->anWaypoint[k]) : nullptr;
        const WAYPOINT* b = T_NAV_pGetWaypointEX(pData, other->anWaypoint[k]);
        if (!a || !b || memcmp(a, b, NAV_WAYPOINT_BYTES) != 0) return false;
    }
    return true;
}

} // namespace

GROUP_SLOT* T_NAV_pGetGroupSlotEX(NAV_DATA_SPACE* pData, U16 slotIndex) {
    if (slotIndex != kCfff && !NAV_IS_GROUP_ID(slotIndex)) return nullptr;
    const S32 slot = NAV_GROUP_SLOT(slotIndex);
    if (slot >= nav_tree_slot_count(pData)) return nullptr;
    GROUP_SLOT* p = &nav_tree_slots(pData)[slot].grp;
    return WP_IS_GROUP_KIND(nav_group_kind(p)) ? p : nullptr;
}

U16 T_NAV_u16FindInGroup(COMPARE_STYLE compareStyle, const void* pDataInMMC, U16 index) {
    if (!pDataInMMC) return NAV_NO_ID;
    NAV_GUARD();
    const GROUP_SLOT* h = group_header(index);
    if (!h) return NAV_NO_ID;
    U16 found = NAV_NO_ID;
    auto equal = [&](U16 m) -> bool {
        switch (compareStyle) {
        case FIND_GROUPHEADER_IN_GROUP: {
            const GROUP_SLOT* g = NAV_IS_GROUP_ID(m) ? T_NAV_pGetGroupSlotEX(nullptr, m) : nullptr;
            return g &&
                   T_NAV_bGroupCompare(&g->header, static_cast<const GROUP_HEADER_V1*>(pDataInMMC));
        }
        case FIND_WAYPOINT_IN_GROUP:
            return NAV_IS_WAYPOINT_ID(m) &&
                   T_NAV_bWaypointCompare(nav_waypoint_of_id(m),
                                          static_cast<const WAYPOINT*>(pDataInMMC));
        case FIND_ROUTE_IN_GROUP:
            return NAV_IS_ROUTE_ID(m) &&
                   T_NAV_bCompareRoutes(route_of(m), static_cast<const ROUTE*>(pDataInMMC));
        case FIND_TRACK_IN_GROUP:
            return own_track(m) && T_NAV_DATA_bTrackCompareEX(
                                       track_of(m), static_cast<const TRACK_HEADER*>(pDataInMMC));
        case FIND_LORPATH_IN_GROUP:
            return NAV_IS_LORPATH_ID(m) &&
                   T_NAV_DATA_bLorpathCompareEX(lorpath_of(m),
                                                static_cast<const LORPATH_HEADER*>(pDataInMMC));
        }
        return false;
    };
    walk_members(h->header.u16FirstBodyIndex, false, [&](U16 m) {
        if (!equal(m)) return false;
        found = m;
        return true;
    });
    return found;
}

BOOLEAN T_NAV_bFindRouteInGroup(const ROUTE* pDataInMMC, NAV_DATA_SPACE* pData, U16 index) {
    if (!pDataInMMC) return FALSE;
    NAV_GUARD();
    const GROUP_SLOT* h = group_header(index);
    if (!h) return FALSE;
    return walk_members(h->header.u16FirstBodyIndex, false,
                        [&](U16 m) {
                            if (!NAV_IS_ROUTE_ID(m)) return false;
                            return pData ? route_equals_space_route(route_of(m), pDataInMMC, pData)
                                         : T_NAV_bCompareRoutes(route_of(m), pDataInMMC) != FALSE;
                        })
               ? TRUE
               : FALSE;
}

U16 T_NAV_u16FindRouteEx(const ROUTE* pRoute, NAV_DATA_SPACE* pData) {
    if (!pRoute) return NAV_NO_ID;
    NAV_GUARD();
    for (U16 i = 0; i < NAV_MAX_ROUTES; ++i) {
        const ROUTE* own = T_NAV_pGetRoute(i);
        if (!own || RT_IS_FREE(own)) continue;
        if (pData ? route_equals_space_route(own, pRoute, pData)
                  : T_NAV_bCompareRoutes(own, pRoute) != FALSE)
            return i;
    }
    return NAV_NO_ID;
}

BOOLEAN T_NAV_bHasSameContentLinkInTargetGroup(U16 indexGroup, U16 nUidLinkToAdd) {
    NAV_GUARD();
    const GROUP_SLOT* h = group_header(indexGroup);
    if (!h) return FALSE;
    const bool lockedPart =
        indexGroup == g_grp.u16RootGroup && T_NAV_bIsNotSharedLink(nUidLinkToAdd);
    const U16 start = lockedPart ? kCfff : h->header.u16FirstBodyIndex;
    return walk_members(start, true, [&](U16 m) { return same_content(m, nUidLinkToAdd); }) ? TRUE
                                                                                            : FALSE;
}

BOOLEAN T_NAV_DATA_bTrackCompareEX(const TRACK_HEADER* a, const TRACK_HEADER* b) {
    if (!a || !b) return FALSE;
    auto same = [](POINT p, POINT q) { return p.x == q.x && p.y == q.y; };
    return same(a->ptFirst, b->ptFirst) && same(a->ptLast, b->ptLast) &&
                   same(a->ptLowerLeft, b->ptLowerLeft) && same(a->ptUpperRight, b->ptUpperRight) &&
                   a->u16Count == b->u16Count && a->u16FirstDelta == b->u16FirstDelta &&
                   a->u32DateTime == b->u32DateTime &&
                   memcmp(a->sName, b->sName, sizeof a->sName) == 0
               ? TRUE
               : FALSE;
}

BOOLEAN T_NAV_DATA_bLorpathCompareEX(const LORPATH_HEADER* a, const LORPATH_HEADER* b) {
    if (!a || !b) return FALSE;
    return a->nCount == b->nCount && a->u32DateTime == b->u32DateTime &&
                   memcmp(a->sName, b->sName, sizeof a->sName) == 0
               ? TRUE
               : FALSE;
}
