// The navigation task's calls for other tasks.
#pragma once

#include "core/h_database.h"
#include "graphics/g_types.h"
#include "navstore/nav_records.h"
#include "navstore/t_nav_store.h"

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

// --- Cursor calls of the chart view's navigation code ----------------------------------
// The waypoint under the cursor, 0xFFFF for none.
U16 T_NAV_nCursorWaypoint(void);
// The cursor onto a waypoint, which becomes the cursor waypoint (the
// waypoint list's call-back).
void T_NAV_vCursorToWaypoint(U16 id);
// The cursor onto the point a list entry names (a waypoint or the first
// point of a recorded path).
void T_NAV_vCursorToTWRPoint(ST_POINT_TYPE_INDEX* pEntry);
// The go-to of the point list's choice.
void T_NAV_vGoToPoint(ST_POINT_TYPE_INDEX* pEntry);
// Boat-to-cursor distance and bearing.
void T_NAV_vUpdateCursorDistAndBearing(const POINT* pBoat, const POINT* pCursor);
