// Start-up of the navigation store.
#pragma once

// Loads the tables from the flash folders (creating missing folders),
// recounts and rehashes them and establishes the share/lock partition.
// Called once by the navigation task before anything else uses the store.
void T_NAV_vInitTracksWaypointsRoutes(void);
// The first duplicate and declutter scans after the load.
void T_NAV_TWR_vInitialScan(void);

// Deletes every shared waypoint and route (ordered by the unit link): the
// points of locked routes are locked first, so locked data stays whole.
void T_NAV_TWR_vDeleteSharedNavData(void);
// Deletes all saved tracks, recorded paths, routes and waypoints, asks the
// autopilot and the unit link to do the same, and leaves a fresh root group
// with the default-name counter SWID at 0. Waits 1 s for the link (and 5 s
// more when its gateway is present); takes and releases RES_NAV_DATA itself.
void T_NAV_vDeleteAllTracksWaypointsRoutes(BOOLEAN bOverridePointOfSale);
