// The marks and the cursor operations of the engine are not built yet: no
// mark is made, there is no cursor waypoint, and the point lists' choices
// move no cursor and start no go-to.
#include "core/l_sema.h"
#include "core/lsvc.h"
#include "nav/t_nav.h"

void T_NAV_vHandleNamedMarkWithIcon(const char*, U8, POINT*, BOOLEAN* bMarkValid) {
    if (bMarkValid) *bMarkValid = FALSE;
}

// No cursor yet.
void T_NAV_vUpdateCursorWaypoint(U16) {}

U16 T_NAV_nCursorWaypoint(void) {
    return 0xFFFF;
}
void T_NAV_vUpdateCursorDistAndBearing(const POINT*, const POINT*) {}
void T_NAV_vCursorToWaypoint(U16) {
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
}
void T_NAV_vCursorToTWRPoint(ST_POINT_TYPE_INDEX*) {
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
}
void T_NAV_vGoToPoint(ST_POINT_TYPE_INDEX*) {
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
}
