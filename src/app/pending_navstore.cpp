// The parts of the navigation data store that are not built yet: the
// export of the manager's selection (nothing is selected) and the networked
// units' tables (there are none).
#include "navstore/t_nav_data.h"
#include "navstore/t_nav_network.h"
#include "navstore/t_nav_store.h"

void T_NAV_DATA_vExportSelectedTracksWaypointsRoutes(void) {}

void T_NAV_NETWORK_vAddWaypoint(S32, S32, const WAYPOINT*) {}
void T_NAV_NETWORK_vEditWaypoint(S32, S32, const WAYPOINT*, S32) {}
void T_NAV_NETWORK_vDeleteWaypoint(S32, S32, S32) {}
void T_NAV_NETWORK_vMultiWaypointTransfer(void) {}
