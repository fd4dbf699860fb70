// The autopilot link's navigation helpers that the navigation engine, the
// waypoint manager and the menus call, in their own threads.
#pragma once

#include "core/runtime/types.h"
#include "navstore/store/nav_records.h"

// TRUE when the cursor's distance ICBD is valid and under 0.25 statute miles.
BOOLEAN U_NAV_QUILLON_bIsCursorPointCloseForQuillonNav(void);
// The reach of the autopilot: strictly under a quarter statute mile.
BOOLEAN U_NAV_QUILLON_bIsCloseStatuteMiles(double dMiles);
// Action of "AutoPilot Adjust": asks the navigation task for its heading menu.
void U_NAV_QUILLON_vDisplayAutopilotAdjustMenu(void);
// Menu actions: follow the picked contour towards its start (1) or its end
// (2); each asks the navigation task by mail.
void U_NAV_QUILLON_vFollowContour_1(void);
void U_NAV_QUILLON_vFollowContour_2(void);

// Events of recorded paths and contours for the navigation task, each a
// mail to it (dropped when no memory is left). A path passed in belongs to
// the navigation task from then on, also when the event is dropped.
void U_NAV_QUILLON_vLpthNavStarted(LORPATH* pLorpath, BOOLEAN bToStart, U16 nStartIndex,
                                   U32 eLpthType);
void U_NAV_QUILLON_vLpthNavReversed(BOOLEAN bNewToStart, U16 nStartIndex);
void U_NAV_QUILLON_vLpthNavEnded(void);
void U_NAV_QUILLON_vLpthRecordingStarted(const POINT* pStart);
void U_NAV_QUILLON_vLpthRecordPoint(const POINT* pPoint);
void U_NAV_QUILLON_vLpthRecordingEnded(void);
void U_NAV_QUILLON_vLpthRecordingSync(LORPATH* pLorpath);
void U_NAV_QUILLON_vExtendFTC(void);
void U_NAV_QUILLON_vReverseFTC(void);
void U_NAV_QUILLON_vEndFTC(void);
void U_NAV_QUILLON_vOnFTCStarted(LORPATH* pLorpath);
void U_NAV_QUILLON_vOnFTCExtended(LORPATH* pLorpath);
void U_NAV_QUILLON_vOnFTCNewOffset(LORPATH* pLorpath);
void U_NAV_QUILLON_vOnFTCReversed(LORPATH* pLorpath);
void U_NAV_QUILLON_vOnFTCEnded(void);
