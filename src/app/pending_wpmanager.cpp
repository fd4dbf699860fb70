// The waypoint manager's lake list is not built yet: no entry to copy.
#include "wpmanager/t_nav_group.h"

void T_NAV_vCopyLakeListPoint(S32, POINT* pPoint, S32* pScale) {
    if (pPoint) *pPoint = POINT{0, 0};
    if (pScale) *pScale = 0;
}
