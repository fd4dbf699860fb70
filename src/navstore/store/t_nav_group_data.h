// The group tree: every waypoint, route, saved track and recorded path of
// the unit hangs below one root group, the way files hang below the root
// folder. The tree lives in waypoint table 0: a group is a header slot
// (kind 0x10) and a chain of body slots (kind 0x11) of 12 links each.
//
// The root holds both share states in two chains joined end to end: the
// shared part from the header's first body, whose last body names 0xCFFF,
// and the locked part from 0xCFFF (slot 2999) to 0xFFFF.
//
// Every operation runs in the caller's task under RES_NAV_DATA (taken here;
// callers may hold it already). Results are 1 for success and 0 for failure
// unless stated; ids are 16-bit item ids, 0xFFFF for none.
#pragma once

#include "navstore/store/nav_records.h"

// --- Root, default group, unit bits ------------------------------------------------
U16 T_NAV_GROUP_DATA_nGetRootGroup(void);
U16 T_NAV_GROUP_DATA_vGetRootGroupIndex(void);
U16 T_NAV_GROUP_DATA_nGetDefaultGroup(void);
// 0 unless the id names a group header; else it becomes the default group
// (kept under SNDG).
BOOLEAN T_NAV_GROUP_DATA_bSetDefaultGroup(U16 groupId);
// The bits (6-10) that mark this unit's saved tracks in track ids.
U16 T_NAV_GROUP_DATA_u16Getu7UnitID(void);

// --- Groups --------------------------------------------------------------------------
// Writes a new header on the side of its locked bit: the id or 0xFFFF. The
// group is not linked anywhere yet.
U16 T_NAV_GROUP_DATA_nNewGroup(const GROUP_HEADER_V1* pHeader);
BOOLEAN T_NAV_GROUP_DATA_bModifyGroup(U16 groupId, const GROUP_HEADER_V1* pHeader);
// As T_NAV_GROUP_DATA_nNewGroup, for a group whose owner has yet to save it
// (the "Create New Group" form, then the picking of its items): its header
// is marked on the flash from its first write until nav_group_saved. A start
// that finds a marked group empty removes it; one that holds items is kept
// and loses the mark.
U16 nav_group_new_unsaved(const GROUP_HEADER_V1* pHeader);
void nav_group_saved(U16 groupId);
// Frees the header and, first, every sub-group; bodies and items stay for
// the garbage collection. The caller unlinks the group from its parent.
BOOLEAN T_NAV_GROUP_DATA_bDeleteGroup(U16 groupId);

// --- Links ---------------------------------------------------------------------------
// Links one item into a group, or a waypoint into a route (first argument a
// route id). 0 when the item is invalid, is the root, is already there or
// an equal item is; 1 with nothing linked when the item is of the other
// share state than a non-root group.
BOOLEAN T_NAV_GROUP_DATA_bAddLink(U16 groupId, U16 itemId);
// Links a list; entries already linked are overwritten with 0xFFFF in the
// caller's list.
BOOLEAN T_NAV_GROUP_DATA_bAddLinks(U16 groupId, U16* pIds, S32 nCount);
// Removes the first link to the item; an emptied body is freed. Never
// deletes the item.
BOOLEAN T_NAV_GROUP_DATA_bRemoveLink(U16 groupId, U16 itemId);
// Clears every group link to the item anywhere in the unit's tree (both
// parts of the root, every sub-group); bodies stay. For an item that is
// deleted, so no link outlives it.
void nav_group_remove_all_links(U16 itemId);
BOOLEAN T_NAV_GROUP_DATA_bRouteAddLink(U16 routeId, U16 waypointId);
BOOLEAN T_NAV_GROUP_DATA_bRouteRemoveLink(U16 routeId, U16 waypointId);
// Placeholders of the manager's list operations: both answer 0.
BOOLEAN T_NAV_GROUP_DATA_bRemoveLinks(void);
S32 T_NAV_GROUP_DATA_nGetGroupChildList(U16 groupId, U16* pList, S32 nLength);

