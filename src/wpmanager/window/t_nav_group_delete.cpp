// Deleting in the manager: links go from the group tree and the collection
// deletes what nothing links any more. Items navigation uses are refused,
// a default group that goes away gives way to the root, and the autopilot
// is told which of its copies to drop.
//
// The removal of every instance walks subgroups with a set of the groups
// it has entered, so a tree with a loop (an imported group below its own
// descendant) ends; every body chain walk stops at a body met before.
#include "wpmanager/window/t_nav_group.h"
#include "wpmanager/window/t_nav_group_actions.h"
#include "wpmanager/window/t_nav_group_priv.h"

#include "core/runtime/h_database.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/lsvc.h"
#include "lang/nav.h"
#include "lang/wpmanager.h"
#include "nav/engine/t_nav.h"
#include "nav/engine/t_nav_alarm.h"
#include "nav/engine/t_nav_items.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_store.h"
#include "unitlink/client/u_peerweave.h"
#include "nav/note/t_nav_note.h"

#include <bitset>

namespace {

using GroupSet = std::bitset<NAV_MAX_WAYPOINTS>;

// The first body of a group, and the next body of a walk that has not met
// it before; 0xFFFF ends the walk.
U16 next_body(U16 bodyId, GroupSet& seen) {
    const S32 slot = NAV_GROUP_SLOT(bodyId);
    if (slot < 0 || seen.test(static_cast<size_t>(slot))) return NAV_NO_ID;
    const GROUP_SLOT* s = T_NAV_pGetGroupSlot(bodyId);
    if (!s || (s->body.u8Status & WP_KIND_MASK) != WP_KIND_GROUP_BODY) return NAV_NO_ID;
    seen.set(static_cast<size_t>(slot));
    return bodyId;
}

void remove_from_route(U16 routeId, U16 itemId) {
    // One occurrence goes per call; a route holds at most 50 points.
    for (int i = 0; i < NAV_MAX_ROUTE_POINTS; ++i)
        if (!T_NAV_GROUP_DATA_bRemoveLink(routeId, itemId)) return;
}

void remove_all_instances(U16 groupId, U16 itemId, GroupSet& entered) {
    const S32 groupSlot = NAV_GROUP_SLOT(groupId);
    if (groupSlot < 0 || entered.test(static_cast<size_t>(groupSlot))) return;
    entered.set(static_cast<size_t>(groupSlot));
    for (bool restart = true; restart;) {
        restart = false;
        const GROUP_HEADER_V1* h = wpm::group_header(groupId);
        if (!h) return;
        GroupSet bodies;
        for (U16 b = next_body(h->u16FirstBodyIndex, bodies); b != NAV_NO_ID && !restart;) {
            const GROUP_BODY_V1 body = T_NAV_pGetGroupSlot(b)->body;
            for (U16 id : body.u16Item) {
                if (id == itemId) {
                    // The chain may have changed: walk this group again.
                    if (T_NAV_GROUP_DATA_bRemoveLink(groupId, itemId)) {
                        restart = true;
                        break;
                    }
                } else if (NAV_IS_GROUP_ID(id)) {
                    remove_all_instances(id, itemId, entered);
                } else if (NAV_IS_ROUTE_ID(id) && NAV_IS_WAYPOINT_ID(itemId)) {
                    remove_from_route(id, itemId);
                }
            }
            b = next_body(body.u16NextIndex, bodies);
        }
    }
}

void collect(void) {
    T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(T_NAV_GROUP_DATA_nGetRootGroup());
}

void enter_browsed(void) {
    T_NAV_GROUP_bEnterDirectory(g_wpm.currentGroup, NAV_NO_ID);
}

bool used_by_travelled_route(U16 id) {
    return T_NAV_bWaypointUsedInRoute(wpm::kind_of(id) == WpmKind::waypoint ? id : NAV_NO_ID,
                                      T_NAV_pGetCurrentRoute()) != FALSE;
}

bool refuse_route_in_use(U16 id) {
    if (!T_NAV_bIsRouteActive(NAV_ROUTE_INDEX(id))) return false;
    T_NAV_vSetNavUINote(&lang::Route_In_Use, nullptr, FALSE);
    wpm::click(false);
    return true;
}

bool refuse_lorpath_in_use(U16 id) {
    if (!T_NAV_QUILLON_bIsLorpathUnderNavigation(id & 0x3F)) return false;
    T_NAV_vSetNavUINote(&lang::Lorpath_In_Use, nullptr, FALSE);
    wpm::click(false);
    return true;
}

void make_root_default(void) {
    T_NAV_vSetNavUINoteWithTimeout(&lang::Delete_Default_Group, nullptr, 2, FALSE);
    const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
    T_NAV_GROUP_DATA_bSetDefaultGroup(root);
    H_DATABASE_bUpdateValueU32(FCID("SNDG"), root, P_NORMAL);
}

// Asks before an action on the highlighted item; the answer runs it with
// the navigation data held.
void ask(LANG_TEXT* statement, void (*action)(void)) {
    g_wpm.confYes = action;
    T_NAV_CONF_vSetup(statement, T_NAV_GROUP_vNavConfYes, nullptr);
    wpm::click(true);
}

void delete_waypoint(void) {
    const U16 id = wpm::highlighted_id();
    if (!NAV_IS_WAYPOINT_ID(id) || !T_NAV_pGetWaypoint(id)) return;
    T_NAV_GROUP_vInitQuillonDeleteData();
    const U16 dir = g_wpm.currentGroup;
    T_NAV_GROUP_DATA_bRemoveLink(dir, id);
    if (!T_GATEWAY_bLocalSupportGroupNavData()) {
        if (wpm::kind_of(dir) == WpmKind::route) {
            if (ROUTE* r = T_NAV_pGetRoute(NAV_ROUTE_INDEX(dir)))
                T_NAV_bSaveRoute(NAV_ROUTE_INDEX(dir), r, FALSE);
        } else {
            collect();
        }
    }
    enter_browsed();
    T_NAV_GROUP_vSendNavDataBeingDeletedToQuillon();
    T_NAV_vActivateUpdateHideStatus();
}

// A route or recorded-path link: refused while navigation uses it.
void delete_route_or_lorpath(void) {
    const U16 id = wpm::highlighted_id();
    const WpmKind k = wpm::kind_of(id);
    if (k == WpmKind::route && refuse_route_in_use(id)) return;
    if (k == WpmKind::lorpath && refuse_lorpath_in_use(id)) return;
    if (k != WpmKind::route && k != WpmKind::lorpath) return;
    T_NAV_GROUP_vInitQuillonDeleteData();
    T_NAV_GROUP_DATA_bRemoveLink(g_wpm.currentGroup, id);
    collect();
    enter_browsed();
    T_NAV_vActivateUpdateHideStatus();
    T_NAV_GROUP_vSendNavDataBeingDeletedToQuillon();
}

void delete_track(void) {
    const U16 id = wpm::highlighted_id();
    if (wpm::kind_of(id) != WpmKind::track) return;
    T_NAV_GROUP_DATA_bRemoveLink(g_wpm.currentGroup, id);
    enter_browsed();
    T_NAV_vActivateUpdateHideStatus();
}

bool holds_default_group(U16 groupId) {
    const U16 def = T_NAV_GROUP_DATA_nGetDefaultGroup();
    if (def == groupId) return true;
    const GROUP_HEADER_V1* h = wpm::group_header(def);
    return h && T_NAV_u16FindInGroup(FIND_GROUPHEADER_IN_GROUP, h, groupId) != NAV_NO_ID;
}

void delete_group(void) {
    const U16 id = wpm::highlighted_id();
    if (!wpm::group_header(id)) return;
    T_NAV_GROUP_vInitQuillonDeleteData();
    if (holds_default_group(id)) {
        make_root_default();
        T_NAV_GROUP_vSwitchToBrowseMode();
    }
    T_NAV_GROUP_DATA_bRemoveLink(g_wpm.currentGroup, id);
    if (GROUP_SLOT* s = T_NAV_pGetGroupSlot(id);
        s && (s->header.u8Status & WP_KIND_MASK) == WP_KIND_GROUP_HEADER) {
        GROUP_SLOT hung = *s;
        hung.header.u16ParentIndex = NAV_NO_ID;
        T_NAV_bSetGroupSlot(id, &hung);
        T_NAV_GROUP_vUpdateDefaultGroup();
    }
    collect();
    T_NAV_GROUP_bEnterDirectory(g_wpm.currentGroup, NAV_NO_ID);
    T_NAV_vActivateUpdateHideStatus();
    T_NAV_GROUP_vSendNavDataBeingDeletedToQuillon();
}

// "All Instances" once the kind's own refusals have passed.
void delete_all_instances(U16 id) {
    T_NAV_GROUP_vInitQuillonDeleteData();
    T_NAV_GROUP_vDeleteAllInstancesFromGroup(T_NAV_GROUP_DATA_nGetRootGroup(), id);
    collect();
    enter_browsed();
    T_NAV_GROUP_vSendNavDataBeingDeletedToQuillon();
}

void all_instances_waypoint_yes(void) {
    const U16 id = wpm::highlighted_id();
    if (wpm::kind_of(id) != WpmKind::waypoint) return;
    MutexHold lock(RES_NAV_DATA);
    delete_all_instances(id);
}

void all_instances_route_yes(void) {
    const U16 id = wpm::highlighted_id();
    if (wpm::kind_of(id) != WpmKind::route || refuse_route_in_use(id)) return;
    MutexHold lock(RES_NAV_DATA);
    delete_all_instances(id);
}

void all_instances_lorpath_yes(void) {
    const U16 id = wpm::highlighted_id();
    if (wpm::kind_of(id) != WpmKind::lorpath || refuse_lorpath_in_use(id)) return;
    delete_all_instances(id);
}

} // namespace

