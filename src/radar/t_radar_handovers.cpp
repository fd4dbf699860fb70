// The calls the radar view hands the libraries below it at start-up.
#include "radar/t_radar_internal.h"
#include "ui/t_menu.h"

namespace {
// The menu task, below the radar, asks the radar whether one of its
// installation and tuning sub-menus may open through this.
constexpr MENU_SUB_MENU_CALLS kSubMenuCalls = {radar_sub_menu_opening};
} // namespace

// Linked into every program that links this library (see its CMakeLists).
extern const bool korvid_radar_handovers;
const bool korvid_radar_handovers = (T_MENU_vSetSubMenuCalls(&kSubMenuCalls), true);
