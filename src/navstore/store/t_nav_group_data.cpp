// The group tree: root and default group, group headers, links into groups
// and routes, membership, item validity, start-up and the flat rebuild of a
// store without groups.
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/t_nvram.h"
#include "autopilot/client/u_quillon.h"
#include "core/runtime/u_convert.h"
#include "lang/navstore.h"
#include "navstore/store/t_nav_store_calls.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_group_internal.h"
#include "navstore/store/t_nav_store_internal.h"
#include "navstore/store/t_nav_nvram.h"
#include "navstore/store/t_nav_store.h"
#include "wpmanager/window/t_nav_group.h"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <vector>

NAV_GROUP_STATE g_grp;

namespace {

constexpr U16 kCfff = NAV_ID_ROOT_LOCKED_CHAIN;
constexpr U16 kScratchIds = 3100;

GROUP_SLOT* header_of(U16 id) {
    return nav_group_slot_of_kind(id, WP_KIND_GROUP_HEADER);
}

GROUP_SLOT* body_of(U16 id) {
    return nav_group_slot_of_kind(id, WP_KIND_GROUP_BODY);
}

bool write(U16 id, const GROUP_SLOT& s) {
    return T_NAV_bSetGroupSlot(id, &s) != FALSE;
}

int find_link(const GROUP_SLOT* b, U16 item) {
    for (int k = 0; k < NAV_GROUP_LINKS; ++k)
        if (b->body.u16Item[k] == item) return k;
    return -1;
}

bool is_root(U16 group) {
    return group != NAV_NO_ID && group == g_grp.u16RootGroup;
}

// The item's share state as the tree sees it (tracks and paths: shared).
bool item_locked(U16 id) {
    return T_NAV_bIsNotSharedLink(id) != FALSE;
}

// Sets a linked group's parent.
void set_parent(U16 group, U16 parent) {
    GROUP_SLOT* h = header_of(group);
    if (!h || h->header.u16ParentIndex == parent) return;
    GROUP_SLOT s = *h;
    s.header.u16ParentIndex = parent;
    write(group, s);
}

// A new body holding the item first, appended after `last` (or as the
// header's first body when there is none). The body is written before the
// link to it, so an interrupted append leaves an orphan body rather than a
// link to a free slot.
bool append_body(U16 group, GROUP_SLOT* head, U16 last, bool bLocked, U16 item) {
    const U16 nb = T_NAV_nAllocGroupSlot(bLocked);
    if (nb == NAV_NO_ID) return false;
    GROUP_SLOT b = nav_make_body(bLocked, is_root(group) && !bLocked ? kCfff : NAV_NO_ID);
    b.body.u16Item[0] = item;
    if (!write(nb, b)) {
        T_NAV_vFreeGroupSlot(nb);
        return false;
    }
    if (last == NAV_NO_ID) {
        head->header.u16FirstBodyIndex = nb;
        return write(group, *head);
    }
    GROUP_SLOT lb = *body_of(last);
    lb.body.u16NextIndex = nb;
    return write(last, lb);
}

// The end of a part walked from `start`: the root's shared part ends at
// 0xCFFF, every chain at 0xFFFF.
bool part_end(U16 next, U16 start) {
    return next == NAV_NO_ID || (next == kCfff && start != kCfff);
}

// A cut chain still ends its part: the root's shared part keeps leading
// into the locked part, which would otherwise be lost to the collection.
U16 cut_value(U16 group, U16 start) {
    return is_root(group) && start != kCfff ? kCfff : NAV_NO_ID;
}

bool valid_track(U16 id) {
    const TRACK_HEADER* h = T_NAV_pGetTrackHeader(NAV_TRACK_INDEX(id));
    return h && h->u32DateTime != 0 && h->sName[0] != '\0';
}

bool valid_lorpath(U16 id) {
    const LORPATH_HEADER* h = T_NAV_pGetLorpathHeader(NAV_LORPATH_INDEX(id));
    return h && h->u32DateTime != 0 && h->sName[0] != '\0';
}

// One step of a membership walk; false once the budget is spent.
bool step(S32* pCounter) {
    return ++*pCounter <= NAV_GROUP_STEP_LIMIT;
}

BOOLEAN in_group(U16 group, U16 item, S32* pCounter, bool bVisibleOnly) {
    const GROUP_SLOT* h = header_of(group);
    if (!h || !step(pCounter)) return FALSE;
    if (bVisibleOnly && (h->header.u8Status & WP_HIDE)) return FALSE;
    // The whole chain, through 0xCFFF for the root; the step budget bounds
    // a chain that loops.
    for (U16 cur = h->header.u16FirstBodyIndex; cur != NAV_NO_ID;) {
        const GROUP_SLOT* b = body_of(cur);
        if (!b || !step(pCounter)) return FALSE;
        for (int k = 0; k < NAV_GROUP_LINKS; ++k) {
            const U16 link = b->body.u16Item[k];
            if (!step(pCounter)) return FALSE;
            if (link == NAV_NO_ID) continue;
            if (link == item) return TRUE;
            if (NAV_IS_GROUP_ID(link)) {
                const GROUP_SLOT* sub = header_of(link);
                if (!sub || (bVisibleOnly && (sub->header.u8Status & WP_HIDE))) continue;
                if (in_group(link, item, pCounter, bVisibleOnly)) return TRUE;
                if (*pCounter > NAV_GROUP_STEP_LIMIT) return FALSE;
            } else if (NAV_IS_ROUTE_ID(link) && NAV_IS_WAYPOINT_ID(item)) {
                const ROUTE* r = T_NAV_pGetRoute(NAV_ROUTE_INDEX(link));
                if (bVisibleOnly && (r->u32Word & RT_HIDE)) continue;
                for (U32 p = 0; p < RT_POINTS(r); ++p) {
                    if (!step(pCounter)) return FALSE;
                    if (r->anWaypoint[p] == item) return TRUE;
                }
            }
        }
        cur = b->body.u16NextIndex;
    }
    return FALSE;
}

// Collects the sub-group links of a group's chain (loop-safe).
std::vector<U16> sub_groups(U16 group) {
    std::vector<U16> out;
    const GROUP_SLOT* h = header_of(group);
    if (!h) return out;
    std::bitset<NAV_MAX_WAYPOINTS> seen;
    for (U16 cur = h->header.u16FirstBodyIndex; cur != NAV_NO_ID;) {
        const GROUP_SLOT* b = body_of(cur);
        const S32 slot = NAV_GROUP_SLOT(cur);
        if (!b || seen[slot]) break;
        seen.set(slot);
        for (int k = 0; k < NAV_GROUP_LINKS; ++k)
            if (NAV_IS_GROUP_ID(b->body.u16Item[k])) out.push_back(b->body.u16Item[k]);
        cur = b->body.u16NextIndex;
    }
    return out;
}

bool delete_group(U16 group, std::bitset<NAV_MAX_WAYPOINTS>* pDeleting) {
    if (!header_of(group)) return false;
    const S32 slot = NAV_GROUP_SLOT(group);
    if ((*pDeleting)[slot]) return true; // a loop back to a group being deleted
    pDeleting->set(slot);
    for (U16 sub : sub_groups(group))
        delete_group(sub, pDeleting);
    T_NAV_vFreeGroupSlot(group);
    return true;
}

void establish_unit_bits() {
    U32 v = 0;
    BOOLEAN valid = FALSE;
    if (H_DATABASE_bFetchU32(FCID("SUID"), &v, &valid, nullptr) && valid && v <= 0x7C0) {
        g_grp.s_u7UnitID = static_cast<U16>(v);
        return;
    }
    U32 mdl = 0, enu = 0;
    H_DATABASE_bFetchU32(FCID("SMDL"), &mdl, nullptr, nullptr);
    H_DATABASE_bFetchU32(FCID("SENU"), &enu, nullptr, nullptr);
    const U64 serial = static_cast<U64>(mdl) << 32 | enu;
    g_grp.s_u7UnitID = static_cast<U16>((serial % 31 + 1) << 6);
    H_DATABASE_bUpdateValueU32(FCID("SUID"), g_grp.s_u7UnitID, P_NORMAL);
}

U16 find_root() {
    for (S32 i = 0; i < NAV_MAX_WAYPOINTS; ++i) {
        const GROUP_SLOT* p = &g_nav.s_Waypoint[0][i].grp;
        if (nav_group_kind(p) == WP_KIND_GROUP_HEADER && p->header.u16ParentIndex == NAV_NO_ID)
            return static_cast<U16>(NAV_ID_GROUP_BASE | i);
    }
    return NAV_NO_ID;
}

// The root's chains lead where they should: from its first body through
// bodies met once each, into the locked part at 0xCFFF and on to the end.
// A slot of them overwritten (by an upload that knew nothing of the tree)
// would make the collection delete every record behind the break.
bool root_chains_whole(U16 root) {
    const GROUP_SLOT* h = header_of(root);
    if (!h) return false;
    std::vector<bool> seen(NAV_MAX_WAYPOINTS, false);
    for (U16 cur = h->header.u16FirstBodyIndex; cur != NAV_NO_ID;) {
        const GROUP_SLOT* b = body_of(cur);
        if (!b) return false;
        const S32 slot = NAV_GROUP_SLOT(cur);
        if (seen[slot]) return false;
        seen[slot] = true;
        cur = b->body.u16NextIndex;
    }
    return true;
}

// The root's locked part must start in slot 2999 (0xCFFF). A record there
// (written by an upload that knew nothing of the tree) moves to a free slot
// before the tree is rebuilt, and the routes that name it follow.
void clear_locked_chain_slot() {
    const U16 from = static_cast<U16>(NAV_GROUP_SLOT(kCfff));
    WAYPOINT* w = nav_own(from);
    if (!WP_IS_WAYPOINT_KIND(WP_KIND(w))) return;
    // The lowest free slot above the root's header.
    U16 to = NAV_NO_ID;
    for (U16 i = 1; i < from && to == NAV_NO_ID; ++i)
        if (WP_KIND(nav_own(i)) == WP_KIND_FREE) to = i;
    if (to == NAV_NO_ID) return;
    *nav_own(to) = *w;
    if (g_nav.s_nMaxUsedWaypointIndex[0] < to + 1) g_nav.s_nMaxUsedWaypointIndex[0] = to + 1;
    T_NAV_NVRAM_vSaveWaypoint(nav_own(to), to, TRUE);
    g_nav.s_WaypointHashTable[to] = g_nav.s_WaypointHashTable[from];
    for (S32 i = 0; i < NAV_MAX_ROUTES; ++i) {
        ROUTE* r = &g_nav.s_Route[i];
        const U32 n = RT_COUNT(r);
        bool named = false;
        for (U32 k = 0; k < n && k < NAV_MAX_ROUTE_POINTS; ++k)
            if (r->anWaypoint[k] == from) {
                r->anWaypoint[k] = to;
                named = true;
            }
        if (!named) continue;
        g_nav.s_RouteBackup[i] = *r;
        g_nav.s_RouteHashTable[i] = T_NAV_TWR_u16HashRoute(r);
        T_NAV_NVRAM_vSaveRoute(r, static_cast<U16>(i), TRUE);
    }
    memset(w, 0, sizeof *w);
    g_nav.s_WaypointHashTable[from] = 0;
    T_NAV_NVRAM_vDeleteWaypoint(from, TRUE);
    log_me("[%d]%s: waypoint in slot %u moved to %u for the root's locked part", __LINE__,
           "T_NAV_GROUP_DATA_vInitGroups", static_cast<unsigned>(from), static_cast<unsigned>(to));
}

// A route point naming an own slot that holds no waypoint (its file was
// lost, or a deletion left the point behind) is dropped at start-up: the
// collection would otherwise clear the route's link and sweep the whole
// route with its surviving points. Written with the override, as the
// start-up repairs before the running state is known.
void drop_missing_route_points() {
    for (S32 i = 0; i < NAV_MAX_ROUTES; ++i) {
        ROUTE* r = &g_nav.s_Route[i];
        const U32 n = RT_COUNT(r);
        if (n == 0 || n > NAV_MAX_ROUTE_POINTS || r->u32DateTime == 0) continue;
        U32 kept = 0;
        for (U32 k = 0; k < n; ++k) {
            const U16 p = r->anWaypoint[k];
            if (NAV_IS_OWN_WAYPOINT_ID(p) && !WP_IS_WAYPOINT_KIND(WP_KIND(nav_own(p)))) continue;
            r->anWaypoint[kept++] = p;
        }
        if (kept == n) continue;
        log_me("[%d]%s: route %d: %u missing points dropped", __LINE__,
               "T_NAV_GROUP_DATA_vInitGroups", static_cast<int>(i),
               static_cast<unsigned>(n - kept));
        for (U32 k = kept; k < n; ++k)
            r->anWaypoint[k] = NAV_NO_ID;
        RT_SET_COUNT(r, kept);
        g_nav.s_RouteBackup[i] = *r;
        g_nav.s_RouteHashTable[i] = T_NAV_TWR_u16HashRoute(r);
        T_NAV_NVRAM_vSaveRoute(r, static_cast<U16>(i), TRUE);
    }
}

void store_default_group(U16 group) {
    g_grp.u16DefaultGroup = group;
    H_DATABASE_bUpdateValueU32(FCID("SNDG"), group, P_NORMAL);
}

bool route_listed(const ROUTE* r) {
    const U32 n = RT_COUNT(r);
    return (n >= 1 && n <= NAV_MAX_ROUTE_POINTS) || r->u32DateTime != 0;
}

// The root's links in chain order, its shared part and then its locked one.
std::vector<U16> root_links(U16 root) {
    std::vector<U16> out;
    const GROUP_SLOT* h = header_of(root);
    U16 cur = h ? h->header.u16FirstBodyIndex : NAV_NO_ID;
    for (int hops = 0; cur != NAV_NO_ID && hops < NAV_MAX_WAYPOINTS; ++hops) {
        const GROUP_SLOT* b = body_of(cur);
        if (!b) break;
        for (U16 id : b->body.u16Item)
            if (id != NAV_NO_ID) out.push_back(id);
        cur = b->body.u16NextIndex;
    }
    return out;
}

bool is_user_waypoint(S32 slot) {
    const U8 kind = WP_KIND(nav_own(slot));
    return kind == WP_KIND_WAYPOINT || kind == WP_KIND_MOB;
}

// Marks a waypoint as kept outside every group, or as filed again, in
// memory and in its file.
void set_unfiled(U16 slot, bool unfiled) {
    if (nav_nvram_unfiled(slot) == unfiled) return;
    nav_nvram_set_unfiled(slot, unfiled);
    T_NAV_NVRAM_vSaveWaypoint(nav_own(slot), slot, FALSE);
}

// A store may hold more records than the tree has slots left to link them
// (bodies take waypoint slots too). Routes, tracks and paths have nothing
// else that keeps them from the collection, so one that found no place takes
// the place of the last waypoint linked in its part of the root; every
// waypoint left without a link is then kept outside every group.
void keep_what_found_no_place(U16 root) {
    std::vector<U16> linked = root_links(root);
    auto is_linked = [&](U16 id) {
        return std::find(linked.begin(), linked.end(), id) != linked.end();
    };
    std::vector<U16> others;
    for (S32 i = 0; i < NAV_MAX_ROUTES; ++i)
        if (route_listed(T_NAV_pGetRoute(static_cast<U16>(i))))
            others.push_back(static_cast<U16>(NAV_ID_ROUTE_BASE | i));
    for (S32 i = 0; i < NAV_MAX_TRACKS; ++i)
        if (T_NAV_pGetTrackHeader(static_cast<U16>(i))->u16Count != 0)
            others.push_back(static_cast<U16>(NAV_ID_TRACK_BASE | g_grp.s_u7UnitID | i));
    for (S32 i = 0; i < NAV_MAX_LORPATHS; ++i)
        if (T_NAV_pGetLorpathHeader(static_cast<U16>(i))->nCount != 0)
            others.push_back(static_cast<U16>(NAV_ID_LORPATH_BASE | i));
    for (U16 item : others) {
        if (is_linked(item) || !T_NAV_GROUP_DATA_bIsValidGroupNavData(item) ||
            T_NAV_bHasSameContentLinkInTargetGroup(root, item))
            continue;
        const bool locked = item_locked(item);
        for (auto it = linked.rbegin(); it != linked.rend(); ++it) {
            if (!NAV_IS_OWN_WAYPOINT_ID(*it) || item_locked(*it) != locked) continue;
            T_NAV_GROUP_DATA_bRemoveLink(root, *it);
            break;
        }
        T_NAV_GROUP_DATA_bAddLink(root, item);
        linked = root_links(root);
    }
    int kept = 0;
    for (S32 i = 0; i < NAV_MAX_WAYPOINTS; ++i) {
        if (!is_user_waypoint(i)) continue;
        const bool unfiled = !is_linked(static_cast<U16>(i));
        set_unfiled(static_cast<U16>(i), unfiled);
        kept += unfiled;
    }
    if (kept > 0)
        log_me("%d waypoints kept outside every group: the group tree has no room for them", kept);
}

using SlotSet = std::bitset<NAV_MAX_WAYPOINTS>;

// The own waypoints that a group at or below `group` links (route points
// aside); `groups` holds the headers walked, so a loop ends.
void note_group_links(U16 group, SlotSet* waypoints, SlotSet* groups) {
    const GROUP_SLOT* h = header_of(group);
    const S32 slot = NAV_GROUP_SLOT(group);
    if (!h || slot < 0 || groups->test(static_cast<size_t>(slot))) return;
    groups->set(static_cast<size_t>(slot));
    U16 cur = h->header.u16FirstBodyIndex;
    for (int hops = 0; cur != NAV_NO_ID && hops < NAV_MAX_WAYPOINTS; ++hops) {
        const GROUP_SLOT* b = body_of(cur);
        if (!b) return;
        for (U16 id : b->body.u16Item) {
            if (NAV_IS_OWN_WAYPOINT_ID(id) && id < NAV_MAX_WAYPOINTS) waypoints->set(id);
            if (NAV_IS_GROUP_ID(id)) note_group_links(id, waypoints, groups);
        }
        cur = b->body.u16NextIndex;
    }
}

// Waypoints kept outside every group are linked into the root as far as room
// allows; the collection that follows clears the mark of each it reaches. One
// whose mark outlived its link (a power cut before the file's rewrite) is
// in its group already.
void file_unfiled_waypoints(U16 root) {
    if (!nav_nvram_any_unfiled()) return; // as at nearly every start
    SlotSet linked, groups;
    note_group_links(root, &linked, &groups);
    std::vector<U16> list;
    for (int lockedPass = 0; lockedPass < 2; ++lockedPass) {
        list.clear();
        for (S32 i = 0; i < NAV_MAX_WAYPOINTS; ++i)
            if (nav_nvram_unfiled(static_cast<U16>(i)) && is_user_waypoint(i) &&
                WP_IS_LOCKED(nav_own(i)) == (lockedPass == 1) &&
                !linked.test(static_cast<size_t>(i)))
                list.push_back(static_cast<U16>(i));
        if (!list.empty())
            T_NAV_GROUP_DATA_bAddLinks(root, list.data(), static_cast<S32>(list.size()));
    }
}

U16 new_group(const GROUP_HEADER_V1* pHeader, bool unsaved) {
    if (!pHeader) return NAV_NO_ID;
    NAV_GUARD();
    const U16 id = T_NAV_nAllocGroupSlot((pHeader->u8Status & WP_NOT_SHARED) != 0);
    if (id == NAV_NO_ID) return NAV_NO_ID;
    // The mark is in the header's first file: a power cut right after it
    // leaves a group that the next start can tell from one the owner saved.
    if (unsaved) nav_nvram_set_unsaved_group(static_cast<U16>(NAV_GROUP_SLOT(id)), true);
    GROUP_SLOT s;
    s.header = *pHeader;
    if (!write(id, s)) {
        T_NAV_vFreeGroupSlot(id);
        return NAV_NO_ID;
    }
    return id;
}

bool group_empty(const GROUP_SLOT* h) {
    U16 cur = h->header.u16FirstBodyIndex;
    for (int hops = 0; cur != NAV_NO_ID && hops < NAV_MAX_WAYPOINTS; ++hops) {
        const GROUP_SLOT* b = body_of(cur);
        if (!b) return true;
        for (U16 id : b->body.u16Item)
            if (id != NAV_NO_ID) return false;
        cur = b->body.u16NextIndex;
    }
    return true;
}

// A group whose form was cut short by a power cut: one still empty is taken
// from its parent (the collection that follows frees it), one that holds
// items has been used and stays as an ordinary group.
void drop_unsaved_groups(void) {
    for (S32 i = 0; i < NAV_MAX_WAYPOINTS; ++i) {
        if (!nav_nvram_unsaved_group(static_cast<U16>(i))) continue;
        const U16 id = static_cast<U16>(NAV_ID_GROUP_BASE | i);
        const GROUP_SLOT* h = header_of(id);
        if (!h || is_root(id)) continue;
        if (!group_empty(h)) {
            nav_group_saved(id);
            continue;
        }
        char name[sizeof h->header.sName + 1] = {};
        memcpy(name, h->header.sName, sizeof h->header.sName);
        const U16 parent = h->header.u16ParentIndex;
        if (parent != NAV_NO_ID) T_NAV_GROUP_DATA_bRemoveLink(parent, id);
        log_me("group %s removed: empty, and its form was never saved", name);
    }
}

} // namespace