void T_NAV_GROUP_vDeleteAllInstancesFromGroup(U16 groupId, U16 itemId) {
    if (!NAV_IS_GROUP_ID(groupId) || NAV_IS_GROUP_ID(itemId)) return;
    MutexHold lock(RES_NAV_DATA);
    GroupSet entered;
    remove_all_instances(groupId, itemId, entered);
    T_NAV_vActivateUpdateHideStatus();
}

void T_NAV_GROUP_vUpdateDefaultGroup(void) {
    U16 g = T_NAV_GROUP_DATA_nGetDefaultGroup();
    for (int steps = 0; steps < WPM_MAX_PARENT_STEPS; ++steps) {
        const GROUP_HEADER_V1* h = wpm::group_header(g);
        if (!h || h->u16ParentIndex == NAV_NO_ID) break;
        g = h->u16ParentIndex;
    }
    const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
    if (g == root) return;
    make_root_default();
    const U16 def = T_NAV_GROUP_DATA_nGetDefaultGroup();
    T_NAV_GROUP_vGenerateGroupPath(root);
    T_NAV_GROUP_vGenerateGroupPath(def);
    T_NAV_GROUP_bEnterGroup(def, NAV_NO_ID);
    char name[21];
    wpm::name_of(def, name, sizeof name);
    snprintf(g_wpm.instruction, sizeof g_wpm.instruction, "%s: %s", wpm::text(&lang::Default_Group),
             name);
    g_wpm.highlight = NAV_NO_ID;
}

