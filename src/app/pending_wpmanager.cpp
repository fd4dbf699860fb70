// The waypoint manager's item operations and edit dialogs are not built
// yet: the store's notices about them change nothing on the screen, and the
// dialogs never open. The default names are in pending_wpmanager_names.cpp.
#include "core/l_utils.h"
#include "navstore/t_nav_group_data.h"
#include "navstore/t_nav_store.h"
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