// --- Shared helpers -------------------------------------------------------------------

void nav_group_reset(void) {
    g_grp.u16RootGroup = NAV_NO_ID;
    g_grp.u16DefaultGroup = NAV_NO_ID;
    g_grp.s_u7UnitID = 0;
    g_grp.visitedBodies.reset();
    g_grp.visitedHeaders.reset();
    g_grp.u16QuillonWaypointCount = 0;
    g_grp.u16QuillonLorpathCount = 0;
    g_grp.bUpgradeTaken = false;
}

NAV_SLOT* nav_tree_slots(NAV_DATA_SPACE* pData) {
    return pData ? pData->pWaypoint : g_nav.s_Waypoint[0];
}

S32 nav_tree_slot_count(NAV_DATA_SPACE* pData) {
    if (!pData) return NAV_MAX_WAYPOINTS;
    return pData->u16WaypointCount < NAV_MAX_WAYPOINTS ? pData->u16WaypointCount
                                                       : NAV_MAX_WAYPOINTS;
}

void nav_walk_begin(U16 startBody) {
    g_grp.visitedBodies.reset();
    const S32 slot = NAV_GROUP_SLOT(startBody);
    if (slot >= 0) g_grp.visitedBodies.set(slot);
}

GROUP_SLOT nav_make_body(bool bLocked, U16 nextId) {
    GROUP_SLOT s;
    memset(&s, 0, sizeof s);
    s.body.u8Status = static_cast<U8>((bLocked ? WP_NOT_SHARED : 0) | WP_KIND_GROUP_BODY);
    s.body.u16NextIndex = nextId;
    for (U16& id : s.body.u16Item)
        id = NAV_NO_ID;
    return s;
}

