// The waypoint manager is not built yet: only the default waypoint name,
// which the navigation store needs.
#include "core/h_database.h"
#include "core/l_utils.h"
#include "navstore/t_nav_group_data.h"
#include "navstore/t_nav_store.h"
#include "wpmanager/t_nav_group.h"

#include <cstdio>

const char* T_NAV_GROUP_pGetDefaultWaypointName(void) {
    static char name[16];
    S32 next = T_NAV_s32GetMaxWayPointCounter() + 1;
    if (next > 99999) next = 99999;
    snprintf(name, sizeof name, "WP%03d", static_cast<int>(next));
    H_DATABASE_bUpdateValueS32(FCID("SWID"), next, P_NORMAL);
    return name;
}
void T_NAV_GROUP_vSetWaypointVisible(U16) {}
void T_NAV_GROUP_vSetCurrentHighlight(U16) {}
void T_NAV_GROUP_vSetNavUIRawNoteWithTimeout(const char* pcText, U32) {
    log_me("%s", pcText);
}
// The store passes the root for an item it deletes: without the manager's
// walk every link to it goes, so none outlives the item.
void T_NAV_GROUP_vDeleteAllInstancesFromGroup(U16, U16 itemId) {
    nav_group_remove_all_links(itemId);
}
// The manager is in none of its paste or move modes.
U16 T_NAV_GROUP_u16CopyContentForAddLink(BOOLEAN, U16, U16 itemId) {
    return itemId;
}
// The manager is closed: nothing to refresh.
S32 T_NAV_GROUP_vKeepInputStateMode(void) {
    return 1;
}
void T_NAV_GROUP_vRefreshData(void) {}
void T_NAV_GROUP_vRefreshDirectory(void) {}
// No route dialog: the name follows the count of stored routes.
const char* T_NAV_GROUP_pGetDefaultRouteName(void) {
    static char name[16];
    S32 used = 0;
    BOOLEAN bFree = FALSE;
    for (U16 i = 0; i < NAV_MAX_ROUTES; ++i) {
        const ROUTE* r = T_NAV_pGetRoute(i);
        if (!r || RT_IS_FREE(r))
            bFree = TRUE;
        else
            ++used;
    }
    if (!bFree) return nullptr;
    snprintf(name, sizeof name, "RT%03d", static_cast<int>(used + 1));
    return name;
}
BOOLEAN T_NAV_GROUP_vWindowExist(void) {
    return FALSE;
}

// The manager's window and dialogs never open: no key is theirs, no picker,
// path information or edit dialog is shown.
BOOLEAN T_NAV_GROUP_bHandleKeys(const MSG_KEY_CHANGE*) {
    return FALSE;
}
void T_NAV_GROUP_vSelectWaypointIconForMark(void) {}
void T_NAV_GROUP_vSelectedLorpathInfo(U16) {}
BOOLEAN T_NAV_GROUP_bVerifyAndEditSpecifiedWaypoint_Setup(U16) {
    return FALSE;
}
// No lake list is ever open: no entry to copy.
void T_NAV_vCopyLakeListPoint(S32, POINT* pPoint, S32* pScale) {
    if (pPoint) *pPoint = POINT{0, 0};
    if (pScale) *pScale = 0;
}
