// What the navigation store asks of the waypoint manager.
#pragma once

#include "core/types.h"

// The next default waypoint name "WP%03d" (one more than the store's
// counter, which is also written to SWID); a static buffer.
const char* T_NAV_GROUP_pGetDefaultWaypointName(void);
void T_NAV_GROUP_vSetWaypointVisible(U16 id);
void T_NAV_GROUP_vSetCurrentHighlight(U16 id);
// Shows a note for the given number of the manager's UI ticks.
void T_NAV_GROUP_vSetNavUIRawNoteWithTimeout(const char* pcText, U32 u32Ticks);
// Removes every link to the item from the group, its subgroups and routes.
void T_NAV_GROUP_vDeleteAllInstancesFromGroup(U16 groupId, U16 itemId);