GROUP_SLOT* nav_group_slot_of_kind(U16 id, U8 kind) {
    GROUP_SLOT* p = T_NAV_pGetGroupSlot(id);
    return p && nav_group_kind(p) == kind ? p : nullptr;
}

bool nav_body_empty(const GROUP_SLOT* p) {
    for (U16 id : p->body.u16Item)
        if (id != NAV_NO_ID) return false;
    return true;
}

void nav_root_name(char out[12]) {
    memset(out, 0, 12);
    const char* name = lang::Home[nCurrentLanguage];
    for (size_t i = 0; i < 12 && name[i]; ++i)
        out[i] = name[i];
}

void nav_group_rename_links(U16 oldId, U16 newId) {
    for (S32 i = 0; i < NAV_MAX_WAYPOINTS; ++i) {
        const GROUP_SLOT* p = &g_nav.s_Waypoint[0][i].grp;
        if (nav_group_kind(p) != WP_KIND_GROUP_BODY) continue;
        GROUP_SLOT b = *p;
        bool changed = false;
        for (U16& id : b.body.u16Item)
            if (id == oldId) {
                id = newId;
                changed = true;
            }
        if (changed) write(static_cast<U16>(NAV_ID_GROUP_BASE | i), b);
    }
}

void nav_group_remove_all_links(U16 itemId) {
    if (itemId == NAV_NO_ID) return;
    NAV_GUARD();
    nav_group_rename_links(itemId, NAV_NO_ID);
}

