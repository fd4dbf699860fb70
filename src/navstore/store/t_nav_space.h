// Navigation data spaces: temporary copies of navigation data used by the
// exchange with memory cards. The selection space holds the items a
// selection export writes, with the groups above them; the import buffer
// holds what a card import read before it is inserted into the unit.
//
// Ids inside a space follow the unit's: a waypoint id is its slot, a group
// id 0xC000 | slot, a route id 0x8800 | index; 0xCFFF names slot 2999.
// Every EX operation given a null space acts on the unit's own store as its
// plain twin does. Operations that walk or change a space take RES_NAV_DATA.
#pragma once

#include "navstore/store/nav_records.h"

struct NAV_DATA_SPACE {
    NAV_SLOT* pWaypoint;            // 3000 waypoint and group slots, one table
    ROUTE* pRoute;                  // 50 routes
    TRACK_HEADER* pTrackHeader;     // 50 saved-track headers (no bodies)
    LORPATH_HEADER* pLorpathHeader; // 50 recorded-path headers (no points)
    U16 u16LorpathCount;
    U16 u16WaypointCount;
    U16 u16RouteCount;
    U16 u16TrackCount;
};

// --- Selection space -------------------------------------------------------------------
void T_NAV_vInitializeNavDataBuffer(void);
void T_NAV_vFreeNavDataBuffer(void);
NAV_DATA_SPACE* T_NAV_nGetSelectNavDataSpace(void);

// --- Import buffer -------------------------------------------------------------------------
void T_NAV_vInitializeImportingBuffer(void);
void T_NAV_vFreeImportingBuffer(void);
// The import buffer as a space (its tables are null while it is freed).
NAV_DATA_SPACE* nav_import_space(void);
void T_NAV_TWR_vSetMaxUsedWaypointIndexMMC(S32 nCount);
S32 T_NAV_TWR_s32GetMaxUsedWaypointIndexMMC(void);
// Copy the record into the slot at the import slot count, which they do not
// advance; the slot, or 0xFFFF without a buffer or past its end.
U16 T_NAV_u16WaypointAddFromMMC(const WAYPOINT* pRecord);
U16 T_NAV_nAddWaypointFromMMC(const WAYPOINT* pRecord, BOOLEAN bImport);
U16 T_NAV_u16GroupAddFromMMC(const GROUP_SLOT* pRecord);
U16 T_NAV_nAddGroupFromMMC(const GROUP_SLOT* pRecord, BOOLEAN bImport);
// A group record goes to slot 0 (result 0); anything else gives 0xFFFF.
U16 T_NAV_u16ReplaceRootGroup(const GROUP_SLOT* pRecord);
U16 T_NAV_nReplaceRootGroup(const GROUP_SLOT* pRecord);
void T_NAV_vSaveRouteFromMMC(U16 nIndex, const ROUTE* pRoute, BOOLEAN bFlag);
U16 T_NAV_u16FindAvailableRouteFromMMC(void);
U16 T_NAV_nAddTrackFromMMC(const TRACK_HEADER* pTrack, U32 u32DateTime);
U16 T_NAV_nAddLorpathHeaderFromMMC(LORPATH_HEADER* pHeader, U32 u32DateTime);
WAYPOINT* T_NAV_pGetWaypointFromMMC(U16 slot);
NAV_SLOT* T_NAV_pGetWaypointDataSpaceOnMMC(void);
ROUTE* T_NAV_pGetRouteFromMMC(U16 index);
TRACK_HEADER* T_NAV_pGetTrackHeaderFromMMC(U16 index);
LORPATH_HEADER* T_NAV_pGetLorpathHeaderFromMMC(U16 index);
GROUP_SLOT* T_NAV_pGetGroupSlotFromMMC(U16 id);
GROUP_SLOT* T_NAV_pGetRootSlotFromMMC(void);