void T_NAV_GROUP_vDeleteWaypointEX(S32) {
    const U16 id = wpm::highlighted_id();
    const WpmKind k = wpm::kind_of(id);
    if (k != WpmKind::waypoint && k != WpmKind::peer) return;
    if (used_by_travelled_route(id)) {
        T_NAV_vSetNavUIError(&lang::Waypoint_Used_In_Route);
        wpm::click(false);
        return;
    }
    ask(&lang::Delete_Waypoint_Q, delete_waypoint);
}

void T_NAV_GROUP_vDeleteRouteEX(S32) {
    ask(&lang::Delete_Route_Q, delete_route_or_lorpath);
}

void T_NAV_GROUP_vDeleteLorpathEX(S32) {
    ask(&lang::Delete_Lorpath_Q, delete_route_or_lorpath);
}

void T_NAV_GROUP_vDeleteTrackEX(S32) {
    ask(&lang::Delete_Track_Q, delete_track);
}

void T_NAV_GROUP_vDeleteGroupEX(S32) {
    ask(&lang::Delete_Group_Q, delete_group);
}

void T_NAV_GROUP_vDeleteAllInstancesWaypoint(S32) {
    const U16 id = wpm::highlighted_id();
    if (wpm::kind_of(id) != WpmKind::waypoint) return;
    if (used_by_travelled_route(id)) {
        T_NAV_vSetNavUIError(&lang::Waypoint_Used_In_Route);
        wpm::click(false);
        return;
    }
    T_NAV_CONF_vSetup(&lang::Delete_All_Waypoint_Instances, all_instances_waypoint_yes, nullptr);
    wpm::click(true);
}

void T_NAV_GROUP_vDeleteAllInstancesRoute(S32) {
    if (wpm::kind_of(wpm::highlighted_id()) != WpmKind::route) return;
    T_NAV_CONF_vSetup(&lang::Delete_All_Route_Instances, all_instances_route_yes, nullptr);
    wpm::click(true);
}

void T_NAV_GROUP_vDeleteAllInstancesLorpath(S32) {
    if (wpm::kind_of(wpm::highlighted_id()) != WpmKind::lorpath) return;
    ask(&lang::Delete_All_Lorpath_Instances, all_instances_lorpath_yes);
}

// No question: the menu window collects the tree after this action.
void T_NAV_GROUP_vDeleteAllInstancesTrack(S32) {
    const U16 id = wpm::highlighted_id();
    if (wpm::kind_of(id) != WpmKind::track) return;
    T_NAV_GROUP_vDeleteAllInstancesFromGroup(T_NAV_GROUP_DATA_nGetRootGroup(), id);
    enter_browsed();
}

// The removed item stays in the store until the group edit ends, so that
// "Exit and Discard?" can link it again.
void T_NAV_GROUP_vRemoveItemConfirm(void) {
    const U16 id = wpm::highlighted_id();
    if (T_NAV_GROUP_DATA_bRemoveLink(g_wpm.editGroup, id)) wpm_undo_append(id, true);
    enter_browsed();
}

// The group edit has ended (Save, or the discard has replayed its undo
// list): what it unlinked is collected now.
void T_NAV_GROUP_vClearGroupDeleteBackup(void) {
    MutexHold lock(RES_NAV_DATA);
    g_wpmGroupIndexBackupForDelete = NAV_NO_ID;
    g_wpmUndoCount = 0;
    collect();
}

void T_NAV_GROUP_vClearRouteEditBackups(void) {
    g_wpmRouteIndexBackupForEdit = NAV_NO_ID;
    g_wpmRouteIndexBackupForDelete = NAV_NO_ID;
    g_wpmNewAddedItemParentGroupID = NAV_NO_ID;
}
