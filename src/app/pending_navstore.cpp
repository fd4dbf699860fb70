// The part of the navigation data store that is not built yet: the export
// of the manager's selection (nothing is selected).
#include "navstore/t_nav_data.h"
#include "navstore/t_nav_store.h"

void T_NAV_DATA_vExportSelectedTracksWaypointsRoutes(void) {}
