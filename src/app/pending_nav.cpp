// The navigation task is not built yet: no waypoint is made and no note is
// shown.
#include "nav/t_nav.h"
#include "nav/t_nav_alarm.h"

void T_NAV_vHandleNamedMarkWithIcon(const char*, U8, POINT*, BOOLEAN* bMarkValid) {
    if (bMarkValid) *bMarkValid = FALSE;
}

void T_NAV_ALARM_vSetNavUIRawNote(const char*) {}