// --- Queries -------------------------------------------------------------------------
BOOLEAN T_NAV_GROUP_DATA_bIsValidGroupNavData(U16 itemId);
// Membership below the root (a waypoint also counts when a route linked
// there names it). No while there is no root.
BOOLEAN T_NAV_GROUP_DATA_bIsInAnyGroup(U16 itemId);
BOOLEAN T_NAV_GROUP_DATA_bIsInAnyVisibleGroup(U16 itemId);
// The walks behind the two above; *pCounter counts every step and a walk
// past 99999 steps answers no.
BOOLEAN T_NAV_GROUP_DATA_bIsInGroup(U16 groupId, U16 itemId, S32* pCounter);
BOOLEAN T_NAV_GROUP_DATA_bIsInVisibleGroup(U16 groupId, U16 itemId, S32* pCounter);

// --- Start-up, root, collection ----------------------------------------------------------
// Finds the root (or rebuilds the tree flat when there is none or the store
// is being upgraded to groups), then the default group. Called by the
// store's start-up after the flash is loaded.
void T_NAV_GROUP_DATA_vInitGroups(void);
BOOLEAN T_NAV_GROUP_DATA_bBuildRootGroup(void);
// The root header alone (no bodies), made the root and the default group;
// FALSE when no slot is free.
BOOLEAN T_NAV_GROUP_DATA_bCreateRootGroupForLoading(void);
BOOLEAN T_NAV_GROUP_DATA_bAddShareLockBody(U16 groupId);
void T_NAV_GROUP_DATA_vLinkAllTwrIntoRootGroup(void);
// Garbage collection from the root: unlinked items are deleted, identical
// shared waypoints and routes merged. Only the root id is accepted.
void T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(U16 groupId);
// Merges a duplicate into its origin (links, route points), then deletes
// the duplicate; always 0.
BOOLEAN T_NAV_GROUP_DATA_bRemoveDuplicateItemReference(BOOLEAN bLocked, BOOLEAN bWaypointKind,
                                                       U16 originId, U16 duplicateId);
// The next body id of a walk is acceptable: 0xFFFF, or a body slot (0xCFFF
// is slot 2999) not met before in this walk. pData: a data space, or null
// for the unit's table.
struct NAV_DATA_SPACE;
BOOLEAN T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(NAV_DATA_SPACE* pData, U16 bodyId);

// --- Items the collection could not delete while the autopilot is connected ------------------
void T_NAV_GROUP_vInitQuillonDeleteData(void);
void T_NAV_GROUP_vSendNavDataBeingDeletedToQuillon(void);

// Error hook of the partition code: shows nothing.
void T_NAV_GROUP_DATA_vDisplayGroupNavDataError(const char* pcFile, S32 nLine);

// --- Equal-content search ----------------------------------------------------------------
typedef enum : S32 {
    FIND_GROUPHEADER_IN_GROUP = 0,
    FIND_WAYPOINT_IN_GROUP = 1,
    FIND_ROUTE_IN_GROUP = 2,
    FIND_TRACK_IN_GROUP = 3,
    FIND_LORPATH_IN_GROUP = 4,
} COMPARE_STYLE;
// The group slot a group id (or 0xCFFF) names in a data space, or in the
// unit's table for a null space; null when it is none.
GROUP_SLOT* T_NAV_pGetGroupSlotEX(NAV_DATA_SPACE* pData, U16 slotIndex);
// The member of group `index` equal by content to the item at pDataInMMC
// (a WAYPOINT, GROUP_HEADER_V1, ROUTE, TRACK_HEADER or LORPATH_HEADER by
// compareStyle), or 0xFFFF.
U16 T_NAV_u16FindInGroup(COMPARE_STYLE compareStyle, const void* pDataInMMC, U16 index);
// Group `index` has a route member equal to the route at pDataInMMC, whose
// points name waypoints of data space pData (own waypoints when null).
BOOLEAN T_NAV_bFindRouteInGroup(const ROUTE* pDataInMMC, NAV_DATA_SPACE* pData, U16 index);
// The first unit route equal to pRoute (compared as above), or 0xFFFF.
U16 T_NAV_u16FindRouteEx(const ROUTE* pRoute, NAV_DATA_SPACE* pData);
// Group indexGroup already holds a member with the content of the unit's
// item nUidLinkToAdd.
BOOLEAN T_NAV_bHasSameContentLinkInTargetGroup(U16 indexGroup, U16 nUidLinkToAdd);

// --- Comparisons of headers (1 when equal) -------------------------------------------------
BOOLEAN T_NAV_DATA_bTrackCompareEX(const TRACK_HEADER* a, const TRACK_HEADER* b);
BOOLEAN T_NAV_DATA_bLorpathCompareEX(const LORPATH_HEADER* a, const LORPATH_HEADER* b);
