// The navigation task's state that the chart overlays draw: the current
// route with its leg polyline, the current track, the man-overboard waypoint
// and the recorded-path navigation. It belongs to the navigation task;
// readers hold RES_NAV_DATA.
#pragma once

#include "navstore/store/nav_records.h"
#include "nav/engine/t_nav.h"

#include <atomic>

namespace navengine {

// --- Current route (t_nav_croute.cpp): the route and its leg polyline.
extern ROUTE s_CurrentRoute;
extern const ROUTE* s_pCurrentRoute;
extern POINT s_ptRoutePoint[NAV_MAX_ROUTE_POINTS];
extern S32 s_nRoutePointUsed;
extern S32 s_nRoutePointTarget;
extern BOOLEAN s_bRecalculate;
extern POINT s_ptRecalculateOrigin;
extern BOOLEAN s_bStartedRouteInMiddle;
// Position of a waypoint of the own or a networked table; FALSE when none.
BOOLEAN waypoint_position(U16 id, POINT* p);

// --- Current track (t_nav_ctrack.cpp).
extern TRACK_V3 s_CurrentTrack;
// The autopilot follows a contour: the current track ends at its last point.
BOOLEAN ftc_nav_on(void);

// --- Man overboard (t_nav_mob.cpp).
extern std::atomic<U16> s_u16MOBWaypoint;

// The recorded-path navigation as the chart overlays draw it: a copy taken
// under RES_NAV_DATA, which the caller holds.
struct NavLorpathState {
    LORPATH* pLorpath;
    BOOLEAN bToStart;
    U16 u16wpt;       // the waypoint the approach starts from
    U32 u32ClosestTP; // the path point joined first
    U32 eLpthType;    // LORPATH_TYPE
    BOOLEAN bValidBoatPos;
    POINT ptBoatAtFTCSegStart; // the boat when the contour leg began
};
NavLorpathState nav_lorpath_state(void);

} // namespace navengine