BOOLEAN T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(NAV_DATA_SPACE* pData, U16 bodyId) {
    if (bodyId == NAV_NO_ID) return TRUE;
    if (bodyId != kCfff && !NAV_IS_GROUP_ID(bodyId)) return FALSE;
    const S32 slot = NAV_GROUP_SLOT(bodyId);
    if (slot >= nav_tree_slot_count(pData)) return FALSE;
    if (nav_group_kind(&nav_tree_slots(pData)[slot].grp) != WP_KIND_GROUP_BODY) return FALSE;
    if (g_grp.visitedBodies[slot]) return FALSE;
    g_grp.visitedBodies.set(slot);
    return TRUE;
}

// --- Root, default group, unit bits ----------------------------------------------------

U16 T_NAV_GROUP_DATA_nGetRootGroup(void) {
    return g_grp.u16RootGroup;
}

U16 T_NAV_GROUP_DATA_vGetRootGroupIndex(void) {
    return g_grp.u16RootGroup;
}

U16 T_NAV_GROUP_DATA_nGetDefaultGroup(void) {
    return g_grp.u16DefaultGroup;
}

BOOLEAN T_NAV_GROUP_DATA_bSetDefaultGroup(U16 groupId) {
    NAV_GUARD();
    if (!NAV_IS_GROUP_ID(groupId) || !header_of(groupId)) return FALSE;
    store_default_group(groupId);
    return TRUE;
}

U16 T_NAV_GROUP_DATA_u16Getu7UnitID(void) {
    return g_grp.s_u7UnitID;
}

// --- Groups ------------------------------------------------------------------------------

U16 T_NAV_GROUP_DATA_nNewGroup(const GROUP_HEADER_V1* pHeader) {
    return new_group(pHeader, false);
}

U16 nav_group_new_unsaved(const GROUP_HEADER_V1* pHeader) {
    return new_group(pHeader, true);
}

