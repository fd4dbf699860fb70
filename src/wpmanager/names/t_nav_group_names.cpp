// The default names of new items and the counters behind them: what the
// manager's "New" forms propose, and what the store gives a waypoint added
// without a name and the engine a saved current route. Apart from the
// manager's window, so that a program of the store alone names as the unit.
#include "wpmanager/window/t_nav_group.h"

#include "core/runtime/h_database.h"
#include "navstore/store/t_nav_store.h"

#include <cstdio>

// The counters before the last advance, for a form left without saving.
S32 g_wpmOldGroupCount2Name = 0;
S32 g_wpmOldWaypointCount2Name = 0;

namespace {

// Numbers past 99999 would not fit the 11 characters of a name.
constexpr S32 kMaxNameNumber = 99999;

void write_counter(FOURCHARID key, S32 value) {
    H_DATABASE_bUpdateEverythingS32(key, value, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

} // namespace

const char* T_NAV_GROUP_pGetDefaultWaypointName(void) {
    static char name[16];
    const S32 c = T_NAV_s32GetMaxWayPointCounter();
    const S32 next = c + 1 > kMaxNameNumber ? kMaxNameNumber : c + 1;
    snprintf(name, sizeof name, "WP%03d", static_cast<int>(next));
    write_counter(FCID("SWID"), next);
    g_wpmOldWaypointCount2Name = c;
    return name;
}

const char* T_NAV_GROUP_pGetDefaultRouteName(void) {
    static char name[16];
    const U16 slot = T_NAV_u16FindAvailableRoute(FALSE);
    if (slot == NAV_NO_ID || slot >= NAV_MAX_ROUTES) return nullptr;
    snprintf(name, sizeof name, "RT%03d", static_cast<int>(slot + 1));
    return name;
}

const char* T_NAV_GROUP_pGetDefaultGroupName(void) {
    static char name[16];
    const S32 g = db_valid_s32(FCID("SGID"), 1);
    snprintf(name, sizeof name, "GP%03d",
             static_cast<int>(g > kMaxNameNumber ? kMaxNameNumber : g));
    write_counter(FCID("SGID"), g + 1);
    g_wpmOldGroupCount2Name = g;
    return name;
}

void T_NAV_GROUP_vUpdateGroupNameCounter(void) {
    write_counter(FCID("SGID"), db_valid_s32(FCID("SGID"), 1) + 1);
}
