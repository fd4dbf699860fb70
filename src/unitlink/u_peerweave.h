// The unit link's client calls that the navigation store makes after each
// change of shared data, and its answers about room in the shared storage.
#pragma once

#include "navstore/nav_records.h"

// Each returns 0. A temporary waypoint is ignored; a locked item, or any
// item while this unit does not take part, only triggers a storage update.
U16 U_PEERWEAVE_u16SendWayPointAdd(const WAYPOINT* pWaypoint);
U16 U_PEERWEAVE_u16SendWayPointDel(const WAYPOINT* pWaypoint);
U16 U_PEERWEAVE_u16SendWayPointEdit(U16 id, const WAYPOINT* pModified);
U16 U_PEERWEAVE_u16SendRouteAdd(const ROUTE* pRoute);
U16 U_PEERWEAVE_u16SendRouteDelete(const ROUTE* pRoute);
U16 U_PEERWEAVE_u16SendRouteSave(U16 index, const ROUTE* pRoute);
U16 U_PEERWEAVE_u16SendStorageUpdate(void);

// Free waypoint places of the link's shared storage (not below 0).
S16 T_GATEWAY_NAV_s16GetPeerweaveEmptyWaypoints(void);
// Free route places of the link's shared storage (not below 0).
S16 T_GATEWAY_NAV_s16GetPeerweaveEmptyRoutes(void);
// Routes this unit may still add (not below 0).
S16 T_GATEWAY_NAV_s16AvailableLocalRoutes(void);
// Whether the link supports grouped data (always FALSE).
BOOLEAN T_GATEWAY_bLocalSupportGroupNavData(void);
