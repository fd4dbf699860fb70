// The parts of the navigation data store that are not built yet: card
// export and import (nothing to export, nowhere to import to), the group
// tree (every item lives in the root group) and the networked units' tables
// (there are none).
#include "core/l_utils.h"
#include "navstore/t_nav_data.h"
#include "navstore/t_nav_group_data.h"
#include "navstore/t_nav_network.h"
#include "navstore/t_nav_store.h"

void T_NAV_DATA_vExportAllTracksWaypointsRoutes(void) {}

void T_NAV_DATA_vExportSelectedTracksWaypointsRoutes(void) {}

void T_NAV_DATA_vImportFromMMC(int) {}

U16 T_NAV_GROUP_DATA_nGetDefaultGroup(void) {
    return NAV_ID_GROUP_BASE;
}
BOOLEAN T_NAV_GROUP_DATA_bAddLink(U16, U16) {
    return FALSE;
}
void T_NAV_GROUP_DATA_vDisplayGroupNavDataError(const char* pcFile, S32 nLine) {
    log_me("navigation data error in %s at %d", pcFile, static_cast<int>(nLine));
}

void T_NAV_NETWORK_vAddWaypoint(S32, S32, const WAYPOINT*) {}
void T_NAV_NETWORK_vEditWaypoint(S32, S32, const WAYPOINT*, S32) {}
void T_NAV_NETWORK_vDeleteWaypoint(S32, S32, S32) {}
void T_NAV_NETWORK_vMultiWaypointTransfer(void) {}
