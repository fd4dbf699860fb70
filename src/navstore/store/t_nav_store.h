// The navigation store: waypoints, group slots, routes, saved tracks and
// recorded paths in memory, their operations, queries and sorted lists.
//
// The store has no task. Every operation runs in the caller's task under the
// recursive resource mutex RES_NAV_DATA (9), which callers may also hold
// around a sequence of calls. Pointer accessors return addresses inside the
// tables; a caller that keeps one holds RES_NAV_DATA. Ids are 16-bit item ids
// (nav_records.h), 0xFFFF for none and for a full table. No operation shows a
// message: the callers do. Operations that write or remove a flash file take
// bOverridePointOfSale: in the store-demonstration state the flash changes
// only when it is TRUE, the tables always.
#pragma once

#include "navstore/store/nav_records.h"

// --- Waypoints -------------------------------------------------------------------
// Adds a waypoint of kind 1, 2 or 3: the slot, or 0xFFFF (refused kind or no
// room). Unless bImport an empty name takes the default name.
U16 T_NAV_u16WaypointAdd(WAYPOINT* pWaypoint, BOOLEAN bImport, BOOLEAN bFromGateway);
// As above, then the add goes to the unit link.
U16 T_NAV_nAddWaypoint(WAYPOINT* pWaypoint, BOOLEAN bImport);
// As T_NAV_nAddWaypoint (not an import), for a waypoint the caller links
// into a group next: its file is marked as kept outside every group until
// the link is on the flash (T_NAV_GROUP_DATA_bAddLink clears the mark), so a
// power cut between the two files, or a link that waits for room on a full
// flash, does not give the waypoint to the next collection.
U16 nav_add_waypoint_to_link(WAYPOINT* pWaypoint);
U16 T_NAV_u16SaveWaypointFromQuillon(WAYPOINT* pWaypoint);
void T_NAV_vSaveWaypoint(U16 nIndex, const WAYPOINT* pWaypoint, BOOLEAN bOverridePointOfSale,
                         BOOLEAN bFromGateway);
void T_NAV_vLockWaypoint(U16 nIndex, BOOLEAN bUpdateILstorage);
void T_NAV_vMakeWaypointPermanent(U16 nIndex);
BOOLEAN T_NAV_bDeleteWaypoint(U16 nIndex, BOOLEAN bOverridePointOfSale);
void T_NAV_vRemoveWaypoint(U16 nIndex, BOOLEAN bUpdateStorage);
// The bookkeeping of every deletion; the caller holds RES_NAV_DATA, and with
// bUnLock this releases one hold of it.
void T_NAV_vProcessWaypointDeletion(U16 nIndex, BOOLEAN bUnLock);
BOOLEAN T_NAV_bDeleteTemporaryWaypoint(U16 nIndex);
BOOLEAN T_NAV_bClearTemporaryWaypoint(U16 nIndex);
U16 T_NAV_TWR_nAddNetworkWaypoint(U16 nIndex, const WAYPOINT* pWaypoint, S32 nTable);
BOOLEAN T_NAV_TWR_bDeleteNetworkWaypoint(U16 nIndex, S32 nTable);
U16 T_NAV_TWR_u16CopyLocal(U16 id);
U16 T_NAV_TWR_u16MakeLocal(U16 id);
U16 T_NAV_TWR_u16FindWaypoint(const WAYPOINT* pWaypoint);
S32 T_NAV_s32GetMaxWayPointCounter(void);
void T_NAV_vUpdateWaypointCounter(U16 nIndex);
void T_NAV_vCancelWaypointCounterIncrease(void);
void T_NAV_TWR_vSetDuplicateFlag(S32 nSrcIdx, S32 nCompareIdx);
void T_NAV_TWR_vScanForDuplicates(void);
void T_NAV_TWR_vSetMultiWaypointFlag(BOOLEAN bFlag);
BOOLEAN T_NAV_bSetGroupSlot(U16 slotId, const GROUP_SLOT* pGroupSlot);
void T_NAV_vFreeGroupSlot(U16 slotId);
// pSlotData: 28 bytes in big-endian stream form.
void T_NAV_vSaveGpWpSlot(U16 slotIndex, const U8* pSlotData);
void T_NAV_vDeleteGpWpSlot(U16 slotIndex);

