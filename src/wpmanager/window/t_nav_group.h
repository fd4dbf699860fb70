// The waypoint manager: what the menu, the navigation task, the view task
// and the navigation store ask of it.
#pragma once

#include "core/runtime/types.h"
#include "graphics/g_types.h"
#include "ui/client/u_keyboard.h"
#include "ui/client/u_view.h"

void T_NAV_GROUP_vSetWaypointVisible(U16 id);
void T_NAV_GROUP_vSetCurrentHighlight(U16 id);
// Shows a centred note for the given number of the manager's UI ticks; the
// text is copied, so a composed text may die with its caller.
void T_NAV_GROUP_vSetNavUIRawNoteWithTimeout(const char* pcText, U32 u32Ticks);
// Outside the manager's paste and move modes: itemId unchanged. Inside
// them an item of the other share state than the destination is copied
// into the destination's state and the copy's id returned (0xFFFF when the
// item does not exist).
U16 T_NAV_GROUP_u16CopyContentForAddLink(BOOLEAN bDestinationLocked, U16 destinationGroup,
                                         U16 itemId);
// Removes every link to the item from the group, its subgroups and routes.
void T_NAV_GROUP_vDeleteAllInstancesFromGroup(U16 groupId, U16 itemId);
// 1 while the waypoint manager is closed, else 0.
S32 T_NAV_GROUP_vKeepInputStateMode(void);
// Rebuilds the manager's path bar and item list.
void T_NAV_GROUP_vRefreshData(void);
// Rebuilds the browsed group's list after a change made elsewhere, falling
// back to the default group when the shown group no longer exists.
void T_NAV_GROUP_vRefreshDirectory(void);
// TRUE while the waypoint manager's window is open.
BOOLEAN T_NAV_GROUP_vWindowExist(void);
// TRUE when the open waypoint manager used the key.
BOOLEAN T_NAV_GROUP_bHandleKeys(const MSG_KEY_CHANGE* pKey);
// The "Waypoint Settings" menu action: the form over the view (default
// icon, and whether MARK asks for one).
void T_NAV_GROUP_vWaypointSettings_Setup(void);
// Opens the icon picker of the MARK key (the mark follows the pick).
void T_NAV_GROUP_vSelectWaypointIconForMark(void);
// Opens the information of a recorded path: from the manager inside it,
// otherwise (the chart) over the view, with the manager's keys and layer
// until EXIT.
void T_NAV_GROUP_vSelectedLorpathInfo(U32 nLorpathIndex, BOOLEAN bFromManager);
// Opens the edit dialog of a waypoint; FALSE when it cannot open.
BOOLEAN T_NAV_GROUP_bVerifyAndEditSpecifiedWaypoint_Setup(U16 id);
// Opens the route edit dialog for the route index; FALSE when it cannot.
BOOLEAN T_NAV_GROUP_bVerifyAndEditSpecifiedRoute_Setup(U16 u16Route);
// Opens the recorded-path edit dialog for the path index.
void T_NAV_GROUP_vEditSelectedLorpath_Setup(U16 u16Lorpath, U32 u32Mode);

// The items marked for a card export, fetched by the card task: the count
// and the ids in marking order (at most 3000).
struct SELECT_EXPORT_DATA {
    U16 SelectedExportCount;
    U16 SelectedExportIDs[3000];
};
// Fills the list from the last confirmed export and clears the count, so a
// second fetch gets 0; returns the pointer given.
SELECT_EXPORT_DATA* T_NAV_GROUP_vExportSelectedDataItems(SELECT_EXPORT_DATA* pExport);
// TRUE for a waypoint slot reachable from the root through groups and
// routes that are not hidden (FALSE for 3000 and above).
BOOLEAN T_NAV_GROUP_bCheckWaypointIsInVisibleGroup(U32 index);
// Recomputes the table above from the tree.
void T_NAV_GROUP_vCheckWaypointInVisibleGroup(void);

// Back to browsing the shown directory (after the card export of the
// marked items).
void T_NAV_GROUP_vReturnToBrowseState(void);

// Opens the manager at the default group (the main menu's action; menu task).
void T_NAV_GROUP_vSetup(void);
// Closes the manager as a navigation defaults reset does; nothing when it is
// closed.
void T_NAV_GROUP_vReset(void);
// Shut-down: the manager's keys, layer and chart preview go; the tree is
// left as it is.
void T_NAV_GROUP_vShutdown(void);
// The view task's draw function of the manager's layer.
void T_NAV_GROUP_vRender(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);
// The navigation task's once-a-second tick: counts the timed note down.
void T_NAV_vHandleUpdateNAVUITimer(void);
// A settings item the navigation task was told of (CLWC: a new waypoint).
void T_NAV_GROUP_vHandleNewData(FOURCHARID fcid);
// A left-justified note for the given number of ticks (the text is copied).
void T_NAV_GROUP_vSetNavUIRawNoteLeftWithTimeout(const char* pcText, U32 u32Ticks);
// Registers the control FIFO's "wpm" dump.
void T_NAV_GROUP_vDumpStart(void);
