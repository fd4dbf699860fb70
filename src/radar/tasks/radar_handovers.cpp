// The calls the radar view hands the libraries below it at start-up.
#include "radar/client/radar_client.h"
#include "radar/tasks/t_radar_internal.h"
#include "ui/framework/t_menu.h"

namespace {
// The menu task, below the radar, asks the radar whether one of its
// installation and tuning sub-menus may open through this.
constexpr MENU_SUB_MENU_CALLS kSubMenuCalls = {radar_sub_menu_opening};
// The readout framework and the navigation tick, below the radar, draw the
// radar's readout boxes and re-place its cursor through these.
constexpr RADAR_VIEW_CALLS kViewCalls = {radar_draw_readout_boxes, T_RADAR_vReplaceCursor};
} // namespace

// Linked into every program that links this library (see its CMakeLists).
extern const bool korvid_radar_handovers;
const bool korvid_radar_handovers =
    (T_MENU_vSetSubMenuCalls(&kSubMenuCalls), T_RADAR_vSetViewCalls(&kViewCalls), true);
