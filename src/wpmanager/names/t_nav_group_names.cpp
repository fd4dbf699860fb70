// The default names of new items and the counters behind them: what the
// manager's "New" forms propose, and what the store gives a waypoint added
// without a name and the engine a saved current route. Apart from the
// manager's window, so that a program of the store alone names as the unit.
#include "wpmanager/names/t_nav_group_names.h"

#include "core/runtime/h_database.h"
#include "navstore/store/t_nav_store.h"

#include <cstdio>
#include <cstring>

// The counters before the last advance, for a form left without saving.
S32 g_wpmOldGroupCount2Name = 0;
S32 g_wpmOldWaypointCount2Name = 0;

namespace {

// Numbers past 99999 would not fit the 11 characters of a name.
constexpr S32 kMaxNameNumber = 99999;

void write_counter(FOURCHARID key, S32 value) {
    H_DATABASE_bUpdateEverythingS32(key, value, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

// A group of the store already bears the name. The counter lives in the
// settings, which a power cut can take back to before the last group was
// made while that group is on the flash: the next group would then bear
// its name, and a new empty group equal to an empty one already in the
// browsed group is refused as a link there and lost.
bool group_name_taken(const char* name) {
    for (U16 slot = 0; slot < NAV_MAX_WAYPOINTS; ++slot) {
        const GROUP_SLOT* g = T_NAV_pGetGroupSlot(static_cast<U16>(NAV_ID_GROUP_BASE | slot));
        if (g && (g->header.u8Status & WP_KIND_MASK) == WP_KIND_GROUP_HEADER &&
            strncmp(g->header.sName, name, sizeof g->header.sName) == 0)
            return true;
    }
    return false;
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
    S32 n = g;
    for (;;) {
        snprintf(name, sizeof name, "GP%03d",
                 static_cast<int>(n > kMaxNameNumber ? kMaxNameNumber : n));
        if (n >= kMaxNameNumber || !group_name_taken(name)) break;
        ++n;
    }
    write_counter(FCID("SGID"), n + 1);
    g_wpmOldGroupCount2Name = g;
    return name;
}

void T_NAV_GROUP_vUpdateGroupNameCounter(void) {
    write_counter(FCID("SGID"), db_valid_s32(FCID("SGID"), 1) + 1);
}
