// The group tree's garbage collection: marks everything reachable from the
// root (clearing links to items that are gone), merges identical shared
// waypoints and routes, and deletes what nothing links.
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_utils.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_group_internal.h"
#include "navstore/store/t_nav_nvram.h"
#include "navstore/store/t_nav_store_internal.h"
#include "navstore/store/t_nav_store.h"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <vector>

namespace {

constexpr U16 kCfff = NAV_ID_ROOT_LOCKED_CHAIN;

// One mark per own slot, route, saved track and recorded path.
struct Marks {
    U8 waypoint[NAV_MAX_WAYPOINTS];
    U8 route[NAV_MAX_ROUTES];
    U8 track[NAV_MAX_TRACKS];
    U8 lorpath[NAV_MAX_LORPATHS];
};
static_assert(sizeof(Marks) == 3150, "one mark per item");

Marks* s_marks = nullptr;
bool s_rerun = false;
// Own waypoints that a group links directly (not only as a route's point).
std::bitset<NAV_MAX_WAYPOINTS> s_inGroup;

GROUP_SLOT* header_of(U16 id) {
    return nav_group_slot_of_kind(id, WP_KIND_GROUP_HEADER);
}

GROUP_SLOT* body_of(U16 id) {
    return nav_group_slot_of_kind(id, WP_KIND_GROUP_BODY);
}

// A route link stays when the route exists and every point names a
// waypoint; its points are marked then.
bool mark_route(U16 link) {
    const U16 index = NAV_ROUTE_INDEX(link);
    const ROUTE* r = T_NAV_pGetRoute(index);
    if (RT_COUNT(r) > NAV_MAX_ROUTE_POINTS || r->u32DateTime == 0) return false;
    for (U32 k = 0; k < RT_COUNT(r); ++k) {
        const U16 p = r->anWaypoint[k];
        if (!NAV_IS_OWN_WAYPOINT_ID(p)) continue;
        if (!WP_IS_WAYPOINT_KIND(WP_KIND(nav_own(p)))) return false;
    }
    for (U32 k = 0; k < RT_COUNT(r); ++k)
        if (NAV_IS_OWN_WAYPOINT_ID(r->anWaypoint[k])) s_marks->waypoint[r->anWaypoint[k]] = 1;
    s_marks->route[index] = 1;
    return true;
}

void mark_group(U16 group);

// Marks what one link reaches; false when the link is to be cleared.
bool mark_link(U16 link) {
    if (NAV_IS_OWN_WAYPOINT_ID(link)) {
        const WAYPOINT* w = nav_own(link);
        if (!WP_IS_WAYPOINT_KIND(WP_KIND(w)) || w->u32DateTime == 0) return false;
        s_marks->waypoint[link] = 1;
        s_inGroup.set(link);
        return true;
    }
    if (NAV_IS_GROUP_ID(link)) {
        const S32 slot = NAV_GROUP_SLOT(link);
        // A second link to a group (a loop or a second parent) goes.
        if (!header_of(link) || g_grp.visitedHeaders[slot]) return false;
        g_grp.visitedHeaders.set(slot);
        mark_group(link);
        return true;
    }
    if (NAV_IS_ROUTE_ID(link)) return mark_route(link);
    if (NAV_IS_TRACK_ID(link, g_grp.s_u7UnitID))
        s_marks->track[NAV_TRACK_INDEX(link)] = 1;
    else if (NAV_IS_LORPATH_ID(link))
        s_marks->lorpath[NAV_LORPATH_INDEX(link)] = 1;
    // Other units' waypoints and tracks stay as they are.
    return true;
}

void mark_group(U16 group) {
    const GROUP_SLOT* h = header_of(group);
    if (!h) return;
    s_marks->waypoint[NAV_GROUP_SLOT(group)] = 1;
    const bool root = group == g_grp.u16RootGroup;
    U16 cur = h->header.u16FirstBodyIndex;
    if (cur == NAV_NO_ID || !body_of(cur)) return;
    const S32 firstSlot = NAV_GROUP_SLOT(cur);
    if (g_grp.visitedBodies[firstSlot]) return; // walked from another group already
    g_grp.visitedBodies.set(firstSlot);
    bool lockedPart = cur == kCfff;
    std::vector<U16> seen;
    while (cur != NAV_NO_ID) {
        const S32 slot = NAV_GROUP_SLOT(cur);
        s_marks->waypoint[slot] = 1;
        GROUP_SLOT b = *body_of(cur);
        bool changed = false;
        for (U16& link : b.body.u16Item) {
            if (link == NAV_NO_ID) continue;
            // The same item twice in one group keeps its first link.
            const bool again = std::find(seen.begin(), seen.end(), link) != seen.end();
            if (again || !mark_link(link)) {
                link = NAV_NO_ID;
                changed = true;
            } else {
                seen.push_back(link);
            }
        }
        U16 next = b.body.u16NextIndex;
        if (next != NAV_NO_ID && !T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(nullptr, next)) {
            // A loop, a second parent or a slot that is no body: the chain
            // is cut there (the root's shared part still leads on into its
            // locked part) and the collection runs once more.
            s_rerun = true;
            const bool keepLockedPart = root && !lockedPart && next != kCfff;
            next = keepLockedPart ? kCfff : NAV_NO_ID;
            b.body.u16NextIndex = next;
            changed = true;
            if (keepLockedPart && !T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(nullptr, next))
                next = NAV_NO_ID;
        }
        if (changed) T_NAV_bSetGroupSlot(cur, &b);
        if (next == kCfff) lockedPart = true;
        cur = next;
    }
}

bool same_slot(S32 a, S32 b) {
    return memcmp(nav_own(a), nav_own(b), NAV_WAYPOINT_BYTES) == 0;
}

bool mergeable(S32 j, U16 hash) {
    const U8 kind = WP_KIND(nav_own(j));
    return kind != WP_KIND_FREE && kind != WP_KIND_GROUP_HEADER && kind != WP_KIND_GROUP_BODY &&
           T_NAV_TWR_pu16GetWaypointsHash()[j] == hash;
}

bool origin_candidate(S32 i) {
    const U8 kind = WP_KIND(nav_own(i));
    return s_marks->waypoint[i] && T_NAV_TWR_pu16GetWaypointsHash()[i] != 0 &&
           kind != WP_KIND_GROUP_HEADER && kind != WP_KIND_GROUP_BODY;
}

void merge_duplicate_waypoints() {
    const U16* hashes = T_NAV_TWR_pu16GetWaypointsHash();
    const S32 maxShare = T_NAV_s16GetMaxShareWaypointIndex();
    for (S32 i = 0; i <= maxShare && i < NAV_MAX_WAYPOINTS; ++i) {
        if (!origin_candidate(i)) continue;
        const U16 hash = hashes[i];
        for (S32 j = i + 1; j <= T_NAV_s16GetMaxShareWaypointIndex() && j < NAV_MAX_WAYPOINTS; ++j)
            if (mergeable(j, hash) && same_slot(i, j))
                T_NAV_GROUP_DATA_bRemoveDuplicateItemReference(FALSE, TRUE, static_cast<U16>(i),
                                                               static_cast<U16>(j));
    }
    const S32 minLock = std::max<S32>(T_NAV_s16GetMinLockWaypointIndex(), 0);
    for (S32 i = NAV_MAX_WAYPOINTS - 2; i >= minLock; --i) {
        if (!origin_candidate(i)) continue;
        const U16 hash = hashes[i];
        for (S32 j = i - 1; j >= minLock; --j)
            if (mergeable(j, hash) && same_slot(i, j))
                T_NAV_GROUP_DATA_bRemoveDuplicateItemReference(TRUE, TRUE, static_cast<U16>(i),
                                                               static_cast<U16>(j));
    }
}

bool same_route(S32 a, S32 b) {
    return memcmp(T_NAV_pGetRoute(static_cast<U16>(a)), T_NAV_pGetRoute(static_cast<U16>(b)),
                  NAV_ROUTE_BYTES) == 0;
}

void merge_duplicate_routes() {
    auto merge = [](bool locked, S32 r, S32 s) {
        T_NAV_GROUP_DATA_bRemoveDuplicateItemReference(locked, FALSE,
                                                       static_cast<U16>(NAV_ID_ROUTE_BASE | r),
                                                       static_cast<U16>(NAV_ID_ROUTE_BASE | s));
    };
    for (S32 r = 0; r <= T_NAV_s16GetMaxShareRouteIndex() && r < NAV_MAX_ROUTES; ++r) {
        if (!s_marks->route[r]) continue;
        for (S32 s = r + 1; s <= T_NAV_s16GetMaxShareRouteIndex() && s < NAV_MAX_ROUTES; ++s)
            if (!RT_IS_FREE(T_NAV_pGetRoute(static_cast<U16>(s))) && same_route(r, s))
                merge(false, r, s);
    }
    const S32 minLock = std::max<S32>(T_NAV_s16GetMinLockRouteIndex(), 0);
    for (S32 r = NAV_MAX_ROUTES - 1; r >= minLock; --r) {
        if (!s_marks->route[r]) continue;
        for (S32 s = r - 1; s >= minLock; --s)
            if (!RT_IS_FREE(T_NAV_pGetRoute(static_cast<U16>(s))) && same_route(r, s))
                merge(true, r, s);
    }
}

// Once per item, however often the collection runs before the lists go.
void list_for_autopilot(U16* list, U16* count, U16 capacity, U16 id) {
    if (std::find(list, list + *count, id) != list + *count || *count >= capacity) return;
    list[(*count)++] = id;
}

void sweep() {
    BOOLEAN autopilot = FALSE;
    if (!H_DATABASE_bFetchBoolean(FCID("IPUF"), &autopilot, nullptr, nullptr)) autopilot = FALSE;
    // Records that nothing links go, and the log says how many.
    int routes = 0, waypoints = 0, tracks = 0;
    for (S32 n = 0; n < NAV_MAX_ROUTES; ++n)
        if (!s_marks->route[n] && !RT_IS_FREE(T_NAV_pGetRoute(static_cast<U16>(n)))) {
            T_NAV_bDeleteRoute(static_cast<U16>(n), FALSE);
            ++routes;
        }
    for (S32 i = 0; i < NAV_MAX_WAYPOINTS; ++i) {
        const U8 kind = WP_KIND(nav_own(i));
        if (s_marks->waypoint[i]) {
            // In a group again: an ordinary member of the tree from now on.
            // One that is only a route's point stays kept when the route goes.
            // Not while a record of the tree waits: its link may be one.
            if (s_inGroup[i] && !nav_nvram_folder_waits(NAV_DIR_WAYPOINTS) &&
                nav_nvram_unfiled(static_cast<U16>(i))) {
                nav_nvram_set_unfiled(static_cast<U16>(i), false);
                T_NAV_NVRAM_vSaveWaypoint(nav_own(i), static_cast<U16>(i), FALSE);
            }
            continue;
        }
        if (kind == WP_KIND_FREE || kind == WP_KIND_TEMPORARY) continue;
        // Kept outside every group for want of room in the tree: no link
        // was ever taken from it, so it is no deletion to carry out.
        if ((kind == WP_KIND_WAYPOINT || kind == WP_KIND_MOB) &&
            nav_nvram_unfiled(static_cast<U16>(i)))
            continue;
        if (WP_IS_GROUP_KIND(kind)) {
            // Orphaned bodies and the headers of deleted groups; their files
            // go too, or they would come back at the next start.
            T_NAV_vFreeGroupSlot(static_cast<U16>(NAV_ID_GROUP_BASE | i));
        } else if (autopilot && kind == WP_KIND_WAYPOINT) {
            list_for_autopilot(g_grp.au16QuillonWaypoints, &g_grp.u16QuillonWaypointCount,
                               NAV_MAX_WAYPOINTS, static_cast<U16>(i));
        } else {
            T_NAV_bDeleteWaypoint(static_cast<U16>(i), FALSE);
            waypoints += kind == WP_KIND_WAYPOINT || kind == WP_KIND_MOB;
        }
    }
    for (S32 n = 0; n < NAV_MAX_TRACKS; ++n)
        if (!s_marks->track[n] && T_NAV_pGetTrackHeader(static_cast<U16>(n))->u16Count != 0) {
            T_NAV_vDeleteTrack(static_cast<U16>(n), FALSE);
            ++tracks;
        }
    if (waypoints + routes + tracks > 0)
        log_me("collection: %d waypoints, %d routes and %d tracks that no group links deleted",
               waypoints, routes, tracks);
    for (S32 n = 0; n < NAV_MAX_LORPATHS; ++n) {
        if (s_marks->lorpath[n] || T_NAV_pGetLorpathHeader(static_cast<U16>(n))->nCount == 0)
            continue;
        if (autopilot) {
            list_for_autopilot(g_grp.au16QuillonLorpaths, &g_grp.u16QuillonLorpathCount,
                               NAV_MAX_LORPATHS, static_cast<U16>(n));
        } else {
            log_me("Delete Lorpath: %d", static_cast<int>(n));
            T_NAV_bDeleteLorpath(static_cast<U16>(n), FALSE);
        }
    }
}

// One pass; true when it asks for another.
bool collect_once(U16 root) {
    memset(s_marks, 0, sizeof *s_marks);
    s_inGroup.reset();
    s_rerun = false;
    g_grp.visitedHeaders.reset();
    g_grp.visitedHeaders.set(NAV_GROUP_SLOT(root));
    g_grp.visitedBodies.reset();
    mark_group(root);
    merge_duplicate_waypoints();
    merge_duplicate_routes();
    sweep();
    return s_rerun;
}

// Every link in a chain to the origin or the duplicate: the first becomes
// the origin, later ones are cleared.
void merge_links_in_chain(U16 start, U16 origin, U16 duplicate) {
    bool seen = false;
    nav_walk_begin(start);
    for (U16 cur = start; cur != NAV_NO_ID;) {
        const GROUP_SLOT* bp = body_of(cur);
        if (!bp) return;
        GROUP_SLOT b = *bp;
        bool changed = false;
        for (U16& link : b.body.u16Item) {
            if (link != origin && link != duplicate) continue;
            if (!seen) {
                seen = true;
                changed = link != origin;
                link = origin;
            } else {
                link = NAV_NO_ID;
                changed = true;
            }
        }
        if (changed) T_NAV_bSetGroupSlot(cur, &b);
        const U16 next = b.body.u16NextIndex;
        if (next == NAV_NO_ID || next == kCfff) return;
        if (!T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(nullptr, next)) return;
        cur = next;
    }
}

} // namespace

