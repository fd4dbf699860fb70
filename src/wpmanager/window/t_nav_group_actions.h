// The manager's operations on items: what its menus and keys call. Each runs
// in the navigation task with the navigation data held by the menu that ran
// it (the argument is not used).
#pragma once

#include "core/runtime/types.h"
void T_NAV_GROUP_vNewGroup(S32 nArg);
void T_NAV_GROUP_vNewWaypoint(S32 nArg);
void T_NAV_GROUP_vNewRoute(S32 nArg);
void T_NAV_GROUP_vNewLorpath(S32 nArg);
void T_NAV_GROUP_vSelectMultipleAndDelete(S32 nArg);
void T_NAV_GROUP_vSelectMultipleAndExport(S32 nArg);
void T_NAV_GROUP_vSelectMultipleAndDuplicate(S32 nArg);
void T_NAV_GROUP_vSelectMultipleAndMove(S32 nArg);
void T_NAV_GROUP_vSelectMultipleAndShare(S32 nArg);
void T_NAV_GROUP_vSelectMultipleAndLock(S32 nArg);
void T_NAV_GROUP_vSelectMultipleAndShow(S32 nArg);
void T_NAV_GROUP_vSelectMultipleAndHide(S32 nArg);
void T_NAV_GROUP_vSelectMultipleAndSetWaypointIcon(S32 nArg);
void T_NAV_GROUP_vSelectMultipleAndExportToQuillon(S32 nArg);
void T_NAV_GROUP_vSearchByName(S32 nArg);
void T_NAV_GROUP_vSearchByDistance(S32 nArg);
void T_NAV_GROUP_vSearchByDate(S32 nArg);
void T_NAV_GROUP_vSearchByIcon(S32 nArg);
void T_NAV_GROUP_vSearchByIconCategory(S32 nArg);
void T_NAV_GROUP_vSelectAllAndDelete(S32 nArg);
void T_NAV_GROUP_vSelectAllAndDeleteShared(S32 nArg);
void T_NAV_GROUP_vSelectAllAndExport(S32 nArg);
void T_NAV_GROUP_vSelectAllAndShare(S32 nArg);
void T_NAV_GROUP_vSelectAllAndLock(S32 nArg);
void T_NAV_GROUP_vSelectAllAndShow(S32 nArg);
void T_NAV_GROUP_vSelectAllAndHide(S32 nArg);
void T_NAV_GROUP_vSetAsDefaultGroup(S32 nArg);
void T_NAV_GROUP_vBackTrack(S32 nArg);
void T_NAV_GROUP_vStopLorpathRecording(S32 nArg);
void T_NAV_GROUP_vWaypointCursorTo(S32 nArg);
void T_NAV_GROUP_vWaypointGoTo(S32 nArg);
void T_NAV_GROUP_vWaypointTarget(S32 nArg);
void T_NAV_GROUP_vWaypointGrid(S32 nArg);
void T_NAV_GROUP_vEditWaypoint(S32 nArg);
void T_NAV_GROUP_vDeleteWaypointEX(S32 nArg);
void T_NAV_GROUP_vDeleteAllInstancesWaypoint(S32 nArg);
void T_NAV_GROUP_vCopyHighlightedItem(S32 nArg);
void T_NAV_GROUP_vSaveAsWaypoint(S32 nArg);
void T_NAV_GROUP_vCutHighlightedItem(S32 nArg);
void T_NAV_GROUP_vRouteEditReorder(S32 nArg);
void T_NAV_GROUP_vRouteEditDelete(S32 nArg);
void T_NAV_GROUP_vAddRemoveGroup(S32 nArg);
void T_NAV_GROUP_vEditGroup(S32 nArg);
void T_NAV_GROUP_vDeleteGroupEX(S32 nArg);
void T_NAV_GROUP_vMoveGroup(S32 nArg);
void T_NAV_GROUP_vTravelRouteForward(S32 nArg);
void T_NAV_GROUP_vTravelRouteReverse(S32 nArg);
void T_NAV_GROUP_vAddRemoveRoute(S32 nArg);
void T_NAV_GROUP_vEditRoute(S32 nArg);
void T_NAV_GROUP_vDeleteRouteEX(S32 nArg);
void T_NAV_GROUP_vDeleteAllInstancesRoute(S32 nArg);
void T_NAV_GROUP_vDupicateRoute(S32 nArg);
void T_NAV_GROUP_vSaveAsRoute(S32 nArg);
void T_NAV_GROUP_vMoveRoute(S32 nArg);
void T_NAV_GROUP_vRouteInfo(S32 nArg);
void T_NAV_GROUP_vEditTrack(S32 nArg);
void T_NAV_GROUP_vDeleteTrackEX(S32 nArg);
void T_NAV_GROUP_vDeleteAllInstancesTrack(S32 nArg);
void T_NAV_GROUP_vDupicateTrack(S32 nArg);
void T_NAV_GROUP_vSaveAsTrack(S32 nArg);
void T_NAV_GROUP_vMoveTrack(S32 nArg);
void T_NAV_GROUP_vEditLorpath(S32 nArg);
void T_NAV_GROUP_vNavToLorpathStart(S32 nArg);
void T_NAV_GROUP_vNavToLorpathEnd(S32 nArg);
void T_NAV_GROUP_vDeleteLorpathEX(S32 nArg);
void T_NAV_GROUP_vDeleteAllInstancesLorpath(S32 nArg);
void T_NAV_GROUP_vDupicateLorpath(S32 nArg);
void T_NAV_GROUP_vMoveLorpath(S32 nArg);
void T_NAV_GROUP_vLorpathInfo(S32 nArg);
void T_NAV_GROUP_vSearchJumpTo(S32 nArg);
void T_NAV_GROUP_vSearchDeleteEX(S32 nArg);
void T_NAV_GROUP_vPasteSelectedItems(S32 nArg);
void T_NAV_GROUP_vEditWaypointSettingsDiag(S32 nArg);
// Leaves the search and shows the browsed group again.
void T_NAV_GROUP_vExitSearch(void);
// Moves the waypoint at the list index one place up (bUp 1) or down in
// the route being edited.
void T_NAV_GROUP_vRouteEditChangeWaypointOrder(U16 u16ListIndex, S32 bUp);
// The yes answer of the question that removes an item from the edited group.
void T_NAV_GROUP_vRemoveItemConfirm(void);
// Forget what a finished group edit or route edit kept for discarding it.
void T_NAV_GROUP_vClearGroupDeleteBackup(void);
void T_NAV_GROUP_vClearRouteEditBackups(void);
