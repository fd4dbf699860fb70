// The navigation engine's menu items and the actions behind them: the
// routes and the recorded path under the cursor, target rings and trolling
// grids, the items it adds to the chart side's menus, and the whole-store
// actions (delete all, export, format). All run in the caller's thread.
#pragma once

#include "core/runtime/datatypes.h"
#include "navstore/store/nav_records.h"
#include "ui/client/u_view.h"

// --- Routes under the cursor ---------------------------------------------------------------
// Shows slot s (0 to 4) of the routes under the cursor for route index r in
// the view pair; a slot already shown is left alone.
void T_NAV_vRegister_Routes_Under_Cursor_Menu(LAYER_ID view, SPLIT_WINDOW_TYPE split, S32 s32Slot,
                                              S32 s32Route);
// Removes slot s of the pair, or every shown slot when s is negative.
void T_NAV_vUnregister_Routes_Under_Cursor_Menu(LAYER_ID view, SPLIT_WINDOW_TYPE split,
                                                S32 s32Slot);
void T_NAV_vEditCursoredRoute0(void);
void T_NAV_vEditCursoredRoute1(void);
void T_NAV_vEditCursoredRoute2(void);
void T_NAV_vEditCursoredRoute3(void);
void T_NAV_vEditCursoredRoute4(void);
void T_NAV_vDeleteCursoredRoute0(void);
void T_NAV_vDeleteCursoredRoute1(void);
void T_NAV_vDeleteCursoredRoute2(void);
void T_NAV_vDeleteCursoredRoute3(void);
void T_NAV_vDeleteCursoredRoute4(void);
// Deletes the route of slot s and shows the remaining routes again.
void T_NAV_vDeleteCursoredRoute(S32 s32Slot);
void T_NAV_vEditLastSavedRoute(void);

// --- Target rings and trolling grids ----------------------------------------------------------
// Each makes its waypoint the centre and clears the other kind. The forms
// that take an argument or the cursor or last waypoint tell the linked unit;
// the Add forms come from the linked unit and do not.
void T_NAV_vTargetWaypoint(U16 id);
void T_NAV_vTargetCursorWaypoint(void);
void T_NAV_vTargetLastWaypoint(void);
void T_NAV_vAddWaypointTarget(U16 id);
void T_NAV_vGridWaypoint(U16 id);
void T_NAV_vGridCursorWaypoint(void);
void T_NAV_vGridLastWaypoint(void);
void T_NAV_vAddWaypointGrid(U16 id);
// Menu actions: clear the centre, tell the linked unit, good click.
void T_NAV_vRemoveTarget(void);
void T_NAV_vRemoveGrid(void);

// --- The recorded path under the cursor ---------------------------------------------------
// Sets ICIT (0xFFFF: none) and the path's hot menu in the current view pair.
void T_NAV_vUpdateCursorLorpath(U16 u16Lorpath);
// The cursor path, else the path within ten pixels of the cursor; 0xFFFF none.
U16 T_NAV_nNearByCursorLorpath(void);
void T_NAV_vNavigateToCursorLorpath(BOOLEAN bToStart);
void T_NAV_vNavigateToStartCursorLorpath(void);
void T_NAV_vNavigateToEndCursorLorpath(void);
void T_NAV_vGoToCursorLorpath_NavToStart(void);
void T_NAV_vGoToCursorLorpath_NavToEnd(void);
void T_NAV_vShowMoveCursorLorpathMenu(void);
void T_NAV_vShowCopyCursorLorpathMenu(void);
void T_NAV_vInitMoveCopyLorpath(void);
void T_NAV_vMoveCursorLorpath(void);
void T_NAV_vCopyCursorLorpath(void);
void T_NAV_vResetMoveCopyLorpath(void);
// The working copy shifted by IPIO in the direction IPID (the navigation
// task calls it on changes of either while a move or copy is open).
void T_NAV_vUpdateMoveCopyLorpath(void);
// The working copy of a move or copy (drawn while it has points).
const LORPATH* T_NAV_pGetMoveCopyLorpath(void);
// The stored path being moved or copied; 0xFFFF none.
U32 T_NAV_u32MoveCopyLorpathId(void);
void T_NAV_vDeleteCursorLorpath(void);
void T_NAV_vEditCursorLorpath(void);
// TRUE when path n is the regular path the autopilot navigation follows.
BOOLEAN T_NAV_QUILLON_bIsLorpathUnderNavigation(U32 u32Lorpath);
void T_NAV_QUILLON_vClearNavLorpathInfo(void);
LORPATH* T_NAV_QUILLON_vGetRecordedLpth(void);

// --- Navigation and chart menu items ------------------------------------------------------
void T_NAV_vRegisterChartDetailMenuItem(void);
void T_NAV_vRegisterWaypointAndRouteMenuItems(void);
// The live-chart "Base Layer" selector, or "Overlay" with "Overlay
// Transparency", offering the layer folders of the cards (the folder sets
// counted on each slot, 0 none): in the Chart tab, or with bZipmenu in the
// quick pop-up of the right pane of chart-plus-chart.
void T_NAV_vRegisterBaseChartMenuItem(U32 u32Slot0Folders, U32 u32Slot1Folders, BOOLEAN bZipmenu);
void T_NAV_vRegisterOverlayChartMenuItem(U32 u32Slot0Folders, U32 u32Slot1Folders,
                                         BOOLEAN bZipmenu);
void T_NAV_vRegisterArrivalAlarms(BOOLEAN bRemove);
void T_NAV_vUnregister_CursorTo_Waypoint_Menu(void);
BOOLEAN T_NAV_bCursorToWaypointMenuCreated(void);
void T_NAV_vSelectWaypointToCursorTo(void);
void T_NAV_vSelectTWRPointToCursorTo(void);
void T_NAV_vSelectPointToGoTo(void);
void T_NAV_vUnregister_Current_Traveling_Route_Menu(void);
// The zoom, info and cursor keys of the navigation task follow the view
// (UNKNOWN_VIEW or UNKNOWN_SPLIT: the current one).
void T_NAV_vCheckKeyRegistration(S32 s32View, S32 s32Split);
void T_NAV_vEnableSonar2DDisplays(BOOLEAN bEnable);
void T_NAV_vEnableSonarAdvancedDisplays(BOOLEAN bEnable, U32 u32TransducerType);
// The chart, bird's-eye and chart-plus views with their readout layers; the
// combined sonar views as the sonar stands (on the first fix).
void T_NAV_vRegisterChartViews(void);
// A change of YST1, YST2, YST3 or ISEN.
void T_NAV_vFollowSonarViews(FOURCHARID key, U32 u32Value);

// --- Whole-store actions --------------------------------------------------------------------
void T_NAV_vDeleteAllNavData(void);
void T_NAV_vDoDeleteAllNavData(void);
void T_NAV_vExportAllNavData(void);
void T_NAV_vDoExportAllNavData(void);
void T_NAV_vExportSelectNavData(void);
void T_NAV_vWipeNav(void);
// TRUE while the store is being emptied (the chart overlays draw nothing).
BOOLEAN T_NAV_bProcessingData(void);