void nav_group_saved(U16 groupId) {
    NAV_GUARD();
    const S32 slot = NAV_GROUP_SLOT(groupId);
    if (slot < 0 || !header_of(groupId) || !nav_nvram_unsaved_group(static_cast<U16>(slot))) return;
    nav_nvram_set_unsaved_group(static_cast<U16>(slot), false);
    T_NAV_NVRAM_vSaveWaypoint(nav_own(slot), static_cast<U16>(slot), FALSE);
}

BOOLEAN T_NAV_GROUP_DATA_bModifyGroup(U16 groupId, const GROUP_HEADER_V1* pHeader) {
    if (!pHeader) return FALSE;
    NAV_GUARD();
    GROUP_SLOT s;
    s.header = *pHeader;
    return T_NAV_bSetGroupSlot(groupId, &s);
}

BOOLEAN T_NAV_GROUP_DATA_bDeleteGroup(U16 groupId) {
    NAV_GUARD();
    std::bitset<NAV_MAX_WAYPOINTS> deleting;
    return delete_group(groupId, &deleting) ? TRUE : FALSE;
}

// --- Links ----------------------------------------------------------------------------------

namespace {

BOOLEAN add_link(U16 groupId, U16 itemId) {
    if (!NAV_IS_GROUP_ID(groupId)) {
        if (!NAV_IS_ROUTE_ID(groupId)) return FALSE;
        const WAYPOINT* w = nav_waypoint_of_id(itemId);
        const U8 kind = w ? WP_KIND(w) : WP_KIND_FREE;
        if (kind == WP_KIND_FREE || kind == WP_KIND_GROUP_HEADER || kind == WP_KIND_GROUP_BODY)
            return FALSE;
        return T_NAV_GROUP_DATA_bRouteAddLink(groupId, itemId);
    }
    NAV_GUARD();
    if (!T_NAV_GROUP_DATA_bIsValidGroupNavData(itemId) || itemId == g_grp.u16RootGroup)
        return FALSE;
    if (T_NAV_bHasSameContentLinkInTargetGroup(groupId, itemId)) return FALSE;
    GROUP_SLOT* hp = header_of(groupId);
    if (!hp) return FALSE;
    GROUP_SLOT head = *hp;
    const bool root = is_root(groupId);
    const bool groupLocked = nav_group_locked(&head);
    bool lockedPart = false;
    U16 start = head.header.u16FirstBodyIndex;
    if (root) {
        lockedPart = item_locked(itemId);
        if (lockedPart) start = kCfff;
    } else if (!NAV_IS_ANY_TRACK_ID(itemId) && !NAV_IS_LORPATH_ID(itemId)) {
        // Outside the manager's paste and move modes the id comes back
        // unchanged; inside them it may be a copy in the group's state.
        const U16 got = store_manager().pfCopyContentForAddLink(groupLocked, groupId, itemId);
        if (NAV_IS_GROUP_ID(itemId) && got != itemId) return TRUE;
        if (got == NAV_NO_ID) return FALSE;
        if (item_locked(got) != groupLocked) return TRUE;
        itemId = got;
    }
    if (root && !lockedPart && start == kCfff) {
        // The shared part has no body yet: give it one ahead of 0xCFFF.
        const U16 nb = T_NAV_nAllocGroupSlot(FALSE);
        if (nb == NAV_NO_ID) return FALSE;
        if (!write(nb, nav_make_body(false, kCfff))) {
            T_NAV_vFreeGroupSlot(nb);
            return FALSE;
        }
        head.header.u16FirstBodyIndex = nb;
        if (!write(groupId, head)) return FALSE;
        start = nb;
    }
    U16 emptyBody = NAV_NO_ID, last = NAV_NO_ID;
    int emptyPos = -1;
    nav_walk_begin(start);
    for (U16 cur = start; cur != NAV_NO_ID;) {
        const GROUP_SLOT* b = body_of(cur);
        if (!b) return FALSE;
        for (int k = 0; k < NAV_GROUP_LINKS; ++k) {
            if (b->body.u16Item[k] == itemId) return FALSE;
            if (emptyPos < 0 && b->body.u16Item[k] == NAV_NO_ID) {
                emptyBody = cur;
                emptyPos = k;
            }
        }
        last = cur;
        const U16 next = b->body.u16NextIndex;
        if (part_end(next, start)) break;
        if (!T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(nullptr, next)) return FALSE;
        cur = next;
    }
    if (emptyPos >= 0) {
        GROUP_SLOT b = *body_of(emptyBody);
        b.body.u16Item[emptyPos] = itemId;
        if (!write(emptyBody, b)) return FALSE;
    } else {
        const bool side =
            lockedPart || (last != NAV_NO_ID ? nav_group_locked(body_of(last)) : groupLocked);
        if (!append_body(groupId, &head, last, side, itemId)) return FALSE;
    }
    if (NAV_IS_GROUP_ID(itemId)) set_parent(itemId, groupId);
    return TRUE;
}

} // namespace

BOOLEAN T_NAV_GROUP_DATA_bAddLink(U16 groupId, U16 itemId) {
    NAV_GUARD();
    if (add_link(groupId, itemId)) {
        // Filed: the mark that kept the waypoint from the collection goes,
        // but only once no record of the tree waits to be written (the new
        // link may be among them).
        if (NAV_IS_GROUP_ID(groupId) && NAV_IS_OWN_WAYPOINT_ID(itemId) &&
            itemId < NAV_MAX_WAYPOINTS && nav_nvram_unfiled(itemId) &&
            !nav_nvram_folder_waits(NAV_DIR_WAYPOINTS))
            set_unfiled(itemId, false);
        return TRUE;
    }
    // A waypoint just stored that the tree has no room to link would be
    // collected as if the user had taken it out: it is kept outside every
    // group instead, and a later start files it where room has been made.
    if (NAV_IS_GROUP_ID(groupId) && NAV_IS_OWN_WAYPOINT_ID(itemId) && itemId < NAV_MAX_WAYPOINTS &&
        is_user_waypoint(itemId) && T_NAV_GROUP_DATA_bIsValidGroupNavData(itemId) &&
        !T_NAV_GROUP_DATA_bIsInAnyGroup(itemId) &&
        !T_NAV_bHasSameContentLinkInTargetGroup(groupId, itemId)) {
        set_unfiled(itemId, true);
        log_me("waypoint %d kept outside every group: the group tree has no room for it",
               static_cast<int>(itemId));
    }
    return FALSE;
}

