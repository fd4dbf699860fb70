// Navigation data exchange with memory cards.
#pragma once

#include "core/types.h"

// Writes every track, waypoint, route and recorded path of the unit to the
// card folder "KORVID" of a writable card. Runs in the card task.
void T_NAV_DATA_vExportAllTracksWaypointsRoutes(void);
// The same for the items selected in the waypoint manager.
void T_NAV_DATA_vExportSelectedTracksWaypointsRoutes(void);
// Asks the user to confirm, then imports the navigation files of the card in
// slot nDeviceID. The card task calls it when a newly inserted card holds
// track or waypoint files and no navigation runs.
void T_NAV_DATA_vImportFromMMC(int nDeviceID);
