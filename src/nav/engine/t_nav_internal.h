// State of the navigation engine shared by its modules (task, tick,
// simulator, current track, current route, travel, arrival, man overboard)
// and the small settings helpers they all use. Everything here belongs to
// the navigation task; other tasks reach the route and the track only under
// RES_NAV_DATA, the flags below through the calls of t_nav.h.
#pragma once

#include "core/runtime/h_database.h"
#include "core/runtime/l_timer.h"
#include "navstore/store/nav_records.h"
#include "nav/engine/t_nav.h"
#include "nav/engine/t_nav_state.h"
#include "platform/services/t_mmc_snapshot.h"
#include "ui/framework/menu_priority.h"
#include "ui/client/u_view.h"

#include <atomic>
#include <string>

namespace navengine {

// Holds RES_NAV_DATA (recursive) for a scope.
class NavDataLock {
  public:
    NavDataLock();
    ~NavDataLock();
    NavDataLock(const NavDataLock&) = delete;
    NavDataLock& operator=(const NavDataLock&) = delete;
};

// --- Settings helpers (the readers are the database's db_*).
void put_u32(FOURCHARID key, U32 v, DATA_TYPE type = D_UNKNOWN);
void put_s32(FOURCHARID key, S32 v, DATA_TYPE type = D_UNKNOWN);
void put_float(FOURCHARID key, F32 v, DATA_TYPE type = D_FLOAT);
void put_bool(FOURCHARID key, BOOLEAN v);
// The boat position (x from ILON, y from ILAT): TRUE when both are valid.
BOOLEAN boat_position(POINT* p);
// Depth IDEP in centimetres, limited to 655.35 m; 0 when unreadable.
U16 depth_cm(void);

// --- The navigation windows (nav/engine/t_nav.h).
using ::NavWindow;
using ::s_aNavViews;
void register_hot_everywhere(LANG_TEXT* pName, MENU_PRIORITY prio, void (*fn)(void),
                             BOOLEAN bConfirm, const ICON* pIcon = nullptr);
// "Clear Current Track" and "Save Current Track", with their icons and
// confirmations, in the hot menu of one navigation view position or of all.
void register_track_hot_items(const NavWindow& w);
void register_track_hot_everywhere(void);
void remove_hot_everywhere(LANG_TEXT* pName);
void register_hot_full(LANG_TEXT* pName, MENU_PRIORITY prio, void (*fn)(void), BOOLEAN bConfirm);
void remove_hot_full(LANG_TEXT* pName);
void click(BOOLEAN good);
void request_redraw(void);
// Restarts the one-shot 5 s automatic-zoom timer when it exists.
void restart_autozoom_timer(void);
void log_nav(int line, const char* fn, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
#define NAV_LOG(...) ::navengine::log_nav(__LINE__, __func__, __VA_ARGS__)

// --- Task state (t_nav_task.cpp) ---------------------------------------------------
extern TIMER_INFO* s_clkAutoZoom;
extern std::atomic<BOOLEAN> s_bUpdateHideStatus;
extern std::atomic<BOOLEAN> s_b_GPSDetected;
extern BOOLEAN s_bCurrentActiveRouteMenuCreated;

// --- Current route (t_nav_croute.cpp) ----------------------------------------------
extern BOOLEAN s_bCurrentRouteHasChanged;
extern BOOLEAN s_bCurrentRouteIsInReverse;
extern U16 s_s16UnifiedRouteSave;
extern BOOLEAN s_bUnifiedTempRoute;
extern POINT s_ptOWT;
extern U32 s_u32TimeOWT;
extern U32 s_u32NavStartTime;
extern F32 s_fDistTraveled;
extern WAYPOINT s_RouteStartWaypoint;
extern S16 s_s16RouteStartWPIndex;

// Leg recalculation: the leg now starts at the boat.
void recalculate_leg(void);
void polyline_append(const POINT& p);
// The polyline entry at the target takes the recalculation origin, and the
// target moves on.
void polyline_advance_target(void);
void set_route_count(U32 n);

// --- Route travel (t_nav_travel.cpp) ---------------------------------------------
extern S32 s_s32MiddleWPIndex;
extern BOOLEAN s_bInitialTravelBackwards;
extern S16 s_s16RouteWPCount;
extern BOOLEAN s_bReverse;
extern BOOLEAN s_bShortenedRoute;

// --- Arrival (t_nav_arrival.cpp) --------------------------------------------------
extern void (*s_pEndNavigationComplete)(void);

// --- Current track (t_nav_ctrack.cpp) ---------------------------------------------
extern std::atomic<BOOLEAN> s_bTrackEnable;
// The recording step of one tick at boat position p; bStartedInPlayback
// tells whether the pass began in the playback state.
void record_track_point(const POINT& p, BOOLEAN bStartedInPlayback);
// Copies the deltas added since ring index i to the journal.
void journal_new_deltas(U16 i);
void reset_track_state(void);
// The current track's points, one line each, for the control FIFO.
std::string current_track_text(void);

// --- Simulator (t_nav_sim.cpp) ------------------------------------------------------
extern BOOLEAN s_bSimulatingSquare;
extern U32 s_u32IndexInAimpointList;
// One motion step from boat position b; writes the new position to *b.
void simulator_step(POINT* b);

// --- Tick (t_nav_update.cpp) ------------------------------------------------------
extern std::atomic<U32> s_u32ZoomKeyDownTime;
// The rhumb distance in metres between two map points.
double rhumb_metres(const POINT& a, const POINT& b);
// The same along a known bearing.
double rhumb_metres_along(const POINT& a, const POINT& b, double bearing);

// --- Settings (t_nav_settings.cpp) ---------------------------------------------------
extern BOOLEAN s_bHeadingLine;
extern U32 s_u32LocalPingMask;
extern U32 s_u32NetworkPingMask;

// The autopilot's recorded-path commands (sub-command, record owned by the
// call) and the path they hold.
void lorpath_command(int sub, void* pData);
const LORPATH* current_lorpath(void);

// --- Cursor (t_nav_cursor.cpp) and keys (t_nav_keys.cpp) ---------------------------------
// The screenshot shown beside the cursor waypoint; null when none is.
THUMBNAIL_HEADER_TYPE* cursor_snapshot(void);
// ICTD and ICND for a cursor at p, in the chart datum.
void write_cursor_degrees(const POINT& p);
// "Set Map Offset" or "Clear Map Offset", as the stored offset asks.
void register_map_offset_menu(void);
// The track-memory warning takes the next key: TRUE when it did.
BOOLEAN take_track_warning_key(void);

// The main-menu items of the first fix.
void register_main_menu_items(void);
// The info menus "Waypoint Info" and "GoTo Menu" (run-system).
void register_info_menus(void);
// The Chart tab's items for the kind of chart card open (IPCS): the
// lake-chart set or the vector-chart set, each taking the other's away.
void register_chart_card_menu_items(void);
// The live-chart base layer and overlay items gone from the Chart tab and
// from the right pane of chart-plus-chart.
void remove_live_chart_menu_items(void);

// --- Menu items (t_nav_menu_items.cpp) -------------------------------------------------
// The nine 2D chart panes and the two 3D chart panes.
extern const NavWindow s_aChartViews[9];
extern const NavWindow s_a3DChartViews[2];
extern BOOLEAN s_bLastWaypointMenuCreated;
extern BOOLEAN s_bCursorToWaypointMenuCreated;
extern BOOLEAN s_bLastRouteMenuCreated;
// The view pair whose hot menus the cursor's items use: CVEW, with the full
// window for the chart view and CVAS otherwise.
NavWindow current_view_pair(void);
// The regular path the autopilot follows (null when none, or when what it
// follows is not a regular path).
const LORPATH* followed_regular_lorpath(void);
void reset_items_for_test(void);
void reset_cursor_routes_for_test(void);
void reset_cursor_lorpath_for_test(void);

// Test hooks: every module's state back to what a fresh program holds.
void reset_all_for_test(void);
// The simulator's motion steps and rudder weave read this millisecond clock
// (null: the kernel's), so a test can give each step a known duration.
void set_sim_clock_for_test(U64 (*pfnNowMs)(void));

// The chart panes in which the cursor key steers the chart cursor and the
// navigation task takes the zoom, info and cursor keys.
BOOLEAN is_chart_cursor_pane(S32 view, S32 split);

} // namespace navengine
