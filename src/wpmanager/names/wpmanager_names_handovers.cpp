// The calls the waypoint manager's name counter hands the store at start-up.
#include "navstore/store/t_nav_store_calls.h"
#include "wpmanager/names/t_nav_group_names.h"

namespace {
// The store names a waypoint added without a name by this counter.
constexpr NAV_STORE_NAMER_CALLS kStoreCalls = {T_NAV_GROUP_pGetDefaultWaypointName};
} // namespace

// Linked into every program that links this library (see its CMakeLists).
extern const bool korvid_wpmanager_names_handovers;
const bool korvid_wpmanager_names_handovers = (T_NAV_STORE_vSetNamerCalls(&kStoreCalls), true);
