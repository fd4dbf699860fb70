// The calls the navigation engine hands the libraries below it at start-up.
#include "nav/engine/t_nav.h"
#include "nav/engine/t_nav_alarm.h"
#include "navstore/store/t_nav_store_calls.h"
#include "platform/services/t_mmc.h"
#include "sonar/tasks/t_n_history.h"
#include "sonar/client/t_n_history_nav.h"
#include "ui/framework/ui_calls.h"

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
// A screenshot or a recording, saved by the card task, marks a waypoint
// named after its file through this.
constexpr MMC_ENGINE_CALLS kCardCalls = {T_NAV_vHandleNamedMarkWithIcon};
// MARK marks through the screenshot key while the screenshot function is
// off or a recording runs, the bottom bars show the man-overboard panel
// while it runs, the menu task has the navigation menus follow a new kind
// of chart card once a GPS was found, and GOTO in the go-to menu goes to the
// cursor waypoint.
constexpr UI_ENGINE_CALLS kViewCalls = {T_NAV_vHandleMark, T_NAV_bIsMOBInProgress,
                                        T_NAV_bGPSDetected, T_NAV_vGoToWaypointInMenu};
// The sonar cursor sets the boat-to-cursor distance and bearing too.
constexpr SONAR_NAV_CALLS kSonarCalls = {T_NAV_vUpdateCursorDistAndBearing};
} // namespace

// Linked into every program that links this library (see its CMakeLists).
extern const bool korvid_navengine_handovers;
const bool korvid_navengine_handovers =
    (T_NAV_STORE_vSetEngineCalls(&kStoreCalls), T_MMC_vSetEngineCalls(&kCardCalls),
     T_VIEW_vSetEngineCalls(&kViewCalls), T_N_HISTORY_vSetNavCalls(&kSonarCalls), true);
