// Client calls of the autopilot link: each posts one command mail to the
// autopilot link task and returns at once.
#pragma once

#include "autopilot/client/u_quillonmsgs.h"
#include "core/runtime/types.h"
#include "navstore/store/nav_records.h"

void U_QUILLON_vStowMotor(void);
void U_QUILLON_vDeployMotor(void);
void U_QUILLON_vPauseMotor(void);
// The heading mode's new heading, whole degrees.
void U_QUILLON_vAdjustAutoPilot(U32 u32Heading);
// Posted for completeness; the link task sends nothing for it.
void U_QUILLON_vStopStayvor(void);
void U_QUILLON_vSendCommandNoParam(U32 u32Command);
// Asks for the software versions of the controller and/or the remote.
void U_QUILLON_vQuerySoftwareVersions(BOOLEAN bController, BOOLEAN bRemote);
// Asks the autopilot to load its software from the unit's update server on
// u16Port; model 347 is the remote, any other the controller.
BOOLEAN U_QUILLON_bRequestSwUpdate(U32 u32Model, U16 u16Port);
// Starts (TRUE) or stops a recorded path.
void U_QUILLON_vRecord(BOOLEAN bStart);
// Hands the listed waypoints and recorded paths to the autopilot; the lists
// (from H_MEMORY_pvMalloc, null when empty) pass to the link with the call.
void U_QUILLON_vExportToQuillon(U16 nWaypoints, U16* pWaypoints, U16 nLorpaths, U16* pLorpaths);
// Asks the autopilot to delete the listed waypoint slots and recorded
// paths; the two blocks (from H_MEMORY_pvMalloc, null when empty) pass to
// the link with the call.
void U_QUILLON_vDeleteWptsLpths(U16 nWaypoints, U16* pWaypoints, U16 nLorpaths, U16* pLorpaths);
// Asks the autopilot to follow recorded path `index` backwards.
void U_QUILLON_vFollowBackTrack(U32 index);
// Asks the autopilot to erase all its paths, waypoints and routes.
void U_QUILLON_vDeleteAllTWR(void);
// Navigation commands to the autopilot link (mailbox 70).
void U_QUILLON_vGotoWaypoint(U32 u32Waypoint, BOOLEAN bStayvor);
void U_QUILLON_vFollowRoute(U32 u32Route, BOOLEAN bToStart);
void U_QUILLON_vFollowRouteFromPt(U32 u32Route, U32 u32Point, BOOLEAN bToStart);
void U_QUILLON_vReverseRoute(void);
void U_QUILLON_vSkipNextRoutePt(void);
void U_QUILLON_vStopGoto(void);
void U_QUILLON_vSendCommandOneParam(U32 u32Command, U32 u32Param);
// The contour track in steering order, as map points: a new contour to
// follow (with the picked contour's text, 32 bytes), an extension of the
// one followed, or the same contour at a new offset.
void U_QUILLON_vFollowContour(POINT* pPoints, S32 nCount, const char* pachPickText);
void U_QUILLON_vExtendFTContour(POINT* pPoints, S32 nCount);
void U_QUILLON_vOffsetFTContour(POINT* pPoints, S32 nCount);
// The followed contour's name as the autopilot shows it (at most 11
// characters): set and sent to the autopilot from the caller's thread.
void U_QUILLON_vUpdateContourStr(const char* pacName);
// Asks the autopilot to delete its copy of a waypoint (the record as it was).
void U_QUILLON_vDeleteWaypoint(const WAYPOINT* pWaypoint);
// Asks the autopilot to follow recorded path `index`, towards its start or end.
void U_QUILLON_vFollowLorpath(U32 index, BOOLEAN bToStart);
// IPMD: the autopilot steers along a depth contour.
constexpr U32 QUILLON_CONTOUR_MODE = 9;
// What the autopilot reports of the navigation it carries out. The getters
// run in any thread.
BOOLEAN T_QUILLON_bIsQuillonNavigating(void);
BOOLEAN T_QUILLON_bIsNavigationPaused(void);
U32 T_QUILLON_u32GetLorpathTotalDistFt(void);
U32 T_QUILLON_u32GetLorpathTravelDistFt(void);
void T_QUILLON_vGetLorpathEndPt(POINT* pPt);
void T_QUILLON_vGetLorpathStartPt(POINT* pPt);
U32 T_QUILLON_u32GetQuillonBearingDeg(void);
U32 T_QUILLON_u32GetQuillonRemainDistFt(void);
void T_QUILLON_vGetLorpathCurrentPt(POINT* pPt);
void T_QUILLON_vGetLorpathTargetPt(POINT* pPt);
void T_QUILLON_vGetLorpathOriginPt(POINT* pPt);
// Whether navigation through the autopilot is allowed (IPNE); FALSE when
// the item cannot be read.
BOOLEAN U_NAV_QUILLON_bIsQuillonNavigationEnabled(void);
// Index of the autopilot's current target point on the path it follows.
S32 T_QUILLON_vGetLorpathTargetIndex(void);
// TRUE while the autopilot holds position; the position-hold waypoint.
BOOLEAN T_QUILLON_bIsStayvorActive(void);
// The handheld remote's position hold at the boat's position.
void T_QUILLON_vBluetoothRemoteStayvor(void);
U16 T_QUILLON_u16GetStayvorIndex(void);
// The name of the autopilot's active item, at most 12 characters and its
// terminating zero, into a buffer of at least 13 bytes.
void T_QUILLON_vGetActiveStr(char* pacStr);

// Recorded paths and the autopilot's history, for the chart cursor's menus.
// An autopilot has ever been connected (SIUF).
BOOLEAN U_NAV_QUILLON_bIsQuillonConnectedBefore(void);
// A path is being recorded by the autopilot.
BOOLEAN T_QUILLON_bIsLorpathRecordActive(void);
// Autopilot navigation is on and follows a path forward or in reverse.
BOOLEAN U_NAV_QUILLON_bIsLorpathNavActive(void);
// Asks the autopilot to follow the path, towards its start when bToStart.
void U_QUILLON_vFollowLorpath(U32 u32Lorpath, BOOLEAN bToStart);
// Asks the autopilot to delete its copy of the path (the record is copied).
void U_QUILLON_vDeleteLorpath(const LORPATH* pLorpath);

// Asks the autopilot to start (TRUE) or stop (FALSE) recording a path.
void U_QUILLON_vRecord(BOOLEAN bStart);
// Hands the autopilot waypoint slots and recorded paths as its preset data;
// the two blocks (from H_MEMORY_pvMalloc, null when empty) pass to the link
// with the call.
void U_QUILLON_vExportToQuillon(U16 nWaypoints, U16* pWaypoints, U16 nLorpaths, U16* pLorpaths);
