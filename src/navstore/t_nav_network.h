// Notifications of changed own waypoints to the networked units.
#pragma once

#include "navstore/nav_records.h"

void T_NAV_NETWORK_vAddWaypoint(S32 nFirstSlot, S32 nCount, const WAYPOINT* pRecords);
void T_NAV_NETWORK_vEditWaypoint(S32 nFirstSlot, S32 nCount, const WAYPOINT* pRecords, S32 nTable);
void T_NAV_NETWORK_vDeleteWaypoint(S32 nFirstSlot, S32 nCount, S32 nTable);
// Ends a bulk change: hands the pending changes over.
void T_NAV_NETWORK_vMultiWaypointTransfer(void);
