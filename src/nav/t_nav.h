// The navigation task's calls for other tasks.
#pragma once

#include "graphics/g_types.h"
#include "navstore/nav_records.h"

// Creates (or reuses) a waypoint named sWaypointName with icon u8Icon at the
// current mark position (cursor, sonar cursor or boat). ptMark receives the
// position used and bMarkValid whether one was known; either may be null.
void T_NAV_vHandleNamedMarkWithIcon(const char* sWaypointName, U8 u8Icon, POINT* ptMark,
                                    BOOLEAN* bMarkValid);

// What the navigation store asks of the engine: the cursor, target and grid
// waypoints, the menus that name stored items, the current route and track.
void T_NAV_vUpdateCursorWaypoint(U16 id);
void T_NAV_vUnregister_Last_Waypoint_Menu(void);
void T_NAV_vRemoveTargetNow(void);
void T_NAV_vRemoveGridNow(void);
void T_NAV_vUpdateCursorToWaypointMenuRegistration(void);
// Ends a navigation that travels pRoute (same points and name).
void T_NAV_vDeleteRouteMenuInZipmenuMenu(const ROUTE* pRoute);
void T_NAV_vUnregister_Last_Saved_Route_Menu(void);
// Takes a waypoint out of the current route.
void T_NAV_vUpdateCurrentRouteArray(U16 uCheckWptIndex);
// The current route (origin as point 0) and the current track; read under
// RES_NAV_DATA.
ROUTE* T_NAV_pGetCurrentRoute(void);
TRACK_V3* T_NAV_pGetCurrentTrackPtr(void);

// Registers the AIS menus and the nearest-vessel info item; the NMEA task
// calls it when the first AIS sentence arrives.
void T_NAV_vSetupAISMenuItems(void);