void T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(U16 groupId) {
    NAV_GUARD();
    if (groupId == NAV_NO_ID || groupId != g_grp.u16RootGroup || !header_of(groupId)) {
        log_me("[%d]%s: %04x is not the root group", __LINE__,
               "T_NAV_GROUP_DATA_vScanGroupForGarbageCollection", groupId);
        return;
    }
    const S32 declutter = g_nav.s_bTemporarilyDisableDeclutterScan;
    const S32 duplicates = g_nav.s_bTemporarilyDisableScanForDuplicates;
    s_marks = static_cast<Marks*>(H_MEMORY_pvMalloc(sizeof(Marks)));
    T_NAV_TWR_vTemporarilyDisableDeclutterWaypointsScan(1);
    T_NAV_TWR_vTemporarilyDisableScanForDuplicates(1);
    // A pass that had to cut a chain runs once more over the mended tree.
    if (collect_once(groupId)) collect_once(groupId);
    T_NAV_TWR_vTemporarilyDisableDeclutterWaypointsScan(declutter);
    T_NAV_TWR_vTemporarilyDisableScanForDuplicates(duplicates);
    H_MEMORY_vFree(s_marks);
    s_marks = nullptr;
}

BOOLEAN T_NAV_GROUP_DATA_bRemoveDuplicateItemReference(BOOLEAN bLocked, BOOLEAN bWaypointKind,
                                                       U16 originId, U16 duplicateId) {
    NAV_GUARD();
    if (bLocked ? g_nav.s_nMinLockWaypointIndex > NAV_MAX_WAYPOINTS
                : g_nav.s_nMaxShareWaypointIndex > NAV_MAX_WAYPOINTS)
        return FALSE;
    if (bLocked) {
        for (S32 s = NAV_MAX_WAYPOINTS - 1; s >= g_nav.s_nMinLockWaypointIndex && s >= 0; --s) {
            const GROUP_SLOT* p = &g_nav.s_Waypoint[0][s].grp;
            if (s == NAV_MAX_WAYPOINTS - 1 && nav_group_kind(p) == WP_KIND_GROUP_BODY)
                merge_links_in_chain(kCfff, originId, duplicateId);
            else if (nav_group_kind(p) == WP_KIND_GROUP_HEADER)
                merge_links_in_chain(p->header.u16FirstBodyIndex, originId, duplicateId);
        }
    } else {
        for (S32 s = 0; s <= g_nav.s_nMaxShareWaypointIndex && s < NAV_MAX_WAYPOINTS; ++s) {
            const GROUP_SLOT* p = &g_nav.s_Waypoint[0][s].grp;
            if (nav_group_kind(p) == WP_KIND_GROUP_HEADER)
                merge_links_in_chain(p->header.u16FirstBodyIndex, originId, duplicateId);
        }
    }
    if (bWaypointKind) {
        auto repoint = [&](S32 n) {
            ROUTE r = *T_NAV_pGetRoute(static_cast<U16>(n));
            bool changed = false;
            for (U32 k = 0; k < RT_POINTS(&r); ++k)
                if (r.anWaypoint[k] == duplicateId) {
                    r.anWaypoint[k] = originId;
                    changed = true;
                }
            if (changed) T_NAV_bSaveRoute(static_cast<U16>(n), &r, FALSE);
        };
        if (bLocked)
            for (S32 n = NAV_MAX_ROUTES - 1; n >= g_nav.s_nMinLockRouteIndex && n >= 0; --n)
                repoint(n);
        else
            for (S32 n = 0; n <= g_nav.s_nMaxShareRouteIndex && n < NAV_MAX_ROUTES; ++n)
                repoint(n);
        if (NAV_IS_OWN_WAYPOINT_ID(duplicateId)) T_NAV_bDeleteWaypoint(duplicateId, FALSE);
    } else if (NAV_IS_ROUTE_ID(duplicateId)) {
        T_NAV_bDeleteRoute(NAV_ROUTE_INDEX(duplicateId), FALSE);
    }
    return FALSE;
}
