// The engine's parts that are built elsewhere: routes, recorded paths,
// targets and grids under the cursor, and the navigation menus. No menu,
// target or grid is made and no path lies under the cursor.
#include "core/l_sema.h"
#include "core/lsvc.h"
#include "nav/t_nav.h"

void T_NAV_vUnregister_Last_Waypoint_Menu(void) {}
void T_NAV_vRemoveTargetNow(void) {}
void T_NAV_vRemoveGridNow(void) {}
void T_NAV_vUpdateCursorToWaypointMenuRegistration(void) {}
void T_NAV_vUnregister_Last_Saved_Route_Menu(void) {}

// No AIS menus to register.
void T_NAV_vSetupAISMenuItems(void) {}
BOOLEAN T_NAV_bAISMenusRegistered(void) {
    return FALSE;
}

void T_NAV_vRegister_Routes_Under_Cursor_Menu(LAYER_ID, SPLIT_WINDOW_TYPE, S32, S32) {}
void T_NAV_vUnregister_Routes_Under_Cursor_Menu(LAYER_ID, SPLIT_WINDOW_TYPE, S32) {}
void T_NAV_vUpdateCursorLorpath(U16) {}
U16 T_NAV_nNearByCursorLorpath(void) {
    return 0xFFFF;
}
void T_NAV_vGoToCursorLorpath_NavToStart(void) {}
void T_NAV_vGoToCursorLorpath_NavToEnd(void) {}
void T_NAV_vTargetCursorWaypoint(void) {}
void T_NAV_vGridCursorWaypoint(void) {}
// No point list: the GOTO key without a cursor is refused.
void T_NAV_vSelectPointToGoTo(void) {
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
}