// --- Routes ----------------------------------------------------------------------
U16 T_NAV_u16RouteAdd(ROUTE* pRoute);
U16 T_NAV_nAddRoute(ROUTE* pRoute);
U16 T_NAV_u16SaveRouteFromQuillon(ROUTE* pRoute);
void T_NAV_vRouteStore(U16 nIndex, ROUTE* pRoute, BOOLEAN bOverridePointOfSale,
                       BOOLEAN bFromGateway);
BOOLEAN T_NAV_bSaveRoute(U16 nIndex, ROUTE* pRoute, BOOLEAN bOverridePointOfSale);
BOOLEAN T_NAV_bDeleteRoute(U16 nIndex, BOOLEAN bOverridePointOfSale);
// Ordered by the unit link; the caller holds RES_NAV_DATA.
void T_NAV_vRouteDelete(U16 nRtIndex, BOOLEAN bUpdateStorage);
void T_NAV_vLockRoute(U16 nIndex, BOOLEAN bUpdateILstorage);
BOOLEAN T_NAV_bProcessRouteWaypoints(U16 nOldIndex, U16 nNewIndex);
BOOLEAN T_NAV_bCheckCurrentRoute(const ROUTE* pRoute);
U16 T_NAV_TWR_u16FindRoute(const ROUTE* pRoute);
U16 T_NAV_u16FindRoute(const ROUTE* pRoute);
void T_NAV_vShareAllRouteWaypoints(const ROUTE* pRoute);
void T_NAV_vDeleteRouteSlot(U16 slotIndex);
// pRoute: 128 bytes in big-endian stream form.
void T_NAV_vSaveRouteSlot(U16 slotIndex, const U8* pRoute);

// --- Saved tracks, recorded paths, position searches --------------------------
U16 T_NAV_nAddTrack(TRACK* pTrack, U32 u32DateTime, const char* sName,
                    BOOLEAN bOverridePointOfSale);
void T_NAV_vRenameTrack(U16 nIndex, const char* sName);
void T_NAV_vDeleteTrack(U16 nIndex, BOOLEAN bOverridePointOfSale);
// Start with *pnIndex = -1 and call until FALSE.
BOOLEAN T_NAV_bScanVisibleTracks(const POINT* pptCenterMM, S32 nMMClipLimit, S32* pnIndex,
                                 const TRACK_HEADER** ppTrackHeader);
U16 T_NAV_u16LorpathAdd(LORPATH* pLorpath);
U16 T_NAV_u16SaveLorpathFromQuillon(LORPATH* pLorpath);
void T_NAV_vLorpathStore(U16 nIndex, const LORPATH* pLorpath, BOOLEAN bOverridePointOfSale,
                         BOOLEAN bFromGateway);
BOOLEAN T_NAV_bSaveLorpath(U16 nIndex, const LORPATH* pLorpath, BOOLEAN bOverridePointOfSale);
BOOLEAN T_NAV_bDeleteLorpath(U16 nIndex, BOOLEAN bOverridePointOfSale);
U16 T_NAV_u16FindLorpath(const LORPATH* pLorpath);
void T_NAV_vSetLorpathClosest(U16 nIndex);
void T_NAV_vSetAllLorpathClosest(void);
void T_NAV_vSetAllLorpathClosest2Pos(POINT ptComparePt);
U32 T_NAV_u32FindClosestLorpathPoint(const LORPATH* pLorpath, U32* pnBearing, U32* pnDistance);
U32 T_NAV_u32FindClosestLorpathPoint2Pos(POINT ptComparePt, const LORPATH* pLorpath, U32* pnBearing,
                                         U32* pnDistance);
U16 T_NAV_nFindNearbyLorpath(POINT ptMM, S32 nWidthMM, S32 nLengthMM);
void T_NAV_TWR_vCreateBackTrackLpth(float fSpacingInMeters);
void T_NAV_TWR_vEvalWP(U16 nIndex, double* dLat, double* dLon, float* fDist);

