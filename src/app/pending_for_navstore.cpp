// Calls the navigation store makes into subsystems that are not built yet,
// with the least behaviour that keeps the store correct. Each moves to its
// owner when that is built (the unit link, the autopilot link, the waypoint
// manager, the navigation engine, the group tree, the networked units'
// tables and the chart overlay's icon table).
#include "autopilot/u_quillon.h"
#include "core/h_database.h"
#include "core/l_utils.h"
#include "graphics/g_nav_icons.h"
#include "graphics/icons.h"
#include "nav/t_nav.h"
#include "navstore/t_nav_group_data.h"
#include "navstore/t_nav_network.h"
#include "navstore/t_nav_store.h"
#include "unitlink/u_peerweave.h"
#include "wpmanager/t_nav_group.h"

#include <cstdio>
#include <cstring>

// --- Unit link: this unit takes part in nothing, so nothing is sent and the
// link's storage has all its room.
U16 U_PEERWEAVE_u16SendWayPointAdd(const WAYPOINT*) {
    return 0;
}
U16 U_PEERWEAVE_u16SendWayPointDel(const WAYPOINT*) {
    return 0;
}
U16 U_PEERWEAVE_u16SendWayPointEdit(U16, const WAYPOINT*) {
    return 0;
}
U16 U_PEERWEAVE_u16SendRouteAdd(const ROUTE*) {
    return 0;
}
U16 U_PEERWEAVE_u16SendRouteDelete(const ROUTE*) {
    return 0;
}
U16 U_PEERWEAVE_u16SendRouteSave(U16, const ROUTE*) {
    return 0;
}
U16 U_PEERWEAVE_u16SendStorageUpdate(void) {
    return 0;
}
S16 T_GATEWAY_NAV_s16GetPeerweaveEmptyWaypoints(void) {
    return 2950;
}
S16 T_GATEWAY_NAV_s16GetPeerweaveEmptyRoutes(void) {
    return 50;
}
S16 T_GATEWAY_NAV_s16AvailableLocalRoutes(void) {
    return 50;
}
BOOLEAN T_GATEWAY_bLocalSupportGroupNavData(void) {
    return FALSE;
}

// --- Autopilot link: no autopilot.
void U_QUILLON_COMMON_vGenerateLorpathUID(LORPATH*) {}
void U_QUILLON_vFollowBackTrack(U32) {}

// --- Waypoint manager: only the default name, which the store needs.
const char* T_NAV_GROUP_pGetDefaultWaypointName(void) {
    static char name[16];
    S32 next = T_NAV_s32GetMaxWayPointCounter() + 1;
    if (next > 99999) next = 99999;
    snprintf(name, sizeof name, "WP%03d", static_cast<int>(next));
    H_DATABASE_bUpdateValueS32(FCID("SWID"), next, P_NORMAL);
    return name;
}
void T_NAV_GROUP_vSetWaypointVisible(U16) {}
void T_NAV_GROUP_vSetCurrentHighlight(U16) {}
void T_NAV_GROUP_vSetNavUIRawNoteWithTimeout(const char* pcText, U32) {
    log_me("%s", pcText);
}
void T_NAV_GROUP_vDeleteAllInstancesFromGroup(U16, U16) {}

// --- Navigation engine: no cursor, target, grid, menus, route or track yet.
void T_NAV_vUpdateCursorWaypoint(U16) {}
void T_NAV_vUnregister_Last_Waypoint_Menu(void) {}
void T_NAV_vRemoveTargetNow(void) {}
void T_NAV_vRemoveGridNow(void) {}
void T_NAV_vUpdateCursorToWaypointMenuRegistration(void) {}
void T_NAV_vDeleteRouteMenuInZipmenuMenu(const ROUTE*) {}
void T_NAV_vUnregister_Last_Saved_Route_Menu(void) {}
void T_NAV_vUpdateCurrentRouteArray(U16) {}
ROUTE* T_NAV_pGetCurrentRoute(void) {
    static ROUTE none;
    return &none;
}
TRACK_V3* T_NAV_pGetCurrentTrackPtr(void) {
    return nullptr;
}

// --- Group tree: every item lives in the root group.
U16 T_NAV_GROUP_DATA_nGetDefaultGroup(void) {
    return NAV_ID_GROUP_BASE;
}
BOOLEAN T_NAV_GROUP_DATA_bAddLink(U16, U16) {
    return FALSE;
}
void T_NAV_GROUP_DATA_vDisplayGroupNavDataError(const char* pcFile, S32 nLine) {
    log_me("navigation data error in %s at %d", pcFile, static_cast<int>(nLine));
}

// --- Networked units: none.
void T_NAV_NETWORK_vAddWaypoint(S32, S32, const WAYPOINT*) {}
void T_NAV_NETWORK_vEditWaypoint(S32, S32, const WAYPOINT*, S32) {}
void T_NAV_NETWORK_vDeleteWaypoint(S32, S32, S32) {}
void T_NAV_NETWORK_vMultiWaypointTransfer(void) {}

// --- Chart overlay icons: the first large waypoint icon sizes the declutter.
const ICON* const g_NAV_Icons_Large[] = {&Waypoint1_icon};