BOOLEAN T_NAV_GROUP_DATA_bAddLinks(U16 groupId, U16* pIds, S32 nCount) {
    if (!pIds || nCount <= 0) return FALSE;
    if (!NAV_IS_GROUP_ID(groupId)) {
        if (!NAV_IS_ROUTE_ID(groupId)) return FALSE;
        for (S32 i = 0; i < nCount; ++i)
            if (!T_NAV_GROUP_DATA_bRouteAddLink(groupId, pIds[i])) return FALSE;
        return TRUE;
    }
    NAV_GUARD();
    GROUP_SLOT* hp = header_of(groupId);
    if (!hp) return FALSE;
    GROUP_SLOT head = *hp;
    const bool root = is_root(groupId);
    const bool lockedPart = root && item_locked(pIds[0]);
    U16 start = lockedPart ? kCfff : head.header.u16FirstBodyIndex;
    if (!lockedPart && start == kCfff) start = NAV_NO_ID; // an empty shared part
    if (start != NAV_NO_ID && !body_of(start)) return FALSE;

    // Walk the part: note the bodies, the first with room, and strike every
    // list entry that is linked already.
    std::vector<U16> bodies;
    S32 firstRoom = -1;
    nav_walk_begin(start);
    for (U16 cur = start; cur != NAV_NO_ID;) {
        GROUP_SLOT* b = body_of(cur);
        bodies.push_back(cur);
        for (U16 link : b->body.u16Item) {
            if (link == NAV_NO_ID) {
                if (firstRoom < 0) firstRoom = static_cast<S32>(bodies.size()) - 1;
                continue;
            }
            for (S32 i = 0; i < nCount; ++i)
                if (pIds[i] == link) {
                    pIds[i] = NAV_NO_ID;
                    break;
                }
        }
        const U16 next = b->body.u16NextIndex;
        if (part_end(next, start)) break;
        if (!T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(nullptr, next)) {
            b->body.u16NextIndex = cut_value(groupId, start);
            break;
        }
        cur = next;
    }
    S32 li = 0;
    auto more = [&] {
        while (li < nCount && pIds[li] == NAV_NO_ID)
            ++li;
        return li < nCount;
    };
    if (!more()) return TRUE;
    for (size_t bi = firstRoom < 0 ? bodies.size() : static_cast<size_t>(firstRoom);
         bi < bodies.size(); ++bi) {
        GROUP_SLOT b = *body_of(bodies[bi]);
        bool changed = false;
        for (U16& link : b.body.u16Item)
            if (link == NAV_NO_ID && more()) {
                link = pIds[li++];
                changed = true;
            }
        if (changed && !write(bodies[bi], b)) return FALSE;
        if (!more()) return TRUE;
    }
    // New bodies of 12 entries each, in list order.
    const bool side = lockedPart || (!bodies.empty() ? nav_group_locked(body_of(bodies.back()))
                                                     : nav_group_locked(&head));
    U16 last = bodies.empty() ? NAV_NO_ID : bodies.back();
    while (more()) {
        const U16 first = pIds[li++];
        if (!append_body(groupId, &head, last, side, first)) return FALSE;
        last = last == NAV_NO_ID ? head.header.u16FirstBodyIndex : body_of(last)->body.u16NextIndex;
        GROUP_SLOT b = *body_of(last);
        for (int k = 1; k < NAV_GROUP_LINKS && li < nCount; ++k)
            b.body.u16Item[k] = pIds[li++];
        if (!write(last, b)) return FALSE;
    }
    return TRUE;
}

BOOLEAN T_NAV_GROUP_DATA_bRemoveLink(U16 groupId, U16 itemId) {
    if (!NAV_IS_GROUP_ID(groupId))
        return NAV_IS_ROUTE_ID(groupId) ? T_NAV_GROUP_DATA_bRouteRemoveLink(groupId, itemId)
                                        : FALSE;
    NAV_GUARD();
    GROUP_SLOT* hp = header_of(groupId);
    if (!hp) return FALSE;
    GROUP_SLOT head = *hp;
    const U16 start =
        is_root(groupId) && item_locked(itemId) ? kCfff : head.header.u16FirstBodyIndex;
    // A link to a group that is gone is cleared in memory only, in every
    // body; the collection clears it for good.
    const bool gone = (NAV_IS_GROUP_ID(itemId) || itemId == g_grp.u16DefaultGroup) &&
                      T_NAV_pGetGroupSlot(itemId) == nullptr;
    U16 prev = NAV_NO_ID;
    nav_walk_begin(start);
    for (U16 cur = start; cur != NAV_NO_ID;) {
        GROUP_SLOT* bp = body_of(cur);
        if (!bp) return FALSE;
        const int pos = find_link(bp, itemId);
        if (pos >= 0 && gone) {
            bp->body.u16Item[pos] = NAV_NO_ID;
        } else if (pos >= 0) {
            GROUP_SLOT b = *bp;
            b.body.u16Item[pos] = NAV_NO_ID;
            if (nav_body_empty(&b) && cur != kCfff && b.body.u16NextIndex != kCfff) {
                if (prev == NAV_NO_ID) {
                    head.header.u16FirstBodyIndex = b.body.u16NextIndex;
                    if (!write(groupId, head)) return FALSE;
                } else {
                    GROUP_SLOT pb = *body_of(prev);
                    pb.body.u16NextIndex = b.body.u16NextIndex;
                    if (!write(prev, pb)) return FALSE;
                }
                T_NAV_vFreeGroupSlot(cur);
                return TRUE;
            }
            return write(cur, b) ? TRUE : FALSE;
        }
        const U16 next = bp->body.u16NextIndex;
        if (next == NAV_NO_ID || next == kCfff) return FALSE;
        if (!T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(nullptr, next)) {
            bp->body.u16NextIndex = cut_value(groupId, start);
            return FALSE;
        }
        prev = cur;
        cur = next;
    }
    return FALSE;
}

BOOLEAN T_NAV_GROUP_DATA_bRouteAddLink(U16 routeId, U16 waypointId) {
    if (!NAV_IS_ROUTE_ID(routeId) || !NAV_IS_OWN_WAYPOINT_ID(waypointId)) return FALSE;
    const U16 index = NAV_ROUTE_INDEX(routeId);
    NAV_GUARD();
    ROUTE r = *T_NAV_pGetRoute(index);
    const bool routeLocked = RT_IS_LOCKED(&r);
    const bool wpLocked = WP_IS_LOCKED(nav_own(waypointId));
    if (routeLocked != wpLocked && T_NAV_bHasSameContentLinkInTargetRoute(routeId, waypointId))
        return FALSE;
    const U32 n = RT_COUNT(&r);
    if (n >= NAV_MAX_ROUTE_POINTS) return FALSE;
    U16 id = waypointId;
    if (routeLocked != wpLocked) {
        WAYPOINT copy = *nav_own(waypointId);
        copy.u8Status =
            static_cast<U8>((copy.u8Status & ~WP_NOT_SHARED) | (routeLocked ? WP_NOT_SHARED : 0));
        id = T_NAV_nAddWaypoint(&copy, FALSE);
        if (id == NAV_NO_ID) return FALSE;
    }
    if (n > 0 && NAV_IS_OWN_WAYPOINT_ID(r.anWaypoint[n - 1]) &&
        T_NAV_bWaypointCompare(nav_own(r.anWaypoint[n - 1]), nav_own(id)))
        return FALSE;
    r.anWaypoint[n] = id;
    RT_SET_COUNT(&r, n + 1);
    return T_NAV_bSaveRoute(index, &r, FALSE);
}