// --- Share/lock partition, allocation, hashes ------------------------------------
U16 T_NAV_u16FindAvailableRoute(BOOLEAN bNotShared);
U16 T_NAV_nAllocGroupSlot(BOOLEAN bNotShared);
U16 T_NAV_u16MoveWaypoint(U16 nOldIndex);
U16 T_NAV_u16MoveRoute(U16 nOldIndex);
BOOLEAN T_NAV_bThereIsMoreRoomForWP(BOOLEAN bWpNotShared);
BOOLEAN T_NAV_bThereIsMoreRoomForGroup(BOOLEAN bNotShared);
void T_NAV_TWR_vStatisticWaypointStore(BOOLEAN bOnlyStatistic);
void T_NAV_TWR_vStatisticRouteStore(BOOLEAN bOnlyStatistic);
void T_NAV_TWR_vHashWaypoints(void);
void T_NAV_TWR_vHashRoutes(void);
U16 T_NAV_TWR_u16HashWaypoint(const WAYPOINT* pWaypoint);
void T_NAV_vUpdateWaypointHashTableItem(U16 index);
U16 T_NAV_TWR_u16HashRoute(const ROUTE* pRoute);
void T_NAV_vUpdateRouteHashTableItem(U16 index);
U32 T_NAV_u32HashAllNavData(void);
U32 T_NAV_u32HashAllSharedNavData(void);
U32 T_NAV_u32HashAllSharedNavDataInBuffer(const U8* pu8NavData);
// The shared-data buffer: 12-byte header, shared waypoint slots, shared
// routes, all in big-endian stream form. Returns the address after it.
// NAV_SHARED_BUFFER_MAX bytes always suffice.
constexpr size_t NAV_SHARED_BUFFER_MAX =
    12 + NAV_MAX_WAYPOINTS * NAV_WAYPOINT_BYTES + NAV_MAX_ROUTES * NAV_ROUTE_BYTES;
U8* T_NAV_pGetGroupNavData(U8* p);
U8* T_NAV_pBufferSendSyncedGroupNavDataToPeerweave(U8* p);
U8* T_NAV_pBufferSendSyncedGroupNavDataBack(U8* p);
BOOLEAN T_NAV_bReplaceSharedNavDataSpace(const U8* pSrcNavData, size_t srcBytes);
// pW: nW waypoint slots, pR: nR routes, both in big-endian stream form.
void T_NAV_vStoreAllSyncedGroupNavDataReceived(const U8* pNetworkWaypoints, S32 nTotalSyncedWpts,
                                               const U8* pNetworkRoutes, S32 nTotalsyncedRoutes);

// --- Declutter tables --------------------------------------------------------------
typedef enum : S32 {
    DCLTR_TABLE_RIGHT = 0,
    DCLTR_TABLE_LEFT = 1,
    DCLTR_TABLE_BOTH = 2
} DCLTR_TABLE;
constexpr S32 DCLTR_NO_NEIGHBOUR = 0x7FFFFFFF;
constexpr S32 DCLTR_OVERLAP = -1;
void T_NAV_TWR_vSetDeclutterFlag(S32 nSrcIdx, S32 nCompareIdx, S32 nChartScale,
                                 S32* s32DeclutterTable);
void T_NAV_TWR_vDeclutterTable(S32* s32DeclutterTable, FOURCHARID fcid);
void T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE eTable);
void T_NAV_TWR_vDeclutterWaypointsAdd(S32 nAddIndex);

