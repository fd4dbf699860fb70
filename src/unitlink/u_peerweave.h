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
// Unless a sync is running, asks the link for its storage state; returns 0.
U16 U_PEERWEAVE_u16SendStorageRequest(void);
// 0 when this unit does not take part; otherwise orders the linked unit to
// delete the shared data, waits for the link task and returns its answer
// (non-zero when the linked unit will delete).
U16 U_PEERWEAVE_u16SendDeleteSharedNavData(void);
// Raises the offline change counter SGNC (1 when missing); the decrement
// lowers it (not below 0) while this unit takes part.
void U_PEERWEAVE_vIncOfflineOperation(void);
void U_PEERWEAVE_vDecOfflineOperation(void);
// TRUE when the link's gateway accessory was found.
BOOLEAN T_GATEWAY_NAV_bGatewayFound(void);
// Opens the sync view and starts the bulk delete of the link's shared data.
void T_GATEWAY_NAV_vStartBulkDeleteAll(void);

// Free waypoint places of the link's shared storage (not below 0).
S16 T_GATEWAY_NAV_s16GetPeerweaveEmptyWaypoints(void);
// Free route places of the link's shared storage (not below 0).
S16 T_GATEWAY_NAV_s16GetPeerweaveEmptyRoutes(void);
// Routes this unit may still add (not below 0).
S16 T_GATEWAY_NAV_s16AvailableLocalRoutes(void);
// Whether the link supports grouped data (always FALSE).
BOOLEAN T_GATEWAY_bLocalSupportGroupNavData(void);
// Navigation commands to the linked unit; each returns 0.
U16 U_PEERWEAVE_u16SendAddToTravelRoute(U16 u16Waypoint);
U16 U_PEERWEAVE_u16SendCurrentRoute(const ROUTE* pRoute, BOOLEAN bReverse);
U16 U_PEERWEAVE_u16SendMOBStart(U16 u16Waypoint);
U16 U_PEERWEAVE_u16SendMOBCancel(void);
U16 U_PEERWEAVE_u16SendSkipWaypoint(void);
U16 U_PEERWEAVE_u16SendStopNavigation(void);
U16 U_PEERWEAVE_u16SendTravelRoute(U16 u16Route, BOOLEAN bReverse);
// TRUE when this unit takes part in the linked navigation-data sharing.
BOOLEAN T_GATEWAY_NAV_bIsParticipating(void);
// The target-rings and trolling-grid centres, mirrored to the linked unit;
// each returns 0.
U16 U_PEERWEAVE_u16SendTargetWaypoint(U16 id);
U16 U_PEERWEAVE_u16SendGridWaypoint(U16 id);
U16 U_PEERWEAVE_u16SendTargetCancel(void);
U16 U_PEERWEAVE_u16SendGridCancel(void);
// Blocks (TRUE) or frees (FALSE) the linked unit's menus while one is open
// here; returns 0.
U16 U_PEERWEAVE_u16SendRemoteMenuBlock(BOOLEAN bBlock);
// Switches the sending of single navigation-data changes on or off; the
// previous state.
BOOLEAN U_PEERWEAVE_bEnableSingleSend(BOOLEAN bEnable);
// Asks the user to confirm deleting the shared waypoints and routes.
void T_GATEWAY_NAV_vDeleteSharedNavData(void);
// Bulk share and lock runs: per route or waypoint slot, 1 adds the item to
// the shared storage and 2 deletes the replaced shared item. The lists
// (from H_MEMORY_pvMalloc) pass to the link, which frees them.
void T_GATEWAY_NAV_vStartBulkShare(U16 u16MaxinListRt, BOOLEAN* pShareChangesRt,
                                   U16 u16MaxinListWpt, BOOLEAN* pShareChangesWpt);
void T_GATEWAY_NAV_vStartBulkRouteShare(U16 u16MaxinList, BOOLEAN* pShareChanges);
void T_GATEWAY_NAV_vStartBulkWayptShare(U16 u16MaxinList, BOOLEAN* pShareChanges);
