// The waypoint manager's route and recorded-path forms and the lake list
// are not built yet: those dialogs never open.
#include "wpmanager/t_nav_group.h"

// No picker, path information or edit dialog is shown.
void T_NAV_GROUP_vSelectedLorpathInfo(U16) {}
// No lake list is ever open: no entry to copy.
void T_NAV_vCopyLakeListPoint(S32, POINT* pPoint, S32* pScale) {
    if (pPoint) *pPoint = POINT{0, 0};
    if (pScale) *pScale = 0;
}
// No edit dialog opens yet.
BOOLEAN T_NAV_GROUP_bVerifyAndEditSpecifiedRoute_Setup(U16) {
    return FALSE;
}
void T_NAV_GROUP_vEditSelectedLorpath_Setup(U16, U32) {}
