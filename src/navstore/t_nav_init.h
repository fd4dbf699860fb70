// Start-up of the navigation store.
#pragma once

// Loads the tables from the flash folders (creating missing folders),
// recounts and rehashes them and establishes the share/lock partition.
// Called once by the navigation task before anything else uses the store.
void T_NAV_vInitTracksWaypointsRoutes(void);
// The first duplicate and declutter scans after the load.
void T_NAV_TWR_vInitialScan(void);
