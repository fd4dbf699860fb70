// The navigation task is not built yet: no waypoint is made and no note is
// shown.
#include "nav/t_nav.h"
#include "nav/t_nav_alarm.h"

void T_NAV_vHandleNamedMarkWithIcon(const char*, U8, POINT*, BOOLEAN* bMarkValid) {
    if (bMarkValid) *bMarkValid = FALSE;
}

void T_NAV_ALARM_vSetNavUIRawNote(const char*) {}
// No navigation task to show the box: nothing is confirmed.
void T_NAV_CONF_vSetup(const char*, void (*)(void), void (*)(void)) {}

// No cursor, target, grid, menus, route or track yet.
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

// No AIS menus to register.
void T_NAV_vSetupAISMenuItems(void) {}