// --- Accessors and flags --------------------------------------------------------------
WAYPOINT* T_NAV_pGetWaypoint(U16 id);
WAYPOINT* T_NAV_TWR_pGetNetworkWaypoint(U16 slot, S32 table);
BOOLEAN T_NAV_TWR_bIsLocalWaypoint(U16 id);
GROUP_SLOT* T_NAV_pGetGroupSlot(U16 id);
ROUTE* T_NAV_pGetRoute(U16 index);
ROUTE* T_NAV_pGetOldRoute(U16 index);
BOOLEAN T_NAV_bStoreOldRoute(U16 index);
TRACK_HEADER* T_NAV_pGetTrackHeader(U16 index);
LORPATH* T_NAV_pGetLorpath(U16 index);
LORPATH_HEADER* T_NAV_pGetLorpathHeader(U16 index);
S32 T_NAV_TWR_nGetMaxUsedWaypointIndex(S32 table);
U16 T_NAV_TWR_u16GetMaxUsedWaypoint(void);
U16 T_NAV_TWR_u16GetMaxUsedRoute(void);
U16 T_NAV_TWR_u16GetMaxUsedLorpath(void);
U16 T_NAV_TWR_u16GetLorpathCount(void);
U16 T_NAV_u16FindAvailableLorpath(void);
U16 T_NAV_u16FindLorpathByUid(U64 uid);
S16 T_NAV_s16GetMaxShareWaypointIndex(void);
S16 T_NAV_s16GetMinLockWaypointIndex(void);
S16 T_NAV_s16GetMaxShareRouteIndex(void);
S16 T_NAV_s16GetMinLockRouteIndex(void);
BOOLEAN T_NAV_TWR_bDisableShareLockSeperator(BOOLEAN bFlag);
U16* T_NAV_TWR_pu16GetWaypointsHash(void);
U16 T_NAV_TWR_u16FindWaypointHash(U16 hash);
U16 T_NAV_TWR_u16FindRouteHash(U16 hash);
BOOLEAN T_NAV_TWR_bIsDuplicateWaypoint(U16 id);
S32 T_NAV_TWR_nGetDuplicateWaypointIndex(U16 id);
S32* T_NAV_TWR_pGetDeclutterWaypointTable(BOOLEAN bLeftPane);
BOOLEAN T_NAV_TWR_bIsFlashHashCorrect(void);
void T_NAV_TWR_vSetFlashHashCorrectFlag(BOOLEAN bFlag);
BOOLEAN T_NAV_TWR_bGetMultiWaypointFlag(void);
void T_NAV_TWR_vTemporarilyDisableScanForDuplicates(S32 bFlag);
void T_NAV_TWR_vTemporarilyDisableDeclutterWaypointsScan(S32 bFlag);
void T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels(S32 bFlag);
void T_NAV_TWR_vTemporarilyDisableCLWCUpdate(S32 bFlag);
BOOLEAN T_NAV_TWR_bIsWaypointShared(U16 id);
BOOLEAN T_NAV_TWR_bIsRouteShared(U16 index);
BOOLEAN T_NAV_bIsNotSharedLink(U16 id);
BOOLEAN T_NAV_TWR_bIsWaypointInSharedRoute(U16 id);
BOOLEAN T_NAV_bWaypointUsedInRoute(U16 id, const ROUTE* pRoute);
BOOLEAN T_NAV_bWaypointUsedInSavedRoute(U16 id);
void T_NAV_vGetRoutesUsingWaypoint(U16 id, S32 anRoutes[5]);
S32 T_NAV_TWR_s32GetIndexOfLastRouteStartingAt(U16 id);
BOOLEAN T_NAV_TWR_bGetNameOfLastRouteStartingAt(U16 id, char* pName /* 21 bytes */);
void T_NAV_vGetWaypointStatus(S32* pnShared, S32* pnLocked, S32* pnAvailable);
S32 T_NAV_vGetRouteStatus(S32* pnShared, S32* pnLocked, S32* pnAvailable);
S32 T_NAV_TWR_nGetWaypointCount(void);
S32 T_NAV_TWR_nGetGroupTotalCount(void);
S32 T_NAV_TWR_nGetGroupVisibleCount(void);
BOOLEAN T_NAV_bWaypointsExist(void);
BOOLEAN T_NAV_TWR_bLorpathExist(void);
U16 T_NAV_nFindWaypointAtPosition(S32 x, S32 y, BOOLEAN bAllTables);
void T_NAV_vCopyWaypoint(U16 id, WAYPOINT* pWaypoint);
void T_NAV_vCopyWaypointPoint(U16 id, POINT* pPoint);
U8 T_NAV_u8GetWaypointIcon(U16 id);
void T_NAV_vCopyWaypointName(U16 id, char* pBuffer, size_t limit);
void T_NAV_vCopyRoute(U16 index, ROUTE* pRoute);
void T_NAV_vCopyTrackInfo(U16 index, char* pName, size_t limit, U16* pCount, U32* pDateTime);
void T_NAV_vCopyLorpathHeader(U16 index, LORPATH_HEADER* pHeader);
void T_NAV_TWR_vInitWaypointTable(S32 table);
// Iterators: the state starts at 0xFFFF (waypoints) or -1 (routes).
BOOLEAN T_NAV_bScanWaypoints(U16* pState, WAYPOINT** ppSlot, BOOLEAN bRemoteOnly);
BOOLEAN T_NAV_bScanRoutes(S32* pState, ROUTE** ppRoute);
BOOLEAN T_NAV_vRoomForWptOrGroup(BOOLEAN bLocked);
U32 T_NAV_u32BoatPosToWayptinFt(U16 id);

