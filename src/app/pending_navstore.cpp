// The navigation data store is not built yet: there is nothing to export and
// nowhere to import to.
#include "navstore/t_nav_data.h"

void T_NAV_DATA_vExportAllTracksWaypointsRoutes(void) {}

void T_NAV_DATA_vExportSelectedTracksWaypointsRoutes(void) {}

void T_NAV_DATA_vImportFromMMC(int) {}
