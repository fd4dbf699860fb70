// The waypoint manager's default names for a new waypoint and route, apart
// from its other stand-ins so that a program that records the store's
// notices to the manager still takes these from here.
#include "core/h_database.h"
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
