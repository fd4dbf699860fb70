// The navigation task's calls for other tasks.
#pragma once

#include "core/runtime/h_database.h"
#include "graphics/g_types.h"
#include "navstore/store/nav_records.h"
#include "navstore/store/t_nav_store.h"
#include "ui/client/u_keyboard.h"
#include "ui/client/u_view.h"

// The navigation windows: the thirteen pairs of view and split in which the
// hot items of the engine are registered and removed, in that order. The
// autopilot's entries go in the same windows but the full-screen weather
// view.
struct NavWindow {
    LAYER_ID view;
    SPLIT_WINDOW_TYPE split;
};
inline constexpr NavWindow s_aNavViews[13] = {
    {CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
    {BIRDS_EYE_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
    {CHART_PLUS_DOWNRIGGER_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {CHART_PLUS_2D_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {XMWEATHER_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
    {CHART_PLUS_XMWEATHER_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {CHART_PLUS_XMWEATHER_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {RADAR_PLUS_CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
};

// Creates (or reuses) a waypoint named sWaypointName with icon u8Icon at the
// current mark position (cursor, sonar cursor or boat). ptMark receives the
// position used and bMarkValid whether one was known; either may be null.
void T_NAV_vHandleNamedMarkWithIcon(const char* sWaypointName, U8 u8Icon, POINT* ptMark,
                                    BOOLEAN* bMarkValid);

// What the navigation store asks of the engine: the cursor, target and grid
// waypoints, the menus that name stored items, the current route and track.
void T_NAV_vUpdateCursorWaypoint(U16 id);
void T_NAV_vUnregister_Last_Waypoint_Menu(void);
void T_NAV_vRemoveTargetNow(void);
void T_NAV_vRemoveGridNow(void);
void T_NAV_vUpdateCursorToWaypointMenuRegistration(void);
// Ends a navigation that travels pRoute (same points and name).
void T_NAV_vDeleteRouteMenuInZipmenuMenu(const ROUTE* pRoute);
void T_NAV_vUnregister_Last_Saved_Route_Menu(void);
// Takes a waypoint out of the current route.
void T_NAV_vUpdateCurrentRouteArray(U16 uCheckWptIndex);
// The current route (origin as point 0) and the current track; read under
// RES_NAV_DATA.
ROUTE* T_NAV_pGetCurrentRoute(void);
TRACK_V3* T_NAV_pGetCurrentTrackPtr(void);

// Registers the AIS menus and the nearest-vessel info item; the NMEA task
// calls it when the first AIS sentence arrives.
void T_NAV_vSetupAISMenuItems(void);

// --- The navigation task --------------------------------------------------------------
// Entry of task 16 NAVTASK; never returns.
void T_NAV_vMain(void);

// The raster library slots the navigation task fills at its start: the short
// dashes (pattern slot) and the breadcrumb dots of the current and saved tracks
// (bitmap slots, one entry each).
constexpr U8 NAV_SHORT_DASH_PATTERN = 0x31;
constexpr U8 NAV_CURRENT_TRACKPOINT_BITMAP = 4;
constexpr U8 NAV_SAVED_TRACKPOINT_BITMAP = 5;
// Registers them; the task calls it once before its loop.
void T_NAV_vInitOverlayBitmaps(void);
BOOLEAN T_NAV_bGPSDetected(void);
// The waypoint-in-visible-group flags are recomputed on the next 5 s timer.
void T_NAV_vActivateUpdateHideStatus(void);
void T_NAV_vSetDefaultSettings(BOOLEAN bForceFactoryDefaults);
// One MESSAGE_NEW_DATA mail (the key, the value and its validity).
void T_NAV_vHandleNewData(const MESSAGE_NEW_DATA* pNewData);
void T_NAV_vHandleGPSDetected(void);
// The once-a-second step: simulator, track, navigation values, alarms.
BOOLEAN T_NAV_vHandleUpdateTimer(void);

// --- Boat simulator ---------------------------------------------------------------------
void T_NAV_vInitSimulation(void);
void T_NAV_vSetBoatSimulationStartPosition(void);

// --- Current track (menu actions; RES_NAV_DATA is taken inside) -------------------------
void T_NAV_vSaveCurrentTrack(void);
void T_NAV_vClearCurrentTrack(void);
void T_NAV_vStopTrack(void);
void T_NAV_vStartTrack(void);
// "Appearance" of the current track and the "Saved Tracks Defaults" action:
// the dialogs, with the good click.
void T_NAV_vCurrentTrackAppearance(void);
void T_NAV_vTrackDefaults(void);
// The main menu's "Current Track" list in its tracking or stopped form.
void T_NAV_vRegisterCurrentTrackMenu(BOOLEAN bTracking);
// Erases every navigation folder of the flash and ends the program (status 5).
BOOLEAN T_NAV_bWipeFlash(void);

// --- Current route ------------------------------------------------------------------------
ROUTE* T_NAV_vGetCurrentRoute(void);
void T_NAV_vSetRouteHasChanged(void);
BOOLEAN T_NAV_bWaypointToCurrentRoute(U32 nIndex);
// The caller holds RES_NAV_DATA.
BOOLEAN T_NAV_bStartRouteWithWayptOrigin(U32 nIndex, const POINT* ptOrigin);
BOOLEAN T_NAV_bStartCurrentRouteWithWaypt(U32 nIndex);
void T_NAV_vResetXTE(void);
void T_NAV_vSkipCurrentRouteWaypoint(void);
void T_NAV_vSkipNextWaypoint(void);
void T_NAV_vSaveCurrentRoute(void);
BOOLEAN T_NAV_bIsRouteActive(U32 u32RteId);
// The rhumb distance in metres between two map points.
F32 T_NAV_fDistanceBetweenPoints(const POINT* pFrom, const POINT* pTo);

// --- Route travel -----------------------------------------------------------------------
void T_NAV_vTravelSavedRoute(U32 nIndex, U32 u32StartAt, BOOLEAN bReverse);
void T_NAV_vTravelSelectedRoute(U32 nIndex, U32 u32StartAt, BOOLEAN bReverse);
// TRUE when a point could not be entered or the route is empty.
BOOLEAN T_NAV_vTravelMemoryRoute(const ROUTE* pRoute, U32 u32StartAt, BOOLEAN bReverse);
void T_NAV_vTravelRoute(const ROUTE* pRoute, U16 u16RouteNdx, U16 u16StartNdx, BOOLEAN bReverse,
                        const POINT* ptStart);
void T_NAV_vTravelForward(void);
void T_NAV_vTravelReverse(void);
void T_NAV_vDeleteLastSavedRoute(void);
void T_NAV_vTravelCursoredRouteFromPoint(U32 u32Index, BOOLEAN bReverse);
void T_NAV_vReverseRoute(void);
void T_NAV_vForwardFromPoint0(void);
void T_NAV_vForwardFromPoint1(void);
void T_NAV_vForwardFromPoint2(void);
void T_NAV_vForwardFromPoint3(void);
void T_NAV_vForwardFromPoint4(void);
void T_NAV_vReverseFromPoint0(void);
void T_NAV_vReverseFromPoint1(void);
void T_NAV_vReverseFromPoint2(void);
void T_NAV_vReverseFromPoint3(void);
void T_NAV_vReverseFromPoint4(void);
void T_NAV_vTravelForwardRoute0(void);
void T_NAV_vTravelForwardRoute1(void);
void T_NAV_vTravelForwardRoute2(void);
void T_NAV_vTravelForwardRoute3(void);
void T_NAV_vTravelForwardRoute4(void);
void T_NAV_vTravelReverseRoute0(void);
void T_NAV_vTravelReverseRoute1(void);
void T_NAV_vTravelReverseRoute2(void);
void T_NAV_vTravelReverseRoute3(void);
void T_NAV_vTravelReverseRoute4(void);

// --- Arrival and end of navigation -----------------------------------------------------
typedef void (*NAV_COMPLETE_FP)(void);
void T_NAV_vOnArrival(NAV_COMPLETE_FP pComplete);
void T_NAV_vEndNavigationNow(void);
void T_NAV_vStopNavigating(BOOLEAN bStopNavConfirm, NAV_COMPLETE_FP pComplete);
void T_NAV_vSaveChangedRouteAndEndNav(BOOLEAN bConfirm, NAV_COMPLETE_FP pComplete, U16 u16SaveIndex,
                                      BOOLEAN bTempRoute);
void T_NAV_vEndNavigation(BOOLEAN bEndNavConfirm, NAV_COMPLETE_FP pComplete);
void T_NAV_vCancelNavigation(void);
void T_NAV_vEndNavigationOnly(void);
void T_NAV_vSaveRouteAndEndNavigation(void);

// --- Man overboard ------------------------------------------------------------------------
void T_NAV_vStartMOB(void);
void T_NAV_vInitiateMOB(U16 u16MOBIndex);
void T_NAV_vStopMOB(void);
void T_NAV_vCancelMOB(void);
void T_NAV_vStartMOBNavigation(void);
BOOLEAN T_NAV_bIsMOBInProgress(void);
U16 T_NAV_u16GetMOBWaypoint(void);

// --- Current route changes from the autopilot and the unit link ------------------------
// pNewIndexArray (from H_MEMORY_pvMalloc) holds nNewCnt + 1 ids and is freed.
BOOLEAN T_NAV_bReLoadCurrentRoute(U16* pNewIndexArray, U16 NewIndex, U32 nNewCnt);
BOOLEAN T_NAV_bUpdateCurrentRoute(const ROUTE* pUpdatedRoute, U16 NewIndex, BOOLEAN bReversed);
BOOLEAN T_NAV_bReverseCurrentRoute(void);
void T_NAV_vUnifiedNextRouteWaypoint(U16 u16RteNdx);
BOOLEAN T_NAV_bUpdateCurrentGoToWayPt(const WAYPOINT* pWaypt, U16 WayptIndex);
void T_NAV_vUpdateCurrentRoute(const ROUTE* pRoute);
void T_NAV_vSendRemainingCurrentRoute(void);

// --- The chart cursor ---------------------------------------------------------------------
// The waypoint (ICWP) and recorded path (ICIT) under the cursor, 0xFFFF for none.
U16 T_NAV_nCursorWaypoint(void);
U16 T_NAV_nCursorLorpath(void);
// Cursor mode on (EXIT is taken for the navigation task) and off (the
// cursor waypoint and path and their menus go).
void T_NAV_vMakeCursorActive(void);
void T_NAV_vMakeCursorInactive(void);
// Places the cursor on a map point; a bad click without position or heading.
void T_NAV_vMoveCursorToWaypoint(const POINT* pPoint);
void T_NAV_vCursorToWaypoint(U16 id);
void T_NAV_vCursorToTWRPoint(const ST_POINT_TYPE_INDEX* pEntry);
// Boat-to-cursor rhumb bearing (ICBH) and distance (ICBD).
void T_NAV_vUpdateCursorDistAndBearing(const POINT* pBoat, const POINT* pCursor);
F32 T_NAV_fRadarDistanceBetweenPoints(const POINT* pFrom, const POINT* pTo);
// The "Lake List" item of the "Chart" tab, its dialog and its pick.
void T_NAV_vRegisterLakeList(void);
void T_NAV_vSelectLakeListToCursorTo(void);
void T_NAV_vCursorToLakeList(S32 nLake);
// Position (map metres) and chart scale of a lake-list record; nothing is
// written for an invalid one.
void T_NAV_vCopyLakeListPoint(S32 nLake, POINT* pPoint, S32* pScale);
// Menu actions of the "Chart" tab.
void T_NAV_vSetMapOffset(void);
void T_NAV_vClearMapOffset(void);
// One entry of the chart overlay's waypoint proximity list and its two
// ascending comparators.
typedef struct {
    F32 fDistToBoat;
    F32 fDistToCenter;
    POINT ptWyptMM;
} WP_NODE;
int T_NAV_iProximitySortBoat(const void* a, const void* b);
int T_NAV_iProximitySortCenter(const void* a, const void* b);
// Deletes a waypoint no route uses; the cursor and last-waypoint actions.
void T_NAV_vDeleteSelectedWaypoint(U16 id);
void T_NAV_vDeleteCursorWaypoint(void);
void T_NAV_vEditCursorWaypoint(void);
void T_NAV_vDeleteLastWaypoint(void);
void T_NAV_vEditLastWaypoint(void);
// Depth for a new mark in centimetres (IDEP limited to 655.35 m), 0 unknown.
U16 T_NAV_u16GetDepth(void);

// --- Navigation keys ------------------------------------------------------------------------
// One CMD_ID_KEY_CHANGE mail of the navigation task.
void T_NAV_vHandleKeys(const MSG_KEY_CHANGE* pKey);
// The INFO key and the "Chart Info" action.
void T_NAV_vHandleInfo(void);
// The "View Snapshot" action: the screenshot taken at the cursor waypoint,
// over the whole view, until EXIT.
void T_NAV_vViewSnapshot(void);

// --- Marks and position hold ------------------------------------------------------------------
// The MARK key's normal action: a waypoint at the boat or the cursor.
void T_NAV_vHandleMark(void);
void T_NAV_vHandleNamedMark(const char* sWaypointName);
// The position the MARK key means, captured before the icon picker opens.
BOOLEAN T_NAV_vGetPosBeforeMark(POINT* ptMark);
void T_NAV_vHandleNamedMarkWithoutUpdatingPos(const char* sWaypointName, U8 u8Icon, POINT* ptMark,
                                              BOOLEAN* bMarkValid);
void T_NAV_vStayvorCursorWaypoint(void);
void T_NAV_vStayvorLastWaypoint(void);
BOOLEAN T_NAV_bIsBusyNotice(void);
void T_NAV_vSetBusyNotice(BOOLEAN notice);
void T_NAV_vRefreshBusy(void);
// The please-wait notice around a long navigation-data operation: start
// shows it and waits a second for it to be drawn (blocking the caller),
// stop hides it; the caller pairs the two.
void T_NAV_vStartBusy(void);
void T_NAV_vStopBusy(void);

// --- Go-to --------------------------------------------------------------------------------
void T_NAV_vHandleGoTo(void);
// Go to a waypoint, or to the cursor position for 0xFFFF.
void T_NAV_vHandleGoTo_Waypoint(U32 nCursorWaypoint, BOOLEAN bSignalKeyClick);
void T_NAV_vHandleGoTo_GoToCursorPosition(void);
void T_NAV_vGoToWaypointInMenu(void);
void T_NAV_vGoToWaypoint(U32 nIndex);
void T_NAV_vGoToLastWaypoint(void);
void T_NAV_vGoToPoint(const ST_POINT_TYPE_INDEX* pEntry);

// TRUE once the AIS menus are registered.
BOOLEAN T_NAV_bAISMenusRegistered(void);
