// The unit link's client calls that the navigation store makes after each
// change of shared data, and its answers about room in the shared storage.
#pragma once

#include "navstore/store/nav_records.h"
#include "unitlink/task/t_gateway.h"

// Navigation commands of the link (register 368). The grid rotation travels
// in the high byte with its whole degrees in the low 7 bits.
typedef enum : U16 {
    NDC_NO_COMMAND = 0,
    NDC_CANCEL_MOB = 1,
    NDC_REMOVE_GRID = 2,
    NDC_REMOVE_TARGET = 3,
    NDC_CANCEL_NAVIGATION = 4,
    NDC_SKIP_WAYPOINT = 5,
    NDC_BLOCK_REMOTE_MENUS = 6,
    NDC_UNBLOCK_REMOTE_MENUS = 7,
    NDC_ROTATE_GRID = 128,
} NAVDATA_COMMANDS;

typedef enum : U32 {
    NDDC_DELETE_ALL = 1,
    NDDC_DELETE_ALL_SHARED = 2,
    NDDC_DELETE_ALL_LOCKED = 3,
} NAVDATA_DELETE_COMMANDS;

// Completion codes of a change that was waited for: written, given up, and
// not sent at all (the link task dropped it, or the caller could not wait).
constexpr U16 PEERWEAVE_ACCEPTED = 0;
constexpr U16 PEERWEAVE_GIVEN_UP = 0xFFFF;
constexpr U16 PEERWEAVE_DROPPED = 0xFFFE;

// How the senders read the store's records. The store, above this library,
// hands its accessors in at start-up; until it does, no record is found and
// the senders that take an index send nothing.
struct PeerweaveStoreAccess {
    WAYPOINT* (*waypoint)(U16 id);
    ROUTE* (*route)(U16 index);
    ROUTE* (*oldRoute)(U16 index);
};
// Held, not copied: *pAccess lives as long as the program.
void U_PEERWEAVE_vAttachStore(const PeerweaveStoreAccess* pAccess);
// The accessors handed in, or those that find nothing.
const PeerweaveStoreAccess& peerweave_store(void);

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
// delete the shared data, waits for the link task and returns its answer:
// 0 when the gateway took the command, PEERWEAVE_GIVEN_UP or
// PEERWEAVE_DROPPED (also when called under RES_NAV_DATA, which must not
// wait) when the linked unit will not delete.
U16 U_PEERWEAVE_u16SendDeleteSharedNavData(void);
// Raises the offline change counter SGNC (1 when missing); the decrement
// lowers it (not below 0) while this unit takes part.
void U_PEERWEAVE_vIncOfflineOperation(void);
void U_PEERWEAVE_vDecOfflineOperation(void);
// The navigation link task's state, read from any task without a lock.
BOOLEAN T_GATEWAY_NAV_bGatewayFound(void);
BOOLEAN T_GATEWAY_NAV_bGetRemoteOnLine(void);
// Always FALSE.
BOOLEAN T_GATEWAY_NAV_bIsRealTimeSyncEnabled(void);
// A local or a remote synchronisation runs.
BOOLEAN T_GATEWAY_NAV_bIsSyncInProgress(void);
// Opens the sync view and starts the bulk delete of the link's shared data.
void T_GATEWAY_NAV_vStartBulkDeleteAll(void);

// Free waypoint places of the link's shared storage (not below 0).
S16 T_GATEWAY_NAV_s16GetPeerweaveEmptyWaypoints(void);
// Free route places of the link's shared storage (not below 0).
S16 T_GATEWAY_NAV_s16GetPeerweaveEmptyRoutes(void);
// Routes and waypoints this unit may still add (its capacity less its
// shared and locked items, not below 0).
S16 T_GATEWAY_NAV_s16AvailableLocalRoutes(void);
S16 T_GATEWAY_NAV_s16AvailableLocalWaypoints(void);
// Routes the link's shared storage holds.
S16 T_GATEWAY_NAV_s16GetPeerweaveRoutesUsed(void);
// Whether the link supports grouped data (always FALSE).
BOOLEAN T_GATEWAY_bLocalSupportGroupNavData(void);
// Neither unit shares grouped navigation data over the link: FALSE.
BOOLEAN T_GATEWAY_bRemoteSupportGroupNavData(void);
// Navigation commands to the linked unit; each returns 0.
U16 U_PEERWEAVE_u16SendAddToTravelRoute(U16 u16Waypoint);
U16 U_PEERWEAVE_u16SendCurrentRoute(const ROUTE* pRoute, BOOLEAN bReverse);
U16 U_PEERWEAVE_u16SendMOBStart(U16 u16Waypoint);
U16 U_PEERWEAVE_u16SendMOBCancel(void);
U16 U_PEERWEAVE_u16SendSkipWaypoint(void);
U16 U_PEERWEAVE_u16SendStopNavigation(void);
U16 U_PEERWEAVE_u16SendTravelRoute(U16 u16Route, BOOLEAN bReverse);
// The grid rotation SNGA as a navigation command (the task sends its own
// changes itself).
U16 U_PEERWEAVE_u16SendRotateGrid(void);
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
// Switches the sending of single navigation-data changes (and storage
// updates) on (any value but 0) or off; TRUE.
BOOLEAN U_PEERWEAVE_bEnableSingleSend(BOOLEAN bEnable);
// Asks the user to confirm deleting the shared waypoints and routes.
void T_GATEWAY_NAV_vDeleteSharedNavData(void);
// Bulk share and lock runs: per route or waypoint slot, 1 adds the item to
// the shared storage and 2 deletes the replaced shared item. The lists
// (from H_MEMORY_pvMalloc) pass to the link, which frees them.
void T_GATEWAY_NAV_vStartBulkShare(U16 u16MaxinListRt, BOOLEAN* pShareChangesRt,
                                   U16 u16MaxinListWpt, BOOLEAN* pShareChangesWpt);
void T_GATEWAY_NAV_vStartBulkRouteShare(U16 u16MaxinList, BOOLEAN* pShareChanges);
// After a card import: sends the waypoints and routes flagged 1 (one byte
// per slot of this unit; numWaypts and numRoutes of them) to the shared
// storage. While this unit takes part and a count is not 0 the lists
// (from H_MEMORY_pvMalloc) pass to the link, which frees them, and the
// caller's pointers are left as they are; otherwise each list is freed here
// and the caller's pointer set to null.
void T_GATEWAY_NAV_vStartBulkAdd(U16 numWaypts, U8** pWayptList, U16 numRoutes, U8** pRouteList);
void T_GATEWAY_NAV_vStartBulkWayptShare(U16 u16MaxinList, BOOLEAN* pShareChanges);