BOOLEAN T_NAV_GROUP_DATA_bRouteRemoveLink(U16 routeId, U16 waypointId) {
    if (!NAV_IS_ROUTE_ID(routeId)) return FALSE;
    const U16 index = NAV_ROUTE_INDEX(routeId);
    NAV_GUARD();
    ROUTE r = *T_NAV_pGetRoute(index);
    if (RT_IS_FREE(&r)) return FALSE;
    const U32 n = RT_POINTS(&r);
    U32 at = 0;
    while (at < n && r.anWaypoint[at] != waypointId)
        ++at;
    if (at == n) return FALSE;
    for (U32 k = at; k + 1 < n; ++k)
        r.anWaypoint[k] = r.anWaypoint[k + 1];
    r.anWaypoint[n - 1] = 0;
    RT_SET_COUNT(&r, n - 1);
    return T_NAV_bSaveRoute(index, &r, FALSE);
}

BOOLEAN T_NAV_GROUP_DATA_bRemoveLinks(void) {
    return FALSE;
}

S32 T_NAV_GROUP_DATA_nGetGroupChildList(U16, U16*, S32) {
    return 0;
}

// --- Queries ------------------------------------------------------------------------------

BOOLEAN T_NAV_GROUP_DATA_bIsValidGroupNavData(U16 itemId) {
    if (itemId == NAV_NO_ID) return FALSE;
    NAV_GUARD();
    if (const WAYPOINT* w = nav_waypoint_of_id(itemId))
        return WP_IS_WAYPOINT_KIND(WP_KIND(w)) && w->u32DateTime != 0 ? TRUE : FALSE;
    if (NAV_IS_GROUP_ID(itemId)) {
        const U8 kind = WP_KIND(nav_own(NAV_GROUP_SLOT(itemId)));
        return kind == WP_KIND_GROUP_HEADER || kind == WP_KIND_GROUP_BODY ? TRUE : FALSE;
    }
    if (NAV_IS_ROUTE_ID(itemId)) {
        const ROUTE* r = T_NAV_pGetRoute(NAV_ROUTE_INDEX(itemId));
        return RT_COUNT(r) <= NAV_MAX_ROUTE_POINTS && r->u32DateTime != 0 ? TRUE : FALSE;
    }
    if (NAV_IS_ANY_TRACK_ID(itemId))
        return !NAV_IS_TRACK_ID(itemId, g_grp.s_u7UnitID) || valid_track(itemId) ? TRUE : FALSE;
    if (NAV_IS_LORPATH_ID(itemId)) return valid_lorpath(itemId) ? TRUE : FALSE;
    return FALSE;
}

BOOLEAN T_NAV_GROUP_DATA_bIsInGroup(U16 groupId, U16 itemId, S32* pCounter) {
    if (!pCounter) return FALSE;
    NAV_GUARD();
    return in_group(groupId, itemId, pCounter, false);
}

BOOLEAN T_NAV_GROUP_DATA_bIsInVisibleGroup(U16 groupId, U16 itemId, S32* pCounter) {
    if (!pCounter) return FALSE;
    NAV_GUARD();
    return in_group(groupId, itemId, pCounter, true);
}

BOOLEAN T_NAV_GROUP_DATA_bIsInAnyGroup(U16 itemId) {
    NAV_GUARD();
    if (g_grp.u16RootGroup == NAV_NO_ID) return FALSE;
    S32 counter = 0;
    return in_group(g_grp.u16RootGroup, itemId, &counter, false);
}

BOOLEAN T_NAV_GROUP_DATA_bIsInAnyVisibleGroup(U16 itemId) {
    NAV_GUARD();
    if (g_grp.u16RootGroup == NAV_NO_ID) return FALSE;
    S32 counter = 0;
    return in_group(g_grp.u16RootGroup, itemId, &counter, true);
}

// --- Start-up and the root ------------------------------------------------------------------

void T_NAV_GROUP_DATA_vInitGroups(void) {
    NAV_GUARD();
    establish_unit_bits();
    if (!H_DATABASE_bFetchU32(FCID("CGRP"), nullptr, nullptr, nullptr))
        H_DATABASE_bUpdateValueU32(FCID("CGRP"), 1, P_NORMAL);
    g_grp.u16RootGroup = NAV_NO_ID;
    // The upgrade is taken once a run: the tables loaded again from the
    // flash (after a refused upload) keep the tree it built and the groups
    // made since; rebuilt flat again, they were lost, and on a full flash
    // the rebuild's own records could not all be written.
    const bool upgrade =
        !g_grp.bUpgradeTaken && VERSION_bIsUpgradingToGroupedWaypointManagement() != FALSE;
    g_grp.bUpgradeTaken = true;
    U16 root = upgrade ? NAV_NO_ID : find_root();
    if (root != NAV_NO_ID && !root_chains_whole(root)) {
        // Rebuilt like a missing root: every record is kept, linked flat.
        log_me("[%d]%s: the root group's chains are broken, the tree is rebuilt flat", __LINE__,
               "T_NAV_GROUP_DATA_vInitGroups");
        root = NAV_NO_ID;
    } else if (root == NAV_NO_ID) {
        log_me("[%d]%s: no root group, the tree is rebuilt flat", __LINE__,
               "T_NAV_GROUP_DATA_vInitGroups");
    }
    if (root != NAV_NO_ID) {
        g_grp.u16RootGroup = root;
        drop_unsaved_groups();
        file_unfiled_waypoints(root);
        drop_missing_route_points();
        T_NAV_TWR_vStatisticWaypointStore(TRUE);
        T_NAV_TWR_vStatisticRouteStore(TRUE);
        T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(root);
        T_NAV_TWR_vStatisticWaypointStore(TRUE);
        T_NAV_TWR_vStatisticRouteStore(TRUE);
    } else {
        for (S32 i = 0; i < NAV_MAX_WAYPOINTS; ++i)
            if (WP_IS_GROUP_KIND(WP_KIND(nav_own(i)))) T_NAV_vDeleteGpWpSlot(static_cast<U16>(i));
        clear_locked_chain_slot();
        T_NAV_TWR_vStatisticWaypointStore(FALSE);
        T_NAV_TWR_vStatisticRouteStore(FALSE);
        if (T_NAV_GROUP_DATA_bBuildRootGroup()) {
            T_NAV_GROUP_DATA_vLinkAllTwrIntoRootGroup();
            keep_what_found_no_place(g_grp.u16RootGroup);
        }
    }
    U32 sndg = 0;
    if (H_DATABASE_bFetchU32(FCID("SNDG"), &sndg, nullptr, nullptr) && sndg <= 0xFFFF &&
        NAV_IS_GROUP_ID(static_cast<U16>(sndg)) && header_of(static_cast<U16>(sndg)))
        g_grp.u16DefaultGroup = static_cast<U16>(sndg);
    else if (g_grp.u16RootGroup != NAV_NO_ID)
        store_default_group(g_grp.u16RootGroup);
}

