// The reach of a stored waypoint or recorded path from the boat: the queries
// the navigation task's go-to actions and the cursor's menus make before they
// hand a target to the autopilot, in the caller's thread.
#pragma once

#include "core/runtime/types.h"

// Whether a place is within the autopilot's reach.
BOOLEAN U_NAV_QUILLON_bIsWaypointCloseForQuillonNav(U16 id);
// The path's closest point (kept in its header) is less than 0.25 statute
// miles away; FALSE for a missing path.
BOOLEAN U_NAV_QUILLON_bIsLorpathCloseForQuillonNav(U32 u32Lorpath);