// --- Appearance of saved tracks and recorded paths --------------------------------
S32 T_NAV_nGetTrackColor(U16 index);
BOOLEAN T_NAV_bSetTrackColor(U16 index, S32 colour);
S32 T_NAV_nGetTrackStyle(U16 index);
BOOLEAN T_NAV_bSetTrackStyle(U16 index, S32 style);
BOOLEAN T_NAV_bGetTrackVisibility(U16 index);
void T_NAV_vSetTrackVisibility(U16 index, BOOLEAN bVisible);
BOOLEAN T_NAV_bGetLorpathVisibility(U16 index);
void T_NAV_vSetLorpathVisibility(U16 index, BOOLEAN bVisible);
S32 T_NAV_nGetLorpathStyle(U16 index);
BOOLEAN T_NAV_bSetLorpathStyle(U16 index, S32 style);
S32 T_NAV_nGetLorpathColor(U16 index);
BOOLEAN T_NAV_bSetLorpathColor(U16 index, S32 colour);
void T_NAV_vRenameLorpath(U16 index, const char* sName);
void T_NAV_QUILLON_vCalculateLLURPoints(LORPATH* pLorpath);

// --- Record comparisons (1 when equal) ---------------------------------------------
BOOLEAN T_NAV_bWaypointCompare(const WAYPOINT* a, const WAYPOINT* b);
BOOLEAN T_NAV_bGroupCompare(const GROUP_HEADER_V1* a, const GROUP_HEADER_V1* b);
BOOLEAN T_NAV_bCompareRoutes(const ROUTE* a, const ROUTE* b);
BOOLEAN T_NAV_bCompareRoutes1(const ROUTE* a, const ROUTE* b);
U16 T_NAV_u16FindRouteByPts(const ROUTE* pRoute);
BOOLEAN T_NAV_bCompareLorpaths(const LORPATH* a, const LORPATH* b);
U16 T_NAV_u16FindLorpathTrackPoints(const LORPATH* pLorpath);
BOOLEAN T_NAV_bHasSameContentLinkInTargetRoute(U16 routeId, U16 waypointId);

// --- Sorted lists --------------------------------------------------------------------
typedef enum : S32 {
    NAV_WPT_SORT_BY_NAME = 0,
    NAV_WPT_SORT_BY_TIME = 1,
    NAV_WPT_SORT_BY_DISTANCE = 2,
    NAV_WPT_SORT_BY_WAYPOINTS = 3,
    NAV_WPT_SORT_BY_STAYVORS = 4,
    NAV_WPT_SORT_BY_ROUTES = 5,
    NAV_WPT_SORT_BY_LORPATHS = 6,
} NAV_WPT_SORT_ORDER;