BOOLEAN T_NAV_GROUP_DATA_bCreateRootGroupForLoading(void) {
    NAV_GUARD();
    const U16 id = T_NAV_nAllocGroupSlot(FALSE);
    if (id == NAV_NO_ID) return FALSE;
    GROUP_SLOT s;
    memset(&s, 0, sizeof s);
    s.header.u8Status = WP_KIND_GROUP_HEADER;
    s.header.u8Icon = NAV_ROOT_ICON;
    s.header.u16ParentIndex = NAV_NO_ID;
    s.header.u16FirstBodyIndex = NAV_NO_ID;
    nav_root_name(s.header.sName);
    if (!write(id, s)) {
        T_NAV_vFreeGroupSlot(id);
        return FALSE;
    }
    g_grp.u16RootGroup = id;
    store_default_group(id);
    return TRUE;
}

BOOLEAN T_NAV_GROUP_DATA_bBuildRootGroup(void) {
    NAV_GUARD();
    return T_NAV_GROUP_DATA_bCreateRootGroupForLoading() &&
           T_NAV_GROUP_DATA_bAddShareLockBody(g_grp.u16RootGroup);
}

BOOLEAN T_NAV_GROUP_DATA_bAddShareLockBody(U16 groupId) {
    NAV_GUARD();
    GROUP_SLOT* hp = header_of(groupId);
    if (!hp) return FALSE;
    GROUP_SLOT head = *hp;
    const U16 shared = T_NAV_nAllocGroupSlot(FALSE);
    if (shared == NAV_NO_ID) return FALSE;
    const U16 locked = T_NAV_nAllocGroupSlot(TRUE);
    // Bodies first, then the header that names them.
    if (locked == NAV_NO_ID) {
        // The shared body stays the only one.
        write(shared, nav_make_body(false, NAV_NO_ID));
        head.header.u16FirstBodyIndex = shared;
        write(groupId, head);
        return FALSE;
    }
    write(shared, nav_make_body(false, kCfff));
    write(locked, nav_make_body(true, NAV_NO_ID));
    head.header.u16FirstBodyIndex = shared;
    write(groupId, head);
    return TRUE;
}

void T_NAV_GROUP_DATA_vLinkAllTwrIntoRootGroup(void) {
    NAV_GUARD();
    const U16 root = g_grp.u16RootGroup;
    if (root == NAV_NO_ID) return;
    U16* list = static_cast<U16*>(H_MEMORY_pvMalloc(kScratchIds * sizeof(U16)));
    auto link = [&](S32 n) {
        if (n > 0) T_NAV_GROUP_DATA_bAddLinks(root, list, n);
    };
    // Each list holds one share state, so it lands in its part of the root
    // even where the partition bounds overlap.
    for (int lockedPass = 0; lockedPass < 2; ++lockedPass) {
        S32 n = 0;
        for (S32 i = 0; i < NAV_MAX_WAYPOINTS; ++i) {
            const WAYPOINT* w = nav_own(i);
            if (WP_IS_WAYPOINT_KIND(WP_KIND(w)) && WP_IS_LOCKED(w) == (lockedPass == 1))
                list[n++] = static_cast<U16>(i);
        }
        link(n);
    }
    for (int lockedPass = 0; lockedPass < 2; ++lockedPass) {
        S32 n = 0;
        for (S32 i = 0; i < NAV_MAX_ROUTES; ++i) {
            const ROUTE* r = T_NAV_pGetRoute(static_cast<U16>(i));
            if (route_listed(r) && RT_IS_LOCKED(r) == (lockedPass == 1))
                list[n++] = static_cast<U16>(NAV_ID_ROUTE_BASE | i);
        }
        link(n);
    }
    S32 n = 0;
    for (S32 i = 0; i < NAV_MAX_TRACKS; ++i)
        if (T_NAV_pGetTrackHeader(static_cast<U16>(i))->u16Count != 0)
            list[n++] = static_cast<U16>(NAV_ID_TRACK_BASE | g_grp.s_u7UnitID | i);
    // Recorded paths too: left out, the next collection would delete them.
    for (S32 i = 0; i < NAV_MAX_LORPATHS; ++i)
        if (T_NAV_pGetLorpathHeader(static_cast<U16>(i))->nCount != 0)
            list[n++] = static_cast<U16>(NAV_ID_LORPATH_BASE | i);
    link(n);
    H_MEMORY_vFree(list);
}

// --- The autopilot's deletion lists and the error hook ----------------------------------------

void T_NAV_GROUP_vInitQuillonDeleteData(void) {
    NAV_GUARD();
    g_grp.u16QuillonWaypointCount = 0;
    g_grp.u16QuillonLorpathCount = 0;
}

void T_NAV_GROUP_vSendNavDataBeingDeletedToQuillon(void) {
    NAV_GUARD();
    const U16 nW = g_grp.u16QuillonWaypointCount, nL = g_grp.u16QuillonLorpathCount;
    if (nW == 0 && nL == 0) return;
    U16* w = nullptr;
    U16* l = nullptr;
    if (nW) {
        w = static_cast<U16*>(H_MEMORY_pvMalloc(nW * sizeof(U16)));
        memcpy(w, g_grp.au16QuillonWaypoints, nW * sizeof(U16));
    }
    if (nL) {
        l = static_cast<U16*>(H_MEMORY_pvMalloc(nL * sizeof(U16)));
        memcpy(l, g_grp.au16QuillonLorpaths, nL * sizeof(U16));
    }
    U_QUILLON_vDeleteWptsLpths(nW, w, nL, l);
    g_grp.u16QuillonWaypointCount = 0;
    g_grp.u16QuillonLorpathCount = 0;
}

void T_NAV_GROUP_DATA_vDisplayGroupNavDataError(const char* pcFile, S32 nLine) {
    log_me("navigation data error in %s at %d", pcFile, static_cast<int>(nLine));
}
