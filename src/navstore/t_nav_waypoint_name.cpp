// The namer the waypoint manager's counter hands the store at start-up.
#include "navstore/t_nav_store.h"
#include "navstore/t_nav_store_internal.h"

namespace {
const char* (*s_pfDefaultWaypointName)(void) = nullptr;
} // namespace

void T_NAV_vSetDefaultWaypointNamer(const char* (*pfName)(void)) {
    s_pfDefaultWaypointName = pfName;
}

const char* nav_default_waypoint_name(void) {
    return s_pfDefaultWaypointName ? s_pfDefaultWaypointName() : nullptr;
}