// --- Accessors of a space ---------------------------------------------------------------
WAYPOINT* T_NAV_pGetWaypointEX(NAV_DATA_SPACE* pData, U16 slot);
ROUTE* T_NAV_pGetRouteEX(NAV_DATA_SPACE* pData, U16 index);
TRACK_HEADER* T_NAV_pGetTrackHeaderEX(NAV_DATA_SPACE* pData, U16 index);
LORPATH_HEADER* T_NAV_pGetLorpathHeaderEX(NAV_DATA_SPACE* pData, U16 index);
BOOLEAN T_NAV_bIsNotSharedLinkEX(NAV_DATA_SPACE* pData, U16 id);
BOOLEAN T_NAV_bWaypointsExistEX(NAV_DATA_SPACE* pData);
BOOLEAN T_NAV_bGetTrackVisibilityEX(NAV_DATA_SPACE* pData, U16 index);
U16 T_NAV_nAddLorpathHeaderEX(NAV_DATA_SPACE* pData, const LORPATH_HEADER* pHeader, BOOLEAN bFlag);
void T_NAV_vDeleteLorpathEX(NAV_DATA_SPACE* pData, U16 index, BOOLEAN bFlag);
U16 T_NAV_vGetRootGroupIDEx(NAV_DATA_SPACE* pData);
GROUP_SLOT* T_NAV_pGetRootGroupSlotEX(NAV_DATA_SPACE* pData);

// --- Write side of a space -----------------------------------------------------------------
BOOLEAN T_NAV_bSetGroupSlotEX(NAV_DATA_SPACE* pData, U16 slotId, const GROUP_SLOT* pGroupSlot);
// The lowest free slot of either side, reserved (0x3F); when none the
// space is collected and 0xFFFF returned.
U16 T_NAV_nAllocGroupSlotEX(NAV_DATA_SPACE* pData, BOOLEAN bNotShared);
void T_NAV_vFreeGroupSlotEX(NAV_DATA_SPACE* pData, U16 slotId);
U16 T_NAV_u16WaypointAddEX(NAV_DATA_SPACE* pData, WAYPOINT* pWaypoint, BOOLEAN bImport);
U16 T_NAV_nAddWaypointEX(NAV_DATA_SPACE* pData, WAYPOINT* pWaypoint, BOOLEAN bImport);
U16 T_NAV_TWR_u16FindWaypointEX(NAV_DATA_SPACE* pData, const WAYPOINT* pWaypoint);
BOOLEAN T_NAV_bDeleteWaypointEX(NAV_DATA_SPACE* pData, U16 nIndex, BOOLEAN bOverridePointOfSale);
U16 T_NAV_u16FindAvailableRouteEX(NAV_DATA_SPACE* pData, BOOLEAN bNotShared);
U16 T_NAV_u16RouteAddEX(NAV_DATA_SPACE* pData, ROUTE* pRoute);
U16 T_NAV_nAddRouteEX(NAV_DATA_SPACE* pData, ROUTE* pRoute);
void T_NAV_vRouteStoreEX(NAV_DATA_SPACE* pData, U16 nIndex, ROUTE* pRoute,
                         BOOLEAN bOverridePointOfSale, BOOLEAN bFromGateway);
void T_NAV_vSaveRouteEX(NAV_DATA_SPACE* pData, U16 nIndex, ROUTE* pRoute,
                        BOOLEAN bOverridePointOfSale);
BOOLEAN T_NAV_bDeleteRouteEX(NAV_DATA_SPACE* pData, U16 nIndex, BOOLEAN bOverridePointOfSale);
// The header goes into slot u16TrackIndex of the space (0xFFFF above 49).
U16 T_NAV_nAddTrackEX(NAV_DATA_SPACE* pData, TRACK* pTrack, U32 u32DateTime, const char* sName,
                      BOOLEAN bOverridePointOfSale, U16 u16TrackIndex);
void T_NAV_vDeleteTrackEX(NAV_DATA_SPACE* pData, U16 nIndex, BOOLEAN bOverridePointOfSale);

// --- The group tree of a space ----------------------------------------------------------------
BOOLEAN T_NAV_GROUP_DATA_bAddLinkEX(NAV_DATA_SPACE* pData, U16 groupId, U16 itemId);
BOOLEAN T_NAV_GROUP_DATA_bRouteAddLinkEX(NAV_DATA_SPACE* pData, U16 routeId, U16 waypointId);
U16 T_NAV_GROUP_DATA_nNewGroupEX(NAV_DATA_SPACE* pData, const GROUP_HEADER_V1* pHeader);
// Collection of a space: unreferenced slots (temporary waypoints and group
// slots included), routes, track and path headers are cleared.
void T_NAV_GROUP_DATA_vScanGroupForGarbageCollectionEX(NAV_DATA_SPACE* pData, U16 groupId);
