// The calls the navigation engine hands the libraries below it at start-up.
#include "nav/t_nav.h"
#include "nav/t_nav_alarm.h"
#include "navstore/t_nav_store_calls.h"

namespace {
// The store, below the engine, asks for the current route and track and has
// the engine drop its cursor, target and waypoint menus through these.
constexpr NAV_STORE_ENGINE_CALLS kStoreCalls = {
    T_NAV_pGetCurrentRoute,
    T_NAV_pGetCurrentTrackPtr,
    T_NAV_vUpdateCurrentRouteArray,
    T_NAV_vDeleteRouteMenuInZipmenuMenu,
    T_NAV_vUpdateCursorWaypoint,
    T_NAV_vUnregister_Last_Waypoint_Menu,
    T_NAV_vUnregister_Last_Saved_Route_Menu,
    T_NAV_vUpdateCursorToWaypointMenuRegistration,
    T_NAV_vRemoveTargetNow,
    T_NAV_vRemoveGridNow,
    T_NAV_CONF_vSetup,
};
} // namespace

// Linked into every program that links this library (see its CMakeLists).
extern const bool korvid_navengine_handovers;
const bool korvid_navengine_handovers = (T_NAV_STORE_vSetEngineCalls(&kStoreCalls), true);
