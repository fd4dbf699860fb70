// The marks, the cursor operations, targets and grids and the navigation
// menus of the engine are not built yet: no mark is made, there is no cursor
// waypoint and no menu.
#include "nav/t_nav.h"

void T_NAV_vHandleNamedMarkWithIcon(const char*, U8, POINT*, BOOLEAN* bMarkValid) {
    if (bMarkValid) *bMarkValid = FALSE;
}

// No cursor, target, grid or menus yet.
void T_NAV_vUpdateCursorWaypoint(U16) {}
void T_NAV_vUnregister_Last_Waypoint_Menu(void) {}
void T_NAV_vRemoveTargetNow(void) {}
void T_NAV_vRemoveGridNow(void) {}
void T_NAV_vUpdateCursorToWaypointMenuRegistration(void) {}
void T_NAV_vUnregister_Last_Saved_Route_Menu(void) {}

// No AIS menus to register.
void T_NAV_vSetupAISMenuItems(void) {}

U16 T_NAV_nCursorWaypoint(void) {
    return 0xFFFF;
}
void T_NAV_vUpdateCursorDistAndBearing(const POINT*, const POINT*) {}
void T_NAV_vMakeCursorInactive(void) {}
