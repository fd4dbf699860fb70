// The autopilot link's navigation helpers that the navigation engine, the
// waypoint manager and the menus call, in their own threads.
#pragma once

#include "core/types.h"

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