// An entry of the mixed lists: word 0 holds nIndex (bits 0-15), nReserved
// (16-25), nRouteStartEnd (26-27), nLorpathStartEnd (28-29); word 1 nType
// (bits 0-3). Start/end: 0 whole item, 1 start, 2 end.
typedef struct {
    U32 u32Word0;
    U32 u32Word1;
} ST_POINT_TYPE_INDEX;
constexpr U32 TWR_TYPE_WAYPOINT = 0;
constexpr U32 TWR_TYPE_LORPATH = 1;
constexpr U32 TWR_TYPE_ROUTE = 2;
inline U16 TWR_INDEX(const ST_POINT_TYPE_INDEX* e) {
    return static_cast<U16>(e->u32Word0 & 0xFFFF);
}
inline U32 TWR_ROUTE_START_END(const ST_POINT_TYPE_INDEX* e) {
    return (e->u32Word0 >> 26) & 3;
}
inline U32 TWR_LORPATH_START_END(const ST_POINT_TYPE_INDEX* e) {
    return (e->u32Word0 >> 28) & 3;
}
inline U32 TWR_TYPE(const ST_POINT_TYPE_INDEX* e) {
    return e->u32Word1 & 0xF;
}
ST_POINT_TYPE_INDEX TWR_MAKE_ENTRY(U32 type, U16 index, U32 startEnd);

// Each list writes at most nCapacity entries; *pnCount is the number
// written. Ties of every sort key are broken by id, so the order is defined.
void T_NAV_vGetSortedPointsList(NAV_WPT_SORT_ORDER eOrder, S32* pnCount, ST_POINT_TYPE_INDEX* pList,
                                S32 nCapacity, BOOLEAN bIncludeTemporary, BOOLEAN bAllTables,
                                BOOLEAN bAutopilotConnected, BOOLEAN bStartEnd);
void T_NAV_vGetSortedWaypoints(NAV_WPT_SORT_ORDER eOrder, S32* pnCount, U16* pIds, S32 nCapacity,
                               BOOLEAN bIncludeTemporary, BOOLEAN bAllTables);
void T_NAV_vGetRoutes(S32* pnCount, U16* pIndices, S32 nCapacity);
void T_NAV_vGetTracks(S32* pnCount, U16* pIndices, S32 nCapacity);
void T_NAV_vGetLorpaths(S32* pnCount, U16* pIndices, S32 nCapacity);
void T_NAV_vGetSortedLorpaths(NAV_WPT_SORT_ORDER eOrder, S32 nCount, U16* pIndices);

// Comparators: negative, 0 or positive as for qsort.
int T_NAV_nCompareWaypointsByName(const void* a, const void* b);
int T_NAV_nCompareWaypointsByTime(const void* a, const void* b);
int T_NAV_nCompareWaypointsByDistance(const void* a, const void* b);
int T_NAV_nCompareRouteNames(const void* a, const void* b);
int T_NAV_nCompareTracks(const void* a, const void* b);
int T_NAV_nCompareLorpathNames(const void* a, const void* b);
int T_NAV_nCompareLorpathsByName(const void* a, const void* b);
int T_NAV_nCompareLorpathsByTime(const void* a, const void* b);
int T_NAV_nCompareLorpathsByDistance(const void* a, const void* b);
int T_NAV_nCompareTwrPointsByName(const void* a, const void* b);
int T_NAV_nCompareTwrPointsByTime(const void* a, const void* b);
int T_NAV_nCompareTwrPointsByDistance(const void* a, const void* b);

void T_NAV_vGetTwrPointName(const ST_POINT_TYPE_INDEX* pEntry, char* pBuffer, size_t length,
                            BOOLEAN bStartEnd);
void T_NAV_vGetTwrPointDateTime(const ST_POINT_TYPE_INDEX* pEntry, U32* pDateTime, POINT* pPoint);
double T_NAV_dGetTwrPointDistance(const ST_POINT_TYPE_INDEX* pEntry);
U16 T_NAV_nFindNearbyWaypoint(S32 x, S32 y, S32 nHalfWidth, S32 nLength, S32 nHeading);
U16 T_NAV_nFindNearbyLorpathStartEnd(S32 x, S32 y, S32 nHalfWidth, S32 nLength, S32 nHeading,
                                     POINT* pPoint);

// --- Store state for start-up and tests ------------------------------------------------
// Empties every table and resets the partition and the flags (what a fresh
// program holds).
void T_NAV_vResetStore(void);
